// Appends the scalar statements that surround a vectorised loop.
#pragma once

#include "const/const.h"
#include "oper/construct.h"
#include "p2vec/generate/generator.h"
#include "util/span.h"

// The chance that a guard against the unusual case is taken.
constexpr float UNLIKELY = 0.01f;

struct ScalarCode {
  BBLOCK* block;
  POSITION* position;

  STAT* emit(OPER* op) const {
    op->position = position;
    return BBLOCK_Append_Stat(block, new_stat(op));
  }

  // Appends an operation that has been made without its destination, and returns its result.
  TEMP* let(DTYPE dtype, OPER* op) const { return into(ILG_New_Vector_Temp(dtype), op); }
  TEMP* into(TEMP* dest, OPER* op) const {
    op->dest() = dest;
    emit(op);
    return dest;
  }

  TEMP* assign(TEMP* dest, VALUE* source) const {
    emit(OPER_New_Assign(dest, source));
    return dest;
  }

  VALUE* converted(DTYPE dtype, VALUE* value) const {
    if (value->dtype == dtype) return value;
    if (CONST_Is_Int(value)) return CONST_Int(dtype, CONST_Int_Value(value));
    TEMP* result = TEMP_Create(dtype, "conv_temp");
    emit(OPER_New_Conversion(OP_CONV, result, value));
    return result;
  }

  // In the type of `x`.
  VALUE* add(VALUE* x, VALUE* y, bool subtract = false) const {
    return ILG_Add(block, VALUE_Type_Code(x), nullptr, x, y, subtract, position);
  }
  VALUE* add(VALUE* x, int64_t n) const { return add(x, CONST_Int(x->dtype, n < 0 ? -n : n), n < 0); }
  VALUE* multiply(VALUE* x, VALUE* y) const { return ILG_Multiply(block, VALUE_Type_Code(x), nullptr, x, y, position); }
  VALUE* multiply(VALUE* x, int64_t n) const { return multiply(x, CONST_Int(x->dtype, n)); }

  // (x relation y) ? if_true : if_false, for a relation of order.
  TEMP* select(VALUE* x, comparison_code relation, VALUE* y, VALUE* if_true, VALUE* if_false) const {
    TEMP* result = ILG_New_Vector_Temp(if_true->dtype);
    emit(OPER_New_Select({OP_SLCT_REL, VALUE_Type_Code(x), relation}, result, x, y, if_true, if_false));
    return result;
  }

  // Ends the block with a branch. Its edges are the caller's to add.
  STAT* test(VALUE* x, comparison_code relation, VALUE* y) const {
    const operation_group group = relation == CMP_EQ || relation == CMP_NE ? OP_IF_EQT : OP_IF_REL;
    return ILG_Emit_Branch(block, {group, VALUE_Type_Code(x), relation}, x, y, position);
  }
  void test_unlikely(VALUE* x, comparison_code relation, VALUE* y) const {
    test(x, relation, y)->oper->probability() = UNLIKELY;
  }

  void call(RDECL* routine, Span<VALUE* const> results, VALUE* argument) const;

  // A new block, as the first successor of this one.
  ScalarCode successor() const {
    BBLOCK* next = ILG_New_Block();
    add_flow_edge(block, next);
    return {next, position};
  }
};
