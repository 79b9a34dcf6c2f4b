// A fence at the top of a loop redefines a temp that the loop carries from one iteration to the next. Uses in the loop
// then have one definition, which stands for the value at the start of the iteration.
//
// The derivations that the fences are for read the records of definitions and uses. Records at hand when the fences
// come or go are edited to match, rather than built again over the whole routine.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "const/temp_set.h"
#include "disamb/deriv.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
#include "util/grouped_lists.h"
#include "util/prefetch.h"

namespace {

void invalidate_all_but_live_temps() {
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_tdu_infos();
}

// Tells from a record's address alone that it is surely not one of a set of a few thousand, with no wait on memory
// for the record itself: one bit stands for each of many classes of addresses. The records come from pools, so the
// low bits of their addresses, past the alignment, already tell neighbours apart.
class AddressFilter {
 public:
  void add(const void* record) { bits_[place(record) / 64] |= uint64_t(1) << place(record) % 64; }
  bool may_hold(const void* record) const { return bits_[place(record) / 64] >> place(record) % 64 & 1; }

 private:
  static constexpr int PLACE_BITS = 16;
  static constexpr int ALIGNMENT_BITS = 3;

  static uint32_t place(const void* record) { return uintptr_t(record) >> ALIGNMENT_BITS & ((1 << PLACE_BITS) - 1); }

  std::vector<uint64_t> bits_ = std::vector<uint64_t>((1 << PLACE_BITS) / 64);
};

// A fence reads its temp and writes it back. Without it, a definition reaches a use where it reached the use before,
// or reached a fence whose definition reached the use, and so on through fences; every such chain is a path that no
// other definition of the temp crosses.
//
// Most uses have no fence among their definitions, and few are a fence's own. Filters tell so for nearly all of them
// without the wait on memory for each definition's record, or for the statement and operation of each use, that a
// long routine's walk over all uses would otherwise have.
void bypass_fences(const std::vector<STAT*>& fences) {
  std::vector<const TUSE*> read_by_fence(TDEF_Set_Size());  // by the number of the fence's definition
  AddressFilter fence_defs, fence_stats;
  for (const STAT* fence : fences) {
    read_by_fence[fence->tdefs[0]->number] = fence->tuses[0];
    fence_defs.add(fence->tdefs[0]);
    fence_stats.add(fence);
  }
  auto is_fence = [&](const TDEF* def) { return fence_defs.may_hold(def) && read_by_fence[def->number]; };
  auto is_read_by_fence = [&](const TUSE* use) {
    return fence_stats.may_hold(use->stat) && use->stat->oper->is(OP_DERIV_FENCE);
  };

  std::vector<int> seen(TDEF_Set_Size());
  std::vector<TDEF*> defs, work;
  int round = 0;
  auto bypass = [&](TUSE* use) {
    const Span<TDEF*> old_defs = use->reaching_defs;
    if (std::none_of(old_defs.begin(), old_defs.end(), is_fence) || is_read_by_fence(use)) return;
    ++round;
    defs.clear();
    work.assign(old_defs.begin(), old_defs.end());
    while (!work.empty()) {
      TDEF* def = work.back();
      work.pop_back();
      if (std::exchange(seen[def->number], round) == round) continue;
      if (!is_fence(def))
        defs.push_back(def);
      else
        for (TDEF* before : read_by_fence[def->number]->reaching_defs) work.push_back(before);
    }
    // As the temp's list of definitions has them, from the last built to the first.
    std::sort(defs.begin(), defs.end(), [](const TDEF* a, const TDEF* b) { return a->number > b->number; });
    use->reaching_defs = TDU_New_Array<TDEF>(defs.size());
    std::copy(defs.begin(), defs.end(), use->reaching_defs.begin());
  };
  // By number, so that the walk can ask for the uses and their definitions ahead.
  walk_ahead<PREFETCH_SHORT_STEPS>(
      TDU_Walks_Outgrow_Caches(), TUSE_Set_Size(),
      [&](int at) {
        if (TUSE* use = TUSE_table[at]) bypass(use);
      },
      [](int ahead) { prefetch(TUSE_table[ahead]); },
      [](int ahead) {
        if (const TUSE* use = TUSE_table[ahead]) prefetch(use->reaching_defs.data());
      });
  for (const STAT* fence : fences) {
    TDEF_Free(fence->tdefs[0]);
    TUSE_Free(fence->tuses[0]);
  }
  TDU_Close_Number_Gaps();
}

// Taking a fence's definition out of its temp's list of definitions leaves the list as collecting it again would.
void drop_from_defining_lists(const std::vector<STAT*>& fences) {
  if (!phase_info_valid(INFO_TDU_Collect_Defining_Tdefs)) return;
  for (const STAT* fence : fences) {
    const TDEF* def = fence->tdefs[0];
    LIST_Filter(VALUE_As_Temp(def->value())->defining_tdefs, [def](const TDEF* member) { return member != def; });
  }
}

TEMP* fenced_temp(const STAT* fence) { return VALUE_As_Temp(fence->oper->dest()); }

// A fence is a definition at the start of its header, before everything there, so inserting fences changes what
// reaches what only for the fenced temps. A use in a fence's header that no definition in the header came before is
// now reached by the fence alone. A use elsewhere that no definition in its block comes before, and each fence's own
// read, is reached by what arrives at the start of its block: that is found again over the blocks in which the temp
// is live, as a build does for every temp, with the fences among the definitions. Every other use keeps what it had.
//
// The uses and definitions of the fenced temps lie scattered over a long routine's memory. What the settling asks of
// each, its block and whether it was exposed, is read once, on walks that ask for the records ahead, and kept here in
// arrays that the settling goes through in order.
class FencedReach {
 public:
  // `fences` in the order of their temps.
  explicit FencedReach(Span<STAT* const> fences) : blocks_(BBLOCK_Count()), uses_of_(TEMP_Count()) {
    std::vector<char> fenced(TEMP_Count());
    for (const STAT* fence : fences) fenced[fenced_temp(fence)->number] = true;
    note_exposed_uses(fenced, fences);
    for (int at = 0; at < fences.size(); at++)
      if (at == 0 || fenced_temp(fences[at]) != fenced_temp(fences[at - 1])) note_writers(fenced_temp(fences[at]));
    note_writer_blocks();
  }

