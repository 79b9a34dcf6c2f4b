// GraphBuilder: addresses, loads and stores.

#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "symtab/var.h"

namespace simdgen {

namespace {

// The scale field is the same whatever the element type; the strides carry the sizes.
constexpr int SubscriptScale = 3;

operation_word addressWord(operation_group group, bool isVolatile) {
  return operation_word(group).with_volatility(getVolatility(isVolatile));
}

operation_word loadWord(operation_group group, DataType type, bool isVolatile, bool dismissable) {
  return addressWord(group, isVolatile).with_type(getOperand(type)).with_dismissable(dismissable);
}

operation_word storeWord(operation_group group, const VALUE* stored, bool isVolatile) {
  return addressWord(group, isVolatile).with_type(getOperand(GraphBuilder::getValueDType(stored)));
}

operation_word subscripted(operation_word word) { return word.with_scale(SubscriptScale); }

// The symbol, and the address a type template is applied to. The slot that these operations leave empty stays null,
// as OPER_Create leaves it.
OPER* withPlace(OPER* op, VAR* symbol, VALUE* address) {
  op->var() = symbol;
  if (address) op->base() = address;
  return op;
}

OPER* withResult(OPER* op, DataType type, VAR* symbol, VALUE* address = nullptr) {
  op->dest() = GraphBuilder::createTemp(type);
  return withPlace(op, symbol, address);
}

OPER* withStored(OPER* op, VALUE* stored, VAR* symbol, VALUE* address = nullptr) {
  op->src1() = stored;
  return withPlace(op, symbol, address);
}

// Entry i of the third list is the shared signed 64-bit zero.
OPER* createArrayMemoryOperator(operation_word word, GraphBuilder::Values strides, GraphBuilder::Values indexes) {
  SIMDGEN_ASSERT(strides.size() == indexes.size());
  return OPER_Set_Subscripts(OPER_Create_Subscripted(word, indexes.size()), strides, indexes);
}

}  // namespace

DataType SCALAR_dtype(const VAR* var) { return var->dtype; }
unsigned VAR_ndinfo_cnt(const VAR* var) { return var->dinfo_count; }

bool isVarMemoryInstance(const VAR* var) { return !var->pack || var->pack->alloc != ALLOC_TEMPLATE; }
bool isVarTypeTemplate(const VAR* var) { return !var->pack || var->pack->alloc == ALLOC_TEMPLATE; }

OPER* GraphBuilder::createSAddr(VAR* symbol, bool isVolatile) {
  SIMDGEN_ASSERT(isVarMemoryInstance(symbol));
  return withResult(OPER_Create(addressWord(OP_SADDR, isVolatile)), makePointer(), symbol);
}

OPER* GraphBuilder::createSTAddr(VAR* typesym, VALUE* address, bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  return withResult(OPER_Create(addressWord(OP_STADDR, isVolatile)), makePointer(), typesym, address);
}

OPER* GraphBuilder::createAAddr(VAR* symbol, Values strides, Values indexes, bool isVolatile) {
  SIMDGEN_ASSERT(isVarMemoryInstance(symbol));
  OPER* op = createArrayMemoryOperator(subscripted(addressWord(OP_AADDR, isVolatile)), strides, indexes);
  return withResult(op, makePointer(), symbol);
}

OPER* GraphBuilder::createATAddr(VAR* typesym, VALUE* address, Values strides, Values indexes, bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  OPER* op = createArrayMemoryOperator(subscripted(addressWord(OP_ATADDR, isVolatile)), strides, indexes);
  return withResult(op, makePointer(), typesym, address);
}

OPER* GraphBuilder::createSLoad(VAR* src, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(VAR_ndinfo_cnt(src) == 0);
  const DataType type = SCALAR_dtype(src);
  return withResult(OPER_Create(loadWord(OP_SLOAD, type, isVolatile, dismissable)), type, src);
}

OPER* GraphBuilder::createSTLoad(VAR* typesym, VALUE* address, DataType restype, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == restype);
  return withResult(OPER_Create(loadWord(OP_STLOAD, restype, isVolatile, dismissable)), restype, typesym, address);
}

OPER* GraphBuilder::createALoad(VAR* src, Values strides, Values indexes, bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(isVarMemoryInstance(src));
  const DataType type = SCALAR_dtype(src);
  const operation_word word = subscripted(loadWord(OP_ALOAD, type, isVolatile, dismissable));
  return withResult(createArrayMemoryOperator(word, strides, indexes), type, src);
}

OPER* GraphBuilder::createATLoad(VAR* typesym, VALUE* address, DataType restype, Values strides, Values indexes,
                                 bool isVolatile, bool dismissable) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == restype);
  const operation_word word = subscripted(loadWord(OP_ATLOAD, restype, isVolatile, dismissable));
  return withResult(createArrayMemoryOperator(word, strides, indexes), restype, typesym, address);
}

OPER* GraphBuilder::createSStore(VALUE* stored, VAR* dest, bool isVolatile) {
  SIMDGEN_ASSERT(VAR_ndinfo_cnt(dest) == 0);
  SIMDGEN_ASSERT(SCALAR_dtype(dest) == getValueDType(stored));
  return withStored(OPER_Create(storeWord(OP_SSTORE, stored, isVolatile)), stored, dest);
}

OPER* GraphBuilder::createSTStore(VAR* typesym, VALUE* address, VALUE* stored, bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == getValueDType(stored));
  return withStored(OPER_Create(storeWord(OP_STSTORE, stored, isVolatile)), stored, typesym, address);
}

OPER* GraphBuilder::createAStore(VALUE* stored, VAR* dest, Values strides, Values indexes, bool isVolatile) {
  SIMDGEN_ASSERT(isVarMemoryInstance(dest));
  SIMDGEN_ASSERT(SCALAR_dtype(dest) == getValueDType(stored));
  OPER* op = createArrayMemoryOperator(subscripted(storeWord(OP_ASTORE, stored, isVolatile)), strides, indexes);
  return withStored(op, stored, dest);
}

OPER* GraphBuilder::createATStore(VAR* typesym, VALUE* stored, VALUE* address, Values strides, Values indexes,
                                  bool isVolatile) {
  SIMDGEN_ASSERT(isVarTypeTemplate(typesym));
  SIMDGEN_ASSERT(SCALAR_dtype(typesym) == getValueDType(stored));
  OPER* op = createArrayMemoryOperator(subscripted(storeWord(OP_ATSTORE, stored, isVolatile)), strides, indexes);
  return withStored(op, stored, typesym, address);
}

}  // namespace simdgen
