// Disambiguation by the derived addresses of two accesses.

#include <algorithm>
#include <optional>

#include "disamb/linear_form.h"
#include "dump_graph/dump_graph.h"
#include "il/flow_graph.h"
#include "option/settings.h"
#include "symtab/routine_state.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/numeric.h"
#include "util/small_vector.h"
#include "util/streams.h"

namespace {

const derivation* derivation_of(const OPER* op) {
  const derivation* found = op->has(OPER_PROP_DERIVED) ? op->derivation() : nullptr;
  return found && found->size != derivation::removed && found->address ? found : nullptr;
}

// A memory operation with a derivation.
struct Reference {
  const OPER* op;
  const derivation* derived;
  const ASSRT_INFO* facts;

  Reference(const OPER* op, bool use_facts)
      : op(op), derived(derivation_of(op)), facts(derived && use_facts ? derived->assrt_info : nullptr) {}

  int64_t size() const { return derived->size; }
  Span<iinfo_node> subscripts() const { return derived->iinfo_nodes; }
  known_form known(const SUM* sum) const { return {sum, facts}; }
};

DIS_ANSWER compare(const Reference& a, const SUM* of_a, const Reference& b, const SUM* of_b, int64_t low,
                   int64_t high) {
  return DIS_Linear_Ref_Ref(DIS_compare_contexts, a.known(of_a), b.known(of_b), low, high, 1);
}

// Packed records and punned copies make accesses that are not aligned to their size, so every distance at which the
// bytes overlap is tried.
DIS_ANSWER compare_addresses(const Reference& a, const Reference& b) {
  auto at_distances = [&](int64_t low, int64_t high) {
    return compare(a, a.derived->address, b, b.derived->address, low, high);
  };
  const int64_t reach_a = std::max(a.size(), DIS_WORD_BYTES), reach_b = std::max(b.size(), DIS_WORD_BYTES);
  if (at_distances(1 - reach_b, reach_a - 1) == DIS_NO_CONFLICT) return DIS_NO_CONFLICT;
  const bool same_words =
      a.size() == b.size() && a.size() >= DIS_WORD_BYTES && at_distances(0, 0) == DIS_DEFINITE_CONFLICT;
  return same_words ? DIS_DEFINITE_CONFLICT : DIS_POSSIBLE_CONFLICT;
}

// Arrays of a few dimensions keep their strides on the stack.
using Strides = SmallVector<int64_t, 4>;

// The strides in bytes, if all are constant and no element overlaps the next.
std::optional<Strides> element_strides(const Reference& ref) {
  Strides strides;
  for (const iinfo_node& node : ref.subscripts()) {
    if (!node.stride || !node.absolute_index || !node.stride->is_constant()) return {};
    strides.push_back(node.stride->constant() >> ref.op->subscript_shift());
    if (strides.back() < ref.size()) return {};
  }
  return strides;
}

// LLVM writes a walk through a whole matrix as a[0][k], with k beyond the row. So beside a constant outer subscript
// the inner ones cannot be trusted to stay in their bounds.
bool subscripts_stay_in_bounds(const Reference& ref, const Strides& strides) {
  const int64_t innermost = *std::min_element(strides.begin(), strides.end());
  for (size_t i = 0; i < strides.size(); ++i)
    if (strides[i] != innermost && ref.subscripts()[i].absolute_index->is_constant()) return false;
  return true;
}

// Whether the two are elements of one array that differ in some subscript. With `same_array` the caller vouches for
// the first half.
bool some_subscript_differs(const Reference& a, const Reference& b, bool same_array) {
  if (a.subscripts().empty() || b.size() < DIS_WORD_BYTES) return false;
  const auto strides = element_strides(a);
  if (!strides || strides != element_strides(b)) return false;
  if (!subscripts_stay_in_bounds(a, *strides) || !subscripts_stay_in_bounds(b, *strides)) return false;

  linear_form between_arrays = linear_form(a.derived->address) - b.derived->address;
  bool differs = false;
  for (size_t i = 0; i < strides->size(); ++i) {
    const SUM *index_a = a.subscripts()[i].absolute_index, *index_b = b.subscripts()[i].absolute_index;
    between_arrays.add(-(*strides)[i], linear_form(index_a) - index_b);
    differs |= compare(a, index_a, b, index_b, 0, 0) == DIS_NO_CONFLICT;
  }
  return differs && (same_array || between_arrays.is_zero());
}

// Under this promise, two array arguments are either the very same array or apart.
bool restricted_arguments_differ(const Reference& a, const Reference& b) {
  if (GLOB_ftn_dummy_arg_restrict != GLOB_ARG_RESTRICT_EQUAL_OR_DISJOINT || a.op->var() == b.op->var()) return false;
  if (a.subscripts().empty() || b.subscripts().empty() || b.size() < DIS_WORD_BYTES) return false;
  const VAR *array_a = VAR_Outermost(a.op->var()), *array_b = VAR_Outermost(b.op->var());
  const bool same_shape = array_a->dinfo_count == array_b->dinfo_count && VAR_Is_Array(array_a) &&
                          array_a->VAR_type == array_b->VAR_type && array_a->pack == array_b->pack &&
                          array_a->dtype == array_b->dtype;
  return !same_shape || some_subscript_differs(a, b, true);
}

std::optional<memory_access> access_of(const OPER* op, bool paired) {
  const Reference ref(op, true);
  if (!ref.derived) return {};
  return memory_access{OPER_Is_Vector(op), ref.size() * (paired ? 2 : 1), ref.known(ref.derived->address)};
}

// All of the frame has one unknown base; any other packet has its own.
linear_form DIS_Address_Form(const VAR* var) {
  const PACK* pack = var->pack;
  const bool in_frame = pack->alloc == ALLOC_AUTO && pack->allocated;
  linear_form form;
  form.constant = var->offset + (in_frame ? pack->offset : pack->align.residue);
  if (in_frame)
    form.add(GLOB_auto_align, &GLOB_auto_align);
  else
    form.add(pack->align.modulus, pack);
  return form;
}

memory_access access_of(const VAR* var, bool is_vector) {
  return {is_vector, std::max<int64_t>(var->esize, 1), {DIS_Address_Form(var)}};
}

DIS_ANSWER contention(DIS_RES_TYPE resolution, const std::optional<memory_access>& a,
                      const std::optional<memory_access>& b) {
  return a && b ? DIS_Address_Conflict(resolution, DIS_compare_contexts, *a, *b) : DIS_POSSIBLE_CONFLICT;
}

void trace_answer(DIS_ANSWER answer, const OPER* a, const OPER* b) {
  static constexpr const char* names[] = {"DIS_NO_CONFLICT", "DIS_POSSIBLE_CONFLICT", "DIS_DEFINITE_CONFLICT"};
  require(answer >= DIS_NO_CONFLICT && answer <= DIS_DEFINITE_CONFLICT);
  fprintf(info_output_file, "*DIS_Oper_LocCon_Ref_Ref() -> %s\n", names[answer]);
  for (const OPER* op : {a, b}) {
    fputs("  ", info_output_file);
    dump_oper_line(op);
  }
  dump_newline();
}

}  // namespace

