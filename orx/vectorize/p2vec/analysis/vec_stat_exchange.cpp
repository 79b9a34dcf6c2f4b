// Reorders the statements of each block of a loop, in the vectoriser's list only.
//
// A dependence that runs against the order of the statements is harmless once its ends have changed places. Beyond
// that, the statements that stay scalar are brought together, and gathers are moved up so that their latency is hidden.
#include <algorithm>
#include <climits>
#include <set>

#include "diophantine/diophantine.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/exchange_dump.h"
#include "p2vec/generate/generator.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "util/fatal.h"

namespace {

// VEC_Exchange_Statements scans the loop and leaves it alone when it finds neither a scalar
// statement nor a gather to advance. Otherwise each non-empty block of the loop itself becomes a
// BlockExchange, which turns dependences into edges, measures distances to gathers and scatters
// along them, marks anew what is blocked, and list-schedules the statements whose predecessors are
// all placed. The working state lives in the VSTAT records, so EXCH_Init_Vstats has to clear it
// before the first block, and the loop's ends are brought up to date after the last.
constexpr int no_distance = INT_MAX;
constexpr int gather_limit_by_directive = 32768;

using Distance = int VSTAT::*;

// ---- Gathers and scatters

bool is_vector_class(const VSTAT* vstat) { return !vstat->rejected && !vstat->dep_blocked; }

// Scalar statements count as linear whatever their address, so they are never gathers. That test
// stands before the cache because the class can change between calls. With both flags clear, the
// address has not been examined yet.
bool EXCH_Load_Is_Linear(QLOOP* loop, VSTAT* vstat) {
  if (!is_vector_class(vstat)) return true;
  if (!vstat->linear_cached && !vstat->gather_cached) {
    const VEC_Address_Parts parts(vstat->oper());
    auto is_plain = [&](VALUE* part) { return VEC_Invariant_Temp(loop, part) || VEC_Is_Induction(part); };
    const ScratchSums scratch;
    SUM* sum;
    int count;
    vstat->linear_cached =
        std::all_of(parts.begin(), parts.end(), is_plain) || ILG_Address_Is_Linear(loop, vstat->stat, &sum, &count);
    vstat->gather_cached = !vstat->linear_cached;
  }
  return vstat->linear_cached;
}

bool EXCH_Store_Is_Linear(QLOOP* loop, VSTAT* vstat) {
  return P2OPT_vec_advance_vgt_blocking_linear ? VEC_Address_Invariant(loop, vstat) : EXCH_Load_Is_Linear(loop, vstat);
}

bool is_gather(QLOOP* loop, VSTAT* vstat) { return vstat->oper()->is(OP_ALD) && !EXCH_Load_Is_Linear(loop, vstat); }
// Tests the class here, because with the blocking_linear option the answer does not come from
// EXCH_Load_Is_Linear, which has that test.
bool is_scatter(QLOOP* loop, VSTAT* vstat) {
  return vstat->oper()->is(OP_AST) && is_vector_class(vstat) && !EXCH_Store_Is_Linear(loop, vstat);
}

// Gives each statement its least number of edges to one of the goals.
void set_distances(std::vector<VSTAT*> goals, Distance distance) {
  for (VSTAT* goal : goals) goal->*distance = 0;
  // The goals double as the queue of a breadth-first walk against the edges, so the first number a
  // statement gets is its least. With edges a -> b -> g and the goal g, b gets 1 and a gets 2. An
  // index is used because push_back may move the elements.
  for (size_t next = 0; next < goals.size(); ++next)
    for (VSTAT* before : goals[next]->rev_vdirection) {
      // Relies on EXCH_Init_Vstats having put no_distance everywhere; what still has it afterwards
      // leads to no goal.
      if (before->*distance != no_distance) continue;
      before->*distance = goals[next]->*distance + 1;
      goals.push_back(before);
    }
}

struct Advancing {
  bool on;
  int hard_limit;  // on the gathers of a block
};

Advancing advancing_in(const QLOOP* loop) {
  const directive_switch wanted = loop->info->directives->advance_gather;
  // A directive that is written and on overrides the option and brings its own limit. Otherwise
  // the option decides, and the directive can still switch it off.
  if (wanted.on() && directive_is_written(wanted)) return {true, gather_limit_by_directive};
  return {P2OPT_vec_advance_vgt && !wanted.off(), P2OPT_vec_advance_vgt_hard_limit};
}

// Which kind of access the scheduler heads for: gathers and scatters take turns, a limited number at a time.
class Phases {
 public:
  Phases(bool advancing, int gathers, int scatters)
      : goal_(advancing && gathers > 0 ? &VSTAT::Gather_Distance : nullptr), gathers_(gathers), scatters_(scatters) {
    // Scales a turn of scatters to their share: a block of 8 with 3 scatters and 6 gathers becomes
    // 8 * 3 / 6 = 4. With 1 scatter and 10 gathers it becomes 0, and the goal then never turns to
    // scatters.
    if (P2OPT_vec_advance_vgt_blocking_relative && gathers > 0) scatter_block_ = scatter_block_ * scatters / gathers;
  }

