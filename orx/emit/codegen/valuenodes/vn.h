// The value node: one event of a trace that makes, moves or consumes a value. Operand edges and ordering edges join
// the nodes of a trace into the DAG that is scheduled; a node's `me` and `location` are its register allocation.
//
//   for (VN* vn : VN_Store().VN_table)                   by number, also those added meanwhile
//   for (VN* reader : vn->reading.reversed())
//   for (auto [follower, kind] : vn->constrained)
//
// Nodes and their lists die with the trace. Edges are changed only through edit.h.
#pragma once

#include <iterator>
#include <tuple>
#include <type_traits>

#include "codegen/machine/loc.h"
#include "codegen/state.h"
#include "codegen/traces/trace_stat.h"
#include "util/list.h"
#include "util/pool_array.h"
#include "util/slot_table.h"

enum VN_TYPE : int32_t {
#define VN_KIND(name) name,
#include "codegen/valuenodes/vn_kinds.def"
};

// For the dumps: what made a node, what chose its location, and why it spills or restores.
enum WHERE_TO_BORN_TYPE : int32_t {
#define BORN(name) BORN_##name,
#include "codegen/valuenodes/vn_kinds.def"
};
enum WHERE_TO_LOCATION_TYPE : int32_t {
#define PLACED(name) PLACED_##name,
#include "codegen/valuenodes/vn_kinds.def"
};
enum REASON_SPILL_RESTORE_TYPE : int32_t {
#define REASON(name) REASON_##name,
#include "codegen/valuenodes/vn_kinds.def"
};

// How willingly the occupant of a register is evicted; the lowest goes first.
enum SPILL_TYPE : int32_t {
#define SPILL_CLASS(name) name,
#include "codegen/valuenodes/vn_kinds.def"
};

// Holds the nodes and their lists: the VN_pool of VN_Store().
inline pool_record& VN_Pool();

// The kind of an ordering edge is the least distance in cycles.
constexpr int NOT_BEFORE = 0;
constexpr int STRICTLY_AFTER = 1;

// A node that has no place in the order in which the scheduler would like to issue.
constexpr int NO_RD_NUMBER = -1;

// An entry of a constraining or constrained list, one word: the other node's address, with the edge kind in the three
// low bits that a node, aligned to eight bytes, leaves free.
class VN_EDGE {
 public:
  static constexpr uintptr_t KIND_BITS = 7;

  VN_EDGE() = default;
  VN_EDGE(VN* vn, int kind) : word_(reinterpret_cast<uintptr_t>(vn) | (uintptr_t(kind) & KIND_BITS)) {}
  VN* vn() const { return reinterpret_cast<VN*>(word_ & ~KIND_BITS); }
  int kind() const { return int(word_ & KIND_BITS); }
  uintptr_t word() const { return word_; }

 private:
  uintptr_t word_ = 0;
};
static_assert(sizeof(VN_EDGE) == sizeof(uint64_t));

// So that `auto [follower, kind] = edge` takes the word apart.
template <size_t I>
auto get(VN_EDGE edge) {
  if constexpr (I == 0)
    return edge.vn();
  else
    return edge.kind();
}
namespace std {
template <>
struct tuple_size<VN_EDGE> : integral_constant<size_t, 2> {};
template <size_t I>
struct tuple_element<I, VN_EDGE> {
  using type = conditional_t<I == 0, VN*, int>;
};
}  // namespace std

inline VN_EDGE VN_Edge_Make(VN* vn, int kind) { return {vn, kind}; }
inline int VN_Edge_Kind(VN_EDGE edge) { return edge.kind(); }
inline VN* VN_Untag(VN_EDGE edge) { return edge.vn(); }

// A list of a node: arrays come from the list pool and are never given back, so a list that outgrows its array takes
// a new one of twice what it needs, at least `minimum` entries, and leaves the old one behind. While the DAG is built,
// the lists that VN_Link_Dag_Lists fills are only counted in `capacity`, and their first array has exactly that room.
template <class T>
struct vn_list : pool_array<T> {
  static constexpr int MINIMUM = 8;
  void grow(int needed, int minimum = MINIMUM) {
    if (this->items && this->capacity >= needed) return;
    const int room = !this->items && this->capacity >= needed ? this->capacity : std::max(2 * needed, minimum);
    T* array = static_cast<T*>(VN_Pool().allocate(room * sizeof(T)));
    std::copy(this->begin(), this->end(), array);
    this->items = array;
    this->capacity = room;
  }
  void append(T item) {
    grow(this->count + 1);
    this->items[this->count++] = item;
  }
  // The last entry takes its place.
  void remove_at(int index) { this->items[index] = this->pop_back(); }

