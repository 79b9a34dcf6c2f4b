// Combines calls of the fast mathematical routines within a block: a sine and a cosine of one argument become one call
// with two results, and pow(pow(a, b), c) becomes pow(a, b * c).

#include <string_view>

#include "intrin/intrin.h"
#include "p2cse/graph.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/streams.h"

namespace {

struct Routine {
  const char* name;
  builtin_kind builtin;
  cse_nodes calls = {};  // of the block, in statement order
};

struct Trigonometry {
  Routine sine, cosine, both;
};

Trigonometry trigonometry[] = {
    {{"__fast_sin", BFK_sin}, {"__fast_cos", BFK_cos}, {"__fast_sincos", BFK_sincos}},
    {{"__fast_sinf", BFK_sinf}, {"__fast_cosf", BFK_cosf}, {"__fast_sincosf", BFK_sincosf}},
    {{"__fast_sinl", BFK_sinl}, {"__fast_cosl", BFK_cosl}, {"__fast_sincosl", BFK_sincosl}},
};

Routine powers[] = {
    {"__fast_pow", BFK_pow},     {"__fast_powf", BFK_powf},     {"__fast_powl", BFK_powl},
    {"__fast_powi", BFK_powi},   {"__fast_powif", BFK_powif},   {"__fast_powil", BFK_powil},
    {"__fast_powi8", BFK_powi8}, {"__fast_powi8f", BFK_powi8f}, {"__fast_powi8l", BFK_powi8l},
    {"__fast_iipow", BFK_iipow}, {"__fast_llpow", BFK_llpow},
};

template <class Visit>
void for_each_routine(Visit visit) {
  for (auto& [sine, cosine, both] : trigonometry)
    for (Routine* routine : {&sine, &cosine, &both}) visit(*routine);
  for (Routine& routine : powers) visit(routine);
}

// The arguments come first among a call's operands.
constexpr int kBase = 0, kExponent = 1;

// A pinned temp has been ordered against the call where it stands.
bool is_movable(const CSE_NODE* call, int arguments) {
  if (call->dead || call->oper->arguments().size() != arguments || call->results.size() != 1) return false;
  for (int i = 0; i < arguments; ++i)
    if (CSE_Is_Pinned(call->operands[i]->name)) return false;
  return !CSE_Is_Pinned(call->results[0]->name);
}

// The earlier of the two calls becomes the merged one.
void CSE_Merge_Pair(CSE_NODE* sine, CSE_NODE* cosine, Routine& both) {
  CSE_NODE *kept = sine->number < cosine->number ? sine : cosine, *dropped = kept == sine ? cosine : sine;
  const cse_nodes results = {sine->results[0], cosine->results[0]};
  OPER* op = INTRIN_Gen_Sincos_Call(both.builtin, kept->oper);
  op->arguments()[0] = kept->oper->arguments()[0];
  const cse_nodes operands = {kept->operands[0], CSE_Node_Of_Value(op->callee()), kept->operands.back()};

  CSE_Forget_Expr(kept);
  OPER_Delete(std::exchange(kept->oper, op));
  CSE_Node_Set_Operands(kept, operands);
  kept->results.clear();
  for (CSE_NODE* result : results) {
    op->results()[kept->results.size()] = result->orig_name;
    kept->results.push_back(result, CSE_node_pool);
    result->oper = op;
    CSE_Node_Set_Operand(result, 0, kept);
  }
  dropped->dead = true;
  both.calls.push_back(kept);
}

// The call of the same routine that computes the base, if nothing else needs its result.
CSE_NODE* inner_power(const CSE_NODE* outer, const Routine& routine) {
  CSE_NODE* base = outer->operands[kBase];
  if (!base->written_def || !base->labels.empty() || base == outer->operands[kExponent]) return nullptr;
  CSE_NODE* inner = CSE_Node_Writer(base);
  if (!std::count(routine.calls.begin(), routine.calls.end(), inner) || !is_movable(inner, 2)) return nullptr;
  return CSE_Readers(base).size() == 1 ? inner : nullptr;
}

CSE_NODE* product_of_exponents(const CSE_NODE* outer, const CSE_NODE* inner) {
  CSE_NODE *a = outer->operands[kExponent], *b = inner->operands[kExponent];
  const DTYPE dtype = b->orig_name->dtype;
  require(DTYPE_Is_Integer(dtype) || DTYPE_Is_Float(dtype), "Illegal BTYPE!!");
  TEMP* result = CSE_New_Unique_Temp("cse_dagsub", b->orig_name);
  const operation_word word(DTYPE_Is_Float(dtype) ? OP_GFMUL : OP_GIMUL, dtype_value_kind(dtype));
  OPER* op = OPER_Inherit(OPER_New_Nary(word, result, {a->orig_name, b->orig_name}), outer->oper);
  CSE_NODE* product = CSE_New_Node(op, {a, b}, outer->order);
  product->name = product->orig_name = result;
  return product;
}

}  // namespace

void CSE_INTRIN_Clear() {
  for_each_routine([](Routine& routine) { routine.calls.clear(); });
}

void CSE_INTRIN_Add(CSE_NODE* call) {
  const RDECL* callee = OPER_Get_Callee(call->oper);
  if (!callee->in) return;
  for_each_routine([&](Routine& routine) {
    if (std::string_view(routine.name) == callee->name) routine.calls.push_back(call);
  });
}

void CSE_Merge_Intrinsics() {
  for (auto& [sines, cosines, both] : trigonometry)
    for (CSE_NODE* sine : sines.calls)
      for (CSE_NODE* cosine : cosines.calls)
        if (sine->operands[0] == cosine->operands[0] && is_movable(sine, 1) && is_movable(cosine, 1))
          CSE_Merge_Pair(sine, cosine, both);
}

// An inner call comes earlier in the list, so a nest folds from the inside out.
void CSE_DAG_Substitute() {
  for (const Routine& routine : powers)
    for (CSE_NODE* outer : routine.calls) {
      CSE_NODE* inner = is_movable(outer, 2) ? inner_power(outer, routine) : nullptr;
      if (!inner) continue;
      CSE_Node_Set_Operand(outer, kExponent, product_of_exponents(outer, inner));
      CSE_Node_Set_Operand(outer, kBase, inner->operands[kBase]);
      inner->dead = inner->results[0]->dead = true;
    }
}

void CSE_INTRIN_Dump() {
  fputs("\nCSE_INTRIN = {\n", info_output_file);
  for_each_routine([](const Routine& routine) {
    fprintf(info_output_file, "\t%s\n\t%s\n", routine.name, CSE_Node_List_Text(routine.calls).c_str());
  });
  fputs("}\n", info_output_file);
}
