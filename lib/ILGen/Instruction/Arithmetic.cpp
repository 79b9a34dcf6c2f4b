// Arithmetic, logic and shifts. The flags nuw, nsw and exact and those of fast math are not consulted.

#include "ILGen/BigIntOp.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::Instruction;

namespace simdgen::ilgen {

namespace {

const DataLayout& getResultLayout(TypeConverter& types, const llvm::BinaryOperator& I) {
  switch (I.getOpcode()) {
    case Instruction::SDiv:
    case Instruction::SRem:
    case Instruction::AShr: return types.getLayout(I.getType(), /*isSigned=*/true);
    case Instruction::UDiv:
    case Instruction::URem:
    case Instruction::Shl:
    case Instruction::LShr: return types.getLayout(I.getType(), /*isSigned=*/false);
    default: return types.getLayout(I.getType());
  }
}

// A negative constant becomes a positive one that is subtracted.
OPER* createSum(ILBuilder& B, const llvm::BinaryOperator& I, VALUE* a, VALUE* b, bool subtract) {
  const bool negateA = constant::tryGetConstantOffset(*I.getOperand(0), a);
  const bool negateB = constant::tryGetConstantOffset(*I.getOperand(1), b);
  return subtract ? B.createSubWithFlags(a, b, negateA, negateB) : B.createAddWithFlags(a, b, negateA, negateB);
}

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

// The result may have bits above its width.
VALUE* emitScalarOperator(ILBuilder& B, const llvm::BinaryOperator& I, DataType type, VALUE* a, VALUE* b) {
  switch (I.getOpcode()) {
    case Instruction::Add:
    case Instruction::FAdd: return B.insertOperationAs(type, createSum(B, I, a, b, /*subtract=*/false));
    case Instruction::Sub:
    case Instruction::FSub: return B.insertOperationAs(type, createSum(B, I, a, b, /*subtract=*/true));
    case Instruction::Mul:
    case Instruction::FMul: return B.insertOperationAs(type, B.createMultiply(a, b));
    case Instruction::FDiv: return B.insertOperationAs(type, B.createDivide(a, b));
    case Instruction::UDiv:
    case Instruction::SDiv:
    case Instruction::URem:
    case Instruction::SRem: return emitDivision(B, I, type, a, b);
    case Instruction::Shl: return B.emitShiftLeft(type, a, b);
    case Instruction::LShr: return B.emitShiftRightLogical(type, readUnsigned(B, a), b);
    case Instruction::AShr: return B.emitShiftRightArith(type, readSigned(B, a, *I.getType()), b);
    case Instruction::And: return B.emitAnd(type, a, b);
    case Instruction::Or: return B.emitOr(type, a, b);
    case Instruction::Xor: return B.emitXor(type, a, b);
    default: reportUnsupportedValue(I);
  }
}

ValueRef emitWideOperator(ILGenFunction& F, const llvm::BinaryOperator& I, const DataLayout& layout) {
  ILBuilder& B = F.getBuilder();
  const ValueRef left = F.prepareUsedValue(*I.getOperand(0)), right = F.prepareUsedValue(*I.getOperand(1));
  if (I.isShift()) checkSupportedIR(right.isExtendConstant(), I, "A wide integer can be shifted by a constant only.");

  switch (I.getOpcode()) {
    case Instruction::Shl: return emitBigShl(B, layout, left, right.getConstant().getLimitedValue());
    case Instruction::LShr: return emitBigLShr(B, layout, left, right.getConstant().getLimitedValue());
    case Instruction::AShr: return emitBigAShr(B, layout, left, right.getConstant().getLimitedValue());
    case Instruction::And: return emitBigAnd(B, layout, left, right);
    case Instruction::Or: return emitBigOr(B, layout, left, right);
    case Instruction::Xor: return emitBigXor(B, layout, left, right);
    default: reportUnsupportedValue(I, "Arithmetic on a wide integer is not supported.");
  }
}

}  // namespace

ValueRef emitUnaryOperator(ILGenFunction& F, const llvm::UnaryOperator& I) {
  checkSupportedIR(I.getOpcode() == Instruction::FNeg, I);
  ILBuilder& B = F.getBuilder();
  return ScalarValue(B.emit(B.createNegTemp(F.prepareScalar(*I.getOperand(0), I))));
}

ValueRef emitBinaryOperator(ILGenFunction& F, const llvm::BinaryOperator& I) {
  const DataLayout& layout = getResultLayout(F.getTypeConverter(), I);
  if (!layout.isScalar()) return emitWideOperator(F, I, layout);

  ILBuilder& B = F.getBuilder();
  VALUE* a = F.prepareScalar(*I.getOperand(0), I);
  VALUE* b = F.prepareScalar(*I.getOperand(1), I);
  VALUE* result = emitScalarOperator(B, I, layout.getScalarDataType(), a, b);
  return ScalarValue(I.isBitwiseLogicOp() ? result : clearSpareBits(B, result, *I.getType()));
}

ValueRef emitCopyOf(ILGenFunction& F, const llvm::Value& operand) {
  const ValueRef value = F.prepareUsedValue(operand);
  ValueRef copy = value.cloneDeep();
  ValueRef::emitCopy(F.getBuilder(), copy, value);
  return copy;
}

}  // namespace simdgen::ilgen
