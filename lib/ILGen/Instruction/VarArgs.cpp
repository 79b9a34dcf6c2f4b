// Variable arguments. They follow the named ones in 8-byte slots, and a va_list is the address of the next slot.

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "il1/parameters.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "simdgen/ILBuild/SymbolGen.h"

namespace simdgen::ilgen {

namespace {

// A long double takes two slots, of which the first is even.
int getSlotSpan(DataType type) { return type.isFloat(128) ? 2 * ARGUMENT_SLOT_BYTES : ARGUMENT_SLOT_BYTES; }
// A float's own address is this far past the start of its slot, so the offset is added to read one
// and taken off again to get back to a slot boundary.
int getOffsetInSlot(DataType type) { return type.isFloat(32) ? F32_OFFSET_IN_SLOT : 0; }

VALUE* advance(ILBuilder& B, VALUE* address, int bytes) {
  return bytes ? B.emit(B.createAdd(address, constant::emitSigned64(bytes))) : address;
}

AddressIndicatorPtr indicateList(ILGenFunction& F, const llvm::Value& list) {
  return indicateRawMemory(F, F.prepareUsedValue(list).getValue(), llvm::Type::getInt8PtrTy(list.getContext()));
}

// Reads one scalar and moves `next` past it.
VALUE* takeArgument(ILGenFunction& F, const DataLayout& layout, VALUE*& next) {
  ILBuilder& B = F.getBuilder();
  const DataType type = layout.getScalarDataType(), bits = makeUnsigned(64);
  const int span = getSlotSpan(type);
  // Rounds `next` up to a multiple of the span. With a span of 16, an address ending in 0x08
  // becomes 0x17 and the mask leaves 0x10; one ending in 0x10 becomes 0x1f and stays at 0x10.
  if (span != ARGUMENT_SLOT_BYTES)
    next = B.emitAnd(makePointer(), B.convertToDType(bits, advance(B, next, span - 1)),
                     constant::emitInteger(bits, -span));
  const AddressIndicatorPtr place = indicateRawMemory(F, advance(B, next, getOffsetInSlot(type)), layout.getType());
  VALUE* value = clearSpareBits(B, emitLoad(F, layout.getType(), *place).getValue(), *layout.getType());
  // Steps from the slot's start, not from `place`, so a float's offset does not build up over
  // later arguments. The caller sees the change through the reference.
  next = advance(B, next, span);
  return value;
}

}  // namespace

void emitVAStart(ILGenFunction& F, const llvm::VAStartInst& I) {
  ILBuilder& B = F.getBuilder();
  const unsigned named = B.getEntryParamCount(F.getEntryStat());
  // The list is found from the address of the last named parameter, so at least one is needed.
  checkSupportedIR(named > 0, I, "There are no arguments");
  VAR* last = B.getEntryParam(F.getEntryStat(), named - 1);
  const DataType type = getDataTypeOf(last);
  // For a float, the address already includes the offset in the slot, so only the rest of the slot
  // is added.
  VALUE* first = advance(B, F.emitSymbolAddress(last), getSlotSpan(type) - getOffsetInSlot(type));
  emitStore(F, ScalarValue(first), *indicateList(F, *I.getArgList()));
}

void emitVACopy(ILGenFunction& F, const llvm::VACopyInst& I) {
  // The list is a single pointer, so after this copy each of the two advances on its own.
  ValueRef next = emitLoad(F, llvm::Type::getInt8PtrTy(I.getContext()), *indicateList(F, *I.getSrc()));
  emitStore(F, std::move(next), *indicateList(F, *I.getDest()));
}

// The parts of a complex value are passed as arguments of their own.
ValueRef emitVAArg(ILGenFunction& F, const llvm::VAArgInst& I) {
  checkSupportedIR(!isWideInteger(*I.getType()), I, "Argument type is not supported.");
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType());
  const AddressIndicatorPtr list = indicateList(F, *I.getPointerOperand());
  VALUE* next = emitLoad(F, llvm::Type::getInt8PtrTy(I.getContext()), *list).getValue();

  // The null scalar is only a placeholder that the loop replaces.
  ValueRef value = layout.isScalar() ? ValueRef(ScalarValue(nullptr)) : ValueRef(CompositeValue(layout));
  // The order matters, since each call moves `next`: two double parts take two slots, 16 bytes in
  // all.
  for (unsigned i = 0; i != value.getNumValues(); ++i)
    value.setValue(i, takeArgument(F, layout.isScalar() ? layout : layout.getCompositeElement(i), next));
  // Without this store the next va_arg on the list would read the same argument again.
  emitStore(F, ScalarValue(next), *list);
  return value;
}

}  // namespace simdgen::ilgen
