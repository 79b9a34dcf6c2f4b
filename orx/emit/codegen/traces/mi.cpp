// Makes mis, edits their edges, and builds the graph of a routine from its statements.

#include "codegen/traces/mi.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <unordered_map>

#include "codegen/stat_queries.h"
#include "codegen/state.h"
#include "codegen/traces/boundary.h"
#include "p3mem/p3mem.h"
#include "tdu/block_order.h"
#include "util/fatal.h"

namespace {

mi_graph routine_graph;  // of the routine in hand

// The mis have a pool of their own, in which they lie side by side at their own size rather than at a size class of
// the work pool, and those deleted are reused first, newest first.
constexpr size_t MI_CHUNK_BYTES = 64 * 1024;
mi* deleted_mis = nullptr;  // linked through next

void* take_record() {
  if (!deleted_mis) return P3MEM_Mi_Pool.allocate(sizeof(mi));
  ASAN_UNPOISON_MEMORY_REGION(deleted_mis, sizeof(mi));
  return std::exchange(deleted_mis, deleted_mis->next);
}

constexpr float EVEN_ODDS = 0.5f;

void push_edge(LIST<mi*>& edges, mi* m) { LIST_Push(edges, m, P3MEM_List_Cell_Pool); }
void remove_edges(LIST<mi*>& edges, mi* m) { LIST_Remove(edges, m, &P3MEM_List_Cell_Pool); }

// As remove_edges, and then links the cells of `tail` at the end, in one walk down the list: the join below many empty
// mis, such as the one before a long routine's return, has a long list of predecessors, and each is bypassed.
void replace_edges(LIST<mi*>& edges, mi* m, LIST<mi*> tail) {
  list_cell<mi*>** link = &edges.head;
  while (list_cell<mi*>* cell = *link) {
    if (cell->value != m) {
      link = &cell->next;
      continue;
    }
    *link = cell->next;
    pool_delete(P3MEM_List_Cell_Pool, cell);
  }
  *link = tail.head;
}

// The predecessors of the successor that MI_Bypass_Held works on. Each bypass takes the cells of the bypassed mi out of
// the list and appends the cells of its own predecessors, which MI_Bypass does with a walk over the whole list: the
// join below many empty mis, such as the one before a long routine's return, would be walked once for each of them.
struct held_predecessors {
  mi* join = nullptr;
  std::vector<list_cell<mi*>*> cells;                  // in the list's order; null where one has been taken out
  std::unordered_map<const mi*, std::vector<int>> at;  // where each mi stands among the cells
};
held_predecessors held;

// A shorter list is walked as MI_Bypass walks it.
constexpr int HELD_PREDECESSORS = 32;

bool has_many_predecessors(const mi* m) {
  int count = 0;
  for (auto cell = m->preds.head; cell && count < HELD_PREDECESSORS; cell = cell->next) count++;
  return count == HELD_PREDECESSORS;
}

void hold_cell(list_cell<mi*>* cell) {
  held.at[cell->value].push_back(int(held.cells.size()));
  held.cells.push_back(cell);
}

void hold_predecessors(mi* join) {
  held.join = join;
  for (list_cell<mi*>* cell = join->preds.head; cell; cell = cell->next) hold_cell(cell);
}

void drop_edges(mi* m) {
  LIST_Free_All(m->preds, P3MEM_List_Cell_Pool);
  LIST_Free_All(m->succs, P3MEM_List_Cell_Pool);
}

mi* new_dummy() {
  mi* dummy = MI_New(MI_COMPACT);
  dummy->aregion_begin = dummy->aregion_end = true;
  return dummy;
}

void MI_Link_To_Exit(mi* m) {
  if (!routine_graph.exit_dummy) {
    routine_graph.exit_dummy = new_dummy();
    routine_graph.exit_dummy->line_number = MI_Line_Number(m);
  }
  MI_Link(m, routine_graph.exit_dummy);
  MI_Set_Edge_Probs(m, {1});
}

// The share of each edge of a statement but the last, which takes the rest.
float edge_share(const OPER* op, int edges) {
  if (edges > 1 && OPER_Is_Branch(op))
    return op->probability() == EVEN_ODDS ? P3OPT_unspecified_if_prob / 100.0f : op->probability();
  return 1.0f / edges;
}

void set_statement_probabilities(mi* m, int edges, float each) {
  static std::vector<float> probabilities;  // kept for its capacity: this runs for every statement
  probabilities.assign(edges, each);
  probabilities.back() = 1 - each * (edges - 1);
  MI_Set_Edge_Probs(m, probabilities);
}

// The statement mis in the order made, and what linking them needs. A statement that is not the last of its block
// leads to the next mi made; the last one leads to the first mis of the blocks in `successor_blocks`, which are known
// only once those are made.
struct StatementMis {
  struct Made {
    mi* m;
    int first;  // in successor_blocks; NEXT_MADE for the next statement of the block
    int count;
    float each;
  };
  static constexpr int NEXT_MADE = -1;
  std::vector<Made> made;
  std::vector<int> successor_blocks;  // indexes of a BlockOrder
  std::vector<mi*> by_block;          // the mi of each block's first statement
  std::vector<int> entry_blocks;      // parallel to the entries
  mi_vector back_edges;
  mi_vector by_stat;  // by statement number; null until it has its mi

