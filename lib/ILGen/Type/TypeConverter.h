// Gives each LLVM type its layout, its type symbol and its TypeInfo, once for the module.
#pragma once

#include <memory>
#include <vector>

#include "ILGen/Type/DataLayout.h"
#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Type/SymbolInfo.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"

namespace llvm {
class DataLayout;
class LLVMContext;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenModule;
class TypeConverter;
class TypeLayoutEntry;

// Turns one kind of LLVM type into its layout, which it registers in its table before it fills it in.
class LayoutBuildConcept {
 public:
  virtual ~LayoutBuildConcept() = default;
  virtual const DataLayout& build(llvm::Type* type) = 0;
  virtual DataType datatype(llvm::Type* type) = 0;
};

template <typename Builder>
class LayoutBuildModel final : public LayoutBuildConcept {
 public:
  explicit LayoutBuildModel(Builder builder) : Record(std::move(builder)) {}
  const DataLayout& build(llvm::Type* type) override { return Record.build(type); }
  DataType datatype(llvm::Type* type) override { return Record.datatype(type); }

 private:
  Builder Record;
};

// The layouts of one kind of type. A type has at most one layout in a table.
class TypeLayoutEntry {
 public:
  explicit TypeLayoutEntry(std::vector<const DataLayout*>& created) : Created(created) {}
  bool hasBuilder() const { return Builder != nullptr; }
  void setBuilder(std::unique_ptr<LayoutBuildConcept> builder);
  bool hasLayout(llvm::Type* type) const { return Map.count(type) != 0; }
  DataLayout& registerLayout(llvm::Type* type, OwnedLayout layout);
  const DataLayout& getLayout(llvm::Type* type);

 private:
  std::vector<const DataLayout*>& Created;  // the converter's, in the order of creation over all tables
  std::unique_ptr<LayoutBuildConcept> Builder;
  std::vector<OwnedLayout> Layouts;
  llvm::DenseMap<llvm::Type*, const DataLayout*> Map;
};

// Widths of IL integers: the next of 8, 16, 32 and 64 bits, and the piece cut from a wider or odd integer.
unsigned promoteIntegerWidth(unsigned width);
unsigned getDivideWidth(unsigned width);

// An integer of up to 64 bits is a scalar of the next IL width, and i1 a signed 32-bit one. A wider integer is a
// composite of 64-bit words and, for the rest, narrower pieces. Types that the IL cannot hold (vectors, half, wide
// integers that are no whole number of bytes) are refused as unsupported. Everything is made at module level.
class TypeConverter : public SymbolHolderTraits<TypeConverter> {
 public:
  // The module generator gives the LLVM context, the target's sizes and the escape to module level.
  TypeConverter(ILGenModule& module, bool signedDefault);
  ~TypeConverter();

  bool isSignedDefault() const { return SignedDefault; }

  // The signedness matters only for an integer type: members, elements and pointees always have the default.
  const DataLayout& getLayout(llvm::Type* type, bool isSigned);
  // Without symbols: for the builders' members, elements, pointees and pieces.
  const DataLayout& findOrBuildLayout(llvm::Type* type, bool isSigned);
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
  // What a symbol-information builder asks for the type of each object it describes.
  TypeInfoMaker getTypeInfoMaker() {
    return [this](llvm::Type* type) { return &getTypeInfoFor(type); };
  }
  const SymbolInfoList& getSymbolInfos() const { return Infos; }

  llvm::LLVMContext& getContext() const { return Context; }
  TypeExtent getExtent(llvm::Type* type) const;
  // The pieces of an integer as it lies in memory: they cover exactly its store size, and only the top one is signed.
  OwnedLayout buildPieces(llvm::Type* type, bool isSigned);
  const DataLayout& keepMemoryLayout(OwnedLayout layout);

  // The top symbol of a type takes the names of the text buffers; a member is named after its record.
  void setSymbolName(VAR* symbol, const SymbolBuilder<TypeConverter>& builder);

 private:
  // The tables by index: integers in the default signedness, in the other one, floating types, structures, arrays,
  // pointers, functions.
  enum TableIndex { DefaultIntegers, OtherIntegers, Floats, Structs, Arrays, Pointers, Functions, NumTables };
  TypeLayoutEntry& selectHolder(llvm::Type* type, bool isSigned);
  void settleLayout(DataLayout& layout);
  void makeSymbolInfo(llvm::Type* type, const DataLayout& layout);

  VAR* emitTypeSymbols(llvm::Type* type, const DataLayout& layout);
  VAR* emitSymbol(const DataLayout& layout, llvm::Type* type);
  VAR* createTypeSymbol(const DataLayout& layout, const std::string& typeName);
  std::string constructTypeName(llvm::Type* type);

  ILGenModule& Module;
  llvm::LLVMContext& Context;
  const llvm::DataLayout& Target;
  const bool SignedDefault;

  // The tables release their layouts from the last to the first, once everything that refers to them has gone.
  struct LayoutTables : std::vector<TypeLayoutEntry> {
    ~LayoutTables() {
      while (!empty()) pop_back();
    }
  };

  std::vector<const DataLayout*> Created;  // every layout with a type symbol, in the order of creation
  LayoutTables Tables;
  OwnedLayout VoidPointer;
  std::vector<OwnedLayout> MemoryLayouts;  // the pieces of scalar integers
  llvm::DenseSet<const DataLayout*> Settled;
  llvm::DenseMap<const DataLayout*, VAR*> Symbols, PunnedSymbols;
  llvm::DenseMap<llvm::Type*, TypeInfo*> SymbollessTypes;
  SymbolInfoList Infos;
  // Counted over the whole run, so that no two converters give one name to different types.
  static inline unsigned NumArrayNames = 0, NumStructNames = 0, NumFunctionNames = 0;
  SymbolBuilder<TypeConverter> Builder{*this};
  // The type name, the packet name and the variable name of the symbol being emitted.
  std::string TypeName, PacketName, VariableName;
};

}  // namespace simdgen::ilgen
