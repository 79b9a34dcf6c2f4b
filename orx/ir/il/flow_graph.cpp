#include "il/flow_graph.h"

#include <algorithm>
#include <vector>

#include "oper/construct.h"
#include "p2mem/levels.h"
#include "p2mem/p2mem.h"
#include "util/fatal.h"
#include "util/prefetch.h"

namespace {

constexpr int initial_bblock_slots = 100;
constexpr int initial_stat_slots = 400;

// One of a block's two edge lists.
using Side = LIST<BBLOCK*> BBLOCK::*;

bool routine_is_open() { return PHASE2_compilation_stage == STAGE_IN_ROUTINE; }

// The edits that change what a walk over the routine's statements, block by block, would meet: how many there have
// been, and by block number, the count at the last one that touched the block.
struct LayoutEdits {
  uint64_t count = 0;
  std::vector<uint64_t> stamps;

  void note(const BBLOCK* block) { stamps[block->number] = ++count; }
} layout_edits;

// The link to the first cell that holds `block`. An edge has a cell on both of its sides.
list_cell<BBLOCK*>** link_to(LIST<BBLOCK*>& list, const BBLOCK* block) {
  list_cell<BBLOCK*>** link = &list.head;
  while (*link && (*link)->value != block) link = &(*link)->next;
  return link;
}

void remove_first(LIST<BBLOCK*>& list, const BBLOCK* block) {
  list_cell<BBLOCK*>** link = link_to(list, block);
  if (*link) pool_delete(current_level_pool(), std::exchange(*link, (*link)->next));
}

void replace_first(LIST<BBLOCK*>& list, const BBLOCK* old_block, BBLOCK* new_block) {
  list_cell<BBLOCK*>* cell = *link_to(list, old_block);
  require(cell, "No such flow edge.");
  cell->value = new_block;
}

void remove_edges(BBLOCK* block, Side side, Side other_side) {
  while (!(block->*side).empty()) remove_first(LIST_Pop(block->*side, &current_level_pool())->*other_side, block);
}

void move_edges(BBLOCK* from, BBLOCK* to, Side side, Side other_side) {
  for (BBLOCK* neighbour : from->*side) replace_first(neighbour->*other_side, from, to);
  from->*side = LIST_Concat(from->*side, to->*side);
  to->*side = std::exchange(from->*side, {});
}

STAT* link_between(BBLOCK* block, STAT* prev, STAT* stat, STAT* next) {
  layout_edits.note(block);
  stat->bblock = block;
  stat->prev = prev;
  stat->next = next;
  (prev ? prev->next : block->first_stat) = stat;
  (next ? next->prev : block->last_stat) = stat;
  return stat;
}

// What a walk over all blocks reaches of each, about: its record, the cells of its edges, its last statement and the
// statement's operation.
constexpr size_t bytes_per_block = 512;

// Whether the walks over all blocks should ask for memory ahead: a long routine's blocks lie scattered over more than
// the caches hold, and a walk by number knows which come next.
bool walks_outgrow_caches() { return outgrows_caches(BBLOCK_Count(), bytes_per_block); }

// For a walk by number that reads the block's record, its last statement's operation and its successors: before it
// reads block `number`.
void ask_ahead(int number) {
  prefetch_ahead(
      number, BBLOCK_Count(),
      [](int ahead) {
        if (const BBLOCK* block = BBLOCK_table[ahead]) prefetch(block);
      },
      [](int ahead) {
        if (const BBLOCK* block = BBLOCK_table[ahead]) {
          prefetch(block->last_stat);
          prefetch(block->succs.head);
        }
      },
      [](int ahead) {
        const BBLOCK* block = BBLOCK_table[ahead];
        if (!block) return;
        if (block->last_stat) prefetch(block->last_stat->oper);
        if (!block->succs.head) return;
        prefetch(block->succs.head->value);
        prefetch(block->succs.head->next);
      });
}

// Moves `first` and the statements after it to the end of another block.
void move_stats(STAT* first, BBLOCK* to) {
  for (STAT* stat : stats_from(first)) {
    STAT_Unlink(stat);
    BBLOCK_Append_Stat(to, stat);
  }
}

}  // namespace

void BBLOCK_Table_Setup() {
  if (!routine_is_open()) return;
  // The blocks of a new routine are stamped as they are added, after whatever was gathered before.
  layout_edits.stamps.clear();
  slot_table_init(BBLOCK_table, initial_bblock_slots, BBLOCK_number_table_pool);
  entry_bblocks = {};
}

void STAT_Table_Setup() { slot_table_init(STAT_table, initial_stat_slots, STAT_number_table_pool); }

