// How a value of one LLVM type is held in the IL and how it lies in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "llvm/ADT/ArrayRef.h"
#include "llvm/Support/Casting.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBasic.h"

namespace llvm {
class Type;
}

namespace simdgen::ilgen {

// What llvm::DataLayout says of a type.
struct TypeExtent {
  llvm::Type* Type;
  uint64_t AllocSize;
  uint64_t StoreSize;
  unsigned Align;
};

// Sizes, alignments and offsets follow from the IL data types by the C rules: a scalar is as wide and as aligned as its
// data type, a member starts at the next multiple of its alignment, and a structure ends at a multiple of its widest
// member's. Where LLVM lays the type out otherwise, LLVM is right, since the IR's addresses were computed by its
// rules; the converter then keeps LLVM's figures with the layout (`keepIRExtent`, `keepIROffsets`). That is so for an
// i1, which lies in one byte, and for an integer wider than 64 bits, which is aligned as a word although it is held in
// packed pieces.
//
// Layouts belong to the TypeConverter and live as long as the module, so they are compared by address.
class DataLayout {
 public:
  enum LayoutKind : uint32_t { DLK_Scalar = 0, DLK_Composite = 1, DLK_Sequence = 2 };

  DataLayout(const DataLayout&) = delete;
  DataLayout& operator=(const DataLayout&) = delete;

  LayoutKind getKind() const { return Kind; }
  bool isScalar() const { return Kind == DLK_Scalar; }
  bool isComposite() const { return Kind == DLK_Composite; }
  bool isSequence() const { return Kind == DLK_Sequence; }
  bool isPointer() const { return isScalar() && getScalarDataType().isPointer(); }
  bool isFunctionPointer() const;
  bool isVoidPointer() const;
  bool isInteger() const { return isScalar() && getScalarDataType().isInteger(); }
  bool isInteger(unsigned width) const { return isInteger() && getScalarDataType().width() == width; }
  bool isSigned() const { return isScalar() && getScalarDataType().isSigned(); }
  bool isSigned(unsigned width) const { return isSigned() && getScalarDataType().width() == width; }
  bool isUnsigned() const { return isScalar() && getScalarDataType().isUnsigned(); }
  bool isUnsigned(unsigned width) const { return isUnsigned() && getScalarDataType().width() == width; }
  bool isFloat() const { return isScalar() && getScalarDataType().isFloat(); }
  bool isFloat(unsigned width) const { return isFloat() && getScalarDataType().width() == width; }
  bool isSigned32() const { return isSigned(32); }
  bool isScalarFloat() const { return isFloat(); }

  llvm::Type* getType() const { return Extent.Type; }
  uint64_t getByteWidth() const;
  uint32_t getIncoporatedAlign() const;
  uint32_t getBitWidth() const { return uint32_t(8 * getByteWidth()); }
  uint32_t getAlignAtLeast(uint32_t a) const { return a > getIncoporatedAlign() ? a : getIncoporatedAlign(); }
  uint32_t getAlign() const { return getAlignAtLeast(1); }
  // The bytes that a load or store may touch: 3 for i24.
  uint64_t getStoreSize() const { return Extent.StoreSize; }

  // The shape in memory. It is this layout, except for an integer that is held wider than it is stored: i1 lies in
  // one byte, and i24 in a packed composite of 16 and 8 bits.
  const DataLayout& getMemoryLayout() const { return *Memory; }

  // The members of a composite or the elements of a sequence; a scalar has none.
  uint64_t getNumElements() const;
  // The scalars within, counting each element of a sequence.
  uint64_t getNumIncorporatedElements() const;
  // The type of an index that steps into this layout, which is not a plain scalar.
  DataType getIndexDataType() const;
  // The byte offset at which the index arrives. An index into a pointer may be negative.
  int64_t getOffset(int64_t idx) const;
  bool isInBound(int64_t idx) const;
  bool hasElement() const;

  // Each of these is for one kind of layout only.
  DataType getScalarDataType() const;
  const DataLayout* getPointeeLayout() const;  // null for the void pointer
  const DataLayout& getCompositeElement(unsigned i) const;
  const DataLayout& getElementLayout() const;

