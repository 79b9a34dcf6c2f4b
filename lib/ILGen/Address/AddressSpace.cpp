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
  const Address* address = Addresses.lookup(val);
  SIMDGEN_ASSERT(address);
  return *address;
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

VAR* AddressSpace::findPointeeSymbol(VAR* pointer, const DataLayout& pointerLayout, int depth) {
  if (VAR* known = Pointees.lookup(pointer)) return known;
  const auto& layout = llvm::cast<PointerLayout>(pointerLayout);
  if (layout.isFunctionPointer() || layout.isVoidPointer() || layout.getPointedLayout()->isFunctionPointer() ||
      depth - 1 > int(getPointeeVisitLimit()))
    return nullptr;
  return allocatePointee(pointer, *layout.getPointedLayout(), depth);
}

VAR* AddressSpace::allocatePointee(VAR* pointer, const DataLayout& pointee, int depth) {
  SIMDGEN_ASSERT(Pointees.count(pointer) == 0);
  const std::string suffix = std::to_string(depth) + "." + stripInternalPrefix(pointer).str();
  const SymbolBuilder builder(std::string("*(") + pointer->user_defined_name.c_str() + ")", "U." + suffix);
  VAR* symbol = builder.createType(pointee, "R." + suffix);
  symbol->pointed_to_by = true;
  pointer->pointer = true;
  SymbolInfo::getSymbolInfoOf(pointer).setPointee(SymbolInfoBuilder(Infos, Types.getTypeInfoMaker()).makeTypeInfo(pointee.getType(), pointee, symbol));
  return Pointees[pointer] = symbol;
}

}  // namespace simdgen::ilgen
