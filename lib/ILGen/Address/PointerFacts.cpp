#include "ILGen/Address/PointerFacts.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using llvm::dyn_cast;
using llvm::isa;

namespace simdgen::ilgen {

namespace {

// Every use of a pointer walks back from it, so the walks are bounded.
constexpr unsigned MaxChainLength = 16;
constexpr unsigned MaxOrigins = 64;

// Follows the indexes of a chain, and notices one that may step out of a record's member.
class MemberTracker {
 public:
  bool staysInside(const llvm::GEPOperator& gep) {
    llvm::Type* outer = nullptr;  // null for the step through the pointer
    for (auto step = llvm::gep_type_begin(gep), end = llvm::gep_type_end(gep); step != end; ++step) {
      if (step.isStruct()) {
        InMember = true;
        InUnion |= step.getStructType()->hasName() && step.getStructType()->getName().startswith("union.");
        Array = nullptr;
      } else {
        if (outer) enterArray(outer);
        if (!moveBy(*step.getOperand())) return false;
      }
      outer = step.getIndexedType();
    }
    return true;
  }

 private:
  void enterArray(llvm::Type* type) {
    Array = dyn_cast<llvm::ArrayType>(type);
    Position = 0;
  }

  // C keeps a variable subscript inside its array, unless it counts bytes, the array is the one-element stand-in for
  // a flexible member, or it shares its place with a longer one.
  bool moveBy(const llvm::Value& index) {
    const auto* count = dyn_cast<llvm::ConstantInt>(&index);
    if (!InMember || (count && count->isZero())) return true;
    if (!Array) return false;
    if (!count) {
      Position.reset();
      return !Array->getElementType()->isIntegerTy(8) && Array->getNumElements() != 1 && !InUnion;
    }
    if (!Position) return true;
    *Position += count->getValue().sextOrTrunc(64).getZExtValue();
    return *Position < Array->getNumElements() || Array->getNumElements() == 0;
  }

  bool InMember = false;
  bool InUnion = false;
  llvm::ArrayType* Array = nullptr;   // the array that the pointer points into
  llvm::Optional<uint64_t> Position;  // the element, while it is known
};

// An access that is not naturally aligned, atomic or of an aggregate may become a call, which names no symbol.
template <typename Access>
bool isPlainAccess(const Access& access, llvm::Type* type) {
  return !access.isAtomic() && !type->isAggregateType() &&
         access.getAlign().value() >= access.getModule()->getDataLayout().getTypeAllocSize(type).getKnownMinSize();
}

// Empty when the access has no tag.
llvm::StringRef getSourceTypeName(const llvm::Instruction& access) {
  const llvm::MDNode* tag = access.getMetadata(llvm::LLVMContext::MD_tbaa);
  const auto* type = tag && tag->getNumOperands() > 1 ? dyn_cast<llvm::MDNode>(tag->getOperand(1)) : nullptr;
  const auto* name = type && type->getNumOperands() > 0 ? dyn_cast<llvm::MDString>(type->getOperand(0)) : nullptr;
  return name ? name->getString() : "";
}

}  // namespace

GEPChain::GEPChain(const llvm::GEPOperator& last) : Root(&last) {
  while (isa<llvm::GEPOperator>(Root) && Steps.size() != MaxChainLength) {
    Steps.push_back(llvm::cast<llvm::GEPOperator>(Root));
    Root = Steps.back()->getPointerOperand();
  }
  std::reverse(Steps.begin(), Steps.end());

  MemberTracker tracker;
  KeepsSymbol = !isa<llvm::GEPOperator>(Root) &&
                llvm::all_of(Steps, [&](const llvm::GEPOperator* step) { return tracker.staysInside(*step); });
}

bool mayBePunned(const llvm::Value& pointer) {
  llvm::SmallSetVector<const llvm::Value*, 16> origins;
  origins.insert(&pointer);
  for (unsigned i = 0; i != origins.size(); ++i) {
    const llvm::Value* origin = origins[i];
    if (i == MaxOrigins) return true;
    if (const auto* gep = dyn_cast<llvm::GEPOperator>(origin)) {
      const GEPChain chain(*gep);
      if (!chain.KeepsSymbol) return true;
      origins.insert(chain.Root);
    } else if (const auto* phi = dyn_cast<llvm::PHINode>(origin)) {
      for (const llvm::Value* incoming : phi->incoming_values()) origins.insert(incoming);
    } else if (const auto* select = dyn_cast<llvm::SelectInst>(origin)) {
      origins.insert(select->getTrueValue());
      origins.insert(select->getFalseValue());
    } else if (const auto* load = dyn_cast<llvm::LoadInst>(origin)) {
      // The optimiser turns the cast of a loaded pointer into a load through a cast.
      origins.insert(load->getPointerOperand());
    } else if (!isa<llvm::Argument, llvm::AllocaInst, llvm::GlobalObject, llvm::CallBase, llvm::ConstantData>(origin)) {
      return true;
    }
  }
  return false;
}

bool hasTrustedType(const llvm::Instruction& access) {
  // Bytes are taken to alias everything as it is.
  if (llvm::getLoadStoreType(const_cast<llvm::Instruction*>(&access))->isIntegerTy(8)) return true;
  const llvm::StringRef name = getSourceTypeName(access);
  return !name.empty() && name != "omnipotent char";
}

bool hasSourceType(const llvm::Instruction& access) {
  const auto* gep = dyn_cast<llvm::GEPOperator>(llvm::getLoadStorePointerOperand(&access));
  const llvm::Type* type = llvm::getLoadStoreType(const_cast<llvm::Instruction*>(&access));
  for (; gep; gep = dyn_cast<llvm::GEPOperator>(gep->getPointerOperand()))
    if (gep->getSourceElementType() != type) return false;
  const llvm::StringRef name = getSourceTypeName(access);
  return (name == "int" && type->isIntegerTy(32)) || (name == "long" && type->isIntegerTy(64)) ||
         (name == "float" && type->isFloatTy()) || (name == "double" && type->isDoubleTy());
}

bool isOnlyAccessedBySymbol(const llvm::Argument& pointer) {
  llvm::SmallVector<const llvm::Value*, 8> work{&pointer};
  while (!work.empty()) {
    const llvm::Value* address = work.pop_back_val();
    for (const llvm::User* user : address->users()) {
      if (const auto* load = dyn_cast<llvm::LoadInst>(user)) {
        if (!isPlainAccess(*load, load->getType())) return false;
      } else if (const auto* store = dyn_cast<llvm::StoreInst>(user)) {
        const llvm::Value* stored = store->getValueOperand();
        if (stored == address || !isPlainAccess(*store, stored->getType())) return false;
      } else if (const auto* gep = dyn_cast<llvm::GEPOperator>(user); gep && GEPChain(*gep).KeepsSymbol) {
        work.push_back(gep);
      } else {
        return false;
      }
    }
  }
  return true;
}

}  // namespace simdgen::ilgen
