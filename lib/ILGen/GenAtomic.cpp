// Atomic operations. The IL has none: each is a call of the atomic library. The routines for 1, 2, 4 and 8 bytes take
// and give integers; for other sizes, values are passed by address.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenCall.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::AtomicRMWInst;

namespace simdgen::ilgen {

namespace {

option::internal<bool> ExpandIllegalAtomic(
    "expand-illegal-atomic", llvm::cl::desc("Expand atomic operation whose size is illegal to QX or ORX-IL"));

// The one size beyond the native ones that has routines of its own.
constexpr uint64_t PairBytes = 16;

VALUE* emitOrdering(llvm::AtomicOrdering ordering) { return constant::emitSigned32(int(llvm::toCABI(ordering))); }

class AtomicEmitter {
 public:
  // `type` is that of the accessed value.
  AtomicEmitter(ILGenFunction& F, const llvm::Instruction& I, const llvm::Value& pointer, llvm::Type* type)
      : F(F), I(I), Type(type), Layout(F.getTypeConverter().getLayout(type)), Size(Layout.getStoreSize()) {
    checkSupportedIR(isNative() || ExpandIllegalAtomic, I);
    Pointer = F.prepareScalar(pointer, I);
  }

  ValueRef convertLoad(const llvm::LoadInst& load) {
    VALUE* ordering = emitOrdering(load.getOrdering());
    if (isNative()) return callForValue("load", {Pointer, ordering});
    const AddressIndicator loaded = allocate();
    call("load", {emitSize(), Pointer, addressOf(loaded), ordering});
    return emitLoad(F, loaded);
  }

  void convertStore(const llvm::StoreInst& store) {
    llvm::SmallVector<VALUE*, 4> arguments{Pointer, pass(*store.getValueOperand()), emitOrdering(store.getOrdering())};
    if (Size > PairBytes) arguments.insert(arguments.begin(), emitSize());
    call("store", arguments);
  }

  // The routine leaves the old value in the variable that held the expected one.
  Result convertCmpXchg(const llvm::AtomicCmpXchgInst& exchange) {
    const AddressIndicator expected = spill(*exchange.getCompareOperand());
    llvm::SmallVector<VALUE*, 8> arguments{Pointer,
                                           addressOf(expected),
                                           pass(*exchange.getNewValOperand()),
                                           constant::emitBool(exchange.isWeak()),
                                           emitOrdering(exchange.getSuccessOrdering()),
                                           emitOrdering(exchange.getFailureOrdering())};
    if (!isNative()) arguments.insert(arguments.begin(), emitSize());
    VALUE* succeeded = call("compare_exchange", arguments, DataType::signed32());
    const ValueRef old = emitLoad(F, expected);
    if (!Layout.isScalar()) return recordMembers(old, ScalarValue(succeeded));

    ValueRef pair = CompositeValue(F.getTypeConverter().getLayout(I.getType()));
    pair.setValues({old.getValue(), succeeded});
    return pair;
  }

  ValueRef convertRMW(const AtomicRMWInst& update) {
    checkSupportedIR(isNative(), I);
    return callForValue(getRoutineStem(update),
                        {Pointer, pass(*update.getValOperand()), emitOrdering(update.getOrdering())});
  }

 private:
  static const char* getRoutineStem(const AtomicRMWInst& update) {
    switch (update.getOperation()) {
      case AtomicRMWInst::Xchg: return "exchange";
      case AtomicRMWInst::Add: return "fetch_add";
      case AtomicRMWInst::Sub: return "fetch_sub";
      case AtomicRMWInst::And: return "fetch_and";
      case AtomicRMWInst::Nand: return "fetch_nand";
      case AtomicRMWInst::Or: return "fetch_or";
      case AtomicRMWInst::Xor: return "fetch_xor";
      default: reportUnsupportedValue(update);
    }
  }

  bool isNative() const { return ORXIL::isIntegerWidth(8 * Size); }
  VALUE* emitSize() const { return constant::emitSigned64(Size); }
  llvm::Type* getBitsType() const { return llvm::Type::getIntNTy(I.getContext(), 8 * Size); }

  AddressIndicator allocate() {
    return F.getAddressSpace().allocateDisposableVariable(F.getTypeConverter().getPointerLayoutTo(Type));
  }
  VALUE* addressOf(const AddressIndicator& variable) { return emitIndicatedAddress(F.getAddressSpace(), variable); }

  AddressIndicator spill(const llvm::Value& operand) {
    AddressIndicator variable = allocate();
    emitStore(F, F.prepareUsedValue(operand), variable);
    return variable;
  }

  VALUE* pass(const llvm::Value& operand) {
    if (!isNative()) return addressOf(spill(operand));
    ValueRef value = F.prepareUsedValue(operand);
    if (Type->isFloatingPointTy()) value = emitReinterpretation(F, std::move(value), Type, getBitsType());
    return value.getValue();
  }

  VALUE* call(const char* stem, llvm::ArrayRef<VALUE*> arguments, DataType resultType = {}) {
    const std::string name = std::string("__atomic_") + stem + (Size > PairBytes ? "" : "_" + std::to_string(Size));
    return emitRoutineCall(F, getBuiltin(name), arguments, resultType, I.isVolatile());
  }

  // The routines extend the sign of what they return.
  ValueRef callForValue(const char* stem, llvm::ArrayRef<VALUE*> arguments) {
    ScalarValue bits(call(stem, arguments, Layout.isPointer() ? makePointer() : makeSigned(8 * Size)));
    if (Type->isFloatingPointTy()) return emitReinterpretation(F, std::move(bits), getBitsType(), Type);
    return ValueRef(std::move(bits));
  }

  // A structure with a wide member has no ValueRef, so the instructions that take it apart get their results now.
  Result recordMembers(const ValueRef& first, const ValueRef& second) {
    for (const llvm::User* user : I.users()) {
      const auto* member = llvm::dyn_cast<llvm::ExtractValueInst>(user);
      checkSupportedIR(member, I);
      F.getInstResults().addResult(member, (member->getIndices().front() == 0 ? first : second).clone());
    }
    return llvm::None;
  }

  ILGenFunction& F;
  const llvm::Instruction& I;
  llvm::Type* Type;
  const DataLayout& Layout;
  const uint64_t Size;
  VALUE* Pointer;
};

}  // namespace

ValueRef emitAtomicLoad(ILGenFunction& F, const llvm::LoadInst& I) {
  return AtomicEmitter(F, I, *I.getPointerOperand(), I.getType()).convertLoad(I);
}

void emitAtomicStore(ILGenFunction& F, const llvm::StoreInst& I) {
  AtomicEmitter(F, I, *I.getPointerOperand(), I.getValueOperand()->getType()).convertStore(I);
}

Result emitAtomicCmpXchg(ILGenFunction& F, const llvm::AtomicCmpXchgInst& I) {
  return AtomicEmitter(F, I, *I.getPointerOperand(), I.getCompareOperand()->getType()).convertCmpXchg(I);
}

ValueRef emitAtomicRMW(ILGenFunction& F, const AtomicRMWInst& I) {
  return AtomicEmitter(F, I, *I.getPointerOperand(), I.getType()).convertRMW(I);
}

void emitFence(ILGenFunction& F, const llvm::FenceInst& I) {
  if (I.getSyncScopeID() == llvm::SyncScope::SingleThread) return;
  checkSupportedIR(I.getSyncScopeID() == llvm::SyncScope::System, I);
  emitRoutineCall(F, getBuiltin("__atomic_thread_fence"), {emitOrdering(I.getOrdering())});
}

}  // namespace simdgen::ilgen
