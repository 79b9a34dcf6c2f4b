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

OPER* newLoad(operation_group group, const memory_address& place, bool isVolatile, bool dismissable) {
  const DataType type = place.var->dtype;
  const operation_word word = operation_word(group, getOperand(type)).with_volatility(getVolatility(isVolatile));
  return OPER_New_Load(word.with_dismissable(dismissable), GraphBuilder::createTemp(type), place);
}

OPER* newStore(operation_group group, VALUE* stored, const memory_address& place, bool isVolatile) {
  SIMDGEN_ASSERT(place.var->dtype == stored->dtype);
  const operation_word word(group, getOperand(stored->dtype));
  return OPER_New_Store(word.with_volatility(getVolatility(isVolatile)), stored, place);
}

memory_address inInstance(VAR* symbol) {
  SIMDGEN_ASSERT(isVarMemoryInstance(symbol));
  return memory_address(symbol);
}

memory_address inScalar(VAR* symbol) {
  SIMDGEN_ASSERT(!VAR_Is_Array(symbol));
  return memory_address(symbol);
}

memory_address throughTemplate(VAR* typesym, VALUE* address) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  return memory_address(typesym, address);
}

OPER* createArrayMemoryOperator(OPER* op, GraphBuilder::Values strides, GraphBuilder::Values indexes) {
  SIMDGEN_ASSERT(strides.size() == indexes.size());
  op->set_scale(SubscriptScale);
  return OPER_Set_Subscripts(op, strides, indexes);
}

}  // namespace

bool isVarMemoryInstance(const VAR* var) { return !var->pack || var->pack->alloc != ALLOC_TEMPLATE; }
bool isVarTypeTemplate(const VAR* var) { return !var->pack || var->pack->alloc == ALLOC_TEMPLATE; }

OPER* GraphBuilder::createSAddr(VAR* symbol, bool isVolatile) {
  return newAddress(OP_SADDR, inInstance(symbol), isVolatile);
}

OPER* GraphBuilder::createSTAddr(VAR* typesym, VALUE* address, bool isVolatile) {
  return newAddress(OP_STADDR, throughTemplate(typesym, address), isVolatile);
}

OPER* GraphBuilder::createAAddr(VAR* symbol, Values strides, Values indexes, bool isVolatile) {
  return createArrayMemoryOperator(newAddress(OP_AADDR, inInstance(symbol), isVolatile), strides, indexes);
}

OPER* GraphBuilder::createATAddr(VAR* typesym, VALUE* address, Values strides, Values indexes, bool isVolatile) {
  OPER* op = newAddress(OP_ATADDR, throughTemplate(typesym, address), isVolatile);
  return createArrayMemoryOperator(op, strides, indexes);
}

OPER* GraphBuilder::createSLoad(VAR* src, bool isVolatile, bool dismissable) {
  return newLoad(OP_SLOAD, inScalar(src), isVolatile, dismissable);
}

OPER* GraphBuilder::createSTLoad(VAR* typesym, VALUE* address, DataType restype, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(typesym->dtype == restype);
  return newLoad(OP_STLOAD, throughTemplate(typesym, address), isVolatile, dismissable);
}

OPER* GraphBuilder::createALoad(VAR* src, Values strides, Values indexes, bool isVolatile, bool dismissable) {
  return createArrayMemoryOperator(newLoad(OP_ALOAD, inInstance(src), isVolatile, dismissable), strides, indexes);
}

OPER* GraphBuilder::createATLoad(VAR* typesym, VALUE* address, DataType restype, Values strides, Values indexes,
                                 bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(typesym->dtype == restype);
  OPER* op = newLoad(OP_ATLOAD, throughTemplate(typesym, address), isVolatile, dismissable);
  return createArrayMemoryOperator(op, strides, indexes);
}

OPER* GraphBuilder::createSStore(VALUE* stored, VAR* dest, bool isVolatile) {
  return newStore(OP_SSTORE, stored, inScalar(dest), isVolatile);
}

OPER* GraphBuilder::createSTStore(VAR* typesym, VALUE* address, VALUE* stored, bool isVolatile) {
  return newStore(OP_STSTORE, stored, throughTemplate(typesym, address), isVolatile);
}

OPER* GraphBuilder::createAStore(VALUE* stored, VAR* dest, Values strides, Values indexes, bool isVolatile) {
  return createArrayMemoryOperator(newStore(OP_ASTORE, stored, inInstance(dest), isVolatile), strides, indexes);
}

OPER* GraphBuilder::createATStore(VAR* typesym, VALUE* stored, VALUE* address, Values strides, Values indexes,
                                  bool isVolatile) {
  OPER* op = newStore(OP_ATSTORE, stored, throughTemplate(typesym, address), isVolatile);
  return createArrayMemoryOperator(op, strides, indexes);
}

}  // namespace simdgen