  // Gives each fenced temp's list its definitions from the last built to the first, once the records are numbered as a
  // build numbers them. The definitions are asked for ahead: their numbers are all that the order needs.
  void order_defining_lists() {
    walk_ahead(
        TDU_Walks_Outgrow_Caches(), writers_.size(), [&](int at) { writers_[at].number = writers_[at].def->number; },
        [&](int ahead) { prefetch(writers_[ahead].def); });
    for (const auto& [temp, first, end] : writer_lists_) {
      std::sort(&writers_[first], &writers_[end], [](const Writer& a, const Writer& b) { return a.number < b.number; });
      temp->defining_tdefs = {};
      for (int at = first; at < end; at++) LIST_Push(temp->defining_tdefs, writers_[at].def, TDEF_defining_list_pool);
    }
  }

  // `fences` are those of the temp, which come in the order of the temps given to the constructor. Each use that is
  // given other definitions is noted in `relinked` first.
  void settle(TEMP* temp, Span<STAT* const> fences, TDU_Relinked_Uses& relinked) {
    ++temp_stamp_;
    for (const STAT* fence : fences) facts_at(fence->bblock->number).fence = fence->tdefs[0];
    const WriterList& writers = writer_lists_[settled_++];
    note_last_writers({&writers_[writers.first], size_t(writers.end - writers.first)});
    for (const FencedUse& use : uses_of_[temp->number]) {
      Facts& facts = facts_at(use.block_number);
      relinked.note(use.use);
      if (!use.fence_read && facts.fence) {
        set_reaching_defs(use.use, {&facts.fence, 1});
      } else {
        if (!facts.first_use) facts.first_use = use.use;
        exposed_.push_back(use);
      }
    }
    mark_live_blocks();
    for (const BBLOCK* block : writing_blocks_)
      for (TDEF* def : facts_at(block->number).last_writer->tdefs)
        if (def->value() == temp) spread(def, block);

    // The first exposed use of a block gathers what arrives there, and the others copy from it.
    for (const FencedUse& use : exposed_)
      if (const Facts& facts = facts_at(use.block_number); facts.first_use == use.use)
        use.use->reaching_defs = TDU_New_Array<TDEF>(facts.arrival_count);
    for (const auto& [facts, def] : arrivals_) facts->first_use->reaching_defs[--facts->arrival_count] = def;
    for (const FencedUse& use : exposed_)
      if (const TUSE* first = facts_at(use.block_number).first_use; first != use.use)
        set_reaching_defs(use.use, first->reaching_defs);
    exposed_.clear();
    arrivals_.clear();
    writing_blocks_.clear();
  }