  // Null when the order of the statements is to be kept.
  Distance goal() const { return goal_; }

  // Wants to hear of every statement placed, whatever its kind. When the last gather goes during a
  // gather turn, the goal becomes null for good, even if scatters are left.
  void note_choice(bool gather, bool scatter) {
    gathers_ -= gather;
    scatters_ -= scatter;
    if (goal_ == &VSTAT::Gather_Distance) {
      const bool blocking = P2OPT_vec_advance_vgt_blocking && scatter_block_ > 0;
      if (gathers_ == 0)
        turn_to(nullptr);
      else if (gather && blocking && ++taken_ >= P2OPT_vec_advance_vgt_blocking_vgt)
        turn_to(&VSTAT::Scatter_Distance);
    } else if (goal_ && scatters_ == 0) {
      // If no scatter was left when the turn began, this happens after one statement of any kind.
      turn_to(gathers_ > 0 ? &VSTAT::Gather_Distance : nullptr);
    } else if (goal_ && scatter && ++taken_ >= scatter_block_) {
      turn_to(&VSTAT::Gather_Distance);
    }
  }

 private:
  void turn_to(Distance goal) {
    goal_ = goal;
    taken_ = 0;
  }

  Distance goal_;
  int gathers_;  // that remain
  int scatters_;
  int64_t scatter_block_ = P2OPT_vec_advance_vgt_blocking_vsc;
  int taken_ = 0;
};

// ---- One block

class BlockExchange {
 public:
  BlockExchange(QLOOP* loop, std::vector<VSTAT*> vstats) : loop_(loop), vstats_(std::move(vstats)) {}

  // The predecessors stay for the generation of the loop, which trusts a value as a mask only where its definition
  // was placed after something.
  ~BlockExchange() {
    // The nodes of these lists live in pool_, which is destroyed right after this body.
    for (VSTAT* vstat : vstats_) vstat->vdirection = {};
  }

  void run(Advancing advancing, const ExchangeDump& dump) {
    dump.block(ExchangeDump::BLOCK_BEFORE, vstats_);
    // A lone statement has nothing to change places with; its dep_blocked mark stays as it was.
    if (vstats_.size() == 1) return;
    EXCH_Order_Unmovable();
    dump.block(ExchangeDump::FIXED_ORDER, vstats_);
    EXCH_Order_Movable();
    dump.block(ExchangeDump::MOVABLE_ORDER, vstats_);
    // The distances follow the edges, so both kinds must be in by now. Gathers and scatters are
    // counted with the old dep_blocked marks, while the scheduler works with the new ones.
    const Phases phases = measure_distances(advancing);
    dump.block(ExchangeDump::DISTANCES, vstats_);
    // Must follow EXCH_Order_Movable, which removes flags read here, and precede the scheduler,
    // which groups by these marks.
    EXCH_Reset_Dep_Blocked();
    dump.block(ExchangeDump::BLOCKED_MARKS, vstats_);
    relink(EXCH_Schedule_Block(phases, advancing.on));
    dump.block(ExchangeDump::BLOCK_AFTER, vstats_);
  }

