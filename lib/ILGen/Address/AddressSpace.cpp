#include "ILGen/Address/AddressSpace.h"

#include <type_traits>

#include "ILGen/Address/PointerFacts.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Operator.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

// Calls the form of the concrete space; a generic lambda, so that each space's own overloads are chosen.
template <typename Operation>
decltype(auto) AddressSpace::dispatch(Operation&& operation) const {
  switch (Kind) {
    case Global: return operation(*llvm::cast<GlobalAddressSpace>(const_cast<AddressSpace*>(this)));
    case Local: return operation(*llvm::cast<LocalAddressSpace>(const_cast<AddressSpace*>(this)));
  }
  SIMDGEN_INTERNAL_ERROR("Unknown address space");
}

ILGenModule& AddressSpace::getModule() const {
  return dispatch([](auto& space) -> ILGenModule& {
    if constexpr (std::is_same_v<decltype(space), LocalAddressSpace&>)
      return space.Parent->getModule();
    else
      return space.getOwner();
  });
}

ILGenFunction& AddressSpace::getFunction() {
  if (auto* local = llvm::dyn_cast<LocalAddressSpace>(this)) return local->getOwner();
  SIMDGEN_INTERNAL_ERROR("No functions are generated for this address space");
}

const Address& AddressSpace::allocate(const llvm::Value& value) {
  return dispatch([&](auto& space) -> const Address& { return space.allocate(value); });
}

AddressIndicatorPtr AddressSpace::createAddressIndicator(const llvm::Value& pointer) {
  return dispatch([&](auto& space) { return space.createAddressIndicator(pointer); });
}

VALUE* AddressSpace::prepareUsedValue(const llvm::Value& value) {
  return dispatch([&](auto& space) { return space.prepareUsedValue(value); });
}

VALUE* AddressSpace::prepareIndex(const llvm::Value& index) {
  return dispatch([&](auto& space) { return space.prepareIndex(index); });
}

// Each space indicates the base by its own rules, so that a chain over a base with a symbol becomes one indicator
// with one step per getelementptr, and a base without one cuts the chain there. Nothing is folded: the steps become
// offsets when the address is emitted.
AddressIndicatorPtr AddressSpace::createGEPAddressIndicator(const llvm::GEPOperator& gep) {
  const llvm::Value& base = *gep.getPointerOperand();
  const DataLayout& layout = Types.getLayout(base.getType());
  const bool dynamic = getKind() != Global;
  // The back end trusts that an access through a symbol stays inside it. A function's step that may leave the member
  // it names (`(char*)&s + n`) therefore starts from the base's value, and so does a chain too long to follow. A
  // static address over a null or undefined pointer (`&((struct s*)0)->m`) is a number, which indicates no object.
  const bool keepsSymbol = dynamic ? GEPChain(gep).KeepsSymbol : !llvm::isa<llvm::ConstantData>(base);
  AddressIndicatorPtr result = keepsSymbol ? createAddressIndicator(base) : nullptr;
  if (!result || !result->hasSymbol()) {
    result = makeAddressIndicatorFor(nullptr, prepareUsedValue(base), layout, dynamic);
    if (dynamic && mayBePunned(gep)) result->setPunned();
  } else if (const auto* argument = llvm::dyn_cast<llvm::Argument>(&base)) {
    VAR* pointee = getPointeeAddress(getAddressFor(argument).getVariableSymbol()).getVariableSymbol();
    result = makeAddressIndicatorFor(pointee, prepareUsedValue(base), layout, dynamic);
  }
  result->ensureIndex();

  AddressOffset offset(layout);
  for (const llvm::Value* index : gep.indices()) offset.addIndex(prepareIndex(*index));
  // A getelementptr without indexes is its base: a step that moves by nothing, as a store cannot go through a step
  // without an index.
  if (!offset.hasIndex()) offset.addIndex(constant::emitSigned64(0));
  result->addOffset(std::move(offset));
  return result;
}

const Address& AddressSpace::getAddressFor(const llvm::Value* val) const {
  SIMDGEN_ASSERT(hasAddressFor(val));
  return *Addresses.lookup(val);
}

const Address* AddressSpace::findAddressFor(const llvm::Value* val) const {
  if (const Address* address = Addresses.lookup(val)) return address;
  return Parent ? Parent->findAddressFor(val) : nullptr;
}

const Address& AddressSpace::getPointeeAddress(const VAR* pointer) const {
  SIMDGEN_ASSERT(hasPointee(pointer));
  return *Pointees.lookup(pointer);
}

const Address* AddressSpace::findPointeeAddress(const VAR* pointer) const {
  if (const Address* address = Pointees.lookup(pointer)) return address;
  return Parent ? Parent->findPointeeAddress(pointer) : nullptr;
}

VAR* AddressSpace::findPointeeSymbol(const VAR* pointer) const {
  const Address* pointee = findPointeeAddress(pointer);
  return pointee ? pointee->getVariableSymbol() : nullptr;
}

namespace {

// Links the description of each pointer to that of its pointee template, which exists by then: the pointee is made
// while the pointer's tree is built, before anything is described.
class PointeeCombiner final : public SymbolInfoBuildObserver {
 public:
  explicit PointeeCombiner(const AddressSpace& space) : Space(space) {}

