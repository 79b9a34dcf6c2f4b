// The flow graph of the routine in hand: blocks of statements, the edges between them, and the ways to edit both.
//
//   for (BBLOCK* block : BBLOCK_table)       blocks by number, also those added meanwhile
//   for (STAT* stat : block->stats())        or reversed_stats()
//   for (STAT* stat : routine_stats())       block by block
//   for (STAT* stat : STAT_table)            statements by number, linked or not
//   for (BBLOCK* succ : block->succs)
//
// Everything lives in the routine's pool. The edits assume a well-formed graph and invalidate no analysis.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "il/def_use.h"
#include "oper/oper.h"
#include "p2mem/p2mem.h"
#include "util/bit_set.h"
#include "util/list.h"
#include "util/prefetch.h"
#include "util/slot_table.h"

struct ASSRT_INFO;
struct BBLOCK;
struct QLOOP;
struct VBLOCK_INFO;
struct VSTAT;

// The arrays lie where their words of count leave room, for the number and the mark: 80 bytes a statement.
struct STAT {
  // From TDU_Create_Tdefs_And_Tuses: one for each of oper->defs(), and one for each temp among oper->uses().
  CompactSpan<TDEF*> tdefs;
  int number = 0;
  OPER* oper = nullptr;
  BBLOCK* bblock = nullptr;
  STAT* prev = nullptr;
  STAT* next = nullptr;
  POSITION* position = nullptr;  // that of its first operation, unless the producer says otherwise
  CompactSpan<TUSE*> tuses;
  bool marked = false;  // for any phase, which clears it first

  VSTAT* vstat = nullptr;  // the vectoriser's
};

static_assert(sizeof(STAT) == 80);

// For a walk along the links that comes to `following` next, before it works on the statement in hand. A statement
// names the next only once it has arrived, so a walk along a long routine's links would wait for memory at every step.
// The statement after the following one is asked for, and the following one's operation: the following one was asked
// for a step before and stays linked while the walk works on the statement in hand, so its links are there to read.
template <STAT* STAT::*link>
void STAT_Ask_Ahead(const STAT* following) {
  if (!following) return;
  prefetch(following->*link);
  prefetch(following->oper);
}

// Follows a chain of records. It reads each link before handing out the record that holds it, so the loop's body may
// remove that record, and does not meet what it inserts next to it. It must not remove the record that follows.
template <class T, T* T::*link>
class LinkWalk {
 public:
  explicit LinkWalk(T* first) : at_(first), following_(first ? first->*link : nullptr) { ask_ahead(); }

  LinkWalk begin() const { return *this; }
  std::nullptr_t end() const { return nullptr; }
  T* operator*() const { return at_; }
  bool operator!=(std::nullptr_t) const { return at_; }
  void operator++() { *this = LinkWalk(following_); }

 private:
  void ask_ahead() const {
    if constexpr (std::is_same_v<T, STAT>) STAT_Ask_Ahead<link>(following_);
  }

  T* at_;
  T* following_;
};

// From `first` to the end of its block, or back to its start.
inline LinkWalk<STAT, &STAT::next> stats_from(STAT* first) { return LinkWalk<STAT, &STAT::next>(first); }
inline LinkWalk<STAT, &STAT::prev> stats_back_from(STAT* first) { return LinkWalk<STAT, &STAT::prev>(first); }

struct BBLOCK {
  int number = 0;
  STAT* first_stat = nullptr;
  STAT* last_stat = nullptr;
  // A conditional branch goes to the first successor when its comparison holds, else to the second. Parallel edges
  // are not merged.
  LIST<BBLOCK*> preds;
  LIST<BBLOCK*> succs;

  // The analyses of dominators.h.
  int dfo_number = -1;  // stays so in a block that cannot be reached
  BBLOCK* dfo_prev = nullptr;
  BBLOCK* dfo_next = nullptr;
  BBLOCK* dfo_parent = nullptr;
  bit_set* dominators = nullptr;      // DOM_Compute: by block number
  BBLOCK* dom_parent = nullptr;       // DOM_Compute_Immediates: the immediate dominator
  bit_set* reachable = nullptr;       // DOM_Reachable_Compute or DOM_All_Reachable_Compute, the one computed last
  bit_set* rev_dominators = nullptr;  // DOM_Reverse_Dominate_Compute
  BBLOCK* rev_dom_immd = nullptr;     // DOM_Compute_Reverse_Dominate_Immediates