  explicit StatementMis(const BlockOrder& order) : by_block(order.blocks()), by_stat(STAT_Count()) {
    made.reserve(order.stats());
    successor_blocks.reserve(order.blocks());
  }
};

// The blocks in the order in which a depth-first walk over the statements reaches them, each with the blocks that its
// last statement leads to, in their order (in `successor_blocks`). A statement leads to the next one of its block, so
// such a walk takes a block's statements in a row and branches out only at its last one: the walk can be made over the
// blocks alone, reading no statement.
struct ReachedBlock {
  int index;  // in the BlockOrder
  int first;  // in successor_blocks
  int count;
};

std::vector<ReachedBlock> blocks_depth_first(const BlockOrder& order, const std::vector<STAT*>& entries,
                                             StatementMis& mis) {
  std::vector<int>& successor_blocks = mis.successor_blocks;
  std::vector<int> index_of(BBLOCK_Count(), -1);
  for (int index = 0; index < order.blocks(); index++) index_of[order.block(index)->number] = index;
  std::vector<bool> reached(order.blocks());
  std::vector<ReachedBlock> blocks;
  blocks.reserve(order.blocks());
  std::vector<int> pending;
  for (const STAT* entry : entries) {
    mis.entry_blocks.push_back(index_of[entry->bblock->number]);
    for (pending = {mis.entry_blocks.back()}; !pending.empty();) {
      const int index = pending.back();
      pending.pop_back();
      if (reached[index]) continue;
      reached[index] = true;
      const int first = int(successor_blocks.size());
      for (const BBLOCK* succ : order.block(index)->succs) {
        const BBLOCK* filled = BBLOCK_First_Filled_From(succ);
        require(filled, "An edge leads to no statement.");
        successor_blocks.push_back(index_of[filled->number]);
        pending.push_back(successor_blocks.back());
      }
      const int count = int(successor_blocks.size()) - first;
      // The first successor is taken next.
      std::reverse(pending.end() - count, pending.end());
      blocks.push_back({index, first, count});
    }
  }
  return blocks;
}

// The statement's mi, made on the first question; its edges come once every mi is made.
mi* TSCG_Mi_Of_Stat(STAT* stat, StatementMis& mis) {
  mi*& made = mis.by_stat[stat->number];
  if (made) return made;
  routine_graph.ops_left++;
  mi* m = made = MI_New(MI_UNCOMPACT);
  m->stat = stat;
  m->is_call = OPER_Is_Call(stat->oper);
  m->is_return = OPER_Is_Return(stat->oper);
  if (m->is_call) CG_Routine().routine_is_leaf = false;
  MI_Set_Back_Edge(m, stat->oper->is(OP_QLOOP_BACK_EDGE));
  m->loop_mark = stat->oper->is(OP_QLOOP_ENTRANCE) ? MI_LOOP_ENTRANCE_MARK
                 : stat->oper->is(OP_QLOOP_EXIT)   ? MI_LOOP_EXIT_MARK
                                                   : MI_NO_LOOP_MARK;
  if (m->is_back_edge) mis.back_edges.push_back(m);
  return m;
}

// Depth first, so that the numbers follow the flow. The statements are made in the order of the blocks that the walk
// reaches, with those ahead asked for: in a long routine each would otherwise be a miss after the one before.
void make_statement_mis(const BlockOrder& order, const std::vector<STAT*>& entries, StatementMis& mis) {
  const std::vector<ReachedBlock> blocks = blocks_depth_first(order, entries, mis);
  std::vector<STAT*> stats;
  stats.reserve(order.stats());
  for (const ReachedBlock& block : blocks)
    for (int at = order.begin(block.index); at < order.end(block.index); at++) stats.push_back(order.stat(at));

  int block_at = 0;
  int block_end = 0;
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), int(stats.size()),
      [&](int at) {
        STAT* stat = stats[at];
        mi* m = TSCG_Mi_Of_Stat(stat, mis);
        if (at == block_end) {
          const int index = blocks[block_at].index;
          mis.by_block[index] = m;
          block_end += order.end(index) - order.begin(index);
          ++block_at;
        }
        if (at + 1 < block_end) {
          mis.made.push_back({m, StatementMis::NEXT_MADE, 1, 1});
          return;
        }
        const ReachedBlock& block = blocks[block_at - 1];
        const int edges = block.count;
        require(edges < 2 || OPER_Is_Branch(stat->oper), "Only a branch can have two successors.");
        mis.made.push_back({m, block.first, edges, edges > 0 ? edge_share(stat->oper, edges) : 0});
      },
      [&](int ahead) { prefetch(stats[ahead]); }, [&](int ahead) { prefetch(stats[ahead]->oper); });
}

