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

// A member's names are its record's with the member's suffix. Both grow and shrink back in the caller's buffers, so that
// the names of a large record's members are made without a string of their own.
VAR* createFor(const DataLayout& layout, const Placement& place, std::string& userName, std::string& name) {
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
  setVarName(symbol, llvm::StringRef(userName), name);
  setDimensions(symbol, array);
  if (place.Parent)
    setVarParents(symbol, place.Packet, place.Parent);
  else
    addTopLevelChild(place.Packet, symbol);

  VAR* previous = nullptr;
  const size_t userNameLength = userName.size(), nameLength = name.size();
  for (unsigned i = 0; record && i != record->size(); ++i) {
    const std::string suffix = ".elem" + std::to_string(i);
    userName.append(suffix);
    name.append(suffix);
    VAR* member =
        createFor(record->getElement(i), {place.Packet, symbol, place.Offset + record->getElementOffset(i), align},
                  userName, name);
    userName.resize(userNameLength);
    name.resize(nameLength);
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
  std::string userName = UserName, name = Name;
  return createFor(layout, {packet, nullptr, 0, layout.getAlign()}, userName, name);
}

VAR* SymbolBuilder::createScalar(DataType type) const {
  VAR* symbol = createScalarSymbol(type, type.byteWidth(), 0, type.byteWidth(), 0);
  setVarName(symbol, llvm::StringRef(UserName), Name);
  return symbol;
}

}  // namespace simdgen::ilgen