  struct backwards {
    std::reverse_iterator<T*> first, last;
    auto begin() const { return first; }
    auto end() const { return last; }
  };
  backwards reversed() const { return {std::reverse_iterator(this->end()), std::reverse_iterator(this->begin())}; }
  // A copy, for a walk that edits the list. It lives in the trace's pool: walks are many and their lists short.
  Span<T> snapshot() const {
    if (this->empty()) return {};
    const Span<T> copy(static_cast<T*>(VN_Pool().allocate(this->size() * sizeof(T))), this->size());
    std::copy(this->begin(), this->end(), copy.begin());
    return copy;
  }
  bool contains(T item) const { return std::find(this->begin(), this->end(), item) != this->end(); }
};

// The readers of a value are fewer than the nodes that a branch keeps live or a barrier orders.
constexpr int READING_LIST_MINIMUM = 4;

using ME_SET = Span<ME* const>;

// A trace makes hundreds of nodes, so the fields are laid out to leave next to no padding, and those that the DAG
// builder and the scheduler read together share cache lines: the edges, then what the walks over the DAG read, then
// the schedule and where it runs, then what the register search alone needs.
struct VN {
  int number = 0;  // its slot in VN_Store().VN_table
  VN_TYPE type = VN_DEF;
  VALUE* value = nullptr;
  struct trace_stat* trace_stat = nullptr;  // null for a node that the DAG builder or the scheduler added
  OPCODE opcode = OC_NULL;
  int trace = 0;

  // ---- Edges. A node that reads another in several slots is listed as often.
  vn_list<VN*> operands;          // its array lies right after the node, with the room that its creator asked for
  vn_list<VN*> reading;           // the nodes that have it as an operand
  vn_list<VN_EDGE> constraining;  // the nodes that it must follow
  vn_list<VN_EDGE> constrained;   // the nodes that must follow it
  vn_list<VN*> off_live;          // of a branch: the nodes whose values are needed where it leaves the trace
  vn_list<VN*> off_live_reading;  // the branches that so need it
  vn_list<int> off_live_reading_position;  // its index in the off_live list of each of those

  // Its neighbours in trace order. Assembly statements and thread-local addresses count as calls.
  VN* preceding_branch = nullptr;
  VN* following_branch = nullptr;
  VN* preceding_call = nullptr;
  VN* following_call = nullptr;

  // ---- Only while the DAG is built
  VN* previous_leaf = nullptr;
  VN* next_leaf = nullptr;
  int successor_count = 0;
  // A countdown over the successors while the DAG is built; from the trace's preparation on, the longest path from a
  // root within the node's region, -1 until it is known.
  int successors_left = 0;

  // ---- Estimates made before scheduling
  int depth = -1;   // the longest path from a root
  int height = -1;  // the longest path to a leaf
  int bug_cycle = NO_CYCLE;
  VN** predecessors = nullptr;  // see VN_Collect_Predecessors
  int predecessor_count = 0;
  ME_SET likely_mes;

  // ---- The schedule
  int readers_left = 0;              // readers and off-live readers that still need the value
  int predecessors_left = 0;         // operands and constraining nodes not yet scheduled
  int branch_predecessors_left = 0;  // unscheduled nodes whose following_branch it is
  int cycle = 0;                     // from which it is ready
  int scheduled_cycle = 0;
  int final_cycle = 0;           // in which it has completed
  int register_cycle = 0;        // from which its result can be read
  int final_register_cycle = 0;  // the last in which its location is needed
  int aux_cycle = 0;             // in which its write port is booked
  int rd_number = NO_RD_NUMBER;  // its place in the order in which the scheduler would like to issue
  int sch_priority = 0;
  int queue_index = -1;  // of the ready queue that counts it while it waits
  VN* rd_next_vn = nullptr;
  VN* spilled_vn = nullptr;  // of a spill: the node whose register it frees
  // Nothing fills these three yet; the dumps and the prompt show them when set.
  VN* delay_slot = nullptr;
  VN** operand_constraining = nullptr;  // by operand slot: a node whose issue must also come first
  void* sched_debug_record = nullptr;

  bool predecessors_built = false;
  bool scheduled = false;
  bool enqueued = false;
  bool dead = false;      // no reader needs it any more
  bool constant = false;  // its value is no temp
  bool open = false;      // a definition or use whose location is still free to choose
  bool spill = false;
  bool restore = false;
  bool call_restore = false;
  bool vacate = false;       // a copy out of a register that another value needs
  bool pseudo_vmad = false;  // rewired by the search for a register
  bool need_mvmc = false;
  bool constrains_mem_ref = false;
  bool need_preserved_loc = false;  // of where it runs, below
  bool need_lvl = false;            // of the vector length, below
  bool need_maxvl = false;