// Newest first, as each mi's predecessors are listed in the order of their linking.
void link_statement_mis(const StatementMis& mis) {
  for (int at = int(mis.made.size()) - 1; at >= 0; at--) {
    const auto [m, first, count, each] = mis.made[at];
    if (first == StatementMis::NEXT_MADE)
      MI_Link(m, mis.made[at + 1].m);
    else
      for (int k = first; k < first + count; ++k) MI_Link(m, mis.by_block[mis.successor_blocks[k]]);
    // Only a return or a call leaves the routine; any other end without a successor stays without one.
    if (count > 0)
      set_statement_probabilities(m, count, each);
    else if (m->is_return || m->is_call)
      MI_Link_To_Exit(m);
  }
}

void MI_Mark_Back_Edge_Path(mi* m) {
  for (; m && !MI_Is_Join(m) && !MI_Is_Split(m); m = m->preds.empty() ? nullptr : m->preds.front())
    m->back_edge_path = true;
}

// The edges of the statement mis, with the predecessors of each, and the paths that lead to the loops' back edges.
void TSCG_Link_Predecessors(const StatementMis& mis) {
  link_statement_mis(mis);
  for (mi* m : mis.back_edges) MI_Mark_Back_Edge_Path(m);
}

void TSCG_Make_Entry_Dummies(const StatementMis& mis) {
  for (const int block : mis.entry_blocks) {
    mi* entry = mis.by_block[block];
    mi* dummy = new_dummy();
    dummy->is_entry = true;
    dummy->stat = entry->stat;
    dummy->line_number = MI_Line_Number(entry);
    MI_Link(dummy, entry);
    MI_Set_Edge_Probs(dummy, {1});
    routine_graph.entry_dummies.push_back(dummy);
  }
}

