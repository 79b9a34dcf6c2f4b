// The phases that take a routine from IL-1 to IL-2. They are spread among the optimiser's, so that each optimisation
// sees the level it was written for; each hands the statements of a few groups to their expanders.

#include "il2/expand.h"

#include <algorithm>
#include <optional>

#include "expand_phases.h"
#include "il/verify.h"
#include "il2/arith.h"
#include "il2/call.h"
#include "il2/inline.h"
#include "il2/mem.h"
#include "il2/state.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "tdu/block_order.h"
#include "util/fatal.h"

namespace {

TEMP* new_pointer_temp(const char* name, bool TEMP::*role) {
  TEMP* temp = TEMP_Create(DTYPE_P64, SYMTAB_Make_Unique_Name(name, 1));
  temp->*role = true;
  return temp;
}

void expand_entry_or_return(STAT* stat) {
  const OPER* op = stat->oper;
  switch (op->group()) {
    case OP_ENTRY: il2_current_entry_stat = stat; return IL2_New_Tentry_Xa(stat);
    case OP_RET: return IL2_New_Tret(stat);
    case OP_ASM:
    case OP_EASM: PHASE2_routine_has_asm = true; return;
    default: require(!OPER_Is_Entry(op) && !OPER_Is_Return(op), "Missing group");
  }
}

void expand_memory_op(STAT* stat) {
  const OPER* op = stat->oper;
  switch (op->group()) {
    case OP_SLOAD:
    case OP_STLOAD: return IL2_Expand_Sload(stat);
    case OP_SSTORE:
    case OP_STSTORE: return IL2_Expand_Sstore(stat);
    case OP_ALOAD:
    case OP_ATLOAD: return IL2_Expand_Aload(stat);
    case OP_ASTORE:
    case OP_ATSTORE: return IL2_Expand_Astore(stat);
    case OP_SADDR:
    case OP_STADDR: return IL2_Expand_Saddr(stat);
    case OP_AADDR:
    case OP_ATADDR: return IL2_Expand_Aaddr(stat);
    case OP_FIELD_EXT: return IL2_Expand_Field_Ext(stat);
    case OP_FIELD_MRG: return IL2_Expand_Field_Mrg(stat);
    case OP_TENTRY_XA: return IL2_New_Lentry_Xa(stat);
    case OP_CALL:
    case OP_PCALL:
    case OP_CALL_V: return IL2_New_Tcall(stat);
    case OP_TRET: return IL2_New_Lret(stat);
    case OP_EQT: return IL2_Expand_Eqt(stat);
    case OP_REL: return IL2_Expand_Rel(stat);
    default: require(OPER_Is_Pseudo(op) || op->has(OPER_PROP_IL1), "Illegal group");
  }
}

void expand_call(STAT* stat) {
  if (stat->oper->is(OP_TCALL, OP_TCALL_V)) IL2_New_Lcall_Xa(stat);
  require(!OPER_Is_Call(stat->oper) || stat->oper->has(OPER_PROP_IL2), "Missing group");
  IL2_Note_Vector_Use(stat);
}

void expand_vector_memory_op(STAT* stat) {
  switch (stat->oper->group()) {
    case OP_VLOAD: IL2_Expand_Vload(stat); break;
    case OP_VSTORE: IL2_Expand_Vstore(stat); break;
    case OP_PVLOAD: IL2_Expand_Pvload(stat); break;
    case OP_PVSTORE: IL2_Expand_Pvstore(stat); break;
    default: break;
  }
  IL2_Note_Vector_Use(stat);
}

void expand_intermediate_memory_op(STAT* stat) {
  const OPER* op = stat->oper;
  switch (op->group()) {
    case OP_ALD:
    case OP_AST: return IL2_Expand_Intermediate_Access(stat);
    case OP_VLOAD: return IL2_Expand_Vload(stat);
    case OP_VSTORE: return IL2_Expand_Vstore(stat);
    default: require(!OPER_Is_Memref(op) || op->has(OPER_PROP_IL2), "Missing group");
  }
}

void reduce_to_two_operands(STAT* stat) {
  switch (stat->oper->group()) {
    case OP_GADD: return IL2_Expand_Gadd_Chain(stat);
    case OP_GIMUL: return IL2_Expand_Gimul_Chain(stat);
    case OP_GFMUL: return IL2_Expand_Gfmul_Chain(stat);
    case OP_GBXOROP: return IL2_Check_Gbxorop(stat);
    default: return;
  }
}

// Says which earlier phase has left the operation behind.
void check_is_il2(const OPER* op) {
  require(!op->is(OP_ALD, OP_AST), "IL1 intermediate memory operation");
  require(!(op->group() >= OP_SLOAD && op->group() <= OP_ATADDR) && !op->is(OP_FIELD_EXT, OP_FIELD_MRG),
          "IL1 memory operation");
  require(!op->is(OP_ENTRY, OP_TENTRY_XA), "IL1 entry operation");
  require(!op->is(OP_CALL, OP_PCALL, OP_CALL_V, OP_TCALL, OP_TCALL_V), "IL1 call operation");
  require(!op->is(OP_RET, OP_TRET), "IL1 procedure linkage operation");
  require(op->has(OPER_PROP_IL2) || OPER_Is_Pseudo(op), "Missing group");
}

void expand_arithmetic_op(STAT* stat) {
  switch (stat->oper->group()) {
    case OP_CONV: return IL2_Expand_Conv(stat);
    case OP_FIX: return IL2_Expand_Fix(stat);
    case OP_ILFLOAT: return IL2_Expand_Ilfloat(stat);
    case OP_COMB: return IL2_Expand_Comb(stat);
    case OP_GETHI: return IL2_Expand_Gethi(stat);
    case OP_GETLO: return IL2_Expand_Getlo(stat);
    case OP_NEG: return IL2_Expand_Neg(stat);
    case OP_GADD: return IL2_Expand_Gadd(stat);
    case OP_GIMUL: return IL2_Expand_Gimul(stat);
    case OP_GFMUL: return IL2_Expand_Gfmul(stat);
    case OP_DIV: return IL2_Expand_Div(stat);
    case OP_RECIP: return IL2_Expand_Recip(stat);
    case OP_SHIFT: return IL2_Expand_Shift(stat);
    case OP_GANDOR: return IL2_Expand_Gandor(stat);
    case OP_GBANDOR: return IL2_Expand_Gbandor(stat);
    case OP_GBXOROP: return IL2_Expand_Gbxorop(stat);
    case OP_SLCT_EQT: return IL2_Expand_Slct_Eqt(stat);
    case OP_SLCT_REL: return IL2_Expand_Slct_Rel(stat);
    case OP_FABS: return IL2_Expand_Fabs(stat);
    case OP_FMAX: return IL2_Expand_Fmax(stat);
    case OP_FMIN: return IL2_Expand_Fmin(stat);
    case OP_FSQRT: return IL2_Check_Fsqrt(stat);
    case OP_IF_EQT: return IL2_Expand_If_Eqt(stat);
    case OP_IF_REL: return IL2_Expand_If_Rel(stat);
    default: return check_is_il2(stat->oper);
  }
}

bool runs_on_into_successor(const BBLOCK* block) {
  if (BBLOCK_Is_Empty(block)) return false;
  const OPER* last = block->last_stat->oper;
  if (!OPER_Is_Call(last)) return !last->is(OP_QLOOP_BACK_EDGE) && !OPER_Is_Branch(last) && !OPER_Is_Return(last);
  const RDECL* callee = OPER_Get_Callee(last);
  return callee && callee->ar;
}

// Asks for the records of the statements that a walk over the links meets a few steps later.
//
// An expansion may unlink the statement in hand and link others beside it, so the walk follows the links, and on a long
// routine it then waits for memory at every statement: a statement names the next only once it has arrived. The
// routine's block order, kept from the last walk or mended where edits touched it, names them early. It serves only to
// ask: an expansion may have removed a statement that it holds, so no record is read through it.
class StatsAhead {
 public:
  StatsAhead() {
    if (TDU_Walks_Outgrow_Caches()) order_.emplace();
  }

