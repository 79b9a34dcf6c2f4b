// Clears up after the induction-variable phases: additions of zero, and copies that one statement reads.

#include <vector>

#include "const/const.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2ivr/ivn.h"
#include "tdu/tdu.h"

namespace {

// Among the floating zeros only -0.0 adds nothing: -0.0 + 0.0 is +0.0.
bool adds_nothing(const VALUE* operand, bool subtracted) {
  if (!VALUE_Is_Const(operand) || CONST_Sign(operand) != 0) return false;
  return !CONST_Is_Float(operand) || GLOB_fast_math || CONST_Is_Negative_Zero(operand) != subtracted;
}

// The copy or negation reads the temp that the sum read beside its zero, and writes the same one, so the records of
// the sum stay as a build would make them: they only point into the new operation.
void move_records_to_fold(STAT* stat) {
  for (TUSE* use : stat->tuses) use->slot = &stat->oper->src1();
  for (TDEF* def : stat->tdefs) def->slot = &stat->oper->dest();
}

// Whether the sum became a copy or a negation.
bool fold_zero(STAT* stat) {
  const OPER* sum = stat->oper;
  if (!sum->is(OP_GADD) || sum->operands().size() != 2) return false;
  for (int zero : {0, 1}) {
    VALUE* other = sum->operands()[1 - zero];
    const bool negated = sum->inverted()[1 - zero];
    if (!adds_nothing(sum->operands()[zero], sum->inverted()[zero]) || (negated && VALUE_Is_Ltconst(other))) continue;
    if (DTYPE_Width(other->dtype) != DTYPE_Width(sum->dest()->dtype)) continue;
    OPER* folded = negated && !CONST_Is_Int(other, 0) ? OPER_New_Unary({OP_NEG, sum->type()}, sum->dest(), other)
                                                      : OPER_New_Assign(sum->dest(), other);
    STAT_Replace_Oper(stat, OPER_Inherit(folded, sum));
    if (phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses)) move_records_to_fold(stat);
    return true;
  }
  return false;
}

bool is_plain_copy(const OPER* op) {
  const TEMP* source = op->is(OP_ASSIGN) && !OPER_Is_Volatile(op) ? VALUE_As_Temp(op->src1()) : nullptr;
  return source && source->dtype == op->dest()->dtype && !TEMP_Has_Flags(source) &&
         !TEMP_Has_Flags(VALUE_As_Temp(op->dest()));
}

// s = ...; t = s; ... t ...: the last reads s instead, since s changes only together with t. Whether it does.
bool bypass_copy(TUSE* use) {
  TDEF* copied = TUSE_Only_Def(use);
  if (!copied || !TDEF_Only_Use(copied)) return false;
  // The walk may not have come to the copy yet, and a sum with zero is one.
  fold_zero(copied->stat);
  if (!is_plain_copy(copied->stat->oper)) return false;
  const STAT* copy = copied->stat;
  TUSE* read = copy->tuses.front();
  TDEF* source = TUSE_Only_Def(read);
  if (!source || !VALUE_As_Temp(source->value())->defining_tdefs.rest().empty()) return false;
  if (source->stat->bblock != copy->bblock || !STAT_Is_After(source->stat, copy)) return false;
  if (use->stat->bblock == copy->bblock && !STAT_Is_After(copy, use->stat)) return false;

  *use->slot = source->value();
  TDU_Unlink(copied, use);
  TDU_Remove(source->reached_uses, read);
  TDU_Link(source, use);
  IVR_changed = true;
  return true;
}

}  // namespace

void IVR_Optimization3() {
  // Kept records leave the block order as old as they are, and it may be another routine's.
  require_phase_info(INFO_DFO_Compute);
  require_def_use_chains();
  // Folding changes no temp that a statement reads or writes, so every analysis stays, and the records can be there
  // first. One walk folds and bypasses, as a long routine's statements outgrow the caches.
  std::vector<char> walked(BBLOCK_Count());
  bool bypassed = false;
  for (const BBLOCK* block : dfo_bblocks()) {
    walked[block->number] = true;
    for (STAT* stat : block->stats()) {
      fold_zero(stat);
      if (stat->oper->is(OP_EASM)) continue;
      for (TUSE* use : stat->tuses)
        if (!STAT_Tdef_At(stat, use->slot)) bypassed |= bypass_copy(use);
    }
  }
  for (const BBLOCK* block : BBLOCK_table)
    if (!walked[block->number])
      for (STAT* stat : block->stats()) fold_zero(stat);
  // A bypassing use has the copy's source as its one definition, as a build would find.
  if (bypassed) TDU_Keep_Edited_Records();
}
