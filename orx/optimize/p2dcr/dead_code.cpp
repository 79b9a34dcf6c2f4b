// Removes the statements whose results nobody needs, the branches with one possible target, and the blocks that this
// leaves empty or out of reach.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/live_temps.h"
#include "const/const.h"
#include "optimize_phases.h"
#include "p2dcr/dcr.h"
#include "p2dcr/needed_stats.h"
#include "symtab/rdecl.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

bool is_side_effect_free(const STAT* call) {
  const RDECL* callee = STAT_Callee(call);
  return call->oper->args() != ARGS_MEM && callee && callee->dr && callee->nse && callee->ar && !callee->attr_bit_2;
}

// These are read by more than the statements that name them: by the epilogue, and by whatever runs on the stack.
bool moves_the_frame(const OPER* op) {
  const TEMP* dest = VALUE_As_Temp(op->value_in(SLOT_dest));
  return dest && (dest->stack_ptr || dest->frame_ptr);
}

void DCR_Mark_Needed(const STAT* root, bit_set* needed, std::vector<const STAT*>& work) {
  auto mark = [&](const STAT* stat) {
    if (STAT_Set_Contains(needed, stat)) return;
    STAT_Set_Add(needed, stat);
    work.push_back(stat);
  };
  mark(root);
  while (!work.empty()) {
    const STAT* stat = work.back();
    work.pop_back();
    for (const TUSE* use : stat->tuses)
      for (const TDEF* def : use->reaching_defs) mark(def->stat);
  }
}

// The records that a removal frees, noted while the statements are still there, so that the uses that each definition
// reaches and the lists of definitions kept on temps can be mended rather than built again.
class FreedRecords {
 public:
  void free(const STAT* stat) {
    // Made at the first, since most runs remove nothing.
    if (uses_.empty()) {
      uses_.resize(TUSE_Set_Size());
      defs_.resize(TDEF_Set_Size());
    }
    for (TUSE* use : stat->tuses) {
      uses_[use->number] = true;
      for (TDEF* def : use->reaching_defs) reaching_.push_back(def);
      TUSE_Free(use);
    }
    for (TDEF* def : stat->tdefs) {
      defs_[def->number] = true;
      defined_.push_back(VALUE_As_Temp(def->value()));
      TDEF_Free(def);
    }
  }

  // Before the gaps are closed, while the numbers are those noted. A definition that stays reaches no use that goes
  // but for those it loses here; a removed definition reached only removed uses, or it would have been needed.
  void mend_reached_uses() {
    for (TDEF* def : once_each(reaching_)) {
      if (defs_[def->number]) continue;
      CompactSpan<TUSE*>& uses = def->reached_uses;
      const auto kept_end = std::remove_if(uses.begin(), uses.end(), [&](const TUSE* use) { return uses_[use->number]; });
      TDU_Resize_Array(uses, kept_end - uses.begin());
    }
  }

  void mend_defining_lists() {
    for (TEMP* temp : once_each(defined_))
      LIST_Filter(temp->defining_tdefs, [&](const TDEF* def) { return !defs_[def->number]; });
  }

 private:
  std::vector<char> uses_, defs_;  // by number, whether freed
  std::vector<TDEF*> reaching_;    // the definitions that reached a freed use, with repeats
  std::vector<TEMP*> defined_;     // the temps of the freed definitions, with repeats

  // Each is mended on its own, so the order in which they are taken, here that of their addresses, shows nowhere.
  template <class T>
  static std::vector<T*>& once_each(std::vector<T*>& records) {
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
  }
};

// By temp number, how many operands of the routine's statements name the temp. The first pass counts them in the
// walk that reads each statement in any case, and each statement that goes is taken off, so that no run needs a walk
// of its own over all operands, which in a long routine would find few of them still in the caches. With records,
// an operand counts as the record that stands for it; without, the marking from the operands counts them.
class TempReferences {
 public:
  explicit TempReferences(NeededStats* from_operands) : from_operands_(from_operands) {
    if (!from_operands) counts_.assign(TEMP_Count(), 0);
  }

  void count(const STAT* stat) { add(stat, 1); }
  // Before the statement and its records go.
  void forget(const STAT* stat) {
    if (from_operands_)
      from_operands_->forget(stat);
    else
      add(stat, -1);
  }
  const std::vector<int>& counts() const { return from_operands_ ? from_operands_->temp_references() : counts_; }

 private:
  void add(const STAT* stat, int by) {
    for (const TUSE* use : stat->tuses) counts_[VALUE_As_Temp(use->value())->number] += by;
    for (const TDEF* def : stat->tdefs) counts_[VALUE_As_Temp(def->value())->number] += by;
  }

  NeededStats* from_operands_;
  std::vector<int> counts_;
};

