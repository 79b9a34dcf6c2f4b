#include "ILGen/Type/DataLayout.h"

#include "ILGen/Constant/GenConstant.h"
#include "llvm/Support/raw_ostream.h"
#include "simdgen/Backend/Error.h"

using llvm::cast;
using llvm::dyn_cast;

namespace simdgen::ilgen {

uint64_t DataLayout::getNumElements() const {
  if (const auto* composite = dyn_cast<CompositeLayout>(this)) return composite->size();
  if (const auto* sequence = dyn_cast<SequenceLayout>(this)) return sequence->size();
  return 0;
}

DataType DataLayout::getIndexDataType() const {
  if (isComposite()) return DataType::signed32();
  if (isSequence() || isPointer()) return DataType::signed64();
  SIMDGEN_INTERNAL_ERROR("Layout must not have index");
}

int64_t DataLayout::getOffset(int64_t idx) const {
  if (const auto* composite = dyn_cast<CompositeLayout>(this)) return composite->getElementOffset(idx);
  if (isSequence()) return idx * getSequenceElement().getByteWidth();
  const DataLayout* pointee = getPointeeLayout();
  return pointee ? idx * pointee->getByteWidth() : idx;
}

bool DataLayout::isInBound(int64_t idx) const { return isPointer() || uint64_t(idx) < getNumElements(); }

DataType DataLayout::getScalarDataType() const {
  SIMDGEN_ASSERT(isScalar());
  return cast<ScalarLayout>(this)->getDataType();
}

const DataLayout* DataLayout::getPointeeLayout() const {
  SIMDGEN_ASSERT(isPointer());
  return cast<PointerLayout>(this)->getPointedLayout();
}

const DataLayout& DataLayout::getCompositeElement(unsigned i) const {
  SIMDGEN_ASSERT(isComposite());
  return cast<CompositeLayout>(this)->getElement(i);
}

const DataLayout& DataLayout::getSequenceElement() const {
  SIMDGEN_ASSERT(isSequence());
  return cast<SequenceLayout>(this)->getElementLayout();
}

const char* DataLayout::getName() const { return isScalar() ? "scalar" : isComposite() ? "composite" : "sequence"; }

std::string DataLayout::getString() const {
  std::string text;
  llvm::raw_string_ostream out(text);
  if (const auto* pointer = dyn_cast<PointerLayout>(this)) {
    // A pointee is not expanded: it may lead back here.
    if (pointer->isFunction() || pointer->isVoidPointer())
      out << (pointer->isFunction() ? "fn*" : "void*");
    else
      out << getPointeeLayout()->getName() << '(' << getPointeeLayout() << ")*";
  } else if (const auto* composite = dyn_cast<CompositeLayout>(this)) {
    out << (composite->isPacked() ? "<{ " : "{ ");
    for (unsigned i = 0; i != composite->size(); ++i) out << (i ? ", " : "") << composite->getElement(i).getString();
    out << (composite->isPacked() ? " }>" : " }");
  } else if (isSequence()) {
    out << "[ " << getNumElements() << "(0:" << getNumElements() - 1 << ") x " << getSequenceElement().getString()
        << " ]";
  } else {
    out << dtypeString(getScalarDataType());
  }
  return out.str();
}

bool PointerLayout::isFunctionPointer() const {
  const auto* pointee = llvm::dyn_cast_or_null<PointerLayout>(PointTo);
  return pointee && pointee->isFunction();
}

const DataLayout* PointerLayout::getPointedLayout() const {
  SIMDGEN_ASSERT(!Function);
  return PointTo;
}

void PointerLayout::setPointTo(const DataLayout& pointee) {
  SIMDGEN_ASSERT(!PointTo && !Function);
  PointTo = &pointee;
}

const DataLayout& CompositeLayout::getElement(unsigned i) const {
  SIMDGEN_ASSERT(isInBound(i));
  return *Elems[i].Layout;
}

uint64_t CompositeLayout::getElementOffset(unsigned i) const {
  SIMDGEN_ASSERT(isInBound(i));
  return Elems[i].Offset;
}

void SequenceLayout::setElement(const DataLayout& element) {
  SIMDGEN_ASSERT(Elem == nullptr);
  Elem = &element;
}

VALUE* SequenceLayout::getLowerBound() const { return constant::emitSigned64(0); }
VALUE* SequenceLayout::getUpperBound() const { return constant::emitSigned64(Count - 1); }

unsigned SequenceLayout::getNumDimensions() const {
  const auto* inner = dyn_cast<SequenceLayout>(Elem);
  return inner ? 1 + inner->getNumDimensions() : 1;
}

const DataLayout& SequenceLayout::getInnermostElementLayout() const {
  const auto* inner = dyn_cast<SequenceLayout>(Elem);
  return inner ? inner->getInnermostElementLayout() : *Elem;
}

}  // namespace simdgen::ilgen
