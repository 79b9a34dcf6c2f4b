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

// The definition of an operand of `def`'s statement, if it has only one.
const TDEF* operand_def(const TDEF* def, VALUE*& operand) {
  const TUSE* use = STAT_Tuse_At(def->stat, &operand);
  return use ? TUSE_Only_Def(use) : nullptr;
}

// For a definition by one of the groups with a constant operand: that, and the definition of the other.
template <class... Groups>
std::optional<std::pair<int64_t, const TDEF*>> constant_step(const TDEF* def, Groups... groups) {
  OPER* op = def ? def->stat->oper : nullptr;
  if (!op || !op->is(groups...)) return std::nullopt;
  if (CONST_Is_Int(op->src1())) return {{CONST_Int_Value(op->src1()), operand_def(def, op->src2())}};
  if (CONST_Is_Int(op->src2())) return {{CONST_Int_Value(op->src2()), operand_def(def, op->src1())}};
  return std::nullopt;
}

// How far the base pointer is seen to lie from a boundary, on which pointers are taken to start.
int64_t base_offset(const VAC_address_list& list) {
  const auto base = std::find_if(list.terms.begin(), list.terms.end(), [](const address_term& term) {
    return term.is_scalar() && term.value->dtype == DTYPE_P64;
  });
  if (base == list.terms.end() || !base->def || !base->def->stat->oper->is(OP_ADD, OP_SUB)) return 0;
  if (const auto step = constant_step(base->def, OP_ADD, OP_SUB)) return step->first;

  for (VALUE*& operand : base->def->stat->oper->uses()) {
    const auto scaled = constant_step(operand_def(base->def, operand), OP_MUL);
    if (!scaled || operand->dtype == DTYPE_P64) continue;
    const auto index = constant_step(scaled->second, OP_ADD, OP_SUB);
    return index && scaled->first % PAIR_BYTES != 0 ? index->first % 2 * ELEMENT_BYTES : 0;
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
  int64_t total = first.constant, sum = second.constant;
  std::vector<bool> marked(second.terms.size());
  for (const address_term& term : first.terms) {
    size_t at = 0;
    while (at < second.terms.size() && (marked[at] || !(second.terms[at] == term))) ++at;
    if (at < second.terms.size())
      marked[at] = true;
    else if (!resolve || !add_resolved(first, term, total))
      return std::nullopt;
  }
  for (size_t at = 0; at < second.terms.size(); ++at)
    if (!marked[at] && (!resolve || !add_resolved(second, second.terms[at], sum))) return std::nullopt;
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
  if ((uint64_t(std::min(total, sum)) + base_offset(first)) % PAIR_BYTES != 0) return std::nullopt;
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
  // The wide gather starts at the lower of the two.
  if (first_is_upper) first.constant += distance;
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
