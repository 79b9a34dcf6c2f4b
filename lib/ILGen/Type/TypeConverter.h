// Gives each LLVM type its layout, its type symbol and its TypeInfo, once for the module.
#pragma once

#include <memory>
#include <vector>

#include "ILGen/Type/DataLayout.h"
#include "ILGen/Type/SymbolInfo.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"

namespace llvm {
class DataLayout;
class LLVMContext;
}  // namespace llvm

namespace simdgen::ilgen {

// An integer of up to 64 bits is a scalar of the next IL width, and i1 a signed 32-bit one. A wider integer is a
// composite of 64-bit words and, for the rest, narrower pieces. Types that the IL cannot hold (vectors, half, wide
// integers that are no whole number of bytes) are refused as unsupported. Everything is made at module level.
class TypeConverter {
 public:
  TypeConverter(llvm::LLVMContext& context, const llvm::DataLayout& target, bool signedDefault);
  ~TypeConverter();

  bool isSignedDefault() const { return SignedDefault; }

  // The signedness matters only for an integer type: members, elements and pointees always have the default.
  const DataLayout& getLayout(llvm::Type* type, bool isSigned);
  const DataLayout& getLayout(llvm::Type* type) { return getLayout(type, SignedDefault); }
  const DataLayout& getIntegerLayout(unsigned width, bool isSigned);
  const DataLayout& getIntegerLayout(unsigned width) { return getIntegerLayout(width, SignedDefault); }
  const DataLayout& getBoolLayout() { return getIntegerLayout(1); }
  const DataLayout& getSigned64Layout() { return getIntegerLayout(64, /*isSigned=*/true); }
  const DataLayout& getVoidPointerLayout();
  const DataLayout& getPointerLayoutTo(llvm::Type* pointee);
  const DataLayout& getDataTypeLayout(DataType ty);

  // The type template of a layout. Its scalars have the data types of the memory layout.
  VAR* getSymbolFor(const DataLayout& layout) const;
  VAR* getSymbolForType(llvm::Type* type) { return getSymbolFor(getLayout(type)); }
  VAR* getDataTypeSymbol(DataType ty) { return getSymbolFor(getDataTypeLayout(ty)); }
  [[noreturn]] VAR* getVectorDataTypeSymbol(DataType ty);
  // The template for an access through a cast pointer, which may alias an object of any type.
  VAR* getPunnedSymbolFor(const DataLayout& layout);

  TypeInfo& getTypeInfoFor(llvm::Type* type);
  TypeInfo& getTypeInfoFor(const DataLayout& layout);
  const SymbolInfoList& getSymbolInfos() const { return Infos; }

 private:
  const DataLayout& findOrBuildLayout(llvm::Type* type, bool isSigned);
  OwnedLayout buildIntegerLayout(llvm::Type* type, bool isSigned);
  OwnedLayout buildPieces(llvm::Type* type, bool isSigned);
  OwnedLayout buildLayout(llvm::Type* type, bool isSigned);
  void completeLayout(DataLayout& layout);
  void settleLayout(DataLayout& layout);
  TypeExtent getExtent(llvm::Type* type) const;

  void emitTypeSymbols(size_t firstLayout);
  std::string constructTypeName(llvm::Type* type);

  llvm::LLVMContext& Context;
  const llvm::DataLayout& Target;
  const bool SignedDefault;

  std::vector<OwnedLayout> Layouts;  // in the order of creation
  llvm::DenseMap<llvm::Type*, const DataLayout*> DefaultLayouts, OtherSignLayouts;
  const DataLayout* VoidPointer = nullptr;
  std::vector<OwnedLayout> MemoryLayouts;  // the pieces of scalar integers
  llvm::DenseSet<const DataLayout*> Settled;
  llvm::DenseMap<const DataLayout*, VAR*> Symbols, PunnedSymbols;
  llvm::DenseMap<llvm::Type*, TypeInfo*> SymbollessTypes;
  SymbolInfoList Infos;
  unsigned NumArrayNames = 0, NumStructNames = 0, NumFunctionNames = 0;
};

}  // namespace simdgen::ilgen
