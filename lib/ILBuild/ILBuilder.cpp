// ILBuilder: the insertion point, block groups and conversions.

#include "simdgen/ILBuild/ILBuilder.h"

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "simdgen/Backend/Error.h"

namespace simdgen {

ilgen::TypeConverter& ILBuilder::getTypeConverter() const { return F.getTypeConverter(); }
ilgen::ConstantStorage& ILBuilder::getConstantStorage() const { return F.getConstantStorage(); }

// Clearing InsertBefore is what makes insert append from here on; a statement left over from an
// earlier position would otherwise still attract new ones. The builder is returned so that calls
// can be chained.
ILBuilder& ILBuilder::setInsertAtBlockEnd(BBLOCK* block) {
  setCurrent(block);
  InsertBefore = nullptr;
  return *this;
}

// The block is taken from the statement itself, so the current block and InsertBefore cannot
// disagree.
void ILBuilder::setInsertBeforeStat(STAT* stat) {
  setCurrent(getStatBlock(stat));
  InsertBefore = stat;
}

// An empty block has no statement to insert before, so its start is the same place as its end.
void ILBuilder::setInsertAtBlockStart(BBLOCK* block) {
  if (STAT* first = getFirstStat(block))
    setInsertBeforeStat(first);
  else
    setInsertAtBlockEnd(block);
}

STAT* ILBuilder::insert(STAT* stat) {
  // A statement placed before an existing one cannot end up behind the terminator, so the
  // terminator is checked for appending only.
  if (InsertBefore) return insertStat(stat, InsertBefore);
  SIMDGEN_ASSERT(!hasTerminator());
  return appendStat(stat);
}

// The block joins the current block group, but the insertion point stays where it was; the caller
// moves it.
BBLOCK* ILBuilder::createBlock() {
  BBLOCK* block = createBBlock();
  F.getCurrentExtendBlock().appendBlock(block);
  return block;
}

void ILBuilder::continueInNewBlock() {
  BBLOCK* block = createBlock();
  // The edge starts at the current block, so it has to be made before the insertion point moves
  // into the new one.
  pushEdgeFromCurrent(block);
  setInsertAtBlockEnd(block);
}

// One llvm block may be lowered to a group of several blocks. The edge therefore leaves from the
// exiting block of the current group and arrives at the entry block of BB's group. The builder
// moves to the exiting block for this, because pushEdgeFromCurrent takes its source from the
// current block.
void ILBuilder::addEdgeToBlock(const llvm::BasicBlock& BB) {
  BBLOCK* remembered = getCurrent();
  setInsertAtBlockEnd(F.getCurrentExtendBlock().getExiting());
  pushEdgeFromCurrent(F.getExtendBlock(BB).getEntry());
  setInsertAtBlockEnd(remembered);
}

// The mirror of addEdgeToBlock: the current group's entry is the target, and the source is the
// exiting block of BB's group.
void ILBuilder::addEdgeFromBlock(const llvm::BasicBlock& BB) {
  BBLOCK* remembered = getCurrent();
  setInsertAtBlockEnd(F.getCurrentExtendBlock().getEntry());
  pushEdgeFrom(F.getExtendBlock(BB).getExiting());
  setInsertAtBlockEnd(remembered);
}

// Edges that addEdgeToBlock makes later leave from this block, so it has to be called while the
// last block of the group is current.
void ILBuilder::setExitingBlock() { F.getCurrentExtendBlock().setExiting(getCurrent()); }

VALUE* ILBuilder::convertValueTo(DataType dt, VALUE* v) {
  // A constant that does not fold (to a complex type, say) goes the way of a temporary rather than vanish.
  if (!isTemporaryValue(v))
    if (VALUE* converted = getConstantStorage().convert(dt, v)) return converted;
  // Widening, narrowing and a change of signedness alike are a CONV; complex and record values have no conversion.
  const DataType vt = getValueDType(v);
  OPER* op = nullptr;
  if (vt.isIntegerLike() && dt.isIntegerLike())
    op = createConvTo(dt, v);
  else if (vt.isIntegerLike() && dt.isFloat())
    op = createILFloatTo(dt, v);
  else if (vt.isFloat() && dt.isIntegerLike())
    op = createFixTo(dt, v);
  else if (vt.isFloat() && dt.isFloat())
    op = createConvTo(dt, v);
  else
    SIMDGEN_INTERNAL_ERROR("Cannot convert!!");
  return emit(op);
}

// A null value and one that already has the type come back unchanged, so no operation is emitted
// for them.
VALUE* ILBuilder::convertToDType(DataType dt, VALUE* v) { return !v || hasDType(v, dt) ? v : convertValueTo(dt, v); }

VALUE* ILBuilder::convertOperandTo(DataType dt, VALUE* v) {
  // A pointer that meets an integer type keeps its pointer type, so that callers have to accept a
  // pair of a pointer and an integer.
  return dt.isIntegerLike() && getValueDType(v).isPointer() ? v : convertToDType(dt, v);
}

// Both references are rewritten, so callers must use a and b after the call and not copies taken
// before. The common type is worked out before either operand changes.
void ILBuilder::unifyOperands(VALUE*& a, VALUE*& b) {
  const DataType common = dtype_common(a->dtype, b->dtype);
  a = convertOperandTo(common, a);
  b = convertOperandTo(common, b);
}

VALUE* ILBuilder::promoteToInt32(VALUE* v) {
  const DataType type = getValueDType(v);
  // Unsigned narrow types become signed as well, which loses nothing: an 8-bit 200 still fits as
  // 200. Values of 32 bits or more, and those that are not integers, pass through.
  return type.isInteger() && type.width() < 32 ? convertToDType(DataType::signed32(), v) : v;
}

VALUE* ILBuilder::asSigned(VALUE* v) {
  const DataType type = getValueDType(v);
  if (type.isSigned()) return v;
  const DataType s = makeSigned(type.width());
  // The width stays the same, so this gives the bits a new reading: an unsigned 8-bit 255 becomes
  // -1.
  return insertOperationAs(s, createSExtTo(s, v));
}

VALUE* ILBuilder::asUnsigned(VALUE* v) {
  const DataType type = getValueDType(v);
  if (type.isPointer() || type.isUnsigned()) return v;
  const DataType u = makeUnsigned(type.width());
  return insertOperationAs(u, createZExtTo(u, v));
}

VALUE* ILBuilder::zeroExt(DataType resty, VALUE* v) {
  const DataType valty = getValueDType(v);
  SIMDGEN_ASSERT(resty.width() >= valty.width() && resty.isInteger());
  // A signed value that already has the target width needs no new bits and is only retyped, so it
  // comes back unsigned whatever the signedness of resty.
  return valty.isSigned(resty.width()) ? asUnsigned(v) : insertOperationAs(resty, createZExtTo(resty, v));
}

VALUE* ILBuilder::signExt(DataType resty, VALUE* v) {
  const DataType valty = getValueDType(v);
  SIMDGEN_ASSERT(resty.width() >= valty.width() && resty.isInteger());
  return valty.isUnsigned(resty.width()) ? asSigned(v) : insertOperationAs(resty, createSExtTo(resty, v));
}

// The signedness of the source picks the extension: an 8-bit pattern 0xFF becomes -1 when signed
// and 255 when unsigned.
VALUE* ILBuilder::extend(DataType dt, VALUE* v) {
  const DataType type = getValueDType(v);
  if (!type.isInteger()) SIMDGEN_INTERNAL_ERROR("Unexpected data type found");
  return type.isSigned() ? signExt(dt, v) : zeroExt(dt, v);
}

// Keeps the low width bits of v and returns them in resty, which may be wider than width. For a
// signed 32-bit -1 with width 1 and a 32-bit resty, the value is retyped as unsigned, masked with
// 1 and comes out as 1. Where resty is exactly width bits wide, the final conversion cuts the
// value and no mask is needed.
VALUE* ILBuilder::truncate(DataType resty, VALUE* v, unsigned width) {
  const DataType valty = getValueDType(v);
  SIMDGEN_ASSERT(valty.isInteger());
  SIMDGEN_ASSERT(valty.width() >= width);
  if (valty.isSigned()) v = asUnsigned(v);
  if (width != resty.width()) v = emitAnd(v->dtype, v, ilgen::constant::emitLowMask(v->dtype, width));
  return convertToDType(resty, v);
}

}  // namespace simdgen
