#include "oper/construct.h"

#include <algorithm>

#include "const/const.h"
#include "util/fatal.h"

namespace {

constexpr int64_t default_trip_estimate = 100;
constexpr int64_t unknown = -1;

// The code of a type whose family has one for each power of two from `narrowest` bits on.
operand_type_code code_by_width(DTYPE dtype, int narrowest, std::initializer_list<operand_type_code> codes,
                                const char* otherwise) {
  int width = narrowest;
  for (operand_type_code code : codes) {
    if (width == DTYPE_Width(dtype)) return code;
    width *= 2;
  }
  internal_error(otherwise);
}

template <class T>
void set_array(OPER* op, slot_id array, Span<const T> elements) {
  OPER_Resize(op, array, elements.size());
  std::copy(elements.begin(), elements.end(), op->array<T>(array).begin());
}

OPER* create(operation_word word, vector_lanes lanes) {
  OPER* op = OPER_Create(word);
  OPER_Set_Lanes(op, lanes);
  return op;
}

OPER* set_address(OPER* op, const memory_address& address) {
  op->var() = address.var;
  if (address.base) op->base() = address.base;
  if (address.offset) op->offset() = address.offset;
  if (address.displacement) op->displacement() = address.displacement;
  if (address.index) op->index() = address.index;
  if (address.stride) op->stride() = address.stride;
  return op;
}

OPER* new_call(operation_word word, Span<VALUE* const> results, Span<const call_argument> arguments,
               vector_lanes lanes) {
  OPER* call = create(word, lanes);
  OPER_Set_Results(call, results);
  OPER_Set_Arguments(call, arguments);
  return call;
}

void set_asm_operands(OPER* op, slot_id values, slot_id flags, Span<const asm_operand> operands) {
  OPER_Resize(op, values, operands.size());
  for (int i = 0; i < operands.size(); ++i) {
    op->array<VALUE*>(values)[i] = operands[i].value;
    op->array<asm_operand_flags>(flags)[i] = operands[i].flags;
  }
}

}  // namespace

operand_type_code dtype_value_kind(DTYPE dtype) {
  switch (DTYPE_Btype(dtype)) {
    case BTYPE_P: return TC_P64;
    case BTYPE_SI:
      return code_by_width(dtype, 8, {TC_SI8, TC_SI16, TC_SI32, TC_SI64}, "Unexpected signed integer kind.");
    case BTYPE_I: return code_by_width(dtype, 8, {TC_I8, TC_I16, TC_I32, TC_I64}, "Unexpected unsigned integer kind.");
    case BTYPE_F: return code_by_width(dtype, 32, {TC_F32, TC_F64, TC_F128}, "Unexpected floating kind.");
    case BTYPE_C: return code_by_width(dtype, 64, {TC_C64, TC_C128, TC_C256}, "Unexpected complex kind.");
    case BTYPE_J: return code_by_width(dtype, 32, {TC_F32, TC_F64, TC_F128}, "Unexpected imaginary kind.");
    default: internal_error("Unexpected data kind.");
  }
}

OPER* OPER_Inherit(OPER* op, const OPER* model) {
  op->position = model->position;
  op->set_volatility(model->volatility());
  return op;
}

void OPER_Set_Lanes(OPER* op, vector_lanes lanes) {
  const bool both_halves = op->has(MOD_half) && (op->half() == HALF_PN || op->half() == HALF_LO_UP);
  if (op->has(SLOT_mask)) op->mask() = lanes.mask ? lanes.mask : CONST_No_Mask(both_halves);
  if (op->has(SLOT_vector_length)) op->vector_length() = lanes.length;
}

OPER* OPER_New_Assign(VALUE* dest, VALUE* source) {
  return OPER_New_Unary({OP_ASSIGN, VALUE_Type_Code(dest)}, dest, source);
}

OPER* OPER_New_Conversion(operation_word word, VALUE* dest, VALUE* source, vector_lanes lanes) {
  word.set_result_type(VALUE_Type_Code(dest));
  word.set_type(VALUE_Type_Code(source));
  return OPER_New_Unary(word, dest, source, lanes);
}

