// The graph of values that a block's statements are turned into, and from which they are written again.
//
// A temp is only a label on the node whose value it holds, so a block writes an ordinary temp at most once, and which
// temp holds which value is settled when the graph is complete. A select updates a copy of the value that it reads,
// and the two share one name, a temp of their own unless the select gives its destination the block's last value.
// Temps whose identity matters are *pinned* instead: vector and mask temps, fixed registers, and what a fence or a
// masked copy updates in place. Every definition of a pinned temp is a node with that name, and follows the readers of
// the definition before it.
//
// Nodes last for a chain of blocks. One from an earlier block acts as a leaf: its value is read from its name.
#pragma once

#include <tuple>
#include <vector>

#include "il/flow_graph.h"
#include "intrin/builtin.h"
#include "oper/construct.h"
#include "p2cse/containers.h"
#include "p2cse/cse.h"
#include "p2mem/p2mem.h"
#include "util/bit_set.h"
#include "util/pool_array.h"

inline pool_record& CSE_node_pool = CSE_slot_table_pool;
// Of the phase: the node arrays, rewound at every full reset; the work stacks' cached arrays, and the deeper levels.
inline pool_record CSE_node_array_pool, CSE_work_stack_pool, CSE_work_scratch_pool;
// The sets that the pack table hands out, given back by their user through a mark.
inline pool_record CSE_pack_scratch_pool;
// The queue of the memory-order walk, given back when the walk ends.
inline pool_record CSE_order_queue_pool;

// An operation word and what it is applied to: see CSE_Key_Entry.
struct cse_key {
  operation_word word = OP_NOP;
  Span<const int> entries;
};

enum CSE_NODE_KIND { CSE_LEAF, CSE_INTERIOR };
// Whether an interior node's value is known to be 0 or 1, settled when it is built.
enum cse_boolean_verdict : uint8_t { CSE_BOOLEAN_UNKNOWN, CSE_BOOLEAN_NO, CSE_BOOLEAN_YES };

struct CSE_NODE {
  CSE_NODE_KIND kind = CSE_LEAF;
  int number = 0;
  int order = 0;                      // the place in the block of the statement that it came from
  BBLOCK* block = nullptr;            // the last block that made or read it
  OPER* oper = nullptr;               // null for a leaf, and once a dead node is dropped
  POSITION* copy_position = nullptr;  // of a leaf: where its value was last copied into a temp; null when unknown
  STAT* stat = nullptr;               // null while it is pending

  VALUE* name = nullptr;              // what holds the value; for an ordinary pending node, null until it is named
  VALUE* orig_name = nullptr;         // the first name that it was given, which also tells its type and register class
  DTYPE required_dtype = DTYPE_NONE;  // of an interior node: what its name must hold, widened by each further label
  pool_array<TEMP*> labels;           // the temps that must hold the value when the block ends
  TEMP* spare_label = nullptr;        // one that may

  pool_array<CSE_NODE*> operands;      // one for each of oper->uses()
  pool_array<CSE_NODE*> constraining;  // what it follows without reading it
  pool_array<CSE_NODE*> successors;    // what reads or follows it, or once did; only a discarded node leaves it
  pool_array<CSE_NODE*> results;       // of an operation that defines a list of temps: a written-def node for each
  CSE_NODE* barrier = nullptr;         // the last barrier before it
  CSE_NODE* duplicate_of = nullptr;    // the vector or mask that it copies in place of computing it again
  CSE_NODE* merged_by = nullptr;       // of a copy: the select that updates it in place, and shares its name
  // Of the value that a name holds on block entry: the last operation of the chain that reads and writes that name in
  // place, such as a fence. The readers of the old value are its successors.
  CSE_NODE* last_read_wr = nullptr;
  cse_key expr_key;
  // Every node that it depends on, through operands and constraining nodes; valid from CSE_Compute_Descendants on.
  bit_set* descendants = nullptr;
  // The block's leaf list, newest first: ordered nodes that nothing reads or follows yet.
  CSE_NODE* previous_leaf = nullptr;
  CSE_NODE* next_leaf = nullptr;
  bool on_leaf_list = false;

