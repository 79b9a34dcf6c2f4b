// Finds the simple loops, and sorts the temps that they write once an iteration into kinds of induction variables.

#include "p2ivr/ivn.h"

#include <algorithm>
#include <iterator>

#include "analysis/loop_nest.h"
#include "const/temp_set.h"
#include "const/value_text.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "tdu/tdu.h"
#include "util/prefetch.h"
#include "util/streams.h"

namespace {

bool can_carry_induction(const OPER* op) {
  return op->is(OP_ASSIGN, OP_CONV, OP_FIX, OP_GADD, OP_GIMUL, OP_SHIFT) && !OPER_Is_Volatile(op);
}

bool is_word_integer(const TEMP* temp) { return !DTYPE_Is_Float(temp->dtype) && DTYPE_Width(temp->dtype) >= 32; }

// The temps that may be invariants: the phases change neither the type of a temp nor what it may be changed by.
bool may_be_invariant(const TEMP* temp) { return is_word_integer(temp) && !VALUE_Changes_Unseen(temp); }

// The statement that writes one of the one_writes.
STAT* writer_of(const CLOOP& cloop, const VALUE* temp) {
  for (STAT* stat : cloop.definitions.of(temp))
    if (!OPER_Is_Pseudo(stat->oper)) return stat;
  return nullptr;
}

// Null unless there is exactly one.
const TUSE* only_varying_use(const CLOOP& cloop, const STAT* stat) {
  const TUSE* found = nullptr;
  for (const TUSE* use : stat->tuses)
    if (!cloop.is_invariant(use->value()) && std::exchange(found, use)) return nullptr;
  return found;
}

// Null unless the operation has two.
VALUE* other_operand(const OPER* op, const VALUE* value) {
  std::vector<VALUE*> operands;
  for (VALUE* operand : op->uses()) operands.push_back(operand);
  return operands.size() == 2 ? operands[operands[0] == value] : nullptr;
}

// A branch of the walk below that waits for the other to come back.
struct PendingBranch {
  const BBLOCK* second;  // walked once the first has come back
  bit_set* second_path;  // the blocks walked before the branch, for the second
  bit_set* first_found;  // what the first found
  bool first_done = false;
};

// The blocks that lie on every path from `from` to `to`, added to `set`; null when a path leaves the loop, or meets a
// block with more than two successors or none, before it gets there. Each path is walked with the blocks walked before
// it, and where one forks the two halves meet in the blocks that both found. A loop without inner loops and with one
// back edge has no cycle besides that edge, so every path gets somewhere.
bit_set* CLOOP_Reaching_Bblocks(const QLOOP* loop, bit_set* set, const BBLOCK* from, const BBLOCK* to) {
  scoped_pool scratch;
  std::vector<PendingBranch> pending;
  std::vector<std::pair<bit_set*, bit_set*>> buffers;  // each depth of forks keeps its two sets, at whichever fork
  bit_set* path = BITSET_Copy(set, scratch);
  for (const BBLOCK* block = from;;) {
    if (!loop->contains(block)) return nullptr;
    BBLOCK_Set_Add(path, block);
    if (block != to) {
      const int successors = LIST_Length(block->succs);
      if (successors == 0 || successors > 2) return nullptr;
      auto succ = block->succs.begin();
      block = *succ;
      if (successors == 1) continue;
      if (buffers.size() == pending.size())
        buffers.emplace_back(BBLOCK_Set_New_Empty(scratch), BBLOCK_Set_New_Empty(scratch));
      const auto [second_path, first_found] = buffers[pending.size()];
      PendingBranch& branch = pending.emplace_back(PendingBranch{*++succ, second_path, first_found});
      BITSET_Assign(branch.second_path, path);
      continue;
    }
    // A path got there: it joins the branches that wait for it, innermost first.
    while (!pending.empty() && pending.back().first_done) {
      BITSET_Intersect(path, pending.back().first_found);
      pending.pop_back();
    }
    if (pending.empty()) {
      BITSET_Assign(set, path);
      return set;
    }
    PendingBranch& branch = pending.back();
    branch.first_done = true;
    BITSET_Assign(branch.first_found, path);
    BITSET_Assign(path, branch.second_path);
    block = branch.second;
  }
}

bool promote_computed_invariants(CLOOP& cloop) {
  bool promoted = false;
  for (const TEMP* temp : TEMP_Set_Members(cloop.one_writes)) {
    const STAT* writer = writer_of(cloop, temp);
    if (!writer->oper->has(OPER_PROP_WRITES_DEST) || OPER_Is_Load(writer->oper)) continue;
    auto is_invariant = [&](const TUSE* use) { return cloop.is_invariant(use->value()); };
    if (!std::all_of(writer->tuses.begin(), writer->tuses.end(), is_invariant)) continue;
    TEMP_Set_Remove(cloop.one_writes, temp);
    cloop.invariants.restore(temp);
    promoted = true;
  }
  return promoted;
}

void CLOOP_Compute_Invariants(CLOOP& cloop, const std::vector<STAT*>& stats) {
  cloop.invariants = TempsExcept(IVR_pool, may_be_invariant);
  cloop.one_writes = TEMP_Set_New_Sparse(IVR_pool);  // counted often, and few of the routine's temps
  for (const STAT* stat : stats) {
    // Promotion reads the records of the operands of the statements that write once.
    for (const TUSE* use : stat->tuses) prefetch(use);
    if (OPER_Is_Pseudo(stat->oper)) continue;
    for (const VALUE* value : stat->oper->defs()) {
      const TEMP* temp = VALUE_As_Temp(value);
      const bool is_first_write = cloop.invariants.contains(temp);
      cloop.invariants.remove(temp);
      TEMP_Set_Remove(cloop.one_writes, temp);
      if (is_first_write && !TEMP_Has_Flags(temp) && BBLOCK_Set_Contains(cloop.reaching_bblocks, stat->bblock))
        TEMP_Set_Add(cloop.one_writes, temp);
    }
  }
  for (int passes = 1; !cloop.do_not_opt && promote_computed_invariants(cloop); ++passes)
    cloop.do_not_opt = passes >= P2OPT_ivr_limit_invariant_detection;
}

// The record of the loop, at the end of the list, with its invariants; or null when the loop is not one. Its statements
// are gathered once for all that is found from them, while they are in the caches.
CLOOP* CLOOP_Build(std::list<CLOOP>& cloops, const QLOOP* loop, const LoopStatements& statements) {
  if (loop->first_child || BITSET_Count(loop->entrances) != 1 || BITSET_Count(loop->back_edges) != 1) return nullptr;
  const BBLOCK* latch = BBLOCK_Set_First(loop->back_edges);
  STAT *begin = QLOOP_Begin_Stat(loop), *test = latch->last_stat;
  if (!begin || !test || !test->oper->is(OP_IF_EQT, OP_IF_REL)) return nullptr;

  const std::vector<STAT*> stats = statements.of(loop);
  int transfers = 0;
  for (const STAT* stat : stats) {
    transfers += stat != test && stat->oper->has(OPER_PROP_TRANSFER);
    // What the invariants are found from next: the temps that it defines, which lie scattered over a long routine's
    // memory, and its records of uses, past the first line of its record.
    for (const VALUE* defined : stat->oper->defs()) prefetch(defined);
    prefetch(&stat->tuses);
  }
  bit_set* reaching = transfers <= P2OPT_ivr_max_number_of_branch
                          ? CLOOP_Reaching_Bblocks(loop, BBLOCK_Set_New_Empty(IVR_pool), begin->bblock, test->bblock)
                          : nullptr;
  if (!reaching) return nullptr;

  CLOOP& cloop = cloops.emplace_back(loop, stats);
  cloop.has_if_stat = transfers > 0;
  cloop.loop_begin = begin;
  cloop.back_edge = test;
  cloop.reaching_bblocks = reaching;
  CLOOP_Compute_Invariants(cloop, stats);
  return &cloop;
}

// Whether what `stat` computes comes back to it in the next iteration, changed only by invariants.
bool IVN_Is_Cycle(const CLOOP& cloop, const STAT* stat) {
  const STAT* link = stat;
  for (int links_left = BITSET_Count(cloop.one_writes); links_left > 0; --links_left) {
    const TUSE* use = can_carry_induction(link->oper) ? only_varying_use(cloop, link) : nullptr;
    if (!use || !cloop.is_one_write(use->value())) return false;
    link = writer_of(cloop, use->value());
    if (link == stat) return true;
  }
  return false;
}

void note_limit(const CLOOP& cloop, IVN& ivn) {
  ivn.limit = cloop.back_edge;
  ivn.limit_value = other_operand(cloop.back_edge->oper, ivn.temp);
}

bool is_tested(const CLOOP& cloop, const TEMP* temp) { return cloop.back_edge->oper->uses().contains(temp); }

void find_stepping_variables(CLOOP& cloop) {
  for (TEMP* temp : TEMP_Set_Members(cloop.one_writes)) {
    STAT* incr = writer_of(cloop, temp);
    if (!incr->oper->is(OP_GADD) || !IVN_Is_Cycle(cloop, incr)) continue;
    const TUSE* use = only_varying_use(cloop, incr);
    IVN ivn = IVN_New(is_tested(cloop, temp) ? IVN_PRIMARY : IVN_ORPHANED, temp);
    ivn.incr = incr;
    ivn.incr_value = other_operand(incr->oper, use->value());
    for (const TDEF* def : use->reaching_defs) {
      if (ivn.init || cloop.loop->contains(def->stat->bblock)) continue;
      ivn.init = def->stat;
      if (ivn.init->oper->is(OP_ASSIGN)) ivn.init_value = ivn.init->oper->src1();
    }
    if (ivn.kind == IVN_PRIMARY) note_limit(cloop, ivn);
    (ivn.kind == IVN_PRIMARY ? cloop.primary : cloop.others).push_front(std::move(ivn));
  }
}

// The statements that compute another one_writes temp from `ivn` and invariants.
std::vector<STAT*> stats_computed_from(const CLOOP& cloop, const IVN& ivn) {
  std::vector<STAT*> stats;
  for (const TUSE* use : ivn.incr->tdefs.front()->reached_uses) {
    STAT* stat = use->stat;
    if (stat == ivn.incr || !cloop.loop->contains(stat->bblock) || !can_carry_induction(stat->oper)) continue;
    if (cloop.is_one_write(stat->oper->dest()) && only_varying_use(cloop, stat) == use) stats.push_back(stat);
  }
  return stats;
}

// A temp that is read before it is written carries a value of its own from one iteration to the next.
bool read_before_written(const CLOOP& cloop, const STAT* writer) {
  for (const TUSE* use : writer->tdefs.front()->reached_uses)
    if (cloop.loop->contains(use->stat->bblock) && IVN_Stat_Precedes(cloop, use->stat, writer)) return true;
  return false;
}

void IVN_Find_Secondaries(IVN& root, const CLOOP& cloop) {
  for (std::vector<IVN*> work{&root}; !work.empty();) {
    IVN* ivn = work.back();
    work.pop_back();
    for (STAT* stat : stats_computed_from(cloop, *ivn)) {
      TEMP* temp = VALUE_As_Temp(stat->oper->dest());
      if (temp == root.temp || read_before_written(cloop, stat)) continue;
      IVN& secondary = ivn->secondaries.emplace_front(IVN_New(IVN_SECONDARY, temp));
      secondary.incr = stat;
      secondary.incr_value = other_operand(stat->oper, ivn->temp);
      work.push_back(&secondary);
    }
  }
}

void find_clones(IVN& orphan, const CLOOP& cloop) {
  for (STAT* stat : stats_computed_from(cloop, orphan)) {
    IVN clone = IVN_New(IVN_CLONE, VALUE_As_Temp(stat->oper->dest()));
    clone.incr = stat;
    clone.incr_value = other_operand(stat->oper, orphan.temp);
    const bool small = stat->tuses.size() <= 2 && (!stat->oper->has(SLOT_operands) || clone.incr_value);
    if (!small || !is_tested(cloop, clone.temp)) continue;
    note_limit(cloop, clone);
    orphan.clones.push_front(std::move(clone));
  }
}

bool leads_to_test(const CLOOP& cloop, const IVN* ivn) {
  while (!is_tested(cloop, ivn->temp) && !ivn->secondaries.empty()) ivn = &ivn->secondaries.front();
  return is_tested(cloop, ivn->temp);
}

void IVN_Find_Induction_Variables(CLOOP& cloop) {
  find_stepping_variables(cloop);
  if (!cloop.loop->pre_header) return;
  if (!cloop.primary.empty()) IVN_Find_Secondaries(cloop.primary.front(), cloop);
  for (IVN& orphan : cloop.others) IVN_Find_Secondaries(orphan, cloop);
  for (IVN& orphan : cloop.others) find_clones(orphan, cloop);
  if (!cloop.primary.empty()) return;

  auto heir =
      std::find_if(cloop.others.begin(), cloop.others.end(), [&](IVN& ivn) { return leads_to_test(cloop, &ivn); });
  cloop.do_not_opt = heir == cloop.others.end();
  if (cloop.do_not_opt) return;
  heir->kind = IVN_PRIMARY;
  cloop.primary.splice(cloop.primary.begin(), cloop.others, heir);
}

void IVN_Dump(const IVN& ivn, int depth) {
  static constexpr const char* labels[] = {"Primary     ", "Secondary ", "Orphaned    ", "  Clone     "};
  require(size_t(ivn.kind) < std::size(labels));
  fprintf(info_output_file, "%*s%s: t%d -", 2 * depth, "", labels[ivn.kind], ivn.temp->number);
  for (auto [label, stat] : {std::pair{"init", ivn.init}, {"incr", ivn.incr}, {"limit", ivn.limit}})
    if (stat) fprintf(info_output_file, " %s(#%d)", label, stat->number);
  fputc('\n', info_output_file);
  for (const IVN& clone : ivn.clones) IVN_Dump(clone, depth + 1);
  for (const IVN& secondary : ivn.secondaries) IVN_Dump(secondary, depth + 1);
}

void dump_set(const char* label, const bit_set* set) {
  fputs(label, info_output_file);
  BITSET_Print(set, info_output_file);
  fputc('\n', info_output_file);
}

}  // namespace

