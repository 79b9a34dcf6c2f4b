// Truth values become selections, and selections a comparison with a conditional move.

#include "il1/temps.h"
#include "il2/arith.h"
#include "option/settings.h"
#include "rewrite/rewriter.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// Null unless both operands are constants that have an order.
VALUE* decided(const OPER* op, VALUE* if_true, VALUE* if_false) {
  const int order = CONST_Compare(op->src1(), op->src2());
  if (order == CONST_UNORDERED) return nullptr;
  require(order >= -1 && order <= 1, "Illegal comparison result.");
  const bool holds[] = {order == 0, order != 0, order > 0, order >= 0, order < 0, order <= 0};
  require(op->comparison() < CMP_CNAN);
  return holds[op->comparison() % CMP_EQNAN] ? if_true : if_false;
}

// The machine takes an immediate only as the first operand of a comparison. An equality gives a signed 32-bit truth
// value, a relation one of its destination's type.
void expand_truth_value(STAT* stat, operation_group select) {
  Rewriter r(stat);
  const OPER* op = stat->oper;
  const DTYPE truth = select == OP_SLCT_EQT ? DTYPE_SI32 : r.dest->dtype;
  VALUE *one = CONST_Make(truth, 1), *zero = CONST_Make(truth, 0);
  if (r.fold(decided(op, one, zero))) return;

  VALUE *a = op->src1(), *b = op->src2();
  comparison_code code = op->comparison();
  if (VALUE_Is_Temp(a) && !VALUE_Is_Temp(b)) {
    std::swap(a, b);
    code = OPER_Comp_Swap(code);
  }
  OPER* selection = OPER_New_Select({select, op->type(), code}, r.dest, a, b, one, zero);
  selection->set_second_type(dtype_value_kind(truth));
  r.become(selection);
}

void expand_to_conditional_move(STAT* stat) {
  Rewriter r(stat);
  const OPER* op = stat->oper;
  const operand_type_code type = TC_Is_Integer(op->type()) && !TC_Is_Word_Integer(op->type()) ? TC_SI32 : op->type();
  VALUE* order = r.let(compare(type, op->src1(), op->src2()));

  if (r.dest == op->if_true()) return r.become(move_if(order, OPER_Comp_Negate_In_IL(op->comparison(), type), op->if_false()));
  if (r.dest != op->if_false()) r.set(r.dest, copy(op->if_false()));
  r.become(move_if(order, op->comparison(), op->if_true()));
}

// a > b ? a : b and its like. The floating instructions pass over a NaN and ignore the sign of zero, as this does not.
bool become_extreme(STAT* stat) {
  const OPER* op = stat->oper;
  const operand_type_code type = op->type();
  const bool is_float = type == TC_F32 || type == TC_F64;
  if (is_float ? !GLOB_fast_math : type != TC_SI32 && type != TC_SI64) return false;

  VALUE *a = op->src1(), *b = op->src2();
  const bool picks_first = VALUE_Identical(a, op->if_true()) && VALUE_Identical(b, op->if_false());
  if (!picks_first && !(VALUE_Identical(a, op->if_false()) && VALUE_Identical(b, op->if_true()))) return false;

  const comparison_code code = op->comparison();
  require(code >= CMP_GT && code <= CMP_LE);
  const bool is_max = (code == CMP_GT || code == CMP_GE) == picks_first;
  const operation_group group = is_float ? (is_max ? OP_FMAX : OP_FMIN) : (is_max ? OP_MAX : OP_MIN);
  Rewriter(stat).become(Formula{{group, type}, a->dtype, {a, b}});
  return true;
}

// `beats` is the relation in which the chosen operand stands to the other.
void expand_float_extreme(STAT* stat, comparison_code beats) {
  VALUE *a = stat->oper->src1(), *b = stat->oper->src2();
  const int order = CONST_Compare(a, b);
  if (order != CONST_UNORDERED) return Rewriter(stat).become(copy((order >= 0) == (beats == CMP_GT) ? a : b));

  require(TC_Is_Float(stat->oper->type()), "Illegal ARITH op field");
  if (stat->oper->type() != TC_F128) return;

  // Like the instructions for the narrower types, it passes over a NaN.
  Rewriter r(stat, expand_to_conditional_move);
  if (!GLOB_fast_math) {
    TEMP* number = IL_New_Temp(DTYPE_F128);
    r.emit(OPER_New_Select({OP_SLCT_EQT, TC_F128, CMP_EQ}, number, b, b, b, a));
    b = number;
  }
  r.become(OPER_New_Select({OP_SLCT_REL, TC_F128, beats}, r.dest, a, b, a, b));
}

bool fold_select(STAT* stat) {
  const OPER* op = stat->oper;
  return Rewriter(stat).fold(decided(op, op->if_true(), op->if_false()));
}

}  // namespace

void IL2_Expand_Eqt(STAT* stat) { expand_truth_value(stat, OP_SLCT_EQT); }
void IL2_Expand_Rel(STAT* stat) { expand_truth_value(stat, OP_SLCT_REL); }

void IL2_Expand_Slct_Eqt(STAT* stat) {
  require(stat->oper->comparison() <= CMP_NE);
  if (!fold_select(stat)) expand_to_conditional_move(stat);
}

void IL2_Expand_Slct_Rel(STAT* stat) {
  require(stat->oper->comparison() > CMP_NE);
  if (!fold_select(stat) && !become_extreme(stat)) expand_to_conditional_move(stat);
}

// A branch keeps its comparison as it stands: the IL-3 expansion puts its operands in order.
void IL2_Expand_If_Eqt(STAT*) {}
void IL2_Expand_If_Rel(STAT*) {}

void IL2_Expand_Fmax(STAT* stat) { expand_float_extreme(stat, CMP_GT); }
void IL2_Expand_Fmin(STAT* stat) { expand_float_extreme(stat, CMP_LT); }
