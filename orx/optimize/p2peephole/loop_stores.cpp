// Removes the array stores of an innermost loop that are overwritten at once, and moves invariant ones in front of it.

#include "const/const.h"
#include "disamb/disamb.h"
#include "il/dominators.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "p2peephole/loops.h"

namespace {

// Two passes work on the plain array stores of simple innermost loops. PEEPHOLE_Optimization14
// scans forward from each store within its block, turns loads of the same element into copies of
// the stored value, and removes the store when the element is written again first.
// PEEPHOLE_Optimization16 moves a store to the pre-header when its operands do not change in the
// loop and no other access there conflicts with it. Both give up at barriers, and they drop the
// recorded analyses only after a change.
bool is_plain_array_store(const OPER* op) { return op->is(OP_AST) && !OPER_Is_Volatile(op); }

bool is_barrier(const OPER* op) {
  return PEEPHOLE_Call_Is_Barrier(op) || op->is(OP_ASM, OP_EASM) || op->volatility() == SUPER_VOL;
}

bool same_array(const OPER* store, const OPER* op) {
  return op->is(OP_ALD, OP_AST) && op->base() == store->base() &&
         VALUE_Identical(op->displacement(), store->displacement());
}

bool same_element(const OPER* store, const OPER* op) {
  return same_array(store, op) && VALUE_Identical(op->offset(), store->offset()) && op->var() == store->var() &&
         op->type() == store->type() && !OPER_Is_Volatile(op);
}

// Offsets can be compared only from the same base and displacement; otherwise the answer is true.
// For a store of 4 bytes at 8, a load of 8 bytes at 4 has distance -4 and overlaps, while one at 0
// has distance -8 and ends just before the store.
bool PEEPHOLE_Array_Refs_May_Overlap(const OPER* store, const OPER* op) {
  if (!same_array(store, op) || !CONST_Is_Int(store->offset()) || !CONST_Is_Int(op->offset())) return true;
  const int64_t distance = CONST_Unsigned_Value(op->offset()) - CONST_Unsigned_Value(store->offset());
  return distance < DIS_Access_Size(store) && distance > -DIS_Access_Size(op);
}

// After such a definition the same operands name another element, so comparing them with the
// store's proves nothing.
bool changes_address(const OPER* op, const OPER* store) {
  const OperandRange defs = op->defs();
  return defs.contains(store->base()) || defs.contains(store->offset()) || defs.contains(store->displacement());
}

// Hands the stored value to the loads of the same element that follow, and drops the store if another replaces it.
// Tells whether it changed anything.
bool forward_store(STAT* stat) {
  const OPER* store = stat->oper;
  VALUE* value = store->src1();
  bool value_overwritten = false;
  bool forwarded = false;

  for (STAT* later : stats_from(stat->next)) {
    if (same_element(store, later->oper)) {
      if (later->oper->is(OP_AST)) {
        STAT_Remove(stat);
        return true;
      }
      if (later->oper->dest()->dtype != value->dtype) return forwarded;
      // The stored temp has changed since the store, so its old value is saved in front of it:
      // a[i] = x; x = x + 1; y = a[i] becomes t = x; a[i] = x; x = x + 1; y = t. Later loads then
      // share t, which nothing overwrites.
      if (std::exchange(value_overwritten, false))
        value = STAT_Insert_Before(stat, IL_New_Assign_Stat(IL_New_Temp(value->dtype), value, stat))->oper->dest();
      PEEPHOLE_Make_Copy(later, value);
      forwarded = true;
    }
    // Read again after the rewrite, because a forwarded load is now a copy and no longer touches
    // memory. Its destination may still be part of the store's address, which ends the scan.
    const OPER* op = later->oper;
    if (is_barrier(op) || changes_address(op, store) || (OPER_Is_Memref(op) && !DIS_Refs_Disjoint(store, op)))
      return forwarded;
    value_overwritten |= op->defs().contains(value);
  }
  return forwarded;
}

// A fixed register changes without a definition saying so, and counts as defined everywhere.
bool PEEPHOLE_Value_Defined_In(const bit_set* blocks, const STAT* stat, const VALUE* value) {
  if (VALUE_Changes_Unseen(value)) return true;
  auto is_inside = [&](const TDEF* def) { return BBLOCK_Set_Contains(blocks, def->stat->bblock); };
  // Only definitions that reach this statement count, and a value that it does not read through a
  // use record, such as a constant, gives false.
  for (const TUSE* use : stat->tuses)
    if (use->value() == value && std::any_of(use->reaching_defs.begin(), use->reaching_defs.end(), is_inside))
      return true;
  return false;
}

// Nothing else in the loop may write the element, and nothing may read it before the store has run once.
bool can_store_early(const QLOOP* loop, const STAT* stat) {
  for (const TUSE* use : stat->tuses)
    if (PEEPHOLE_Value_Defined_In(loop->bblocks, stat, use->value())) return false;

  for (const BBLOCK* block : loop->blocks()) {
    // In blocks that the store's block strictly dominates, it has run on every path; in its own
    // block that holds from the store onwards, and elsewhere it is not assumed.
    bool store_has_run = DOM_Strictly_Dominates(stat->bblock, block);
    for (const STAT* other : block->stats()) {
      const OPER* op = other->oper;
      // A load before the store would see the old element in the first trip, so it blocks the
      // move; after the store only other stores matter. Two stores to one element block each
      // other, and both stay.
      if (other == stat)
        store_has_run = true;
      else if (is_barrier(op))
        return false;
      else if ((store_has_run ? OPER_Is_Store(op) : OPER_Is_Memref(op)) && !DIS_Refs_Disjoint(stat->oper, op) &&
               PEEPHOLE_Array_Refs_May_Overlap(stat->oper, op))
        return false;
    }
  }
  return true;
}

void hoist_invariant_stores(const QLOOP* loop, const BBLOCK* exit) {
  for (const BBLOCK* block : loop->blocks()) {
    // The store must run before the loop can be left, or the move would write an element that the
    // loop might not have written.
    if (!DOM_Dominates(block, exit)) continue;
    for (STAT* stat : block->stats()) {
      if (!is_plain_array_store(stat->oper) || !can_store_early(loop, stat)) continue;
      STAT_Unlink(stat);
      BBLOCK_Append_Stat(loop->pre_header, stat);
      PEEPHOLE16_changed = true;
    }
  }
}

}  // namespace

