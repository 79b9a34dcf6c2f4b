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

}  // namespace

OPER* IL1_Gen_Alloca_Call(VALUE* dest, VALUE* size) {
  return new_builtin_call(BFK_alloca, {dest}, {passed_as(DTYPE_I64, size)});
}

OPER* IL1_Gen_Memcpy_Call(VALUE* destination, VALUE* source, VALUE* size) {
  return new_builtin_call(
      BFK_memcpy, {IL1_New_Temp(DTYPE_P64)},
      {passed_as(DTYPE_P64, destination), passed_as(DTYPE_P64, source), passed_as(DTYPE_SI64, size)});
}

OPER* IL1_Gen_Memset_Call(VALUE* destination, VALUE* value, VALUE* size) {
  return new_builtin_call(
      BFK_memset, {IL1_New_Temp(DTYPE_P64)},
      {passed_as(DTYPE_P64, destination), passed_as(DTYPE_SI32, value), passed_as(DTYPE_SI64, size)});
}

OPER* IL1_Gen_Stack_Save_Call(VALUE* dest) { return new_builtin_call(BFK_stack_save, {dest}, {}); }

OPER* IL1_Gen_Stack_Restore_Call(VALUE* saved) {
  return new_builtin_call(BFK_stack_restore, {}, {passed_as(DTYPE_P64, saved)});
}
