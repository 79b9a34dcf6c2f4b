#include "p2dcr/needed_stats.h"

#include <utility>

#include "const/value.h"
#include "p2dcr/dcr.h"

namespace {

TEMP* temp_of(VALUE* value) { return VALUE_Is_Temp(value) ? VALUE_As_Temp(value) : nullptr; }

}  // namespace

// Fibonacci hashing: the top bits of the product depend on all bits of the key.
size_t NeededStats::PairTable::place_of(uint64_t key) const {
  constexpr uint64_t golden = 0x9e3779b97f4a7c15;
  const size_t mask = entries_.size() - 1;
  size_t place = size_t((key * golden) >> (64 - place_bits_));
  while (entries_[place].key != 0 && entries_[place].key != key) place = (place + 1) & mask;
  return place;
}

void NeededStats::PairTable::reserve(size_t pairs) {
  int bits = 6;
  while (size_t(1) << bits < 2 * pairs) ++bits;
  if (bits <= place_bits_) return;
  std::vector<Pair> old(size_t(1) << bits);
  old.swap(entries_);
  place_bits_ = bits;
  for (const Pair& pair : old)
    if (pair.key != 0) entries_[place_of(pair.key)] = pair;
}

NeededStats::Pair& NeededStats::PairTable::at(int temp, int block) {
  const uint64_t key = key_of(temp, block);
  size_t place = place_of(key);
  if (entries_[place].key == key) return entries_[place];
  if (2 * (count_ + 1) > entries_.size()) {
    reserve(2 * (count_ + 1));
    place = place_of(key);
  }
  ++count_;
  entries_[place].key = key;
  return entries_[place];
}

// One walk over the blocks settles the uses that a definition in their own block reaches, and notes the last
// definition of each temp in each block: the one that reaches past it.
NeededStats::NeededStats()
    : uses_of_stat_(STAT_Count()),
      preds_(BBLOCK_Count()),
      temps_written_last_(STAT_Count()),
      named_temps_(TEMP_Count()),
      writer_blocks_(TEMP_Count()) {
  std::vector<const STAT*> last_writer(TEMP_Count());
  std::vector<int> written;  // the temps that the block defines, once each
  std::vector<std::pair<int, int>> last_writers;  // by temp and block, beside writers_
  // A statement has a use or two and a definition or none: room for one of each per statement spares the lists
  // nearly all of their regrowths.
  uses_.reserve(STAT_Count());
  writers_.reserve(STAT_Count());
  last_writers.reserve(STAT_Count());
  for (const BBLOCK* block : BBLOCK_table) {
    for (const BBLOCK* pred : block->preds) preds_.add(block->number, pred->number);
    for (const STAT* stat : block->stats()) {
      UseRange& range = uses_of_stat_[stat->number];
      range.first = int(uses_.size());
      for (VALUE* value : stat->oper->uses()) {
        const TEMP* temp = temp_of(value);
        if (!temp) continue;
        named_temps_[temp->number] = true;
        const STAT* writer = last_writer[temp->number];
        uses_.push_back({writer && writer->bblock == block ? writer : nullptr, temp->number, block->number});
      }
      range.end = int(uses_.size());
      for (VALUE* value : stat->oper->defs()) {
        const TEMP* temp = temp_of(value);
        if (!temp) continue;
        named_temps_[temp->number] = true;
        const STAT*& writer = last_writer[temp->number];
        if (!writer || writer->bblock != block) written.push_back(temp->number);
        writer = stat;
      }
    }
    for (const int temp : written) {
      last_writers.push_back({temp, block->number});
      writers_.push_back(last_writer[temp]);
      temps_written_last_.add(last_writer[temp]->number, temp);
      ++writer_blocks_[temp];
    }
    written.clear();
  }
  preds_.group();
  temps_written_last_.group();
  // A marking meets about as many more pairs as there are uses.
  pairs_.reserve(writers_.size() + uses_.size());
  for (size_t at = 0; at < writers_.size(); at++)
    pairs_.at(last_writers[at].first, last_writers[at].second).last_writer = int(at);
}

void NeededStats::mark(const STAT* stat) {
  if (STAT_Set_Contains(needed_, stat)) return;
  STAT_Set_Add(needed_, stat);
  stat_work_.push_back(stat);
  for (const int temp : temps_written_last_[stat->number]) --unneeded_writers_[temp];
}

void NeededStats::enter(int temp, int block) {
  if (unneeded_writers_[temp] == 0) return;
  if (std::exchange(pairs_.at(temp, block).entered, marking_) != marking_) entry_work_.push_back({temp, block});
}

// What arrives at the start of a block is, from each predecessor, its last definition of the temp, or else what
// arrives at the predecessor's start.
int NeededStats::mark_from_essentials(bit_set* needed) {
  needed_ = needed;
  ++marking_;
  unneeded_writers_ = writer_blocks_;
  int in_routine = 0;
  for (const STAT* stat : routine_stats()) {
    ++in_routine;
    if (DCR_Is_Essential(stat)) mark(stat);
  }
  while (!stat_work_.empty() || !entry_work_.empty()) {
    if (!stat_work_.empty()) {
      const STAT* stat = stat_work_.back();
      stat_work_.pop_back();
      const UseRange range = uses_of_stat_[stat->number];
      for (int at = range.first; at < range.end; at++) {
        const Use& use = uses_[at];
        if (use.local_writer)
          mark(use.local_writer);
        else
          enter(use.temp, use.block);
      }
      continue;
    }
    const auto [temp, block] = entry_work_.back();
    entry_work_.pop_back();
    for (const int pred : preds_[block]) {
      if (unneeded_writers_[temp] == 0) break;
      Pair& pair = pairs_.at(temp, pred);
      if (pair.last_writer >= 0)
        mark(writers_[pair.last_writer]);
      else if (std::exchange(pair.entered, marking_) != marking_)
        entry_work_.push_back({temp, pred});
    }
  }
  return in_routine;
}
