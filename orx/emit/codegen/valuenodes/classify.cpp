#include "codegen/valuenodes/classify.h"

#include <algorithm>
#include <iterator>

#include "const/const.h"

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

// The operand after the sources is the mask; the constant 0 there means that every element is written.
const VALUE* operand_after_sources(const VN* vn) {
  const bool has_form = VN_Is_Sequence_Form(vn) || VN_Is_One_Source_Form(vn) || VN_Is_Two_Source_Form(vn) ||
                        VN_Is_Three_Source_Form(vn);
  const OPER* op = has_form ? VN_Oper(vn) : nullptr;
  return op ? op->value_in(SLOT_mask) : nullptr;
}

// Only a pointer or an integer of a whole number of bytes up to 128 bits is read; anything else gives no value.
bool is_read_as_word(DTYPE dtype) {
  if (dtype == DTYPE_P64) return true;
  const int bits = DTYPE_Width(dtype);
  return DTYPE_Is_Integer(dtype) && (bits == 8 || bits == 16 || bits == 32 || bits == 64 || bits == 128);
}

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
  if (!P3OPT_reduce_read_written) return false;
  const VALUE* mask = operand_after_sources(vn);
  if (!mask || !VALUE_Is_Const(mask) || !is_read_as_word(mask->dtype)) return false;
  if (uint32_t(CONST_Unsigned_Value(mask)) != 0) return false;
  // An accumulator updated in place keeps the elements beyond a short last strip, which the full-length sum after
  // the loop reads: without its old value as an operand, its result may land in another register.
  const OPER* op = VN_Oper(vn);
  int reads = 0;
  for (const VALUE* value : op->uses()) reads += value == op->dest();
  return reads <= 1;
}

bool OC_Is_Dismissable_Load(OPCODE opcode) {
  if (opcode == OC(LD2_ND_I32)) return GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1;
  return opcode == OC(LD2_ND_SI32) || opcode == OC(LD2_ND_N64) || opcode == OC(LD2_ND_F32);
}