 private:
  // Sorts by the old isn, so the first member of a ready set is its earliest statement in the old
  // order. The numbers change only in relink, when the set is gone.
  struct ByPlace {
    bool operator()(const VSTAT* a, const VSTAT* b) const { return a->isn < b->isn; }
  };
  using ReadySet = std::set<VSTAT*, ByPlace>;

  bool holds(const VSTAT* vstat) const { return vstat->block() == vstats_.front()->block(); }

  void order(VSTAT* first, VSTAT* second) {
    // Drops an edge from a statement to itself, one that leaves the block, and a repeated one.
    if (first == second || !holds(first) || !holds(second) || !edges_.emplace(first->isn, second->isn).second) return;
    LIST_Push(first->vdirection, second, pool_);
    LIST_Push(second->rev_vdirection, first, VEC_Pools().per_loop);
    // Counts the distinct predecessors still to be placed; the scheduler takes it down to 0.
    ++second->Dep_Counter;
  }

  void keep_order(VSTAT* a, VSTAT* b) { a->isn < b->isn ? order(a, b) : order(b, a); }

  static bool is_movable(const DEP_INFO* dep) {
    return !dep->has(DI_ORDER) && dep->Dep_Flags.has_all(DI_UNVEC_DEP | DI_UNVEC_MOVE);
  }

  void EXCH_Order_Unmovable() {
    for (size_t i = 0; i + 1 < vstats_.size(); ++i)
      if (vstats_[i]->stat == vstats_[i + 1]->stat) order(vstats_[i], vstats_[i + 1]);
    for (VSTAT* vstat : vstats_)
      for (const DEP_INFO* dep : vstat->deps)
        if (dep->has(DI_ORDER)) keep_order(vstat, dep->target);
  }

  // Follows the edges entered so far and stops once `to` is reached. The marks are scratch,
  // cleared for the block at each call.
  bool EXCH_Path_Exists(VSTAT* from, const VSTAT* to) const {
    for (VSTAT* vstat : vstats_) vstat->vdirection_reachable = false;
    for (std::vector<VSTAT*> pending{from}; !pending.empty() && !to->vdirection_reachable;) {
      const VSTAT* vstat = pending.back();
      pending.pop_back();
      for (VSTAT* after : vstat->vdirection)
        if (!std::exchange(after->vdirection_reachable, true)) pending.push_back(after);
    }
    return to->vdirection_reachable;
  }

  void EXCH_Order_Movable() {
    // These edges must all be in before the second pass, whose path test sees only what has been
    // entered. Those with DI_ORDER come round again, and order() drops them.
    for (VSTAT* vstat : vstats_)
      for (const DEP_INFO* dep : vstat->deps)
        if (!is_movable(dep)) keep_order(vstat, dep->target);
    for (VSTAT* vstat : vstats_)
      for (DEP_INFO* dep : vstat->deps) {
        // If the target already leads to the statement, the new edge would close a cycle and
        // neither could be scheduled. Take S0, S1 and a movable dependence of S1 on S0: the edge
        // S1 -> S0 puts S1 first and the dependence stops blocking. If S0 must also precede S1,
        // the edge is refused, the flags stay, and both ends are marked as blocked later.
        if (!is_movable(dep) || !holds(dep->target) || EXCH_Path_Exists(dep->target, vstat)) continue;
        order(vstat, dep->target);
        dep->Dep_Flags.remove(DI_UNVEC_DEP | DI_UNVEC_MAC | DI_UNVEC_ITER);
      }
  }

  std::vector<VSTAT*> EXCH_Count_Gathers() const {
    std::vector<VSTAT*> gathers;
    for (VSTAT* vstat : vstats_)
      if (is_gather(loop_, vstat)) gathers.push_back(vstat);
    return gathers;
  }

