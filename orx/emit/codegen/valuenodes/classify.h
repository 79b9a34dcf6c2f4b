// What kind of operation a value node stands for.
#pragma once

#include "codegen/valuenodes/queries.h"

inline bool VN_Is_Load(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_LOAD); }
inline bool VN_Is_Store(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_STORE); }
inline bool VN_Is_Mask_Group_Op(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_MASK); }
inline bool VN_Is_Conditional_Branch(const VN* vn) { return VN_Has_Property(vn, OPER_PROP_CBRANCH); }
bool VN_Has_Conditional_Branch_Reader(const VN* vn);

// An operation of the program, or the restore of a vector.
bool VN_Is_Real_Operation(const VN* vn);
// Spills and restores count.
bool VN_Is_Memory_Reference(const VN* vn);
bool VN_Is_Vector_Memory_Op(const VN* vn);
// A gather or scatter that may be reordered.
bool VN_Is_Rd_Vector_Memory_Op(const VN* vn);

inline bool VN_Is_Cmov_Op(const VN* vn) { return VN_Is_Group(vn, OP_CMOV, OP_FCMOV); }
// Whether the result overwrites the register of an operand, which is then the last.
bool VN_Is_Merging_Op(const VN* vn);
// Null unless the node has that operand.
LOC VN_Merge_Operand_Location(const VN* vn);
// Whether a merging vector operation keeps nothing of its old destination: it has no mask, and is not one that
// updates a vector in place, whose elements beyond a short length must survive.
bool VN_Should_Use_Maxvl(const VN* vn);

bool OC_Is_Dismissable_Load(OPCODE opcode);
