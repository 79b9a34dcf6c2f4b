// Makes complete operations, one constructor for each shape. Words may be written in braces:
//
//   OPER_New_Binary({OP_ADD, TC_SI64}, sum, a, b)
//   OPER_New_Binary({OP_VADD, TC_F64}, sum, a, b, model->lanes())
//   OPER_New_Branch({OP_IF_REL, TC_SI32, CMP_LT}, i, n, 0.5f)
//
// A vector operation takes of its lanes what its group has; a missing mask becomes the one for all elements.
// No constructor sets a position: see OPER_Inherit.
#pragma once

#include <vector>

#include "const/value.h"
#include "oper/oper.h"
#include "util/small_vector.h"

// The type code of a data type; an imaginary type gets that of the floating type of its width.
operand_type_code dtype_value_kind(DTYPE dtype);
inline operand_type_code VALUE_Type_Code(const VALUE* value) { return dtype_value_kind(value->dtype); }

// Gives `op` the position and the volatility of the operation that it helps to replace, and returns it.
OPER* OPER_Inherit(OPER* op, const OPER* model);

void OPER_Set_Lanes(OPER* op, vector_lanes lanes);

// Computation.
OPER* OPER_New_Assign(VALUE* dest, VALUE* source);  // in the type of dest
OPER* OPER_New_Conversion(operation_word word, VALUE* dest, VALUE* source, vector_lanes lanes = {});  // sets both types
OPER* OPER_New_Nullary(operation_word word, VALUE* dest, vector_lanes lanes = {});
OPER* OPER_New_Unary(operation_word word, VALUE* dest, VALUE* a, vector_lanes lanes = {});
OPER* OPER_New_Binary(operation_word word, VALUE* dest, VALUE* a, VALUE* b, vector_lanes lanes = {});
OPER* OPER_New_Ternary(operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* c, vector_lanes lanes = {});
// `inverted` is empty, or has one flag for each operand.
OPER* OPER_New_Nary(operation_word word, VALUE* dest, Span<VALUE* const> operands, Span<const int32_t> inverted = {},
                    vector_lanes lanes = {});
// The operands of an n-ary operation being put together, each with whether it is inverted (subtracted, or dividing).
// Built per statement by the phases that regroup sums and products, most of which have two or three terms.
struct nary_operands {
  static constexpr int USUAL_TERMS = 4;
  SmallVector<VALUE*, USUAL_TERMS> values;
  SmallVector<int32_t, USUAL_TERMS> inverted;

  void add(VALUE* value, bool is_inverted) {
    values.push_back(value);
    inverted.push_back(is_inverted);
  }
};
// dest = (a compared with b) ? if_true : if_false. The second type is set to that of dest.
OPER* OPER_New_Select(operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* if_true, VALUE* if_false);
// dest = if_true, when `tested` compared with zero holds.
OPER* OPER_New_Cmov(operation_word word, VALUE* dest, VALUE* tested, VALUE* if_true);
// LSV dest[element] = source; LVS dest = source[element]; VMV dest = source rotated by element.
OPER* OPER_New_Element_Move(operation_word word, VALUE* dest, VALUE* source, VALUE* element, vector_lanes lanes = {});
OPER* OPER_New_Svm(Span<VALUE* const> words, VALUE* mask);
OPER* OPER_New_Lvl(VALUE* length);

// Memory. The parts of an address go to the slots of those names, and must be null where the group has no such slot:
//
//   OPER_New_Load({OP_SLOAD, type}, dest, memory_address(var))
//   OPER_New_Store({OP_ST2, type}, value, memory_address(var, base).displaced(eight).indexed(zero))
struct memory_address {
  VAR* var;
  VALUE* base;
  VALUE* offset;
  VALUE* displacement = nullptr;
  VALUE* index = nullptr;
  VALUE* stride = nullptr;

  explicit memory_address(VAR* var, VALUE* base = nullptr, VALUE* offset = nullptr)
      : var(var), base(base), offset(offset) {}

  memory_address displaced(VALUE* value) const { return with(&memory_address::displacement, value); }
  memory_address indexed(VALUE* value) const { return with(&memory_address::index, value); }
  memory_address strided(VALUE* value) const { return with(&memory_address::stride, value); }

 private:
  memory_address with(VALUE* memory_address::*part, VALUE* value) const {
    memory_address copy = *this;
    copy.*part = value;
    return copy;
  }
};
memory_address OPER_Address(const OPER* op);

OPER* OPER_New_Load(operation_word word, VALUE* dest, const memory_address& address, vector_lanes lanes = {});
OPER* OPER_New_Store(operation_word word, VALUE* value, const memory_address& address, vector_lanes lanes = {});
OPER* OPER_New_Address(operation_word word, VALUE* dest, const memory_address& address);  // SADDR ... ATADDR, LEA
OPER* OPER_New_Prefetch(const memory_address& address);
// Copies the lists into a subscripted operation and returns it. Without lower bounds they are all zero.
OPER* OPER_Set_Subscripts(OPER* op, Span<VALUE* const> strides, Span<VALUE* const> indexes,
                          Span<VALUE* const> lowers = {});

// Linkage. The caller of OPER_New_Call sets the stack_pointer() of the groups that have one.
struct call_argument {
  VALUE* value;
  VAR* var;
  operand_type_code type;

  call_argument(VALUE* value, VAR* var) : call_argument(value, var, VALUE_Type_Code(value)) {}
  call_argument(VALUE* value, VAR* var, operand_type_code type) : value(value), var(var), type(type) {}
};
void OPER_Set_Arguments(OPER* op, Span<const call_argument> arguments);
void OPER_Set_Results(OPER* call, Span<VALUE* const> results);

OPER* OPER_New_Entry(operation_word word, RDECL* routine, Span<const call_argument> parameters,
                     Span<const operand_type_code> result_types);
OPER* OPER_New_Call(operation_word word, RDECL* routine, Span<VALUE* const> results,
                    Span<const call_argument> arguments, vector_lanes lanes = {});
OPER* OPER_New_Call(operation_word word, VALUE* callee, Span<VALUE* const> results, Span<const call_argument> arguments,
                    vector_lanes lanes = {});
OPER* OPER_New_Return(operation_word word, Span<VALUE* const> values);

// Control. IF_CMPZ compares `a` with zero, and takes a null `b`.
// A branch that goes one way a little more often than the other: enough to lay out the blocks, too little to move
// code into one arm.
constexpr float BRANCH_SLIGHTLY_LIKELY = 0.51f, BRANCH_SLIGHTLY_UNLIKELY = 0.49f;
OPER* OPER_New_Branch(operation_word word, VALUE* a, VALUE* b, float probability);
OPER* OPER_New_Assertion(operation_word word, VALUE* a, VALUE* b, VALUE* modulus = nullptr);
// Expects 100 trips and knows no count.
OPER* OPER_New_Loop_Begin(loop_directive_set* directives, bool guarded = false);
OPER* OPER_New_Loop_Marker(operation_group group, int loop_number);

// Inline assembly. The text is not copied.
struct asm_operand {
  VALUE* value;
  asm_operand_flags flags;
};
OPER* OPER_New_Asm(const char* text);
OPER* OPER_New_Extended_Asm(const char* text, Span<const asm_operand> inouts, Span<const asm_operand> outputs,
                            Span<const asm_operand> inputs, Span<const asm_operand_flags> clobbers);
