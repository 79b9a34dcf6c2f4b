// The machine branches on two signed integers or two short floating values. Anything else is compared first.

#include "il3/arith.h"
#include "il3/expand.h"
#include "option/settings.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// The sign of `order` stands for the whole comparison, so the statement's condition is asked again
// of `order` against zero: for 3 < 5 it is negative, and less-than holds.
void branch_on_sign(STAT* stat, VALUE* order) {
  const OPER* op = stat->oper;
  const operand_type_code type = VALUE_Type_Code(order);
  // IF_CMPZ has none of the conditions that accept a NaN.
  const bool two_operands = op->comparison() > CMP_LE;
  const operation_word word(two_operands ? op->group() : OP_IF_CMPZ, type, op->comparison());
  VALUE* zero = two_operands ? CONST_Make(order->dtype, 0) : nullptr;
  Rewriter(stat).become(OPER_New_Branch(word, order, zero, op->probability()));
}

void IL3_Expand_Integer_Branch(STAT* stat) {
  const OPER* op = stat->oper;
  require(op->comparison() <= CMP_LE, "Unexpected comparison kind.");
  require(TC_Is_Word_Integer(op->type()), "Unexpected arith operand.");
  // An unsigned 32-bit comparison is made in 64 bits, but the dtype of its result still follows
  // the statement's type.
  const Formula order = compare(op->type() == TC_I32 ? TC_I64 : op->type(), op->src1(), op->src2());
  branch_on_sign(stat, IL3_Rewriter(stat).let(order.giving(comparison_dtype(op->type()))));
}

void IL3_Expand_Float_Branch(STAT* stat) {
  const OPER* op = stat->oper;
  // A floating NE has to arrive through IL3_Expand_IF_EQT, which turns it into EQ.
  require(op->comparison() != CMP_NE && op->comparison() < CMP_CNAN, "Unexpected comparison kind.");
  require(TC_Is_Float(op->type()), "Unexpected floating kind.");
  branch_on_sign(stat, IL3_Rewriter(stat).let(compare(op->type(), op->src1(), op->src2())));
}

}  // namespace

// The machine's floating NE is false of a NaN.
void IL3_Expand_IF_EQT(STAT* stat) {
  OPER* op = stat->oper;
  if (op->comparison() == CMP_NE && TC_Is_Float(op->type())) {
    // EQ is false of a NaN, so control takes the other successor, which after the swap is the one
    // that NE would have chosen. Neither change is right without the other.
    op->set_comparison(CMP_EQ);
    BBLOCK_Swap_Succs(stat->bblock);
  }
  IL3_Expand_IF_REL(stat);
}

void IL3_Expand_IF_REL(STAT* stat) {
  OPER* op = stat->oper;
  require(TC_Is_Integer(op->type()) || TC_Is_Float(op->type()), "Illegal ARITH op field.");
  if (TC_Is_Integer(op->type()) && !TC_Is_Word_Integer(op->type())) op->set_type(TC_SI32);

  const operand_type_code type = op->type();
  // The direct branch is signed and would take a TC_I64 of 2^63 or more for a negative number.
  if (!P2OPT_branch_on_condition_relative || type == TC_I64 || type == TC_F128)
    return TC_Is_Float(type) ? IL3_Expand_Float_Branch(stat) : IL3_Expand_Integer_Branch(stat);
  // In 64 bits an unsigned 4294967295 keeps its value; in 32 signed bits it would be -1.
  if (type == TC_P64 || type == TC_I32) op->set_type(TC_SI64);
  IL3_Order_Branch_Operands(stat);
}
