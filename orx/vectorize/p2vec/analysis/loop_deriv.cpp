// Derives what the vectoriser needs to know of a loop's length and its indexes.
#include <algorithm>
#include <unordered_set>

#include "const/const.h"
#include "disamb/deriv.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/queries.h"
#include "tdu/tdu.h"

namespace {

bool is_arithmetic(const STAT* stat) { return !VEC_Is_Fence(stat) && DERIV_Is_Linear(stat->oper); }

// `root` and the definitions from which linear arithmetic computes it. Operands come before their readers.
std::vector<TDEF*> expression_of(TDEF* root) {
  std::vector<TDEF*> order, path{root};
  std::unordered_set<const TDEF*> seen{root};
  auto next_operand = [&](const STAT* stat) -> TDEF* {
    if (!is_arithmetic(stat)) return nullptr;
    for (const TUSE* use : stat->tuses)
      if (TDEF* def = TUSE_Only_Def(use); def && seen.insert(def).second) return def;
    return nullptr;
  };
  while (!path.empty()) {
    if (TDEF* operand = next_operand(path.back()->stat)) {
      path.push_back(operand);
      continue;
    }
    order.push_back(path.back());
    path.pop_back();
  }
  return order;
}

// A sum ignores truncations, so that x - (unsigned)x looks like 0. Only one made of constants alone is the value.
bool is_made_of_constants(TDEF* root) {
  for (const TDEF* def : expression_of(root)) {
    const Span<TUSE*> uses = def->stat->tuses;
    if (!is_arithmetic(def->stat) || !std::all_of(uses.begin(), uses.end(), TUSE_Only_Def)) return false;
  }
  return true;
}

SUM* lasting(const SUM* sum) { return DE_Copy_Sum(DERIV_pool, sum); }

void derive_length_from(QLOOP_INFO* info, SUM* sum, TDEF* definition) {
  info->length_sum = sum;
  if (sum->is_constant() && sum->constant() > 0 && definition && is_made_of_constants(definition))
    info->loop_length = CONST_Int(info->length_dtype, sum->constant());
}

// A temp that holds the length is the limit of the closing test, or an index starts from it or at it. An index that
// starts at the length plus a step tells its form but not its value.
void derive_length(QLOOP_INFO* info) {
  const VALUE* length = info->loop_length;
  if (!length) return;
  if (!VALUE_Is_Temp(length)) return derive_length_from(info, DERIV_Copy_To_Permanent(length), nullptr);
  if (const TUSE* use = VEC_Use_Of_Value(info->closing_test(), length))
    return derive_length_from(info, lasting(DERIV_Of_Tuse(use)), TUSE_Only_Def(use));

  for (const INDEX_INFO* index : info->index_infos) {
    const STAT* init = index->Init_Stat;
    const OPER* op = init->oper;
    const TUSE* first_use = init->tuses.empty() ? nullptr : init->tuses[0];
    if (op->is(OP_ASSIGN) && op->src1() == length && first_use)
      return derive_length_from(info, lasting(DERIV_Of_Tuse(first_use)), TUSE_Only_Def(first_use));
    if (op->is(OP_ASSIGN) && op->dest() == length)
      return derive_length_from(info, lasting(DERIV_Of_Tdef(init->tdefs[0])), init->tdefs[0]);
    if (op->is(OP_GADD) && op->operands().size() == 2 && op->operands()[0] == length && first_use) {
      info->length_sum = lasting(DERIV_Of_Tuse(first_use));
      return;
    }
  }
}

void derive_index(INDEX_INFO* index) {
  const DTYPE dtype = index->Index_Temp->dtype;
  TDEF* init = index->Init_Stat->tdefs[0];
  index->Init_de = lasting(DERIV_Of_Tdef(init));
  if (index->Init_de->is_constant() && is_made_of_constants(init))
    index->Init = CONST_Int(DTYPE_Is_Pointer(dtype) ? DTYPE_SI64 : dtype, index->Init_de->constant());

  // In 32 bits, adding 0xffffffff steps back.
  const SUM* step = DERIV_Of_Operand(index->Def_Stat, index->Incr);
  const bool wraps = step->is_constant() && DTYPE_Width(dtype) == 32;
  index->Incr_de = wraps ? DE_Make_Constant_Sum(DERIV_pool, int32_t(step->constant())) : lasting(step);
}

}  // namespace

void DERIV_Compute_Loop_Sums() {
  ScratchSums intermediates;
  for (QLOOP* loop : routine_qloops()) {
    if (!VEC_Is_Attempted(loop)) continue;
    derive_length(loop->info);
    for (INDEX_INFO* index : loop->info->index_infos) derive_index(index);
  }
}