  bool miscellaneous = false;  // a loop marker, whose operands are never rewritten
  bool written_def = false;    // one result of its only operand
  bool plain_copy = false;   // moves its operand's value to another name
  bool essential = false;    // needed even if nobody reads it
  cse_boolean_verdict boolean_verdict = CSE_BOOLEAN_UNKNOWN;
  bool killed = false;  // memory has changed under it
  bool dead = false;

  int stamp = 0;
  int successor_count = 0;  // successor edges made, which a removed successor does not take back
  int remaining_count = 0;
};

using cse_nodes = std::vector<CSE_NODE*>;
using cse_node_array = cse_array<CSE_NODE*>;

// Lists that the phase fills and empties again for every statement. Each keeps its room from one statement to the
// next, as allocating it anew cost more than most of the work on a statement. A builder that runs inside another
// while that one holds a list is handed one of its own, so none is cleared under its holder.
template <class T>
class cse_lists {
 public:
  class held {
   public:
    explicit held(cse_lists& lists) : lists_(lists) {
      if (lists.spare_.empty()) return;
      list_ = std::move(lists.spare_.back());
      lists.spare_.pop_back();
    }
    ~held() {
      list_.clear();
      lists_.spare_.push_back(std::move(list_));
    }
    held(const held&) = delete;
    held& operator=(const held&) = delete;

    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

   private:
    cse_lists& lists_;
    std::vector<T> list_;
  };

 private:
  std::vector<std::vector<T>> spare_;  // as many as have been held at once
};

// The phase's room for its lists, which lives as long as a run and is handed to the steps that fill them.
struct cse_scratch {
  cse_lists<CSE_NODE*> nodes;                    // operands
  cse_lists<int> entries;                        // keys
  std::vector<bool> is_protected;                // of the block's statements: an increment that keeps its own sum
  cse_nodes work;                                // of the block's walks
  cse_nodes pending;                             // the block's nodes that have no statement yet
  cse_nodes ordered;                             // the same, as they are written
  std::vector<std::tuple<int, int, int>> ready;  // a heap of those that can be written next, by rank
  // The block's old statements, until their memory is given back.
  std::vector<STAT*> taken_apart;
};

// What a temp holds.
struct cse_name {
  CSE_NODE* interior = nullptr;  // now
  CSE_NODE* initial = nullptr;   // at the start of the block `written_in`
  BBLOCK* written_in = nullptr;
  BBLOCK* pinned_in = nullptr;

  // Its last assignment, and the one that moved it to the node that it holds now (indexes in cse_block::assigned).
  int assignment = 0;
  int joined = 0;
  int order = 0;
};

// The nodes of the block, with the newest of those that nothing follows yet.
struct cse_block {
  BBLOCK* block = nullptr;
  cse_node_array interior;  // made for this block
  cse_node_array live;      // made or taken up for it, and not removed
  cse_node_array leaves;    // the values that it finds on entry
  CSE_NODE* leaf_list = nullptr;
  std::vector<TEMP*> assigned;  // in statement order, with repetitions
  CSE_NODE* last_barrier = nullptr;
  CSE_NODE* last_volatile = nullptr;
  CSE_NODE* ending = nullptr;      // the statement that has to stay last
  int order = 0;                   // of the statement in hand
  bool length_seen = false;        // a statement has read a vector length
  bool select_seen = false;        // a CMOV or SVOB has read its destination
  int horizon = 0;                 // no node after this place in the block leads to an earlier one
  bool descendants_ready = false;  // kept up to date by every new edge

  // Starts afresh on the next block, but the lists keep their room.
  void start(BBLOCK* next);
};

inline cse_block CSE_block;
inline cse_node_array CSE_all_nodes;  // of the chain, by number
inline cse_work_stacks<CSE_NODE*> CSE_work_stacks;

// ---- Nodes (node.cpp)

