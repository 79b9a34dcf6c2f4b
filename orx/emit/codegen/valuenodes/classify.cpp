#include "codegen/valuenodes/classify.h"

#include <algorithm>
#include <iterator>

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

namespace {

struct opcode_range {
  opcode_family family;
  OPCODE first, last;
};

constexpr opcode_range FAMILY_RANGES[] = {
#define OPCODE_FAMILY(family, first, last) {OC_FAMILY_##family, OC(first), OC(last)},
#include "codegen/valuenodes/opcode_families.def"
};

}  // namespace

bool OC_In_Family(OPCODE opcode, opcode_family family) {
  return std::any_of(std::begin(FAMILY_RANGES), std::end(FAMILY_RANGES), [&](const opcode_range& range) {
    return range.family == family && opcode >= range.first && opcode <= range.last;
  });
}

bool VN_Is_Sequence_Form(const VN* vn) { return VN_Is_Vsequence_Op(vn); }

bool VN_Is_One_Source_Form(const VN* vn) {
  return VN_Is_Vbrd_Op(vn) || VN_Is_Vector_Count_Op(vn) || VN_Is_Vbitreverse_Op(vn) || VN_Is_Vector_Arith1_Op(vn) ||
         VN_Is_Vfcnv_Op(vn) || VN_Is_Vector_Reduction_Op(vn) || VN_Is_Vexpand_Op(vn);
}

bool VN_Is_Two_Source_Form(const VN* vn) {
  return VN_Is_Vector_Arith2_Op(vn) || VN_Is_Vector_Logical_Op(vn) || VN_Is_Vdiv_Op(vn) || VN_Is_Vector_Shift_Op(vn) ||
         VN_Is_Vmv_Op(vn) || VN_Is_Vmrg_Op(vn);
}

bool VN_Is_Three_Source_Form(const VN* vn) { return VN_Is_Vfma_Op(vn) || VN_Is_Vsfa_Op(vn) || VN_Is_Vslide_Op(vn); }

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