  // For the dumps
  REASON_SPILL_RESTORE_TYPE reason_spill_restore = REASON_unknown;
  WHERE_TO_LOCATION_TYPE where_to_location = PLACED_unknown;
  WHERE_TO_BORN_TYPE where_to_born = BORN_unknown;

  // ---- Where it runs and where its value is
  ME* me = nullptr;     // a unit, a bank or a constant generator; ME_NOP if it needs none
  LOC location;         // set through VN_Set_Location
  LIST<LOC> locations;  // of a VN_DEF or VN_USE: all the places in which the value enters or leaves
  // Hints, forgotten when its readers change.
  VN* dest_vn = nullptr;
  ME* dest_me = ME_NONE;
  // Of a VN_ASM: the registers that it clobbers, by number within the scalar, the vector and the mask bank.
  uint64_t asm_regs_1 = 0;
  uint64_t asm_regs_2 = 0;
  uint64_t asm_regs_3 = 0;

  // ---- The vector length
  VN* vl_define_vn = nullptr;
  VN* vl_user = nullptr;
  VN* vl_containing_vn = nullptr;

  // ---- Stamps of walks; see search.h
  int search_mark = 0;
  int reach_mark = 0;
  int memo_key = 0;
  int memo_value = 0;
  int cg_memo_stamp = 0;
  int bank_marks[ME_BANK_COUNT] = {};
  VN* cg_memo = nullptr;
  VN* bank_entries[ME_BANK_COUNT] = {};

  template <class... Types>
  bool is(Types... types) const {
    return ((type == types) || ...);
  }
};

// The nodes of the trace in hand, with the pools that hold them and their lists, and the stamps by which a walk over
// them meets each node once: a walk advances a generation, and a node has been met when its stamp equals it.
struct vn_store {
  pool_record VN_pool;        // the lists, rewound at every trace start
  pool_record VN_block_pool;  // the node blocks
  // The block that nodes are carved from: its next free byte, what is left of it, and the blocks taken since the pool
  // was last emptied.
  char* VN_block_next = nullptr;
  size_t VN_block_left = 0;
  int VN_block_count = 0;
  slot_table<VN> VN_table;
  bool VN_lists_linked = false;  // VN_Link_Dag_Lists has run in this trace
  int VN_search_generation = 0;  // for search_mark
  int VN_memo_generation = 0;    // for memo_key
  int VN_reach_generation = 0;   // for reach_mark
  int CG_mark = 0;               // for bank_marks
  int CG_memo_generation = 0;    // for cg_memo_stamp
};
inline vn_store& VN_Store() {
  static vn_store store;
  return store;
}
inline pool_record& VN_Pool() { return VN_Store().VN_pool; }

// A block holds the nodes of a trace or two; a larger node has a block of its own.
constexpr size_t VN_BLOCK_BYTES = 8160;
constexpr size_t VN_BLOCK_ROUNDING = 128;
constexpr int VN_TABLE_SLOTS = 500;
constexpr int VN_TABLE_GROWTH_PERCENT = 150;

void VN_Routine_Init();
void VN_Routine_Fini();
void VN_Trace_Init();
inline void VN_Trace_Fini() {}

// Cleared storage for a node with room for `operand_capacity` operands right after it.
void* VN_Block_Alloc(int operand_capacity);
VN* VN_Allocate(VN_TYPE type, int operand_capacity);
VN* DC_CreateVn(VN_TYPE type, int operand_capacity);
inline VN* VN_Allocate_Wind_Down() { return VN_Allocate(VN_WIND_DOWN_PS, 0); }
inline VN* VN_Allocate_Wind_Up() { return VN_Allocate(VN_WIND_UP_PS, 0); }

inline void VN_Table_Register(VN* vn) { slot_table_add(VN_Store().VN_table, vn, &VN::number); }
// Its number is given out again.
inline void VN_Table_Free(VN* vn) { slot_table_remove(VN_Store().VN_table, vn->number); }
// One more than the highest number, and how many nodes there are.
inline int VN_Table_Size() { return VN_Store().VN_table.size(); }
inline int VN_Table_Count() { return VN_Store().VN_table.count; }
// Null for a number that is free or out of range.
inline VN* VN_Table_Entry(int number) {
  return number >= 0 && number < VN_Store().VN_table.capacity ? VN_Store().VN_table[number] : nullptr;
}