CSE_NODE* CSE_New_Leaf(VALUE* value);
// At the place of the statement in hand, or that of another. The caller orders and labels it.
CSE_NODE* CSE_New_Node(OPER* op, Span<CSE_NODE* const> operands, int order = CSE_block.order);
void CSE_Node_Set_Operand(CSE_NODE* node, int index, CSE_NODE* operand);
void CSE_Node_Set_Operands(CSE_NODE* node, Span<CSE_NODE* const> operands);
void CSE_Node_Add_Dependence(CSE_NODE* node, CSE_NODE* pred);
// The edges into the node that a walk from the leaf list follows: one from each pending successor for each time that
// it reads or follows the node. An edge that a rewrite has taken back stays among the successors but is not walked.
int CSE_Walked_Edges_Into(const CSE_NODE* node);
// Takes the node out of every edge and every array of the block.
void CSE_Node_Remove(CSE_NODE* node);
// The block's nodes and arrays anew, with room for the Part's first growth.
void CSE_Nodes_Init();
void CSE_Leaf_List_Push(CSE_NODE* node);
void CSE_Leaf_List_Unlink(CSE_NODE* node);

// ---- What depends on what (descendants.cpp)

// A Kahn walk over the block's pending nodes; each gets the nodes that it reads or follows, directly or not. Naming
// asks its ordering questions of CSE_Dependents_Among's search, which finds the same nodes without the sets.
void CSE_Compute_Descendants();
inline bool CSE_Node_Depends_On(const CSE_NODE* node, const CSE_NODE* other) {
  return node->descendants && BITSET_Member(node->descendants, other->number);
}
// For an edge from pred to node made after the walk: the node and all that depend on it gain pred and its set.
void CSE_Node_Add_Descendant(CSE_NODE* node, CSE_NODE* pred);
// After an edge was taken away or redirected: the node's set afresh, and its successors' if it changed.
void CSE_Node_Refresh_Descendants(CSE_NODE* node);

inline bool CSE_Node_Is_Pending(const CSE_NODE* node) { return node->oper && !node->stat; }
// The node whose statement sets this one's name.
inline CSE_NODE* CSE_Node_Writer(CSE_NODE* node) { return node->written_def ? node->operands[0] : node; }
// Whether the node computes one of these groups, and is not volatile.
template <class... Groups>
bool CSE_Node_Is(const CSE_NODE* node, Groups... groups) {
  return node && node->oper && node->oper->is(groups...) && !OPER_Is_Volatile(node->oper);
}
// The operand that stands for a slot of the operation; null where the group has no such slot.
CSE_NODE* CSE_Operand_In(const CSE_NODE* node, slot_id slot);

// The pending, live nodes that have it among their operands, each once.
cse_nodes CSE_Readers(const CSE_NODE* node);
// Those of the candidates that cannot be placed before `node`: that its successor edges reach.
cse_nodes CSE_Dependents_Among(CSE_NODE* node, const cse_nodes& candidates);
// A value for CSE_NODE::stamp that no node has.
int CSE_New_Stamp();

// ---- Which node a value stands for (names.cpp)

// Rises with every full reset, which forgets the names of all temps at once.
extern int CSE_guard_level;
void CSE_Names_New_Level();
cse_name& CSE_Name(TEMP* temp);
// Null for a temp that the chain has not met, and for anything but a temp.
CSE_NODE* CSE_Interior_Node(const VALUE* value);
// The node that a statement reads when it names the value.
CSE_NODE* CSE_Node_Of_Value(VALUE* value);
// The node's name, or first name, if that still holds it; else null.
VALUE* CSE_Holder(const CSE_NODE* node);
bool CSE_Is_Available(const CSE_NODE* node);
// Claims a node for reading in this block; null if it is not available.
CSE_NODE* CSE_Use(CSE_NODE* node);

void CSE_Pin(TEMP* temp);
bool CSE_Is_Pinned(const VALUE* value);
// Whether the two have one type and live in one class of registers.
bool CSE_Same_Kind(const VALUE* a, const VALUE* b);
// From now on the temp holds the node's value.
void CSE_Node_Add_Label(CSE_NODE* node, VALUE* temp, POSITION* position);
// The first name of an interior node, which sets the type that its name must hold.
void CSE_Node_Set_Orig_Name(CSE_NODE* node, VALUE* value);

