// How a value of one LLVM type is held in the IL and how it lies in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "llvm/Support/Casting.h"
#include "simdgen/ILBuild/ILBasic.h"

namespace llvm {
class Type;
}

namespace simdgen::ilgen {

// What llvm::DataLayout says of a type. The conversion computes no size or alignment of its own.
struct TypeExtent {
  llvm::Type* Type;
  uint64_t AllocSize;
  uint64_t StoreSize;
  unsigned Align;
};

// Layouts belong to the TypeConverter and live as long as the module, so they are compared by address.
class DataLayout {
 public:
  enum LayoutKind { DLK_Scalar, DLK_Composite, DLK_Sequence };

  virtual ~DataLayout() = default;
  DataLayout(const DataLayout&) = delete;
  DataLayout& operator=(const DataLayout&) = delete;

  bool isScalar() const { return Kind == DLK_Scalar; }
  bool isComposite() const { return Kind == DLK_Composite; }
  bool isSequence() const { return Kind == DLK_Sequence; }
  bool isPointer() const { return isScalar() && getScalarDataType().isPointer(); }
  bool isScalarFloat() const { return isScalar() && getScalarDataType().isFloat(); }

  llvm::Type* getType() const { return Extent.Type; }
  // The distance between neighbours in an array: 4 for i24.
  uint64_t getByteWidth() const { return Extent.AllocSize; }
  uint64_t getBitWidth() const { return 8 * getByteWidth(); }
  // The bytes that a load or store may touch: 3 for i24.
  uint64_t getStoreSize() const { return Extent.StoreSize; }
  unsigned getAlign() const { return Extent.Align; }
  uint64_t getAlignAtLeast(uint64_t minimum) const { return minimum > getAlign() ? minimum : getAlign(); }

  // The shape in memory. It is this layout, except for an integer that is held wider than it is stored: i1 lies in
  // one byte, and i24 in a packed composite of 16 and 8 bits.
  const DataLayout& getMemoryLayout() const { return *Memory; }

  // The members of a composite or the elements of a sequence; a scalar has none.
  uint64_t getNumElements() const;
  // The type of an index that steps into this layout, which is not a plain scalar.
  DataType getIndexDataType() const;
  // The byte offset at which the index arrives.
  int64_t getOffset(int64_t idx) const;
  bool isInBound(int64_t idx) const;

  // Each of these is for one kind of layout only.
  DataType getScalarDataType() const;
  const DataLayout* getPointeeLayout() const;  // null for the void pointer
  const DataLayout& getCompositeElement(unsigned i) const;
  const DataLayout& getSequenceElement() const;

  const char* getName() const;
  std::string getString() const;

 protected:
  DataLayout(LayoutKind kind, const TypeExtent& extent) : Kind(kind), Extent(extent) {}

 private:
  LayoutKind Kind;
  TypeExtent Extent;

 protected:
  const DataLayout* Memory = this;
};

// One IL value: a floating type, a pointer, or any integer of up to 64 bits.
class ScalarLayout : public DataLayout {
 public:
  ScalarLayout(const TypeExtent& extent, DataType type) : DataLayout(DLK_Scalar, extent), DType(type) {}
  static bool classof(const DataLayout* layout) { return layout->isScalar(); }

  DataType getDataType() const { return DType; }
  void setMemoryLayout(const DataLayout& memory) { Memory = &memory; }

 private:
  DataType DType;
};

// A pointer, or a function type. A pointer to a function has the function's layout as its pointee.
class PointerLayout : public ScalarLayout {
 public:
  PointerLayout(const TypeExtent& extent, bool function) : ScalarLayout(extent, makePointer()), Function(function) {}
  static bool classof(const DataLayout* layout) { return layout->isPointer(); }

  bool isFunction() const { return Function; }
  bool isFunctionPointer() const;
  bool isVoidPointer() const { return !Function && !PointTo; }
  const DataLayout* getPointedLayout() const;
  void setPointTo(const DataLayout& pointee);

 private:
  const DataLayout* PointTo = nullptr;
  bool Function;
};

// A structure, or the pieces of an integer from the least significant on.
class CompositeLayout : public DataLayout {
 public:
  CompositeLayout(const TypeExtent& extent, bool packed) : DataLayout(DLK_Composite, extent), Packed(packed) {}
  static bool classof(const DataLayout* layout) { return layout->isComposite(); }

  unsigned size() const { return Elems.size(); }
  bool isPacked() const { return Packed; }
  const DataLayout& getElement(unsigned i) const;
  uint64_t getElementOffset(unsigned i) const;
  void addElement(const DataLayout& member, uint64_t offset) { Elems.push_back({&member, offset}); }

 private:
  struct Member {
    const DataLayout* Layout;
    uint64_t Offset;
  };
  std::vector<Member> Elems;
  bool Packed;
};

// An array, indexed from 0.
class SequenceLayout : public DataLayout {
 public:
  SequenceLayout(const TypeExtent& extent, uint64_t count) : DataLayout(DLK_Sequence, extent), Count(count) {}
  static bool classof(const DataLayout* layout) { return layout->isSequence(); }

  uint64_t size() const { return Count; }
  const DataLayout& getElementLayout() const { return *Elem; }
  void setElement(const DataLayout& element);

  // The first and the last index, as IL constants.
  VALUE* getLowerBound() const;
  VALUE* getUpperBound() const;
  unsigned getNumDimensions() const;
  const DataLayout& getInnermostElementLayout() const;

 private:
  const DataLayout* Elem = nullptr;
  uint64_t Count;
};

}  // namespace simdgen::ilgen
