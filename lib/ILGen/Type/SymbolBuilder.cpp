#include "ILGen/Type/SymbolBuilder.h"

#include <algorithm>

#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

namespace {

struct Placement {
  PACK* Packet;
  VAR* Parent;
  uint64_t Offset;
  unsigned MaxAlign;  // inside a packed record nothing is better aligned than that record
};

void setDimensions(VAR* symbol, const SequenceLayout* array) {
  for (unsigned index = 0; array; array = llvm::dyn_cast<SequenceLayout>(&array->getElementLayout()))
    setDimentionInfo(symbol, index++, array->getLowerBound(), array->getUpperBound());
}

// The top symbol takes the builder's names; a member is named after its record, with ".elem" and its index.
VAR* createFor(const DataLayout& layout, const Placement& place, const std::string* userName, const std::string* name,
               llvm::StringRef suffix) {
  const auto* array = llvm::dyn_cast<SequenceLayout>(&layout);
  const DataLayout& element = (array ? array->getInnermostElementLayout() : layout).getMemoryLayout();
  const auto* record = llvm::dyn_cast<CompositeLayout>(&element);
  const unsigned dimensions = array ? array->getNumDimensions() : 0;
  const unsigned align = std::min(element.getAlign(), place.MaxAlign);
  // An array without elements is `extern int a[]` or a flexible member. With size 0 no two accesses would overlap.
  const uint64_t size = array && layout.getByteWidth() == 0 ? SIZE_UNKNOWN : layout.getByteWidth();

  VAR* symbol =
      record ? createRecordSymbol(size, place.Offset, element.getByteWidth(), dimensions, makeAlign(0, align))
             : createScalarSymbol(element.getScalarDataType(), size, place.Offset, element.getByteWidth(), dimensions);
  if (place.Parent)
    setMemberName(symbol, place.Parent, suffix);
  else
    setVarName(symbol, llvm::StringRef(*userName), *name);
  setDimensions(symbol, array);
  if (place.Parent)
    setVarParents(symbol, place.Packet, place.Parent);
  else
    addTopLevelChild(place.Packet, symbol);

  VAR* previous = nullptr;
  for (unsigned i = 0; record && i != record->size(); ++i) {
    const std::string memberSuffix = ".elem" + std::to_string(i);
    VAR* member =
        createFor(record->getElement(i), {place.Packet, symbol, place.Offset + record->getElementOffset(i), align},
                  nullptr, nullptr, memberSuffix);
    if (previous)
      setNextSibling(previous, member);
    else
      setFirstChild(symbol, member);
    previous = member;
  }
  return symbol;
}

}  // namespace

VAR* SymbolBuilder::createType(const DataLayout& layout, llvm::StringRef packetName) const {
  PACK* packet = createTypeTemplate(makeAlign(0, layout.getAlign()), layout.getByteWidth());
  setPackName(packet, packetName);
  return createVariable(layout, packet);
}

VAR* SymbolBuilder::createVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign,
                                   ALLOC_TYPE alloc, LINFO_TYPE linkage) const {
  PACK* packet = createPack(makeAlign(0, layout.getAlignAtLeast(minAlign)), layout.getByteWidth(), alloc, linkage, 0);
  setPackName(packet, packetName);
  return createVariable(layout, packet);
}

VAR* SymbolBuilder::createVariable(const DataLayout& layout, PACK* packet) const {
  return createFor(layout, {packet, nullptr, 0, layout.getAlign()}, &UserName, &Name, {});
}

VAR* SymbolBuilder::createScalar(DataType type) const {
  VAR* symbol = createScalarSymbol(type, type.byteWidth(), 0, type.byteWidth(), 0);
  setVarName(symbol, llvm::StringRef(UserName), Name);
  return symbol;
}

}  // namespace simdgen::ilgen
