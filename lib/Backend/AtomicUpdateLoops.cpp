/*
 * Turns the atomic updates that hasLibraryRoutine rejects into compare-and-exchange loops. The
 * entry point visits each function, gathers its updates and gives them to LLVM's
 * expandAtomicRMWToCmpXchg, which builds the loop and calls createExchange back for the exchange
 * inside it.
 */
#include "Backend/AtomicUpdateLoops.h"

#include "llvm/CodeGen/AtomicExpandUtils.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Only the operation decides, not the type or width. Max, UMin and FAdd, for example, reach the
// default and are expanded.
bool hasLibraryRoutine(const AtomicRMWInst& update) {
  switch (update.getOperation()) {
    case AtomicRMWInst::Xchg:
    case AtomicRMWInst::Add:
    case AtomicRMWInst::Sub:
    case AtomicRMWInst::And:
    case AtomicRMWInst::Nand:
    case AtomicRMWInst::Or:
    case AtomicRMWInst::Xor: return true;
    default: return false;
  }
}

// The exchange works on the integer of the value's width, as the library's routine does, so that a floating-point
// value compares by its bits.
void createExchange(IRBuilder<>& Builder, Value* Address, Value* Loaded, Value* NewValue, Align Alignment,
                    AtomicOrdering Ordering, SyncScope::ID Scope, Value*& Success, Value*& NewLoaded) {
  Type* ValueType = NewValue->getType();
  Type* Bits = Builder.getIntNTy(ValueType->getPrimitiveSizeInBits());
  const bool Reinterpret = !ValueType->isIntegerTy() && !ValueType->isPointerTy();
  // A float is exchanged as i32, for example, through a pointer that stays in its address space.
  if (Reinterpret) {
    Address = Builder.CreateBitCast(Address, Bits->getPointerTo(Address->getType()->getPointerAddressSpace()));
    Loaded = Builder.CreateBitCast(Loaded, Bits);
    NewValue = Builder.CreateBitCast(NewValue, Bits);
  }
  // The failure ordering follows from the success ordering: acq_rel gives acquire, and release
  // gives monotonic.
  AtomicCmpXchgInst* Exchange = Builder.CreateAtomicCmpXchg(
      Address, Loaded, NewValue, MaybeAlign(Alignment), Ordering, AtomicCmpXchgInst::getStrongestFailureOrdering(Ordering),
      Scope);
  Success = Builder.CreateExtractValue(Exchange, 1, "success");
  NewLoaded = Builder.CreateExtractValue(Exchange, 0, "newloaded");
  // The loop feeds the loaded value into its next round, so it must have the update's own type
  // again.
  if (Reinterpret) NewLoaded = Builder.CreateBitCast(NewLoaded, ValueType);
}

}  // namespace

void simdgen::expandAtomicUpdateLoops(Module& M) {
  for (Function& F : M) {
    // Gathered before any is expanded, because the expansion splits blocks and erases the update,
    // which would upset the walk over the instructions.
    SmallVector<AtomicRMWInst*, 4> Updates;
    for (Instruction& I : instructions(F))
      if (auto* Update = dyn_cast<AtomicRMWInst>(&I); Update && !hasLibraryRoutine(*Update)) Updates.push_back(Update);
    for (AtomicRMWInst* Update : Updates) expandAtomicRMWToCmpXchg(Update, createExchange);
  }
}
