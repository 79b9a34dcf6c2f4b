// Joins chains of vector additions into one sum, whose scalar terms can then be added in scalar code:
//
//   t = A + p; u = t + q   becomes   w = p + q; u = A + w
//
// The expansion of vector arithmetic splits the long sums again.

#include <vector>

#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2peephole/peephole.h"
#include "symtab/routine_state.h"
#include "tdu/local_defs.h"

namespace {

bool is_sum(const STAT* stat) {
  return stat && stat->oper->is(OP_VGADD) && (P2OPT_associative_transformation || !TC_Is_Float(stat->oper->type()));
}

void set_terms(STAT* stat, const nary_operands& terms) {
  const OPER* op = stat->oper;
  OPER* sum = OPER_New_Nary(op->word(), op->dest(), terms.values, terms.inverted, op->lanes());
  STAT_Replace_Oper(stat, OPER_Inherit(sum, op));
}

bool is_worth_regrouping(const BBLOCK* block) {
  bool has_scalar_term = false;
  for (const STAT* stat : block->stats()) {
    if (OPER_Is_Volatile(stat->oper)) return false;
    if (!is_sum(stat)) continue;
    for (const VALUE* term : stat->oper->operands()) has_scalar_term |= !VALUE_Is_Vector_Temp(term);
  }
  return has_scalar_term;
}

bool can_sink(const STAT* sum, const STAT* below) {
  if (!OPER_Same_Lanes(sum->oper, below->oper)) return false;
  for (const STAT* stat = sum->next; stat != below; stat = stat->next) {
    if (stat->oper->uses().contains(sum->oper->dest())) return false;
    for (const VALUE* written : stat->oper->defs())
      if (sum->oper->values().contains(written)) return false;
  }
  return true;
}

void sink_sums(BBLOCK* block) {
  STAT* below = nullptr;
  for (STAT* stat : block->reversed_stats()) {
    if (!is_sum(stat)) continue;
    if (below && stat->next != below && can_sink(stat, below)) {
      STAT_Unlink(stat);
      STAT_Insert_Before(below, stat);
    }
    below = stat;
  }
}

// By statement number, for each sum: how often its result is read.
std::vector<int> count_reads() {
  std::vector<int> reads(STAT_Count());
  for (const STAT* stat : routine_stats())
    if (is_sum(stat)) reads[stat->number] = TDEF_Other_Uses(stat->tdefs.front()).size();
  return reads;
}

// The sum just before is spliced in, if nothing else needs it.
bool absorb_previous_sum(STAT* stat, const std::vector<int>& reads) {
  if (!is_sum(stat->prev)) return false;
  const OPER *inner = stat->prev->oper, *outer = stat->oper;
  const int occurrences = std::count(outer->operands().begin(), outer->operands().end(), inner->dest());
  const int reads_here = occurrences + (outer->dest() == inner->dest());
  if (occurrences == 0 || reads[stat->prev->number] != reads_here) return false;
  if (inner->type() != outer->type() || !OPER_Same_Lanes(inner, outer)) return false;

  nary_operands terms;
  for (int i = 0; i < outer->operands().size(); ++i) {
    if (outer->operands()[i] != inner->dest()) {
      terms.add(outer->operands()[i], outer->inverted()[i]);
      continue;
    }
    for (int k = 0; k < inner->operands().size(); ++k)
      terms.add(inner->operands()[k], inner->inverted()[k] != outer->inverted()[i]);
  }
  set_terms(stat, terms);
  STAT_Remove(stat->prev);
  return true;
}

void add_scalars_apart(STAT* stat) {
  const OPER* op = stat->oper;
  nary_operands scalars, vectors;
  for (int i = 0; i < op->operands().size(); ++i)
    (VALUE_Is_Vector_Temp(op->operands()[i]) ? vectors : scalars).add(op->operands()[i], op->inverted()[i]);
  if (op->operands().size() <= 2 || scalars.values.size() <= 1) return;

  const bool all_subtracted = std::count(scalars.inverted.begin(), scalars.inverted.end(), 0) == 0;
  if (all_subtracted) scalars.inverted.clear();
  TEMP* total = IL_New_Temp(op->dest()->dtype);
  OPER* sum = OPER_New_Nary(op->with_group(OP_GADD), total, scalars.values, scalars.inverted);
  STAT_Insert_Before(stat, new_stat(OPER_Inherit(sum, op)));
  vectors.add(total, all_subtracted);
  set_terms(stat, vectors);
}

}  // namespace

// The reads of each sum are counted before the first block changes: a sum that something else reads is not spliced
// into the next one, which would leave that reader without its value.
void PEEPHOLE_Optimization7() {
  if (!routine_uses_vector_regs) return;
  require(PEEPHOLE_expand_polynomial != nullptr, "p2peephole/p2peephole");
  require_def_use_chains();
  const std::vector<int> reads = count_reads();
  for (BBLOCK* block : existing_bblocks()) {
    if (!is_worth_regrouping(block)) continue;
    sink_sums(block);
    bool merged = false;
    for (STAT* stat : block->stats())
      while (is_sum(stat) && absorb_previous_sum(stat, reads)) merged = true;
    if (merged) {
      for (STAT* stat : block->stats())
        if (is_sum(stat)) add_scalars_apart(stat);
      for (STAT* stat : block->stats())
        if (stat->oper->is(OP_VGADD) && stat->oper->operands().size() > 2) PEEPHOLE_expand_polynomial(stat);
    }
    invalidate_all_infos();
  }
}
