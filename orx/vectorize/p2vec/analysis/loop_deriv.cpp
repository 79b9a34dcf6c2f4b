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

// A constant length is a 64-bit value of the length's own kind. The sum looks through truncations, so only one built
// of constants alone is the value; and a length that is not positive belongs to a loop whose first test fails.
void take_length(QLOOP_INFO* info, const SUM* sum, TDEF* definition) {
  info->length_sum = lasting(sum);
  if (sum->is_constant() && sum->constant() > 0 && definition && is_made_of_constants(definition))
    info->loop_length = CONST_Long(DTYPE_Make(DTYPE_Btype(info->loop_length->dtype), 64), sum->constant());
}

// The test that closes the loop is the last statement of its lowest-numbered latch.
const STAT* closing_test_of(const QLOOP* loop) { return BBLOCK_Set_First(loop->back_edges)->last_stat; }

// Whether the closing test gives the length: its limit is the temp that holds it.
bool length_from_test(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  const VALUE* length = info->loop_length;
  if (!VALUE_Is_Temp(length)) {
    info->length_sum = DERIV_Copy_To_Permanent(length);
    return true;
  }
  for (const TUSE* use : closing_test_of(loop)->tuses) {
    if (use->value() != length) continue;
    take_length(info, DERIV_Of_Tdefs(use->reaching_defs), TUSE_Only_Def(use));
    return true;
  }
  return false;
}

// Whether the index starts from the length or at it; one that starts at the length plus a step tells its form but not
// its value.
bool length_from_start(QLOOP_INFO* info, const INDEX_INFO* index) {
  const STAT* init = index->Init_Stat;
  const OPER* op = init->oper;
  const VALUE* length = info->loop_length;
  const TUSE* first_use = init->tuses.empty() ? nullptr : init->tuses[0];
  if (op->is(OP_ASSIGN)) {
    if (op->src1() == length && first_use) {
      take_length(info, DERIV_Of_Tuse(first_use), TUSE_Only_Def(first_use));
      return true;
    }
    if (op->dest() != length) return false;
    take_length(info, DERIV_Of_Tdef(init->tdefs[0]), init->tdefs[0]);
    return true;
  }
  if (!op->is(OP_GADD) || op->operands().size() != 2 || op->operands()[0] != length || !first_use) return false;
  info->length_sum = lasting(DERIV_Of_Tuse(first_use));
  return true;
}

void derive_start(INDEX_INFO* index) {
  const DTYPE dtype = index->Index_Temp->dtype;
  TDEF* init = index->Init_Stat->tdefs[0];
  index->Init_de = lasting(DERIV_Of_Tdef(init));
  if (index->Init_de->is_constant() && is_made_of_constants(init))
    index->Init = CONST_Int(DTYPE_Is_Pointer(dtype) ? DTYPE_SI64 : dtype, index->Init_de->constant());
}

// The step is the operand of the index's update that is not the index itself.
void derive_step(INDEX_INFO* index) {
  const STAT* update = index->Def_Stat;
  const auto operands = update->oper->operands();
  VALUE* step = operands[0] == index->Index_Temp ? operands[1] : operands[0];
  const SUM* sum = nullptr;
  if (!VALUE_Is_Temp(step))
    sum = DERIV_Value(step);
  else
    sum = DERIV_Of_Tuse(update->tuses[update->tuses[0]->value() == step ? 0 : 1]);
  // In 32 bits, adding 0xffffffff steps back.
  const bool wraps = sum->is_constant() && DTYPE_Width(index->Index_Temp->dtype) == 32;
  index->Incr_de = wraps ? DE_Make_Constant_Sum(DERIV_pool, int32_t(sum->constant())) : lasting(sum);
}

}  // namespace

void DERIV_Compute_Loop_Sums() {
  ScratchSums intermediates;
  for (QLOOP* loop : routine_qloops()) {
    if (!VEC_Is_Attempted(loop)) continue;
    QLOOP_INFO* info = loop->info;
    bool found = info->loop_length && length_from_test(loop);
    for (INDEX_INFO* index : info->index_infos) {
      if (!found && info->loop_length) found = length_from_start(info, index);
      derive_start(index);
      derive_step(index);
    }
  }
}
