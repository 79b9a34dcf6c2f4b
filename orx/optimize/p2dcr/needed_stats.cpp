#include "p2dcr/needed_stats.h"

#include <algorithm>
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

// One walk over the blocks settles the uses that a definition in their own block reaches, notes the last definition
// of each temp in each block (the one that reaches past it), and tells the essential statements: each statement's
// operation is read here once, for all that the marking needs of it. The walk goes by the gathered order and asks
// for each statement's operation and operands some statements ahead: the essential test branches on what the
// operation and its destination hold, and without them on their way a long routine would wait for the statement,
// then its operation, then its destination, one after the other at every statement.
NeededStats::NeededStats(const BlockOrder& order)
    : uses_of_stat_(STAT_Count()),
      writers_of_block_(BBLOCK_Count()),
      preds_(BBLOCK_Count()),
      temps_written_last_(STAT_Count()),
      temp_references_(TEMP_Count()),
      writer_blocks_(TEMP_Count()) {
  // By temp number, the last statement of the block in hand that defines it; emptied again at the block's end, so
  // that telling a local writer needs no look at the writer's record.
  std::vector<int> last_writer(TEMP_Count(), -1);
  std::vector<int> written;  // the temps that the block defines, once each
  // A statement has a use or two and a definition or none: room for one of each per statement spares the lists
  // nearly all of their regrowths.
  uses_.reserve(STAT_Count());
  writers_.reserve(STAT_Count());
  // The predecessors are reached through the block, a list cell each and their own records: asked for some blocks
  // ahead as well, since the statements' records crowd them out of the caches between one block and the next.
  const bool ask = TDU_Walks_Outgrow_Caches();
  for (int index = 0, at = 0; index < order.blocks(); index++) {
    if (ask)
      prefetch_ahead(
          index, order.blocks(), [&](int ahead) { prefetch(order.block(ahead)); },
          [&](int ahead) { prefetch(order.block(ahead)->preds.head); },
          [&](int ahead) {
            for (const BBLOCK* pred : order.block(ahead)->preds) prefetch(pred);
          });
    const BBLOCK* block = order.block(index);
    for (const BBLOCK* pred : block->preds) preds_.add(block->number, pred->number);
    for (; at < order.end(index); at++) {
      order.ask_ahead(at, false);
      const STAT* stat = order.stat(at);
      ++routine_stats_;
      if (DCR_Is_Essential(stat)) essentials_.push_back(stat->number);
      Range& range = uses_of_stat_[stat->number];
      range.first = int(uses_.size());
      for (VALUE* value : stat->oper->uses()) {
        const TEMP* temp = temp_of(value);
        if (!temp) continue;
        ++temp_references_[temp->number];
        uses_.push_back({last_writer[temp->number], temp->number, block->number});
      }
      range.end = int(uses_.size());
      for (VALUE* value : stat->oper->defs()) {
        const TEMP* temp = temp_of(value);
        if (!temp) continue;
        ++temp_references_[temp->number];
        int& writer = last_writer[temp->number];
        if (writer < 0) written.push_back(temp->number);
        writer = stat->number;
      }
    }
    std::sort(written.begin(), written.end());
    Range& writers = writers_of_block_[block->number];
    writers.first = int(writers_.size());
    for (const int temp : written) {
      writers_.push_back({temp, last_writer[temp]});
      temps_written_last_.add(last_writer[temp], temp);
      ++writer_blocks_[temp];
      last_writer[temp] = -1;
    }
    writers.end = int(writers_.size());
    written.clear();
  }
  preds_.group();
  temps_written_last_.group();
  // A marking enters fewer blocks than there are uses.
  pairs_.reserve(uses_.size() / 2);
}

int NeededStats::last_writer(int temp, int block) const {
  const Range range = writers_of_block_[block];
  const auto first = writers_.begin() + range.first, end = writers_.begin() + range.end;
  const auto found =
      std::lower_bound(first, end, temp, [](const Writer& writer, int key) { return writer.temp < key; });
  return found != end && found->temp == temp ? found->stat : -1;
}

void NeededStats::forget(const STAT* stat) {
  for (VALUE* value : stat->oper->uses())
    if (const TEMP* temp = temp_of(value)) --temp_references_[temp->number];
  for (VALUE* value : stat->oper->defs())
    if (const TEMP* temp = temp_of(value)) --temp_references_[temp->number];
}

void NeededStats::mark(int stat) {
  if (BITSET_Member(needed_, stat)) return;
  BITSET_Add(needed_, stat);
  stat_work_.push_back(stat);
  for (const int temp : temps_written_last_[stat]) --unneeded_writers_[temp];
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
  // Only the removals of this phase have happened since the walk: they take statements of the routine alone, and add
  // none, so a number that is still taken is still the statement that the walk met.
  const int in_routine = routine_stats_ - (stats_in_table_ - STAT_Table_Live_Count());
  for (const int stat : essentials_)
    if (STAT_Get(stat)) mark(stat);
  while (!stat_work_.empty() || !entry_work_.empty()) {
    if (!stat_work_.empty()) {
      const int stat = stat_work_.back();
      stat_work_.pop_back();
      const Range range = uses_of_stat_[stat];
      for (int at = range.first; at < range.end; at++) {
        const Use& use = uses_[at];
        if (use.local_writer >= 0)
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
      if (const int writer = last_writer(temp, pred); writer >= 0)
        mark(writer);
      else if (std::exchange(pairs_.at(temp, pred).entered, marking_) != marking_)
        entry_work_.push_back({temp, pred});
    }
  }
  return in_routine;
}
