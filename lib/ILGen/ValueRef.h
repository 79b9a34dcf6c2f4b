// The IL values that stand for one converted LLVM value.
#pragma once

#include <string>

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

class ILBuilder;

namespace ilgen {

// The subclasses add no data, so a value of any kind is passed and returned as a ValueRef. It is copied only by clone.
//
// An integer narrower than the IL value that holds it (i1, i7, i24, the top word of i96) has zeros above its width.
// Constants and loads come that way, and stores rely on it.
class ValueRef {
 public:
  enum ValueKind { VRK_Scalar, VRK_Composite, VRK_BigInt };

  ValueRef(ValueRef&&) = default;
  ValueRef& operator=(ValueRef&&) = default;

  // New temporaries for a value of the layout, which no statement defines yet.
  static ValueRef createTemps(const DataLayout& layout);

  ValueKind getKind() const { return Kind; }
  const DataLayout* getLayout() const { return Layout; }  // null for a scalar

  // A wide constant has its words like any other wide integer, and also remembers where it came from.
  bool isExtendConstant() const { return Constant != nullptr; }
  const llvm::ConstantInt& getConstant() const;

  // The value of a scalar.
  VALUE* getValue() const;
  DataType getScalarDType() const { return getValueDTYPE(getValue()); }

  // The one value of a scalar, the members of a structure, or the words of an integer from the most significant on.
  unsigned getNumValues() const { return Values.size(); }
  unsigned getNumElements() const { return getNumValues(); }
  llvm::ArrayRef<VALUE*> getValues() const { return Values; }
  VALUE* getValue(unsigned i) const;
  void setValue(unsigned i, VALUE* value);
  void setValues(llvm::ArrayRef<VALUE*> values, unsigned start = 0);
  // The type that the layout gives value i; a word always has 64 bits.
  DataType getElementDType(unsigned i) const;

  ValueRef clone() const { return *this; }
  // The same shape with a new temporary like each value. No copy is emitted.
  ValueRef cloneDeep() const;
  // One assignment for each value, converting where the signedness differs.
  static void emitCopy(ILBuilder& builder, const ValueRef& dest, const ValueRef& src);

  std::string getString() const;

 protected:
  ValueRef(ValueKind kind, const DataLayout* layout, unsigned count) : Kind(kind), Layout(layout), Values(count) {}
  ValueRef(ValueKind kind, ValueRef&& other);
  ValueRef(const ValueRef&) = default;

  ValueKind Kind;
  const DataLayout* Layout;
  const llvm::ConstantInt* Constant = nullptr;
  llvm::SmallVector<VALUE*, 2> Values;
};

class ScalarValue : public ValueRef {
 public:
  explicit ScalarValue(VALUE* value) : ValueRef(VRK_Scalar, nullptr, 1) { Values[0] = value; }
  ScalarValue(ValueRef&& scalar) : ValueRef(VRK_Scalar, std::move(scalar)) {}
  static bool classof(const ValueRef* value) { return value->getKind() == VRK_Scalar; }
};

// A structure of scalars. An array, or a structure with another kind of member, is refused as unsupported.
class CompositeValue : public ValueRef {
 public:
  explicit CompositeValue(const DataLayout& layout);
  CompositeValue(ValueRef&& composite) : ValueRef(VRK_Composite, std::move(composite)) {}
  static bool classof(const ValueRef* value) { return value->getKind() == VRK_Composite; }
};

// An integer of more than 64 bits.
class BigIntValue : public ValueRef {
 public:
  static constexpr unsigned WordBits = 64;

  explicit BigIntValue(const DataLayout& layout);
  BigIntValue(const DataLayout& layout, const llvm::ConstantInt& constant);
  BigIntValue(ValueRef&& bigint) : ValueRef(VRK_BigInt, std::move(bigint)) {}
  static bool classof(const ValueRef* value) { return value->getKind() == VRK_BigInt; }

  unsigned getNumWords() const { return getNumValues(); }
  // The bits of word 0 above the integer's width.
  unsigned getPaddingBits() const { return WordBits * getNumWords() - 8 * Layout->getStoreSize(); }

  // Between the words and the values of the layout's members, which lie from the least significant on.
  void setMemoryValues(ILBuilder& builder, llvm::ArrayRef<VALUE*> members);
  llvm::SmallVector<VALUE*, 4> unpackToWords(ILBuilder& builder) const;
};

// Joins the pieces of one word, the least significant first, into a value of the type.
VALUE* packValue(ILBuilder& builder, DataType type, llvm::ArrayRef<VALUE*> pieces);
// Appends the pieces of a word that belong in the members of the composite from `first` on.
void unpackValue(ILBuilder& builder, llvm::SmallVectorImpl<VALUE*>& out, const DataLayout& layout, unsigned first,
                 VALUE* word);

// The value of an instruction, if it has one.
using Result = llvm::Optional<ValueRef>;

// The converted values of one function.
class InstructionResults {
 public:
  bool hasResult(const llvm::Value* val) const { return Results.count(val); }
  // Valid until the next result is added.
  const ValueRef& getResult(const llvm::Value* val) const;
  void addResult(const llvm::Value* val, ValueRef value);
  // Room for a function of that many instructions, so that the table never grows on the way.
  void reserve(unsigned instructions) { Results.reserve(instructions); }
  // The results are read while their function is converted only. Dropped right after, they go while they are still in
  // the caches, rather than after the back end has pushed them out.
  void release() { decltype(Results)().swap(Results); }

 private:
  llvm::DenseMap<const llvm::Value*, ValueRef> Results;
};

}  // namespace ilgen
}  // namespace simdgen
