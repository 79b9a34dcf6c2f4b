#include "tdu/block_order.h"

#include <algorithm>
#include <utility>

#include "option/settings.h"
#include "util/fatal.h"
#include "util/small_vector.h"

struct BlockGathering {
  std::vector<BBLOCK*> blocks;
  std::vector<int> ends;  // of each block's statements
  std::vector<STAT*> stats;
  // For the whole routine, what a later gathering takes from this one: the count of layout edits, and for a long
  // routine the blocks' numbers then.
  std::vector<int> numbers;
  uint64_t edits = 0;

  int begin(int index) const { return index ? ends[index - 1] : 0; }
  bool same_walk(const BlockGathering& other) const {
    return blocks == other.blocks && ends == other.ends && stats == other.stats;
  }
};

namespace {

// The whole routine's last gathering. The phases in a row that walk the statements without moving any (the def/use
// records, reaching definitions, live temps, dead-code removal that finds nothing) share it, and one after a few edits
// follows the links of the blocks edited only.
std::shared_ptr<const BlockGathering> kept;

// Appends the statements of the blocks, block by block, to `stats`, and each block's end to `ends`.
void follow_links(Span<BBLOCK* const> blocks, std::vector<STAT*>& stats, std::vector<int>& ends) {
  if (!TDU_Walks_Outgrow_Caches()) {
    for (const BBLOCK* block : blocks) {
      for (STAT* stat : block->stats()) stats.push_back(stat);
      ends.push_back(int(stats.size()));
    }
    return;
  }

  // A statement names the next only once it has arrived, so a block's statements come one miss after another.
  // Several blocks are followed at once, each from both ends, a link of each in turn: their misses overlap.
  constexpr int lanes = 8;
  struct Lane {
    STAT* front = nullptr;
    STAT* back = nullptr;
    SmallVector<STAT*, 8> from_front, from_back;
  } lane[lanes];
  const size_t count = blocks.size();
  for (size_t first = 0; first < count; first += lanes) {
    for (size_t ahead = first + lanes; ahead < std::min(first + 3 * lanes, count); ahead++) {
      if (ahead >= first + 2 * lanes) {
        prefetch(blocks[ahead]);
      } else {
        prefetch(blocks[ahead]->first_stat);
        prefetch(blocks[ahead]->last_stat);
      }
    }
    const int used = int(std::min(count - first, size_t(lanes)));
    for (int at = 0; at < used; at++) lane[at].front = blocks[first + at]->first_stat;
    for (int at = 0; at < used; at++) lane[at].back = blocks[first + at]->last_stat;
    for (bool more = true; more;) {
      more = false;
      for (int at = 0; at < used; at++) {
        Lane& walk = lane[at];
        if (!walk.front) continue;
        more = true;
        walk.from_front.push_back(walk.front);
        if (walk.front == walk.back) {
          walk.front = nullptr;
          continue;
        }
        walk.from_back.push_back(walk.back);
        if (walk.front->next == walk.back) {
          walk.front = nullptr;
          continue;
        }
        walk.front = walk.front->next;
        walk.back = walk.back->prev;
      }
    }
    for (int at = 0; at < used; at++) {
      Lane& walk = lane[at];
      stats.insert(stats.end(), walk.from_front.begin(), walk.from_front.end());
      for (int back = int(walk.from_back.size()) - 1; back >= 0; back--) stats.push_back(walk.from_back[back]);
      ends.push_back(int(stats.size()));
      walk.from_front.clear();
      walk.from_back.clear();
    }
  }
}

std::shared_ptr<BlockGathering> gather(std::vector<BBLOCK*> blocks) {
  auto gathered = std::make_shared<BlockGathering>();
  gathered->blocks = std::move(blocks);
  gathered->ends.reserve(gathered->blocks.size());
  gathered->stats.reserve(STAT_table.count);
  follow_links(gathered->blocks, gathered->stats, gathered->ends);
  return gathered;
}

// Gathers the routine again, by block number, from the last gathering: a block that no edit has touched since then
// has the statements that it had, and these are copied from there, in one run through memory, instead of being
// reached link by link. Only the blocks edited or added have their links followed. The links of a routine that the
// caches hold are followed again, which costs less than sorting out what to copy.
std::shared_ptr<const BlockGathering> gather_routine(const BlockGathering* last) {
  if (!TDU_Walks_Outgrow_Caches()) {
    std::shared_ptr<BlockGathering> gathered = gather(existing_bblocks());
    gathered->edits = STAT_Layout_Edits();
    return gathered;
  }
  auto gathered = std::make_shared<BlockGathering>();
  std::vector<BBLOCK*>& blocks = gathered->blocks;
  gathered->edits = STAT_Layout_Edits();
  blocks.reserve(BBLOCK_table.count);
  gathered->numbers.reserve(BBLOCK_table.count);
  // By block, the index of its statements in the last gathering, or -1 if its links are to be followed.
  std::vector<int> kept_from;
  kept_from.reserve(BBLOCK_table.count);
  std::vector<BBLOCK*> edited;
  const int last_blocks = last ? int(last->numbers.size()) : 0;
  for (int number = 0, index = 0; number < BBLOCK_Count(); number++) {
    BBLOCK* block = BBLOCK_table[number];
    if (!block) continue;
    blocks.push_back(block);
    gathered->numbers.push_back(number);
    while (index < last_blocks && last->numbers[index] < number) index++;
    if (index < last_blocks && last->numbers[index] == number && last->blocks[index] == block &&
        BBLOCK_Layout_Stamp(number) <= last->edits) {
      kept_from.push_back(index);
    } else {
      kept_from.push_back(-1);
      edited.push_back(block);
    }
  }

  std::vector<STAT*>& stats = gathered->stats;
  std::vector<int>& ends = gathered->ends;
  ends.reserve(blocks.size());
  stats.reserve(STAT_table.count);
  if (int(edited.size()) == int(blocks.size())) {
    follow_links(blocks, stats, ends);
    return gathered;
  }
  std::vector<STAT*> followed;
  std::vector<int> followed_ends;
  follow_links(edited, followed, followed_ends);
  const int count = int(blocks.size());
  for (int index = 0, next_followed = 0; index < count;) {
    if (kept_from[index] < 0) {
      const int begin = next_followed ? followed_ends[next_followed - 1] : 0;
      stats.insert(stats.end(), followed.begin() + begin, followed.begin() + followed_ends[next_followed]);
      ends.push_back(int(stats.size()));
      next_followed++;
      index++;
      continue;
    }
    // Blocks kept in a row lay in a row before as well, and their statements come over in one copy.
    const int from = kept_from[index];
    int to = from;
    for (index++; index < count && kept_from[index] == to + 1; index++) to++;
    const int shift = int(stats.size()) - last->begin(from);
    stats.insert(stats.end(), last->stats.begin() + last->begin(from), last->stats.begin() + last->ends[to]);
    for (int block = from; block <= to; block++) ends.push_back(last->ends[block] + shift);
  }
  return gathered;
}

std::shared_ptr<const BlockGathering> routine_gathering() {
  if (!kept || kept->edits != STAT_Layout_Edits()) kept = gather_routine(kept.get());
  // As the kept analyses are: what is handed out, kept or mended, must be what gathering now gives.
  if (P2OPT_verify_kept_analyses && !gather_routine(nullptr)->same_walk(*kept))
    internal_error("The statements gathered block by block and kept differ from those gathered again.");
  return kept;
}

}  // namespace

void TDU_Forget_Block_Order() { kept.reset(); }

BlockOrder::BlockOrder() : BlockOrder(routine_gathering()) {}

BlockOrder::BlockOrder(std::vector<BBLOCK*> blocks) : BlockOrder(gather(std::move(blocks))) {}

BlockOrder::BlockOrder(std::shared_ptr<const BlockGathering> gathered)
    : gathered_(std::move(gathered)), blocks_(gathered_->blocks), ends_(gathered_->ends), stats_(gathered_->stats) {}