// The routine's statements are those of `order`. Without records, the statements that are needed come from
// `from_operands`. Tells whether any was removed. With records, the first pass's walk counts the references.
bool remove_unneeded_stats(const BlockOrder& order, FreedRecords* freed, NeededStats* from_operands,
                           TempReferences& references, bool first) {
  bit_set* needed = STAT_Set_New_Empty(STAT_temp_set_pool);
  int in_routine = 0;
  if (from_operands) {
    in_routine = from_operands->mark_from_essentials(needed);
  } else {
    // By the gathered order, asking for each statement's operation, operands and records some statements ahead: the
    // essential test branches on what they hold, and a long routine would otherwise wait for each in turn.
    std::vector<const STAT*> work;
    in_routine = order.stats();
    for (int at = 0; at < order.stats(); at++) {
      order.ask_ahead(at, true);
      const STAT* stat = order.stat(at);
      if (DCR_Is_Essential(stat)) DCR_Mark_Needed(stat, needed, work);
      if (first) references.count(stat);
    }
  }
  // Only statements of the routine are marked, so most runs learn here that all are needed. In a long routine a second
  // walk over the statements would find few of them still in the caches.
  bool removed = false;
  if (BITSET_Count(needed) == in_routine) {
    pool_release(STAT_temp_set_pool);
    return removed;
  }
  // The gathered order spares the sweep a second walk along the links. Removing a statement leaves the others in
  // place, and the removals go in the routine's order, which decides the order in which the numbers come back.
  for (int at = 0; at < order.stats(); at++) {
    STAT* stat = order.stat(at);
    if (STAT_Set_Contains(needed, stat)) continue;
    references.forget(stat);
    if (freed) freed->free(stat);
    STAT_Remove(stat);
    removed = true;
  }
  pool_release(STAT_temp_set_pool);
  return removed;
}

template <class Record>
bool has_gaps(const slot_table<Record>& table) {
  return table.count != table.size();
}

// A 32-bit comparison does not see the upper halves, in which constants of different signedness differ.
int constants_equal(const OPER* branch) {
  const VALUE *a = branch->src1(), *b = branch->src2();
  if (!CONST_Is_Int(a) || !CONST_Is_Int(b)) return CONST_Equal(a, b);
  const uint64_t difference = CONST_Unsigned_Value(a) ^ CONST_Unsigned_Value(b);
  const bool narrow = branch->type() == TC_I32 || branch->type() == TC_SI32;
  return (narrow ? uint32_t(difference) : difference) == 0;
}

// Where the block's branch always goes; null if that is not known.
BBLOCK* certain_target(const BBLOCK* block) {
  const OPER* branch = block->last_stat ? block->last_stat->oper : nullptr;
  if (!branch || !OPER_Is_Branch(branch) || OPER_Is_Volatile(branch)) return nullptr;
  BBLOCK *taken = BBLOCK_First_Succ(block), *not_taken = BBLOCK_Second_Succ(block);
  if (taken == not_taken) return taken;

  if (!branch->is(OP_IF_EQT) || !VALUE_Is_Const(branch->src1()) || !VALUE_Is_Const(branch->src2())) return nullptr;
  const int equal = constants_equal(branch);
  if (equal == CONST_UNDECIDED) return nullptr;
  switch (branch->comparison()) {
    case CMP_EQ:
    case CMP_EQNAN: return equal ? taken : not_taken;
    case CMP_NE:
    case CMP_NENAN: return equal ? not_taken : taken;
    default: return nullptr;
  }
}

bool fold_branches(TempReferences& references) {
  bool folded = false;
  for (BBLOCK* block : BBLOCK_table) {
    BBLOCK* target = certain_target(block);
    if (!target) continue;
    references.forget(block->last_stat);
    STAT_Remove(block->last_stat);
    BBLOCK_Remove_Succs(block);
    add_flow_edge(block, target);
    folded = true;
  }
  return folded;
}

// By temp number, whether some statement names the temp.
std::vector<int> temps_named_by_operands() {
  std::vector<int> named(TEMP_Count());
  for (const STAT* stat : STAT_table)
    for (const VALUE* value : stat->oper->values())
      if (const TEMP* temp = VALUE_As_Temp(value)) named[temp->number] = true;
  return named;
}

// Nonzero for a temp that a statement names. Gives back the first temp that nothing names and that plays no fixed
// role, and closes the table over its number: the temps past it move down by one. Returns the number, or -1.
int give_back_one_temp(const std::vector<int>& referenced) {
  // By number, so that the referenced temps are passed over without their records.
  for (int number = 0; number < TEMP_Count(); number++) {
    TEMP* temp = temp_table[number];
    if (referenced[number] || !temp || TEMP_Has_Flags(temp)) continue;
    TEMP_Free_Number(temp);
    TEMP_Renumber();
    return number;
  }
  return -1;
}

