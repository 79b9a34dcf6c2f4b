/*
 * Holds a converted LLVM value as IL values: one slot for a scalar, one per member for a structure
 * of scalars, one per 64-bit word for a wide integer. A wide integer keeps its highest word in
 * slot 0, while its layout and its pieces in memory run from the lowest up, so setMemoryValues and
 * unpackToWords reverse the order as they cross between the two forms. A wide constant carries its
 * LLVM form beside its words until a slot is written by index. InstructionResults takes over
 * finished values and finds them again by their LLVM value.
 */
#include "ILGen/ValueRef.h"

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/Constants.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

static option::internal<bool> DumpInstResult("dump-inst-result", llvm::cl::desc("Dump instruction results"));

ValueRef::ValueRef(ValueKind kind, const DataLayout* layout) : Kind(kind), Layout(layout) {
  SIMDGEN_ASSERT(Layout->isComposite());
}

void ValueRef::anchor() {}

ValueRef::~ValueRef() = default;

// The source keeps its kind but loses its slots and constant, so a moved-from structure or wide
// integer reports zero values. Its layout is cleared too, whereas a scalar source keeps its
// layout.
ValueRef::ValueRef(ValueRef&& other) noexcept
    : Kind(other.Kind), Layout(other.Layout), Constant(other.Constant), Values(std::move(other.Values)) {
  if (other.isMultiValue()) other.Layout = nullptr;
  other.Constant = nullptr;
  other.Values.clear();
}

ValueRef& ValueRef::operator=(ValueRef&& other) noexcept {
  // Without this test a self-move would end by clearing the object's own slots and constant.
  if (this == &other) return *this;
  Kind = other.Kind;
  Layout = other.Layout;
  Constant = other.Constant;
  Values = std::move(other.Values);
  if (other.isMultiValue()) other.Layout = nullptr;
  other.Constant = nullptr;
  other.Values.clear();
  return *this;
}

// The base is moved first and the kind checked afterwards on the new object, since the move leaves
// Kind as it was. A mismatch is an internal error that reports kindName.
ValueRef::ValueRef(ValueKind kind, const char* kindName, ValueRef&& other) : ValueRef(std::move(other)) {
  if (Kind != kind) SIMDGEN_INTERNAL_ERROR(kindName);
}

// Unlike the constructor above, this checks the kind before anything moves, so a mismatch is
// reported while both values are still whole.
ValueRef& ValueRef::take(ValueKind kind, const char* kindName, ValueRef&& other) {
  if (other.Kind != kind) SIMDGEN_INTERNAL_ERROR(kindName);
  return *this = std::move(other);
}

// Call this after the slots are filled: setValue with an index resets Constant, so a later write
// would lose it.
void ValueRef::initExtendConst(const llvm::ConstantInt& constant) {
  SIMDGEN_ASSERT(Kind == VRK_Composite || Kind == VRK_BigInt);
  Constant = &constant;
}

// The slots start as null, and the caller has to fill each one before the value is used.
void ValueRef::initMultiValue(unsigned count) {
  SIMDGEN_ASSERT(isMultiValue());
  Values.assign(count, nullptr);
}

// An integer with a composite layout becomes a BigIntValue and any other composite a
// CompositeValue, whose constructor refuses arrays and nested structures. Each temporary has its
// slot's type, so the top word of a signed wide integer gets a signed one.
ValueRef ValueRef::createTemps(const DataLayout& layout) {
  if (layout.isScalar()) return ScalarValue(GraphBuilder::createTemp(layout.getScalarDataType()));
  ValueRef value = layout.getType()->isIntegerTy() ? ValueRef(BigIntValue(layout)) : ValueRef(CompositeValue(layout));
  for (unsigned i = 0; i != value.getNumValues(); ++i)
    value.setValue(i, GraphBuilder::createTemp(value.getElementDType(i)));
  return value;
}

// The table is indexed by the kind's number, so its order has to follow the enumerators.
const char* ValueRef::getKindString(uint32_t kind) {
  static const char* const names[] = {"unknown", "scalar", "composite", "bigint", "end"};
  if (kind > VRK_End) SIMDGEN_INTERNAL_ERROR("Uknown kind");
  return names[kind];
}

