// Readies a routine for the inline expansion and the optimiser: accesses in innermost loops get the subscripted form
// that the vectoriser analyses, calls of a known address become direct, and what assembly text can reach is marked.

#include <vector>

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "il1/cleanup.h"
#include "il1/def_ref.h"
#include "il1/emit.h"
#include "il1/passes.h"
#include "il1/symbol.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

// The producer answers whether a statement is in an innermost loop in the low byte of its answer.
constexpr int64_t kInnermostLoopAnswer = 0xff;

// *p becomes p[0].
void add_subscript(STAT* stat) {
  const OPER* op = stat->oper;
  if (!(IL1_Call_Stat_Hook(stat) & kInnermostLoopAnswer) || SYM_Base_Is_Flagged(op->var())) return;
  const DTYPE type = (OPER_Is_Load(op) ? op->dest() : op->src1())->dtype;
  const operation_word word = op->with_group(OPER_Is_Load(op) ? OP_ATLOAD : OP_ATSTORE);
  OPER_Set_Subscripts(STAT_Change_Word(stat, word.with_scale(IL1_Dtype_Size_Class(type))),
                      {CONST_Int(DTYPE_SI64, DTYPE_Bytes(type))}, {CONST_Int(DTYPE_SI64, 0)});
}

void make_call_direct(STAT* call) {
  STAT* def = TEMP_Single_Def(call->oper->callee());
  if (!def || !def->oper->is(OP_ASSIGN) || def->oper->second_type() != TC_P64) return;
  const LTCONST* address = VALUE_As_Ltconst(def->oper->src1());
  if (!address || address->lttype != LTCONST_RDECL) return;

  TEMP_Remove_Ref(call->oper->callee(), call);
  const operation_word word = operation_word(OP_CALL).with_args(call->oper->args()).with_saves(HYBRID_SAVES);
  STAT_Change_Word(call, word)->routine() = address->rdecl;
  IL1_Remove_Stat_If_Unused(def);
}

void mark_exposed_variables(const OPER* assembly) {
  for (const VALUE* operand : assembly->uses()) {
    const TEMP* pointer = VALUE_As_Temp(operand);
    if (!pointer || pointer->dtype != DTYPE_P64 || !pointer->def_ref) continue;
    for (const STAT* def : pointer->def_ref->defs) {
      VAR* var = OPER_Get_Memory_Variable(def->oper);
      if (var && OPER_Is_Load(def->oper)) var = SYM_Pointee_Symbol(var);
      if (var) var->has_unknown_alias = true;
    }
  }
}

}  // namespace

std::vector<STAT*> IL1_Lower_Level1_Operations() {
  IL1_Propagate_Copies();
  std::vector<STAT*> calls;
  for (const BBLOCK* block : BBLOCK_table) {
    // The statement in hand always stays, but the definition that goes may be the next one.
    for (STAT* stat = block->first_stat; stat; stat = stat->next) {
      STAT_Ask_Ahead<&STAT::next>(stat->next);
      if (stat->oper->is(OP_STLOAD, OP_STSTORE))
        add_subscript(stat);
      else if (stat->oper->is(OP_PCALL))
        make_call_direct(stat);
      else if (stat->oper->is(OP_EASM))
        mark_exposed_variables(stat->oper);
      if (stat->oper->is(OP_CALL, OP_CALL_V)) calls.push_back(stat);
    }
  }
  return calls;
}
