// The trace scheduler's own flow graph. It starts with one uncompact mi for each statement. Each trace that is
// scheduled turns some into compact mis, one for each cycle, and leaves partial compact mis on the edges that enter
// and leave it, to tell the neighbouring traces what it expects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "il/flow_graph.h"
#include "util/bit_set.h"
#include "util/list.h"
#include "util/pool_array.h"
#include "util/span.h"

struct MOP;
struct location_reach;
struct mi;
struct mi_block_walks;
struct trace_stat;

enum MI_FORM : uint8_t { MI_UNCOMPACT, MI_PARTIAL_COMPACT, MI_COMPACT };
enum MI_COPY_KIND : uint8_t { MI_NO_COPY, MI_SPLIT_COPY, MI_REJOIN_COPY, MI_REJOIN_CJ_COPY };
enum MI_LOOP_MARK : uint8_t { MI_NO_LOOP_MARK, MI_LOOP_ENTRANCE_MARK, MI_LOOP_EXIT_MARK };
// What the way into a join does with an operation that the schedule has already run before the join's cycle.
enum MI_PLACEMENT : uint8_t { MI_NOT_PLACED, MI_PLACED_SUPPRESSED, MI_PLACED_COPY };

// Scratch lists of mis that live within one walk or one record of ours.
using mi_vector = std::vector<mi*>;

// A growable array of mis in one block of the code generator's routine pool or trace pool: its count, its room, and
// the mis themselves right behind. A full list grows by moving to a block of twice the room, so whoever appends
// keeps the list that the append answers. The lists of the trace pool go with it after each trace.
struct mi_list {
  int32_t count;
  int32_t capacity;

  mi** items() { return reinterpret_cast<mi**>(this + 1); }
  mi* const* items() const { return reinterpret_cast<mi* const*>(this + 1); }
  mi** begin() { return items(); }
  mi** end() { return items() + count; }
  mi* const* begin() const { return items(); }
  mi* const* end() const { return items() + count; }
};

// With room for `capacity` mis, at least one.
mi_list* MILIST_New(int capacity);
mi_list* MILIST_New_Trace(int capacity);
mi_list* MILIST_Append(mi_list* list, mi* m);
mi_list* MILIST_Append_Trace(mi_list* list, mi* m);
inline mi* MILIST_Get(const mi_list* list, int i) { return list->items()[i]; }
inline void MILIST_Set(mi_list* list, int i, mi* m) { list->items()[i] = m; }
inline int MILIST_Get_Count(const mi_list* list) { return list->count; }
// Only ever shorter.
void MILIST_Set_Count(mi_list* list, int count);
inline int MILIST_Get_Capacity(const mi_list* list) { return list->capacity; }
// Only ever less room than its block has, and never less than its count.
void MILIST_Set_Capacity(mi_list* list, int capacity);

struct mi {
  // What the walks over the whole graph read (the picker, the regions, the removal of empty mis and the writing of
  // the text) comes first, so that a walk that finds the mis long out of the caches fetches few lines of each: the
  // flags, the edges, the statement and the operations share the first line. The flags are bits, so that a compact
  // mi, of which a long routine keeps one for each cycle until its text is written, takes less memory.
  MI_FORM form = MI_UNCOMPACT;
  MI_COPY_KIND copy_kind = MI_NO_COPY;
  // Uncompact: whether its statement marks an edge into or out of a loop. The estimate of how often each mi runs asks
  // this of all of them.
  MI_LOOP_MARK loop_mark = MI_NO_LOOP_MARK;
  MI_PLACEMENT placement = MI_NOT_PLACED;  // only while the compensation of one join is placed
  bool is_entry : 1;
  bool is_call : 1;
  bool is_return : 1;
  bool is_igoto : 1;
  bool aregion_begin : 1;
  bool aregion_end : 1;
  bool loop_trace : 1;
  bool dfo_visit : 1;
  bool empty : 1;
  bool on_trace : 1;  // uncompact and partial compact
  bool back_edge_path : 1;
  bool emitted : 1;
  // Uncompact: its statement is a loop's back edge. The picker asks this of each mi that a trace might take, and the
  // statement and its operation would be two more misses.
  bool is_back_edge : 1;
  bool moved : 1;  // across a branch
  bool dummy : 1;
  bool goto_compatible : 1;
  bool stale_live_info : 1;        // uncompact: neither live_info nor its statement tells what is live
  bool is_unstructured_igoto : 1;  // uncompact
  bool reissued : 1;               // uncompact and partial compact
  bool compensated : 1;            // a split copy of it has been made
  float expect = 0;                // how often it runs
  int aregion_number = -1;         // compact
  mi* next = nullptr;              // in the routine's list, newest first
  LIST<mi*> preds;
  LIST<mi*> succs;
  // Uncompact: its statement. Compact: the entry, call or return statement, if it is one.
  STAT* stat = nullptr;
  Span<MOP*> mops;  // compact; its own, given by MI_Set_Mops
  // Compact: parallel to mops, the number of the mi that each operation came from, or NO_CONSTITUENT. Numbers, not
  // the mis: those of a trace are freed once it is scheduled, while the compact mi stands until the text is written.
  int* constituents = nullptr;