  // Before the walk's body takes `stat`.
  void reached(const STAT* stat) {
    if (!order_) return;
    const int count = order_->stats();
    // The walk meets what the gathering holds, in its order, but for the statements removed or inserted meanwhile.
    for (int at = next_; at < std::min(next_ + SEARCH, count); at++) {
      if (order_->stat(at) != stat) continue;
      next_ = at + 1;
      break;
    }
    if (next_ + PREFETCH_SHORT_STEPS < count) {
      // The link to the next statement may lie in the second line of the record.
      const STAT* ahead = order_->stat(next_ + PREFETCH_SHORT_STEPS);
      prefetch(ahead);
      prefetch(&ahead->next);
    }
    // Until the body begins, the statements ahead are linked, and their records have come by now.
    const STAT* later = stat;
    for (int step = 0; step < OPERATION_STEPS && later; step++) later = later->next;
    if (later) prefetch(later->oper);
  }

 private:
  static constexpr int SEARCH = 4;
  static constexpr int OPERATION_STEPS = 3;
  std::optional<BlockOrder> order_;
  int next_ = 0;
};

// The text of an asm statement may define a label, which must stay unique.
bool is_copyable_return(const BBLOCK* block) {
  if (BBLOCK_Is_Empty(block) || !OPER_Is_Return(block->last_stat->oper)) return false;
  for (const STAT* stat : block->stats())
    if (stat->oper->is(OP_ASM, OP_EASM)) return false;
  return true;
}

// Without the intermediate forms the program's own array accesses are plain from the start, but the vectoriser
// still writes the accesses of its work vectors and of its element-by-element fallbacks in them.
bool has_intermediate_access() {
  for (const STAT* stat : routine_stats())
    if (stat->oper->is(OP_ALD, OP_AST, OP_VLOAD, OP_VSTORE)) return true;
  return false;
}

}  // namespace

