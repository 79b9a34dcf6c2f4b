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

// The copy itself is never volatile: a volatile access does not come here.
static void copyObject(ILGenFunction& F, const AddressIndicator& to, const AddressIndicator& from, bool isVolatile) {
  VALUE* destination = emitIndicatedAddress(F.getAddressSpace(), to, isVolatile);
  VALUE* source = emitIndicatedAddress(F.getAddressSpace(), from, isVolatile);
  emitMemcpyCall(F, destination, source, constant::emitSigned64(to.getIndicatedLayout().getStoreSize()),
                 /*isVolatile=*/false);
}

static AddressIndicatorPtr allocateScratch(ILGenFunction& F, llvm::Type* type) {
  return F.getAddressSpace().allocateDisposableVariable(F.getTypeConverter().getPointerLayoutTo(type));
}

static bool isUnderAligned(ILGenFunction& F, llvm::Type* type, uint64_t align) {
  return align != 0 && align < F.getTypeConverter().getLayout(type).getByteWidth();
}

static bool isZeroRecord(const llvm::Value& value) {
  const auto* constant = llvm::dyn_cast<llvm::Constant>(&value);
  return constant && value.getType()->isStructTy() && constant->isZeroValue();
}

// A zero array or vector has no value form to be stored from, whatever its alignment: it is only ever cleared.
static bool isZeroSequence(const llvm::Value& value) {
  return llvm::isa<llvm::ConstantAggregateZero>(value) && !value.getType()->isStructTy();
}

// An access through a pointer is told apart from others by its type only where the source allows that, which only
// the load or store itself can say. Without it the access may alias anything.
static AddressIndicatorPtr indicateAccess(ILGenFunction& F, const llvm::Value& pointer,
                                          const llvm::Instruction* access) {
  AddressIndicatorPtr place = F.getAddressSpace().createAddressIndicator(pointer);
  if (access && hasSourceType(*access)) place->setPunned(false);
  if (place->isDirectBase() || place->isFunction() || (access && hasTrustedType(*access))) return place;
  if (!place->hasSymbol())
    place->setPunned();
  else if (VAR* pointee = place->getBase().getVariableSymbol(); !pointee->may_alias)
    for (VAR* part : VAR_Tree(pointee)) part->may_alias = true;
  return place;
}

// A value is held as scalars, as a record's members or as a wide integer's words: an array or vector value has no
// form to be loaded into.
static bool isLoadable(const DataLayout& layout, const llvm::Type& type) {
  return layout.isScalar() || (layout.isComposite() && (type.isStructTy() || type.isIntegerTy()));
}

ValueRef emitLoad(ILGenFunction& F, llvm::Type* type, const AddressIndicator& indicator, bool isVolatile) {
  const DataLayout& layout = indicator.getIndicatedLayout();
  if (!isLoadable(layout, *type)) SIMDGEN_INTERNAL_ERROR("Unexpected load");
  if (layout.isScalar()) return emitScalarLoad(F, indicator, isVolatile);
  if (type->isIntegerTy()) return emitBigIntLoad(F, indicator, isVolatile);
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

// A valid program whose load has no value form is refused rather than taken for a fault of the compiler. A volatile
// access is made as it stands: a copy of its bytes would be free to merge or drop it. The copy moves the type's store
// size, so that a piece of an integer held wider than it is stored (i24) touches no byte beyond it.
ValueRef emitLoadFromPointer(ILGenFunction& F, llvm::Type* type, const llvm::Value& pointer, uint64_t align,
                             bool isVolatile, const llvm::Instruction* access) {
  if (!isLoadable(F.getTypeConverter().getLayout(type), *type))
    reportUnsupportedValue(access ? *access : pointer, "Unexpected load");
  const AddressIndicatorPtr source = indicateAccess(F, pointer, access);
  if (isVolatile || !isUnderAligned(F, type, align)) return emitLoad(F, type, *source, isVolatile);

  const AddressIndicatorPtr scratch = allocateScratch(F, type);
  copyObject(F, *scratch, *source, isVolatile);
  return emitLoad(F, type, *scratch, isVolatile);
}

void emitStoreToPointer(ILGenFunction& F, const llvm::Value& stored, const llvm::Value& pointer, uint64_t align,
                        bool isVolatile, const llvm::Instruction* access) {
  if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&stored); call && isIgnoredIntrinsicCall(*call)) return;
  const AddressIndicatorPtr destination = indicateAccess(F, pointer, access);

  const bool isUnderAlignedStore = !isVolatile && isUnderAligned(F, stored.getType(), align);
  if (isUnderAlignedStore && !isZeroSequence(stored)) {
    const AddressIndicatorPtr scratch = allocateScratch(F, stored.getType());
    emitStore(F, F.prepareUsedValue(stored), *scratch, isVolatile);
    copyObject(F, *destination, *scratch, isVolatile);
  } else if (isZeroRecord(stored) || isZeroSequence(stored)) {
    // The clearing stays volatile when the store is: it is the store itself, and must not be merged or dropped.
    emitMemsetCall(F, emitIndicatedAddress(F.getAddressSpace(), *destination, isVolatile), constant::emitSigned32(0),
                   constant::emitSigned64(destination->getIndicatedLayout().getStoreSize()), isVolatile);
  } else {
    emitStore(F, F.prepareUsedValue(stored), *destination, isVolatile);
  }
}

AddressIndicatorPtr indicateRawMemory(ILGenFunction& F, VALUE* address, llvm::Type* type) {
  AddressIndicatorPtr place =
      makeDynamicAddressIndicator(nullptr, address, F.getTypeConverter().getPointerLayoutTo(type));
  place->ensureIndex();
  place->setPunned();
  return place;
}

ValueRef emitReinterpretation(ILGenFunction& F, ValueRef value, llvm::Type* from, llvm::Type* to) {
  const AddressIndicatorPtr scratch = allocateScratch(F, from);
  emitStore(F, std::move(value), *scratch);
  return emitLoad(F, to, *indicateRawMemory(F, emitIndicatedAddress(F.getAddressSpace(), *scratch), to));
}

}  // namespace simdgen::ilgen