uint64_t STAT_Layout_Edits() { return layout_edits.count; }
uint64_t BBLOCK_Layout_Stamp(int number) { return layout_edits.stamps[number]; }

void BBLOCK_Table_Add(BBLOCK* block) {
  slot_table_add(BBLOCK_table, block, &BBLOCK::number);
  if (size_t(block->number) >= layout_edits.stamps.size()) layout_edits.stamps.resize(BBLOCK_table.capacity);
  layout_edits.note(block);
}

void BBLOCK_Table_Remove(BBLOCK* block) {
  layout_edits.note(block);
  slot_table_remove(BBLOCK_table, block->number);
}
void STAT_Table_Add(STAT* stat) { slot_table_add(STAT_table, stat, &STAT::number); }
void STAT_Table_Remove(STAT* stat) { slot_table_remove(STAT_table, stat->number); }

std::vector<BBLOCK*> existing_bblocks() {
  std::vector<BBLOCK*> blocks;
  blocks.reserve(BBLOCK_Table_Live_Count());
  for (BBLOCK* block : BBLOCK_table) blocks.push_back(block);
  return blocks;
}

BBLOCK* new_bblock() {
  BBLOCK* block = pool_new<BBLOCK>(current_level_pool());
  BBLOCK_Table_Add(block);
  return block;
}

void delete_bblock(BBLOCK* block) {
  for (STAT* stat : block->stats()) STAT_Delete(stat);
  BBLOCK_Remove_Preds(block);
  BBLOCK_Remove_Succs(block);
  remove_first(entry_bblocks, block);
  BBLOCK_Table_Remove(block);
  pool_delete(current_level_pool(), block);
}

void BBLOCK_Add_Entry(BBLOCK* block) { LIST_Push(entry_bblocks, block, current_level_pool()); }

void BBLOCK_Push_Pred(BBLOCK* block, BBLOCK* pred) { LIST_Push(block->preds, pred, current_level_pool()); }
void BBLOCK_Push_Succ(BBLOCK* block, BBLOCK* succ) { LIST_Push(block->succs, succ, current_level_pool()); }

void add_flow_edge(BBLOCK* from, BBLOCK* to) {
  if (!from || !to) return;
  BBLOCK_Push_Succ(from, to);
  BBLOCK_Push_Pred(to, from);
}

void add_flow_edge_second(BBLOCK* from, BBLOCK* to) {
  add_flow_edge(from, to);
  if (BBLOCK_Second_Succ(from)) BBLOCK_Swap_Succs(from);
}

void remove_flow_edge(BBLOCK* from, BBLOCK* to) {
  remove_first(from->succs, to);
  remove_first(to->preds, from);
}

void redirect_flow_edge(BBLOCK* from, BBLOCK* old_to, BBLOCK* new_to) {
  replace_first(from->succs, old_to, new_to);
  remove_first(old_to->preds, from);
  BBLOCK_Push_Pred(new_to, from);
}

BBLOCK* BBLOCK_Split_Edge(BBLOCK* from, BBLOCK* to) {
  BBLOCK* between = new_bblock();
  replace_first(from->succs, to, between);
  replace_first(to->preds, from, between);
  BBLOCK_Push_Pred(between, from);
  BBLOCK_Push_Succ(between, to);
  return between;
}

void BBLOCK_Swap_Succs(BBLOCK* block) { std::swap(block->succs.front(), block->succs.rest().front()); }

void BBLOCK_Remove_Preds(BBLOCK* block) { remove_edges(block, &BBLOCK::preds, &BBLOCK::succs); }
void BBLOCK_Remove_Succs(BBLOCK* block) { remove_edges(block, &BBLOCK::succs, &BBLOCK::preds); }
void BBLOCK_Move_Preds(BBLOCK* from, BBLOCK* to) { move_edges(from, to, &BBLOCK::preds, &BBLOCK::succs); }
void BBLOCK_Move_Succs(BBLOCK* from, BBLOCK* to) { move_edges(from, to, &BBLOCK::succs, &BBLOCK::preds); }

STAT* new_stat(OPER* op) {
  STAT* stat = pool_new<STAT>(current_stat_pool());
  stat->oper = op;
  stat->position = op ? op->position : nullptr;
  STAT_Table_Add(stat);
  return stat;
}

STAT* STAT_New_Copy(const STAT* stat) { return new_stat(OPER_Copy(stat->oper)); }