  QLOOP* qloop = nullptr;              // QLOOP_Compute: the innermost loop around it
  bit_set* live_temps_in = nullptr;    // LT_Compute
  bit_set* live_temps_out = nullptr;   // LT_Compute
  bit_set* rtc_in = nullptr;           // RTC_Compute: definitions that still hold at its start
  ASSRT_INFO* assrt_info = nullptr;    // DERIV_Compute
  VBLOCK_INFO* vblock_info = nullptr;  // the vectoriser's

  auto stats() const { return stats_from(first_stat); }
  auto reversed_stats() const { return stats_back_from(last_stat); }
};

// ---- Numbering. A number holds until the next renumbering.

inline slot_table<BBLOCK> BBLOCK_table;
inline slot_table<STAT> STAT_table;
inline LIST<BBLOCK*> entry_bblocks;  // the newest first

// These start the graph of a routine that has just been opened.
void BBLOCK_Table_Setup();
void STAT_Table_Setup();

void BBLOCK_Table_Add(BBLOCK* block);
void BBLOCK_Table_Remove(BBLOCK* block);
void STAT_Table_Add(STAT* stat);
void STAT_Table_Remove(STAT* stat);

// One more than the highest number: the size of a set, or of a vector that a phase keeps on the side.
inline int BBLOCK_Count() { return BBLOCK_table.size(); }
inline int STAT_Count() { return STAT_table.size(); }
inline int BBLOCK_Table_Live_Count() { return BBLOCK_table.count; }
inline int STAT_Table_Live_Count() { return STAT_table.count; }
// Null for a number that is free or out of range.
inline BBLOCK* BBLOCK_Get(int number) {
  return number >= 0 && number < BBLOCK_Count() ? BBLOCK_table[number] : nullptr;
}
inline STAT* STAT_Get(int number) { return number >= 0 && number < STAT_Count() ? STAT_table[number] : nullptr; }

// Counts the statements linked and unlinked and the blocks added, removed and renumbered, which are all that change
// what a walk over the statements block by block meets. A block's stamp is the count at the last such edit of it: what
// was gathered of it at a count that the stamp does not exceed still holds.
uint64_t STAT_Layout_Edits();
uint64_t BBLOCK_Layout_Stamp(int number);

// The blocks that exist now, by number: for a walk that adds blocks and is not to meet them.
std::vector<BBLOCK*> existing_bblocks();

// The statements of the blocks that exist now, walked like a LinkWalk. When the body splits a block, the walk goes on
// with the statements that moved. It must not delete blocks.
class routine_stats {
 public:
  routine_stats() : blocks_(existing_bblocks()) {}

  class iterator {
   public:
    explicit iterator(Span<BBLOCK* const> blocks) : blocks_(blocks) { settle(); }
    STAT* operator*() const { return *stats_; }
    bool operator!=(std::nullptr_t) const { return *stats_; }
    void operator++() {
      ++stats_;
      settle();
    }

   private:
    // On entering a block, the walk asks for the first statement of the next one, and for the record of the block
    // after that.
    void settle() {
      for (; !*stats_ && !blocks_.empty(); blocks_ = blocks_.drop_front()) {
        stats_ = blocks_.front()->stats();
        if (blocks_.size() > 2) prefetch(blocks_[2]);
        if (blocks_.size() > 1) prefetch(blocks_[1]->first_stat);
      }
    }
    Span<BBLOCK* const> blocks_;
    LinkWalk<STAT, &STAT::next> stats_{nullptr};
  };
  iterator begin() const { return iterator(blocks_); }
  std::nullptr_t end() const { return nullptr; }

 private:
  std::vector<BBLOCK*> blocks_;
};

// ---- Blocks and edges

BBLOCK* new_bblock();
// With its statements and edges.
void delete_bblock(BBLOCK* block);
void BBLOCK_Add_Entry(BBLOCK* block);

inline bool BBLOCK_Is_Empty(const BBLOCK* block) { return !block->first_stat; }
inline bool BBLOCK_Is_Entry(const BBLOCK* block) { return block->first_stat && OPER_Is_Entry(block->first_stat->oper); }
// Whether nothing may be appended, because the last statement ends the block.
inline bool BBLOCK_Is_Closed(const BBLOCK* block) {
  return block->last_stat && OPER_Ends_Block(block->last_stat->oper);
}