bool PEEPHOLE_Call_Is_Barrier(const OPER* op) {
  if (!OPER_Is_Call(op)) return false;
  const builtin_kind builtin = INTRIN_Kind(OPER_Get_Callee(op));
  auto is_pointer = [](const VALUE* argument) { return DTYPE_Is_Pointer(argument->dtype); };
  // Only a builtin with a vector variant and no pointer among its arguments is no barrier.
  return builtin == bfk_none || !INTRIN_Has_Vector_Variant(builtin) ||
         std::any_of(op->arguments().begin(), op->arguments().end(), is_pointer);
}

void PEEPHOLE_Optimization14() {
  require_phase_info(INFO_QLOOP_Compute);
  bool changed = false;
  for (const QLOOP* loop : routine_qloops()) {
    if (!PEEPHOLE_Is_Simple_Innermost(loop)) continue;
    for (const BBLOCK* block : loop->blocks())
      for (STAT* stat : block->stats())
        if (is_plain_array_store(stat->oper)) changed |= forward_store(stat);
  }
  // What nothing changed stays as it was built.
  if (changed) invalidate_data_infos();
}

void PEEPHOLE_Optimization16() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_DOM_Compute);
  require_def_use_chains();
  for (const QLOOP* loop : routine_qloops())
    if (const BBLOCK* exit = PEEPHOLE_Only_Block(loop->exits);
        exit && loop->pre_header && PEEPHOLE_Is_Simple_Innermost(loop))
      hoist_invariant_stores(loop, exit);
  // What nothing changed stays as it was built.
  if (PEEPHOLE16_changed) invalidate_all_infos();
}