  const char* label = nullptr;  // compact
  // Given by MI_Add_Tag and moved by MI_Move_Tags, which keep the graph's count of tagged mis.
  pool_array<const char*> tags;
  location_reach* reach = nullptr;  // partial compact
  Span<float> edge_probs;           // parallel to succs
  int number = 0;
  int schedule_number = -1;
  mi* previous = nullptr;
  struct expect_bucket* bucket = nullptr;  // while it waits for a trace, with the members before and after it
  mi* bucket_previous = nullptr;
  mi* bucket_next = nullptr;
  int64_t bucket_arrival = -1;   // the order in which the mis entered their buckets
  bit_set* live_info = nullptr;  // the temps live before it, once they differ from its statement's

  // Uncompact.
  int copy_source_number = -1;
  int reissue_id = -1;
  struct trace_stat* trace_stat = nullptr;

  // Partial compact.
  int reach_cycle = -1;

  // Uncompact and partial compact.
  int trace_position = -1;
  mi* trace_pred = nullptr;
  mi* trace_succ = nullptr;
  int trace_number = -1;
  int first_cycle = -1;
  int last_cycle = -1;
  // Uncompact: the walk of the ways into a join that last visited it.
  int compensation_stamp = -1;

  // Compact.
  int nop_count = 0;
  // Of the cycle that issues branches: the compact mi of the cycle in which they complete, whose successors are their
  // targets in the order of the branches.
  mi* split_target = nullptr;
  int line_number = 0;
};

// ---- The routine's graph

struct mi_graph {
  mi* newest = nullptr;
  int made = 0;
  mi_vector entry_dummies;
  mi* exit_dummy = nullptr;
  int ops_left = 0;           // mis that wait for a trace
  int ops_left_at_setup = 0;  // the uncompact mis that the routine's statements gave
  int copy_count = 0;
  int copy_limit = 0;
  int largest_schedule_length = 0;  // in cycles, of the traces scheduled so far
  // The mis marked empty, with their numbers, in no order; complete unless one of them has been deleted. Once the
  // traces are done, the removal of empty mis takes them from here instead of reading every mi of the routine.
  std::vector<std::pair<int, mi*>> empties;
  bool empty_deleted = false;
  // Those whose tags are not empty: while there are none, nothing need look for them.
  int tagged = 0;
  // The uncompact mis of back edges, by which the loop heads are found without a look at every mi.
  mi_vector back_edge_mis;
  // The liveness walks of the routine's long blocks, made when first asked for (mi_liveness.cpp).
  std::shared_ptr<mi_block_walks> block_walks;
};

// That of the routine in hand.
mi_graph& MI_Routine_Graph();

// Newest first. The loop's body may delete the mi in hand.
inline auto routine_mis() { return LinkWalk<mi, &mi::next>(MI_Routine_Graph().newest); }

// One uncompact mi for each statement that can be reached, between the entry dummies and the exit dummy.
void TSCG_Build_Routine_Mis();

mi* MI_New(MI_FORM form);
// Its neighbours must have let go of it.
void MI_Delete(mi* m);
// The routine's list: a pushed mi comes first and takes the next number; the reset empties the list and starts the
// numbers again.
void MI_List_Push(mi* m);
void MI_List_Unlink(mi* m);
void MI_List_Reset();
void MI_Mark_Empty(mi* m);
void MI_Set_Back_Edge(mi* m, bool is_back_edge);
// With one certain edge to come. It counts among those that wait for a trace.
mi* REACH_Make_Partial_Mi(location_reach* reach, int cycle);

// ---- Queries

inline bool MI_Is_Compact(const mi* m) { return m->form == MI_COMPACT; }
inline bool MI_Is_Uncompact(const mi* m) { return m->form == MI_UNCOMPACT; }
inline bool MI_Is_Partial(const mi* m) { return m->form == MI_PARTIAL_COMPACT; }
bool MI_Is_Join_Reach(const mi* m);
bool MI_Is_Split_Reach(const mi* m);
// A way out of scheduled code that has nothing of the schedule left to run.
bool MI_Split_Reach_Without_Wind(const mi* m);

inline bool MI_Is_Group(const mi* m, operation_group group) { return MI_Is_Uncompact(m) && m->stat->oper->is(group); }
inline bool MI_Has_Property(const mi* m, OPER_property p) { return MI_Is_Uncompact(m) && m->stat->oper->has(p); }
inline bool MI_Is_Back_Edge(const mi* m) { return MI_Is_Uncompact(m) && m->is_back_edge; }
inline bool MI_Is_Loop_Exit(const mi* m) { return MI_Is_Uncompact(m) && m->loop_mark == MI_LOOP_EXIT_MARK; }
inline bool MI_Is_Loop_Entrance(const mi* m) { return MI_Is_Uncompact(m) && m->loop_mark == MI_LOOP_ENTRANCE_MARK; }
bool MI_Is_Loop_Head(const mi* m);
// Only a compact mi has one.
inline int MI_Line_Number(const mi* m) { return MI_Is_Compact(m) ? m->line_number : 0; }
// Marks it as visited by a depth-first walk, and tells whether it was already.
inline bool MI_Visit(mi* m) {
  const bool visited = m->dfo_visit;
  m->dfo_visit = true;
  return visited;
}