  const char* getName() const;
  std::string getString() const;
  void dumpInternal(unsigned indent) const;

  // LLVM's figures, for a layout whose own rule would place it elsewhere.
  void keepIRExtent() { KeepsIRExtent = true; }
  bool keepsIRExtent() const { return KeepsIRExtent; }
  const TypeExtent& getIRExtent() const { return Extent; }

 protected:
  DataLayout(LayoutKind kind, const TypeExtent& extent) : Kind(kind), Extent(extent) {}
  ~DataLayout() = default;

 private:
  uint64_t getRuleByteWidth() const;
  uint32_t getRuleAlign() const;

  LayoutKind Kind;
  TypeExtent Extent;
  bool KeepsIRExtent = false;
  // The rule's figures, worked out when first asked for: each asks its members', so that a type nested N deep would
  // otherwise cost the square of N for each question.
  mutable std::optional<uint64_t> RuleWidth;
  mutable std::optional<uint32_t> RuleAlign;

 protected:
  // A layout whose members change while it is built works its figures out again.
  void forgetRuleFigures() {
    RuleWidth.reset();
    RuleAlign.reset();
  }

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

// A pointer, or a function type. A function's own layout is a pointer with the function flag and no pointee.
class PointerLayout : public ScalarLayout {
 public:
  PointerLayout(const TypeExtent& extent, const DataLayout* pointee, bool function)
      : ScalarLayout(extent, makePointer()), PointTo(pointee), Function(function) {}
  PointerLayout(const TypeExtent& extent, bool function) : PointerLayout(extent, nullptr, function) {}
  static bool classof(const DataLayout* layout) { return layout->isPointer(); }

  bool isFunction() const { return Function; }
  bool isFunctionPointer() const { return Function; }
  bool isVoidPointer() const { return !Function && !PointTo; }
  const DataLayout* getPointedLayout() const;
  void setPointTo(const DataLayout* pointee);

 private:
  const DataLayout* PointTo;
  bool Function;
};

// A structure, or the pieces of an integer from the least significant on.
class CompositeLayout : public DataLayout {
 public:
  explicit CompositeLayout(const TypeExtent& extent, unsigned n = 0) : DataLayout(DLK_Composite, extent), Elems(n) {}
  static bool classof(const DataLayout* layout) { return layout->isComposite(); }

  unsigned size() const { return Elems.size(); }
  bool isPacked() const { return Packed; }
  void setPacked() {
    Packed = true;
    forgetRuleFigures();
  }
  const DataLayout& getElement(unsigned i) const;
  void setElement(unsigned index, const DataLayout& member);
  void addElement(const DataLayout& member) {
    Elems.push_back(&member);
    forgetRuleFigures();
  }

  // The alignment that member i asks for; i = size() stands for the whole composite.
  uint32_t getElementAlign(unsigned i) const;
  // The bytes after a member that ends at `off` and before member `nextidx`, or the end when it is size().
  uint64_t getPaddingSize(unsigned nextidx, uint64_t off) const;
  // The offsets that LLVM gives the members, where they differ from the rule's.
  void keepIROffsets(llvm::ArrayRef<uint64_t> offsets);

 private:
  friend class DataLayout;
  uint64_t getElementOffset(unsigned i) const;
  uint64_t getElementEnd(unsigned i, uint64_t off) const;

  std::vector<const DataLayout*> Elems;
  std::vector<uint64_t> IROffsets;
  bool Packed = false;
};

// An array, indexed from its lower bound.
class SequenceLayout : public DataLayout {
 public:
  explicit SequenceLayout(const TypeExtent& extent) : DataLayout(DLK_Sequence, extent) {}
  static bool classof(const DataLayout* layout) { return layout->isSequence(); }

