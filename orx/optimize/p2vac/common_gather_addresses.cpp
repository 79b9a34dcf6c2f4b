// Takes the address sums of a block's gathers apart and builds them anew: scalar terms in scalar code, and what several
// gathers share only once. The old sums are left to be removed as dead code.

#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "p2vac/gather_address.h"
#include "symtab/stat_marks.h"
#include "tdu/local_defs.h"

namespace {

constexpr size_t VAC_MAX_TERMS = 20;

using address_lists = std::vector<VAC_address_list>;

// Narrower arithmetic wraps, and cannot be regrouped with that of an address.
bool is_address_arithmetic(const STAT* stat, operation_group group) {
  if (!stat || !stat->oper->is(group)) return false;
  const operand_type_code type = stat->oper->type();
  return type == TC_P64 || type == TC_I64 || type == TC_SI64;
}

// A product by a power of two is folded into the addition as a shift. A narrower product wraps where the shift would
// not.
void note_scaling(address_term& term, const STAT* def) {
  constexpr int LARGEST_SHIFT = 7;
  const OPER* op = def->oper;
  if (!is_address_arithmetic(def, OP_VMUL)) return;
  VALUE *vector = op->src1(), *amount = op->src2();
  if (!VALUE_Is_Vector_Temp(vector)) std::swap(vector, amount);
  for (int shift = 0; shift <= LARGEST_SHIFT; ++shift) {
    if (!VALUE_Is_Vector_Temp(vector) || !CONST_Is_Int(amount, int64_t(1) << shift)) continue;
    term.unscaled = vector;
    term.shift = CONST_Int(amount->dtype, shift);
  }
}

// Fails if a term occurs twice, or there are too many. A sum is looked into only where its operands still hold at the
// gather, for the rebuilt address reads them there.
bool VAC_Collect_Address_Terms(const LocalDefs& defs, VAC_address_list& list) {
  STAT* gather = list.gather;
  std::vector<VALUE*> work = {gather->oper->base()};
  while (!work.empty()) {
    address_term term = {work.back(), defs.version(work.back())};
    work.pop_back();
    const STAT* def = VALUE_Is_Vector_Temp(term.value) ? defs.repeatable_def_of(gather, term.value) : nullptr;
    const bool covers_lanes = def && OPER_Same_Lanes(def->oper, gather->oper);
    if (covers_lanes && is_address_arithmetic(def, OP_VADD)) {
      work.insert(work.end(), {def->oper->src2(), def->oper->src1()});
      continue;
    }
    if (std::count(list.terms.begin(), list.terms.end(), term) || list.terms.size() == VAC_MAX_TERMS) return false;
    if (covers_lanes) note_scaling(term, def);
    list.terms.push_back(term);
  }
  return list.terms.size() > 1;
}

address_lists collect_lists(LocalDefs& defs, const BBLOCK* block) {
  address_lists lists;
  int stores = 0;
  for (STAT* stat : block->stats()) {
    const OPER* op = stat->oper;
    if (op->is(OP_VGT)) {
      const auto as_term = [&](VALUE* value) { return address_term{value, defs.version(value)}; };
      VAC_address_list list = {stat, as_term(OPER_Mask_In_Effect(op)), as_term(op->vector_length()), stores, {}, {}};
      if (VAC_Collect_Address_Terms(defs, list)) lists.push_back(std::move(list));
    }
    stores += OPER_Is_Store(op) || OPER_Is_Call(op) || op->is(OP_ASM, OP_EASM);
    defs.pass(stat);
  }
  return lists;
}

void put_scalars_first(std::vector<address_term>& terms) {
  std::stable_partition(terms.begin(), terms.end(), [](const address_term& term) { return term.is_scalar(); });
}

// Marks the terms of `first` among the leading `limit` ones that `second` has among its own and that hold from the
// first gather to the second; gives how many.
int mark_shared_terms(VAC_address_list& first, const VAC_address_list& second, bool scalars_only) {
  const auto limit = [&](const VAC_address_list& list) {
    return list.terms.begin() + (scalars_only ? list.scalars : list.terms.size());
  };
  first.marks.assign(first.terms.size(), 0);
  int marked = 0;
  for (auto term = first.terms.begin(); term != limit(first); ++term) {
    if (!std::count(second.terms.begin(), limit(second), *term) ||
        !VAC_Not_Redefined_Between(first.gather, second.gather, term->value))
      continue;
    first.marks[term - first.terms.begin()] = 1;
    ++marked;
  }
  return marked;
}

// Moves the marked terms of `first` to its front in their order, and the same terms to the front of `second` in that
// order too. With `scalars_first`, the scalar ones among them lead in both.
void lead_with_marked_terms(VAC_address_list& first, VAC_address_list& second, bool scalars_first) {
  std::vector<address_term> common;
  for (size_t at = 0; at < first.terms.size(); ++at)
    if (first.marks[at]) common.push_back(first.terms[at]);
  if (scalars_first) put_scalars_first(common);
  for (VAC_address_list* list : {&first, &second}) {
    auto place = list->terms.begin();
    for (const address_term& term : common) {
      const auto found = std::find(place, list->terms.end(), term);
      std::rotate(place++, found, found + 1);
    }
    list->shared = common.size();
  }
}

// Puts the leading terms of the second list in the order of the first, each found among the later places with a term
// of its kind.
void line_up_shared_terms(const VAC_address_list& first, VAC_address_list& second) {
  const size_t count = std::min({size_t(first.shared), size_t(second.shared), first.terms.size(), second.terms.size()});
  for (size_t at = 0; at < count; ++at) {
    const address_term& term = first.terms[at];
    if (second.terms[at] == term) continue;
    for (size_t other = 2 * at; other < second.terms.size(); ++other) {
      if (second.terms[other] == term && second.terms[other].is_scalar() == term.is_scalar()) {
        std::swap(second.terms[at], second.terms[other]);
        break;
      }
    }
  }
}

// Each list is led by the largest set of terms that it shares with another of the same lanes, in the same order in
// both.
// The counts of shared terms are those of the scalar round still when all terms are compared.
void lead_with_shared_terms(address_lists& lists, bool scalars_only) {
  for (auto first = lists.begin(); first != lists.end(); ++first) {
    for (auto second = first + 1; second != lists.end(); ++second) {
      if (!(first->mask == second->mask)) continue;
      const int count = mark_shared_terms(*first, *second, scalars_only);
      if (count < 2 || count < std::max(first->shared, second->shared)) continue;
      if (count == first->shared && count == second->shared) continue;
      lead_with_marked_terms(*first, *second, !scalars_only);
    }
  }
  for (auto first = lists.begin(); first != lists.end(); ++first) {
    for (auto second = first + 1; second != lists.end(); ++second) {
      if (first->mask == second->mask && std::min(first->shared, second->shared) > 1)
        line_up_shared_terms(*first, *second);
    }
  }
  if (scalars_only) return;
  for (VAC_address_list& list : lists)
    std::stable_partition(list.terms.begin(), list.terms.begin() + std::min(size_t(list.shared), list.terms.size()),
                          [](const address_term& term) { return term.is_scalar(); });
}

address_term insert_before(STAT* gather, OPER* op) {
  STAT_Insert_Before(gather, new_stat(OPER_Inherit(op, gather->oper)));
  return {op->dest()};
}

address_term add_terms(STAT* gather, const address_term& a, const address_term& b) {
  const auto either_is = [&](DTYPE dtype) { return a.value->dtype == dtype || b.value->dtype == dtype; };
  const DTYPE dtype = either_is(DTYPE_P64) ? DTYPE_P64 : either_is(DTYPE_I64) ? DTYPE_I64 : DTYPE_SI64;
  const bool is_scalar = a.is_scalar() && b.is_scalar();
  const operation_word word(is_scalar ? OP_ADD : OP_VADD, dtype_value_kind(dtype));
  TEMP* sum = is_scalar ? IL_New_Temp(dtype) : IL_New_Vector_Temp(dtype);
  return insert_before(gather, OPER_New_Binary(word, sum, a.value, b.value, gather->oper->lanes()));
}

// A scalar and a scaled vector are added by one instruction.
void fold_shift_and_add(VAC_address_list& list) {
  if (list.terms.size() != 2) return;
  const bool vector_first = !list.terms[0].is_scalar();
  const address_term scalar = list.terms[vector_first], vector = list.terms[!vector_first];
  if (!scalar.is_scalar() || !vector.unscaled) return;
  list.terms = {
      insert_before(list.gather, OPER_New_Ternary({OP_VSFA, TC_SI64}, IL_New_Vector_Temp(DTYPE_P64), vector.unscaled,
                                                  vector.shift, scalar.value, list.gather->oper->lanes()))};
}

// Adds up the leading terms of each list, and lets every later list that begins with the same two use the sum. Before
// the final round only the scalar terms are added; the final one adds all, until each list holds one term.
void VAC_Build_Shared_Sums(address_lists& lists, bool final) {
  const bool scalars_only = !final;
  for (auto list = lists.begin(); list != lists.end(); ++list) {
    if (final) fold_shift_and_add(*list);
    while (list->terms.size() > 1 && (!scalars_only || list->scalars > 1)) {
      const address_term pair[] = {list->terms[0], list->terms[1]};
      const address_term sum = add_terms(list->gather, pair[0], pair[1]);
      // Whether neither term is defined again from the first gather on, checked one stretch at a time.
      const STAT* checked_to = list->gather;
      const bool as_vector = !sum.is_scalar();
      bool kept = true;
      for (auto user = list; user != lists.end(); ++user) {
        std::vector<address_term>& terms = user->terms;
        if (terms.size() < 2 || (user != list && !list->serves(*user, as_vector)) ||
            !std::is_permutation(pair, pair + 2, terms.begin()))
          continue;
        kept = kept && VAC_Not_Redefined_Between(checked_to, user->gather, pair[0].value) &&
               VAC_Not_Redefined_Between(checked_to, user->gather, pair[1].value);
        checked_to = user->gather;
        if (!kept) break;
        terms.erase(terms.begin());
        terms.front() = sum;
        user->scalars = std::max(user->scalars - 1, 0);
      }
    }
  }
}

// The constants lead, as one where there are several; then the other scalar terms.
void fold_constants(VAC_address_list& list) {
  std::vector<address_term>& terms = list.terms;
  const auto constants_end =
      std::stable_partition(terms.begin(), terms.end(), [](const address_term& term) { return term.is_constant(); });
  if (constants_end - terms.begin() >= 2) {
    uint64_t total = 0;
    for (auto term = terms.begin(); term != constants_end; ++term) total += CONST_Unsigned_Value(term->value);
    terms.erase(terms.begin() + 1, constants_end);
    terms.front() = {CONST_Int(DTYPE_SI64, int64_t(total))};
  }
  put_scalars_first(terms);
  list.scalars = std::count_if(terms.begin(), terms.end(), [](const address_term& term) { return term.is_scalar(); });
  list.shared = 0;
}

void rebuild_addresses(address_lists& lists) {
  for (VAC_address_list& list : lists) fold_constants(list);
  for (bool final : {false, true}) {
    lead_with_shared_terms(lists, /*scalars_only=*/!final);
    VAC_Build_Shared_Sums(lists, final);
  }
  for (const VAC_address_list& list : lists) list.gather->oper->base() = list.terms.front().value;
}

}  // namespace

// All blocks are read before any is changed, while the records of definitions hold.
void VAC_Commonalize_Vgt_Addresses() {
  require_phase_info(INFO_DOM_Compute);
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);
  require_def_use_chains();
  LocalDefs defs;
  std::vector<address_lists> blocks;
  for (const BBLOCK* block : BBLOCK_table) blocks.push_back(collect_lists(defs, block));
  for (address_lists& lists : blocks) VAC_Combine_Gathers(lists);
  for (address_lists& lists : blocks) rebuild_addresses(lists);
  invalidate_all_infos();
}
