// Search loops, which leave at the first element that meets a condition. Each strip finds the first element that
// leaves, and runs only the iterations before it:
//
//   E = the elements that leave      P = the number of the first of them
//   P == VL: on at full length       else: found = 1, VL = P, and past the body at once when P is 0
#include "p2vec/generate/ilg_mask.h"
#include "util/fatal.h"

// The branch is taken, slightly more often than not, when none leaves; the block where one does comes second.
BBLOCK* ILG_Gen_Search(vector_piece& piece, BBLOCK* block, const VSTAT* exit, VALUE* length, BBLOCK** exit_block) {
  ILG_cursor& at = piece.body;
  at.block = block;
  at.length = length;
  const DTYPE dtype = piece.length->dtype;
  const int staying_edge = piece.loop->contains(BBLOCK_First_Succ(exit->block()));
  // Every iteration reaches the exit: one that some iterations pass by would leave where they do not.
  require(!at.mask, "A search exit runs under a mask.");
  TEMP* leaving = ILG_Condition_Mask(piece, at.block, exit, nullptr, at.length, nullptr, staying_edge);
  VALUE* staying = ILG_Emit_Conv(at, dtype, ILG_Measure_Mask(at.under(leaving), OP_MLDZ));
  TEMP* found = ILG_Emit_Assign(piece.setup, ILG_New_Vector_Temp(dtype), CONST_Int(dtype, 0));
  piece.info().exit_found = found;

  ILG_Emit_Branch(at, staying, CMP_EQ, piece.length);
  BBLOCK *leaves = ILG_New_Block(), *rest = ILG_New_Block();
  add_flow_edge(at.block, leaves);
  add_flow_edge(at.block, rest);
  at.block = leaves;
  ILG_Emit_Assign(at, found, CONST_Int(dtype, 1));
  ILG_Emit_Assign(at, piece.length, staying);
  ILG_Emit_Branch(at, piece.length, CMP_LE, CONST_Int(dtype, 0));
  *exit_block = at.block;
  at.continue_in(rest);
  return rest;
}
