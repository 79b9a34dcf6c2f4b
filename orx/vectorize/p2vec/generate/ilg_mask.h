// Turns the branches of a vector piece into masks: a block runs under the elements that would have come to it.
#pragma once

#include "p2vec/generate/ilg_piece.h"

// ---- Conditions. Each mask is made under the body's, and lies within it.

struct compared_operands {
  operand_type_code type;
  comparison_code relation;
  VALUE *x, *y;  // their vector values
};
// What a conditional branch compares; false, with nothing written, for any other statement.
bool ILG_Compare_Operands(vector_piece& piece, const VSTAT* vstat, compared_operands& out);
// The elements that take edge `which` (0 where the condition holds, 1 where it does not) of the condition that
// `vstat` computes: a branch, a select, an EQT, a REL, or a logical combination of booleans. The mask is
// made in `block` under `mask`, for `length` elements. A named `result` also receives 1 in those elements and 0 in
// the others.
TEMP* ILG_Condition_Mask(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* result, VALUE* length,
                         TEMP* mask, int which);
// The elements under `mask` in which the integer `temp` that `vstat` reads is not zero, for `length` elements. The
// mask of a value that the strip computes is made once.
TEMP* Mtemp_Get(vector_piece& piece, const VSTAT* vstat, VALUE* temp, VALUE* length, TEMP* mask);
// The definition that alone reaches the use, of the used temp itself, when it is no derivation's pseudo operation.
STAT* ILG_Single_Reaching_Def(const TUSE* use);
// Whether a use of a GANDOR or IF_EQT may be read as the mask of the temp's elements.
bool ILG_Mask_Operand_Ok(const STAT* stat, const TUSE* use);
// Whether the statement's result serves as a condition and is made as a mask, with its 1/0 vector.
bool ILG_Is_Mask_Producer(const STAT* stat);
// The mask of the elements in which a 1/0 value is 1, where it is known; and the same kept for `result`.
TEMP* ILG_Mask_Form_Of(const vector_piece& piece, const VALUE* value);
void ILG_Keep_Mask_Form(vector_piece& piece, const VALUE* result, TEMP* mask);
// Makes such a result, and keeps its mask for the conditions that test it.
void ILG_Gen_Mask_Stat(vector_piece& piece, const VSTAT* vstat);
inline void ILG_Forget_Mask(VTEMP_INFO* info) { info->mask = info->mask_form = nullptr; }

// ---- Logical combinations

enum mask_held : bool { HELD_PLAIN, HELD_COMPLEMENTED };
enum operand_sense : bool { OPERAND_PLAIN, OPERAND_NEGATED };
enum mask_order : bool { OPERAND_FIRST, HELD_FIRST };
enum mask_fusing : bool { NO_FUSING, FUSES };
// One row of mask_steps.def.
struct mask_step {
  logic_kind logic;
  mask_held held;
  operand_sense operand;
  operation_group emitted;
  mask_order order;
  mask_held held_after;
  mask_fusing fusing;
};
Span<const mask_step> ILG_Mask_Steps();
const mask_step& ILG_Mask_Step(logic_kind logic, mask_held held, operand_sense operand);

// Whether some operand that the statement reads is defined only where the code of its block may have been skipped, in
// other blocks of the statement's loop. A stored value does not count.
bool ILG_Defs_In_Marked_Blocks(const STAT* stat);

// ---- Blocks, which are entered in their order
//
// Each way into a block of the scalar loop is a record (MASK_EDGE) of where it leaves the generated code and of the
// generated block that holds the mask of the elements that take it. Entering the block links the ways to where its
// code begins and joins their masks. The tests that jump over code whose mask is empty come after the whole body, in a
// pass of their own.

struct MASK_EDGE;