OPER* OPER_New_Nullary(operation_word word, VALUE* dest, vector_lanes lanes) {
  OPER* op = create(word, lanes);
  op->dest() = dest;
  return op;
}

OPER* OPER_New_Unary(operation_word word, VALUE* dest, VALUE* a, vector_lanes lanes) {
  OPER* op = OPER_New_Nullary(word, dest, lanes);
  op->src1() = a;
  return op;
}

OPER* OPER_New_Binary(operation_word word, VALUE* dest, VALUE* a, VALUE* b, vector_lanes lanes) {
  OPER* op = OPER_New_Unary(word, dest, a, lanes);
  op->src2() = b;
  return op;
}

OPER* OPER_New_Ternary(operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* c, vector_lanes lanes) {
  OPER* op = OPER_New_Binary(word, dest, a, b, lanes);
  op->src3() = c;
  return op;
}

OPER* OPER_New_Nary(operation_word word, VALUE* dest, Span<VALUE* const> operands, Span<const int32_t> inverted,
                    vector_lanes lanes) {
  require(inverted.empty() || inverted.size() == operands.size(), "Operands and their flags differ in number.");
  OPER* op = OPER_New_Nullary(word, dest, lanes);
  set_array(op, SLOT_operands, operands);
  for (int i = 0; i < inverted.size(); ++i)
    if (inverted[i]) op->inverted()[i] = true;
  return op;
}

OPER* OPER_New_Select(operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* if_true, VALUE* if_false) {
  OPER* op = OPER_New_Binary(word.with_second_type(VALUE_Type_Code(dest)), dest, a, b);
  op->if_true() = if_true;
  op->if_false() = if_false;
  return op;
}

OPER* OPER_New_Cmov(operation_word word, VALUE* dest, VALUE* tested, VALUE* if_true) {
  OPER* op = OPER_New_Unary(word, dest, tested);
  op->if_true() = if_true;
  return op;
}

OPER* OPER_New_Element_Move(operation_word word, VALUE* dest, VALUE* source, VALUE* element, vector_lanes lanes) {
  OPER* op = OPER_New_Unary(word, dest, source, lanes);
  op->element() = element;
  return op;
}

OPER* OPER_New_Svm(Span<VALUE* const> words, VALUE* mask) {
  OPER* op = OPER_Create(OP_SVM);
  set_array(op, SLOT_mask_words, words);
  op->src1() = mask;
  return op;
}

OPER* OPER_New_Lvl(VALUE* length) {
  OPER* op = OPER_Create(OP_LVL);
  op->src1() = length;
  return op;
}

memory_address OPER_Address(const OPER* op) {
  const bool has_displacement = op->has(SLOT_array_displacement) || op->has(SLOT_machine_displacement);
  return memory_address(op->var(), op->value_in(SLOT_base), op->value_in(SLOT_offset))
      .displaced(has_displacement ? op->displacement() : nullptr)
      .indexed(op->value_in(SLOT_index))
      .strided(op->value_in(SLOT_stride));
}

OPER* OPER_New_Load(operation_word word, VALUE* dest, const memory_address& address, vector_lanes lanes) {
  return set_address(OPER_New_Nullary(word, dest, lanes), address);
}

OPER* OPER_New_Store(operation_word word, VALUE* value, const memory_address& address, vector_lanes lanes) {
  OPER* op = create(word, lanes);
  op->src1() = value;
  return set_address(op, address);
}

OPER* OPER_New_Address(operation_word word, VALUE* dest, const memory_address& address) {
  return set_address(OPER_New_Nullary(word, dest), address);
}

OPER* OPER_New_Prefetch(const memory_address& address) { return set_address(OPER_Create(OP_VPFCH), address); }

