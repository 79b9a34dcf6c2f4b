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
// The elements for which the comparison of a branch, a select, an EQT or a REL holds; with `negate`, the others.
TEMP* ILG_Condition_Mask(vector_piece& piece, const VSTAT* vstat, bool negate = false);
// The elements in which an integer is not zero.
TEMP* Mtemp_Get(vector_piece& piece, const VSTAT* reader, VALUE* value);
// Whether the result is 1 where a condition holds and 0 elsewhere.
bool ILG_Is_Mask_Producer(const vector_piece& piece, const OPER* op);
// Makes such a result, and keeps its mask for the conditions that test it.
void ILG_Gen_Mask_Stat(vector_piece& piece, const VSTAT* vstat);
inline void ILG_Forget_Mask(VTEMP_INFO* info) { info->mask = info->mask_form = nullptr; }

// Whether some operand that the statement reads is defined only where the code of its block may have been skipped, in
// other blocks of the statement's loop. A stored value does not count.
bool ILG_Defs_In_Marked_Blocks(const STAT* stat);

// ---- Blocks, which are entered in their order

class MaskFlow {
 public:
  MaskFlow(vector_piece& piece, bool keeps_uniform_branches);

  // Sets the body's mask. False for a block that only an idiom's test leads to: the idiom has generated it.
  bool ILG_Block_Mask(BBLOCK* block);
  // Ends the block's statements. What follows runs even if they are skipped.
  void ILG_End_Block();
  // One of these two then tells where the elements go.
  void ILG_Add_Edge(BBLOCK* succ) { add_edge(succ, piece_.body.mask); }
  void ILG_Gen_If_Masks(const VSTAT* branch);
  // Ends the piece.
  void finish();

  TEMP* mask_of(const BBLOCK* block) { return state(block).mask; }

 private:
  struct block_state {
    std::vector<TEMP*> edges;  // null stands for all elements
    TEMP* mask = nullptr;
  };

  // A branch that goes the same way for all elements, and stays a branch. Each arm is a run of blocks.
  struct uniform_branch {
    int arm_end[2];  // depth-first numbers
    BBLOCK* scalar_join;
    BBLOCK* second_arm;  // null once it has been entered
    BBLOCK* join;
  };

  block_state& state(const BBLOCK* block) { return states_[block]; }
  bool inherits_mask(const BBLOCK* block) const;
  void add_edge(BBLOCK* succ, TEMP* mask);
  bool keep_uniform_branch(const VSTAT* branch);
  void leave_arms(int dfo_number);

  vector_piece& piece_;
  bool keeps_uniform_branches_;
  std::unordered_map<const BBLOCK*, block_state> states_;
  std::vector<uniform_branch> open_branches_;
  BBLOCK* mask_block_ = nullptr;  // generated: the one in front of the masked statements in hand
};
