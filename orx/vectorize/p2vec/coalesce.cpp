// Joins the temps that copies in loops connect, where their values never get in each other's way.
#include <algorithm>
#include <numeric>

#include "analysis/live_temps.h"
#include "analysis/loop_nest.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "p2vec/normalize.h"
#include "tdu/block_order.h"
#include "util/small_vector.h"

namespace {

// Temps that copies connect, directly or not. Only these need to be told apart.
struct Family {
  static constexpr int CAPACITY = 64;
  using Members = uint64_t;

  // Most families are a copy's two ends, and a few have more.
  static constexpr int USUAL_SIZE = 4;

  SmallVector<TEMP*, USUAL_SIZE> temps;
  // By place in `temps`, and kept up to date for the temp that stands for those joined with it.
  SmallVector<Members, USUAL_SIZE> conflicts;
  SmallVector<Members, USUAL_SIZE> joined;
};

struct Copy {
  TEMP* dest;
  TEMP* source;
};

class Coalescer {
 public:
  Coalescer() : family_of_(TEMP_Count(), -1), place_(TEMP_Count()), stand_in_(TEMP_Count()) {
    std::iota(stand_in_.begin(), stand_in_.end(), 0);
  }

  void run() {
    // Inner loops have the first choice, and in each the copies to the values that it carries, then those from them.
    require_phase_info(INFO_LT_Compute);
    const LoopStatements statements;
    for (QLOOP* loop : routine_qloops_reversed()) {
      const size_t start = copies_.size();
      for (const STAT* stat : statements.own(loop)) add_copy(stat->oper);
      auto rank = [&](const Copy& copy) {
        const bit_set* carried = loop->header->live_temps_in;
        return TEMP_Set_Member(carried, copy.dest) ? 0 : TEMP_Set_Member(carried, copy.source) ? 1 : 2;
      };
      std::stable_sort(copies_.begin() + start, copies_.end(),
                       [&](const Copy& a, const Copy& b) { return rank(a) < rank(b); });
    }
    if (copies_.empty()) return;

    scoped_pool pool;
    bit_set* live = TEMP_Set_New_Sparse(pool);  // copied from each block's end, as sparse as those
    // Every statement's operands are read, which in a long routine lie far apart: the statements are gathered first,
    // so that the walk can ask for them ahead.
    const BlockOrder order;
    for (int index = 0; index < order.blocks(); index++) {
      bool defines_member = false;
      // In the order of the statements, as renaming removes some.
      for (int at = order.begin(index); at < order.end(index); at++) {
        order.ask_ahead(at, false);
        const STAT* stat = order.stat(at);
        if (!may_change(stat->oper)) continue;
        to_rename_.push_back(order.stat(at));
        defines_member = defines_member || defines_family_member(stat->oper);
      }
      // Only a definition of a family's temp gets in the way of anything, so the other blocks need not have their
      // liveness walked: in a long routine, those are nearly all.
      if (defines_member) find_conflicts(order.block(index), live);
    }
    for (auto [dest, source] : copies_) join(stand_in(dest), stand_in(source));
    rename();
  }

 private:
  static Family::Members bit(int place) { return Family::Members(1) << place; }

  int family_for(TEMP* temp) {
    if (family_of_[temp->number] < 0) {
      families_.emplace_back();
      enter(temp, families_.size() - 1);
    }
    return family_of_[temp->number];
  }

  void enter(TEMP* temp, int number) {
    Family& family = families_[number];
    family_of_[temp->number] = number;
    place_[temp->number] = family.temps.size();
    family.joined.push_back(bit(family.temps.size()));
    family.conflicts.push_back(0);
    family.temps.push_back(temp);
  }

  void add_copy(const OPER* op) {
    if (!op->is(OP_ASSIGN) || OPER_Is_Volatile(op)) return;
    TEMP *dest = VALUE_As_Temp(op->dest()), *source = VALUE_As_Temp(op->src1());
    if (!source || source->dtype != dest->dtype || TEMP_Has_Flags(source) || TEMP_Has_Flags(dest)) return;
    const int to = family_for(dest), from = family_for(source);
    if (to != from) {
      if (families_[to].temps.size() + families_[from].temps.size() > Family::CAPACITY) return;
      for (TEMP* temp : std::exchange(families_[from], {}).temps) enter(temp, to);
    }
    copies_.push_back({dest, source});
  }

