// Turns a layout into a tree of back-end symbols in one packet, for a holder that names them and hears of them.
#pragma once

#include <algorithm>
#include <string>

#include "ILGen/Type/DataLayout.h"
#include "llvm/ADT/StringRef.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/linkage.h"

struct PACK;
struct VAR;

namespace simdgen::ilgen {

template <typename Holder>
class SymbolBuilder;

// What a builder asks of its holder. The holder derives from this with itself as the parameter and answers
// setSymbolName (variable, builder) for every new symbol: the top one comes while the builder's hasTop is false, a
// member after it, with the builder's parent and member index telling where it sits. The scalar, record and post-visit
// hooks are empty unless the holder has its own.
template <typename Holder>
class SymbolHolderTraits {
 public:
  void visitScalarSymbol(const DataLayout&, VAR*) {}
  void visitRecordSymbol(const DataLayout&, VAR*) {}
  void postVisit(const DataLayout&, VAR*) {}

 protected:
  ~SymbolHolderTraits() = default;
};

// The usual name of a member: its record's names followed by ".elem" and its index.
void nameMemberAfterParent(VAR* member, const VAR* parent, unsigned index);

// Builds the tree of one layout in one packet, visiting the layout by its kind: an array is the symbol of its innermost
// element with the array's size and dimensions pending, a record is a symbol with a member symbol for each of its
// members, and a pointer is a plain scalar whose pointee is never walked here: the holder may make one.
template <typename Holder>
class SymbolTreeBuilder : public LayoutVisitor<SymbolTreeBuilder<Holder>, VAR*> {
 public:
  explicit SymbolTreeBuilder(SymbolBuilder<Holder>& builder) : Builder(builder) {}

  // A scalar that lies in pieces has the symbols of its pieces.
  VAR* createFor(const DataLayout& layout) {
    VAR* symbol = llvm::isa<SequenceLayout>(layout) ? this->visit(layout) : this->visit(layout.getMemoryLayout());
    Builder.Observer.postVisit(layout, symbol);
    return symbol;
  }

  bool hasTop() const { return Top != nullptr; }
  VAR* getTop() const { return Top; }
  void setTop(VAR* top) {
    SIMDGEN_ASSERT_AS(Packet, "Packet != NULL");
    SIMDGEN_ASSERT(!hasTop());
    SIMDGEN_ASSERT_AS(top, "top != NULL");
    Top = top;
    addTopLevelChild(Packet, top);
  }

  VAR* visitScalarLayout(const ScalarLayout& layout) { return visitScalar(layout); }
  VAR* visitPointerLayout(const PointerLayout& layout) { return visitScalar(layout); }

  VAR* visitCompositeLayout(const CompositeLayout& layout) {
    const unsigned align = std::min(layout.getAlign(), MaxAlign);
    VAR* record = Builder.createRecord(layout, elementSize(layout), Offset, layout.getByteWidth(), PendingDimensions,
                                       makeAlign(0, std::max(align, 1u)));
    Builder.Parent = record;
    if (!hasTop()) setTop(record);
    PendingDimensions = 0;
    const uint64_t start = Offset, size = elementSize(layout);
    const unsigned outerAlign = MaxAlign;
    VAR* previous = nullptr;
    for (unsigned i = 0; i != layout.size(); ++i) {
      // Inside a packed record nothing is better aligned than that record. LLVM placed the members, so each one sits
      // at the offset that it has in the IR.
      MaxAlign = align;
      Builder.Parent = record;
      MemberIndex = i;
      Offset = start + layout.getOffset(i);
      VAR* member = Builder.createFor(layout.getElement(i));
      setNextSibling(member, nullptr);
      setVarParents(member, Packet, record);
      if (previous)
        setNextSibling(previous, member);
      else
        setFirstChild(record, member);
      previous = member;
    }
    MaxAlign = outerAlign;
    Offset = start + size;
    return record;
  }

  VAR* visitSequenceLayout(const SequenceLayout& layout) {
    // An array without elements is `extern int a[]` or a flexible member. With size 0 no two accesses would overlap.
    PendingArraySize = layout.getByteWidth() == 0 ? SIZE_UNKNOWN : layout.getByteWidth();
    PendingDimensions = layout.getNumDimensions();
    VAR* symbol = this->visit(layout.getInnermostElementLayout().getMemoryLayout());
    unsigned position = 0;
    for (const SequenceLayout* array = &layout; array;
         array = llvm::dyn_cast<SequenceLayout>(&array->getElementLayout()))
      setDimentionInfo(symbol, position++, array->getLowerBound(), array->getUpperBound());
    return symbol;
  }