 private:
  // A use that the fences may give other definitions: the read of a fence, or one that no definition in its block
  // came before.
  struct FencedUse {
    TUSE* use;
    const BBLOCK* block;
    int block_number;
    bool fence_read;
  };

  // A definition of a fenced temp.
  struct Writer {
    TDEF* def;
    const STAT* stat = nullptr;
    const BBLOCK* block = nullptr;
    int number = 0;  // once the records are numbered again
  };

  struct WriterList {
    TEMP* temp;
    int first, end;  // in writers_
  };

  struct Facts {
    int stamp = 0;  // the other fields hold for the temp of this stamp only
    bool live_in = false;
    TDEF* fence = nullptr;
    const STAT* last_writer = nullptr;  // of the temp: its definitions there leave the block
    const TDEF* arrived = nullptr;      // the last definition that the spreading brought
    TUSE* first_use = nullptr;          // exposed
    int arrival_count = 0;
  };

  Facts& facts_at(int block_number) {
    Facts& facts = blocks_[block_number];
    if (facts.stamp != temp_stamp_) facts = {temp_stamp_};
    return facts;
  }

  // A use names its temp through an operand of its operation: the walk over all uses asks ahead for the use, the
  // operand and the temp. The walk over the fenced temps' uses then asks for each one's statement and block, and for
  // the statement of its first definition. A filter tells the reads of fences by their statements' addresses.
  void note_exposed_uses(const std::vector<char>& fenced, Span<STAT* const> fences) {
    AddressFilter fence_stats;
    for (const STAT* fence : fences) fence_stats.add(fence);
    std::vector<std::pair<int, TUSE*>> found;  // by temp number
    walk_ahead<PREFETCH_SHORT_STEPS>(
        TDU_Walks_Outgrow_Caches(), TUSE_Set_Size(),
        [&](int at) {
          TUSE* use = TUSE_table[at];
          if (!use) return;
          if (const int temp = VALUE_As_Temp(use->value())->number; fenced[temp]) found.emplace_back(temp, use);
        },
        [](int ahead) { prefetch(TUSE_table[ahead]); },
        [](int ahead) {
          if (const TUSE* use = TUSE_table[ahead]) prefetch(use->slot);
        },
        [](int ahead) {
          // Its kind and its number may lie in two lines.
          if (const TUSE* use = TUSE_table[ahead]) {
            prefetch(use->value());
            prefetch(&static_cast<const TEMP*>(use->value())->number);
          }
        });
    walk_ahead(
        TDU_Walks_Outgrow_Caches(), found.size(),
        [&](int at) {
          const auto [temp, use] = found[at];
          const STAT* stat = use->stat;
          const bool fence_read = fence_stats.may_hold(stat) && stat->oper->is(OP_DERIV_FENCE);
          if (fence_read || was_exposed(use)) uses_of_.add(temp, {use, stat->bblock, stat->bblock->number, fence_read});
        },
        [&](int ahead) {
          const TUSE* use = found[ahead].second;
          prefetch(use->stat);
          prefetch(use->reaching_defs.data());
        },
        [&](int ahead) {
          const TUSE* use = found[ahead].second;
          prefetch(use->stat->bblock);
          if (!use->reaching_defs.empty()) prefetch(use->reaching_defs[0]);
        },
        [&](int ahead) {
          const TUSE* use = found[ahead].second;
          if (!use->reaching_defs.empty()) prefetch(use->reaching_defs[0]->stat);
        });
    uses_of_.group();
  }