STAT* BBLOCK_Prepend_Stat(BBLOCK* block, STAT* stat) { return link_between(block, nullptr, stat, block->first_stat); }
STAT* BBLOCK_Append_Stat(BBLOCK* block, STAT* stat) { return link_between(block, block->last_stat, stat, nullptr); }
STAT* STAT_Insert_Before(STAT* place, STAT* stat) { return link_between(place->bblock, place->prev, stat, place); }
STAT* STAT_Insert_After(STAT* place, STAT* stat) { return link_between(place->bblock, place, stat, place->next); }

void STAT_Unlink(STAT* stat) {
  layout_edits.note(stat->bblock);
  (stat->prev ? stat->prev->next : stat->bblock->first_stat) = stat->next;
  (stat->next ? stat->next->prev : stat->bblock->last_stat) = stat->prev;
}

void STAT_Free(STAT* stat) {
  if (routine_is_open()) STAT_Table_Remove(stat);
  pool_delete(current_stat_pool(), stat);
}

void STAT_Unlink_Free(STAT* stat) {
  STAT_Unlink(stat);
  STAT_Free(stat);
}

void STAT_Unlink_Free_Later(STAT* stat, std::vector<STAT*>& cells) {
  STAT_Unlink(stat);
  if (routine_is_open()) STAT_Table_Remove(stat);
  cells.push_back(stat);
}

void STAT_Free_Cells(std::vector<STAT*>& cells) {
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) pool_delete(current_stat_pool(), *cell);
  cells.clear();
}

void STAT_Delete(STAT* stat) {
  OPER_Delete(stat->oper);
  STAT_Free(stat);
}

void STAT_Remove(STAT* stat) {
  STAT_Unlink(stat);
  STAT_Delete(stat);
}

void STAT_Replace(STAT* old_stat, STAT* stat) {
  STAT_Insert_Before(old_stat, stat);
  STAT_Remove(old_stat);
}

void STAT_Replace_Oper(STAT* stat, OPER* op) { OPER_Delete(std::exchange(stat->oper, op)); }

OPER* STAT_Change_Word(STAT* stat, operation_word word) {
  STAT_Replace_Oper(stat, OPER_Copy_As(stat->oper, word));
  return stat->oper;
}

OPER* IL_New_Assign_Like(VALUE* dest, VALUE* source, const STAT* model) {
  return OPER_Inherit(OPER_New_Assign(dest, source), model->oper);
}

STAT* IL_New_Assign_Stat(VALUE* dest, VALUE* source, const STAT* model) {
  return new_stat(IL_New_Assign_Like(dest, source, model));
}

bool STAT_Is_At_Or_After(const STAT* stat, const STAT* later) {
  while (stat && stat != later) stat = stat->next;
  return stat;
}

bool STAT_Is_After(const STAT* stat, const STAT* later) { return STAT_Is_At_Or_After(stat->next, later); }

BBLOCK* STAT_Split_Bblock_After(STAT* stat) {
  return stat->next ? STAT_Always_Split_Bblock_After(stat) : BBLOCK_First_Succ(stat->bblock);
}

BBLOCK* STAT_Always_Split_Bblock_After(STAT* stat) {
  BBLOCK* rest = new_bblock();
  move_stats(stat->next, rest);
  BBLOCK_Move_Succs(stat->bblock, rest);
  add_flow_edge(stat->bblock, rest);
  return rest;
}

bool BBLOCK_Remove_If_Empty(BBLOCK* block) {
  // Most blocks hold statements: only an empty one has its edges, a list cell away, read.
  if (!BBLOCK_Is_Empty(block)) return false;
  BBLOCK* succ = BBLOCK_First_Succ(block);
  if (!succ || succ == block) return false;
  BBLOCK_Remove_Succs(block);
  BBLOCK_Move_Preds(block, succ);
  LIST_Substitute(entry_bblocks, block, succ);
  delete_bblock(block);
  return true;
}

bool BBLOCK_Remove_Empty() {
  bool removed = false;
  const bool ask = walks_outgrow_caches();
  for (int number = 0; number < BBLOCK_Count(); number++) {
    // Nearly every block is passed over on its first field.
    if (ask)
      prefetch_ahead<PREFETCH_SHORT_STEPS>(number, BBLOCK_Count(), [](int ahead) { prefetch(BBLOCK_table[ahead]); });
    if (BBLOCK* block = BBLOCK_table[number]) removed |= BBLOCK_Remove_If_Empty(block);
  }
  return removed;
}

bool BBLOCK_Merge_Succ(BBLOCK* block) {
  // Control also comes to an entry block from outside, so its one predecessor does not make it part of that block.
  // The edges rule out nearly every block, so its last statement, a record further away, is read for the few left.
  BBLOCK* succ = BBLOCK_Only_Succ(block);
  if (!succ || succ == block || !BBLOCK_Only_Pred(succ) || BBLOCK_Is_Closed(block) || LIST_Member(entry_bblocks, succ))
    return false;
  BBLOCK_Remove_Succs(block);
  BBLOCK_Move_Succs(succ, block);
  move_stats(succ->first_stat, block);
  delete_bblock(succ);
  return true;
}

