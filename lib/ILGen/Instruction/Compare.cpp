// Comparisons and selections. In the IL, as in C, a NaN makes every comparison false except "not equal".

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::CmpInst;

namespace simdgen::ilgen {

namespace {

// Turns LLVM's integer and floating comparisons into IL compares that give a truth value, and
// selections into branches or IL selects. Two tables map predicates to the IL's comparison code
// and a flag, which tells an integer compare how to read its operands and a floating one whether
// to negate its result. Floating predicates that a single compare cannot express when a NaN may
// occur are built from several compares before the table is asked. A selection branches when it
// stands in a block, and otherwise selects each part of the value without a branch.
VALUE* compare(ILBuilder& B, comparison_code code, VALUE* a, VALUE* b) {
  return B.emit(B.createCompareValue(code, a, b));
}

// The signedness travels in the type of the returned value, since signed and unsigned predicates
// share the same comparison codes: the bits 0xFF of an i8 are 255 for "ugt" but -1 for "sgt".
VALUE* prepareComparand(ILGenFunction& F, const llvm::ICmpInst& I, unsigned number, bool isSigned) {
  ILBuilder& B = F.getBuilder();
  const llvm::Value& operand = *I.getOperand(number);
  VALUE* value = F.prepareScalar(operand, I);
  // The back end orders pointers as signed numbers.
  if (operand.getType()->isPointerTy() && I.isRelational())
    return B.convertToDType(DataType::makeInteger(getValueWidth(value), isSigned), value);
  return readInteger(B, value, *operand.getType(), isSigned);
}

// Compares with false rather than inverting the bits: the complement of 1 is -2, which would still
// count as true.
VALUE* negate(ILBuilder& B, VALUE* truth) { return compare(B, CMP_EQ, truth, constant::emitBool(false)); }

// An infinity counts as a number here. An operand that is not a constant gives false, since
// nothing is known about it.
bool isNumber(const llvm::Value& operand) {
  const auto* number = llvm::dyn_cast<llvm::ConstantFP>(&operand);
  return number && !number->isNaN();
}

// An IL compare is true for a NaN only when it asks "not equal". So "ord", "uno", "one" and "ueq", which the table
// would give as a compare of the operands with each other, are built from the ordered tests of each operand.
VALUE* emitOrderingTest(ILBuilder& B, const llvm::FCmpInst& I, CmpInst::Predicate predicate, VALUE* a, VALUE* b) {
  const DataType truth = DataType::signed32();
  if (predicate == CmpInst::FCMP_ORD) {
    // Only a NaN differs from itself, so a == a tests one operand. The second test is left out
    // when both operands are the same value or the second is a constant other than NaN, as in
    // "fcmp ord x, 0.0".
    VALUE* first = compare(B, CMP_EQ, a, a);
    return a == b || isNumber(*I.getOperand(1)) ? first : B.emitAnd(truth, first, compare(B, CMP_EQ, b, b));
  }
  // With a NaN on either side both compares are false, and so is their union, where CMP_NE would
  // give true. The negation of this serves as "ueq", which is then true for a NaN.
  VALUE* less = compare(B, CMP_LT, a, b);
  return B.emitOr(truth, less, compare(B, CMP_GT, a, b));  // "one"
}

}  // namespace

namespace {

struct PredicateRow {
  CmpInst::Predicate Predicate;
  comparison_code Code;
  bool Flag;  // signed, or negated
};

// Equality does not depend on the sign; its flag of false merely gives both operands the same
// reading.
constexpr PredicateRow ICmpPredicates[] = {
    {CmpInst::ICMP_EQ, CMP_EQ, false},  {CmpInst::ICMP_NE, CMP_NE, false},  {CmpInst::ICMP_UGT, CMP_GT, false},
    {CmpInst::ICMP_SGT, CMP_GT, true},  {CmpInst::ICMP_UGE, CMP_GE, false}, {CmpInst::ICMP_SGE, CMP_GE, true},
    {CmpInst::ICMP_ULT, CMP_LT, false}, {CmpInst::ICMP_SLT, CMP_LT, true},  {CmpInst::ICMP_ULE, CMP_LE, false},
    {CmpInst::ICMP_SLE, CMP_LE, true},
};

// The rows from "ugt" on are the opposite ordered compare, negated, so that a NaN makes them true:
// for "ugt", CMP_LE is false and its negation true. "one" and "ueq" cannot work this way, since
// CMP_NE is itself true for a NaN; their rows hold only for operands that are not NaN.
constexpr PredicateRow FCmpPredicates[] = {
    {CmpInst::FCMP_OEQ, CMP_EQ, false}, {CmpInst::FCMP_OGT, CMP_GT, false}, {CmpInst::FCMP_OGE, CMP_GE, false},
    {CmpInst::FCMP_OLT, CMP_LT, false}, {CmpInst::FCMP_OLE, CMP_LE, false}, {CmpInst::FCMP_ONE, CMP_NE, false},
    {CmpInst::FCMP_ORD, CMP_EQ, false}, {CmpInst::FCMP_UNO, CMP_NE, false}, {CmpInst::FCMP_UEQ, CMP_NE, true},
    {CmpInst::FCMP_UGT, CMP_LE, true},  {CmpInst::FCMP_UGE, CMP_LT, true},  {CmpInst::FCMP_ULT, CMP_GE, true},
    {CmpInst::FCMP_ULE, CMP_GT, true},  {CmpInst::FCMP_UNE, CMP_EQ, true},
};

const PredicateRow* findPredicate(llvm::ArrayRef<PredicateRow> table, CmpInst::Predicate predicate) {
  const auto row = llvm::find_if(table, [&](const PredicateRow& row) { return row.Predicate == predicate; });
  return row == table.end() ? nullptr : row;
}

}  // namespace

bool getICmpPredicate(comparison_code& code, const llvm::ICmpInst& I) {
  const PredicateRow* row = findPredicate(ICmpPredicates, I.getPredicate());
  if (!row) SIMDGEN_INTERNAL_ERROR("Cannot convert to ORX-IL");
  code = row->Code;
  return row->Flag;
}

// The table has no row for the constant predicates FCMP_TRUE and FCMP_FALSE, so a caller has to
// settle those before asking.
bool getFCmpPredicate(comparison_code& code, const llvm::FCmpInst& I) {
  const PredicateRow* row = findPredicate(FCmpPredicates, I.getPredicate());
  if (!row) SIMDGEN_INTERNAL_ERROR("Do not use unordered predication in here");
  code = row->Code;
  return row->Flag;
}

// A comparison of vectors gives a vector of booleans.
static void checkBooleanResult(const llvm::CmpInst& I) { checkSupportedIR(I.getType()->isIntegerTy(1), I); }

ValueRef emitICmp(ILGenFunction& F, const llvm::ICmpInst& I) {
  checkBooleanResult(I);
  comparison_code code;
  // The predicate is looked up first because its signedness decides how both operands are read.
  const bool isSigned = getICmpPredicate(code, I);
  VALUE* a = prepareComparand(F, I, 0, isSigned);
  VALUE* b = prepareComparand(F, I, 1, isSigned);
  return ScalarValue(compare(F.getBuilder(), code, a, b));
}

ValueRef emitFCmp(ILGenFunction& F, const llvm::FCmpInst& I) {
  checkBooleanResult(I);
  ILBuilder& B = F.getBuilder();
  const CmpInst::Predicate predicate = I.getPredicate();
  const DataType truth = F.getTypeConverter().getLayout(I.getType()).getScalarDataType();
  // The result is known without the operands, so this comes before they are prepared and no
  // statement is emitted for them.
  if (predicate == CmpInst::FCMP_TRUE || predicate == CmpInst::FCMP_FALSE)
    return ScalarValue(B.emit(B.createAssignTo(truth, constant::emitBool(predicate == CmpInst::FCMP_TRUE))));

  VALUE* a = F.prepareScalar(*I.getOperand(0), I);
  VALUE* b = F.prepareScalar(*I.getOperand(1), I);
  switch (predicate) {
    case CmpInst::FCMP_ORD: return ScalarValue(emitOrderingTest(B, I, CmpInst::FCMP_ORD, a, b));
    // A NaN in either operand makes its compare with itself false, hence "ord" false and this
    // negation true.
    case CmpInst::FCMP_UNO: return ScalarValue(negate(B, emitOrderingTest(B, I, CmpInst::FCMP_ORD, a, b)));
    // Without NaNs the table's compares hold.
    case CmpInst::FCMP_ONE:
      if (!I.hasNoNaNs()) return ScalarValue(emitOrderingTest(B, I, CmpInst::FCMP_ONE, a, b));
      break;
    case CmpInst::FCMP_UEQ:
      if (!I.hasNoNaNs()) return ScalarValue(negate(B, emitOrderingTest(B, I, CmpInst::FCMP_ONE, a, b)));
      break;
    default: break;
  }
  comparison_code code;
  const bool isNegated = getFCmpPredicate(code, I);
  VALUE* test = compare(B, code, a, b);
  return ScalarValue(isNegated ? negate(B, test) : test);
}

// The result's temporaries and the condition are made ahead of any branch, since both sides must
// copy into the same temporaries.
ValueRef emitSelect(ILGenFunction& F, const llvm::SelectInst& I) {
  ILBuilder& B = F.getBuilder();
  ValueRef result = ValueRef::createTemps(F.getTypeConverter().getLayout(I.getType()));
  VALUE* condition = F.prepareScalar(*I.getCondition(), I);
  if (I.getParent()) {
    // Each value is prepared inside its own side, so only the statements of the chosen one run.
    // What the caller emits next goes into the block where the sides meet, no longer into the one
    // where the selection began.
    emitIfThenElse(
        B, condition, [&] { ValueRef::emitCopy(B, result, F.prepareUsedValue(*I.getTrueValue())); },
        [&] { ValueRef::emitCopy(B, result, F.prepareUsedValue(*I.getFalseValue())); });
    return result;
  }

  // A constant expression may be needed in the middle of a block, where there is no room for a branch.
  const ValueRef ifTrue = F.prepareUsedValue(*I.getTrueValue()), ifFalse = F.prepareUsedValue(*I.getFalseValue());
  // Both values have been prepared by now, whatever the condition says. A composite is chosen part
  // by part under the same condition, so a value of two words takes two selects.
  for (unsigned i = 0; i != result.getNumValues(); ++i)
    result.setValue(i, B.insertOperationAs(result.getElementDType(i),
                                           B.createSelectIfTrue(condition, ifTrue.getValue(i), ifFalse.getValue(i))));
  return result;
}

}  // namespace simdgen::ilgen