  std::vector<VSTAT*> EXCH_Count_Scatters() const {
    std::vector<VSTAT*> scatters;
    for (VSTAT* vstat : vstats_)
      if (is_scatter(loop_, vstat)) scatters.push_back(vstat);
    return scatters;
  }

  // Only so many gathers are worth heading for.
  static void EXCH_Set_Gather_Distances(const std::vector<VSTAT*>& gathers) {
    // With a soft limit of 2 and 5 gathers, the first two in the list become goals, though Phases
    // still counts all 5. A negative limit gives none.
    const int count = std::clamp<int64_t>(P2OPT_vec_advance_vgt_soft_limit, 0, gathers.size());
    set_distances({gathers.begin(), gathers.begin() + count}, &VSTAT::Gather_Distance);
  }

  // A gather is no step on the way to a scatter.
  static void EXCH_Set_Scatter_Distances(const std::vector<VSTAT*>& scatters, const std::vector<VSTAT*>& gathers) {
    set_distances(scatters, &VSTAT::Scatter_Distance);
    // Done after the walk, so statements before the gather keep their numbers: in a -> g -> s, a
    // stays at 2 while g loses its 1.
    for (VSTAT* gather : gathers) gather->Scatter_Distance = no_distance;
  }

  Phases measure_distances(Advancing advancing) {
    const std::vector<VSTAT*> gathers = EXCH_Count_Gathers(), scatters = EXCH_Count_Scatters();
    const int count = gathers.size();
    // The goal is then null, so the block is still grouped by class but heads for no gather.
    if (count > advancing.hard_limit) return Phases(false, count, scatters.size());
    EXCH_Set_Gather_Distances(gathers);
    EXCH_Set_Scatter_Distances(scatters, gathers);
    return Phases(advancing.on, count, scatters.size());
  }

  void EXCH_Reset_Dep_Blocked() const {
    for (VSTAT* vstat : vstats_) vstat->dep_blocked = false;
    // A loop of its own, since a mark may fall on a target later in the list, and clearing in the
    // same pass would wipe it out.
    for (VSTAT* vstat : vstats_)
      for (const DEP_INFO* dep : vstat->deps) {
        if (!dep->has(DI_UNVEC_DEP)) continue;
        vstat->dep_blocked = true;
        if (holds(dep->target)) dep->target->dep_blocked = true;
      }
  }

  // The second half of a statement that the list holds twice follows its first at once.
  VSTAT* partner_of(const VSTAT* previous) const {
    if (!previous) return nullptr;
    // Until relink, vstats_ has the old order, so neighbours here are the original ones. A
    // previous statement from another block is not found and has no partner.
    auto at = std::find(vstats_.begin(), vstats_.end(), previous);
    if (at == vstats_.end() || at + 1 == vstats_.end() || at[1]->stat != previous->stat) return nullptr;
    return at[1];
  }

  // Keeps a branch, or the no-op that closes the loop, from being brought forward for its class:
  // EXCH_Pick_Next drops its choice and takes the earliest ready statement.
  bool ends_search(const VSTAT* vstat) const {
    return vstat->oper()->is(OP_IF_EQT, OP_IF_REL, OP_IF_CMPZ) ||
           (vstat == loop_->info->last_vstat && vstat->is(VS_NOP));
  }

  // Without a previous statement, the first ready one, or the one nearest to the goal among it and the vector ones.
  static VSTAT* pick_first(const ReadySet& ready, Distance goal) {
    VSTAT* first = *ready.begin();
    if (!goal) return first;
    VSTAT* best = first;
    for (VSTAT* vstat : ready) {
      if (vstat != first && !is_vector_class(vstat)) continue;
      if (vstat->*goal == 0) return vstat;
      if (vstat->*goal < best->*goal) best = vstat;
    }
    return best;
  }

