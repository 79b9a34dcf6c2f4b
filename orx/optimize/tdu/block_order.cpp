#include "tdu/block_order.h"

#include <algorithm>
#include <utility>

#include "util/small_vector.h"

namespace {

std::vector<BBLOCK*> all_blocks() {
  std::vector<BBLOCK*> blocks;
  blocks.reserve(BBLOCK_table.count);
  for (BBLOCK* block : BBLOCK_table) blocks.push_back(block);
  return blocks;
}

}  // namespace

BlockOrder::BlockOrder() : BlockOrder(all_blocks()) {}

BlockOrder::BlockOrder(std::vector<BBLOCK*> blocks) : blocks_(std::move(blocks)) {
  ends_.reserve(blocks_.size());
  stats_.reserve(STAT_table.count);
  if (!ask_) {
    for (const BBLOCK* block : blocks_) {
      for (STAT* stat : block->stats()) stats_.push_back(stat);
      ends_.push_back(int(stats_.size()));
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
  const size_t count = blocks_.size();
  for (size_t first = 0; first < count; first += lanes) {
    for (size_t ahead = first + lanes; ahead < std::min(first + 3 * lanes, count); ahead++) {
      if (ahead >= first + 2 * lanes) {
        prefetch(blocks_[ahead]);
      } else {
        prefetch(blocks_[ahead]->first_stat);
        prefetch(blocks_[ahead]->last_stat);
      }
    }
    const int used = int(std::min(count - first, size_t(lanes)));
    for (int at = 0; at < used; at++) lane[at].front = blocks_[first + at]->first_stat;
    for (int at = 0; at < used; at++) lane[at].back = blocks_[first + at]->last_stat;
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
      stats_.insert(stats_.end(), walk.from_front.begin(), walk.from_front.end());
      for (int back = int(walk.from_back.size()) - 1; back >= 0; back--) stats_.push_back(walk.from_back[back]);
      ends_.push_back(int(stats_.size()));
      walk.from_front.clear();
      walk.from_back.clear();
    }
  }
}
