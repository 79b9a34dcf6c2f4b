/*
 * Records which statements define and read each temp, as statements are linked and unlinked. An
 * addition pushes one cell at the head and a removal takes off the statement's newest cell, so a
 * statement that reads a temp twice has to be removed twice. Definitions are searched in order;
 * readers are doubly linked and, from the sixteenth on, indexed by a hash table that leads from a
 * statement to its newest cell. Cells and tables come from pools and are not freed one by one.
 */
#include "il1/def_ref.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "const/value_text.h"
#include "il/flow_graph.h"
#include "p2mem/levels.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// The lists of the routine's temps live here rather than among its statements: they die once IL-1 is lowered, and a
// pool of their own gives their memory back then, where among the statements it would stay to the routine's end.
pool_record routine_lists_pool;

// A temp made while the module level is current keeps its lists with that level's records.
pool_record& lists_pool() { return current_pool_level == ROUTINE_LEVEL ? routine_lists_pool : current_level_pool(); }

temp_def_ref* lists_of(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  return temp ? temp->def_ref : nullptr;
}

// Tells whether the statement was listed.
bool remove_first(LIST<STAT*>& list, const STAT* stat) {
  // `link` is the pointer that leads to the cell, so the head is unlinked like any other cell.
  list_cell<STAT*>** link = &list.head;
  while (*link && (*link)->value != stat) link = &(*link)->next;
  if (!*link) return false;
  *link = (*link)->next;
  return true;
}

// Call it after the list has changed, as it reads the remaining front. A statement listed twice
// counts as two definitions and leaves no single one.
void note_defs_listed(VALUE* value, temp_def_ref* lists, int change) {
  lists->defs_listed += change;
  VALUE_As_Temp(value)->il1_single_def = lists->defs_listed == 1 ? lists->defs.front() : nullptr;
}

std::string type_text(DTYPE dtype) {
  return DTYPE_Btype(dtype) <= BTYPE_J || DTYPE_Is_Record(dtype) ? DTYPE_Text(dtype) : "ERR";
}

void dump_stats(LIST<STAT*> stats, const char* role) {
  if (stats.empty()) std::fprintf(info_output_file, " (no %s)", role);
  for (const STAT* stat : stats) std::fprintf(info_output_file, " %d(%s)", stat->number, role);
}

}  // namespace

// A cell of a list of readers: the list sees only `cell`.
struct ref_cell {
  // Must stay the first member: as_ref_cell turns the address of this cell back into that of the
  // whole ref_cell.
  list_cell<STAT*> cell;
  ref_cell* prev;   // towards the head
  ref_cell* older;  // the next cell of the same reader, away from the head; kept while the list is indexed
};

