// Comparisons and selections. In the IL, as in C, a NaN makes every comparison false except "not equal".

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::CmpInst;

namespace simdgen::ilgen {

namespace {

// For an integer predicate or an ordered floating one.
comparison_code getComparison(CmpInst::Predicate predicate) {
  switch (predicate) {
    case CmpInst::ICMP_EQ:
    case CmpInst::FCMP_OEQ: return CMP_EQ;
    case CmpInst::ICMP_NE:
    case CmpInst::FCMP_ONE: return CMP_NE;
    case CmpInst::ICMP_UGT:
    case CmpInst::ICMP_SGT:
    case CmpInst::FCMP_OGT: return CMP_GT;
    case CmpInst::ICMP_UGE:
    case CmpInst::ICMP_SGE:
    case CmpInst::FCMP_OGE: return CMP_GE;
    case CmpInst::ICMP_ULT:
    case CmpInst::ICMP_SLT:
    case CmpInst::FCMP_OLT: return CMP_LT;
    case CmpInst::ICMP_ULE:
    case CmpInst::ICMP_SLE:
    case CmpInst::FCMP_OLE: return CMP_LE;
    default: SIMDGEN_INTERNAL_ERROR("Cannot convert to ORX-IL");
  }
}

VALUE* compare(ILBuilder& B, comparison_code code, VALUE* a, VALUE* b) {
  return B.emit(B.createCompareValue(code, a, b));
}

VALUE* prepareComparand(ILGenFunction& F, const llvm::ICmpInst& I, unsigned number) {
  ILBuilder& B = F.getBuilder();
  const llvm::Value& operand = *I.getOperand(number);
  VALUE* value = F.prepareScalar(operand, I);
  // The back end orders pointers as signed numbers.
  if (operand.getType()->isPointerTy() && I.isRelational())
    return B.convertToDType(DataType::makeInteger(getValueWidth(value), I.isSigned()), value);
  return readInteger(B, value, *operand.getType(), I.isSigned());
}

bool isNumber(const llvm::Value& operand) {
  const auto* number = llvm::dyn_cast<llvm::ConstantFP>(&operand);
  return number && !number->isNaN();
}

VALUE* emitOrderedTest(ILBuilder& B, const llvm::FCmpInst& I, CmpInst::Predicate predicate, VALUE* a, VALUE* b) {
  const DataType truth = DataType::signed32();
  if (predicate == CmpInst::FCMP_ORD) {
    VALUE* first = compare(B, CMP_EQ, a, a);
    return a == b || isNumber(*I.getOperand(1)) ? first : B.emitAnd(truth, first, compare(B, CMP_EQ, b, b));
  }
  if (predicate == CmpInst::FCMP_ONE && !I.hasNoNaNs()) {
    VALUE* less = compare(B, CMP_LT, a, b);
    return B.emitOr(truth, less, compare(B, CMP_GT, a, b));
  }
  return compare(B, getComparison(predicate), a, b);
}

}  // namespace

ValueRef emitICmp(ILGenFunction& F, const llvm::ICmpInst& I) {
  VALUE* a = prepareComparand(F, I, 0);
  VALUE* b = prepareComparand(F, I, 1);
  return ScalarValue(compare(F.getBuilder(), getComparison(I.getPredicate()), a, b));
}

ValueRef emitFCmp(ILGenFunction& F, const llvm::FCmpInst& I) {
  ILBuilder& B = F.getBuilder();
  const CmpInst::Predicate predicate = I.getPredicate();
  const DataType truth = F.getTypeConverter().getLayout(I.getType()).getScalarDataType();
  if (predicate == CmpInst::FCMP_TRUE || predicate == CmpInst::FCMP_FALSE)
    return ScalarValue(B.emit(B.createAssignTo(truth, constant::emitBool(predicate == CmpInst::FCMP_TRUE))));

  VALUE* a = F.prepareScalar(*I.getOperand(0), I);
  VALUE* b = F.prepareScalar(*I.getOperand(1), I);
  if (CmpInst::isOrdered(predicate)) return ScalarValue(emitOrderedTest(B, I, predicate, a, b));
  VALUE* inverse = emitOrderedTest(B, I, I.getInversePredicate(), a, b);
  return ScalarValue(compare(B, CMP_EQ, inverse, constant::emitBool(false)));
}

ValueRef emitSelect(ILGenFunction& F, const llvm::SelectInst& I) {
  // The exception preparation copies every argument in this way.
  if (const auto* known = llvm::dyn_cast<llvm::ConstantInt>(I.getCondition()))
    return emitCopyOf(F, known->isOne() ? *I.getTrueValue() : *I.getFalseValue());

  ILBuilder& B = F.getBuilder();
  ValueRef result = ValueRef::createTemps(F.getTypeConverter().getLayout(I.getType()));
  VALUE* condition = F.prepareScalar(*I.getCondition(), I);
  if (I.getParent()) {
    emitIfThenElse(
        B, condition, [&] { ValueRef::emitCopy(B, result, F.prepareUsedValue(*I.getTrueValue())); },
        [&] { ValueRef::emitCopy(B, result, F.prepareUsedValue(*I.getFalseValue())); });
    return result;
  }

  // A constant expression may be needed in the middle of a block, where there is no room for a branch.
  const ValueRef ifTrue = F.prepareUsedValue(*I.getTrueValue()), ifFalse = F.prepareUsedValue(*I.getFalseValue());
  for (unsigned i = 0; i != result.getNumValues(); ++i)
    result.setValue(i, B.insertOperationAs(result.getElementDType(i),
                                           B.createSelectIfTrue(condition, ifTrue.getValue(i), ifFalse.getValue(i))));
  return result;
}

}  // namespace simdgen::ilgen
