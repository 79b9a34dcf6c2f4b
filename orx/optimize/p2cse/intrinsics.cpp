// Combines calls of the fast mathematical routines within a block: a sine and a cosine of one argument become one call
// with two results, and pow(pow(a, b), c) with a whole c becomes pow(a, b * c).

#include <algorithm>
#include <cmath>
#include <string_view>

#include "const/const.h"
#include "intrin/intrin.h"
#include "p2cse/graph.h"
#include "p2ivr/ivn.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/streams.h"

namespace {

constexpr int kDouble = 64, kFloat = 32, kLongDouble = 128;

// One row per routine, in the order that the merges and the substitution walk them.
CSE_INTRIN_entry CSE_INTRIN[CSE_INTRIN_COUNT] = {
    {"__fast_sin", {}, 0, BFK_sin, 1, kDouble, 1, kDouble},
    {"__fast_cos", {}, 1, BFK_cos, 1, kDouble, 1, kDouble},
    {"__fast_sincos", {}, 2, BFK_sincos, 2, kDouble, 1, kDouble},
    {"__fast_sinf", {}, 3, BFK_sinf, 1, kFloat, 1, kFloat},
    {"__fast_cosf", {}, 4, BFK_cosf, 1, kFloat, 1, kFloat},
    {"__fast_sincosf", {}, 5, BFK_sincosf, 2, kFloat, 1, kFloat},
    {"__fast_sinl", {}, 6, BFK_sinl, 1, kLongDouble, 1, kLongDouble},
    {"__fast_cosl", {}, 7, BFK_cosl, 1, kLongDouble, 1, kLongDouble},
    {"__fast_sincosl", {}, 8, BFK_sincosl, 2, kLongDouble, 1, kLongDouble},
    {"__fast_pow", {}, 9, BFK_pow, 1, kDouble, 2, kDouble},
    {"__fast_powf", {}, 10, BFK_powf, 1, kFloat, 2, kFloat},
    {"__fast_powl", {}, 11, BFK_powl, 1, kLongDouble, 2, kLongDouble},
    {"__fast_powi", {}, 12, BFK_powi, 1, kDouble, 2, kDouble},
    {"__fast_powif", {}, 13, BFK_powif, 1, kFloat, 2, kFloat},
    {"__fast_powil", {}, 14, BFK_powil, 1, kLongDouble, 2, kLongDouble},
    {"__fast_powi8", {}, 15, BFK_powi8, 1, kDouble, 2, kDouble},
    {"__fast_powi8f", {}, 16, BFK_powi8f, 1, kFloat, 2, kFloat},
    {"__fast_powi8l", {}, 17, BFK_powi8l, 1, kLongDouble, 2, kLongDouble},
    {"__fast_iipow", {}, 18, BFK_iipow, 1, 32, 2, 32},
    {"__fast_llpow", {}, 19, BFK_llpow, 1, 64, 2, 64},
};

// A sine, the cosine of the same argument, and the routine that gives both.
struct Trigonometry {
  int sine, cosine, both;
};
constexpr Trigonometry trigonometry[] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
constexpr int kFirstPower = 9;

// The arguments come first among a call's operands.
constexpr int kBase = 0, kExponent = 1;

// A pinned temp has been ordered against the call where it stands.
bool is_movable(const CSE_NODE* call, int arguments) {
  if (call->dead || call == CSE_block.ending || call->oper->arguments().size() != arguments ||
      call->results.size() != 1)
    return false;
  for (int i = 0; i < arguments; ++i)
    if (CSE_Is_Pinned(call->operands[i]->name)) return false;
  return !CSE_Is_Pinned(call->results[0]->name);
}

// What follows a call without reading it follows the merged call instead. A call that follows what it does not read
// has no such edge to hand on: one free of effects may come before any barrier, as one that it repeats would.
void hand_on_followers(const CSE_NODE* call, CSE_NODE* merged) {
  for (CSE_NODE* succ : call->successors)
    if (std::count(succ->constraining.begin(), succ->constraining.end(), call)) CSE_Node_Add_Dependence(succ, merged);
}

// The new call stands at the earlier call's place; the results of the sine come first, then those of the cosine.
CSE_NODE* merge_calls(CSE_NODE* sine, CSE_NODE* cosine, CSE_INTRIN_entry& both) {
  const cse_nodes results = {sine->results[0], cosine->results[0]};
  for (CSE_NODE* call : {sine, cosine}) CSE_Node_Remove(call);
  for (CSE_NODE* result : results) result->operands.clear();
  OPER* op = INTRIN_Gen_Sincos_Call(both.builtin, sine->oper);
  op->arguments()[0] = sine->oper->arguments()[0];
  const cse_nodes operands = {sine->operands[0], CSE_Node_Of_Value(op->callee()), sine->operands.back()};
  CSE_NODE* merged = CSE_New_Node(op, operands, std::min(sine->order, cosine->order));
  for (CSE_NODE* call : {sine, cosine}) hand_on_followers(call, merged);

  merged->descendants = BITSET_New_Sparse(CSE_all_nodes.size(), CSE_node_pool);
  for (const CSE_NODE* call : {sine, cosine})
    if (call->descendants) BITSET_Unite(merged->descendants, call->descendants);
  for (CSE_NODE* result : results) {
    op->results()[merged->results.size()] = result->orig_name;
    merged->results.push_back(result, CSE_node_pool);
    result->oper = op;
    CSE_Node_Set_Operands(result, {merged});
  }
  for (CSE_NODE* node : CSE_block.interior) {
    if (node == merged || !node->descendants) continue;
    const bool depends = CSE_Node_Depends_On(node, sine) || CSE_Node_Depends_On(node, cosine);
    BITSET_Remove(node->descendants, sine->number);
    BITSET_Remove(node->descendants, cosine->number);
    if (!depends) continue;
    BITSET_Unite(node->descendants, merged->descendants);
    BITSET_Add(node->descendants, merged->number);
  }

  for (CSE_NODE* call : {sine, cosine}) {
    CSE_Forget_Expr(call);
    OPER_Delete(std::exchange(call->oper, nullptr));
    call->dead = true;
  }
  CSE_INTRIN_Add(merged);
  return merged;
}

bool same_arguments(const CSE_NODE* a, const CSE_NODE* b) {
  const int count = a->oper->arguments().size();
  if (b->oper->arguments().size() != count) return false;
  return std::equal(a->operands.begin(), a->operands.begin() + count, b->operands.begin());
}

void take_off(cse_nodes& calls, const CSE_NODE* call) { calls.erase(std::find(calls.begin(), calls.end(), call)); }

// Each sine of the list `sines` goes with the first cosine of `cosines` of the same argument; both leave their lists.
// Tells how many pairs became one call of `both`.
int CSE_Merge_Pair(int sines, int cosines, int both) {
  int merged = 0;
  for (CSE_NODE* sine : cse_nodes(CSE_INTRIN[sines].calls)) {
    if (!is_movable(sine, 1)) continue;
    cse_nodes& candidates = CSE_INTRIN[cosines].calls;
    auto cosine = std::find_if(candidates.begin(), candidates.end(),
                               [&](const CSE_NODE* call) { return is_movable(call, 1) && same_arguments(sine, call); });
    if (cosine == candidates.end()) continue;
    CSE_NODE* partner = *cosine;
    take_off(CSE_INTRIN[sines].calls, sine);
    take_off(candidates, partner);
    merge_calls(sine, partner, CSE_INTRIN[both]);
    ++merged;
  }
  return merged;
}

// The call of the same routine that computes the base, if nothing else needs its result.
CSE_NODE* inner_power(const CSE_NODE* outer, const CSE_INTRIN_entry& routine) {
  CSE_NODE* base = outer->operands[kBase];
  if (!base->written_def || !base->labels.empty() || base == outer->operands[kExponent]) return nullptr;
  CSE_NODE* inner = CSE_Node_Writer(base);
  if (!std::count(routine.calls.begin(), routine.calls.end(), inner) || !is_movable(inner, 2)) return nullptr;
  return CSE_Readers(base).size() == 1 ? inner : nullptr;
}

// With a whole outer exponent, (a^b)^c is a^(b*c) for every base. With any other, a negative base would lose what
// the inner power did to its sign: pow(pow(-3, 2), 0.5) is 3, but pow(-3, 1) is -3. Integer exponents are whole.
bool outer_exponent_is_whole(const CSE_NODE* outer) {
  const VALUE* c = outer->operands[kExponent]->orig_name;
  if (DTYPE_Is_Integer(c->dtype)) return true;
  if (!CONST_Is_Float(c)) return false;
  const double value = CONST_Double_Value(c);
  return std::isfinite(value) && std::trunc(value) == value && CONST_Equal(c, CONST_Float(c->dtype, value)) == 1;
}

CSE_NODE* product_of_exponents(const CSE_NODE* outer, const CSE_NODE* inner) {
  CSE_NODE *a = outer->operands[kExponent], *b = inner->operands[kExponent];
  const DTYPE dtype = b->orig_name->dtype;
  require(DTYPE_Is_Integer(dtype) || DTYPE_Is_Float(dtype), "Illegal BTYPE!!");
  TEMP* result = CSE_New_Unique_Temp("cse_dagsub", b->orig_name);
  const operation_word word(DTYPE_Is_Float(dtype) ? OP_GFMUL : OP_GIMUL, dtype_value_kind(dtype));
  OPER* op = OPER_Inherit(OPER_New_Nary(word, result, {a->orig_name, b->orig_name}), outer->oper);
  CSE_NODE* product = CSE_New_Node(op, {a, b}, outer->order);
  CSE_Node_Set_Orig_Name(product, product->name = result);
  return product;
}

}  // namespace

