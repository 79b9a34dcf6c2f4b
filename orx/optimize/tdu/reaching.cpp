// Finds the definitions that reach each use of a temp, and the uses that each definition reaches.
//
// Most uses follow a definition in their own block. The others are settled one temp at a time, over just the blocks in
// which that temp is live, so no set of all definitions is ever kept for a block.
//
// A block that the entry does not reach takes nothing in from its predecessors, and passes on only what it defines
// itself: its uses read no definition of another block, and none goes through it.

#include <algorithm>
#include <limits>
#include <vector>

#include "il/dominators.h"
#include "optimize_phases.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
#include "util/grouped_lists.h"
#include "util/prefetch.h"
#include "util/small_vector.h"

namespace {

// A use with the number of its block, found on the walk over the blocks: the walks over a temp's uses and writers
// then go to the blocks' facts straight, rather than through records scattered over the routine.
struct ExposedUse {
  TUSE* use;
  int block;
};

// A block's last definition of a temp, which reaches past the block, by number.
struct LeavingDef {
  int def;
  int block;
};

// What the blocks show of each temp to each other, by temp number. The walks over a temp then read neither its
// record nor its list of definitions.
struct Exposures {
  explicit Exposures(int temps) : uses(temps), leaving_defs(temps) {}
  GroupedLists<ExposedUse> uses;          // read before their block defines the temp
  GroupedLists<LeavingDef> leaving_defs;  // in the order of the blocks
};

// A definition met on the walk over a block, with what the second look at it needs.
struct BlockDef {
  const STAT* stat;
  int def;
  int temp;
};

void set_reaching_defs(TUSE* use, Span<TDEF* const> defs) {
  use->reaching_defs = TDU_New_Array<TDEF>(defs.size());
  std::copy(defs.begin(), defs.end(), use->reaching_defs.begin());
}

// Settles the uses that a definition in their block reaches, and returns the rest by temp number.
Exposures link_within_blocks() {
  Exposures exposures(TEMP_Count());
  std::vector<STAT*> last_writer(TEMP_Count());
  SmallVector<TDEF*, 4> defs;  // of the one writer, so a few
  std::vector<BlockDef> block_defs;

  const BlockOrder order;
  for (int index = 0, at = 0; index < order.blocks(); index++) {
    const BBLOCK* block = order.block(index);
    block_defs.clear();
    for (; at < order.end(index); at++) {
      order.ask_ahead(at, true);
      STAT* stat = order.stat(at);
      for (TUSE* use : stat->tuses) {
        const int temp = VALUE_As_Temp(use->value())->number;
        const STAT* writer = last_writer[temp];
        if (!writer || writer->bblock != block) {
          exposures.uses.add(temp, {use, block->number});
          continue;
        }
        defs.clear();
        for (TDEF* def : writer->tdefs)
          if (def->value() == use->value()) defs.insert(defs.begin(), def);
        set_reaching_defs(use, defs);
      }
      for (const TDEF* def : stat->tdefs) {
        const int temp = VALUE_As_Temp(def->value())->number;
        last_writer[temp] = stat;
        block_defs.push_back({stat, def->number, temp});
      }
    }
    // Kept from the walk, which a long block has pushed out of the caches by its end.
    for (const auto [stat, def, temp] : block_defs)
      if (last_writer[temp] == stat) exposures.leaving_defs.add(temp, {def, block->number});
  }
  exposures.uses.group();
  exposures.leaving_defs.group();
  return exposures;
}

// The flow graph is walked once per temp; block numbers in two flat arrays keep those walks off the blocks themselves.
class GlobalReach {
 public:
  GlobalReach() {
    // A walk puts each block on the work list once at most.
    work_.reserve(BBLOCK_Count());
    for (const BBLOCK* block : dfo_bblocks()) reached_[block->number] = true;
    // Both from the edges out of each block, so that only the record of one end of an edge is read for its number:
    // on a long routine, each block's predecessors and successors lie apart from it. The walks over them only mark
    // blocks, which does not depend on the order of a block's predecessors.
    for (const BBLOCK* block : BBLOCK_table) {
      for (const BBLOCK* succ : block->succs) {
        const int number = succ->number;
        preds_.add(number, block->number);
        succs_.add(block->number, number);
      }
    }
    preds_.group();
    succs_.group();
  }

  void link(int temp, const Exposures& exposures) {
    reached_uses_.clear();
    for (const ExposedUse& exposed : exposures.uses[temp]) {
      if (reached_[exposed.block])
        reached_uses_.push_back(exposed);
      else
        exposed.use->reaching_defs = {};
    }
    const Span<const ExposedUse> uses = reached_uses_;
    // Spread in the order of the temp's list of definitions, descending by number, so that each use's definitions
    // come out in that order.
    leaving_.assign(exposures.leaving_defs[temp].begin(), exposures.leaving_defs[temp].end());
    std::sort(leaving_.begin(), leaving_.end(),
              [](const LeavingDef& a, const LeavingDef& b) { return a.def > b.def; });
    for (const LeavingDef& leaving : leaving_) facts(leaving.block) = BlockFacts::fresh(temp, true);
    mark_live_blocks(temp, uses);
    for (const auto [def, block] : leaving_) spread(temp, TDEF_table[def], block);

    // The first exposed use of a block gathers what arrives there, and the others copy from it. Its array is kept
    // with the block's facts too, which spares reading the use's record again for each definition and other use.
    for (const auto [use, number] : uses)
      if (BlockFacts& block = facts(number); block.first_use == use)
        block.arrived = use->reaching_defs = TDU_New_Array<TDEF>(block.arrival_count);
    for (; !arrivals_.empty(); arrivals_.pop_back()) {
      const auto [block, def] = arrivals_.back();
      block->arrived[--block->arrival_count] = def;
    }
    for (const auto [use, number] : uses)
      if (const BlockFacts& block = facts(number); block.first_use != use) set_reaching_defs(use, block.arrived);
  }

