// Loads and stores. One that is not naturally aligned goes through a temporary variable and a copy of its bytes,
// unless it is volatile: the copy would be free to merge or drop it.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Address/LoadStore.h"
#include "ILGen/Address/PointerFacts.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Error.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

static void copyObject(ILGenFunction& F, const AddressIndicator& to, const AddressIndicator& from, bool isVolatile) {
  VALUE* destination = emitIndicatedAddress(F.getAddressSpace(), to, isVolatile);
  VALUE* source = emitIndicatedAddress(F.getAddressSpace(), from, isVolatile);
  emitMemcpyCall(F, destination, source, constant::emitSigned64(to.getIndicatedLayout().getStoreSize()), isVolatile);
}

static AddressIndicatorPtr allocateScratch(ILGenFunction& F, llvm::Type* type) {
  return F.getAddressSpace().allocateDisposableVariable(F.getTypeConverter().getPointerLayoutTo(type));
}

static bool isUnderAligned(ILGenFunction& F, llvm::Type* type, llvm::Align align) {
  return align.value() < F.getTypeConverter().getLayout(type).getByteWidth();
}

static bool isZeroRecord(const llvm::Value& value) {
  const auto* constant = llvm::dyn_cast<llvm::Constant>(&value);
  return constant && value.getType()->isStructTy() && constant->isZeroValue();
}

// A zero array or vector has no value form to be stored from, whatever its alignment: it is only ever cleared.
static bool isZeroSequence(const llvm::Value& value) {
  return llvm::isa<llvm::ConstantAggregateZero>(value) && !value.getType()->isStructTy();
}

// An access through a pointer is told apart from others by its type only where the source allows that.
static AddressIndicatorPtr indicateAccess(ILGenFunction& F, const llvm::Instruction& I) {
  AddressIndicatorPtr place = F.getAddressSpace().createAddressIndicator(*llvm::getLoadStorePointerOperand(&I));
  if (hasSourceType(I)) place->setPunned(false);
  if (place->isDirectBase() || place->isFunction() || hasTrustedType(I)) return place;
  if (!place->hasSymbol())
    place->setPunned();
  else if (VAR* pointee = place->getBase().getVariableSymbol(); !pointee->may_alias)
    for (VAR* part : VAR_Tree(pointee)) part->may_alias = true;
  return place;
}

// A value is held as scalars, as a record's members or as a wide integer's words: an array or vector value has no
// form to be loaded into.
static bool isLoadable(const DataLayout& layout) {
  return layout.isScalar() ||
         (layout.isComposite() && (layout.getType()->isStructTy() || layout.getType()->isIntegerTy()));
}

ValueRef emitLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile) {
  const DataLayout& layout = indicator.getIndicatedLayout();
  if (!isLoadable(layout)) SIMDGEN_INTERNAL_ERROR("Unexpected load");
  if (layout.isScalar()) return emitScalarLoad(F, indicator, isVolatile);
  if (layout.getType()->isIntegerTy()) return emitBigIntLoad(F, indicator, isVolatile);
  return emitCompositeLoad(F, indicator, isVolatile);
}

void emitStore(ILGenFunction& F, ValueRef value, const AddressIndicator& indicator, bool isVolatile) {
  switch (value.getKind()) {
    case ValueRef::VRK_Scalar: emitScalarStore(F, value, indicator, isVolatile); return;
    case ValueRef::VRK_Composite: return emitCompositeStore(F, std::move(value), indicator, isVolatile);
    case ValueRef::VRK_BigInt: return emitBigIntStore(F, std::move(value), indicator, isVolatile);
  }
  SIMDGEN_INTERNAL_ERROR("Unexpected store");
}

// A valid program whose load has no value form is refused rather than taken for a fault of the compiler.
ValueRef emitLoadFromPointer(ILGenFunction& F, const llvm::LoadInst& I) {
  checkSupportedIR(isLoadable(F.getTypeConverter().getLayout(I.getType())), I, "Unexpected load");
  const AddressIndicatorPtr source = indicateAccess(F, I);
  if (I.isVolatile() || !isUnderAligned(F, I.getType(), I.getAlign())) return emitLoad(F, *source, I.isVolatile());

  const AddressIndicatorPtr scratch = allocateScratch(F, I.getType());
  copyObject(F, *scratch, *source, I.isVolatile());
  return emitLoad(F, *scratch, I.isVolatile());
}

void emitStoreToPointer(ILGenFunction& F, const llvm::StoreInst& I) {
  const llvm::Value& stored = *I.getValueOperand();
  if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&stored); call && isIgnoredIntrinsicCall(*call)) return;
  const AddressIndicatorPtr destination = indicateAccess(F, I);

  const bool isUnderAlignedStore = !I.isVolatile() && isUnderAligned(F, stored.getType(), I.getAlign());
  if (isUnderAlignedStore && !isZeroSequence(stored)) {
    const AddressIndicatorPtr scratch = allocateScratch(F, stored.getType());
    emitStore(F, F.prepareUsedValue(stored), *scratch, I.isVolatile());
    copyObject(F, *destination, *scratch, I.isVolatile());
  } else if (isZeroRecord(stored) || isZeroSequence(stored)) {
    emitMemsetCall(F, emitIndicatedAddress(F.getAddressSpace(), *destination, I.isVolatile()),
                   constant::emitSigned32(0), constant::emitSigned64(destination->getIndicatedLayout().getStoreSize()),
                   I.isVolatile());
  } else {
    emitStore(F, F.prepareUsedValue(stored), *destination, I.isVolatile());
  }
}

AddressIndicatorPtr indicateRawMemory(ILGenFunction& F, VALUE* address, llvm::Type* type) {
  AddressIndicatorPtr place =
      makeDynamicAddressIndicator(nullptr, address, F.getTypeConverter().getPointerLayoutTo(type));
  place->setPunned();
  return place;
}

ValueRef emitReinterpretation(ILGenFunction& F, ValueRef value, llvm::Type* from, llvm::Type* to) {
  const AddressIndicatorPtr scratch = allocateScratch(F, from);
  emitStore(F, std::move(value), *scratch);
  return emitLoad(F, *indicateRawMemory(F, emitIndicatedAddress(F.getAddressSpace(), *scratch), to));
}

}  // namespace simdgen::ilgen