namespace {

// A shorter list is searched.
constexpr int INDEXED_FROM = 16;

// An address no statement can have. It marks a slot as empty but not free, so that searches carry
// on past it.
const STAT* const TOMBSTONE = reinterpret_cast<const STAT*>(uintptr_t(1));

// Only for cells of a readers' list; those of a definitions' list are bare list cells. Null stays
// null.
ref_cell* as_ref_cell(list_cell<STAT*>* cell) { return reinterpret_cast<ref_cell*>(cell); }

size_t hash_of(const STAT* stat) { return (uintptr_t(stat) >> 4) * 0x9E3779B97F4A7C15ull >> 24; }

// The slot of `stat`, or the slot where it would go.
int slot_of(const temp_def_ref* lists, const STAT* stat) {
  const int mask = lists->index_capacity - 1;
  // The capacity is a power of two, so the mask wraps the slot. The search cannot stop at a
  // tombstone, since the statement may lie beyond it, but the first one passed is reused if the
  // statement turns out to be absent.
  int slot = int(hash_of(stat) & mask), tombstone = -1;
  // Ends because a free slot always remains: push_ref rebuilds the index before more than half the
  // slots are used.
  for (;; slot = (slot + 1) & mask) {
    const STAT* key = lists->index_keys[slot];
    if (key == stat) return slot;
    if (!key) return tombstone >= 0 ? tombstone : slot;
    if (key == TOMBSTONE && tombstone < 0) tombstone = slot;
  }
}

ref_cell* newest_cell_of(const temp_def_ref* lists, const STAT* stat) {
  const int slot = slot_of(lists, stat);
  return lists->index_keys[slot] == stat ? lists->index_cells[slot] : nullptr;
}

// Indexes the list afresh, from its oldest cell up, which also drops the tombstones.
void build_index(temp_def_ref* lists) {
  // At least four slots per listed cell: 16 readers double 32 once, to 64.
  int capacity = 2 * INDEXED_FROM;
  while (capacity < 4 * lists->refs_listed) capacity *= 2;
  lists->index_keys = pool_new_array<const STAT*>(lists_pool(), capacity);
  lists->index_cells = pool_new_array<ref_cell*>(lists_pool(), capacity);
  lists->index_capacity = capacity;
  lists->index_used = 0;
  ref_cell* oldest = nullptr;
  for (list_cell<STAT*>* cell = lists->refs.head; cell; cell = cell->next) oldest = as_ref_cell(cell);
  // Going from oldest to newest leaves each reader's newest cell in its slot, with the earlier
  // ones chained behind it through `older`.
  for (ref_cell* cell = oldest; cell; cell = cell->prev) {
    const int slot = slot_of(lists, cell->cell.value);
    cell->older = nullptr;
    if (lists->index_keys[slot] == cell->cell.value)
      cell->older = lists->index_cells[slot];
    else
      lists->index_keys[slot] = cell->cell.value, ++lists->index_used;
    lists->index_cells[slot] = cell;
  }
}

void push_ref(temp_def_ref* lists, STAT* stat) {
  ref_cell* cell = pool_new<ref_cell>(lists_pool(), list_cell<STAT*>{stat, lists->refs.head}, nullptr, nullptr);
  if (lists->refs.head) as_ref_cell(lists->refs.head)->prev = cell;
  lists->refs.head = &cell->cell;
  ++lists->refs_listed;
  const bool indexed = lists->index_capacity > 0;
  // With 64 slots, 32 may be in use; needing a 33rd triggers a rebuild. The new cell is in the
  // list already, so the rebuild indexes it too.
  if (indexed ? 2 * (lists->index_used + 1) > lists->index_capacity : lists->refs_listed >= INDEXED_FROM) {
    build_index(lists);
    return;
  }
  if (!indexed) return;
  const int slot = slot_of(lists, stat);
  if (lists->index_keys[slot] == stat) {
    cell->older = lists->index_cells[slot];
  } else {
    // A reused tombstone is already counted in index_used.
    if (!lists->index_keys[slot]) ++lists->index_used;
    lists->index_keys[slot] = stat;
  }
  lists->index_cells[slot] = cell;
}

void unlink_ref(temp_def_ref* lists, ref_cell* cell) {
  if (ref_cell* next = as_ref_cell(cell->cell.next)) next->prev = cell->prev;
  if (cell->prev)
    cell->prev->cell.next = cell->cell.next;
  else
    lists->refs.head = cell->cell.next;
  --lists->refs_listed;
  if (!lists->index_capacity) return;
  // The cell is the newest of its reader's, or further down that reader's chain.
  const int slot = slot_of(lists, cell->cell.value);
  if (lists->index_cells[slot] == cell) {
    // An older cell of the same reader takes over the slot. Without one the key becomes a
    // tombstone, as a null would cut off searches for statements placed further along.
    if (cell->older)
      lists->index_cells[slot] = cell->older;
    else
      lists->index_keys[slot] = TOMBSTONE;
    return;
  }
  for (ref_cell* each = lists->index_cells[slot]; each; each = each->older)
    if (each->older == cell) {
      each->older = cell->older;
      return;
    }
}

// Both ways find the same cell, the one nearest the head.
ref_cell* first_ref_cell(const temp_def_ref* lists, const STAT* stat) {
  if (lists->index_capacity) return newest_cell_of(lists, stat);
  for (list_cell<STAT*>* cell = lists->refs.head; cell; cell = cell->next)
    if (cell->value == stat) return as_ref_cell(cell);
  return nullptr;
}

}  // namespace