bool BBLOCK_Merge_All() {
  bool merged = false;
  for (BBLOCK* block : BBLOCK_table)
    while (BBLOCK_Merge_Succ(block)) merged = true;
  return merged;
}

namespace {

// Takes the edges out of a block that ends in a call that never returns. Tells whether it did.
bool cut_after_last_call(BBLOCK* block) {
  if (!block->last_stat || !STAT_Never_Returns(block->last_stat) || block->succs.empty()) return false;
  BBLOCK_Remove_Succs(block);
  return true;
}

// What BBLOCK_Mark_Reachable does from every entry, in one sweep by number: a search from block to block waits for
// each block's record and edges before it knows the next, where the sweep asks for them ahead. Blocks mostly lead to
// higher numbers, so the sweep meets nearly every block after it is reached; one reached only after the sweep has
// passed it is searched from afterwards. Each block reached is cut after a call that never returns once, as in the
// search: which blocks are reached and which edges go does not depend on the order.
bool mark_reachable_from_entries(bit_set* reached) {
  bool cut = false;
  std::vector<BBLOCK*> passed;  // reached once the sweep had passed them
  auto reach = [&](BBLOCK* block, int swept) {
    if (BBLOCK_Set_Contains(reached, block)) return;
    BBLOCK_Set_Add(reached, block);
    if (block->number <= swept) passed.push_back(block);
  };
  for (BBLOCK* entry : entry_bblocks) BBLOCK_Set_Add(reached, entry);
  const bool ask = walks_outgrow_caches();
  for (int number = 0; number < BBLOCK_Count(); number++) {
    if (ask) ask_ahead(number);
    BBLOCK* block = BBLOCK_table[number];
    if (!block || !BITSET_Member(reached, number)) continue;
    cut |= cut_after_last_call(block);
    for (BBLOCK* succ : block->succs) reach(succ, number);
  }
  const int swept = BBLOCK_Count();
  while (!passed.empty()) {
    BBLOCK* block = passed.back();
    passed.pop_back();
    cut |= cut_after_last_call(block);
    for (BBLOCK* succ : block->succs) reach(succ, swept);
  }
  return cut;
}

}  // namespace

bool BBLOCK_Mark_Reachable(BBLOCK* start, bit_set* reached) {
  bool cut = false;
  std::vector<BBLOCK*> work;
  work.reserve(BBLOCK_Count());  // each block once at most
  work.push_back(start);
  BBLOCK_Set_Add(reached, start);
  while (!work.empty()) {
    BBLOCK* block = work.back();
    work.pop_back();
    cut |= cut_after_last_call(block);
    for (BBLOCK* succ : block->succs) {
      if (BBLOCK_Set_Contains(reached, succ)) continue;
      BBLOCK_Set_Add(reached, succ);
      work.push_back(succ);
    }
  }
  return cut;
}

bool BBLOCK_Remove_Unreachable() {
  pool_reset(BBLOCK_work_set_pool);
  bit_set* reached = BBLOCK_Set_New_Empty(BBLOCK_work_set_pool);
  bool changed = mark_reachable_from_entries(reached);
  // By number, so that only the records of the blocks out of reach are read.
  for (int number = 0; number < BBLOCK_Count(); number++) {
    if (BITSET_Member(reached, number) || !BBLOCK_table[number]) continue;
    delete_bblock(BBLOCK_table[number]);
    changed = true;
  }
  pool_release(BBLOCK_work_set_pool);
  return changed;
}

void BBLOCK_Renumber() {
  for (BBLOCK* block : BBLOCK_table)
    if (block->preds.empty() && block->succs.empty() && !BBLOCK_Is_Entry(block)) delete_bblock(block);
  slot_table_compact_and_renumber(BBLOCK_table);
  // A block that keeps its number may have another.
  for (BBLOCK* block : BBLOCK_table) layout_edits.note(block);
}

void STAT_Renumber() {
  std::vector<bool> linked(STAT_Count());
  int linked_count = 0;
  for (STAT* stat : routine_stats()) {
    linked[stat->number] = true;
    linked_count++;
  }
  // Every number is taken by a linked statement: they are dense already.
  if (linked_count == STAT_Count()) return;
  for (STAT* stat : STAT_table)
    if (!linked[stat->number]) STAT_Table_Remove(stat);
  slot_table_compact_and_renumber(STAT_table);
}
