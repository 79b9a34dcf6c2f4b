// What kind of operation a value node stands for.
#pragma once

#include "codegen/valuenodes/queries.h"

inline bool VN_Is_Load(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_LOAD); }
inline bool VN_Is_Store(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_STORE); }
inline bool VN_Is_Mask_Group_Op(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_MASK); }
inline bool VN_Is_Conditional_Branch(const VN* vn) { return vn->trace_stat && VN_Has_Property(vn, OPER_PROP_CBRANCH); }
bool VN_Has_Conditional_Branch_Reader(const VN* vn);

// An operation of the program, or the restore of a vector.
bool VN_Is_Real_Operation(const VN* vn);
// Spills and restores count.
bool VN_Is_Memory_Reference(const VN* vn);
// Families of machine opcodes, by the node's opcode. The rd forms of gathers and scatters may be reordered.
enum opcode_family : int {
  OC_FAMILY_Cmov,
  OC_FAMILY_Lsv,
  OC_FAMILY_Vsequence,
  OC_FAMILY_Vbrd,
  OC_FAMILY_Vector_Count,
  OC_FAMILY_Vbitreverse,
  OC_FAMILY_Vector_Arith1,
  OC_FAMILY_Vfcnv,
  OC_FAMILY_Vector_Reduction,
  OC_FAMILY_Vexpand,
  OC_FAMILY_Vector_Arith2,
  OC_FAMILY_Vector_Logical,
  OC_FAMILY_Vdiv,
  OC_FAMILY_Vector_Shift,
  OC_FAMILY_Vmv,
  OC_FAMILY_Vmrg,
  OC_FAMILY_Vfma,
  OC_FAMILY_Vsfa,
  OC_FAMILY_Vslide,
  OC_FAMILY_Vector_Memory,
  OC_FAMILY_Rd_Vector_Memory,
};
bool OC_In_Family(OPCODE opcode, opcode_family family);
inline bool VN_Is_Cmov_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Cmov); }
inline bool VN_Is_Lsv_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Lsv); }
inline bool VN_Is_Vsequence_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vsequence); }
inline bool VN_Is_Vbrd_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vbrd); }
inline bool VN_Is_Vector_Count_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Count); }
inline bool VN_Is_Vbitreverse_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vbitreverse); }
inline bool VN_Is_Vector_Arith1_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Arith1); }
inline bool VN_Is_Vfcnv_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vfcnv); }
inline bool VN_Is_Vector_Reduction_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Reduction); }
inline bool VN_Is_Vexpand_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vexpand); }
inline bool VN_Is_Vector_Arith2_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Arith2); }
inline bool VN_Is_Vector_Logical_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Logical); }
inline bool VN_Is_Vdiv_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vdiv); }
inline bool VN_Is_Vector_Shift_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Shift); }
inline bool VN_Is_Vmv_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vmv); }
inline bool VN_Is_Vmrg_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vmrg); }
inline bool VN_Is_Vfma_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vfma); }
inline bool VN_Is_Vsfa_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vsfa); }
inline bool VN_Is_Vslide_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vslide); }
inline bool VN_Is_Vector_Memory_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Vector_Memory); }
inline bool VN_Is_Rd_Vector_Memory_Op(const VN* vn) { return OC_In_Family(vn->opcode, OC_FAMILY_Rd_Vector_Memory); }

// Vector operations by the position of the operand that follows their sources.
bool VN_Is_Sequence_Form(const VN* vn);
bool VN_Is_One_Source_Form(const VN* vn);
bool VN_Is_Two_Source_Form(const VN* vn);
bool VN_Is_Three_Source_Form(const VN* vn);
// Whether the result overwrites the register of an operand, which is then the last.
bool VN_Is_Merging_Op(const VN* vn);
// Null unless the node has that operand.
LOC VN_Merge_Operand_Location(const VN* vn);
// Whether a vector operation writes every element, so that nothing of its old destination is kept: its mask is the
// constant 0, and it does not update a vector in place, whose elements beyond a short length must survive.
bool VN_Should_Use_Maxvl(const VN* vn);

bool OC_Is_Dismissable_Load(OPCODE opcode);