  uint64_t size() const;
  const DataLayout& getElementLayout() const { return *Elem; }
  void setElement(const DataLayout* elem);
  // The first and the last index, as IL constants.
  void setBound(VALUE* lower, VALUE* upper);
  VALUE* getLowerBound() const { return Lower; }
  VALUE* getUpperBound() const { return Upper; }
  unsigned getNumDimensions() const;
  const DataLayout& getInnermostElementLayout() const;

 private:
  const DataLayout* Elem = nullptr;
  VALUE* Lower = nullptr;
  VALUE* Upper = nullptr;
};

// Layouts have no virtual operations, so the owner frees each as its kind says.
struct DataLayoutDeleter {
  DataLayoutDeleter() = default;
  template <typename T>
  DataLayoutDeleter(std::default_delete<T>) {}
  void operator()(DataLayout* layout) const;
};
using OwnedLayout = std::unique_ptr<DataLayout, DataLayoutDeleter>;

// Calls the one hook of `User` that the layout's kind asks for. A pointer is told from the other scalars first.
template <typename User, typename Result = void>
class LayoutVisitor {
 public:
  Result visit(const DataLayout& layout) {
    User& user = static_cast<User&>(*this);
    if (const auto* pointer = llvm::dyn_cast<PointerLayout>(&layout)) return user.visitPointerLayout(*pointer);
    switch (layout.getKind()) {
      case DataLayout::DLK_Scalar: return user.visitScalarLayout(llvm::cast<ScalarLayout>(layout));
      case DataLayout::DLK_Composite: return user.visitCompositeLayout(llvm::cast<CompositeLayout>(layout));
      case DataLayout::DLK_Sequence: return user.visitSequenceLayout(llvm::cast<SequenceLayout>(layout));
    }
    SIMDGEN_INTERNAL_ERROR("Unknown layout found");
  }

  // A walk that reaches a scalar other than a pointer has nowhere to go.
  Result visitScalarLayout(const ScalarLayout&) { SIMDGEN_INTERNAL_ERROR("Cannot walk in scalar layout."); }
};

namespace detail {
int64_t getIndexInteger(const VALUE* index);
}

// Follows a list of IL indexes through layouts, one level for each, as the indexes of an LLVM element address do: the
// first steps over the pointer, each further one into a member or an element. `User` provides
//   bool preVisitLayout(const DataLayout& layout, VALUE* index, unsigned position), which may stop the walk, and
//   void postVisitLayout(const DataLayout& parent, const DataLayout* child, VALUE* index, unsigned position).
// A scalar held in pieces (i24) is walked through its pieces, which its loads and stores index.
template <typename User>
class LayoutWalker : public LayoutVisitor<LayoutWalker<User>> {
 public:
  LayoutWalker(User& user, llvm::ArrayRef<VALUE*> indexes, unsigned start = 0)
      : TheUser(user), Indexes(indexes), Position(start) {}

  void walk(const DataLayout& start) {
    if (!Indexes.empty()) step(&start);
  }
  unsigned getPosition() const { return Position; }

  void visitPointerLayout(const PointerLayout& layout) { next(layout.getPointedLayout()); }
  void visitScalarLayout(const ScalarLayout&) { SIMDGEN_INTERNAL_ERROR("Cannot walk in scalar layout."); }
  void visitCompositeLayout(const CompositeLayout& layout) {
    next(&layout.getElement(unsigned(detail::getIndexInteger(Indexes[Position]))));
  }
  void visitSequenceLayout(const SequenceLayout& layout) { next(&layout.getElementLayout()); }

 private:
  void step(const DataLayout* layout) {
    while (layout && Position < Indexes.size() && TheUser.preVisitLayout(*layout, Indexes[Position], Position)) {
      Current = &layout->getMemoryLayout();
      Child = nullptr;
      this->visit(*Current);
      layout = Child;
    }
  }
  void next(const DataLayout* child) {
    TheUser.postVisitLayout(*Current, child, Indexes[Position], Position);
    ++Position;
    Child = child;
  }

  User& TheUser;
  llvm::ArrayRef<VALUE*> Indexes;
  unsigned Position;
  const DataLayout* Current = nullptr;
  const DataLayout* Child = nullptr;
};

}  // namespace simdgen::ilgen
