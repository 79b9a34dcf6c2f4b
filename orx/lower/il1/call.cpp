#include "il1/call.h"

#include "il1/symbol.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "oper/construct.h"

namespace {

call_argument passed_as(DTYPE type, VALUE* value) {
  return {value, Internal_Variable_Template(type), IL1_Dtype_Index(type)};
}

OPER* new_builtin_call(builtin_kind builtin, Span<VALUE* const> results, Span<const call_argument> arguments) {
  const operation_word word = operation_word(OP_CALL).with_args(ARGS_REGS).with_saves(HYBRID_SAVES);
  return OPER_New_Call(word, INTRIN_Routine(builtin), results, arguments);
}

bool is_64_bit_integer(const VALUE* value) { return value->dtype == DTYPE_I64 || value->dtype == DTYPE_SI64; }
// An address may come as a signed 64-bit integer.
bool is_address(const VALUE* value) { return value->dtype == DTYPE_P64 || value->dtype == DTYPE_SI64; }

}  // namespace

OPER* IL1_Gen_Alloca_Call(VALUE* dest, VALUE* size) {
  internal_check(dest->dtype == DTYPE_P64 ? nullptr : "The result of alloca is not a pointer.");
  internal_check(is_64_bit_integer(size) ? nullptr : "The size of alloca is not a 64-bit integer.");
  return new_builtin_call(BFK_alloca, {dest}, {passed_as(DTYPE_I64, size)});
}

OPER* IL1_Gen_Memcpy_Call(VALUE* destination, VALUE* source, VALUE* size) {
  internal_check(is_address(destination) && is_address(source) ? nullptr : "memcpy of no address.");
  internal_check(size->dtype == DTYPE_SI64 ? nullptr : "The size of memcpy is not signed 64-bit.");
  return new_builtin_call(
      BFK_memcpy, {IL1_New_Temp(DTYPE_P64)},
      {passed_as(DTYPE_P64, destination), passed_as(DTYPE_P64, source), passed_as(DTYPE_SI64, size)});
}

OPER* IL1_Gen_Memset_Call(VALUE* destination, VALUE* value, VALUE* size) {
  internal_check(destination->dtype == DTYPE_P64 ? nullptr : "memset of no address.");
  internal_check(value->dtype == DTYPE_SI32 ? nullptr : "The value of memset is not signed 32-bit.");
  internal_check(size->dtype == DTYPE_SI64 ? nullptr : "The size of memset is not signed 64-bit.");
  return new_builtin_call(
      BFK_memset, {IL1_New_Temp(DTYPE_P64)},
      {passed_as(DTYPE_P64, destination), passed_as(DTYPE_SI32, value), passed_as(DTYPE_SI64, size)});
}

OPER* IL1_Gen_Stack_Save_Call(VALUE* dest) { return new_builtin_call(BFK_stack_save, {dest}, {}); }

OPER* IL1_Gen_Stack_Restore_Call(VALUE* saved) {
  return new_builtin_call(BFK_stack_restore, {}, {passed_as(DTYPE_P64, saved)});
}