  void note_writers(TEMP* temp) {
    const int first = writers_.size();
    for (TDEF* def : temp->defining_tdefs) writers_.push_back({def});
    writer_lists_.push_back({temp, first, int(writers_.size())});
  }

  // The statement and block of each definition, asked for a few definitions ahead.
  void note_writer_blocks() {
    walk_ahead(
        TDU_Walks_Outgrow_Caches(), writers_.size(),
        [&](int at) {
          Writer& writer = writers_[at];
          writer.stat = writer.def->stat;
          writer.block = writer.stat->bblock;
        },
        [&](int ahead) { prefetch(writers_[ahead].def); }, [&](int ahead) { prefetch(writers_[ahead].def->stat); },
        [&](int ahead) { prefetch(writers_[ahead].def->stat->bblock); });
  }

  // Most blocks write a temp once; the others are walked only between their writes.
  void note_last_writers(Span<const Writer> writers) {
    for (const Writer& writer : writers) {
      Facts& facts = facts_at(writer.block->number);
      if (!facts.last_writer) writing_blocks_.push_back(writer.block);
      if (!facts.last_writer || comes_last(facts, writer.stat)) facts.last_writer = writer.stat;
    }
  }

  // Whether a writer of the temp comes after the last writer of its block found so far. A fence stands before every
  // other statement of its header, so a header that also writes the temp elsewhere is not walked from its fence on.
  static bool comes_last(const Facts& facts, const STAT* writer) {
    const STAT* fence = facts.fence ? facts.fence->stat : nullptr;
    if (writer == fence) return false;
    return facts.last_writer == fence || STAT_Is_After(facts.last_writer, writer);
  }

  // Before the fences, as the use's definitions tell: one that an earlier statement of its block wrote is reached by
  // that statement's definitions alone.
  static bool was_exposed(const TUSE* use) {
    if (use->reaching_defs.empty()) return true;
    const STAT* writer = use->reaching_defs[0]->stat;
    return writer->bblock != use->stat->bblock || !STAT_Is_After(writer, use->stat);
  }

  // The blocks from whose start one with exposed uses is reached without a write of the temp on the way.
  void mark_live_blocks() {
    for (const FencedUse& use : exposed_)
      if (Facts& facts = facts_at(use.block_number); !std::exchange(facts.live_in, true)) work_.push_back(use.block);
    while (!work_.empty()) {
      const BBLOCK* block = work_.back();
      work_.pop_back();
      for (const BBLOCK* pred : block->preds) {
        Facts& facts = facts_at(pred->number);
        if (facts.last_writer || std::exchange(facts.live_in, true)) continue;
        work_.push_back(pred);
      }
    }
  }

  void spread(TDEF* def, const BBLOCK* from) {
    work_.push_back(from);
    while (!work_.empty()) {
      const BBLOCK* block = work_.back();
      work_.pop_back();
      for (const BBLOCK* succ : block->succs) {
        Facts& facts = facts_at(succ->number);
        if (!facts.live_in || std::exchange(facts.arrived, def) == def) continue;
        if (facts.first_use) {
          arrivals_.emplace_back(&facts, def);
          ++facts.arrival_count;
        }
        if (!facts.last_writer) work_.push_back(succ);
      }
    }
  }