  unsigned getMemberIndex() const { return MemberIndex; }

  void reset(PACK* packet, unsigned maxAlign) {
    PendingDimensions = 0;
    PendingArraySize = 0;
    Offset = 0;
    Packet = packet;
    Top = nullptr;
    MemberIndex = 0;
    MaxAlign = maxAlign;
    Builder.Parent = nullptr;
  }

 private:
  // The whole array's size while one is pending, else the element's own.
  uint64_t elementSize(const DataLayout& layout) const {
    return PendingDimensions ? PendingArraySize : layout.getByteWidth();
  }

  VAR* visitScalar(const DataLayout& layout) {
    const uint64_t size = elementSize(layout);
    VAR* symbol = Builder.createScalar(layout, layout.getScalarDataType(), size, Offset, layout.getByteWidth(),
                                       PendingDimensions);
    if (!hasTop()) setTop(symbol);
    Offset += size;
    PendingDimensions = 0;
    return symbol;
  }

  unsigned PendingDimensions = 0;
  uint64_t PendingArraySize = 0;
  uint64_t Offset = 0;
  PACK* Packet = nullptr;
  VAR* Top = nullptr;
  SymbolBuilder<Holder>& Builder;
  unsigned MemberIndex = 0;
  unsigned MaxAlign = 0;
};

// An array is the one symbol of its innermost element, with the array's size and dimensions; a record has a symbol
// for each member; a pointer is a plain scalar. The holder names every symbol and is shown each scalar and record.
template <typename Holder>
class SymbolBuilder {
 public:
  explicit SymbolBuilder(Holder& holder) : Observer(holder), Namer(holder), Builder(*this) {}
  SymbolBuilder(const SymbolBuilder&) = delete;

  // Each returns the top symbol.
  VAR* createType(const DataLayout& layout, llvm::StringRef name) {
    PACK* packet = createTypeTemplate(makeAlign(0, layout.getAlignAtLeast(1)), layout.getByteWidth());
    setPackName(packet, name);
    return fill(layout, packet);
  }
  VAR* createVariable(const DataLayout& layout, llvm::StringRef name, uint64_t minAlign, ALLOC_TYPE alloc,
                      LINFO_TYPE linkage) {
    // An empty structure has no alignment of its own, but its packet still needs one.
    const uint32_t align = layout.getAlignAtLeast(std::max<uint32_t>(uint32_t(minAlign), 1));
    PACK* packet = createPack(makeAlign(0, align), layout.getByteWidth(), alloc, linkage, 0);
    setPackName(packet, name);
    return fill(layout, packet);
  }
  VAR* createVariable(const DataLayout& layout, PACK* packet) { return fill(layout, packet); }

  // One scalar symbol, named by the holder and shown to it. A holder may call this for a symbol outside any packet.
  VAR* createScalar(const DataLayout& layout, DataType type, uint64_t size, int64_t offset, uint64_t elementSize,
                    unsigned dimensions) {
    SIMDGEN_ASSERT(layout.isScalar());
    VAR* symbol = createScalarSymbol(type, size, offset, elementSize, dimensions);
    Namer.setSymbolName(symbol, *this);
    Observer.visitScalarSymbol(layout, symbol);
    return symbol;
  }
  VAR* createRecord(const DataLayout& layout, uint64_t size, int64_t offset, uint64_t elementSize, unsigned dimensions,
                    PALIGN align) {
    VAR* symbol = createRecordSymbol(size, offset, elementSize, dimensions, align);
    Namer.setSymbolName(symbol, *this);
    Observer.visitRecordSymbol(layout, symbol);
    return symbol;
  }

  // What the namer may read: whether the top symbol has been made, the record whose members are being made, and the
  // index of the member being made in it.
  bool hasTop() const { return Builder.hasTop(); }
  VAR* getTop() const { return Builder.getTop(); }
  VAR* getParent() const { return Parent; }
  unsigned getMemberIndex() const { return Builder.getMemberIndex(); }

 private:
  friend class SymbolTreeBuilder<Holder>;

  VAR* fill(const DataLayout& layout, PACK* packet) {
    Builder.reset(packet, layout.getAlign());
    createFor(layout);
    SIMDGEN_ASSERT(Builder.hasTop());
    VAR* top = Builder.getTop();
    Builder.reset(nullptr, 0);
    return top;
  }
  VAR* createFor(const DataLayout& layout) { return Builder.createFor(layout); }

  Holder& Observer;
  Holder& Namer;
  SymbolTreeBuilder<Holder> Builder;
  VAR* Parent = nullptr;
};

}  // namespace simdgen::ilgen
