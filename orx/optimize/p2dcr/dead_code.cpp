// Removes the statements whose results nobody needs, the branches with one possible target, and the blocks that this
// leaves empty or out of reach; and gives back one temp that nothing names.

#include <vector>

#include "const/const.h"
#include "const/temp_set.h"
#include "optimize_phases.h"
#include "p2dcr/dcr.h"
#include "symtab/rdecl.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

// The statements proved necessary in the current pass, by number.
bit_set* needed = nullptr;

bool is_side_effect_free(const STAT* call) {
  const RDECL* callee = STAT_Callee(call);
  return call->oper->args() != ARGS_MEM && callee && callee->dr && callee->nse && callee->ar && !callee->attr_bit_2;
}

// These are read by more than the statements that name them: by the epilogue, and by whatever runs on the stack.
bool moves_the_frame(const OPER* op) {
  const TEMP* dest = VALUE_As_Temp(op->value_in(SLOT_dest));
  return dest && (dest->stack_ptr || dest->frame_ptr);
}

// Depth first over the reaching definitions, with a stack of our own: a chain of definitions can be as long as the
// routine.
void DCR_Mark_Needed(const STAT* root) {
  std::vector<const STAT*> work{root};
  STAT_Set_Add(needed, root);
  while (!work.empty()) {
    const STAT* stat = work.back();
    work.pop_back();
    for (const TUSE* use : stat->tuses)
      for (const TDEF* def : use->reaching_defs) {
        if (STAT_Set_Contains(needed, def->stat)) continue;
        STAT_Set_Add(needed, def->stat);
        work.push_back(def->stat);
      }
  }
}

void mark_from_roots() {
  for (const STAT* stat : STAT_table)
    if (!STAT_Set_Contains(needed, stat) && DCR_Is_Essential(stat)) DCR_Mark_Needed(stat);
}

void sweep() {
  for (STAT* stat : STAT_table)
    if (!STAT_Set_Contains(needed, stat)) STAT_Remove(stat);
}

// A 32-bit comparison does not see the upper halves, in which constants of different signedness differ.
int constants_equal(const OPER* branch) {
  const VALUE *a = branch->src1(), *b = branch->src2();
  if (!CONST_Is_Int(a) || !CONST_Is_Int(b)) return CONST_Equal(a, b);
  const uint64_t difference = CONST_Unsigned_Value(a) ^ CONST_Unsigned_Value(b);
  const bool narrow = branch->type() == TC_I32 || branch->type() == TC_SI32;
  return (narrow ? uint32_t(difference) : difference) == 0;
}

// Where the block's branch always goes; null if that is not known. Only the equality codes decide on two constants
// alone: an ordering code may compare them as signed or unsigned, and the unordered codes ask about NaNs.
BBLOCK* certain_target(const BBLOCK* block) {
  const OPER* branch = block->last_stat ? block->last_stat->oper : nullptr;
  if (!branch || OPER_Is_Volatile(branch) || !OPER_Is_Branch(branch)) return nullptr;
  BBLOCK *first = BBLOCK_First_Succ(block), *second = BBLOCK_Second_Succ(block);
  if (first == second) return first;

  if (!branch->is(OP_IF_EQT) || !VALUE_Is_Const(branch->src1()) || !VALUE_Is_Const(branch->src2())) return nullptr;
  const int equal = constants_equal(branch);
  if (equal == CONST_UNDECIDED) return nullptr;
  switch (branch->comparison()) {
    case CMP_EQ:
    case CMP_EQNAN: return equal ? first : second;
    case CMP_NE:
    case CMP_NENAN: return equal ? second : first;
    default: return nullptr;
  }
}

bool fold_branches() {
  bool folded = false;
  for (BBLOCK* block : BBLOCK_table) {
    BBLOCK* target = certain_target(block);
    if (!target) continue;
    STAT_Remove(block->last_stat);
    BBLOCK_Remove_Succs(block);
    add_flow_edge(block, target);
    folded = true;
  }
  return folded;
}

bit_set* referenced_temps() {
  bit_set* referenced = TEMP_Set_New_Empty(TEMP_temp_set_pool);
  for (const BBLOCK* block : BBLOCK_table)
    for (const STAT* stat : block->stats())
      for (const VALUE* value : stat->oper->values())
        if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Add(referenced, temp);
  return referenced;
}

// One temp a run: the first that nothing names and that plays no fixed role. The temps past it move down.
void give_back_one_temp() {
  pool_rewind(TEMP_temp_set_pool);
  const bit_set* referenced = referenced_temps();
  for (TEMP* temp : temp_table) {
    if (TEMP_Set_Member(referenced, temp) || TEMP_Has_Flags(temp)) continue;
    TEMP_Free_Number(temp);
    pool_release(TEMP_temp_set_pool);
    TEMP_Renumber();
    return;
  }
  pool_release(TEMP_temp_set_pool);
}

template <class... Groups>
void remove_groups(Groups... groups) {
  for (STAT* stat : STAT_table)
    if (stat->oper->is(groups...)) STAT_Remove(stat);
  invalidate_data_infos();
}

}  // namespace

bool DCR_Is_Essential(const STAT* stat) {
  const OPER* op = stat->oper;
  if (OPER_Is_Volatile(op)) return true;
  if (OPER_Is_Call(op)) {
    if (!op->is(OP_CALL, OP_PCALL, OP_CALL_V, OP_TCALL, OP_TCALL_V, OP_LCALL_XA, OP_LCALL_XA_V, OP_LCALL_AU,
                OP_LCALL_AU_V))
      internal_error("Unrecognized call group.");
    return !is_side_effect_free(stat);
  }
  if (op->is(OP_NOP)) return false;
  if (op->is(OP_LVL, OP_SVL) || moves_the_frame(op)) return true;
  // What computes a value, with or without its old one, is needed only for its value.
  return !op->has(OPER_PROP_WRITES_DEST) && !op->has(OPER_PROP_UPDATES_DEST);
}

// The definitions and uses are not built again after a fold: folding only takes paths away, so the definitions that
// they say reach a use are as many as really do, or more, and the marking stays on the safe side.
void DCR_Remove_Dead_Code() {
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  pool_rewind(STAT_temp_set_pool);
  needed = STAT_Set_New_Empty(STAT_temp_set_pool);
  do {
    BITSET_Clear(needed);
    mark_from_roots();
    sweep();
    BBLOCK_Remove_Empty();
  } while (fold_branches());
  pool_release(STAT_temp_set_pool);
  needed = nullptr;
  BBLOCK_Remove_Unreachable();
  BBLOCK_Merge_All();
  give_back_one_temp();
  invalidate_all_infos();
}

void DCR_Remove_Assertions() {
  remove_groups(OP_ASSERT_EQT, OP_ASSERT_REL, OP_ASSERT_EQT_MOD, OP_DERIV_FENCE, OP_DERIV_ASSIGN);
}

void DCR_Remove_Assertions_Not_Derivations() {
  remove_groups(OP_ASSERT_EQT, OP_ASSERT_REL, OP_ASSERT_EQT_MOD, OP_DERIV_FENCE);
}

void DCR_Remove_Derivations() { remove_groups(OP_DERIV_ASSIGN); }
