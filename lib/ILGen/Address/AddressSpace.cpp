#include "ILGen/Address/AddressSpace.h"

#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Type/TypeConverter.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

ILGenFunction& AddressSpace::getFunction() {
  if (auto* local = llvm::dyn_cast<LocalAddressSpace>(this)) return local->getOwner();
  SIMDGEN_INTERNAL_ERROR("No functions are generated for this address space");
}

const Address& AddressSpace::getAddressFor(const llvm::Value* val) const {
  SIMDGEN_ASSERT(hasAddressFor(val));
  return *Addresses.lookup(val);
}

const Address* AddressSpace::findAddressFor(const llvm::Value* val) const {
  if (const Address* address = Addresses.lookup(val)) return address;
  return Parent ? Parent->findAddressFor(val) : nullptr;
}

const Address& AddressSpace::registerAddress(const llvm::Value& val, const Address& address) {
  return *(Addresses[&val] = &OwnedAddresses.emplace_back(address));
}

void AddressSpace::describeVariable(const DataLayout& layout, VAR* variable) {
  SymbolInfoBuilder(Infos, Types.getTypeInfoMaker()).registerVariable(layout.getType(), layout, variable);
}

const Address& AddressSpace::getPointeeAddress(const VAR* pointer) const {
  SIMDGEN_ASSERT(hasPointee(pointer));
  return *Pointees.lookup(pointer);
}

const Address* AddressSpace::findPointeeAddress(const VAR* pointer) const {
  if (const Address* address = Pointees.lookup(pointer)) return address;
  return Parent ? Parent->findPointeeAddress(pointer) : nullptr;
}

VAR* AddressSpace::findPointeeSymbol(VAR* pointer, const DataLayout& pointerLayout, int depth) {
  if (hasPointee(pointer)) return getPointeeAddress(pointer).getVariableSymbol();
  const auto& layout = llvm::cast<PointerLayout>(pointerLayout);
  if (layout.isFunctionPointer() || layout.isVoidPointer() || layout.getPointedLayout()->isFunctionPointer() ||
      depth - 1 > int(getPointeeVisitLimit()))
    return nullptr;
  return allocatePointee(pointer, *layout.getPointedLayout(), depth);
}

VAR* AddressSpace::allocatePointee(VAR* pointer, const DataLayout& pointee, int depth) {
  SIMDGEN_ASSERT(!hasPointee(pointer));
  const std::string suffix = std::to_string(depth) + "." + stripInternalPrefix(pointer).str();
  const SymbolBuilder builder(std::string("*(") + pointer->user_defined_name.c_str() + ")", "U." + suffix);
  VAR* symbol = builder.createType(pointee, "R." + suffix);
  symbol->pointed_to_by = true;
  pointer->pointer = true;
  SymbolInfo::getSymbolInfoOf(pointer).setPointee(SymbolInfoBuilder(Infos, Types.getTypeInfoMaker()).makeTypeInfo(pointee.getType(), pointee, symbol));
  Pointees[pointer] = &PointeeAddresses.emplace_back(Address::createDynamic(symbol));
  return symbol;
}

}  // namespace simdgen::ilgen