// The statement mis whose branch has both its edges lead to one mi, found from the blocks alone.
mi_vector redundant_branches(const StatementMis& mis) {
  mi_vector found;
  for (const auto& [m, first, count, each] : mis.made)
    if (first != StatementMis::NEXT_MADE && count == 2 && OPER_Is_Branch(m->stat->oper) &&
        mis.by_block[mis.successor_blocks[first]] == mis.by_block[mis.successor_blocks[first + count - 1]])
      found.push_back(m);
  return found;
}

// Removing one branch can make both edges of the branch above it meet. Walks over the routine's list, newest first,
// until one removes nothing, would read every mi at least twice, and only a branch whose edges have changed since it
// was last looked at can have become redundant. So only those are looked at, in the order in which such walks would
// come to them: a predecessor of a removed branch in the walk under way if it is still to come, else in the next.
struct newer_first {
  bool operator()(const mi* a, const mi* b) const { return a->number > b->number; }
};

void TSCG_Remove_Redundant_Branches(const mi_vector& redundant) {
  std::set<mi*, newer_first> walk(redundant.begin(), redundant.end()), next_walk;
  for (; !walk.empty(); std::swap(walk, next_walk)) {
    while (!walk.empty()) {
      mi* m = *walk.begin();
      walk.erase(walk.begin());
      if (LIST_Length(m->succs) != 2 || m->succs.front() != MI_Last_Successor(m)) continue;
      require(m->succs.front() != m, "A loop has no marker.");
      for (mi* pred : m->preds)
        if (pred != m) (pred->number < m->number ? walk : next_walk).insert(pred);
      next_walk.erase(m);
      MI_Bypass(m);
      MI_Delete(m);
      routine_graph.ops_left--;
    }
  }
}

}  // namespace

// ---- mi lists

namespace {

size_t milist_bytes(int capacity) { return sizeof(mi_list) + sizeof(mi*) * size_t(capacity); }

mi_list* milist_new(int capacity, void* (*alloc)(size_t)) {
  require(capacity >= 1, "An mi list without room.");
  auto* list = static_cast<mi_list*>(alloc(milist_bytes(capacity)));
  list->count = 0;
  list->capacity = capacity;
  return list;
}

mi_list* milist_append(mi_list* list, mi* m, void* (*realloc)(void*, size_t, size_t)) {
  if (list->count == list->capacity) {
    list = static_cast<mi_list*>(realloc(list, milist_bytes(list->capacity), milist_bytes(2 * list->capacity)));
    list->capacity *= 2;
  }
  list->items()[list->count++] = m;
  return list;
}

}  // namespace

mi_list* MILIST_New(int capacity) { return milist_new(capacity, P3MEM_Alloc_Routine_Pool); }
mi_list* MILIST_New_Trace(int capacity) { return milist_new(capacity, P3MEM_Alloc_Trace_Pool); }
mi_list* MILIST_Append(mi_list* list, mi* m) { return milist_append(list, m, P3MEM_Realloc_Routine_Pool); }
mi_list* MILIST_Append_Trace(mi_list* list, mi* m) { return milist_append(list, m, P3MEM_Realloc_Trace_Pool); }

void MILIST_Set_Count(mi_list* list, int count) {
  require(count >= 0 && count <= list->count, "An mi list can only be cut short.");
  list->count = count;
}

void MILIST_Set_Capacity(mi_list* list, int capacity) {
  require(capacity >= list->count && capacity <= list->capacity, "An mi list cannot claim room that it lacks.");
  list->capacity = capacity;
}

mi_graph& MI_Routine_Graph() { return routine_graph; }

