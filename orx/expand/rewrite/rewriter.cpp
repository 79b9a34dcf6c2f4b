/*
 * Builds operations from formulas and places them around one statement. `let` and `set` go through
 * `build` and `emit`, which puts the result before the statement or at the end of a block, while
 * `become` replaces the operation of the statement itself. Either way the operation takes the
 * saved position and volatility, and its statement is in place before the expander sees it. Lanes,
 * half and volatility are read as an operation is made, so a change to them reaches only later
 * ones.
 */
#include "rewrite/rewriter.h"

#include "il1/temps.h"

namespace {

VALUE* result_of(const OPER* op) {
  if (OPER_Is_Call(op)) return op->results().empty() ? nullptr : op->results().front();
  return op->value_in(SLOT_dest);
}

// The listed groups yield a scalar although they may have the vector property, which alone would
// get them a vector temp.
bool yields_scalar(operation_word word) {
  return !(OPER_property_flags(word.group()) & OPER_PROP_VECTOR) ||
         word.is(OP_LVS, OP_PLVS, OP_SVL, OP_SMVL, OP_MPOPCNT, OP_MLDZ, OP_MTONE, OP_PMPOPCNT, OP_PMLDZ, OP_PMTONE);
}

TEMP* new_result(const Formula& formula) {
  if (yields_scalar(formula.word)) return IL_New_Temp(formula.dtype);
  if (!(OPER_property_flags(formula.word.group()) & OPER_PROP_MASK)) return IL_New_Vector_Temp(formula.dtype);
  TEMP* mask = IL_New_Mask_Temp();
  if (formula.dtype == DTYPE_I128) mask->dtype = DTYPE_I128;
  return mask;
}

}  // namespace

VALUE* constant_in(DTYPE dtype, VALUE* value) {
  return CONST_Is_Int(value) && DTYPE_Is_Integer_Or_Pointer(dtype) ? CONST_Convert(dtype, value) : value;
}

Rewriter::Rewriter(STAT* stat, expander expand)
    : dest(result_of(stat->oper)),
      lanes(stat->oper->lanes()),
      volatility(stat->oper->volatility()),
      stat_(stat),
      expand_(expand),
      position_(stat->oper->position) {
  if (stat->oper->has(MOD_half)) half = stat->oper->half();
}

OPER* Rewriter::inherit(OPER* op) const {
  op->position = position_;
  op->set_volatility(volatility);
  return op;
}

OPER* Rewriter::build(const Formula& formula, VALUE* result) const {
  operation_word word = formula.word;
  if (half && word.has(MOD_half)) word.set_half(*half);
  // The second type of a copy follows its destination, which may differ in type from the value
  // copied.
  if (word.is(OP_ASSIGN)) word.set_second_type(VALUE_Type_Code(result));
  OPER* op = OPER_New_Nullary(word, result, {formula.mask ? formula.mask : lanes.mask, lanes.length});

  VALUE* const* operand = formula.operands;
  if (op->has(SLOT_operands)) {
    OPER_Resize(op, SLOT_operands, 2);
    std::copy_n(operand, 2, op->operands().begin());
    if (op->has(SLOT_inverted)) std::copy_n(formula.inverted, 2, op->inverted().begin());
  }
  // `operand` advances only at a slot that the operation has, so the operands fill the present
  // slots in this order, without gaps.
  for (slot_id slot : {SLOT_src1, SLOT_src2, SLOT_src3, SLOT_if_true, SLOT_element})
    if (op->has(slot)) op->slot<VALUE*>(slot) = *operand++;
  return op;
}

TEMP* Rewriter::let(const Formula& formula) {
  TEMP* temp = new_result(formula);
  set(temp, formula);
  return temp;
}

void Rewriter::set(VALUE* temp, const Formula& formula) { emit(build(formula, temp)); }

STAT* Rewriter::emit(OPER* op) {
  STAT* stat = new_stat(inherit(op));
  appending_to_ ? BBLOCK_Append_Stat(appending_to_, stat) : STAT_Insert_Before(stat_, stat);
  if (expand_) expand_(stat);
  return stat;
}

// A call whose result nobody takes has none.
void Rewriter::become(const Formula& formula) { become(build(formula, dest ? dest : new_result(formula))); }

void Rewriter::become(OPER* op) {
  STAT_Replace_Oper(stat_, inherit(op));
  if (expand_) expand_(stat_);
}

bool Rewriter::fold(VALUE* value) {
  if (!value) return false;
  become(formula::copy(dest ? constant_in(dest->dtype, value) : value));
  return true;
}

// CONST_Convert gives null both for a non-constant and for a constant that it cannot convert;
// either is then converted by an operation.
VALUE* Rewriter::converted(DTYPE dtype, VALUE* value) {
  if (value->dtype == dtype) return value;
  VALUE* constant = CONST_Convert(dtype, value);
  return constant ? constant : let(formula::convert(dtype, value));
}

VALUE* Rewriter::in_temp(VALUE* value) { return VALUE_Is_Temp(value) ? value : let(formula::copy(value)); }

// The marker gives a place to split even if the statement is the first of its block. The head
// loses its successors, so the caller must end it with `jump` or `branch`.
Rewriter Rewriter::cut() {
  BBLOCK* head = stat_->bblock;
  STAT* marker = STAT_Insert_Before(stat_, new_stat(OPER_Create(OP_NOP)));
  STAT_Always_Split_Bblock_After(marker);
  STAT_Remove(marker);
  BBLOCK_Remove_Succs(head);
  return at_end_of(head);
}

Rewriter Rewriter::new_block() const { return at_end_of(new_bblock()); }

Rewriter Rewriter::at_end_of(BBLOCK* block) const {
  Rewriter appender = *this;
  appender.appending_to_ = block;
  return appender;
}

void Rewriter::jump(const Rewriter& target) { add_flow_edge(block(), target.block()); }

// The edges come first, as the expansion of a branch may exchange them.
void Rewriter::branch(operation_word word, VALUE* a, VALUE* b, float probability, const Rewriter& taken,
                      const Rewriter& other) {
  jump(other);
  jump(taken);
  emit(OPER_New_Branch(word, a, b, probability));
}
