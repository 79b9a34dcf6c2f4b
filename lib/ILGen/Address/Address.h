// Where a piece of memory lies, in the back end's terms. Address arithmetic stays symbolic, as a base and the indexes
// of getelementptr steps, until a load, a store or an address is emitted: the IL then names variables, members and
// array elements, which is what alias analysis and the vectoriser work on.
#pragma once

#include <memory>
#include <string>

#include "ILGen/Type/DataLayout.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

struct RDECL;
struct VAR;

namespace simdgen::ilgen {

class AddressSpace;
class ILGenFunction;
class TypeConverter;

// A variable or a function, known by its symbol, by the IL value of its address, or by both.
class Address {
 public:
  enum AddressKind { AK_Static, AK_Dynamic, AK_Function };

  static Address create(VAR* symbol, VALUE* value, bool dynamic) {
    return Address(dynamic ? AK_Dynamic : AK_Static, symbol, nullptr, value);
  }
  static Address createDynamic(VAR* symbol) { return create(symbol, nullptr, /*dynamic=*/true); }
  static Address createFunction(RDECL* declaration, VALUE* value) {
    return Address(AK_Function, nullptr, declaration, value);
  }

  bool isStatic() const { return Kind == AK_Static; }
  bool isDynamic() const { return Kind == AK_Dynamic; }
  bool isFunction() const { return Kind == AK_Function; }
  bool isVariable() const { return !isFunction(); }

  bool hasAddressValue() const { return AddressValue != nullptr; }
  bool hasVariableSymbol() const { return Symbol != nullptr; }
  bool hasDeclaration() const { return Declaration != nullptr; }
  bool hasStaticAddress() const { return !isDynamic() && hasAddressValue(); }
  // No symbol, or one of a type template. A formal argument has no packet, and is no template.
  bool isTemplateSymbol() const;
  // A variable with storage of its own. Any other is a template, which is applied to the address value.
  bool isDirectVariable() const { return hasVariableSymbol() && !isTemplateSymbol(); }

  VALUE* getAddressValue() const;
  VAR* getVariableSymbol() const;
  RDECL* getDeclaration() const;

  // For debugging: the kind and the addresses of the symbol, declaration and value.
  std::string getString() const;
  void dump(unsigned indent = 0) const;

 private:
  Address(AddressKind kind, VAR* symbol, RDECL* declaration, VALUE* value)
      : Kind(kind), Symbol(symbol), Declaration(declaration), AddressValue(value) {}

  AddressKind Kind;
  VAR* Symbol;
  RDECL* Declaration;
  VALUE* AddressValue;
};

// The symbol that one step of an offset reaches from the symbol before it: the member of a record, or the same symbol
// for an element of an array, which all elements share. Variables and type templates follow the same rule.
class SymbolResolveAdaptor {
 public:
  virtual void anchor();
  virtual VAR* getElement(const DataLayout& parent, VAR* symbol, VALUE* index, unsigned position) const;

 protected:
  ~SymbolResolveAdaptor() = default;
};

class TypeSymbolResolve final : public SymbolResolveAdaptor {
 public:
  explicit TypeSymbolResolve(TypeConverter& types) : Types(types) {}
  VAR* getElement(const DataLayout& parent, VAR* symbol, VALUE* index, unsigned position) const override;
  TypeConverter& getTypeConverter() const { return Types; }

 private:
  TypeConverter& Types;
};

class VariableSymbolResolve final : public SymbolResolveAdaptor {
 public:
  VAR* getElement(const DataLayout& parent, VAR* symbol, VALUE* index, unsigned position) const override;
};

// The index and the stride operands of an array load, store or address, outermost first. Strides are in bytes.
using IndexList = llvm::SmallVectorImpl<VALUE*>;

// One getelementptr: the first index steps through the pointer, each further one selects a member or an element.
// Member numbers are constants; the other indexes have 64 bits.
class AddressOffset {
 public:
  explicit AddressOffset(const DataLayout& layout);

  const DataLayout& getLayout() const { return *Layout; }
  llvm::ArrayRef<VALUE*> getIndexes() const { return Indexes; }
  size_t getNumIndexes() const { return Indexes.size(); }
  bool hasIndex() const { return !Indexes.empty(); }
  void addIndex(VALUE* index) { Indexes.push_back(index); }
  VALUE* popIndex() { return Indexes.pop_back_val(); }
  bool allConstantIndexes() const;

  // Without indexes, the pointer layout itself.
  const DataLayout* getIndicatedLayout() const;
  bool isChained(const AddressOffset& previous) const;
  // Follows the steps below the pointer from the symbol of the pointee.
  VAR* getIndicatedSymbol(VAR* start, const SymbolResolveAdaptor& adaptor) const;

  bool hasArrayIndication() const;
  void emitSequenceIndication(ILGenFunction& F, IndexList& indexes, IndexList& strides) const;
  VALUE* emitOffsetBytes(DataType dt) const;

  std::string getString() const;
  void dump(unsigned indent = 0) const;

