#include "codegen/valuenodes/classify.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "const/const.h"

bool VN_Has_Conditional_Branch_Reader(const VN* vn) {
  for (const VN* reader : vn->reading.reversed())
    if (VN_Is_Conditional_Branch(reader)) return true;
  return false;
}

bool VN_Is_Real_Operation(const VN* vn) {
  if (vn->is(VN_OPERATION)) return vn->trace_stat != nullptr;
  return vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn) && VN_Is_Copy_From_Memory(vn);
}

bool VN_Is_Memory_Reference(const VN* vn) {
  if (vn->is(VN_OPERATION)) return vn->trace_stat && VN_Has_Property(vn, OPER_PROP_MEMREF);
  return VN_Is_Memory_Copy(vn) || VN_Is_Copy_From_Memory(vn);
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

// The operand forms in the order in which they are tested: the operand that follows the sources, and the one that
// holds what the result keeps of the old destination.
struct operand_form {
  bool (*in_form)(const VN*);
  int after_sources, merge;
};
constexpr operand_form OPERAND_FORMS[] = {
    {VN_Is_Sequence_Form, 0, 2},
    {VN_Is_One_Source_Form, 1, 3},
    {VN_Is_Two_Source_Form, 2, 4},
    {VN_Is_Three_Source_Form, 3, 5},
};
// Conditional moves and element inserts come before the forms.
constexpr int SCALAR_MERGE_OPERAND = 2;

const operand_form* form_of(const VN* vn) {
  for (const operand_form& form : OPERAND_FORMS)
    if (form.in_form(vn)) return &form;
  return nullptr;
}

// The operand after the sources is the mask; the constant 0 there means that every element is written.
const VALUE* operand_after_sources(const VN* vn) {
  const operand_form* form = form_of(vn);
  if (!form || form->after_sources >= vn->operands.size()) return nullptr;
  const VN* operand = vn->operands[form->after_sources];
  return VN_Has_Constant_Value(operand) ? operand->value : nullptr;
}

// Only a pointer or an integer of a whole number of bytes up to 128 bits is read; anything else gives no value.
bool is_read_as_word(DTYPE dtype) {
  if (dtype == DTYPE_P64) return true;
  const int bits = DTYPE_Width(dtype);
  return DTYPE_Is_Integer(dtype) && (bits == 8 || bits == 16 || bits == 32 || bits == 64 || bits == 128);
}

// Every opcode's families as bits, made once from the ranges: the scheduler asks for them of every node many times.
const std::vector<uint32_t>& family_bits() {
  static_assert(OC_FAMILY_Rd_Vector_Memory < 32, "a family's bit lies in a word");
  static const std::vector<uint32_t> bits = [] {
    std::vector<uint32_t> of_opcode(OPCODE_COUNT);
    for (const opcode_range& range : FAMILY_RANGES)
      for (int opcode = range.first; opcode <= range.last; ++opcode) of_opcode[opcode] |= uint32_t{1} << range.family;
    return of_opcode;
  }();
  return bits;
}

}  // namespace

bool OC_In_Family(OPCODE opcode, opcode_family family) {
  const std::vector<uint32_t>& bits = family_bits();
  return opcode >= 0 && size_t(opcode) < bits.size() && (bits[opcode] >> family & 1) != 0;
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

bool VN_Is_Merging_Op(const VN* vn) { return VN_Is_Cmov_Op(vn) || VN_Is_Lsv_Op(vn) || form_of(vn); }

LOC VN_Merge_Operand_Location(const VN* vn) {
  const operand_form* form = form_of(vn);
  const int merge = VN_Is_Cmov_Op(vn) || VN_Is_Lsv_Op(vn) ? SCALAR_MERGE_OPERAND : form ? form->merge : -1;
  return merge >= 0 && merge < vn->operands.size() ? vn->operands[merge]->location : LOC_NULL;
}

bool VN_Should_Use_Maxvl(const VN* vn) {
  if (!P3OPT_reduce_read_written) return false;
  const VALUE* mask = operand_after_sources(vn);
  if (!mask || !is_read_as_word(mask->dtype)) return false;
  if (uint32_t(CONST_Unsigned_Value(mask)) != 0) return false;
  // An accumulator updated in place keeps the elements beyond a short last strip, which the full-length sum after
  // the loop reads: without its old value as an operand, its result may land in another register.
  const OPER* op = VN_Oper(vn);
  if (!op) return true;
  int reads = 0;
  for (const VALUE* value : op->uses()) reads += value == op->dest();
  return reads <= 1;
}

bool OC_Is_Dismissable_Load(OPCODE opcode) {
  if (opcode == OC(LD2_ND_I32)) return GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1;
  return opcode == OC(LD2_ND_SI32) || opcode == OC(LD2_ND_N64) || opcode == OC(LD2_ND_F32);
}