// Mirrors a slot index into a layout index, because slots run from the highest down and layout
// elements from the lowest up: with three slots, slot 0 gives element 2. The subtraction is
// unsigned, so an index past the last slot wraps to a huge number and fails the check.
unsigned ValueRef::getLayoutIndex(unsigned i) const {
  const unsigned idx = getNumValues() - i - 1;
  SIMDGEN_ASSERT(idx < Layout->getNumElements());
  return idx;
}

unsigned ValueRef::getNumValues() const {
  switch (Kind) {
    case VRK_Scalar: return 1;
    case VRK_Composite:
    case VRK_BigInt: return Values.size();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown value kind");
}

// A wide integer counts in whole words, which can exceed the width of its type: an i96 has a store
// size of 12 bytes, takes two words and reports 128.
unsigned ValueRef::getWholeWidth() const {
  switch (Kind) {
    case VRK_Scalar: return getScalarDType().width();
    case VRK_Composite: return Layout->getBitWidth();
    case VRK_BigInt: return BigIntValue::WordBits * getNumValues();
  }
  SIMDGEN_INTERNAL_ERROR("Unknown value kind");
}

unsigned ValueRef::getSingleWidth() const {
  SIMDGEN_ASSERT(hasSingleKind());
  return getWholeWidth();
}

const llvm::ConstantInt& ValueRef::getConstant() const {
  SIMDGEN_ASSERT(isExtendConstant());
  return *Constant;
}

VALUE* ValueRef::getValue() const {
  SIMDGEN_ASSERT(Kind == VRK_Scalar);
  return Values[0];
}

void ValueRef::setValue(VALUE* value) {
  SIMDGEN_ASSERT(Kind == VRK_Scalar);
  Values[0] = value;
}

// A scalar has element 0 only.
static void checkElement(const ValueRef& value, unsigned i) {
  if (value.getKind() == ValueRef::VRK_Scalar) return SIMDGEN_ASSERT(i == 0);
  SIMDGEN_ASSERT(value.isMultiValue());
  SIMDGEN_ASSERT(i < value.getNumElements());
}

VALUE* const& ValueRef::getElement(unsigned i) const {
  checkElement(*this, i);
  return Values[i];
}

VALUE*& ValueRef::getElement(unsigned i) {
  checkElement(*this, i);
  return Values[i];
}

VALUE* ValueRef::getValue(unsigned i) const { return getElement(i); }

// Drops the constant along with the old slot, because the words may no longer spell its value.
void ValueRef::setValue(unsigned i, VALUE* value) {
  getElement(i) = value;
  Constant = nullptr;
}

void ValueRef::setValues(llvm::ArrayRef<VALUE*> values, unsigned start) {
  for (VALUE* value : values) setValue(start++, value);
}

// In a wide integer only slot 0 can be signed, and it is so when the last, highest element of the
// layout is. A signed i128 thus has a signed word 0 and an unsigned word 1.
DataType ValueRef::getElementDType(unsigned i) const {
  SIMDGEN_ASSERT(i < getNumValues());
  if (Kind == VRK_Scalar) return getScalarDType();
  if (Kind == VRK_Composite) return Layout->getCompositeElement(i).getScalarDataType();
  const bool isSigned = Layout->getCompositeElement(Layout->getNumElements() - 1).getScalarDataType().isSigned();
  return DataType::makeInteger(BigIntValue::WordBits, isSigned && i == 0);
}

ValueRef ValueRef::clone() const {
  if (Kind != VRK_Scalar && Kind != VRK_Composite && Kind != VRK_BigInt) SIMDGEN_INTERNAL_ERROR("Unknown value kind");
  return *this;
}

// Gives every slot a fresh temporary like the old one. No assignment is made here, so the contents
// have to be copied separately, for which emitCopy serves. A constant's LLVM form does not
// survive, since setValue clears it.
ValueRef ValueRef::cloneDeep(GraphBuilder& builder) const {
  ValueRef copy = clone();
  for (unsigned i = 0; i != getNumValues(); ++i) copy.setValue(i, builder.createTempLike(Values[i]));
  return copy;
}

void ValueRef::emitCopy(ILBuilder& builder, const ValueRef& dest, const ValueRef& src) {
  // A wide constant holds its words as well, and is copied by them.
  SIMDGEN_ASSERT(dest.getKind() == src.getKind());
  // A constant that has only its LLVM form has no slots to copy.
  auto hasSlots = [](const ValueRef& value) { return !value.isExtendConstant() || value.isMultiValue(); };
  SIMDGEN_ASSERT_AS(hasSlots(dest) && hasSlots(src), "!dest.isExtendConstant() && !src.isExtendConstant()");
  SIMDGEN_ASSERT(dest.getNumElements() == src.getNumElements());
  // zip stops at the shorter list, so unequal counts would leave slots uncopied; the check above
  // rules that out. Each source is converted to the type of its destination slot.
  for (auto [to, from] : llvm::zip(dest.Values, src.Values))
    builder.insertOperation(builder.createAssign(to, builder.convertToDType(getValueDTYPE(to), from)));
}

// A structure prints as "{ a, b }" and a wide integer as "<{ a, b }>", highest word first.
std::string ValueRef::getString() const {
  if (Kind == VRK_Scalar) return valueString(getValue());
  if (Kind != VRK_Composite && Kind != VRK_BigInt) SIMDGEN_INTERNAL_ERROR("Reach unreachable code!!");
  std::string text = "{ ";
  for (unsigned i = 0; i != getNumValues(); ++i) text += (i ? ", " : "") + valueString(Values[i]);
  text += " }";
  return Kind == VRK_BigInt ? "<" + text + ">" : text;
}

void ValueRef::dump(unsigned indent) const {
  indentedDbgs(indent) << "layout: " << (Layout ? Layout->getString() : "null") << '\n';
  indentedDbgs(indent) << getString() << '\n';
}

// Slots follow the member order of the structure, without the reversal of wide integers. A single
// array, nested structure or other composite member makes the whole type unsupported, while a
// structure without members passes with no slots.
CompositeValue::CompositeValue(const DataLayout& layout) : ValueRef(VRK_Composite, &layout, 0) {
  bool flat = layout.getType()->isStructTy();
  for (unsigned i = 0; flat && i != layout.getNumElements(); ++i) flat = layout.getCompositeElement(i).isScalar();
  if (!flat) reportUnsupportedType(*layout.getType(), "An aggregate value must be a structure of scalars.");
  initMultiValue(layout.getNumElements());
}

// The number of words comes from the store size, rounded up: an i72 is stored in 9 bytes, or 72
// bits, and takes two words.
BigIntValue::BigIntValue(const DataLayout& layout) : ValueRef(VRK_BigInt, &layout, 0) {
  SIMDGEN_ASSERT(Layout->isComposite());
  initMultiValue(llvm::divideCeil(8 * layout.getStoreSize(), WordBits));
}

BigIntValue::BigIntValue(const DataLayout& layout, const llvm::ConstantInt& value) : BigIntValue(layout) {
  SIMDGEN_ASSERT(value.getValue().getNumWords() == getNumWords());
  // APInt keeps its lowest word first, so the loop reads from the end: for the i128 constant 1 the
  // raw words are 1 and 0, and slot 0 gets 0 while slot 1 gets 1.
  const uint64_t* words = value.getValue().getRawData();
  for (unsigned i = 0; i != getNumWords(); ++i)
    Values[i] = constant::emitInteger(getElementDType(i), words[getNumWords() - 1 - i]);
  initExtendConst(value);
}

// Every word but the top one is a member of its own; the top word gathers the members narrower than a word.
void BigIntValue::setMemoryValues(ILBuilder& builder, llvm::ArrayRef<VALUE*> members) {
  // The members come in memory order, lowest first. With members of 64, 32 and 16 bits,
  // packTopValue joins the last two into slot 0 and sets used to 2, and the 64-bit member follows
  // as slot 1.
  const llvm::SmallVector<VALUE*, 4> highestFirst(members.rbegin(), members.rend());
  unsigned used = 0;
  llvm::SmallVector<VALUE*, 4> words{packTopValue(builder, highestFirst, used)};
  words.append(highestFirst.begin() + used, highestFirst.end());
  SIMDGEN_ASSERT_AS(words.size() == getNumElements(), "initvals.size() == getNumElements()");
  setValues(words);
}

// The highest members come first. A top word that is one member stays that member.
VALUE* BigIntValue::packTopValue(ILBuilder& builder, llvm::ArrayRef<VALUE*> highestFirst, unsigned& used) const {
  used = 1;
  if (highestFirst.size() == 1) return highestFirst.front();
  // Counts the members below a full word from the top down. They stop at the first whole word,
  // which has a slot of its own.
  unsigned narrow = 0;
  while (narrow != highestFirst.size() && getValueWidth(highestFirst[narrow]) < WordBits) ++narrow;
  if (narrow == 0) return highestFirst.front();

  const DataType word = getElementDType(0);
  const IntegerOps ops(builder);
  // Only the highest member is extended in the word's own type; those below are zero-extended, or
  // a set top bit in one of them would overwrite the bits already gathered. From a 16-bit 1 and a
  // 32-bit 2 comes 1 shifted left by 32, or 2: 0x100000002.
  VALUE* top = ops.extend(word, highestFirst.front());
  for (VALUE* member : highestFirst.slice(1, narrow - 1))
    top = ops.emitOr(word, ops.emitShiftLeft(word, top, constant::emitSigned32(getValueWidth(member))),
                     ops.zeroExt(word, member));
  used = narrow;
  return top;
}

// The reverse of setMemoryValues: returns the members in memory order, lowest first. A constant is
// cut from its LLVM form instead of from its slots.
llvm::SmallVector<VALUE*, 4> BigIntValue::unpackToWords(ILBuilder& builder) const {
  llvm::SmallVector<VALUE*, 4> members;
  if (isExtendConstant()) {
    unpackConstant(builder, members, getConstant());
    return members;
  }
  // Takes all words but slot 0, from the lowest up. The top word has to come last, as its members
  // lie highest.
  members.append(Values.rbegin(), std::prev(Values.rend()));
  // A signed top word over narrower members is split as well: whole, it would not fit the first of them.
  const DataLayout& topMember = Layout->getCompositeElement(Layout->getNumElements() - 1);
  if (needsZeroPadding() || topMember.getBitWidth() < WordBits)
    unpackValue(builder, members, *Layout, Values[0]);
  else
    members.push_back(Values[0]);
  return members;
}

// Joins pieces given lowest first: 16-bit pieces 0x5678 and 0x1234 make 0x12345678. There must be
// at least one piece, since word starts as null. The work is done in unsigned types so that no
// piece's sign spreads into those above it, and the final conversion brings in the wanted type.
VALUE* packValue(ILBuilder& builder, DataType type, llvm::ArrayRef<VALUE*> pieces) {
  const DataType bits = makeUnsigned(type.width());
  VALUE* word = nullptr;
  unsigned shift = 0;
  for (VALUE* piece : pieces) {
    VALUE* widened = builder.convertToDType(bits, builder.asUnsigned(piece));
    word = word ? builder.emitOr(bits, word, builder.emitShiftLeft(bits, widened, constant::emitSigned32(shift)))
                : widened;
    shift += getValueWidth(piece);
  }
  return builder.convertToDType(type, word);
}

void unpackValue(ILBuilder& builder, llvm::SmallVectorImpl<VALUE*>& out, const DataLayout& layout, VALUE* value) {
  SIMDGEN_ASSERT(layout.isComposite());
  const DataType shiftType = builder.getTypeConverter().getIntegerLayout(BigIntValue::WordBits).getScalarDataType();
  const IntegerOps ops(builder);
  unsigned shift = 0;
  for (unsigned i = 0; i != layout.getNumElements(); ++i) {
    const DataLayout& member = layout.getCompositeElement(i);
    // Whole words are not part of the value, which holds only the narrower members, so they are
    // skipped without advancing the shift. With members of 64, 32 and 16 bits, the 32-bit one is
    // taken at shift 0 and the 16-bit one at shift 32.
    if (member.getBitWidth() >= BigIntValue::WordBits) continue;
    const DataType type = member.getScalarDataType();
    out.push_back(shift == 0 ? ops.convertIfNeeded(type, value)
                             : ops.emitShiftRightLogical(type, value, constant::emitInteger(shiftType, shift)));
    shift += member.getBitWidth();
  }
}

// The first member takes the lowest bits. The pieces may cover more than the constant's width (a 24-bit integer in
// 16-bit pieces) and the layout more than the pieces (padding after them): the constant is extended to the pieces'
// width, by the signedness of the top word, as a stored value would be.
void unpackConstant(ILBuilder& builder, llvm::SmallVectorImpl<VALUE*>& out, const llvm::ConstantInt& cons) {
  SIMDGEN_ASSERT_AS(llvm::isa<llvm::ConstantInt>(&cons), "llvm::isa<llvm::ConstantInt>(cons)");
  const DataLayout& layout = builder.getTypeConverter().getLayout(cons.getType());
  unsigned width = 0;
  for (unsigned i = 0; i != layout.getNumElements(); ++i) width += layout.getCompositeElement(i).getBitWidth();
  const bool signedTop = layout.getCompositeElement(layout.getNumElements() - 1).getScalarDataType().isSigned();
  const llvm::APInt bits = signedTop ? cons.getValue().sextOrTrunc(width) : cons.getValue().zextOrTrunc(width);
  unsigned remain = width;
  for (unsigned i = 0; i != layout.getNumElements(); ++i) {
    const DataType type = layout.getCompositeElement(i).getScalarDataType();
    // getHiBits shifts the bits not yet taken down to the bottom, and trunc keeps the lowest of
    // them. For an i96 of 2^64 + 5 in pieces of 64 and 32 bits, the first round yields 5 and the
    // second, with remain at 32, yields 1.
    out.push_back(constant::emitAPInt(type, bits.getHiBits(remain).trunc(type.width())));
    remain -= type.width();
  }
  SIMDGEN_ASSERT(remain == 0);
}

// The value must have been registered: a failed lookup has no entry to dereference.
const ValueRef& InstructionResults::getResult(const llvm::Value* val) const {
  SIMDGEN_ASSERT(hasResult(val));
  return *ValueMap.find(val)->second;
}

const ValueRef& InstructionResults::at(const llvm::Value* val) const {
  SIMDGEN_ASSERT(hasResult(val));
  return getResult(val);
}

// The map only points at the result and does not own it, so the object has to stay at its address
// as long as the map is used. A value can be registered once only.
void InstructionResults::registerMap(const llvm::Value* val, ValueRef* info) {
  SIMDGEN_ASSERT(info);
  SIMDGEN_ASSERT(!hasResult(val));
  ValueMap[val] = info;
}

namespace {

template <typename Kind>
void record(InstructionResults& results, std::vector<std::unique_ptr<Kind>>& list, const llvm::Value* val,
            ValueRef&& value) {
  // Each result has its own heap allocation, so the pointer in the map stays valid when the list
  // grows and moves its elements. The pointer is registered before ownership passes to the list,
  // which leaves owned null.
  auto owned = std::make_unique<Kind>(std::move(value));
  results.registerMap(val, owned.get());
  list.push_back(std::move(owned));
}

}  // namespace

void InstructionResults::addResult(const llvm::Value* val, ValueRef value) {
  // Has to print before the switch, which moves the value away and would leave no slots to show.
  if (DumpInstResult) SIMDGEN_DEBUG(indentedDbgs(2) << "Result " << value.getString() << '\n');
  switch (value.getKind()) {
    case ValueRef::VRK_Scalar: return record(*this, ScalarResults, val, std::move(value));
    case ValueRef::VRK_Composite: return record(*this, CompositeResults, val, std::move(value));
    case ValueRef::VRK_BigInt: return record(*this, BigIntResults, val, std::move(value));
  }
}

}  // namespace simdgen::ilgen
