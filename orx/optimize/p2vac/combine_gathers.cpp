// Two gathers of 32-bit elements that lie side by side become one gather of 64 bits, from which each takes its half.

#include <optional>

#include "il1/temps.h"
#include "oper/construct.h"
#include "p2vac/gather_address.h"
#include "report/messages.h"
#include "report/report.h"
#include "symtab/stat_marks.h"

namespace {

constexpr int ELEMENT_BYTES = 4, PAIR_BYTES = 8, HALF_BITS = 32;

// The constant operand of an addition or subtraction.
const VALUE* constant_operand(const STAT* stat) {
  if (!stat || !stat->oper->is(OP_ADD, OP_SUB)) return nullptr;
  for (const VALUE* operand : {stat->oper->src1(), stat->oper->src2()})
    if (CONST_Is_Int(operand)) return operand;
  return nullptr;
}

// How far the base pointer is seen to lie from a boundary, on which pointers are taken to start: by a constant added to
// it, or by a scaled index added to it whose scale is a multiple of the element but not of the pair.
int64_t base_offset(const VAC_address_list& list) {
  const auto base = std::find_if(list.terms.begin(), list.terms.end(), [](const address_term& term) {
    return VALUE_Is_Temp(term.value) && term.is_scalar() && term.value->dtype == DTYPE_P64;
  });
  if (base == list.terms.end()) return 0;
  const VALUE* pointer = base->value;
  const STAT* sum = list.gather->prev;
  while (sum && !(sum->oper->is(OP_VADD) && (sum->oper->src1() == pointer || sum->oper->src2() == pointer)))
    sum = sum->prev;
  const STAT* def = sum ? VAC_Single_Def_Stat(sum, pointer) : nullptr;
  if (!def || !def->oper->is(OP_ADD, OP_SUB)) return 0;
  if (const VALUE* offset = constant_operand(def)) return CONST_Int_Value(offset);

  for (const VALUE* operand : {def->oper->src1(), def->oper->src2()}) {
    const STAT* product =
        VALUE_Is_Temp(operand) && operand->dtype != DTYPE_P64 ? VAC_Single_Def_Stat(def, operand) : nullptr;
    if (!product || !product->oper->is(OP_MUL)) continue;
    const OPER* op = product->oper;
    const bool scale_first = CONST_Is_Int(op->src1());
    const VALUE *scale = scale_first ? op->src1() : op->src2(), *index = scale_first ? op->src2() : op->src1();
    if (!CONST_Is_Int(scale)) continue;
    const int64_t k = CONST_Int_Value(scale);
    if (k % PAIR_BYTES == 0 || k % ELEMENT_BYTES != 0) return 0;
    const VALUE* step = constant_operand(VAC_Single_Def_Stat(product, index));
    return step ? ELEMENT_BYTES * CONST_Int_Value(step) : 0;
  }
  return 0;
}

// Adds the constant that a term is a copy of, as seen from the gather, to `sum`.
bool add_resolved(const VAC_address_list& list, const address_term& term, int64_t& sum) {
  const VALUE* resolved = VAC_Resolve_Term_Copy(list.gather, term.value);
  if (!CONST_Is_Int(resolved)) return false;
  sum += CONST_Unsigned_Value(resolved);
  return true;
}

// The constant parts of the two addresses, when every other term of one is a term of the other. With `resolve`, a
// term that only one of them has may be a copy of a constant instead.
std::optional<std::pair<int64_t, int64_t>> constant_parts(const VAC_address_list& first,
                                                          const VAC_address_list& second, bool resolve) {
  int64_t total = 0, sum = 0;
  std::vector<bool> marked(second.terms.size());
  for (const address_term& term : first.terms) {
    if (term.is_constant()) {
      total += CONST_Unsigned_Value(term.value);
      continue;
    }
    size_t at = 0;
    while (at < second.terms.size() && (marked[at] || second.terms[at].is_constant() || !(second.terms[at] == term)))
      ++at;
    if (at < second.terms.size())
      marked[at] = true;
    else if (!resolve || !add_resolved(first, term, total))
      return std::nullopt;
  }
  for (size_t at = 0; at < second.terms.size(); ++at) {
    const address_term& term = second.terms[at];
    if (term.is_constant())
      sum += CONST_Unsigned_Value(term.value);
    else if (!marked[at] && (!resolve || !add_resolved(second, term, sum)))
      return std::nullopt;
  }
  return std::pair{total, sum};
}

// How far the second gather's elements lie above the first's, when the two can be combined.
std::optional<int64_t> combinable_distance(const VAC_address_list& first, const VAC_address_list& second,
                                           bool resolve) {
  const OPER *a = first.gather->oper, *b = second.gather->oper;
  if (!STAT_Has_Vgt_Flag(second.gather) || a->type() != b->type() || a->volatility() != b->volatility() ||
      !first.has_lanes_of(second) || first.stores_before != second.stores_before)
    return std::nullopt;
  const auto parts = constant_parts(first, second, resolve);
  if (!parts) return std::nullopt;
  const auto [total, sum] = *parts;
  const int64_t distance = sum - uint64_t(total);
  if (distance != ELEMENT_BYTES && distance != -ELEMENT_BYTES) return std::nullopt;
  // The wide gather starts at the lower of the two.
  if ((uint64_t(distance > 0 ? total : sum) + base_offset(first)) % PAIR_BYTES != 0) return std::nullopt;
  return distance;
}

// Gives the destination of `gather` its half of `pair`, in statements after `place`.
void extract_half(STAT* place, const OPER* gather, VALUE* pair, bool upper) {
  const auto emit = [&](operation_word word, VALUE* dest, VALUE* a, VALUE* b) {
    place =
        STAT_Insert_After(place, new_stat(OPER_Inherit(OPER_New_Binary(word, dest, a, b, gather->lanes()), gather)));
    return dest;
  };
  const auto shift = [&](shift_kind kind, VALUE* dest, VALUE* value) {
    const operation_word word(OP_VLSHIFT, kind == SHIFT_ASHR ? TC_SI64 : TC_I64);
    return emit(word.with_shift(kind), dest, value, CONST_Int(DTYPE_SI32, HALF_BITS));
  };
  constexpr uint64_t LOWER_BITS = UINT32_MAX;
  VALUE* dest = gather->dest();
  if (gather->type() == TC_SI32)
    shift(SHIFT_ASHR, dest, upper ? pair : shift(SHIFT_LSL, IL_New_Vector_Temp(DTYPE_SI64), pair));
  else if (upper == (gather->type() == TC_F32))
    emit(OP_VBAND, dest, pair, CONST_Int(DTYPE_I64, upper ? ~LOWER_BITS : LOWER_BITS));
  else
    shift(upper ? SHIFT_LSR : SHIFT_LSL, dest, pair);
}

void combine(VAC_address_list& first, const VAC_address_list& second, int64_t distance) {
  OPER* wide = first.gather->oper;
  const bool first_is_upper = distance < 0;
  REPORT_Vector_Diag(MSG_GATHER_COMBINED, (first_is_upper ? second.gather->oper : wide)->position);

  TEMP* pair = IL_New_Vector_Temp(wide->type() == TC_SI32 ? DTYPE_SI64 : DTYPE_I64);
  extract_half(first.gather, wide, pair, first_is_upper);
  extract_half(second.gather, second.gather->oper, pair, !first_is_upper);
  STAT_Remove(second.gather);
  wide->dest() = pair;
  wide->set_type(VALUE_Type_Code(pair));
  if (first_is_upper) first.terms.insert(first.terms.begin(), {CONST_Int(DTYPE_SI64, distance)});
}

}  // namespace

void VAC_Combine_Gathers(std::vector<VAC_address_list>& lists) {
  // Where the block has just the two marked gathers, their terms may also be copies of constants.
  const bool resolve =
      std::count_if(lists.begin(), lists.end(), [](const auto& list) { return STAT_Has_Vgt_Flag(list.gather); }) == 2;
  for (auto first = lists.begin(); first != lists.end(); ++first) {
    if (!STAT_Has_Vgt_Flag(first->gather) || DTYPE_Bytes(first->gather->oper->dest()->dtype) != ELEMENT_BYTES) continue;
    for (auto second = first + 1; second != lists.end(); ++second) {
      if (const std::optional<int64_t> distance = combinable_distance(*first, *second, resolve)) {
        combine(*first, *second, *distance);
        lists.erase(second);
        break;
      }
    }
  }
}