// Null when there is no such block.
inline BBLOCK* BBLOCK_First_Succ(const BBLOCK* block) { return block->succs.empty() ? nullptr : block->succs.front(); }
inline BBLOCK* BBLOCK_Second_Succ(const BBLOCK* block) {
  return block->succs.empty() || block->succs.rest().empty() ? nullptr : block->succs.rest().front();
}
inline BBLOCK* BBLOCK_Only_Succ(const BBLOCK* block) {
  return BBLOCK_Second_Succ(block) ? nullptr : BBLOCK_First_Succ(block);
}
inline BBLOCK* BBLOCK_Only_Pred(const BBLOCK* block) {
  return !block->preds.empty() && block->preds.rest().empty() ? block->preds.front() : nullptr;
}

// The new edge comes first in both lists, so a branch gets its taken edge last. Nothing happens if a block is null.
void add_flow_edge(BBLOCK* from, BBLOCK* to);
// The new edge comes second among the successors, or first if it is the only one.
void add_flow_edge_second(BBLOCK* from, BBLOCK* to);
void remove_flow_edge(BBLOCK* from, BBLOCK* to);
// These keep the edge's place among the successors of `from`. The second returns the new, empty block on the edge.
void redirect_flow_edge(BBLOCK* from, BBLOCK* old_to, BBLOCK* new_to);
BBLOCK* BBLOCK_Split_Edge(BBLOCK* from, BBLOCK* to);
void BBLOCK_Swap_Succs(BBLOCK* block);

// One side of an edge only.
void BBLOCK_Push_Pred(BBLOCK* block, BBLOCK* pred);
void BBLOCK_Push_Succ(BBLOCK* block, BBLOCK* succ);

void BBLOCK_Remove_Preds(BBLOCK* block);
void BBLOCK_Remove_Succs(BBLOCK* block);
// The edges keep their order, and come before those that `to` has.
void BBLOCK_Move_Preds(BBLOCK* from, BBLOCK* to);
void BBLOCK_Move_Succs(BBLOCK* from, BBLOCK* to);

// ---- Statements. Those that link one return it.

STAT* new_stat(OPER* op);
STAT* STAT_New_Copy(const STAT* stat);

STAT* BBLOCK_Prepend_Stat(BBLOCK* block, STAT* stat);
STAT* BBLOCK_Append_Stat(BBLOCK* block, STAT* stat);
STAT* STAT_Insert_Before(STAT* place, STAT* stat);
STAT* STAT_Insert_After(STAT* place, STAT* stat);

void STAT_Unlink(STAT* stat);       // the statement keeps its own links
void STAT_Free(STAT* stat);         // an unlinked statement, but not its operation
void STAT_Unlink_Free(STAT* stat);  // likewise for a linked one
void STAT_Delete(STAT* stat);       // an unlinked statement with its operation
void STAT_Remove(STAT* stat);       // likewise for a linked one
// For a walk that takes a block's statements apart and writes new ones in their place: the statement leaves its block
// and the table at once, but its memory waits in `cells` for STAT_Free_Cells, which gives it back the last first, so
// that the new statements take the old ones' memory in the old order, and lie where those lay, beside their operations.
void STAT_Unlink_Free_Later(STAT* stat, std::vector<STAT*>& cells);
void STAT_Free_Cells(std::vector<STAT*>& cells);
void STAT_Replace(STAT* old_stat, STAT* stat);
// Deletes the old operation.
void STAT_Replace_Oper(STAT* stat, OPER* op);
// Replaces the operation by its OPER_Copy_As, and returns that.
OPER* STAT_Change_Word(STAT* stat, operation_word word);

// dest = source, with the position and the volatility of `model`; not linked.
OPER* IL_New_Assign_Like(VALUE* dest, VALUE* source, const STAT* model);
STAT* IL_New_Assign_Stat(VALUE* dest, VALUE* source, const STAT* model);

// Whether `later` follows `stat` in its block. The first also holds when they are the same.
bool STAT_Is_At_Or_After(const STAT* stat, const STAT* later);
bool STAT_Is_After(const STAT* stat, const STAT* later);

inline RDECL* STAT_Callee(const STAT* stat) { return OPER_Get_Callee(stat->oper); }
inline bool STAT_Never_Returns(const STAT* stat) { return OPER_Never_Returns(stat->oper); }
inline bool STAT_Falls_Through(const STAT* stat) { return OPER_Falls_Through(stat->oper); }
inline bool STAT_Ends_Bblock(const STAT* stat) { return OPER_Ends_Block(stat->oper); }