MASK_EDGE* ILG_New_Mask_Edge();
// Where the code of the scalar block begins: the same for all the ways into it.
BBLOCK* ILG_Edge_Target_Block(BBLOCK* scalar);
// The block that takes the ways into `succ`: it, or the first block after it that has statements.
BBLOCK* ILG_Edge_Target_Owner(BBLOCK* succ, const BBLOCK* branch_block);
// Adds a way into `succ`, linked when the code of its target begins by walking the region from `source` to its ends.
void ILG_Add_Edge(BBLOCK* succ, BBLOCK* source, BBLOCK* branch_block, BBLOCK* mask_block);
// The same for a successor of a branch that stays, linked by a flow edge from `source`, the branch's block.
void ILG_Add_Branch_Edge(BBLOCK* succ, BBLOCK* source, BBLOCK* branch_block, BBLOCK* mask_block);
// The generated blocks that the walks of one entry have linked already.
using linked_blocks = std::unordered_set<const BBLOCK*>;
// Links a way to `target`: one that is linked directly by its flow edge, the else edge of a branch staying second;
// any other by linking every open end of the region that starts at its source.
void ILG_Link_Edge(const MASK_EDGE* edge, BBLOCK* target, linked_blocks& linked);
// Walks the generated region from `from` on and links each of its ends to the join, which it returns. The arms of a
// masked branch follow one another, so the walk from the branch to the second arm's code finds the end of the first.
// Only the arms of a branch that stays end apart, and nothing but their join walks from them.
BBLOCK* ILG_Link_To_Join(BBLOCK* join, BBLOCK* from, linked_blocks& linked);
// Links the ways into the scalar block to where its code begins, which it returns.
BBLOCK* ILG_Link_Edges(BBLOCK* scalar);
// Whether the block runs just when its immediate dominator does: the ways into it need no mask of their own.
bool ILG_Edge_Joins(const vector_piece& piece, const BBLOCK* succ);
// For a branch kept in a loop body that is generated with its branches: the ways from `out` into the successors of
// the scalar block inside its loop. The first later one gets a record and ends the walk; an earlier one, whose code
// is there already, gets its flow edge at once, the second successor staying second.
void ILG_Add_Loop_Edges(BBLOCK* out, BBLOCK* scalar);
// Whether a branch that goes the same way for all elements may stay a branch. Either both arms are single blocks
// that lead only to blocks that every iteration reaches, or every way into the block where the arms join comes from
// one arm alone, or from before the branch where the branch does not lead.
bool ILG_Uniform_Branch_Ok(const BBLOCK* branch_block, const BBLOCK* s1, const BBLOCK* s2);
// The number of elements in `mask`, computed once in the block that holds it: `block` itself when `which` is 1 or
// when it is masked, else its partner. `strip` gives the loop and the vector length.
VALUE* ILG_Mask_Count(const ILG_cursor& strip, BBLOCK* block, TEMP* mask, int which);
// Makes each masked block whose code must not run without elements jump over that code when its mask is empty.
void ILG_Insert_Empty_Mask_Tests(const ILG_cursor& strip, BBLOCK* first);

class MaskFlow {
 public:
  MaskFlow(vector_piece& piece, bool keeps_uniform_branches);

  // Sets the body's mask. False for a block that only an idiom's test leads to: the idiom has generated it.
  bool ILG_Block_Mask(BBLOCK* block);
  // Ends the block's statements. What follows runs even if they are skipped.
  void ILG_End_Block();
  // One of these two then tells where the elements go.
  void ILG_Add_Edge(BBLOCK* succ) { add_edge(succ, mask_block_); }
  void ILG_Gen_If_Masks(const VSTAT* branch);
  // Brings the ways into blocks past the piece's last statement to where the piece goes on: the join of a branch
  // whose arms end the piece holds none of its statements and is never entered.
  void join_ways_past_the_piece();
  // Ends the piece, with the tests of empty masks.
  void finish();

  // The mask under which the code of a scalar block ran.
  TEMP* mask_of(BBLOCK* block) const;

 private:
  // The mask block of a way from the current block: the given one, or a new one that holds `new_mask`.
  void add_edge(BBLOCK* succ, BBLOCK* mask_block, TEMP* new_mask = nullptr, bool invariant = false);
  // Links the ways into the scalar block, and forgets those that waited for it.
  BBLOCK* ILG_Link_Edges(BBLOCK* scalar);
  void note_pending(BBLOCK* succ, BBLOCK* source);
  BBLOCK* mask_holder(TEMP* mask, bool invariant) const;
  void put_in_front(BBLOCK* holder, BBLOCK* target);
  bool keep_uniform_branch(const VSTAT* branch);

  vector_piece& piece_;
  bool keeps_uniform_branches_;
  BBLOCK* first_;  // of the body
  // Of the scalar block in hand: the generated block that holds its mask, null when it has none, and the one where
  // its code begins.
  BBLOCK* mask_block_ = nullptr;
  BBLOCK* code_start_ = nullptr;
  // The generated blocks that ways not yet linked leave from, with their numbers: the end of an arm of a branch that
  // stays waits there for the arm's join.
  std::unordered_map<const BBLOCK*, int> pending_;
};