void expand_statements(expander expand) {
  StatsAhead ahead;
  for (STAT* stat : routine_stats()) {
    ahead.reached(stat);
    expand(stat);
  }
}

void compact_routine_if_wanted() {
  if (!P2OPT_univ_compaction) return;
  BBLOCK_Renumber();
  STAT_Renumber();
  TEMP_Remove_Unused();
  invalidate_all_infos();
}

void IL2_Note_Vector_Use(const STAT* stat) { routine_uses_vector_regs |= OPER_Is_Vector(stat->oper); }

void IL2_Reset() {
  IL_Verify_IL1(BlockOrder().all_stats());
  il2_frame_pointer_temp = new_pointer_temp("fp", &TEMP::frame_ptr);
  il2_global_frame_pointer_temp = routine_realigns_frame() ? new_pointer_temp("gfp", &TEMP::global_frame_ptr) : nullptr;
  il2_stack_pointer_temp = new_pointer_temp("sp", &TEMP::stack_ptr);
  il2_frame_ltconst = LTCONST_New_Pack_Address(DTYPE_I64);
  il2_current_entry_stat = nullptr;
}

void IL2_Expand_Entries_And_Returns() {
  expand_statements(expand_entry_or_return);
  invalidate_data_infos();
  compact_routine_if_wanted();
}

void IL2_Expand_Memory_Ops() {
  expand_statements(expand_memory_op);
  invalidate_data_infos();
  compact_routine_if_wanted();
}

void IL2_Expand_Intrinsic_Functions() {
  bool expanded = false;
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_TCALL, OP_TCALL_V)) expanded |= IL2_Expand_Intrinsic_Call(stat);
  // Most routines call none of these builtins, and the records then hold as they were built.
  if (expanded) invalidate_data_infos();
  compact_routine_if_wanted();
}

void IL2_Expand_Calls() {
  expand_statements(expand_call);
  invalidate_data_infos();
  compact_routine_if_wanted();
}

void IL2_Expand_Vector_Memory_Ops() {
  expand_statements(expand_vector_memory_op);
  invalidate_data_infos();
  compact_routine_if_wanted();
}

void IL2_Expand_Intermediate_Memory_Ops() {
  if (!P2OPT_use_intermediate_memory_ops && !has_intermediate_access()) return;
  expand_statements(expand_intermediate_memory_op);
  invalidate_data_infos();
  compact_routine_if_wanted();
}

void IL2_Expand_Arithmetic_Ops() {
  expand_statements(reduce_to_two_operands);
  expand_statements(expand_arithmetic_op);
  invalidate_all_infos();
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_LCALL_XA, OP_LCALL_XA_V)) IL2_Inline_Intrinsic_Call(stat);
  IL_Verify_IL2(BlockOrder().all_stats());
  compact_routine_if_wanted();
}

// A block that falls into a return gets a copy of its own, and so needs no jump.
void IL2_Expand_Multiple_Return() {
  bool changed = false;
  for (BBLOCK* block : existing_bblocks()) {
    BBLOCK* exit = BBLOCK_Only_Succ(block);
    if (!exit || exit == block || !runs_on_into_successor(block) || !is_copyable_return(exit)) continue;
    BBLOCK_Remove_Succs(block);
    for (const STAT* stat : exit->stats()) BBLOCK_Append_Stat(block, STAT_New_Copy(stat));
    changed = true;
  }
  if (changed) invalidate_all_infos();
}