// A set of nodes is a bit_set of their numbers in the scheduler's pool: `VN_Store().VN_table.members(set)` visits it.
inline pool_record& VN_Set_Pool() { return P3MEM_Scheduler_Pool; }
inline int VN_Set_Bytes() { return int(BITSET_Bytes_For(VN_Table_Size())); }
inline bit_set* VN_Set_New_Raw() { return BITSET_New_Raw(VN_Table_Size(), VN_Set_Pool()); }
inline bit_set* VN_Set_New_Empty() { return BITSET_New_Empty(VN_Table_Size(), VN_Set_Pool()); }
inline bit_set* VN_Set_New_Full() { return BITSET_New_Full(VN_Table_Size(), VN_Set_Pool()); }
inline void VN_Set_Fill(bit_set* set) { BITSET_Fill(set, VN_Table_Size()); }
inline VN* VN_Set_First(const bit_set* set) { return VN_Table_Entry(BITSET_First(set)); }
inline bit_set* VN_Set_New_Singleton(const VN* vn) { return BITSET_New_Singleton(vn->number, VN_Set_Pool()); }
inline bit_set* VN_Set_Copy(const bit_set* set) { return BITSET_Copy(set, VN_Set_Pool()); }
inline bit_set* VN_Set_New_Union(const bit_set* a, const bit_set* b) { return BITSET_New_Union(a, b, VN_Set_Pool()); }
inline bit_set* VN_Set_New_Difference(const bit_set* a, const bit_set* b) {
  return BITSET_New_Difference(a, b, VN_Set_Pool());
}
inline bit_set* VN_Set_New_Intersection(const bit_set* a, const bit_set* b) {
  return BITSET_New_Intersection(a, b, VN_Set_Pool());
}
inline bit_set* VN_Set_New_With(const bit_set* set, const VN* vn) {
  return BITSET_New_With(set, vn->number, VN_Set_Pool());
}
inline bit_set* VN_Set_New_Without(const bit_set* set, const VN* vn) {
  return BITSET_New_Without(set, vn->number, VN_Set_Pool());
}
inline void VN_Set_Assign(bit_set* set, const bit_set* other) { BITSET_Assign(set, other); }
inline void VN_Set_Assign_Singleton(bit_set* set, const VN* vn) { BITSET_Assign_Singleton(set, vn->number); }
inline bool VN_Set_Unite(bit_set* set, const bit_set* other) { return BITSET_Unite(set, other); }
inline bool VN_Set_Subtract(bit_set* set, const bit_set* other) { return BITSET_Subtract(set, other); }
inline bool VN_Set_Intersect(bit_set* set, const bit_set* other) { return BITSET_Intersect(set, other); }
inline void VN_Set_Add(bit_set* set, const VN* vn) { BITSET_Add(set, vn->number); }
inline void VN_Set_Remove(bit_set* set, const VN* vn) { BITSET_Remove(set, vn->number); }
inline void VN_Set_Clear(bit_set* set) { BITSET_Clear(set); }
inline bool VN_Set_Member(const bit_set* set, const VN* vn) { return BITSET_Member(set, vn->number); }
inline bool VN_Set_Contains(const bit_set* whole, const bit_set* part) { return BITSET_Contains(whole, part); }
inline bool VN_Set_Equal(const bit_set* a, const bit_set* b) { return BITSET_Equal(a, b); }
inline bool VN_Set_Intersects(const bit_set* a, const bit_set* b) { return BITSET_Intersects(a, b); }
inline bool VN_Set_Is_Empty(const bit_set* set) { return BITSET_Is_Empty(set); }
inline int VN_Set_Count(const bit_set* set) { return BITSET_Count(set); }

// Room for `needed` entries in one list of a node.
inline void VN_Grow_Reading(VN* vn, int needed) { vn->reading.grow(needed, READING_LIST_MINIMUM); }
inline void VN_Grow_Constraining(VN* vn, int needed) { vn->constraining.grow(needed); }
inline void VN_Grow_Constrained(VN* vn, int needed) { vn->constrained.grow(needed); }
inline void VN_Grow_Off_Live(VN* vn, int needed) { vn->off_live.grow(needed); }
// The positions keep the room of the readers.
void VN_Grow_Off_Live_Reading(VN* vn, int needed);