temp_def_ref* TEMP_New_Def_Ref(TEMP* real, TEMP* imaginary) {
  return pool_new<temp_def_ref>(lists_pool(), real, imaginary, LIST<STAT*>{}, LIST<STAT*>{});
}

list_cell<STAT*>* TEMP_Add_Def(VALUE* value, STAT* stat) {
  temp_def_ref* lists = lists_of(value);
  if (!lists) return nullptr;
  LIST_Push(lists->defs, stat, lists_pool());
  note_defs_listed(value, lists, +1);
  return lists->defs.head;
}

void TEMP_Add_Ref(VALUE* value, STAT* stat) {
  if (temp_def_ref* lists = lists_of(value)) push_ref(lists, stat);
}

void TEMP_Remove_Def(VALUE* value, STAT* stat) {
  temp_def_ref* lists = lists_of(value);
  if (lists && remove_first(lists->defs, stat)) note_defs_listed(value, lists, -1);
}

void TEMP_Remove_Ref(VALUE* value, STAT* stat) {
  temp_def_ref* lists = lists_of(value);
  if (!lists) return;
  if (ref_cell* cell = first_ref_cell(lists, stat)) unlink_ref(lists, cell);
}

// The temp must have lists. `keep` must not itself take off the cell it is asked about, which
// would then be unlinked twice.
void TEMP_Filter_Refs(TEMP* temp, bool (*keep)(STAT*, void*), void* context) {
  temp_def_ref* lists = temp->def_ref;
  for (list_cell<STAT*>* cell = lists->refs.head; cell;) {
    const bool kept = keep(cell->value, context);
    list_cell<STAT*>* next = cell->next;
    if (!kept) unlink_ref(lists, as_ref_cell(cell));
    cell = next;
  }
}

LIST<STAT*> TEMP_Take_Refs(TEMP* temp) {
  temp_def_ref* lists = temp->def_ref;
  // The index refers to cells that now belong to the caller, so it is dropped and the next reader
  // starts an unindexed list.
  lists->index_keys = nullptr;
  lists->index_cells = nullptr;
  lists->index_capacity = lists->index_used = lists->refs_listed = 0;
  return std::exchange(lists->refs, {});
}

STAT* TEMP_Single_Def(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  return temp ? temp->il1_single_def : nullptr;
}

bool TEMP_May_Be_Referenced(const VALUE* value) {
  if (!VALUE_Is_Temp(value)) return false;
  const temp_def_ref* lists = lists_of(value);
  return !lists || !lists->refs.empty();
}

void TEMP_Release_Routine_Lists() {
  // The pointers are cleared first, as they would otherwise lead into released memory. Temps whose
  // lists came from another pool lose them too.
  for (TEMP* temp : temp_table) temp->def_ref = nullptr;
  pool_release(routine_lists_pool);
}

void dump_temp_def_refs() {
  std::fputs("Number        Define/Refer\n\n", info_output_file);
  for (int number = 0; number < TEMP_Count(); ++number) {
    const TEMP* temp = TEMP_Get(number);
    const temp_def_ref* lists = lists_of(temp);
    if (!lists || (lists->defs.empty() && lists->refs.empty())) continue;
    std::fprintf(info_output_file, "%-16s", format_text("t%d(%s)", number, type_text(temp->dtype).c_str()).c_str());
    dump_stats(lists->defs, "def");
    dump_stats(lists->refs, "ref");
    std::fputc('\n', info_output_file);
  }
}