  static void set_reaching_defs(TUSE* use, Span<TDEF* const> defs) {
    use->reaching_defs = TDU_New_Array<TDEF>(defs.size());
    std::copy(defs.begin(), defs.end(), use->reaching_defs.begin());
  }

  std::vector<Facts> blocks_;        // by block number
  GroupedLists<FencedUse> uses_of_;  // by temp number, for the fenced temps
  std::vector<Writer> writers_;      // of the fenced temps, temp by temp
  std::vector<WriterList> writer_lists_;
  int settled_ = 0;  // of the writer lists
  int temp_stamp_ = 0;
  std::vector<FencedUse> exposed_;  // of the temp in hand
  std::vector<std::pair<Facts*, TDEF*>> arrivals_;
  std::vector<const BBLOCK*> writing_blocks_, work_;
};

STAT* insert_fence(BBLOCK* header, TEMP* temp, const STAT* definer) {
  OPER* fence = OPER_Create_At_Stat(OP_DERIV_FENCE, definer);
  fence->dest() = temp;
  return BBLOCK_Prepend_Stat(header, new_stat(fence));
}

// Gives the fences records, links the uses whose definitions they change, and numbers the records as a build would.
// The uses that each definition reaches are mended too, where they are at hand. A header with two fences of one temp
// is left to a build.
bool add_fences_to_records(std::vector<STAT*> fences) {
  auto place = [](const STAT* fence) { return std::make_pair(fenced_temp(fence)->number, fence->bblock->number); };
  std::sort(fences.begin(), fences.end(), [&](const STAT* a, const STAT* b) { return place(a) < place(b); });
  auto same_place = [&](const STAT* a, const STAT* b) { return place(a) == place(b); };
  if (std::adjacent_find(fences.begin(), fences.end(), same_place) != fences.end()) return false;
  auto by_temp = [](const STAT* a, const STAT* b) { return fenced_temp(a)->number < fenced_temp(b)->number; };

  for (STAT* fence : fences) {
    STAT_Create_Tdefs_And_Tuses(fence);
    LIST_Push(fenced_temp(fence)->defining_tdefs, fence->tdefs[0], TDEF_defining_list_pool);
  }
  FencedReach reach(fences);
  TDU_Relinked_Uses relinked;
  for (auto first = fences.begin(); first != fences.end();) {
    const auto end = std::upper_bound(first, fences.end(), *first, by_temp);
    reach.settle(fenced_temp(*first), {&*first, size_t(end - first)}, relinked);
    first = end;
  }
  TDU_Restore_Build_Order_After_Added(fences, relinked.uses());
  if (phase_info_valid(INFO_TUSE_Compute_Reaching_Tuses)) relinked.mend_reached_uses();

  reach.order_defining_lists();
  return true;
}

// The fences of the routine, in the order of a walk over its blocks by number, each block's statements in order. The
// vectoriser copies blocks around them, so a fence may stand anywhere: every statement is looked at, by number, which
// lets the walk ask for statements and operations ahead, where following each block's links would wait on memory at
// nearly every statement. Only the few blocks that hold fences are then walked, for the order. A fence that no block
// holds is none of the routine's.
std::vector<STAT*> routine_fences() {
  std::vector<STAT*> found;
  walk_ahead<PREFETCH_SHORT_STEPS>(
      TDU_Walks_Outgrow_Caches(), STAT_Count(),
      [&](int at) {
        if (STAT* stat = STAT_table[at]; stat && stat->oper->is(OP_DERIV_FENCE)) found.push_back(stat);
      },
      [](int ahead) { prefetch(STAT_table[ahead]); },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) prefetch(stat->oper);
      });
  auto in_routine_block = [](const STAT* stat) {
    return stat->bblock && BBLOCK_Get(stat->bblock->number) == stat->bblock;
  };
  found.erase(std::remove_if(found.begin(), found.end(), [&](const STAT* stat) { return !in_routine_block(stat); }),
              found.end());
  std::sort(found.begin(), found.end(),
            [](const STAT* a, const STAT* b) { return a->bblock->number < b->bblock->number; });

  std::vector<STAT*> fences;
  for (auto first = found.begin(); first != found.end();) {
    const BBLOCK* block = (*first)->bblock;
    const auto end = std::find_if(first, found.end(), [&](const STAT* stat) { return stat->bblock != block; });
    // A block's fences come first in it, unless the vectoriser has put others before them.
    auto left = end - first;
    for (STAT* stat : block->stats()) {
      if (left == 0) break;
      if (std::find(first, end, stat) == end) continue;
      fences.push_back(stat);
      left--;
    }
    first = end;
  }
  return fences;
}

}  // namespace