// New temps of the kind of `model`: "cse" after the model's name, or one called by the stem alone.
TEMP* CSE_New_Temp(const VALUE* model);
TEMP* CSE_New_Temp(const VALUE* model, DTYPE dtype);
TEMP* CSE_New_Unique_Temp(const char* stem, const VALUE* model);
// A new "cse_rl" temp for a part of an expression of the word, or a reciprocal that its divisions share, in the type
// that the word computes in. Bitwise and logical words have no type field; their parts keep the type of the whole
// (`model`), as a 64-bit exclusive or would lose its upper half in a 32-bit temp.
TEMP* CSE_New_Reassoc_Temp(operation_word word, const VALUE* model);

// ---- Which node computes an expression (expressions.cpp)

inline int CSE_Key_Entry(const CSE_NODE* operand, bool inverted = false) { return 2 * operand->number + inverted; }

void CSE_EXPR_Init();
CSE_NODE* CSE_EXPR_Lookup(cse_key key);
void CSE_EXPR_Insert(cse_key key, CSE_NODE* node);  // in place of an entry of the same key
void CSE_EXPR_Remove(cse_key key);
// Keeps the key as the node's expr_key, and enters the node under it.
void CSE_Lookup_Expr_Node(cse_key key, CSE_NODE* node);
// Takes the node's entry out of the table, if it is still the node's.
void CSE_Forget_Expr(CSE_NODE* node);
// The node reads `to` where it read `from`: its key says so, and the table finds it under the new key.
void CSE_Rekey(CSE_NODE* node, const CSE_NODE* from, const CSE_NODE* to);
// The n-ary expressions of the word that have been entered with both key entries among their terms, oldest first;
// some may have lost them since.
Span<CSE_NODE* const> CSE_Expressions_With_Terms(operation_word word, int one, int other);
// The node under that key, claimed for this block, if it can stand for `result`.
CSE_NODE* CSE_Find_Available_Node(cse_key key, const VALUE* result);

// ---- The order of effects (order.cpp)

// The pack table: for each pack, the numbers of the nodes of the chain that read or write it.
void CSE_PACK_Init();
// New sets in CSE_pack_scratch_pool. Those that may touch the place: of its pack and through pointers; all, for a place
// reached through a pointer.
bit_set* CSE_PACK_Nodes_Of(const VAR* place);
bit_set* CSE_PACK_All_Nodes();
void CSE_PACK_Add(const VAR* place, const CSE_NODE* node);
void CSE_PACK_Remove(const VAR* place, const CSE_NODE* node);
void CSE_PACK_Clear(const VAR* place);
void CSE_PACK_End_Block();

bool CSE_Is_Pure_Call(const OPER* op);
// Whether the operation has to be the last of its block when it is the last one there: a return, a branch, a loop's
// back edge, or a call of a routine that may not return.
bool CSE_Ends_Block(const OPER* op);
// Whether nothing may move across the operation.
bool CSE_Is_Barrier(const OPER* op);
void CSE_Order_Node(CSE_NODE* node, const OPER* op);

// ---- From statements to nodes (build.cpp, nary.cpp, fold.cpp, address_constants.cpp)

void CSE_Build_Block(BBLOCK* block, cse_scratch& scratch);