  // Reports each step, and returns the last child. The child of a void pointer is null.
  using StepFn = llvm::function_ref<void(const DataLayout& parent, const DataLayout* child, VALUE* index)>;
  const DataLayout* walkSteps(StepFn step) const { return walk(step); }

 private:
  const DataLayout* walk(StepFn step) const;

  const DataLayout* Layout;
  llvm::SmallVector<VALUE*, 4> Indexes;
};

// A place that is reached from a base by one or more offsets. The base is either borrowed from its owner (an address
// space), which outlives the indicator, or made for this indicator alone and owned by it; a copy of an owning
// indicator owns a copy of the base.
class AddressIndicator {
 public:
  AddressIndicator(const Address& base, const DataLayout& pointerLayout)
      : Base(&base), Indicators{AddressOffset(pointerLayout)} {}
  // A temporary address would be gone before the indicator is used: it has to be owned.
  AddressIndicator(Address&& base, const DataLayout& pointerLayout) = delete;
  AddressIndicator(std::unique_ptr<Address> base, const DataLayout& pointerLayout)
      : Base(base.release()), OwnsBase(true), Indicators{AddressOffset(pointerLayout)} {}
  AddressIndicator(const AddressIndicator& other);
  AddressIndicator(AddressIndicator&& other) noexcept;
  AddressIndicator& operator=(AddressIndicator other) noexcept;
  ~AddressIndicator();

  const Address& getBase() const { return *Base; }
  bool ownsBase() const { return OwnsBase; }
  bool isFunction() const { return Base->isFunction(); }
  bool isVariable() const { return Base->isVariable(); }
  bool hasSymbol() const { return Base->hasVariableSymbol(); }
  bool isDirectBase() const { return Base->isDirectVariable(); }

  // A base without a symbol whose pointer may have been cast from another type.
  void setPunned(bool punned = true) { Punned = punned; }

  const AddressOffset& getAddressOffset(size_t i) const;
  size_t getNumOffsets() const { return Indicators.size(); }
  const AddressOffset& getLastOffset() const { return Indicators.back(); }
  void addOffset(AddressOffset offset) { Indicators.push_back(std::move(offset)); }
  void addIndex(VALUE* index) { Indicators.back().addIndex(index); }
  llvm::ArrayRef<VALUE*> getLastIndexes() const { return Indicators.back().getIndexes(); }
  VALUE* popLastIndex() { return Indicators.back().popIndex(); }
  bool hasIndex() const;
  // Makes a bare pointer indicate its pointee.
  void ensureIndex();

  // Whether each offset starts where the one before it ended.
  bool isResolvable() const;
  const DataLayout& getIndicatedLayout() const;
  // The member reached from the base's symbol, or from the type symbol of its pointee.
  VAR* getIndicatedSymbol() const;
  VAR* getIndicatedTypeSymbol(TypeConverter& types) const;
  // The symbol that a memory operation on this place names: the first of those two that exists.
  VAR* getAccessSymbol(TypeConverter& types) const;

  bool hasArrayIndication() const;
  // Fills the two lists afresh, and inserts the arithmetic of indexes that have to be merged.
  void collectArrayIndexes(ILGenFunction& F, IndexList& indexes, IndexList& strides) const;

  bool hasStaticAddress() const;
  // Statements in a function's space, a load-time constant in the module's.
  VALUE* getIndicatedAddress(AddressSpace& space) const;

  void dump(unsigned indent = 0) const;

 private:
  VAR* resolveSymbol(VAR* start, const SymbolResolveAdaptor& adaptor, const char* heading) const;

  const Address* Base;
  bool OwnsBase = false;
  llvm::SmallVector<AddressOffset, 2> Indicators;
  bool Punned = false;
};

// An indicator lives for one address computation, held by whoever made it.
using AddressIndicatorPtr = std::unique_ptr<AddressIndicator>;

// One step over an existing address, without an index. `layout` is that of the pointer; `ensureIndex` makes the
// indicator name the object it points to.
AddressIndicatorPtr makeAddressIndicator(const Address& base, const DataLayout& layout);
AddressIndicatorPtr makeAddressIndicator(Address&& base, const DataLayout& layout) = delete;
// A new address of the variable, owned by the indicator.
AddressIndicatorPtr makeAddressIndicatorFor(VAR* symbol, VALUE* value, const DataLayout& layout, bool dynamic);
AddressIndicatorPtr makeDynamicAddressIndicator(VAR* symbol, VALUE* value, const DataLayout& layout);
// An indicator made by one of those, set to name the object its pointer points to rather than the pointer.
inline AddressIndicatorPtr indicateWithIndex(AddressIndicatorPtr indicator) {
  indicator->ensureIndex();
  return indicator;
}

// Inserts the address operation of the place. A function's address is a load-time constant and needs none.
VALUE* emitIndicatedAddress(AddressSpace& AS, const AddressIndicator& indicator, bool isVolatile = false);

}  // namespace simdgen::ilgen
