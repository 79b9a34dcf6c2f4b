#include "ILGen/BigIntOp.h"

#include <algorithm>

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

BigIntEmitter::BigIntEmitter(ILGenFunction& F)
    : F(F), Types(F.getTypeConverter()), Constants(F.getConstantStorage()) {}

ILBuilder& BigIntEmitter::getBuilder() const { return F.getBuilder(); }

namespace {

constexpr unsigned WordBits = BigIntValue::WordBits;
constexpr DataType Word = DTYPE_I64;

// The three shifts of one kind: the kind's own, the one that moves the bits that stay in a word, and the one that
// moves the bits that cross into the next word.
class BigShift {
 public:
  enum Kind { Shl, AShr, LShr };

  BigShift(ILBuilder& B, Kind kind) : B(B), ShiftKind(kind) {}

  Kind getKind() const { return ShiftKind; }
  VALUE* shift(DataType dt, VALUE* value, VALUE* amount) { return apply(Columns::Shift, dt, value, amount); }
  VALUE* innerShift(DataType dt, VALUE* value, VALUE* amount) { return apply(Columns::Inner, dt, value, amount); }
  VALUE* outerShift(DataType dt, VALUE* value, VALUE* amount) { return apply(Columns::Outer, dt, value, amount); }

 private:
  using Operation = VALUE* (ILBuilder::*)(DataType, VALUE*, VALUE*);
  enum class Columns { Shift, Inner, Outer };
  struct Row {
    Kind RowKind;
    Operation Shift, Inner, Outer;
  };
  static constexpr Row Table[] = {
      {Shl, &ILBuilder::emitShiftLeft, &ILBuilder::emitShiftLeft, &ILBuilder::emitShiftRightLogical},
      {AShr, &ILBuilder::emitShiftRightArith, &ILBuilder::emitShiftRightLogical, &ILBuilder::emitShiftLeft},
      {LShr, &ILBuilder::emitShiftRightLogical, &ILBuilder::emitShiftRightLogical, &ILBuilder::emitShiftLeft},
  };

  VALUE* apply(Columns column, DataType dt, VALUE* value, VALUE* amount) {
    for (const Row& row : Table)
      if (row.RowKind == ShiftKind)
        return (B.*(column == Columns::Shift ? row.Shift : column == Columns::Inner ? row.Inner : row.Outer))(dt, value,
                                                                                                              amount);
    SIMDGEN_INTERNAL_ERROR("Unknown shift kind.");
  }

  ILBuilder& B;
  Kind ShiftKind;
};

// The three bitwise operations, word by word.
class BigBitwiseLogic {
 public:
  enum Kind { And, Or, Xor };

  BigBitwiseLogic(ILBuilder& B, Kind kind) : B(B), Operation(select(kind)) {}

  VALUE* operator()(DataType dt, VALUE* a, VALUE* b) const { return (B.*Operation)(dt, a, b); }

 private:
  using WordOperation = VALUE* (ILBuilder::*)(DataType, VALUE*, VALUE*);
  static WordOperation select(Kind kind) {
    switch (kind) {
      case And: return &ILBuilder::emitAnd;
      case Or: return &ILBuilder::emitOr;
      case Xor: return &ILBuilder::emitXor;
    }
    SIMDGEN_INTERNAL_ERROR("Unknown bitwise operation");
  }

  ILBuilder& B;
  WordOperation Operation;
};

// Clears the bits of word 0 above the integer's width, as every wide value keeps them.
VALUE* clearPadding(ILBuilder& B, const BigIntValue& value, VALUE* top) {
  const unsigned P = value.getPaddingBits();
  return P ? B.emitAnd(Word, B.convertToDType(Word, readUnsigned(B, top)), constant::emitLowMask(Word, WordBits - P))
           : top;
}

}  // namespace