template <class... Groups>
void remove_groups(Groups... groups) {
  // By the gathered order, asking for each operation some statements ahead: the statements of a long routine lie
  // farther apart than the caches reach. Removing one leaves the others in place, and the removals go in the routine's
  // order, which decides the order in which the numbers come back.
  const BlockOrder order;
  bool removed = false;
  for (STAT* stat : order.walk(stat_reads::operation)) {
    if (!stat->oper->is(groups...)) continue;
    STAT_Remove(stat);
    removed = true;
  }
  if (removed) invalidate_data_infos();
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
  // What computes a value, with or without its old one, is needed only for its value; the mask words that SVM
  // gives are such a value too.
  return !op->has(OPER_PROP_WRITES_DEST) && !op->has(OPER_PROP_UPDATES_DEST) && !op->is(OP_SVM);
}

void DCR_Remove_Dead_Code() {
  // A phase that leaves the records otherwise than a fresh build makes them drops them, so those at hand are as
  // building them now would make them, and keeping them costs less than building them again.
  const bool records_at_hand =
      phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) || phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  bool keeping_records = DCR_keep_def_use || records_at_hand;
  // Marking from the operands finds what marking over records built now would find, at a fraction of the cost.
  std::optional<NeededStats> from_operands;
  const bool marking_from_operands = !keeping_records && !records_at_hand;
  if (marking_from_operands) {
    require_phase_info(INFO_DFO_Compute);  // which may add blocks before loops
  } else {
    require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
    require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  }
  // The statements are gathered once for each pass, and the first pass's gathering serves the marking from the
  // operands too. A pass removes statements, so the next gathers again those of the blocks that lost some.
  std::optional<BlockOrder> order(std::in_place);
  if (marking_from_operands) from_operands.emplace(*order);

  // Folding only takes paths away, so the records, or what marking from the operands took in, stay good enough for
  // marking.
  bool removed_stats = false, changed_graph = false;
  FreedRecords freed;
  TempReferences references(from_operands ? &*from_operands : nullptr);
  for (bool first = true;; first = false) {
    if (!order) order.emplace();
    removed_stats |= remove_unneeded_stats(*order, keeping_records ? &freed : nullptr,
                                           from_operands ? &*from_operands : nullptr, references, first);
    order.reset();
    changed_graph |= BBLOCK_Remove_Empty();
    if (!fold_branches(references)) break;
    removed_stats = true;
    changed_graph = true;
    keeping_records = false;
  }

  // Removing blocks out of reach, or the edges after a call that never returns, takes paths away; and the statements
  // of the blocks out of reach go without being taken off the references.
  bool references_hold = true;
  if (BBLOCK_Remove_Unreachable()) {
    changed_graph = true;
    keeping_records = false;
    references_hold = false;
  }
  changed_graph |= BBLOCK_Merge_All();
  // While the records and temps have the numbers by which the freed records were noted.
  if (keeping_records && phase_info_valid(INFO_TUSE_Compute_Reaching_Tuses)) freed.mend_reached_uses();
  if (keeping_records && phase_info_valid(INFO_TDU_Collect_Defining_Tdefs)) freed.mend_defining_lists();
  // Most runs find nothing to remove. Then every analysis stays as it was.
  const bool unchanged =
      !removed_stats && !changed_graph && !(keeping_records && (has_gaps(TDEF_table) || has_gaps(TUSE_table)));
  // The live sets are over temp numbers: they follow the renumbering, which keeps the order of the temps.
  const int given_back = give_back_one_temp(references_hold ? references.counts() : temps_named_by_operands());
  if (given_back >= 0 && phase_info_valid(INFO_LT_Compute)) LT_Close_Temp_Gap(given_back);
  if (unchanged) return;
  // The order of the blocks and their dominators follow the edges alone. The loops are dropped all the same: the
  // vectoriser's facts hang on them.
  if (changed_graph)
    invalidate_flow_infos();
  else
    invalidate_phase_info(INFO_QLOOP_Compute);
  if (!keeping_records) return invalidate_data_infos();

  // Every use that stays is reached only by definitions that stay, since those were marked as needed; and a removed
  // definition killed none that reached a use that stays, for the last definition before that use would then have
  // been needed. So the uses keep their reaching definitions exactly, as long as no path changed, and the rest is
  // mended above by taking the removed records out. Closing the gaps keeps the order of what stays.
  TDU_Close_Number_Gaps();
  // The temps that removed statements read may be live no longer, and what they read may have become available.
  invalidate_phase_info(INFO_LT_Compute);
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
}

void DCR_Remove_Assertions() {
  remove_groups(OP_ASSERT_EQT, OP_ASSERT_REL, OP_ASSERT_EQT_MOD, OP_DERIV_FENCE, OP_DERIV_ASSIGN);
}

void DCR_Remove_Assertions_Not_Derivations() {
  remove_groups(OP_ASSERT_EQT, OP_ASSERT_REL, OP_ASSERT_EQT_MOD, OP_DERIV_FENCE);
}

void DCR_Remove_Derivations() { remove_groups(OP_DERIV_ASSIGN); }
