#include "ILGen/Address/LoadStore.h"

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/ADT/STLExtras.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "simdgen/ILBuild/SymbolGen.h"

namespace simdgen::ilgen {

namespace {

using Values = llvm::SmallVector<VALUE*, 4>;

// The members are reached one after the other through one indicator: the index data type's zero is put on its last
// offset and then overwritten with each member's number, and is taken off again at the end. The caller's indicator
// is left alone, since the working copy is the one that moves.
template <typename Access>
void forEachMember(const AddressIndicator& composite, unsigned count, Access access) {
  const DataLayout& cl = composite.getIndicatedLayout().getMemoryLayout();
  SIMDGEN_ASSERT_AS(cl.isComposite(), "layout->isComposite()");
  const DataType idx = cl.getIndexDataType();
  AddressIndicator indicator(composite);
  indicator.addIndex(constant::emitZero(idx));
  for (unsigned i = 0; i != count; ++i) {
    indicator.popLastIndex();
    indicator.addIndex(constant::emitInteger(idx, i));
    access(i, indicator);
  }
  indicator.popLastIndex();
}

Values loadMembers(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile) {
  const DataLayout& cl = indicator.getIndicatedLayout().getMemoryLayout();
  SIMDGEN_ASSERT_AS(cl.isComposite(), "layout->isComposite()");
  Values members;
  forEachMember(indicator, cl.getNumElements(), [&](unsigned, const AddressIndicator& member) {
    members.push_back(emitScalarLoad(F, member, isVolatile).getValue());
  });
  return members;
}

// The stored value's elements, not the layout's members, say how many stores there are.
STAT* storeMembers(ILGenFunction& F, llvm::ArrayRef<VALUE*> members, const AddressIndicator& indicator,
                   bool isVolatile) {
  STAT* last = nullptr;
  forEachMember(indicator, members.size(), [&](unsigned i, const AddressIndicator& member) {
    last = emitScalarStore(F, ScalarValue(members[i]), member, isVolatile);
  });
  return last;
}

OPER* createLoad(ILGenFunction& F, VAR* symbol, const AddressIndicator& indicator, bool isVolatile) {
  ILBuilder& B = F.getBuilder();
  llvm::SmallVector<VALUE*, 4> indexes, strides;
  indicator.collectArrayIndexes(F, indexes, strides);
  if (indicator.isDirectBase())
    return indexes.empty() ? B.createSLoad(symbol, isVolatile) : B.createALoad(symbol, strides, indexes, isVolatile);
  VALUE* base = indicator.getBase().getAddressValue();
  return indexes.empty() ? B.createSTLoad(symbol, base, getDataTypeOf(symbol), isVolatile)
                         : B.createATLoad(symbol, base, getDataTypeOf(symbol), strides, indexes, isVolatile);
}

OPER* createStore(ILGenFunction& F, VALUE* value, VAR* symbol, const AddressIndicator& indicator, bool isVolatile) {
  ILBuilder& B = F.getBuilder();
  llvm::SmallVector<VALUE*, 4> indexes, strides;
  indicator.collectArrayIndexes(F, indexes, strides);
  if (indicator.isDirectBase())
    return indexes.empty() ? B.createSStore(value, symbol, isVolatile)
                           : B.createAStore(value, symbol, strides, indexes, isVolatile);
  VALUE* base = indicator.getBase().getAddressValue();
  return indexes.empty() ? B.createSTStore(symbol, base, value, isVolatile)
                         : B.createATStore(symbol, value, base, strides, indexes, isVolatile);
}

}  // namespace

// The symbol, not the layout, says whether the scalar lies in pieces: an argument's variable holds an i24 whole.
ScalarValue emitScalarLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile) {
  ILBuilder& B = F.getBuilder();
  SIMDGEN_ASSERT_AS(indicator.getIndicatedLayout().isScalar(), "layout->isScalar()");
  const DataType type = indicator.getIndicatedLayout().getScalarDataType();
  VAR* symbol = indicator.getAccessSymbol(F.getTypeConverter());
  if (isRecordSymbol(symbol)) return ScalarValue(packValue(B, type, loadMembers(F, indicator, isVolatile)));
  SIMDGEN_ASSERT_AS(isScalarSymbol(symbol), "isScalarSymbol(typesym)");

  VALUE* loaded = B.emit(createLoad(F, symbol, indicator, isVolatile));
  return ScalarValue(type.hasSameWidth(getValueDTYPE(loaded)) ? loaded : B.convertToDType(type, loaded));
}

// A scalar that lies in pieces is stored by one store a piece; the last one is returned.
STAT* emitScalarStore(ILGenFunction& F, const ValueRef& value, const AddressIndicator& indicator, bool isVolatile) {
  ILBuilder& B = F.getBuilder();
  const DataLayout& layout = indicator.getIndicatedLayout();
  SIMDGEN_ASSERT_AS(layout.isScalar(), "layout->isScalar()");
  const DataType valty = value.getScalarDType(), destty = layout.getScalarDataType();
  VALUE* val = value.getValue();
  // Only the signedness may differ from the place's: the integer takes the signedness of the memory type.
  if (valty != destty) {
    SIMDGEN_ASSERT_AS(valty.isInteger(), "valty.isInteger()");
    SIMDGEN_ASSERT_AS(destty.isInteger(), "destty.isInteger()");
    SIMDGEN_ASSERT_AS(valty.width() == destty.width(), "valty.width() == destty.width()");
    if (F.getTypeConverter().isSignedDefault()) {
      SIMDGEN_ASSERT_AS(valty.isUnsigned(), "valty.isUnsigned()");
      val = B.asSigned(val);
    } else {
      SIMDGEN_ASSERT_AS(valty.isSigned(), "valty.isSigned()");
      val = B.asUnsigned(val);
    }
  }

  VAR* symbol = indicator.getAccessSymbol(F.getTypeConverter());
  if (isRecordSymbol(symbol)) {
    Values pieces;
    unpackValue(B, pieces, layout.getMemoryLayout(), val);
    return storeMembers(F, pieces, indicator, isVolatile);
  }
  // An argument's variable may hold a narrow scalar whole, wider than the place's layout.
  VALUE* stored = B.convertToDType(getDataTypeOf(symbol), val);
  return B.insertOperation(createStore(F, stored, symbol, indicator, isVolatile));
}

CompositeValue emitCompositeLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile) {
  CompositeValue value(indicator.getIndicatedLayout());
  value.setValues(loadMembers(F, indicator, isVolatile));
  return value;
}

void emitCompositeStore(ILGenFunction& F, const CompositeValue& value, const AddressIndicator& indicator,
                        bool isVolatile) {
  storeMembers(F, value.getValues(), indicator, isVolatile);
}

BigIntValue emitBigIntLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile) {
  BigIntValue value(indicator.getIndicatedLayout());
  value.setMemoryValues(F.getBuilder(), loadMembers(F, indicator, isVolatile));
  return value;
}

void emitBigIntStore(ILGenFunction& F, const BigIntValue& value, const AddressIndicator& indicator, bool isVolatile) {
  storeMembers(F, value.unpackToWords(F.getBuilder()), indicator, isVolatile);
}

}  // namespace simdgen::ilgen