bool CLOOP::is_invariant(const VALUE* value) const {
  return !VALUE_Is_Temp(value) || invariants.contains(VALUE_As_Temp(value));
}

bool CLOOP::is_one_write(const VALUE* value) const {
  return VALUE_Is_Temp(value) && TEMP_Set_Member(one_writes, VALUE_As_Temp(value));
}

std::vector<IVN*> CLOOP::stepping_variables() {
  std::vector<IVN*> variables;
  for (std::list<IVN>* list : {&primary, &others})
    for (IVN& ivn : *list) variables.push_back(&ivn);
  return variables;
}

InductionVariables::InductionVariables() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);
  require_def_use_chains();

  // Each loop is done before the next is looked at, while its statements are still in the caches: the records of one
  // loop depend on nothing that those of another find.
  const LoopStatements statements;
  for (const QLOOP* loop : routine_qloops()) {
    CLOOP* cloop = CLOOP_Build(cloops, loop, statements);
    if (cloop && !cloop->do_not_opt) IVN_Find_Induction_Variables(*cloop);
  }
  show();
}

void InductionVariables::show() const {
  if (!P2OPT_ivr_show_cloop_ivn) return;
  for (const CLOOP& cloop : cloops) CLOOP_Dump(cloop);
}

// The walk follows the last successor that stays in a's loop and ends at the test that closes the iteration. Where b
// runs in every iteration, each path to the test passes b's block, so the one walked meets it if b comes later.
bool IVN_Stat_Precedes(const CLOOP& cloop, const STAT* a, const STAT* b) {
  if (a->bblock == b->bblock) return STAT_Is_After(a, b);
  const BBLOCK* latch = cloop.back_edge->bblock;
  const QLOOP* loop = a->bblock->qloop;
  for (const BBLOCK* block = a->bblock; block != latch;) {
    const BBLOCK* next = nullptr;
    for (const BBLOCK* succ : block->succs)
      if (succ->qloop == loop) next = succ;
    if (!next) return false;
    if (next == b->bblock) return true;
    block = next;
  }
  return false;
}

void IVR_Print_Value(const VALUE* value) {
  constexpr size_t shown = 31;
  const std::string text = VALUE_Text(value);
  fprintf(info_output_file, "%.*s%s", int(shown), text.c_str(), text.size() > shown ? "..." : "");
}

void CLOOP_Dump(const CLOOP& cloop) {
  auto truth = [](bool flag) { return flag ? "TRUE" : "FALSE"; };
  fprintf(info_output_file, "\n*** CLOOP ***\n  do_not_opt  : %s\n  has_if_stat : %s\n", truth(cloop.do_not_opt),
          truth(cloop.has_if_stat));
  fprintf(info_output_file, "  loop_begin  : %d\n  back_edge   : %d\n", cloop.loop_begin->number,
          cloop.back_edge->number);
  dump_set("  reaching_bblocks: ", cloop.reaching_bblocks);
  dump_set("  invariants  : ", cloop.invariants.as_set(IVR_pool));
  dump_set("  one_writes  : ", cloop.one_writes);
  for (const IVN& ivn : cloop.primary) IVN_Dump(ivn, 1);
  for (const IVN& ivn : cloop.others) IVN_Dump(ivn, 1);
}