namespace BigIntOp {

// A shift by a constant, word by word from the end that the bits move towards: each word whole past 64 bits, then
// each word made of two neighbours. Word 0 comes out with its bits above the integer's width clear, as every wide
// value keeps it. An arithmetic shift reads word 0 with its sign brought down from the integer's top bit, and the words
// that the sign fills take it from there: word 0 as it is held has no sign bit of its own when the width is not a
// multiple of 64.
ValueRef calculate(const BigIntEmitter& E, BigShift& op, const DataLayout& layout, const BigIntValue& value,
                   uint64_t k) {
  ILBuilder& B = E.getBuilder();
  const DataType d64 = E.getTypeConverter().getIntegerLayout(WordBits).getScalarDataType();
  const unsigned W = value.getNumWords(), P = value.getPaddingBits();
  llvm::SmallVector<VALUE*, 4> words;
  for (VALUE* word : value.getValues()) words.push_back(B.convertToDType(d64, readUnsigned(B, word)));
  auto constant64 = [&](uint64_t n) { return constant::emitInteger(d64, n); };

  const bool isRight = op.getKind() != BigShift::Shl;
  VALUE* extendedTop = nullptr;
  auto reExtendTop = [&] {
    if (!extendedTop) extendedTop = op.shift(d64, op.outerShift(d64, words.front(), constant64(P)), constant64(P));
    return extendedTop;
  };
  VALUE* fill = nullptr;
  auto fillWord = [&] {
    if (!fill)
      fill = op.getKind() != BigShift::AShr ? constant::emitZero(d64)
                                            : op.shift(d64, P ? reExtendTop() : words.front(), constant64(WordBits - 1));
    return fill;
  };

  llvm::SmallVector<VALUE*, 4> result;
  const unsigned begin = isRight ? 0 : W - 1;
  unsigned idx = begin;
  VALUE* previous = nullptr;
  for (unsigned n = 0; n != W; ++n) {
    if (k >= WordBits) {
      result.push_back(fillWord());
      k -= WordBits;
      continue;
    }
    const unsigned s = k;
    VALUE* x = words[idx];
    if (!previous && op.getKind() == BigShift::AShr) {
      SIMDGEN_ASSERT(idx == begin);
      SIMDGEN_ASSERT(begin == 0);
      x = reExtendTop();
    }
    idx = isRight ? idx + 1 : idx - 1;
    if (s == 0)
      result.push_back(x);
    else if (!previous)
      result.push_back(op.shift(d64, x, constant64(s)));
    else
      result.push_back(B.emitOr(d64, op.outerShift(d64, previous, constant64(WordBits - s)),
                                op.innerShift(d64, x, constant64(s))));
    previous = x;
  }
  if (!isRight) std::reverse(result.begin(), result.end());

  BigIntValue out(layout);
  for (unsigned i = 0; i != W; ++i) {
    VALUE* word = result[i];
    if (i == 0 && P) word = B.emitAnd(d64, word, constant::emitLowMask(d64, WordBits - P));
    out.setValue(i, IntegerOps(B).convertIfNeeded(out.getElementDType(i), word));
  }
  return ValueRef(std::move(out));
}

ValueRef shift(const BigIntEmitter& E, BigShift& op, const DataLayout& layout, const ValueRef& value,
               const llvm::APInt& k) {
  return calculate(E, op, layout, llvm::cast<BigIntValue>(value), k.getLimitedValue());
}

// The word of a constant that covers the bits below `S` counted from the top. A constant whose width is no multiple
// of 64 has word 0 narrower than the others, so it is taken by its words, which the value holds already.
VALUE* constantWord(const ValueRef& operand, unsigned i, DataType t, unsigned S) {
  const llvm::APInt& C = operand.getConstant().getValue();
  if (C.getBitWidth() % WordBits != 0) return operand.getValue(i);
  return constant::emitAPInt(t, C.lshr(C.getBitWidth() - S).trunc(t.width()));
}

// A constant operand is split into words, the most significant first; the other must have as many as the result.
ValueRef emit(const BigIntEmitter&, BigBitwiseLogic& op, const DataLayout& layout, const ValueRef& lhs,
              const ValueRef& rhs) {
  if (lhs.isExtendConstant() && rhs.isExtendConstant()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  BigIntValue result(layout);
  if (lhs.isExtendConstant()) SIMDGEN_ASSERT(result.getNumElements() == rhs.getNumElements());
  if (rhs.isExtendConstant()) SIMDGEN_ASSERT(result.getNumElements() == lhs.getNumElements());
  unsigned S = 0;
  for (unsigned i = 0; i != result.getNumValues(); ++i) {
    const DataType t = result.getElementDType(i);
    S += WordBits;
    VALUE* left = lhs.isExtendConstant() ? constantWord(lhs, i, t, S) : lhs.getValue(i);
    VALUE* right = rhs.isExtendConstant() ? constantWord(rhs, i, t, S) : rhs.getValue(i);
    result.setValue(i, op(t, left, right));
  }
  return ValueRef(std::move(result));
}

// Word 0 is read from the integer's own width whatever its IL type says, since every wide value keeps the bits above
// that width clear.
BigIntValue signExtendWords(const BigIntEmitter& E, const BigIntValue& value) {
  ILBuilder& B = E.getBuilder();
  const DataType s64 = E.getTypeConverter().getIntegerLayout(64, /*isSigned=*/true).getScalarDataType();
  BigIntValue words(E.getTypeConverter().getIntegerLayout(value.getLayout()->getBitWidth(), /*isSigned=*/true));
  for (unsigned i = 1; i != words.getNumWords(); ++i) words.setValue(i, value.getValue(i));
  VALUE* top = value.getValue(0);
  const unsigned P = value.getPaddingBits();
  words.setValue(0, P ? B.emitShiftRightArith(s64, B.emitShiftLeft(s64, top, constant::emitSigned64(P)),
                                              constant::emitSigned64(P))
                      : B.signExt(s64, top));
  return words;
}

BigIntValue zeroExtendWords(const BigIntEmitter& E, const BigIntValue& value) {
  ILBuilder& B = E.getBuilder();
  const DataType u64 = E.getTypeConverter().getIntegerLayout(64, /*isSigned=*/false).getScalarDataType();
  BigIntValue words(E.getTypeConverter().getIntegerLayout(value.getLayout()->getBitWidth(), /*isSigned=*/false));
  for (unsigned i = 1; i != words.getNumWords(); ++i) words.setValue(i, value.getValue(i));
  VALUE* top = value.getValue(0);
  const unsigned P = value.getPaddingBits();
  words.setValue(0, P ? B.emitAnd(u64, top, constant::emitLowMask(u64, WordBits - P)) : B.zeroExt(u64, top));
  return words;
}

// The operand's words, the most significant first.
struct OperandWords {
  llvm::SmallVector<VALUE*, 4> Values;
  unsigned getNumElements() const { return Values.size(); }
};

// A scalar operand is read from its own width, as a narrow integer keeps its spare bits clear.
ValueRef extend(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const llvm::Type& from,
                bool isSigned) {
  ILBuilder& B = E.getBuilder();
  OperandWords operand;
  if (const auto* wide = llvm::dyn_cast<BigIntValue>(&value)) {
    const BigIntValue words = isSigned ? signExtendWords(E, *wide) : zeroExtendWords(E, *wide);
    operand.Values.assign(words.getValues().begin(), words.getValues().end());
  } else {
    VALUE* scalar = value.getValue();
    operand.Values.push_back(isSigned ? B.asSigned(readSigned(B, scalar, from)) : B.asUnsigned(scalar));
  }
  if (layout.isComposite()) {
    BigIntValue result(layout);
    const DataType s64 = E.getTypeConverter().getIntegerLayout(64, /*isSigned=*/true).getScalarDataType();
    const DataType u64 = E.getTypeConverter().getIntegerLayout(64, /*isSigned=*/false).getScalarDataType();
    VALUE* fill = isSigned ? B.emitShiftRightArith(s64, operand.Values.front(), constant::emitInteger(s64, WordBits - 1))
                           : constant::emitZero(u64);
    SIMDGEN_ASSERT(result.getNumWords() >= operand.getNumElements());
    const unsigned c = result.getNumWords() - operand.getNumElements();
    for (unsigned i = 0; i != result.getNumWords(); ++i) {
      VALUE* word = i < c ? fill : operand.Values[i - c];
      if (i == 0) word = clearPadding(B, result, word);
      result.setValue(i, IntegerOps(B).convertIfNeeded(result.getElementDType(i), word));
    }
    return ValueRef(std::move(result));
  }
  if (layout.isScalar()) {
    SIMDGEN_ASSERT(operand.getNumElements() == 1);
    return ScalarValue(IntegerOps(B).convertIfNeeded(layout.getScalarDataType(), operand.Values.front()));
  }
  SIMDGEN_INTERNAL_ERROR("Unexpected result layout");
}

// Keeps the least significant words, the new top one cut to its significant bits; a scalar result has the spare
// bits of its LLVM type cleared, as every narrow integer keeps them.
ValueRef trunc(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& val) {
  ILBuilder& B = E.getBuilder();
  if (layout.isComposite()) {
    BigIntValue result(layout);
    SIMDGEN_ASSERT(result.getNumElements() <= val.getNumElements());
    const unsigned d = val.getNumValues() - result.getNumValues();
    const DataType t = DataType::makeInteger(64, result.getElementDType(result.getNumValues() - 1).isSigned());
    VALUE* top = B.convertToDType(Word, readUnsigned(B, val.getValue(d)));
    result.setValue(0, B.convertToDType(result.getElementDType(0),
                                        B.truncate(t, top, WordBits - result.getPaddingBits())));
    for (unsigned i = 1; i != result.getNumValues(); ++i) result.setValue(i, val.getValue(d + i));
    return ValueRef(std::move(result));
  }
  if (layout.isScalar()) {
    const DataType type = layout.getScalarDataType();
    VALUE* last = B.convertToDType(Word, readUnsigned(B, val.getValue(val.getNumValues() - 1)));
    return ScalarValue(B.truncate(type, last, std::min(type.width(), layout.getType()->getIntegerBitWidth())));
  }
  SIMDGEN_INTERNAL_ERROR("Unexpected result layout");
}

}  // namespace BigIntOp

namespace {

ValueRef shift(const BigIntEmitter& E, BigShift::Kind kind, const DataLayout& layout, const ValueRef& value,
               const ValueRef& amount) {
  BigShift op(E.getBuilder(), kind);
  return BigIntOp::shift(E, op, layout, value, amount.getConstant().getValue());
}

ValueRef bitwise(const BigIntEmitter& E, BigBitwiseLogic::Kind kind, const DataLayout& layout, const ValueRef& left,
                 const ValueRef& right) {
  BigBitwiseLogic op(E.getBuilder(), kind);
  return BigIntOp::emit(E, op, layout, left, right);
}

}  // namespace

ValueRef emitBigShl(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const ValueRef& amount) {
  return shift(E, BigShift::Shl, layout, value, amount);
}
ValueRef emitBigAShr(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const ValueRef& amount) {
  return shift(E, BigShift::AShr, layout, value, amount);
}
ValueRef emitBigLShr(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const ValueRef& amount) {
  return shift(E, BigShift::LShr, layout, value, amount);
}

ValueRef emitBigAnd(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& left, const ValueRef& right) {
  return bitwise(E, BigBitwiseLogic::And, layout, left, right);
}
ValueRef emitBigOr(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& left, const ValueRef& right) {
  return bitwise(E, BigBitwiseLogic::Or, layout, left, right);
}
ValueRef emitBigXor(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& left, const ValueRef& right) {
  return bitwise(E, BigBitwiseLogic::Xor, layout, left, right);
}

ValueRef emitBigSignExtend(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const llvm::Type& from) {
  return BigIntOp::extend(E, layout, value, from, /*isSigned=*/true);
}
ValueRef emitBigZeroExtend(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const llvm::Type& from) {
  return BigIntOp::extend(E, layout, value, from, /*isSigned=*/false);
}

}  // namespace simdgen::ilgen