// How the graph takes in a statement of each group.
enum cse_handling : uint8_t {
  CSE_HANDLE_GENERIC,
  CSE_HANDLE_ADDRESSED_LOAD,  // its address may absorb a constant first
  CSE_HANDLE_LOAD,
  CSE_HANDLE_ADDRESSED_STORE,
  CSE_HANDLE_STORE,
  CSE_HANDLE_ADDRESSED_SUM,
  CSE_HANDLE_NARY,
  CSE_HANDLE_PRODUCT,  // divisions may share a reciprocal
  CSE_HANDLE_RECIPROCAL,
  CSE_HANDLE_CONVERSION,  // float(double(x)) is x
  CSE_HANDLE_COMPARISON,  // 0 < b is b for a truth value b
  CSE_HANDLE_ASSIGN,
  CSE_HANDLE_MASKED_ASSIGN,
  CSE_HANDLE_MERGING,
  CSE_HANDLE_ENTRY,
  CSE_HANDLE_CALL,
  CSE_HANDLE_SIDE_EFFECT,
  CSE_HANDLE_MARKER,
  CSE_HANDLE_DROP,
  CSE_HANDLE_NOT_IL2,
  CSE_HANDLE_MISSING,
};
cse_handling CSE_Build_Handling(operation_group group);
// A node for each of the operation's uses.
class cse_operand_nodes : public cse_lists<CSE_NODE*>::held {
 public:
  cse_operand_nodes(const OPER* op, cse_scratch& scratch);
};
// Whether the value is known to be 0 or 1: a 32-bit constant that is, or the result of an interior node that is.
bool CSE_Value_Is_Boolean(VALUE* value);
// The load group that reads back what the store writes.
operation_group CSE_Load_Group_Of_Store(const OPER* store);
// Whether the operation's result may come from an equal one, and stand for later ones.
bool CSE_Is_Reusable(const OPER* op);
// Makes the operation's node, orders it and labels it with the results.
CSE_NODE* CSE_Build_Node(OPER* op, Span<CSE_NODE* const> operands);
// Deletes the operation, whose result is that of `node`.
void CSE_Reuse(OPER* op, CSE_NODE* node);

// An integer sum, such as may step an induction variable.
bool CSE_Is_Increment_Candidate(const OPER* op);
void CSE_Build_Nary(OPER* op, bool is_protected, cse_scratch& scratch);
// Makes the divisions before a reciprocal multiply by it.
void CSE_Share_Reciprocal(CSE_NODE* reciprocal);

// The operation itself, or a simpler one that has taken its place.
OPER* CSE_Fold(OPER* op);
VALUE* CSE_Ltconst_Add(VALUE* address, int64_t offset);
void CSE_Propagate_Address_Constant(OPER* op);

// ---- Calls of mathematical routines (intrinsics.cpp)

// The calls of one fast mathematical routine in the block, with what the routine takes and gives (sizes in bits).
struct CSE_INTRIN_entry {
  const char* name;
  cse_nodes calls;
  int index;
  builtin_kind builtin;
  int results, result_bits, arguments, argument_bits;
};
constexpr int CSE_INTRIN_COUNT = 20;
Span<const CSE_INTRIN_entry> CSE_INTRIN_Table();

void CSE_INTRIN_Clear();
void CSE_INTRIN_Add(CSE_NODE* call);
// Whether a pair was merged, which changes what depends on what.
bool CSE_Merge_Intrinsics();
void CSE_DAG_Substitute();

// ---- From nodes to statements (naming.cpp, schedule.cpp)

void CSE_Find_Dead_Nodes();
void CSE_Name_Block();
// A copy of the old value for the reader, made before what overwrites it.
CSE_NODE* CSE_Copy_Before_Clobber(CSE_NODE* reader, CSE_NODE* old_value, int order);
// Gives the node a new temp of its required type as its name.
TEMP* CSE_Make_Temp_Available(CSE_NODE* node);
// Whether the temp's value at the start of the block is one of the terms that the sum adds.
bool CSE_Is_Added_Operand(const CSE_NODE* sum, const VALUE* temp);
void CSE_Schedule_Block(cse_scratch& scratch);
// Gives back the operations of the negations and reciprocals that stayed unwritten in the table, at the end of a chain.
void CSE_Drop_Kept_Inverses();

// ---- Dumps (dump.cpp, intrinsics.cpp). Only the first has a setting; the others are for a debugger.

void CSE_Dump_Nodes();
void CSE_EXPR_Dump();
void CSE_PACK_Dump();
void CSE_NAME_Dump();
void CSE_NAME_Initial_Hash_Map_Dump();
void CSE_NAME_Interior_Ptr_Map_Dump();
void CSE_INTRIN_Dump();
std::string CSE_Node_List_Text(Span<CSE_NODE* const> nodes);
