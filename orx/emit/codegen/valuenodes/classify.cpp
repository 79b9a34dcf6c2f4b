#include "codegen/valuenodes/classify.h"

#include <algorithm>

bool VN_Has_Conditional_Branch_Reader(const VN* vn) {
  return std::any_of(vn->reading.begin(), vn->reading.end(), VN_Is_Conditional_Branch);
}

bool VN_Is_Real_Operation(const VN* vn) {
  return vn->is(VN_OPERATION) ? vn->trace_stat != nullptr : VN_Is_Copy_From_Memory(vn) && VN_Value_Is_Vector_Temp(vn);
}

bool VN_Is_Memory_Reference(const VN* vn) {
  return vn->is(VN_OPERATION) ? VN_Has_Property(vn, OPER_PROP_MEMREF)
                              : VN_Is_Memory_Copy(vn) || VN_Is_Copy_From_Memory(vn);
}

bool VN_Is_Vector_Memory_Op(const VN* vn) { return VN_Is_Group(vn, OP_VLD, OP_VST, OP_VGT, OP_VSC); }

bool VN_Is_Rd_Vector_Memory_Op(const VN* vn) { return VN_Is_Group(vn, OP_VGT, OP_VSC) && !VN_Oper(vn)->no_reorder(); }

bool VN_Is_Merging_Op(const VN* vn) { return vn->is(VN_OPERATION) && VN_Has_Property(vn, OPER_PROP_UPDATES_DEST); }

LOC VN_Merge_Operand_Location(const VN* vn) {
  const VN* kept = VN_Is_Merging_Op(vn) ? VN_Operand_In(vn, SLOT_dest) : nullptr;
  return kept ? kept->location : LOC_NULL;
}

bool VN_Should_Use_Maxvl(const VN* vn) {
  if (!P3OPT_reduce_read_written || !VN_Is_Merging_Op(vn)) return false;
  const OPER* op = VN_Oper(vn);
  if (!op->has(SLOT_mask) || OPER_Is_Masked(op)) return false;
  int reads = 0;
  for (const VALUE* value : op->uses()) reads += value == op->dest();
  return reads == 1;
}

bool OC_Is_Dismissable_Load(OPCODE opcode) {
  if (opcode == OC(LD2_ND_I32)) return GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1;
  return opcode == OC(LD2_ND_SI32) || opcode == OC(LD2_ND_I64) || opcode == OC(LD2_ND_F32);
}