  // The first statement of the class in hand, or the one of them that is nearest to the goal; else the first of all.
  VSTAT* EXCH_Pick_Next(const ReadySet& ready, const VSTAT* previous, bool vector_class, Distance goal,
                        bool advancing) const {
    if (VSTAT* partner = partner_of(previous)) {
      // The partner is taken without waiting in the ready set, so whatever else must precede it
      // has to be placed before the first half.
      require(partner->Dep_Counter == 0 && !partner->ddp_scheduled, "ARG_LD,ARG_ST vstat sequence?");
      return partner;
    }
    if (ready.empty()) return nullptr;
    VSTAT* fallback = *ready.begin();
    if (!previous) return pick_first(ready, advancing || goal != &VSTAT::Gather_Distance ? goal : nullptr);

    const bool gathering = goal == &VSTAT::Gather_Distance;
    // The goal steers vector statements only, and a gather goal only while the previous statement
    // leads to a gather; otherwise the first ready one of the class is taken.
    const bool in_order = !goal || !vector_class ||
                          (gathering && (!advancing || previous->Gather_Distance == no_distance));
    VSTAT* choice = fallback;
    for (VSTAT* vstat : ready) {
      if (is_vector_class(vstat) != vector_class) continue;
      if (ends_search(vstat)) return fallback;
      if (in_order || vstat->*goal == 0) return vstat;
      // The first statement of the right class replaces a fallback of the wrong one even when it
      // is farther off. With a scalar fallback at distance 1 and vector statements at 3 and 5, the
      // one at 3 is chosen.
      const bool other_class = choice == fallback && is_vector_class(fallback) != vector_class;
      if (vstat->*goal < choice->*goal || other_class) choice = vstat;
    }
    return choice;
  }

  std::vector<VSTAT*> EXCH_Schedule_Block(Phases phases, bool advancing) const {
    ReadySet ready;
    for (VSTAT* vstat : vstats_)
      if (vstat->Dep_Counter == 0) ready.insert(vstat);

    std::vector<VSTAT*> schedule;
    const VSTAT* previous = vstats_.front()->prev;
    // Carries on with the class in which the preceding block ended, so that a group can run across
    // the boundary.
    bool vector_class = is_vector_class(vstats_.front()->loop_first || !previous ? vstats_.front() : previous);
    while (VSTAT* chosen = EXCH_Pick_Next(ready, previous, vector_class, phases.goal(), advancing)) {
      ready.erase(chosen);
      chosen->ddp_scheduled = true;
      for (VSTAT* after : chosen->vdirection)
        if (--after->Dep_Counter == 0) ready.insert(after);
      phases.note_choice(is_gather(loop_, chosen), is_scatter(loop_, chosen));
      schedule.push_back(chosen);
      previous = chosen;
      // A fallback of the other class switches the class in hand, which then holds as long as it
      // has ready members.
      vector_class = is_vector_class(chosen);
    }
    return schedule;
  }

  void relink(std::vector<VSTAT*> schedule) {
    require(!schedule.empty(), "not all vstat scheduled!");
    VSTAT *previous = vstats_.front()->prev, *following = vstats_.back()->next;
    // Read, like the two links, before the loop overwrites them.
    int isn = vstats_.front()->isn;
    for (VSTAT* vstat : schedule) {
      vstat->isn = isn++;
      vstat->prev = previous;
      if (previous) previous->next = vstat;
      previous = vstat;
    }
    previous->next = following;
    // The block must fill its old range of numbers: three statements from 4 on need a follower
    // numbered 7. At the end of the list, the record marked loop_last must still stand last.
    if (following)
      require(following->isn == isn, "invalid vstat isn sequence!");
    else
      require(previous->loop_last, "invalid vstat sequence!");
    for (const VSTAT* vstat : vstats_) require(vstat->ddp_scheduled, "not all vstat scheduled!");
    // The next block takes its previous statement from this link.
    if (following) following->prev = previous;
    vstats_ = std::move(schedule);
  }

