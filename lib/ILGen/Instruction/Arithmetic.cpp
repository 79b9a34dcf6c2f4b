// Arithmetic, logic and shifts. The flags nuw, nsw and exact and those of fast math are not consulted.

#include "ILGen/BigIntOp.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::Instruction;

namespace simdgen::ilgen {

namespace {

// A negative constant becomes a positive one that is subtracted.
OPER* createSum(ILBuilder& B, const llvm::BinaryOperator& I, VALUE* a, VALUE* b, bool subtract) {
  const bool negateA = constant::tryGetConstantOffset(*I.getOperand(0), a);
  const bool negateB = constant::tryGetConstantOffset(*I.getOperand(1), b);
  return subtract ? B.createSubWithFlags(a, b, negateA, negateB) : B.createAddWithFlags(a, b, negateA, negateB);
}

// An integer narrower than its IL type is read with the sign that the division names.
VALUE* emitDivision(ILBuilder& B, const llvm::BinaryOperator& I, DataType type, VALUE* a, VALUE* b) {
  const unsigned opcode = I.getOpcode();
  const bool isSigned = opcode == Instruction::SDiv || opcode == Instruction::SRem;
  a = readInteger(B, a, *I.getType(), isSigned);
  b = readInteger(B, b, *I.getType(), isSigned);
  VALUE* quotient = B.insertOperationAs(type, B.createDivide(a, b));
  if (opcode == Instruction::SDiv || opcode == Instruction::UDiv) return quotient;
  VALUE* multiple = B.insertOperationAs(type, B.createMultiply(b, quotient));
  return B.insertOperationAs(type, B.createSub(a, multiple));
}

// Two operands of a wide integer, the second of the same kind as the first.
std::pair<ValueRef, ValueRef> prepareWideOperands(ILGenFunction& F, const llvm::BinaryOperator& I) {
  ValueRef left = F.prepareUsedValue(*I.getOperand(0)), right = F.prepareUsedValue(*I.getOperand(1));
  if (!llvm::isa<BigIntValue>(left)) SIMDGEN_INTERNAL_ERROR("Unknown value");
  if (I.isShift()) {
    const bool bishiftval = llvm::isa<BigIntValue>(right);
    SIMDGEN_ASSERT(bishiftval);
  } else {
    const bool BIVal2 = llvm::isa<BigIntValue>(right);
    SIMDGEN_ASSERT(BIVal2);
  }
  return {std::move(left), std::move(right)};
}

}  // namespace

// A result narrower than its IL type has its spare bits cleared, so that every later reading of it holds.
ValueRef emitArithmeticOp(ILGenFunction& F, const llvm::BinaryOperator& I) {
  TypeConverter& types = F.getTypeConverter();
  const unsigned opcode = I.getOpcode();
  const DataLayout& layout = opcode == Instruction::SDiv || opcode == Instruction::SRem
                                 ? types.getLayout(I.getType(), /*isSigned=*/true)
                             : opcode == Instruction::UDiv || opcode == Instruction::URem
                                 ? types.getLayout(I.getType(), /*isSigned=*/false)
                                 : types.getLayout(I.getType());
  checkSupportedIR(layout.isScalar(), I, "Arithmetic on a wide integer is not supported.");
  ILBuilder& B = F.getBuilder();
  VALUE* a = F.prepareScalar(*I.getOperand(0), I);
  VALUE* b = F.prepareScalar(*I.getOperand(1), I);
  const DataType type = layout.getScalarDataType();
  VALUE* result;
  switch (opcode) {
    case Instruction::Add:
    case Instruction::FAdd: result = B.insertOperationAs(type, createSum(B, I, a, b, /*subtract=*/false)); break;
    case Instruction::Sub:
    case Instruction::FSub: result = B.insertOperationAs(type, createSum(B, I, a, b, /*subtract=*/true)); break;
    case Instruction::Mul:
    case Instruction::FMul: result = B.insertOperationAs(type, B.createMultiply(a, b)); break;
    case Instruction::FDiv: result = B.insertOperationAs(type, B.createDivide(a, b)); break;
    case Instruction::UDiv:
    case Instruction::SDiv:
    case Instruction::URem:
    case Instruction::SRem: result = emitDivision(B, I, type, a, b); break;
    default: reportUnsupportedIR(I);
  }
  return ScalarValue(clearSpareBits(B, result, *I.getType()));
}

ValueRef emitShiftOp(ILGenFunction& F, const llvm::BinaryOperator& I) {
  TypeConverter& types = F.getTypeConverter();
  const unsigned opcode = I.getOpcode();
  if (opcode != Instruction::Shl && opcode != Instruction::LShr && opcode != Instruction::AShr)
    SIMDGEN_INTERNAL_ERROR("Unknown shift instruction");
  const DataLayout& layout = types.getLayout(I.getType(), /*isSigned=*/opcode == Instruction::AShr);
  ILBuilder& B = F.getBuilder();
  if (!layout.isScalar()) {
    const auto [left, right] = prepareWideOperands(F, I);
    checkSupportedIR(right.isExtendConstant(), I, "A wide integer can be shifted by a constant only.");
    BigIntEmitter E(F);
    switch (opcode) {
      case Instruction::Shl: return emitBigShl(E, layout, left, right);
      case Instruction::LShr: return emitBigLShr(E, layout, left, right);
      default: return emitBigAShr(E, layout, left, right);
    }
  }
  VALUE* a = F.prepareScalar(*I.getOperand(0), I);
  VALUE* b = F.prepareScalar(*I.getOperand(1), I);
  const DataType type = layout.getScalarDataType();
  VALUE* result;
  switch (opcode) {
    case Instruction::Shl: result = B.emitShiftLeft(type, a, b); break;
    case Instruction::LShr: result = B.emitShiftRightLogical(type, readUnsigned(B, a), b); break;
    default: result = B.emitShiftRightArith(type, readSigned(B, a, *I.getType()), b); break;
  }
  return ScalarValue(clearSpareBits(B, result, *I.getType()));
}

ValueRef emitBitwiseLogicOp(ILGenFunction& F, const llvm::BinaryOperator& I) {
  const DataLayout& layout = F.getTypeConverter().getLayout(I.getType());
  ILBuilder& B = F.getBuilder();
  if (!layout.isScalar()) {
    const auto [left, right] = prepareWideOperands(F, I);
    BigIntEmitter E(F);
    switch (I.getOpcode()) {
      case Instruction::And: return emitBigAnd(E, layout, left, right);
      case Instruction::Or: return emitBigOr(E, layout, left, right);
      case Instruction::Xor: return emitBigXor(E, layout, left, right);
      default: reportUnsupportedIR(I);
    }
  }
  VALUE* a = F.prepareScalar(*I.getOperand(0), I);
  VALUE* b = F.prepareScalar(*I.getOperand(1), I);
  const DataType type = layout.getScalarDataType();
  switch (I.getOpcode()) {
    case Instruction::And: return ScalarValue(B.emitAnd(type, a, b));
    case Instruction::Or: return ScalarValue(B.emitOr(type, a, b));
    case Instruction::Xor: return ScalarValue(B.emitXor(type, a, b));
    default: reportUnsupportedIR(I);
  }
}

ValueRef emitUnaryOperator(ILGenFunction& F, const llvm::UnaryOperator& I) {
  checkSupportedIR(I.getOpcode() == Instruction::FNeg, I);
  ILBuilder& B = F.getBuilder();
  return ScalarValue(B.emit(B.createNegTemp(F.prepareScalar(*I.getOperand(0), I))));
}

ValueRef emitCopyOf(ILGenFunction& F, const llvm::Value& operand) {
  const ValueRef value = F.prepareUsedValue(operand);
  ValueRef copy = value.cloneDeep(F.getBuilder());
  ValueRef::emitCopy(F.getBuilder(), copy, value);
  return copy;
}

}  // namespace simdgen::ilgen
