/*
 * Lowers a routine from IL-2 to IL-3 in two passes. The first brings each statement to machine
 * form through one switch on its operation group, and what the handlers make comes back to that
 * switch. The second walks the blocks and replaces builtin calls, which has to wait until the
 * calls have reserved their argument slots. Filling the stack, dropping stale analyses, compacting
 * and verifying follow in that order.
 */
#include "il3/expand.h"

#include "expand_phases.h"
#include "il/verify.h"
#include "il2/expand.h"
#include "il3/arith.h"
#include "il3/call.h"
#include "il3/inline.h"
#include "il3/mem.h"
#include "source_info/position.h"
#include "symtab/frame.h"
#include "symtab/routine_state.h"
#include "tdu/block_order.h"

namespace {

STAT* first_entry() {
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_LENTRY_AU)) return stat;
  return nullptr;
}

}  // namespace

// IL3_Rewriter calls this again for what a handler makes, so a handler must emit something nearer
// to IL-3 than what it was given, or the expansion does not end. A group without a case goes to
// IL3_Expand_Vector_Arith.
void IL3_Expand_Stat(STAT* stat) {
  switch (stat->oper->group()) {
    case OP_LD: return IL3_Expand_LD(stat);
    case OP_ST: return IL3_Expand_ST(stat);
    case OP_ALD2: return IL3_Expand_ALD2(stat);
    case OP_AST2: return IL3_Expand_AST2(stat);
    case OP_LEA: return IL3_Expand_LEA(stat);
    case OP_VLD: return IL3_Expand_VLD(stat);
    case OP_VST: return IL3_Expand_VST(stat);
    case OP_VGT: return IL3_Expand_VGT(stat);
    case OP_VSC: return IL3_Expand_VSC(stat);
    case OP_VLD2D:
    case OP_VST2D:
    case OP_VPFCH: return IL3_Expand_Vector_Access(stat);
    case OP_PVLD: return IL3_Expand_PVLD(stat);
    case OP_PVST: return IL3_Expand_PVST(stat);

    case OP_LENTRY_XA: return IL3_Expand_LENTRY_XA(stat);
    case OP_LCALL_XA:
    case OP_LCALL_XA_V: return IL3_Expand_LCALL_XA(stat);
    case OP_LRET: return IL3_Expand_LRET(stat);

    case OP_ASSIGN: return IL3_Expand_ASSIGN(stat);
    case OP_FIX: return IL3_Expand_FIX(stat);
    case OP_ILFLOAT: return IL3_Expand_ILFLOAT(stat);
    case OP_COMB: return IL3_Expand_COMB(stat);
    case OP_GETHI: return IL3_Expand_GETHI(stat);
    case OP_GETLO: return IL3_Expand_GETLO(stat);
    case OP_CONV: return IL3_Expand_CONV(stat);
    case OP_ADD: return IL3_Expand_ADD(stat);
    case OP_SUB: return IL3_Expand_SUB(stat);
    case OP_MUL: return IL3_Expand_MUL(stat);
    case OP_DIV: return IL3_Expand_DIV(stat);
    case OP_CMP: return IL3_Expand_CMP(stat);
    case OP_CMOV: return IL3_Expand_CMOV(stat);
    case OP_IF_EQT: return IL3_Expand_IF_EQT(stat);
    case OP_IF_REL: return IL3_Expand_IF_REL(stat);
    case OP_LSHIFT: return IL3_Expand_LSHIFT(stat);
    case OP_BANDOR: return IL3_Expand_BANDOR(stat);
    case OP_BEQVOP: return IL3_Expand_BEQVOP(stat);
    case OP_MAX:
    case OP_MIN: return IL3_Expand_MAX(stat);
    case OP_FMAX:
    case OP_FMIN: return IL3_Expand_FMAX(stat);
    case OP_FABS: return IL3_Expand_FABS(stat);
    case OP_EASM: return IL3_Expand_EASM(stat);
    default: return IL3_Expand_Vector_Arith(stat);
  }
}

void IL3_Mark_Empty_Loop(BBLOCK* block) {
  if (!BBLOCK_Is_Empty(block) || BBLOCK_First_Succ(block) != block) return;
  constexpr int UNNUMBERED = -1;
  for (OPER* mark : {OPER_New_Loop_Begin(nullptr), OPER_New_Loop_Marker(OP_QLOOP_BACK_EDGE, UNNUMBERED)}) {
    mark->position = UNKNOWN_POSITION;
    BBLOCK_Append_Stat(block, new_stat(mark));
  }
}

void IL3_Expand_IL2() {
  // Set before any statement is expanded, because automatic addresses are computed from it;
  // storage added to the frame later does not change this constant.
  il3_frame_size = formula::si64(routine_frame.offset);
  IL3_Make_Preserved_Temps();
  expand_statements(IL3_Expand_Stat);

  // Only now is the size of the argument area known, above which the stack builtins allocate. A block that an
  // expansion splits off is not visited as a block, but its statements are, through the links of the one it left.
  for (BBLOCK* block : existing_bblocks()) {
    for (STAT* stat : block->stats()) {
      if (!stat->oper->is(OP_LCALL_AU, OP_LCALL_AU_V)) continue;
      // Set for a builtin too, even when the call is replaced just below.
      PHASE2_routine_has_calls = true;
      IL3_Expand_Inline_Calls(stat);
    }
    IL3_Mark_Empty_Loop(block);
  }
  // This has to follow the first pass: the search is for OP_LENTRY_AU, while the switch takes
  // entries as OP_LENTRY_XA. Without such an entry nothing is filled.
  if (STAT* entry = P2OPT_init_stack ? first_entry() : nullptr) IL3_Initialize_Stack(entry);

  invalidate_all_infos();
  compact_routine_if_wanted();
  IL_Verify_IL3(BlockOrder().all_stats());
}
