/*
 * Works out how wide and how aligned a value is and where its members lie, and prints layouts for
 * debugging. The base class has no virtual methods: it switches on the kind and casts down to the
 * derived class. Width and alignment come either from LLVM's kept extent or from a recursive rule
 * over the members, whose result stays cached until a setter clears it. Layouts point to their
 * members without owning them, and a sequence needs its element and bounds before its figures are
 * asked for.
 */
#include "ILGen/Type/DataLayout.h"

#include "ILGen/Constant/GenConstant.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"
#include "simdgen/Backend/Debug.h"

using llvm::cast;
using llvm::dyn_cast;

namespace simdgen::ilgen {

int64_t detail::getIndexInteger(const VALUE* index) { return constant::getAsInteger(index); }

bool DataLayout::isFunctionPointer() const {
  // The cast picks the derived method of the same name; a call on `this` would recurse for ever.
  // PointerLayout::classof looks only at the data type, so a scalar of pointer type must be built
  // as a PointerLayout.
  const auto* pointer = dyn_cast<PointerLayout>(this);
  return pointer && pointer->isFunctionPointer();
}

bool DataLayout::isVoidPointer() const {
  const auto* pointer = dyn_cast<PointerLayout>(this);
  return pointer && pointer->isVoidPointer();
}

uint64_t DataLayout::getRuleByteWidth() const {
  switch (Kind) {
    // The division truncates, so a data type narrower than 8 bits would come out as 0 bytes unless
    // LLVM's extent is kept.
    case DLK_Scalar: return getScalarDataType().width() / 8;
    case DLK_Composite: {
      const auto& composite = cast<CompositeLayout>(*this);
      const unsigned n = composite.size();
      // The offset past the last member includes the tail padding: { i32, i8 } ends its members at
      // 5 and gives 8.
      return n == 0 ? 0 : composite.getElementOffset(n);
    }
    case DLK_Sequence: return getNumElements() * getElementLayout().getByteWidth();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

uint32_t DataLayout::getRuleAlign() const {
  switch (Kind) {
    case DLK_Scalar: return uint32_t(getByteWidth());
    case DLK_Composite: return cast<CompositeLayout>(*this).getElementAlign(cast<CompositeLayout>(*this).size());
    case DLK_Sequence: return getElementLayout().getIncoporatedAlign();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

uint64_t DataLayout::getByteWidth() const {
  if (KeepsIRExtent) return Extent.AllocSize;
  // The cache is cleared only on the layout that changes, not on those that contain it. A member
  // must therefore be complete before an enclosing layout is asked for its width or alignment.
  if (!RuleWidth) RuleWidth = getRuleByteWidth();
  return *RuleWidth;
}

uint32_t DataLayout::getIncoporatedAlign() const {
  if (KeepsIRExtent) return Extent.Align;
  if (!RuleAlign) RuleAlign = getRuleAlign();
  return *RuleAlign;
}

uint64_t DataLayout::getNumElements() const {
  switch (Kind) {
    case DLK_Scalar: return 0;
    case DLK_Composite: return cast<CompositeLayout>(*this).size();
    case DLK_Sequence: return cast<SequenceLayout>(*this).size();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

// A pointer counts as one scalar and its pointee is not entered. { i32, [3 x float] } gives 1 + 3
// * 1 = 4, where getNumElements gives 2.
uint64_t DataLayout::getNumIncorporatedElements() const {
  switch (Kind) {
    case DLK_Scalar: return 1;
    case DLK_Composite: {
      uint64_t sum = 0;
      for (unsigned i = 0, n = cast<CompositeLayout>(*this).size(); i != n; ++i)
        sum += getCompositeElement(i).getNumIncorporatedElements();
      return sum;
    }
    case DLK_Sequence: return getNumElements() * getElementLayout().getNumIncorporatedElements();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

DataType DataLayout::getIndexDataType() const {
  switch (Kind) {
    case DLK_Scalar:
      if (isPointer()) return DataType::signed64();
      SIMDGEN_INTERNAL_ERROR("Layout must not have index");
    case DLK_Composite: return DataType::signed32();
    case DLK_Sequence: return DataType::signed64();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

// The index is taken as a signed 64-bit number: an LLVM address may step back from its pointer.
int64_t DataLayout::getOffset(int64_t idx) const {
  switch (Kind) {
    case DLK_Scalar: {
      if (!isPointer()) {
        SIMDGEN_ASSERT(idx == 0);
        return 0;
      }
      // A void pointer steps over bytes, as the back end's queries take it for a pointer to bytes.
      const DataLayout* pointee = getPointeeLayout();
      // With a pointee of 4 bytes, index -2 gives -8; for a void pointer it gives -2. A function
      // pointer must not come here, since asking for its pointee fails an assertion.
      return pointee ? idx * int64_t(pointee->getByteWidth()) : idx;
    }
    // Index size() is accepted too and gives the end of the composite.
    case DLK_Composite: return cast<CompositeLayout>(*this).getElementOffset(unsigned(idx));
    case DLK_Sequence: return idx * int64_t(getElementLayout().getByteWidth());
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

bool DataLayout::isInBound(int64_t idx) const {
  switch (Kind) {
    case DLK_Scalar: return isPointer();
    // A negative index turns into a huge unsigned number, so this one comparison rejects it as
    // well.
    case DLK_Composite: return uint64_t(idx) < getNumElements();
    case DLK_Sequence: {
      const auto& sequence = cast<SequenceLayout>(*this);
      const uint64_t lower = constant::getAsInteger(sequence.getLowerBound());
      const uint64_t upper = constant::getAsInteger(sequence.getUpperBound());
      // Both bounds belong to the range: with 0 and 9, index 9 is inside, while 10 and -1 are
      // outside.
      return lower <= uint64_t(idx) && uint64_t(idx) <= upper;
    }
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

// Nothing asks it of a sequence; an array of no elements has none.
bool DataLayout::hasElement() const {
  switch (Kind) {
    case DLK_Scalar: return false;
    case DLK_Composite:
    case DLK_Sequence: return getNumElements() != 0;
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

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

const DataLayout& DataLayout::getElementLayout() const {
  SIMDGEN_ASSERT(isSequence());
  return cast<SequenceLayout>(this)->getElementLayout();
}

const char* DataLayout::getName() const {
  switch (Kind) {
    case DLK_Scalar: return "scalar";
    case DLK_Composite: return "composite";
    case DLK_Sequence: return "sequence";
  }
  SIMDGEN_INTERNAL_ERROR("Unknown DataLayout kind.");
}

static void writeAddress(llvm::raw_ostream& out, const void* object) {
  out << "0x" << llvm::format("%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
}

std::string DataLayout::getString() const {
  std::string text;
  llvm::raw_string_ostream out(text);
  // Pointers are of scalar kind, so they have to be told apart before the switch, which would
  // print only their data type.
  if (const auto* pointer = dyn_cast<PointerLayout>(this)) {
    // A pointee is not expanded: it may lead back here.
    if (pointer->isFunction()) {
      out << "fn*";
    } else if (pointer->isVoidPointer()) {
      out << "void*";
    } else {
      // Only the pointee's kind and address are written. The address has the same form as in the
      // first line of dumpInternal, so the two can be matched in a dump.
      out << getPointeeLayout()->getName() << '(';
      writeAddress(out, getPointeeLayout());
      out << ")*";
    }
    return out.str();
  }
  switch (Kind) {
    case DLK_Scalar: out << dtypeString(getScalarDataType()); break;
    case DLK_Composite: {
      const auto& composite = cast<CompositeLayout>(*this);
      if (composite.isPacked()) out << '<';
      out << "{ ";
      for (unsigned i = 0; i != composite.size(); ++i) out << (i ? ", " : "") << composite.getElement(i).getString();
      out << " }";
      if (composite.isPacked()) out << '>';
      break;
    }
    case DLK_Sequence: {
      const auto& sequence = cast<SequenceLayout>(*this);
      // An array of ten reads "[ 10(0:9) x ... ]". Bounds are printed as unsigned, so an upper
      // bound of -1 shows as 18446744073709551615.
      out << "[ " << sequence.size() << '(' << uint64_t(constant::getAsInteger(sequence.getLowerBound())) << ':'
          << uint64_t(constant::getAsInteger(sequence.getUpperBound())) << ')' << " x "
          << sequence.getElementLayout().getString() << " ]";
      break;
    }
  }
  return out.str();
}

void DataLayout::dumpInternal(unsigned indent) const {
  llvm::raw_ostream& out = indentedDbgs(indent) << getName() << "-layout(";
  writeAddress(out, this);
  out << ")\n";
  // Asking for the width runs the rule and fills the cache, so a layout must have its members set
  // before it is dumped.
  indentedDbgs(indent + 2) << "size: " << getByteWidth() << " bytes\n";
  const unsigned k = indent + 2;
  switch (Kind) {
    case DLK_Scalar:
      indentedDbgs(k) << "dtype: " << dtypeString(getScalarDataType()) << '\n';
      if (isPointer()) indentedDbgs(k) << getString() << '\n';
      break;
    case DLK_Composite: {
      const auto& composite = cast<CompositeLayout>(*this);
      indentedDbgs(k) << "num-elems: " << composite.size() << '\n';
      for (unsigned i = 0; i != composite.size(); ++i) {
        // Members are numbered from 1 here, so elem1 is the member at index 0.
        indentedDbgs(k) << "[ elem" << i + 1 << ": " << "offset: " << composite.getElementOffset(i) << ", "
                        << "align: " << composite.getElementAlign(i) << " ]\n";
        indentedDbgs(k + 2) << composite.getElement(i).getString() << '\n';
      }
      break;
    }
    case DLK_Sequence: {
      const auto& sequence = cast<SequenceLayout>(*this);
      indentedDbgs(k + 2) << "[ lower: " << uint64_t(constant::getAsInteger(sequence.getLowerBound())) << ", "
                          << "upper: " << uint64_t(constant::getAsInteger(sequence.getUpperBound())) << " ]\n";
      indentedDbgs(k + 4) << sequence.getElementLayout().getString() << '\n';
      break;
    }
  }
}

void DataLayoutDeleter::operator()(DataLayout* layout) const {
  // A pointer also passes the ScalarLayout test, so it must be tried first to be deleted as its
  // own type. Deleting a composite or a sequence leaves its members alone, as it holds only their
  // addresses.
  if (auto* pointer = dyn_cast<PointerLayout>(layout))
    delete pointer;
  else if (auto* scalar = dyn_cast<ScalarLayout>(layout))
    delete scalar;
  else if (auto* composite = dyn_cast<CompositeLayout>(layout))
    delete composite;
  else
    delete cast<SequenceLayout>(layout);
}

const DataLayout* PointerLayout::getPointedLayout() const {
  SIMDGEN_ASSERT(!Function);
  return PointTo;
}

// A pointer built without a pointee counts as a void pointer until this is called, which may
// happen once. The cached figures can stay, because a pointer's width does not depend on its
// pointee.
void PointerLayout::setPointTo(const DataLayout* pointee) {
  SIMDGEN_ASSERT(!PointTo);
  SIMDGEN_ASSERT(pointee);
  SIMDGEN_ASSERT(!Function);
  PointTo = pointee;
}

const DataLayout& CompositeLayout::getElement(unsigned i) const {
  SIMDGEN_ASSERT(isInBound(i));
  return *Elems[i];
}

void CompositeLayout::setElement(unsigned index, const DataLayout& member) {
  SIMDGEN_ASSERT(index < Elems.size());
  // Slots reserved by the constructor start as null, so each must be filled before widths,
  // alignments or text are asked for.
  Elems[index] = &member;
  forgetRuleFigures();
}

uint32_t CompositeLayout::getElementAlign(unsigned i) const {
  SIMDGEN_ASSERT(i <= getNumElements());
  // This holds for i = size() too, so a packed composite has neither gaps between members nor tail
  // padding.
  if (Packed) return 1;
  if (i < size()) return Elems[i]->getIncoporatedAlign();
  // An empty composite that is not packed has alignment 0, which getPaddingSize must handle; one
  // with members has at least 1, even if they are all empty structures.
  uint32_t align = size() == 0 ? 0 : 1;
  for (const DataLayout* member : Elems) align = std::max(align, member->getIncoporatedAlign());
  return align;
}

// A member of no alignment (an empty structure) asks for no padding, where the rule would divide by zero.
uint64_t CompositeLayout::getPaddingSize(unsigned nextidx, uint64_t off) const {
  SIMDGEN_ASSERT(0 < nextidx);
  SIMDGEN_ASSERT(nextidx <= getNumElements());
  const uint64_t a = getElementAlign(nextidx);
  // With alignment 4, offset 5 gives (4 - 1) % 4 = 3. The outer remainder turns the 4 that offset
  // 8 would give into 0.
  return a == 0 ? 0 : (a - off % a) % a;
}

// Takes the offset where member i starts and returns where the next one starts, or the padded end
// after the last member.
uint64_t CompositeLayout::getElementEnd(unsigned i, uint64_t off) const {
  const uint64_t end = off + Elems[i]->getByteWidth();
  return end + getPaddingSize(i + 1, end);
}

// Index size() stands for the end of the composite, its byte width.
uint64_t CompositeLayout::getElementOffset(unsigned i) const {
  SIMDGEN_ASSERT(i <= getNumElements());
  // This must come before the lookup below, since IROffsets holds one entry for each member and
  // none for the end.
  if (i == size() && keepsIRExtent()) return getByteWidth();
  if (!IROffsets.empty()) return IROffsets[i];
  uint64_t offset = 0;
  // The offsets are summed from the first member on each call: { i8, i32, i16 } gives 0, 4 and 8,
  // and 12 for the end.
  for (unsigned k = 0; k != i; ++k) offset = getElementEnd(k, offset);
  return offset;
}

void CompositeLayout::keepIROffsets(llvm::ArrayRef<uint64_t> offsets) {
  SIMDGEN_ASSERT(offsets.size() == size());
  IROffsets.assign(offsets.begin(), offsets.end());
  // Kept offsets need LLVM's extent as well; without it, index size() would read past the end of
  // IROffsets.
  keepIRExtent();
}

uint64_t SequenceLayout::size() const {
  // Bounds are inclusive, so 0 and 9 give 10. The unsigned arithmetic wraps, so 0 and -1 give 0,
  // an array without elements.
  return uint64_t(constant::getAsInteger(Upper)) - uint64_t(constant::getAsInteger(Lower)) + 1;
}

void SequenceLayout::setElement(const DataLayout* elem) {
  SIMDGEN_ASSERT(Elem == nullptr);
  SIMDGEN_ASSERT(elem != nullptr);
  Elem = elem;
  forgetRuleFigures();
}

// Bounds are set together and only once. They must be constants because the size, the bound check
// and the printed text read them as integers.
void SequenceLayout::setBound(VALUE* lower, VALUE* upper) {
  SIMDGEN_ASSERT(Lower == NULL && Upper == NULL);
  SIMDGEN_ASSERT(lower != NULL);
  SIMDGEN_ASSERT(isConstantValue(lower));
  SIMDGEN_ASSERT(upper != NULL);
  SIMDGEN_ASSERT(isConstantValue(upper));
  Lower = lower;
  Upper = upper;
  forgetRuleFigures();
}

// Counts directly nested arrays, so [2 x [3 x i32]] gives 2. An array inside a structure element
// is not counted, and the element must already be set.
unsigned SequenceLayout::getNumDimensions() const {
  unsigned dimensions = 1;
  for (const auto* inner = dyn_cast<SequenceLayout>(Elem); inner; inner = dyn_cast<SequenceLayout>(inner->Elem))
    ++dimensions;
  return dimensions;
}

// Stops at the first element that is not a sequence, the same place where getNumDimensions stops
// counting, so the two describe the same nest of arrays.
const DataLayout& SequenceLayout::getInnermostElementLayout() const {
  const DataLayout* elem = Elem;
  while (const auto* inner = dyn_cast<SequenceLayout>(elem)) elem = inner->Elem;
  return *elem;
}

}  // namespace simdgen::ilgen