void TSCG_Build_Routine_Mis() {
  routine_graph = {};
  MI_List_Reset();
  pool_init(P3MEM_Mi_Pool, MI_CHUNK_BYTES);
  deleted_mis = nullptr;
  CG_Routine().routine_is_leaf = true;
  const BlockOrder order;
  StatementMis mis(order);
  const std::vector<STAT*> entries = CG_Collect_Entry_Stats();
  make_statement_mis(order, entries, mis);
  TSCG_Link_Predecessors(mis);
  TSCG_Make_Entry_Dummies(mis);
  TSCG_Remove_Redundant_Branches(redundant_branches(mis));
  routine_graph.ops_left_at_setup = routine_graph.ops_left;
  routine_graph.copy_count = 0;
  routine_graph.copy_limit = int64_t(P3OPT_max_copy_ratio) * routine_graph.ops_left / 100;
}

void MI_List_Push(mi* m) {
  m->number = routine_graph.made++;
  m->previous = nullptr;
  m->next = std::exchange(routine_graph.newest, m);
  if (m->next) m->next->previous = m;
}

void MI_List_Unlink(mi* m) {
  (m->previous ? m->previous->next : routine_graph.newest) = m->next;
  if (m->next) m->next->previous = m->previous;
  m->next = m->previous = nullptr;
}

void MI_List_Reset() {
  routine_graph.newest = nullptr;
  routine_graph.made = 0;
}

mi* MI_New(MI_FORM form) {
  mi* m = new (take_record()) mi{};
  m->form = form;
  MI_List_Push(m);
  return m;
}

void MI_Delete(mi* m) {
  if (m->is_back_edge) {
    mi_vector& back_edges = routine_graph.back_edge_mis;
    back_edges.erase(std::find(back_edges.begin(), back_edges.end(), m));
  }
  routine_graph.empty_deleted |= m->empty;
  routine_graph.tagged -= !m->tags.empty();
  MI_List_Unlink(m);
  drop_edges(m);
  MI_Free_Edge_Probs(m);
  MI_Set_Mops(m, {});
  if (m->reach) REACH_Free(m->reach);
  m->next = std::exchange(deleted_mis, m);
  ASAN_POISON_MEMORY_REGION(m, sizeof(mi));
}

void MI_Set_Back_Edge(mi* m, bool is_back_edge) {
  require(!m->is_back_edge, "An mi is marked a back edge twice.");
  m->is_back_edge = is_back_edge;
  if (is_back_edge) routine_graph.back_edge_mis.push_back(m);
}

void MI_Mark_Empty(mi* m) {
  if (m->empty) return;
  m->empty = true;
  routine_graph.empties.emplace_back(m->number, m);
}

mi* REACH_Make_Partial_Mi(location_reach* reach, int cycle) {
  mi* m = MI_New(MI_PARTIAL_COMPACT);
  m->reach = reach;
  m->reach_cycle = cycle;
  m->schedule_number = TSCG_Trace().TSCG_trace_number;
  MI_Set_Edge_Probs(m, {1});
  routine_graph.ops_left++;
  return m;
}

bool MI_Is_Join_Reach(const mi* m) { return MI_Is_Partial(m) && m->reach->edge_type == EDGE_JOIN; }
bool MI_Is_Split_Reach(const mi* m) { return MI_Is_Partial(m) && m->reach->edge_type == EDGE_SPLIT; }
bool MI_Split_Reach_Without_Wind(const mi* m) {
  return MI_Is_Split_Reach(m) && CYCLESEQ_Get_Count(m->reach->schedule) == 0;
}
bool MI_Is_Loop_Head(const mi* m) { return std::any_of(m->preds.begin(), m->preds.end(), MI_Is_Back_Edge); }

void MI_Link(mi* from, mi* to) {
  LIST_Append(from->succs, to, P3MEM_List_Cell_Pool);
  push_edge(to->preds, from);
}