inline bool MI_Is_Join(const mi* m) { return !m->preds.empty() && !m->preds.rest().empty(); }
inline bool MI_Is_Split(const mi* m) { return !m->succs.empty() && !m->succs.rest().empty(); }
inline bool MI_Is_Copy(const mi* m) { return m->copy_kind != MI_NO_COPY; }
inline bool MI_Has_Tags(const mi* m) { return !m->tags.empty(); }
// The mi of an edge, and of the last edge of a list (null for none).
inline mi* EDGE_Get_Mi(const list_cell<mi*>* edge) { return edge->value; }
inline mi* EDGELIST_Last_Mi(LIST<mi*> edges) { return edges.empty() ? nullptr : LIST_Last(edges)->value; }
// Where it goes when no branch is taken; null for the exit dummy.
inline mi* MI_Last_Successor(const mi* m) { return EDGELIST_Last_Mi(m->succs); }
// A copy, for a walk that edits the edges.
inline mi_vector EDGELIST_Mis(LIST<mi*> edges) { return {edges.begin(), edges.end()}; }
// Onto the end of a work list, in their order. Most mis have one or two edges, for which a vector's insertion of a
// range costs several times what the pushes do.
inline void EDGELIST_Append(mi_vector& list, LIST<mi*> edges) {
  for (mi* m : edges) list.push_back(m);
}

// ---- Edges

// The new edge comes last among the successors.
void MI_Link(mi* from, mi* to);
// `m` has no edges yet. The edges that it takes over keep their places.
void MI_Insert_On_Edge(mi* from, mi* m, mi* to);
void MI_Insert_Above(const mi_vector& preds, mi* m, mi* to);
// `m` takes over the listed successors of `from`, in their order, and `from` leads to `m` last.
void MI_Insert_Below(mi* from, mi* m, const mi_vector& succs);
// The first hands its predecessors to its one successor (an mi without one takes the edges into it away), the second
// its successors to its one predecessor.
void MI_Bypass(mi* m);
void MI_Bypass_Up(mi* m);
// For a walk that bypasses many mis in a row: as MI_Bypass, but the predecessors of a successor that has many are
// held in an array, and its list is left as MI_Bypass would have left it only by MI_Settle_Bypasses. Until then
// nothing may read or edit that list; MI_Settle_Bypasses_Into settles only if `m` is that successor.
void MI_Bypass_Held(mi* m);
void MI_Settle_Bypasses();
void MI_Settle_Bypasses_Into(const mi* m);
void MI_Add_Tag(mi* m, const char* tag);
void MI_Move_Tags(mi* to, mi* from);

// A compact mi's own copy of the operations of its cycle, of just their number: it lives until the text is written,
// while the cycle's array, made with room to grow, goes back with the trace.
void MI_Set_Mops(mi* m, Span<MOP* const> mops, Span<mi* const> constituents = {});
constexpr int NO_CONSTITUENT = -1;
// Compact, and none of its operations came from an mi.
bool MI_Has_No_Constituents(const mi* m);
// Once its trace is done, a compact mi no longer names the mis of its operations.
void MI_Drop_Constituents(mi* m);
// A fresh array of `count` probabilities, all 0; none for a count of 0 or less.
void MI_Set_Edge_Count(mi* m, int count);
void MI_Free_Edge_Probs(mi* m);
void MI_Set_Edge_Probs(mi* m, Span<const float> probabilities);
inline void MI_Copy_Edge_Probs(mi* m, const mi* from) { MI_Set_Edge_Probs(m, from->edge_probs); }
float MI_Edge_Prob_To(const mi* m, const mi* target);
// The first mi whose probabilities do not fit its edges; or null.
mi* MI_Check_Edge_Probs();
void MI_Set_Expect_Clamped(mi* m, double expect);

// ---- Liveness. These overwrite `result` and return it.

bit_set* MI_Live_Before(mi* m, bit_set* result);
bit_set* MI_Live_After(const mi* m, bit_set* result);

// ---- Text

std::string MI_Format(const mi* m);
// "STAT(7)      " and the operation.
std::string STAT_Format_Numbered(const STAT* stat);
// Empty unless P3OPT_spill_restore_info is on.
std::string MI_Expect_Comment(const mi* m);
// For a debugger.
void MI_Dump(const mi* m);
void MI_Dump_All();
void MI_Dump_Edges(LIST<mi*> edges);
void MI_Dump_Number(int number);