DIS_ANSWER DIS_Oper_Ref_Ref(const OPER* op_a, bool use_facts_of_a, const OPER* op_b, bool use_facts_of_b) {
  const VAR *var_a = OPER_Get_Memory_Variable(op_a), *var_b = OPER_Get_Memory_Variable(op_b);
  if (!var_a || !var_b) return DIS_POSSIBLE_CONFLICT;
  if (var_a->definite_conflict || var_b->definite_conflict) return DIS_DEFINITE_CONFLICT;
  if (DIS_Refs_Disjoint(op_a, op_b)) return DIS_NO_CONFLICT;

  const Reference a(op_a, use_facts_of_a), b(op_b, use_facts_of_b);
  if (!a.derived || !b.derived) return DIS_POSSIBLE_CONFLICT;
  if (restricted_arguments_differ(a, b)) return DIS_NO_CONFLICT;

  const DIS_ANSWER answer = compare_addresses(a, b);
  if (answer == DIS_POSSIBLE_CONFLICT && DIS_compare_subscripts && some_subscript_differs(a, b, false))
    return DIS_NO_CONFLICT;
  return answer;
}

DIS_ANSWER DIS_Oper_LocCon_Ref_Ref(const OPER* a, const OPER* b) {
  const DIS_ANSWER answer = DIS_Oper_Ref_Ref(a, true, b, true);
  if (P2OPT_dis_show_loccon_result) trace_answer(answer, a, b);
  return answer;
}

DIS_ANSWER DIS_Stat_LocCon_Ref_Ref(const STAT* a, const STAT* b) { return DIS_Oper_LocCon_Ref_Ref(a->oper, b->oper); }

DIS_ANSWER DIS_Operand_Operand(DIS_RES_TYPE resolution, const OPER* a, bool a_paired, const OPER* b, bool b_paired) {
  return contention(resolution, access_of(a, a_paired), access_of(b, b_paired));
}

DIS_ANSWER DIS_Operand_Address(DIS_RES_TYPE resolution, const OPER* a, bool a_paired, const VAR* b, bool b_vector) {
  return contention(resolution, access_of(a, a_paired), access_of(b, b_vector));
}

DIS_ANSWER DIS_Address_Address(DIS_RES_TYPE resolution, const VAR* a, bool a_vector, const VAR* b, bool b_vector) {
  return contention(resolution, access_of(a, a_vector), access_of(b, b_vector));
}