void MI_Insert_On_Edge(mi* from, mi* m, mi* to) {
  LIST_Substitute(from->succs, to, m);
  LIST_Substitute(to->preds, from, m);
  push_edge(m->preds, from);
  push_edge(m->succs, to);
  m->back_edge_path = from->back_edge_path || to->back_edge_path;
}

void MI_Insert_Above(const mi_vector& preds, mi* m, mi* to) {
  for (auto pred = preds.rbegin(); pred != preds.rend(); ++pred) {
    LIST_Substitute((*pred)->succs, to, m);
    remove_edges(to->preds, *pred);
    push_edge(m->preds, *pred);
  }
  MI_Link(m, to);
  m->back_edge_path = to->back_edge_path;
}

void MI_Insert_Below(mi* from, mi* m, const mi_vector& succs) {
  for (mi* succ : succs) {
    LIST_Substitute(succ->preds, from, m);
    remove_edges(from->succs, succ);
    LIST_Append(m->succs, succ, P3MEM_List_Cell_Pool);
  }
  MI_Link(from, m);
}

namespace {

// An mi that leads nowhere takes its ways in with it: each predecessor loses the edge, and its probability.
void bypass_dead_end(mi* m) {
  static std::vector<float> kept;  // kept for its capacity
  for (mi* pred : m->preds) {
    kept.clear();
    int i = 0;
    for (const mi* succ : pred->succs) {
      if (succ != m && i < int(pred->edge_probs.size())) kept.push_back(pred->edge_probs[i]);
      i++;
    }
    LIST_Remove(pred->succs, m, &P3MEM_List_Cell_Pool);
    MI_Set_Edge_Probs(pred, kept);
  }
  drop_edges(m);
}

}  // namespace

void MI_Bypass(mi* m) {
  if (m->succs.empty()) return bypass_dead_end(m);
  mi* succ = m->succs.front();
  for (mi* pred : m->preds) LIST_Substitute(pred->succs, m, succ);
  replace_edges(succ->preds, m, std::exchange(m->preds, {}));
  drop_edges(m);
}

void MI_Bypass_Held(mi* m) {
  mi* succ = m->succs.front();
  if (succ != held.join) {
    if (!has_many_predecessors(succ)) return MI_Bypass(m);
    MI_Settle_Bypasses();
    hold_predecessors(succ);
  }
  for (mi* pred : m->preds) LIST_Substitute(pred->succs, m, succ);
  if (auto found = held.at.find(m); found != held.at.end()) {
    for (const int at : found->second) {
      pool_delete(P3MEM_List_Cell_Pool, held.cells[at]);
      held.cells[at] = nullptr;
    }
    held.at.erase(found);
  }
  for (list_cell<mi*>* cell = std::exchange(m->preds, {}).head; cell; cell = cell->next) hold_cell(cell);
  drop_edges(m);
}

void MI_Settle_Bypasses() {
  if (!held.join) return;
  list_cell<mi*>** link = &held.join->preds.head;
  for (list_cell<mi*>* cell : held.cells) {
    if (!cell) continue;
    *link = cell;
    link = &cell->next;
  }
  *link = nullptr;
  held.join = nullptr;
  held.cells.clear();
  held.at.clear();
}

void MI_Settle_Bypasses_Into(const mi* m) {
  if (m == held.join) MI_Settle_Bypasses();
}

void MI_Bypass_Up(mi* m) {
  mi* pred = m->preds.front();
  for (mi* succ : m->succs) LIST_Substitute(succ->preds, m, pred);
  replace_edges(pred->succs, m, std::exchange(m->succs, {}));
  drop_edges(m);
}

void MI_Add_Tag(mi* m, const char* tag) {
  routine_graph.tagged += m->tags.empty();
  m->tags.push_back(tag, P3MEM_Work_Pool);
}

void MI_Move_Tags(mi* to, mi* from) {
  const auto tags = std::exchange(from->tags, {});
  routine_graph.tagged -= !tags.empty();
  for (const char* tag : tags) MI_Add_Tag(to, tag);
}

