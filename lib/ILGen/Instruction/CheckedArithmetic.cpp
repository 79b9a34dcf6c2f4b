// Addition, subtraction and multiplication that report an overflow or saturate.

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace {

// Emits IL for LLVM's intrinsics that add, subtract or multiply integers and either report an
// overflow or saturate. Both operands are read with the intrinsic's signedness and handed to a
// CheckedOperation, whose constructor already emits the wrapped result and the overflow flag. The
// caller then takes these two as a pair, or asks for the saturated value, which selects between
// the wrapped result and a limit. Sums and differences find an overflow by comparing the result
// with X, products by looking at their upper half.
class CheckedOperation {
 public:
  CheckedOperation(ILBuilder& B, llvm::Instruction::BinaryOps opcode, bool isSigned, VALUE* a, VALUE* b)
      : B(B),
        Type(a->dtype),
        Bits(makeUnsigned(Type.width())),
        IsAdd(opcode == llvm::Instruction::Add),
        IsSigned(isSigned),
        X(a),
        Y(b) {
    if (opcode == llvm::Instruction::Mul)
      emitMulOverflow();
    else
      emitSumOverflow();
  }

  VALUE* getWrapped() const { return Wrapped; }
  VALUE* getOverflow() const { return Overflow; }

  // Meant for sums and differences: a product leaves YIsNegative null. Without a sign, an addition
  // can pass only the upper limit, all ones, and a subtraction only zero.
  VALUE* emitSaturated() {
    VALUE* limit = IsAdd ? constant::emitAllOnes(Type) : constant::emitZero(Type);
    if (Type.isSigned()) {
      VALUE *lowest = constant::emitSIMin(Type), *highest = constant::emitSIMax(Type);
      // A signed overflow goes the way that Y pushes: for i8, 100 + 100 gives 127, and -100 - 100,
      // where Y is not negative, gives -128.
      limit = IsAdd ? select(YIsNegative, lowest, highest) : select(YIsNegative, highest, lowest);
    }
    return select(Overflow, limit, Wrapped);
  }

 private:
  // The result is computed without a sign, where it may wrap, and has wrapped if it moved away from X the wrong way.
  void emitSumOverflow() {
    VALUE *x = readUnsigned(B, X), *y = readUnsigned(B, Y);
    Wrapped = B.convertToDType(Type, B.insertOperationAs(Bits, IsAdd ? B.createAdd(x, y) : B.createSub(x, y)));
    const comparison_code wrongWay = IsAdd ? CMP_LT : CMP_GT, wrongWayIfNegative = IsAdd ? CMP_GT : CMP_LT;
    // One temporary, because both sides of the branch below assign it. The compares are strict, so
    // Y = 0, which leaves the result equal to X, is no overflow. For an unsigned i8, 200 + 100
    // wraps to 44, below 200, and 5 - 10 wraps to 251, above 5.
    Overflow = B.createTemp(DataType::signed32());
    auto test = [&](comparison_code code) { B.insertOperation(B.createCompare(Overflow, code, Wrapped, X)); };
    if (Type.isUnsigned()) return test(wrongWay);

    // A negative Y turns the expected direction round, and its sign is known only at run time. The
    // builder is left in the block where the two sides meet, so a signed sum splits the block it
    // is emitted in.
    YIsNegative = B.emit(B.createCompareValue(CMP_LT, Y, constant::emitZero(Type)));
    emitIfThenElse(
        B, YIsNegative, [&] { test(wrongWayIfNegative); }, [&] { test(wrongWay); });
  }

  // The product fits if its upper half only extends the lower one.
  void emitMulOverflow() {
    const unsigned width = Type.width();
    const unsigned DoubleW = 2 * width;
    VALUE* upper;
    if (DoubleW == 2 * BigIntValue::WordBits) {
      // The low word of a product is the same for signed and unsigned factors, so one unsigned
      // multiplication serves both; only the upper word needs a correction for the sign.
      VALUE *x = readUnsigned(B, X), *y = readUnsigned(B, Y);
      Wrapped = B.convertToDType(Type, multiply(x, y));
      upper = emitUpperProduct(x, y);
    } else {
      SIMDGEN_ASSERT(DoubleW == 16 || DoubleW == 32 || DoubleW == 64);
      const DataType DTy = Type;
      if (IsSigned)
        SIMDGEN_ASSERT(DataType(DTy).isSigned());
      else
        SIMDGEN_ASSERT(DataType(DTy).isUnsigned());
      const DataType doubled = DataType::makeInteger(DoubleW, Type.isSigned());
      VALUE* x = B.convertToDType(doubled, X);
      VALUE* product = B.insertOperationAs(doubled, B.createMultiply(x, B.convertToDType(doubled, Y)));
      Wrapped = B.convertToDType(Type, product);
      upper = B.emitShiftRightLogical(Type, product, constant::emitSigned32(width));
    }
    // For a signed i8, 100 * 2 is 0x00C8: the upper half is 0, but the lower half 0xC8 is negative
    // and spreads to -1, so it overflows. -1 * 2 is 0xFFFE, where both are -1, and fits.
    VALUE* extension = Type.isSigned() ? spreadSign(Wrapped) : constant::emitZero(Type);
    Overflow = B.emit(B.createCompareValue(CMP_NE, upper, extension));
  }

  // No type is twice as wide as a word, so this is long multiplication in half words.
  VALUE* emitUpperProduct(VALUE* x, VALUE* y) {
    VALUE *xLow = lowHalf(x), *xHigh = highHalf(x), *yLow = lowHalf(y), *yHigh = highHalf(y);
    VALUE* carry = highHalf(multiply(xLow, yLow));
    // Neither this sum nor the second can carry out of the word: with h = 2^32, the largest is (h
    // - 1) * (h - 1) + (h - 1) = (h - 1) * h, which is below h * h.
    VALUE* first = add(multiply(xHigh, yLow), carry);
    VALUE* middle = lowHalf(first);
    VALUE* second = add(multiply(xLow, yHigh), middle);
    VALUE* upper = multiply(xHigh, yHigh);
    upper = add(upper, highHalf(first));
    upper = add(upper, highHalf(second));
    if (Type.isUnsigned()) return upper;

    // Read without its sign, a negative factor is too large by 2^64.
    upper = B.emit(B.createSub(upper, B.emitAnd(Bits, spreadSign(X), y)));
    return B.insertOperationAs(Type, B.createSub(upper, B.emitAnd(Bits, spreadSign(Y), x)));
  }

  VALUE* add(VALUE* a, VALUE* b) { return B.emit(B.createAdd(a, b)); }
  VALUE* multiply(VALUE* a, VALUE* b) { return B.emit(B.createMultiply(a, b)); }
  VALUE* lowHalf(VALUE* v) { return B.emitAnd(Bits, v, constant::emitLowMask(Bits, Bits.width() / 2)); }
  VALUE* highHalf(VALUE* v) { return B.emitShiftRightLogical(Bits, v, constant::emitSigned32(Bits.width() / 2)); }
  // Gives -1 for a negative value and 0 otherwise. This serves as the upper half expected of a
  // product that fits, and as a mask that keeps or drops a factor.
  VALUE* spreadSign(VALUE* v) { return B.emitShiftRightArith(Type, v, constant::emitSigned32(Type.width() - 1)); }
  VALUE* select(VALUE* condition, VALUE* a, VALUE* b) {
    return B.insertOperationAs(Type, B.createSelectIfTrue(condition, a, b));
  }

  ILBuilder& B;
  // Type has to stay ahead of Bits, which is initialised from its width, in the order of
  // declaration.
  const DataType Type, Bits;
  const bool IsAdd, IsSigned;
  VALUE *X, *Y;
  VALUE *Wrapped = nullptr, *Overflow = nullptr, *YIsNegative = nullptr;
};

}  // namespace

ValueRef emitCheckedArithmetic(ILGenFunction& F, const llvm::BinaryOpIntrinsic& I) {
  ILBuilder& B = F.getBuilder();
  const llvm::Type& type = *I.getLHS()->getType();
  // Overflow is judged at the limits of the IL type, so the integer must have a width that the IL
  // has too; kept in a wider type, it would not wrap at its own limit.
  checkSupportedIR(type.isIntegerTy() && ORXIL::isIntegerWidth(type.getIntegerBitWidth()), I);
  VALUE* a = readInteger(B, F.prepareScalar(*I.getLHS(), I), type, I.isSigned());
  VALUE* b = readInteger(B, F.prepareScalar(*I.getRHS(), I), type, I.isSigned());

  CheckedOperation operation(B, I.getBinaryOp(), I.isSigned(), a, b);
  if (llvm::isa<llvm::SaturatingInst>(I)) return ScalarValue(operation.emitSaturated());
  ValueRef pair = CompositeValue(F.getTypeConverter().getLayout(I.getType()));
  // The flag comes second, as in the struct that the intrinsic returns.
  pair.setValues({B.convertToDType(pair.getElementDType(0), operation.getWrapped()), operation.getOverflow()});
  return pair;
}

}  // namespace simdgen::ilgen
