// The IL values that stand for one converted LLVM value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ILGen/Type/DataLayout.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class ConstantInt;
class Value;
}  // namespace llvm

namespace simdgen {

class GraphBuilder;
class ILBuilder;

namespace ilgen {

// The subclasses add no data, so a value of any kind is passed and returned as a ValueRef. It is copied only by clone.
//
// An integer narrower than the IL value that holds it (i1, i7, i24, the top word of i96) has zeros above its width.
// Constants and loads come that way, and stores rely on it.
class ValueRef {
  // Keeps the class's virtual table in one object file.
  virtual void anchor();

 public:
  enum ValueKind : uint32_t { VRK_Scalar = 1, VRK_Composite = 2, VRK_BigInt = 3 };
  // The codes around the kinds: none yet, and the end of them.
  static constexpr uint32_t VRK_Unknown = 0, VRK_End = 4;
  static const char* getKindString(uint32_t kind);

  // No kind yet, or a kind whose values come later: no layout and no value.
  explicit ValueRef(uint32_t kind) : Kind(ValueKind(kind)), Layout(nullptr), Values(kind == VRK_Scalar ? 1 : 0) {}
  // A composite or wide value over its layout, whose slots come later.
  ValueRef(ValueKind kind, const DataLayout* layout);
  // The moved-from value is released: it holds no value and, if it held several, no layout.
  ValueRef(ValueRef&& other) noexcept;
  ValueRef& operator=(ValueRef&& other) noexcept;
  virtual ~ValueRef();

  // New temporaries for a value of the layout, which no statement defines yet.
  static ValueRef createTemps(const DataLayout& layout);

  ValueKind getKind() const { return Kind; }
  const DataLayout* getLayout() const { return Layout; }  // null for a scalar
  // A structure or a wide integer: one slot per element.
  bool isMultiValue() const { return (Kind == VRK_Composite || Kind == VRK_BigInt) && Layout; }

  // A wide constant has its words like any other wide integer, and also remembers where it came from.
  bool isExtendConstant() const { return Constant != nullptr; }
  const llvm::ConstantInt& getConstant() const;

  // The value of a scalar.
  VALUE* getValue() const;
  void setValue(VALUE* value);
  DataType getScalarDType() const { return getValueDTYPE(getValue()); }

  // The one value of a scalar, the members of a structure, or the words of an integer from the most significant on.
  unsigned getNumValues() const;
  unsigned getNumElements() const { return getNumValues(); }
  llvm::ArrayRef<VALUE*> getValues() const { return Values; }
  VALUE* getValue(unsigned i) const;
  void setValue(unsigned i, VALUE* value);
  // The slot of element i: of a scalar only element 0, of a structure or wide integer one of its elements.
  VALUE* const& getElement(unsigned i) const;
  VALUE*& getElement(unsigned i);
  // The layout that describes element i: member i of a structure, the member of the word of a wide integer.
  const DataLayout& getElementLayout(unsigned i) const {
    return Layout->getCompositeElement(Kind == VRK_BigInt ? getLayoutIndex(i) : i);
  }
  // The least significant value: a scalar's only one, a wide integer's last word. A narrowing cast reads it.
  VALUE* getTopValue() const { return getValue(getNumValues() - 1); }
  void setValues(llvm::ArrayRef<VALUE*> values, unsigned start = 0);
  // The type that the layout gives value i; a word always has 64 bits.
  DataType getElementDType(unsigned i) const;
  // The layout member of value i: the words of a wide integer run from the most significant, its members from the
  // least.
  unsigned getLayoutIndex(unsigned i) const;
  // The bits of the value: of the IL value of a scalar, of the layout of a composite, of the words of a wide integer.
  unsigned getWholeWidth() const;
  // The same for a value that is one number.
  unsigned getSingleWidth() const;
  bool hasSingleKind() const { return Kind == VRK_Scalar || Kind == VRK_BigInt; }

  // The same IL values, in slots of its own.
  ValueRef clone() const;
  // The same shape with a new temporary like each value. No copy is emitted.
  ValueRef cloneDeep(GraphBuilder& builder) const;
  // One assignment for each value, converting where the signedness differs.
  static void emitCopy(ILBuilder& builder, const ValueRef& dest, const ValueRef& src);

  std::string getString() const;
  // The layout and the values on the debug stream, each line after `indent` blanks.
  void dump(unsigned indent) const;

 protected:
  ValueRef(ValueKind kind, const DataLayout* layout, unsigned count) : Kind(kind), Layout(layout), Values(count) {}
  // Takes over a value that must be of the kind; `kindName` says which in the report.
  ValueRef(ValueKind kind, const char* kindName, ValueRef&& other);
  ValueRef(const ValueRef&) = default;
  ValueRef& take(ValueKind kind, const char* kindName, ValueRef&& other);

  // The slots of a composite or wide value, all null until they are filled.
  void initMultiValue(unsigned count);
  // A wide constant remembers where its words came from.
  void initExtendConst(const llvm::ConstantInt& constant);