// ---- Reshaping the graph

// Moves the statements after `stat`, and the outgoing edges, to a new block that the old one leads to, and returns it.
// If `stat` is the last, the first form changes nothing and returns the first successor, which others may share.
BBLOCK* STAT_Split_Bblock_After(STAT* stat);
BBLOCK* STAT_Always_Split_Bblock_After(STAT* stat);

// These tell whether they did anything.
bool BBLOCK_Remove_If_Empty(BBLOCK* block);
bool BBLOCK_Merge_Succ(BBLOCK* block);
bool BBLOCK_Remove_Empty();
bool BBLOCK_Merge_All();

// Adds what `block` reaches to the set, and cuts the edges behind statements that never return; tells whether it cut
// any.
bool BBLOCK_Mark_Reachable(BBLOCK* block, bit_set* reached);
bool BBLOCK_Remove_Unreachable();

// Make the numbers dense, after dropping isolated blocks, or statements that are in no block.
void BBLOCK_Renumber();
void STAT_Renumber();

// ---- Sets of blocks and statements, in the given pool. The rest is in bit_set.h; walk one with
// `BBLOCK_table.members(set)`.

inline bit_set* BBLOCK_Set_New_Empty(pool_record& pool) { return BITSET_New_Empty(BBLOCK_Count(), pool); }
inline bit_set* BBLOCK_Set_New_Full(pool_record& pool) { return BITSET_New_Full(BBLOCK_Count(), pool); }
// The same room, for one of many sets that each hold a few blocks.
inline bit_set* BBLOCK_Set_New_Sparse(pool_record& pool) { return BITSET_New_Sparse(BBLOCK_Count(), pool); }
inline void BBLOCK_Set_Add(bit_set* set, const BBLOCK* block) { BITSET_Add(set, block->number); }
inline void BBLOCK_Set_Remove(bit_set* set, const BBLOCK* block) { BITSET_Remove(set, block->number); }
inline bool BBLOCK_Set_Contains(const bit_set* set, const BBLOCK* block) { return BITSET_Member(set, block->number); }
inline BBLOCK* BBLOCK_Set_First(const bit_set* set) { return BBLOCK_Get(BITSET_First(set)); }

inline size_t BBLOCK_Set_Bytes() { return BITSET_Bytes_For(BBLOCK_Count()); }
inline size_t BBLOCK_Set_Bytes_For(int size) { return BITSET_Bytes_For(size); }
inline int BBLOCK_Set_Count(const bit_set* set) { return BITSET_Count(set); }
// Whether every member of `part` is in `whole`.
inline bool BBLOCK_Set_Includes(const bit_set* whole, const bit_set* part) { return BITSET_Contains(whole, part); }
inline bool BBLOCK_Set_Is_Empty(const bit_set* set) { return BITSET_Is_Empty(set); }
inline bool BBLOCK_Set_Equal(const bit_set* a, const bit_set* b) { return BITSET_Equal(a, b); }
inline bool BBLOCK_Set_Intersects(const bit_set* a, const bit_set* b) { return BITSET_Intersects(a, b); }

// The block families: dominators, loop membership, the work sets of the removal of unreachable blocks, and the
// phases' scratch sets.
BITSET_FAMILY(BBLOCK_Dom_Set, BBLOCK, BBLOCK_Count, BBLOCK_dom_set_pool)
BITSET_FAMILY(BBLOCK_Qloop_Set, BBLOCK, BBLOCK_Count, BBLOCK_qloop_set_pool)
BITSET_FAMILY(BBLOCK_Work_Set, BBLOCK, BBLOCK_Count, BBLOCK_work_set_pool)
BITSET_FAMILY(BBLOCK_Temp_Set, BBLOCK, BBLOCK_Count, BBLOCK_temp_set_pool)

inline bit_set* STAT_Set_New_Empty(pool_record& pool) { return BITSET_New_Empty(STAT_Count(), pool); }
// The same room, for one of many sets that each hold a few statements.
inline bit_set* STAT_Set_New_Sparse(pool_record& pool) { return BITSET_New_Sparse(STAT_Count(), pool); }
BITSET_FAMILY(STAT_Set, STAT, STAT_Count, STAT_temp_set_pool)
inline bool STAT_Set_Contains(const bit_set* set, const STAT* stat) { return BITSET_Member(set, stat->number); }
inline STAT* STAT_Set_First(const bit_set* set) { return STAT_Get(BITSET_First(set)); }