inline int VN_Get_Number(const VN* vn) { return vn->number; }
inline int VN_Get_Search_Mark(const VN* vn) { return vn->search_mark; }
inline struct trace_stat* VN_Get_Trace_Stat(const VN* vn) { return vn->trace_stat; }
inline VN* VN_Get_Vl_Containing_Vn(const VN* vn) { return vn->vl_containing_vn; }
inline Span<VN*> VN_Get_Predecessors(const VN* vn) { return {vn->predecessors, size_t(vn->predecessor_count)}; }
inline VN* VN_Get_Reader(const VN* vn, int index) { return vn->reading[index]; }
inline VN* VN_Get_Preceding_Branch(const VN* vn) { return vn->preceding_branch; }
inline REASON_SPILL_RESTORE_TYPE VN_Get_Reason_Spill_Restore(const VN* vn) { return vn->reason_spill_restore; }
inline void VN_Set_Reason_Spill_Restore(VN* vn, REASON_SPILL_RESTORE_TYPE reason) { vn->reason_spill_restore = reason; }
inline void VN_Set_Where_To_Location(VN* vn, WHERE_TO_LOCATION_TYPE where) { vn->where_to_location = where; }
inline Span<const VN_EDGE> VN_Get_Constraining(const VN* vn) {
  return {vn->constraining.begin(), size_t(vn->constraining.size())};
}
inline int VN_Get_Constraining_Count(const VN* vn) { return vn->constraining.size(); }
inline Span<VN* const> VN_Get_Off_Live(const VN* vn) { return {vn->off_live.begin(), size_t(vn->off_live.size())}; }
inline int VN_Get_Off_Live_Count(const VN* vn) { return vn->off_live.size(); }
inline bool VN_Has_Off_Live(const VN* vn) { return VN_Get_Off_Live_Count(vn) > 0; }
inline int VN_Get_Bug_Cycle(const VN* vn) { return vn->bug_cycle; }
inline VN* VN_Get_Dest_Vn(const VN* vn) { return vn->dest_vn; }
inline void VN_Set_Dest_Vn(VN* vn, VN* dest) { vn->dest_vn = dest; }
inline void VN_Set_Dest_Me(VN* vn, ME* dest) { vn->dest_me = dest; }
inline int VN_Get_Predecessors_Left(const VN* vn) { return vn->predecessors_left; }
// The counters of what the node still waits for, and of what still waits for it; each gives the new count.
// predecessors_left falls to 0 when the node's last operand or constraining node is scheduled.
inline int VN_Inc_Predecessors_Left(VN* vn) { return ++vn->predecessors_left; }
inline int VN_Decrement_Predecessors_Left(VN* vn) { return --vn->predecessors_left; }
inline int VN_Inc_Readers_Left(VN* vn) { return ++vn->readers_left; }
inline int VN_Dec_Readers_Left(VN* vn) { return --vn->readers_left; }
inline int VN_Inc_Branch_Predecessors_Left(VN* vn) { return ++vn->branch_predecessors_left; }
inline int VN_Dec_Branch_Predecessors_Left(VN* vn) { return --vn->branch_predecessors_left; }
inline int VN_Inc_Successor_Count(VN* vn) { return ++vn->successor_count; }
inline void VN_Set_Scheduled(VN* vn, bool scheduled) { vn->scheduled = scheduled; }
inline VN* VN_Get_Delay_Slot(const VN* vn) { return vn->delay_slot; }
// The clobbered registers of an assembly node in the bank of that kind.
inline uint64_t& VN_Asm_Regs(VN* vn, REG_BANK bank) {
  return bank == REG_BANK_SCALAR ? vn->asm_regs_1 : bank == REG_BANK_VECTOR ? vn->asm_regs_2 : vn->asm_regs_3;
}
inline uint64_t VN_Asm_Regs(const VN* vn, REG_BANK bank) { return VN_Asm_Regs(const_cast<VN*>(vn), bank); }
inline bool VN_Has_Mi(const VN* vn) { return vn->trace_stat != nullptr; }

// The setters of a node's location and open flag write a location trace record, naming their caller, when
// P3OPT_set_location (P3OPT_set_open) asks for one. Setting the location also notes a register for the listing.
void VN_Set_Location(VN* vn, LOC location, const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                     const char* function = __builtin_FUNCTION());
inline void VN_Set_Location(VN* vn, LOC location, WHERE_TO_LOCATION_TYPE where, const char* file = __builtin_FILE(),
                            int line = __builtin_LINE(), const char* function = __builtin_FUNCTION()) {
  VN_Set_Location(vn, location, file, line, function);
  vn->where_to_location = where;
}
void VN_Set_Open(VN* vn, bool open, const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                 const char* function = __builtin_FUNCTION());