  QLOOP* loop_;
  std::vector<VSTAT*> vstats_;
  scoped_pool pool_;
  std::set<std::pair<int, int>> edges_;
};

// ---- The loop

// The ends of the loop's list, and of the pieces that share them, are where the exchange has put its statements.
void EXCH_Update_Loop_Bounds(QLOOP* loop, VSTAT* old_first, VSTAT* old_last) {
  auto in_loop = [&](const VSTAT* vstat) { return vstat && loop->contains(vstat->block()); };
  // The old ends may now stand inside their blocks, so the walk goes outward from them until it
  // leaves the loop or the list.
  VSTAT *first = old_first, *last = old_last;
  while (in_loop(first->prev)) first = first->prev;
  while (in_loop(last->next)) last = last->next;
  // The old holder is cleared before the new one is set, so an end that has not moved gets its own
  // flag back.
  first->loop_first = std::exchange(old_first->loop_first, false);
  last->loop_last = std::exchange(old_last->loop_last, false);
  loop->info->first_vstat = first;
  loop->info->last_vstat = last;
  for (const QLOOP* around = loop; around; around = around->parent) {
    if (!around->info) continue;
    for (PLOOP* ploop : around->info->ploops) {
      if (ploop->first == old_first) ploop->first = first;
      if (ploop->last == old_last) ploop->last = last;
    }
  }
}

void EXCH_Init_Vstats(QLOOP* loop) {
  for (VSTAT* vstat : loop->info->vstats()) {
    vstat->vdirection = vstat->rev_vdirection = {};
    vstat->ddp_scheduled = vstat->vdirection_reachable = false;
    vstat->Dep_Counter = 0;
    vstat->Gather_Distance = vstat->Scatter_Distance = no_distance;
    if (vstat->oper()->is(OP_ALD, OP_AST, OP_LD, OP_ST)) EXCH_Load_Is_Linear(loop, vstat);
  }
}

struct Findings {
  bool scalar_statement = false;
  bool gather = false;
};

// The scan ends at the first call: no gather is worth advancing in a loop with a call, which would have to save it,
// and the statements of a loop whose call stays scalar are left in their order.
Findings EXCH_Scan_Loop(QLOOP* loop, bool advancing) {
  // Must precede the scan, whose is_gather would otherwise reuse answers cached earlier.
  for (VSTAT* vstat : loop->info->vstats()) vstat->linear_cached = vstat->gather_cached = false;
  Findings found;
  for (VSTAT* vstat : loop->info->vstats()) {
    if (vstat->oper()->is(OP_TCALL)) {
      found.gather = false;
      // Scalar statements found before a vectorisable call still count; what follows the call is
      // not examined.
      if (!VEC_Call_Is_Vectorisable(vstat->stat)) found.scalar_statement = false;
      break;
    }
    found.scalar_statement |= !is_vector_class(vstat);
    found.gather |= advancing && is_gather(loop, vstat);
  }
  return found;
}

}  // namespace

void VEC_Exchange_Statements(QLOOP* loop) {
  Advancing advancing = advancing_in(loop);
  const Findings found = EXCH_Scan_Loop(loop, advancing.on);
  if (!found.scalar_statement && !found.gather) return;
  // Where the scan found a scalar statement, the blocks are only grouped by class.
  advancing.on &= !found.scalar_statement;

  const ExchangeDump dump(loop);
  EXCH_Init_Vstats(loop);
  VSTAT *old_first = loop->info->first_vstat, *old_last = loop->info->last_vstat;
  for (const BBLOCK* block : loop->blocks()) {
    // Statements of inner loops are not exchanged here, and BlockExchange needs at least one
    // statement, as it reads the front of its list.
    if (block->qloop != loop || BBLOCK_Is_Empty(block)) continue;
    std::vector<VSTAT*> vstats;
    for (const STAT* stat : block->stats()) vstats.push_back(stat->vstat);
    BlockExchange(loop, std::move(vstats)).run(advancing, dump);
  }
  EXCH_Update_Loop_Bounds(loop, old_first, old_last);
}
