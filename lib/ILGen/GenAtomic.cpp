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
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::AtomicRMWInst;

namespace simdgen::ilgen {

namespace {

option::internal<bool> ExpandIllegalAtomic(
    "expand-illegal-atomic", llvm::cl::desc("Expand atomic operation whose size is illegal to QX or ORX-IL"));

// The routines of one operation, for 1, 2, 4, 8 and 16 bytes and for any other size.
using NameList = llvm::ArrayRef<const char*>;

#define SIZED_NAMES(stem) {stem "_1", stem "_2", stem "_4", stem "_8", stem "_16", stem}
constexpr const char* LoadNames[] = SIZED_NAMES("__atomic_load");
constexpr const char* StoreNames[] = SIZED_NAMES("__atomic_store");
constexpr const char* CmpXchgNames[] = SIZED_NAMES("__atomic_compare_exchange");
constexpr const char* ExchangeNames[] = SIZED_NAMES("__atomic_exchange");
constexpr const char* FetchAddNames[] = SIZED_NAMES("__atomic_fetch_add");
constexpr const char* FetchSubNames[] = SIZED_NAMES("__atomic_fetch_sub");
constexpr const char* FetchAndNames[] = SIZED_NAMES("__atomic_fetch_and");
constexpr const char* FetchNandNames[] = SIZED_NAMES("__atomic_fetch_nand");
constexpr const char* FetchOrNames[] = SIZED_NAMES("__atomic_fetch_or");
constexpr const char* FetchXorNames[] = SIZED_NAMES("__atomic_fetch_xor");
#undef SIZED_NAMES

// The declaration of the routine for the size; null for an empty list, and for a name that is no builtin.
RDECL* SelectSizedRDECL(uint64_t size, NameList names) {
  if (names.empty()) return nullptr;
  SIMDGEN_ASSERT(names.size() == 6);
  const size_t entry = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : size == 8 ? 3 : size == 16 ? 4 : 5;
  return findBuiltinRdecl(names[entry]);
}

// Maximum, minimum and the floating updates have none.
NameList GetAtomicRMWBFKs(AtomicRMWInst::BinOp operation) {
  switch (operation) {
    case AtomicRMWInst::Xchg: return ExchangeNames;
    case AtomicRMWInst::Add: return FetchAddNames;
    case AtomicRMWInst::Sub: return FetchSubNames;
    case AtomicRMWInst::And: return FetchAndNames;
    case AtomicRMWInst::Nand: return FetchNandNames;
    case AtomicRMWInst::Or: return FetchOrNames;
    case AtomicRMWInst::Xor: return FetchXorNames;
    case AtomicRMWInst::Max:
    case AtomicRMWInst::Min:
    case AtomicRMWInst::UMax:
    case AtomicRMWInst::UMin:
    case AtomicRMWInst::FAdd:
    case AtomicRMWInst::FSub: return {};
    case AtomicRMWInst::BAD_BINOP: SIMDGEN_INTERNAL_ERROR("Bad binary operation for atomicrmw");
  }
  SIMDGEN_INTERNAL_ERROR("Uknown atomicrmw operation");
}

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
    return emitAtomicLoadLibCall(*this, Size, load.getPointerOperand(), load.getOrdering(), load.isVolatile());
  }

  // The routine for any size takes the size first.
  void convertStore(const llvm::StoreInst& store) {
    llvm::SmallVector<VALUE*, 4> arguments{Pointer, pass(*store.getValueOperand()), emitOrdering(store.getOrdering())};
    if (!isNative() && Size != 16) arguments.insert(arguments.begin(), emitSize());
    call(StoreNames, arguments);
  }

  // The routine leaves the old value in the variable that held the expected one.
  Result convertCmpXchg(const llvm::AtomicCmpXchgInst& exchange) {
    const AddressIndicatorPtr expected = spill(*exchange.getCompareOperand());
    llvm::SmallVector<VALUE*, 8> arguments{Pointer,
                                           addressOf(*expected),
                                           pass(*exchange.getNewValOperand()),
                                           constant::emitBool(exchange.isWeak()),
                                           emitOrdering(exchange.getSuccessOrdering()),
                                           emitOrdering(exchange.getFailureOrdering())};
    if (!isNative()) arguments.insert(arguments.begin(), emitSize());
    VALUE* succeeded = call(CmpXchgNames, arguments, DataType::signed32());
    const ValueRef old = emitLoad(F, Type, *expected);
    if (!Layout.isScalar()) return recordMembers(old, ScalarValue(succeeded));

    ValueRef pair = CompositeValue(F.getTypeConverter().getLayout(I.getType()));
    pair.setValues({old.getValue(), succeeded});
    return pair;
  }

