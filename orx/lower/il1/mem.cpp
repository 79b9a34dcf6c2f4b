/*
 * Builds the IL-1 operations that load, store or take an address, either of a variable directly or
 * through an address with a template for its type. The constructors share one helper for the
 * operation word.
 */
#include "il1/mem.h"

#include "il/flow_graph.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "symtab/var.h"

namespace {

// The type index comes from the value moved or, for address operations, from the resulting
// pointer. Without a model the volatility is NV.
operation_word access(operation_group group, const VALUE* value, const STAT* model) {
  return operation_word(group, IL1_Dtype_Index(value->dtype)).with_volatility(model ? model->oper->volatility() : NV);
}

}  // namespace

OPER* IL1_New_Sload(VALUE* result, VAR* var, const STAT* model) {
  return OPER_New_Load(access(OP_SLOAD, result, model), result, memory_address(var));
}

OPER* IL1_New_Stload(VALUE* result, VALUE* address, VAR* type_template, const STAT* model) {
  return OPER_New_Load(access(OP_STLOAD, result, model), result, memory_address(type_template, address));
}

OPER* IL1_New_Sstore(VALUE* value, VAR* var, const STAT* model) {
  return OPER_New_Store(access(OP_SSTORE, value, model), value, memory_address(var));
}

OPER* IL1_New_Ststore(VALUE* value, VALUE* address, VAR* type_template, const STAT* model) {
  return OPER_New_Store(access(OP_STSTORE, value, model), value, memory_address(type_template, address));
}

OPER* IL1_New_Saddr(VALUE* result, VAR* var, const STAT* model) {
  return OPER_New_Address(access(OP_SADDR, result, model), result, memory_address(var));
}

OPER* IL1_New_Dot_Field(VALUE* result, VALUE* base, VAR* field, const STAT* model) {
  return OPER_New_Address(access(OP_DOT_FIELD, result, model), result, memory_address(field, base));
}

// Sizes up to 2147483647 give DTYPE_SI32, from there to 4294967295 DTYPE_I32, and larger ones
// DTYPE_SI64.
DTYPE IL1_Offset_Dtype(const VAR* type_template) {
  const uint64_t size = VAR_Outermost(type_template)->size;
  return size <= INT32_MAX ? DTYPE_SI32 : size <= UINT32_MAX ? DTYPE_I32 : DTYPE_SI64;
}
