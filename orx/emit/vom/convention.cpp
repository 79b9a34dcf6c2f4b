/*
 * Works out the bank and number of registers a value needs, and which arguments and results travel
 * in registers. VOM_Register_Shape leaves the register number at 0; register_sequence::next fills
 * it in from running counts, one for vectors and one for scalars. The argument and result
 * functions check types and return spans over the operation's own lists.
 */
#include "vom/convention.h"

#include <algorithm>
#include <utility>

#include "oper/oper.h"
#include "util/fatal.h"

namespace {

bool fits_one_register(operand_type_code type) { return TC_Is_Integer(type) || type == TC_F32 || type == TC_F64; }

}  // namespace

REG_BANK Choose_dest_bank_type(const TEMP* temp) {
  if (temp->vector_reg) return REG_BANK_VECTOR;
  if (temp->mask_reg) return REG_BANK_MASK;
  require(DTYPE_Btype(temp->dtype) <= BTYPE_F, "Choose_dest_bank_type() bad btype\n");
  return REG_BANK_SCALAR;
}

machine_register VOM_Register_Shape(const VALUE* value) {
  const REG_BANK bank = VALUE_Is_Temp(value) ? Choose_dest_bank_type(VALUE_As_Temp(value)) : REG_BANK_SCALAR;
  // A 128-bit scalar or mask takes two registers, a vector one at any width.
  return {bank, 0, bank != REG_BANK_VECTOR && DTYPE_Width(value->dtype) == 128 ? 2 : 1};
}

Span<VALUE* const> VOM_Register_Arguments(const OPER* op) {
  // Arguments past ARGUMENT_REGISTERS are left out of the span.
  const size_t count = std::min<int>(op->arguments().size(), ARGUMENT_REGISTERS);
  for (size_t i = 0; i < count; ++i) require(fits_one_register(op->argument_types()[i]), "Bad arg type for entry");
  return {op->arguments().begin(), count};
}

Span<VALUE* const> VOM_Call_Results(const OPER* call) {
  for (operand_type_code type : call->result_types())
    require(fits_one_register(type) || type == TC_F128, "Bad return type");
  return call->results();
}

machine_register register_sequence::next(const VALUE* value) {
  machine_register reg = VOM_Register_Shape(value);
  require(reg.bank != REG_BANK_MASK);
  int& taken = reg.bank == REG_BANK_VECTOR ? vectors_ : scalars_;
  // With scalars_ at 1, a pair gets number 1 and leaves 3, so pairs may start at an odd register.
  reg.number = std::exchange(taken, taken + reg.count);
  if (taken > ARGUMENT_REGISTERS) restriction_exit("Too many values are returned in registers.");
  return reg;
}