OPER* OPER_Set_Subscripts(OPER* op, Span<VALUE* const> strides, Span<VALUE* const> indexes, Span<VALUE* const> lowers) {
  require(strides.size() == indexes.size() && (lowers.empty() || lowers.size() == indexes.size()),
          "The lists of a subscripted operation differ in length.");
  set_array(op, SLOT_subscript_strides, strides);
  set_array(op, SLOT_subscript_indexes, indexes);
  for (int i = 0; i < indexes.size(); ++i)
    op->subscript_lowers()[i] = lowers.empty() ? CONST_Int(DTYPE_SI64, 0) : lowers[i];
  return op;
}

void OPER_Set_Arguments(OPER* op, Span<const call_argument> arguments) {
  OPER_Resize(op, SLOT_arguments, arguments.size());
  for (int i = 0; i < arguments.size(); ++i) {
    op->arguments()[i] = arguments[i].value;
    op->argument_vars()[i] = arguments[i].var;
    op->argument_types()[i] = arguments[i].type;
  }
}

void OPER_Set_Results(OPER* call, Span<VALUE* const> results) {
  set_array(call, SLOT_results, results);
  std::transform(results.begin(), results.end(), call->result_types().begin(), VALUE_Type_Code);
}

OPER* OPER_New_Entry(operation_word word, RDECL* routine, Span<const call_argument> parameters,
                     Span<const operand_type_code> result_types) {
  OPER* entry = OPER_Create(word);
  entry->routine() = routine;
  OPER_Set_Arguments(entry, parameters);
  set_array(entry, SLOT_result_types, result_types);
  return entry;
}

OPER* OPER_New_Call(operation_word word, RDECL* routine, Span<VALUE* const> results,
                    Span<const call_argument> arguments, vector_lanes lanes) {
  OPER* call = new_call(word, results, arguments, lanes);
  call->routine() = routine;
  return call;
}

OPER* OPER_New_Call(operation_word word, VALUE* callee, Span<VALUE* const> results, Span<const call_argument> arguments,
                    vector_lanes lanes) {
  OPER* call = new_call(word, results, arguments, lanes);
  call->callee() = callee;
  return call;
}

OPER* OPER_New_Return(operation_word word, Span<VALUE* const> values) {
  OPER* op = OPER_Create(word);
  set_array(op, SLOT_returned, values);
  return op;
}

OPER* OPER_New_Branch(operation_word word, VALUE* a, VALUE* b, float probability) {
  OPER* op = OPER_Create(word);
  op->probability() = probability;
  op->src1() = a;
  if (b) op->src2() = b;
  return op;
}

OPER* OPER_New_Assertion(operation_word word, VALUE* a, VALUE* b, VALUE* modulus) {
  OPER* op = OPER_Create(word);
  op->src1() = a;
  op->src2() = b;
  if (modulus) op->modulus() = modulus;
  return op;
}

OPER* OPER_New_Loop_Begin(loop_directive_set* directives, bool guarded) {
  OPER* op = OPER_Create(OP_LOOP_BEGIN);
  op->trip_estimate() = default_trip_estimate;
  op->loop_note2() = op->loop_note3() = op->loop_note4() = op->loop_count() = unknown;
  op->loop_guarded() = guarded;
  op->directives() = directives;
  return op;
}

OPER* OPER_New_Loop_Marker(operation_group group, int loop_number) {
  OPER* op = OPER_Create(group);
  op->loop_number() = loop_number;
  return op;
}

OPER* OPER_New_Asm(const char* text) {
  OPER* op = OPER_Create(OP_ASM);
  op->asm_text() = text;
  return op;
}

OPER* OPER_New_Extended_Asm(const char* text, Span<const asm_operand> inouts, Span<const asm_operand> outputs,
                            Span<const asm_operand> inputs, Span<const asm_operand_flags> clobbers) {
  OPER* op = OPER_Create(OP_EASM);
  op->asm_text() = text;
  set_asm_operands(op, SLOT_asm_inouts, SLOT_asm_inout_flags, inouts);
  set_asm_operands(op, SLOT_asm_outputs, SLOT_asm_output_flags, outputs);
  set_asm_operands(op, SLOT_asm_inputs, SLOT_asm_input_flags, inputs);
  set_array(op, SLOT_asm_clobbers, clobbers);
  return op;
}