Span<const CSE_INTRIN_entry> CSE_INTRIN_Table() { return {CSE_INTRIN, CSE_INTRIN_COUNT}; }

void CSE_INTRIN_Clear() {
  for (CSE_INTRIN_entry& routine : CSE_INTRIN) routine.calls.clear();
}

void CSE_INTRIN_Add(CSE_NODE* call) {
  const RDECL* callee = OPER_Get_Callee(call->oper);
  if (!callee || !callee->in) return;
  for (CSE_INTRIN_entry& routine : CSE_INTRIN)
    if (std::string_view(routine.name) == callee->name &&
        !Pointer_Array_Contains(routine.calls.data(), routine.calls.size(), call))
      routine.calls.push_back(call);
}

bool CSE_Merge_Intrinsics() {
  int merged = 0;
  for (const auto& [sines, cosines, both] : trigonometry)
    if (!CSE_INTRIN[sines].calls.empty() && !CSE_INTRIN[cosines].calls.empty())
      merged += CSE_Merge_Pair(sines, cosines, both);
  return merged > 0;
}

// An inner call comes earlier in the list, so a nest folds from the inside out.
void CSE_DAG_Substitute() {
  for (const CSE_INTRIN_entry* routine = CSE_INTRIN + kFirstPower; routine != std::end(CSE_INTRIN); ++routine)
    for (CSE_NODE* outer : routine->calls) {
      CSE_NODE* inner = is_movable(outer, 2) && outer_exponent_is_whole(outer) ? inner_power(outer, *routine) : nullptr;
      if (!inner) continue;
      CSE_Node_Set_Operand(outer, kExponent, product_of_exponents(outer, inner));
      CSE_Node_Set_Operand(outer, kBase, inner->operands[kBase]);
      inner->dead = inner->results[0]->dead = true;
    }
}

void CSE_INTRIN_Dump() {
  fputs("\nCSE_INTRIN = {\n", info_output_file);
  for (const CSE_INTRIN_entry& routine : CSE_INTRIN)
    fprintf(info_output_file, "\t%s\n\t%s\n", routine.name, CSE_Node_List_Text(routine.calls).c_str());
  fputs("}\n", info_output_file);
}