  ValueKind Kind;
  const DataLayout* Layout;
  const llvm::ConstantInt* Constant = nullptr;
  llvm::SmallVector<VALUE*, 2> Values;
};

class ScalarValue : public ValueRef {
 public:
  ScalarValue() : ValueRef(VRK_Scalar) {}
  explicit ScalarValue(VALUE* value) : ValueRef(VRK_Scalar) { setValue(value); }
  ScalarValue(ValueRef&& scalar) : ValueRef(VRK_Scalar, "scalar", std::move(scalar)) {}
  ScalarValue& operator=(ValueRef&& scalar) {
    take(VRK_Scalar, "scalar", std::move(scalar));
    return *this;
  }
  static bool classof(const ValueRef* value) { return value->getKind() == VRK_Scalar; }
};

// A structure of scalars. An array, or a structure with another kind of member, is refused as unsupported.
class CompositeValue : public ValueRef {
 public:
  CompositeValue() : ValueRef(VRK_Composite) {}
  explicit CompositeValue(const DataLayout& layout);
  CompositeValue(ValueRef&& composite) : ValueRef(VRK_Composite, "composite", std::move(composite)) {}
  CompositeValue& operator=(ValueRef&& composite) {
    take(VRK_Composite, "composite", std::move(composite));
    return *this;
  }
  static bool classof(const ValueRef* value) { return value->getKind() == VRK_Composite; }

  const DataLayout& getMemberLayout(unsigned i) const { return Layout->getCompositeElement(i); }
  DataType getMemberDType(unsigned i) const { return getMemberLayout(i).getScalarDataType(); }
};

// An integer of more than 64 bits.
class BigIntValue : public ValueRef {
 public:
  static constexpr unsigned WordBits = 64;

  BigIntValue() : ValueRef(VRK_BigInt) {}
  explicit BigIntValue(const DataLayout& layout);
  // The constant alone: its pieces are made when it is stored.
  explicit BigIntValue(const llvm::ConstantInt& constant) : ValueRef(VRK_BigInt) { initExtendConst(constant); }
  // The constant with its words.
  BigIntValue(const DataLayout& layout, const llvm::ConstantInt& constant);
  BigIntValue(ValueRef&& bigint) : ValueRef(VRK_BigInt, "bigint", std::move(bigint)) {}
  BigIntValue& operator=(ValueRef&& bigint) {
    take(VRK_BigInt, "bigint", std::move(bigint));
    return *this;
  }
  static bool classof(const ValueRef* value) { return value->getKind() == VRK_BigInt; }

  unsigned getNumWords() const { return getNumValues(); }
  // The bits of word 0 above the integer's width. They are counted from the bytes that the integer occupies, not from
  // the layout's width: that is its allocation, 16 bytes for i96, which would leave no padding to clear.
  unsigned getPaddingBits() const { return WordBits * getNumWords() - 8 * Layout->getStoreSize(); }
  // Whether the bits above the integer's width must be cleared before the top word is stored.
  bool needsZeroPadding() const { return !getElementDType(0).isSigned() && getPaddingBits() != 0; }

  // Between the words and the values of the layout's members, which lie from the least significant on.
  void setMemoryValues(ILBuilder& builder, llvm::ArrayRef<VALUE*> members);
  llvm::SmallVector<VALUE*, 4> unpackToWords(ILBuilder& builder) const;

 private:
  VALUE* packTopValue(ILBuilder& builder, llvm::ArrayRef<VALUE*> highestFirst, unsigned& used) const;
};

// Joins the pieces of one word, the least significant first, into a value of the type.
VALUE* packValue(ILBuilder& builder, DataType type, llvm::ArrayRef<VALUE*> pieces);
// Appends the pieces of a value that belong in the members of the composite narrower than a word.
void unpackValue(ILBuilder& builder, llvm::SmallVectorImpl<VALUE*>& out, const DataLayout& layout, VALUE* value);
// Appends a wide integer constant's pieces, one constant per member of the layout of its type.
void unpackConstant(ILBuilder& builder, llvm::SmallVectorImpl<VALUE*>& out, const llvm::ConstantInt& cons);

// The value of an instruction, if it has one.
using Result = llvm::Optional<ValueRef>;

// The converted values of one function. It owns them, and the map only points at them, so a recorded value stays where
// it is while the table grows.
class InstructionResults {
 public:
  bool hasResult(const llvm::Value* val) const { return ValueMap.count(val) != 0; }
  const ValueRef& getResult(const llvm::Value* val) const;
  const ValueRef& at(const llvm::Value* val) const;
  void registerMap(const llvm::Value* val, ValueRef* info);
  void addResult(const llvm::Value* val, ValueRef value);

 private:
  std::vector<std::unique_ptr<ScalarValue>> ScalarResults;
  std::vector<std::unique_ptr<CompositeValue>> CompositeResults;
  std::vector<std::unique_ptr<BigIntValue>> BigIntResults;
  std::map<const llvm::Value*, ValueRef*> ValueMap;
};

}  // namespace ilgen
}  // namespace simdgen