 private:
  struct BlockFacts {
    int temp = -1;  // the other fields hold only for the temp of this number
    bool writes = false;
    bool live_in = false;
    int arrival_count = 0;
    TUSE* first_use = nullptr;
    Span<TDEF*> arrived;  // the reaching definitions of the first use
    const TDEF* visited_by = nullptr;

    // The facts of a block that the walk of `temp` has not yet been to, or that defines it.
    static BlockFacts fresh(int temp, bool writes = false) {
      BlockFacts facts;
      facts.temp = temp;
      facts.writes = writes;
      return facts;
    }
  };

  BlockFacts& facts(int block) { return facts_[block]; }

  void mark_live_in(int temp, int block) {
    if (facts(block).temp != temp) facts(block) = BlockFacts::fresh(temp);
    if (!std::exchange(facts(block).live_in, true)) work_.push_back(block);
  }

  void mark_live_blocks(int temp, Span<const ExposedUse> uses) {
    for (const auto [use, block] : uses) {
      mark_live_in(temp, block);
      if (!facts(block).first_use) facts(block).first_use = use;
    }
    // Predecessors as mark_live_in marks them, but for one that defines the temp: what arrives there goes no further.
    while (!work_.empty()) {
      for (const int pred : preds_[take_work()]) {
        BlockFacts& reached = facts(pred);
        if (!reached_[pred]) continue;
        if (reached.temp != temp)
          reached = BlockFacts::fresh(temp);
        else if (reached.writes || reached.live_in)
          continue;
        reached.live_in = true;
        work_.push_back(pred);
      }
    }
  }

  void spread(int temp, TDEF* def, int block) {
    work_.push_back(block);
    while (!work_.empty()) {
      for (const int succ : succs_[take_work()]) {
        BlockFacts& reached = facts(succ);
        if (reached.temp != temp || !reached.live_in || std::exchange(reached.visited_by, def) == def) continue;
        if (reached.first_use) {
          arrivals_.push_back({&reached, def});
          ++reached.arrival_count;
        }
        if (!reached.writes) work_.push_back(succ);
      }
    }
  }

  int take_work() {
    const int block = work_.back();
    work_.pop_back();
    return block;
  }

  std::vector<BlockFacts> facts_{size_t(BBLOCK_Count())};
  std::vector<std::pair<BlockFacts*, TDEF*>> arrivals_;
  std::vector<int> work_;
  std::vector<LeavingDef> leaving_;  // of the temp being linked
  std::vector<ExposedUse> reached_uses_;  // of the temp being linked, in blocks that the entry reaches
  std::vector<char> reached_ = std::vector<char>(BBLOCK_Count());  // by block number
  GroupedLists<int> preds_{BBLOCK_Count()}, succs_{BBLOCK_Count()};
};

}  // namespace

void TDEF_Compute_Reaching_Tdefs() {
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);

  const Exposures exposures = link_within_blocks();
  GlobalReach reach;
  // By number, so that the many temps that no block reads before writing are passed over without their records. The
  // records of the uses that the walk of a temp gives their definitions are asked for a few temps ahead.
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), TEMP_Count(),
      [&](int number) {
        if (temp_table[number] && !exposures.uses[number].empty()) reach.link(number, exposures);
      },
      [&](int ahead) {
        for (const ExposedUse& exposed : exposures.uses[ahead]) prefetch_for_write(exposed.use);
      });
}

void TUSE_Compute_Reaching_Tuses() {
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);

  // The definitions of each use by number, use after use, the last of each use stored complemented and a use that
  // none reaches as one `unreached`. The second walk then reads no record of a use, which on a long routine the first
  // has pushed out of the caches by its end, and no record of a definition but to fill its array. The first walk asks
  // for the records a few uses ahead.
  constexpr int unreached = ~std::numeric_limits<int>::max();
  std::vector<int> counts(TDEF_Set_Size());
  std::vector<int> reaching;
  reaching.reserve(TUSE_table.count);
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), TUSE_Set_Size(),
      [&](int at) {
        const TUSE* use = TUSE_table[at];
        if (!use) return;
        if (use->reaching_defs.empty()) return reaching.push_back(unreached);
        for (const TDEF* def : use->reaching_defs) {
          ++counts[def->number];
          reaching.push_back(def->number);
        }
        reaching.back() = ~reaching.back();
      },
      [](int ahead) { prefetch(TUSE_table[ahead]); },
      [](int ahead) {
        if (const TUSE* use = TUSE_table[ahead]) prefetch(use->reaching_defs.data());
      },
      [](int ahead) {
        if (const TUSE* use = TUSE_table[ahead])
          for (const TDEF* def : use->reaching_defs) prefetch(def);
      });

  std::vector<TUSE**> filled(TDEF_Set_Size());
  for (TDEF* def : TDEF_table) {
    def->reached_uses = TDU_New_Array<TUSE>(counts[def->number]);
    filled[def->number] = def->reached_uses.data();
  }
  const int* next = reaching.data();
  for (TUSE* use : TUSE_table) {
    if (*next == unreached) {
      next++;
      continue;
    }
    for (bool last = false; !last; next++) {
      last = *next < 0;
      *filled[last ? ~*next : *next]++ = use;
    }
  }
}