  // A definition is in the way of all that is live behind it, except the source of a copy.
  void find_conflicts(const BBLOCK* block, bit_set* live) {
    if (!block->live_temps_out) return;
    BITSET_Assign(live, block->live_temps_out);
    for (STAT* stat : block->reversed_stats()) {
      const OPER* op = stat->oper;
      for (VALUE* value : op->defs()) {
        const TEMP* defined = VALUE_As_Temp(value);
        if (family_of_[defined->number] < 0) continue;
        Family& family = families_[family_of_[defined->number]];
        for (TEMP* other : family.temps) {
          if (other == defined || (op->is(OP_ASSIGN) && op->src1() == other)) continue;
          if (!TEMP_Set_Member(live, other) && !op->defs().contains(other)) continue;
          family.conflicts[place_[defined->number]] |= bit(place_[other->number]);
          family.conflicts[place_[other->number]] |= bit(place_[defined->number]);
        }
      }
      STAT_Live_Temps_Step_Back(live, stat);
    }
  }

  TEMP* stand_in(TEMP* temp) const {
    while (stand_in_[temp->number] != temp->number) temp = TEMP_Get(stand_in_[temp->number]);
    return temp;
  }

  void join(TEMP* kept, TEMP* dropped) {
    Family& family = families_[family_of_[kept->number]];
    const int a = place_[kept->number], b = place_[dropped->number];
    if (kept == dropped || (family.conflicts[a] & family.joined[b])) return;
    family.conflicts[a] |= family.conflicts[b];
    family.joined[a] |= family.joined[b];
    stand_in_[dropped->number] = kept->number;
  }

  bool defines_family_member(const OPER* op) const {
    for (const VALUE* value : op->defs())
      if (family_of_[VALUE_As_Temp(value)->number] >= 0) return true;
    return false;
  }

  // Renaming can only change a statement that names a temp of a family, and removes the copies of a temp to itself.
  bool may_change(const OPER* op) const {
    if (op->is(OP_ASSIGN) && op->dest() == op->src1()) return true;
    for (const VALUE* value : op->values())
      if (const TEMP* temp = VALUE_As_Temp(value); temp && family_of_[temp->number] >= 0) return true;
    return false;
  }

  // Copies that no join touched leave every statement as it was, and the analyses with it. Joins change what is live
  // only in name, so the live temps are mended rather than found again.
  void rename() {
    bool renamed = false;
    for (STAT* stat : to_rename_) {
      OPER* op = stat->oper;
      for (VALUE*& value : op->values())
        if (TEMP* temp = VALUE_As_Temp(value); temp && stand_in(temp) != temp) {
          value = stand_in(temp);
          renamed = true;
        }
      if (op->is(OP_ASSIGN) && op->dest() == op->src1() && !OPER_Is_Volatile(op)) {
        STAT_Remove(stat);
        renamed = true;
      }
    }
    if (!renamed) return;
    rename_live_temps();
    invalidate_tdu_infos();
    for (const phase_info* info : {&INFO_RTC_Compute, &INFO_TDU_Collect_Defining_Tdefs, &INFO_TDU_Collect_Using_Tdefs})
      invalidate_phase_info(*info);
    if (phase_check_kept_infos) phase_check_kept_infos("VEC_Coalesce_Loop_Copies");
  }

  // A joined temp is live wherever one of its parts was: no part is live where another is defined, as that would have
  // kept them apart, but at a copy of the one to the other, which now copies the joined temp to itself.
  void rename_live_temps() const {
    scoped_pool pool;
    bit_set* joined = TEMP_Set_New_Sparse(pool);
    for (const Family& family : families_)
      for (TEMP* temp : family.temps)
        if (stand_in(temp) != temp) TEMP_Set_Add(joined, temp);
    // The joined temps that a set holds are found word by word, rather than member by member.
    bit_set* live_joined = TEMP_Set_New_Sparse(pool);
    for (BBLOCK* block : BBLOCK_table)
      for (bit_set* set : {block->live_temps_in, block->live_temps_out}) {
        if (!set || !BITSET_Intersects(set, joined)) continue;
        BITSET_Assign(live_joined, set);
        BITSET_Intersect(live_joined, joined);
        for (TEMP* temp : TEMP_Set_Members(live_joined)) {
          TEMP_Set_Remove(set, temp);
          TEMP_Set_Add(set, stand_in(temp));
        }
      }
  }

  std::vector<Family> families_;
  std::vector<Copy> copies_;
  // In the order of the routine's statements, those that renaming may change.
  std::vector<STAT*> to_rename_;
  // By temp number.
  std::vector<int> family_of_;
  std::vector<int> place_;
  std::vector<int> stand_in_;
};

}  // namespace

void VEC_Coalesce_Loop_Copies() {
  require_phase_info(INFO_QLOOP_Compute);
  Coalescer().run();
}