  void notifyPointer(SymbolInfoBuilder& builder, const DataLayout& layout, SymbolInfo& info) override {
    if (info.isRoutine()) return;
    const VAR* symbol = info.getCorrepondSymbol();
    if (!Space.hasPointee(symbol)) return;
    VAR* pointee = Space.getPointeeAddress(symbol).getVariableSymbol();
    // An array of pointers is described by its element.
    llvm::Type* type = info.getTypeInfo().getType();
    const DataLayout* pointer = &layout;
    if (type->isArrayTy()) {
      while (type->isArrayTy()) type = type->getArrayElementType();
      pointer = &llvm::cast<SequenceLayout>(layout).getInnermostElementLayout();
    }
    SIMDGEN_ASSERT(type->isPointerTy() && pointer->getPointeeLayout());
    info.setPointee(builder.makeTypeInfo(type->getPointerElementType(), *pointer->getPointeeLayout(), pointee));
  }

 private:
  const AddressSpace& Space;
};

}  // namespace

void AddressSpace::describeVariable(llvm::Type* type, const DataLayout& layout, VAR* variable) {
  PointeeCombiner combiner(*this);
  SymbolInfoBuilder(Infos, Types.getTypeInfoMaker(), &combiner).registerVariable(type, layout, variable);
}

// A later address for a value replaces the earlier one in the map; both stay owned.
const Address& AddressSpace::registerAddress(const llvm::Value& val, llvm::Type* type, const Address& address,
                                             const DataLayout& layout) {
  const Address& registered = *(Addresses[&val] = &OwnedAddresses.emplace_back(address));
  PointeeCombiner combiner(*this);
  SymbolInfoBuilder builder(Infos, Types.getTypeInfoMaker(), &combiner);
  if (registered.hasVariableSymbol()) {
    VAR* symbol = registered.getVariableSymbol();
    if (!symbol->info) builder.registerVariable(type, layout, symbol);
  } else if (registered.isFunction()) {
    // Several intrinsics may share one builtin, whose routine is described once.
    RDECL* routine = registered.getDeclaration();
    if (!routine->info) builder.registerRoutine(type, layout, 0, routine);
  } else {
    SIMDGEN_INTERNAL_ERROR("Unexpected address.");
  }
  return registered;
}

void AddressSpace::writeNames(llvm::StringRef userName, llvm::StringRef variableName) {
  UserName = userName.str();
  VariableName = variableName.str();
}

// Each starts a variable of the space itself, whose pointers get their pointees from depth 0.
VAR* AddressSpace::createVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign,
                                  ALLOC_TYPE alloc, LINFO_TYPE linkage) {
  PointeeDepth = -1;
  PacketName = packetName.str();
  return Builder.createVariable(layout, PacketName, minAlign, alloc, linkage);
}

VAR* AddressSpace::createVariable(const DataLayout& layout, PACK* packet) {
  PointeeDepth = -1;
  return Builder.createVariable(layout, packet);
}

VAR* AddressSpace::createScalar(const DataLayout& layout, DataType type, uint64_t size, int64_t offset,
                                uint64_t elementSize, unsigned dimensions) {
  PointeeDepth = -1;
  return Builder.createScalar(layout, type, size, offset, elementSize, dimensions);
}

void AddressSpace::setSymbolName(VAR* symbol, const SymbolBuilder<AddressSpace>& builder) {
  if (!builder.hasTop())
    setVarName(symbol, llvm::StringRef(UserName), VariableName);
  else
    nameMemberAfterParent(symbol, builder.getParent(), builder.getMemberIndex());
}

void AddressSpace::visitScalarSymbol(const DataLayout& layout, VAR* symbol) {
  if (!layout.isPointer()) return;
  SIMDGEN_ASSERT_AS(getDataTypeOf(symbol).isPointer(), "DataType(Builder.getDataTypeOf(newsym)).isPointer()");
  const auto& pointer = llvm::cast<PointerLayout>(layout);
  const DataLayout* pointee = pointer.getPointedLayout();
  if (pointer.isFunctionPointer() || !pointee || pointee->isFunctionPointer()) return;
  if (PointeeDepth > int(getPointeeVisitLimit())) return;
  const int depth = PointeeDepth++;
  allocatePointee(*pointee, symbol);
  PointeeDepth = depth;
}

// Pointee templates are made at any depth by a builder of their own, as the space's may be in the middle of a tree;
// the names of the variable that the pointer belongs to are kept for its later members.
const Address& AddressSpace::allocatePointee(const DataLayout& pointee, VAR* pointer) {
  const std::string savedUser = UserName, savedVariable = VariableName, savedPacket = PacketName;
  const std::string suffix = std::to_string(PointeeDepth) + "." + stripInternalPrefix(pointer).str();
  PacketName = "R." + suffix;
  VariableName = "U." + suffix;
  UserName = std::string("*(") + pointer->user_defined_name.c_str() + ")";
  const PACK* type = Types.getSymbolFor(pointee)->pack;
  SymbolBuilder<AddressSpace> builder(*this);
  VAR* symbol = builder.createVariable(pointee, PacketName, type->align.modulus, type->alloc, type->linfo);
  symbol->pointed_to_by = true;
  pointer->pointer = true;
  SIMDGEN_ASSERT_AS(!hasPointee(pointer), "Pointees.count(pointer) == 0");
  const Address& address = *(Pointees[pointer] = &PointeeAddresses.emplace_back(Address::createDynamic(symbol)));
  UserName = savedUser;
  VariableName = savedVariable;
  PacketName = savedPacket;
  return address;
}

}  // namespace simdgen::ilgen