void MI_Set_Mops(mi* m, Span<MOP* const> mops, Span<mi* const> constituents) {
  if (!m->mops.empty()) pool_delete(P3MEM_Work_Pool, m->mops.data(), m->mops.size());
  if (m->constituents) pool_delete(P3MEM_Work_Pool, m->constituents, m->mops.size());
  m->mops = {};
  m->constituents = nullptr;
  if (mops.empty()) return;
  auto* copy = static_cast<MOP**>(P3MEM_Work_Pool.allocate(mops.size() * sizeof(MOP*)));
  m->mops = {copy, size_t(mops.size())};
  std::copy(mops.begin(), mops.end(), copy);
  if (constituents.empty()) return;
  require(constituents.size() == mops.size(), "A compact mi is given constituents that are not its operations'.");
  m->constituents = static_cast<int*>(P3MEM_Work_Pool.allocate(mops.size() * sizeof(int)));
  for (int i = 0; i < mops.size(); i++) m->constituents[i] = constituents[i] ? constituents[i]->number : NO_CONSTITUENT;
}

bool MI_Has_No_Constituents(const mi* m) {
  if (!MI_Is_Compact(m)) return false;
  for (int i = 0; m->constituents && i < m->mops.size(); i++)
    if (m->constituents[i] != NO_CONSTITUENT) return false;
  return true;
}

void MI_Drop_Constituents(mi* m) {
  if (m->constituents) pool_delete(P3MEM_Work_Pool, m->constituents, m->mops.size());
  m->constituents = nullptr;
}

void MI_Free_Edge_Probs(mi* m) {
  if (!m->edge_probs.empty()) pool_delete(P3MEM_Work_Pool, m->edge_probs.data(), m->edge_probs.size());
  m->edge_probs = {};
}

void MI_Set_Edge_Count(mi* m, int count) {
  MI_Free_Edge_Probs(m);
  if (count <= 0) return;
  m->edge_probs = {static_cast<float*>(P3MEM_Work_Pool.allocate(count * sizeof(float))), size_t(count)};
  std::fill(m->edge_probs.begin(), m->edge_probs.end(), 0.0f);
}

void MI_Set_Edge_Probs(mi* m, Span<const float> probabilities) {
  // Most calls give an mi as many edges as it had, or its first: the array is then reused as it stands.
  const size_t count = probabilities.size();
  if (size_t(m->edge_probs.size()) != count) MI_Set_Edge_Count(m, int(count));
  // One edge is by far the most common, and not worth a call of memmove.
  if (count == 1)
    m->edge_probs[0] = probabilities[0];
  else
    std::copy(probabilities.begin(), probabilities.end(), m->edge_probs.begin());
}

float MI_Edge_Prob_To(const mi* m, const mi* target) {
  const int edge = std::distance(m->succs.begin(), std::find(m->succs.begin(), m->succs.end(), target));
  if (edge < m->edge_probs.size()) return m->edge_probs[edge];
  MI_Dump(m);
  MI_Dump(target);
  return 0;
}

mi* MI_Check_Edge_Probs() {
  constexpr double TOLERANCE = 1e-7;
  for (mi* m : routine_mis()) {
    const double sum = std::accumulate(m->edge_probs.begin(), m->edge_probs.end(), 0.0);
    if (m->edge_probs.size() != LIST_Length(m->succs) || (!m->succs.empty() && std::abs(sum - 1) > TOLERANCE)) return m;
  }
  return nullptr;
}

// An estimate stays a normal float, so that products and sums of estimates neither vanish nor overflow.
void MI_Set_Expect_Clamped(mi* m, double expect) {
  constexpr double LEAST_EXPECT = 1e-37, MOST_EXPECT = 1e37;
  m->expect = std::clamp(expect, LEAST_EXPECT, MOST_EXPECT);
}
