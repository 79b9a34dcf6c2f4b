// GraphBuilder: addresses, loads and stores.

#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "symtab/var.h"

namespace simdgen {

namespace {

// The scale field is the same whatever the element type; the strides carry the sizes.
constexpr int SubscriptScale = 3;

OPER* newAddress(operation_group group, const memory_address& place, bool isVolatile) {
  const operation_word word = operation_word(group).with_volatility(getVolatility(isVolatile));
  return OPER_New_Address(word, GraphBuilder::createTemp(makePointer()), place);
}

OPER* newLoad(operation_group group, DataType type, const memory_address& place, bool isVolatile, bool dismissable) {
  const operation_word word = operation_word(group, getOperand(type)).with_volatility(getVolatility(isVolatile));
  return OPER_New_Load(word.with_dismissable(dismissable), GraphBuilder::createTemp(type), place);
}

OPER* newStore(operation_group group, VALUE* stored, const memory_address& place, bool isVolatile) {
  const operation_word word(group, getOperand(GraphBuilder::getValueDType(stored)));
  return OPER_New_Store(word.with_volatility(getVolatility(isVolatile)), stored, place);
}

// Entry i of the third list is the shared signed 64-bit zero.
OPER* createArrayMemoryOperator(OPER* op, GraphBuilder::Values strides, GraphBuilder::Values indexes) {
  SIMDGEN_ASSERT(strides.size() == indexes.size());
  op->set_scale(SubscriptScale);
  return OPER_Set_Subscripts(op, strides, indexes);
}

}  // namespace

DataType SCALAR_dtype(const VAR* var) { return var->dtype; }
unsigned VAR_ndinfo_cnt(const VAR* var) { return var->dinfo_count; }

bool isVarMemoryInstance(const VAR* var) { return !var->pack || var->pack->alloc != ALLOC_TEMPLATE; }
bool isVarTypeTemplate(const VAR* var) { return !var->pack || var->pack->alloc == ALLOC_TEMPLATE; }

OPER* GraphBuilder::createSAddr(VAR* symbol, bool isVolatile) {
  SIMDGEN_ASSERT(isVarMemoryInstance(symbol));
  return newAddress(OP_SADDR, memory_address(symbol), isVolatile);
}

OPER* GraphBuilder::createSTAddr(VAR* typesym, VALUE* address, bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  return newAddress(OP_STADDR, memory_address(typesym, address), isVolatile);
}

OPER* GraphBuilder::createAAddr(VAR* symbol, Values strides, Values indexes, bool isVolatile) {
  SIMDGEN_ASSERT(isVarMemoryInstance(symbol));
  return createArrayMemoryOperator(newAddress(OP_AADDR, memory_address(symbol), isVolatile), strides, indexes);
}

OPER* GraphBuilder::createATAddr(VAR* typesym, VALUE* address, Values strides, Values indexes, bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  OPER* op = newAddress(OP_ATADDR, memory_address(typesym, address), isVolatile);
  return createArrayMemoryOperator(op, strides, indexes);
}

OPER* GraphBuilder::createSLoad(VAR* src, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(VAR_ndinfo_cnt(src) == 0);
  return newLoad(OP_SLOAD, SCALAR_dtype(src), memory_address(src), isVolatile, dismissable);
}

OPER* GraphBuilder::createSTLoad(VAR* typesym, VALUE* address, DataType restype, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == restype);
  return newLoad(OP_STLOAD, restype, memory_address(typesym, address), isVolatile, dismissable);
}

OPER* GraphBuilder::createALoad(VAR* src, Values strides, Values indexes, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(isVarMemoryInstance(src));
  OPER* op = newLoad(OP_ALOAD, SCALAR_dtype(src), memory_address(src), isVolatile, dismissable);
  return createArrayMemoryOperator(op, strides, indexes);
}

OPER* GraphBuilder::createATLoad(VAR* typesym, VALUE* address, DataType restype, Values strides, Values indexes,
                                 bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == restype);
  OPER* op = newLoad(OP_ATLOAD, restype, memory_address(typesym, address), isVolatile, dismissable);
  return createArrayMemoryOperator(op, strides, indexes);
}

OPER* GraphBuilder::createSStore(VALUE* stored, VAR* dest, bool isVolatile) {
  SIMDGEN_ASSERT(VAR_ndinfo_cnt(dest) == 0);
  SIMDGEN_ASSERT(SCALAR_dtype(dest) == getValueDType(stored));
  return newStore(OP_SSTORE, stored, memory_address(dest), isVolatile);
}

OPER* GraphBuilder::createSTStore(VAR* typesym, VALUE* address, VALUE* stored, bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == getValueDType(stored));
  return newStore(OP_STSTORE, stored, memory_address(typesym, address), isVolatile);
}

OPER* GraphBuilder::createAStore(VALUE* stored, VAR* dest, Values strides, Values indexes, bool isVolatile) {
  SIMDGEN_ASSERT(isVarMemoryInstance(dest));
  SIMDGEN_ASSERT(SCALAR_dtype(dest) == getValueDType(stored));
  return createArrayMemoryOperator(newStore(OP_ASTORE, stored, memory_address(dest), isVolatile), strides, indexes);
}

OPER* GraphBuilder::createATStore(VAR* typesym, VALUE* stored, VALUE* address, Values strides, Values indexes,
                                  bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == getValueDType(stored));
  OPER* op = newStore(OP_ATSTORE, stored, memory_address(typesym, address), isVolatile);
  return createArrayMemoryOperator(op, strides, indexes);
}

}  // namespace simdgen