  // A fence accesses nothing, so it needs no emitter of its own. One within a thread orders nothing that the
  // processor would reorder.
  static void convertFence(ILGenFunction& F, const llvm::FenceInst& fence) {
    if (fence.getSyncScopeID() == llvm::SyncScope::SingleThread) return;
    checkSupportedIR(fence.getSyncScopeID() == llvm::SyncScope::System, fence);
    emitRoutineCall(F, getBuiltin("__atomic_thread_fence"), {emitOrdering(fence.getOrdering())});
  }

  ValueRef convertRMW(const AtomicRMWInst& update) {
    checkSupportedIR(isNative(), I);
    const NameList names = GetAtomicRMWBFKs(update.getOperation());
    checkSupportedIR(SelectSizedRDECL(Size, names), I);
    return callForValue(names, {Pointer, pass(*update.getValOperand()), emitOrdering(update.getOrdering())});
  }

  // The value at the pointer, through a temporary for a size that has no routine of its own that gives it.
  // The size and the volatility are those that the emitter was made for.
  friend ValueRef emitAtomicLoadLibCall(AtomicEmitter& E, uint64_t size, const llvm::Value* src,
                                        llvm::AtomicOrdering ordering, bool isVolatile) {
    SIMDGEN_ASSERT(src->getType()->isPointerTy());
    SIMDGEN_ASSERT(size == E.Size && isVolatile == E.I.isVolatile());
    VALUE* order = emitOrdering(ordering);
    if (E.isNative()) return E.callForValue(LoadNames, {E.Pointer, order});
    SIMDGEN_ASSERT(ExpandIllegalAtomic);
    const AddressIndicatorPtr loaded = E.allocate();
    E.call(LoadNames, {E.emitSize(), E.Pointer, E.addressOf(*loaded), order});
    return emitLoad(E.F, E.Type, *loaded);
  }

 private:

  bool isNative() const { return ORXIL::isIntegerWidth(8 * Size); }
  VALUE* emitSize() const { return constant::emitSigned64(Size); }
  llvm::Type* getBitsType() const { return llvm::Type::getIntNTy(I.getContext(), 8 * Size); }

  AddressIndicatorPtr allocate() {
    return F.getAddressSpace().allocateDisposableVariable(F.getTypeConverter().getPointerLayoutTo(Type));
  }
  VALUE* addressOf(const AddressIndicator& variable) { return emitIndicatedAddress(F.getAddressSpace(), variable); }

  AddressIndicatorPtr spill(const llvm::Value& operand) {
    AddressIndicatorPtr variable = allocate();
    emitStore(F, F.prepareUsedValue(operand), *variable);
    return variable;
  }

  VALUE* pass(const llvm::Value& operand) {
    if (!isNative()) return addressOf(*spill(operand));
    ValueRef value = F.prepareUsedValue(operand);
    if (Type->isFloatingPointTy()) value = emitReinterpretation(F, std::move(value), Type, getBitsType());
    return value.getValue();
  }

  VALUE* call(NameList names, llvm::ArrayRef<VALUE*> arguments, DataType resultType = {}) {
    RDECL* routine = SelectSizedRDECL(Size, names);
    SIMDGEN_ASSERT(routine);
    return emitRoutineCall(F, Address::createFunction(routine, nullptr), arguments, resultType, I.isVolatile());
  }

  // The routines extend the sign of what they return.
  ValueRef callForValue(NameList names, llvm::ArrayRef<VALUE*> arguments) {
    ScalarValue bits(call(names, arguments, Layout.isPointer() ? makePointer() : makeSigned(8 * Size)));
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

void emitFence(ILGenFunction& F, const llvm::FenceInst& I) { AtomicEmitter::convertFence(F, I); }

}  // namespace simdgen::ilgen
