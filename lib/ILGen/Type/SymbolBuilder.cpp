#include "ILGen/Type/SymbolBuilder.h"

#include <algorithm>

#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

namespace {

// Builds the tree of one layout in one packet, visiting the layout by its kind: an array is the symbol of its innermost
// element with the array's size and dimensions pending, a record is a symbol with a member symbol for each of its
// members, and a pointer is a plain scalar whose pointee is never walked here: the scalar visitor may make one.
class SymbolTreeBuilder : public LayoutVisitor<SymbolTreeBuilder, VAR*> {
 public:
  SymbolTreeBuilder(PACK* packet, const std::string& userName, const std::string& name, unsigned maxAlign,
                    llvm::function_ref<void(VAR*)> namer, SymbolBuilder::ScalarVisitor visitScalar, VAR*& top)
      : Packet(packet),
        UserName(userName),
        Name(name),
        MaxAlign(maxAlign),
        Namer(namer),
        VisitScalar(visitScalar),
        BuilderTop(top) {}

  VAR* createFor(const DataLayout& layout) {
    return llvm::isa<SequenceLayout>(layout) ? visit(layout) : visit(layout.getMemoryLayout());
  }

  bool hasTop() const { return Top != nullptr; }
  VAR* getTop() const { return Top; }
  void setTop(VAR* top) {
    SIMDGEN_ASSERT_AS(Packet, "Packet != NULL");
    SIMDGEN_ASSERT(!hasTop());
    SIMDGEN_ASSERT_AS(top, "top != NULL");
    Top = BuilderTop = top;
    addTopLevelChild(Packet, top);
  }

  VAR* visitScalarLayout(const ScalarLayout& layout) { return createScalar(layout); }
  VAR* visitPointerLayout(const PointerLayout& layout) { return createScalar(layout); }

  VAR* visitCompositeLayout(const CompositeLayout& layout) {
    const unsigned align = std::min(layout.getAlign(), MaxAlign);
    VAR* record = createRecord(layout, elementSize(layout), makeAlign(0, align));
    const uint64_t start = Offset;
    const unsigned outerAlign = MaxAlign;
    VAR* previous = nullptr;
    for (unsigned i = 0; i != layout.size(); ++i) {
      // Inside a packed record nothing is better aligned than that record.
      MaxAlign = align;
      Parent = record;
      MemberIndex = i;
      Offset = start + layout.getElementOffset(i);
      VAR* member = createFor(layout.getElement(i));
      if (previous)
        setNextSibling(previous, member);
      else
        setFirstChild(record, member);
      previous = member;
    }
    MaxAlign = outerAlign;
    return record;
  }

  VAR* visitSequenceLayout(const SequenceLayout& layout) {
    // An array without elements is `extern int a[]` or a flexible member. With size 0 no two accesses would overlap.
    PendingArraySize = layout.getByteWidth() == 0 ? SIZE_UNKNOWN : layout.getByteWidth();
    PendingDimensions = layout.getNumDimensions();
    VAR* symbol = visit(layout.getInnermostElementLayout().getMemoryLayout());
    unsigned position = 0;
    for (const SequenceLayout* array = &layout; array;
         array = llvm::dyn_cast<SequenceLayout>(&array->getElementLayout()))
      setDimentionInfo(symbol, position++, array->getLowerBound(), array->getUpperBound());
    return symbol;
  }

 private:
  // The whole array's size while one is pending, else the element's own.
  uint64_t elementSize(const DataLayout& layout) const {
    return PendingDimensions ? PendingArraySize : layout.getByteWidth();
  }

  VAR* createScalar(const DataLayout& layout) {
    SIMDGEN_ASSERT(layout.isScalar());
    VAR* symbol = createScalarSymbol(layout.getScalarDataType(), elementSize(layout), Offset, layout.getByteWidth(),
                                     PendingDimensions);
    place(symbol);
    if (VisitScalar) VisitScalar(layout, symbol);
    return symbol;
  }

  VAR* createRecord(const DataLayout& layout, uint64_t size, PALIGN align) {
    VAR* symbol = createRecordSymbol(size, Offset, layout.getByteWidth(), PendingDimensions, align);
    place(symbol);
    return symbol;
  }

  // The top symbol takes the builder's names; a member is named after its record, with ".elem" and its index. A
  // holder names each itself.
  void place(VAR* symbol) {
    PendingDimensions = 0;
    if (Parent) {
      if (Namer)
        Namer(symbol);
      else
        setMemberName(symbol, Parent, ".elem" + std::to_string(MemberIndex));
      setVarParents(symbol, Packet, Parent);
    } else {
      if (Namer)
        Namer(symbol);
      else
        setVarName(symbol, llvm::StringRef(UserName), Name);
      setTop(symbol);
    }
  }

  unsigned PendingDimensions = 0;
  uint64_t PendingArraySize = 0;
  uint64_t Offset = 0;
  PACK* Packet;
  VAR* Top = nullptr;
  VAR* Parent = nullptr;
  unsigned MemberIndex = 0;
  const std::string& UserName;
  const std::string& Name;
  unsigned MaxAlign;
  llvm::function_ref<void(VAR*)> Namer;
  SymbolBuilder::ScalarVisitor VisitScalar;
  VAR*& BuilderTop;
};

}  // namespace

VAR* SymbolBuilder::createType(const DataLayout& layout, llvm::StringRef packetName) const {
  PACK* packet = createTypeTemplate(makeAlign(0, layout.getAlign()), layout.getByteWidth());
  setPackName(packet, packetName);
  return createVariable(layout, packet);
}

VAR* SymbolBuilder::createVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign,
                                   ALLOC_TYPE alloc, LINFO_TYPE linkage) const {
  return createNamedVariable(layout, packetName, minAlign, alloc, linkage, nullptr);
}

VAR* SymbolBuilder::createNamedVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign,
                                        ALLOC_TYPE alloc, LINFO_TYPE linkage,
                                        llvm::function_ref<void(VAR*)> name) const {
  // An empty structure has no alignment of its own, but its packet still needs one.
  const uint32_t align = layout.getAlignAtLeast(std::max<uint32_t>(uint32_t(minAlign), 1));
  PACK* packet = createPack(makeAlign(0, align), layout.getByteWidth(), alloc, linkage, 0);
  setPackName(packet, packetName);
  return build(layout, packet, name);
}

VAR* SymbolBuilder::createVariable(const DataLayout& layout, PACK* packet) const { return build(layout, packet, nullptr); }

VAR* SymbolBuilder::build(const DataLayout& layout, PACK* packet, llvm::function_ref<void(VAR*)> name) const {
  Top = nullptr;
  SymbolTreeBuilder Builder(packet, UserName, Name, layout.getAlign(), name, VisitScalar, Top);
  Builder.createFor(layout);
  SIMDGEN_ASSERT(Builder.hasTop());
  return Builder.getTop();
}

VAR* SymbolBuilder::createScalar(const DataLayout& layout, DataType type, uint64_t size, int64_t offset,
                                 uint64_t elementSize, unsigned dimensions) const {
  SIMDGEN_ASSERT(layout.isScalar());
  VAR* symbol = createScalarSymbol(type, size, offset, elementSize, dimensions);
  setVarName(symbol, llvm::StringRef(UserName), Name);
  if (VisitScalar) VisitScalar(layout, symbol);
  return symbol;
}

}  // namespace simdgen::ilgen