void DERIVOP_Insert_Fences() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);

  // Only the loops' blocks can need a fence. Their statements are gathered before the walk, which then asks for
  // memory ahead: following each block's links, it would wait on memory at nearly every statement of a long routine.
  // The blocks of one loop come in number order, one loop after the other, so a block of nested loops comes once for
  // each.
  std::vector<const QLOOP*> loops;
  std::vector<BBLOCK*> blocks;
  std::vector<int> loop_ends;  // in the blocks
  for (const QLOOP* loop : routine_qloops()) {
    for (BBLOCK* block : loop->blocks()) blocks.push_back(block);
    loops.push_back(loop);
    loop_ends.push_back(int(blocks.size()));
  }
  const BlockOrder order(std::move(blocks));

  std::vector<const QLOOP*> last_seen_in(TEMP_Count());
  std::vector<int> fences_put_in(BBLOCK_Count());  // by block number
  std::vector<STAT*> fences;
  int index = 0;
  for (size_t number = 0; number < loops.size(); number++) {
    const QLOOP* loop = loops[number];
    auto look_at = [&](const STAT* stat) {
      for (VALUE* value : stat->oper->defs()) {
        TEMP* temp = VALUE_As_Temp(value);
        if (std::exchange(last_seen_in[temp->number], loop) == loop) continue;
        if (!TEMP_Set_Member(loop->header->live_temps_in, temp)) continue;
        fences.push_back(insert_fence(loop->header, temp, stat));
        fences_put_in[loop->header->number]++;
      }
    };
    for (; index < loop_ends[number]; index++) {
      // A header given fences before the walk reaches it has them in front of its gathered statements.
      const BBLOCK* block = order.block(index);
      const STAT* fence = block->first_stat;
      for (int count = fences_put_in[block->number]; count > 0; count--, fence = fence->next) look_at(fence);
      for (int at = order.begin(index); at < order.end(index); at++) {
        order.ask_ahead(at, false);
        look_at(order.stat(at));
      }
    }
  }
  // What nothing changed stays as it was built.
  if (fences.empty()) return;
  const bool keeping_records =
      phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) && phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  if (!keeping_records) return invalidate_all_but_live_temps();
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  if (!add_fences_to_records(fences)) return invalidate_all_but_live_temps();
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
}

void DERIVOP_Remove_Fences() {
  const std::vector<STAT*> fences = routine_fences();
  if (fences.empty()) return;
  if (!DERIVOP_keep_live_temps) invalidate_phase_info(INFO_LT_Compute);

  // Records at hand have the fences in them: inserting the fences either edits the records or drops them. Where the
  // next phase reads them, updating them costs less than building them again.
  const bool keeping_records =
      phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) && phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  if (keeping_records) {
    drop_from_defining_lists(fences);
    bypass_fences(fences);
  }
  for (STAT* fence : fences) STAT_Remove(fence);
  if (!keeping_records) return invalidate_all_but_live_temps();

  // The sets of available definitions are over the numbers that closing the gaps changed.
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
}
