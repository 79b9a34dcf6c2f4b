#include "il3/arith.h"

#include "il1/symbol.h"
#include "il2/call.h"
#include "il2/state.h"
#include "il3/expand.h"
#include "option/settings.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace formula;

namespace {

constexpr const char* ILLEGAL_TYPE = "Illegal ARITH op field.";

void regroup_by_type(STAT* stat, operation_group floating, bool commutative, const char* refusal) {
  const operand_type_code type = stat->oper->type();
  require(TC_Is_Float(type) || TC_Is_Word_Integer(type), refusal);
  if (TC_Is_Float(type)) STAT_Change_Word(stat, stat->oper->with_group(floating));
  IL3_Legalize_Scalar_Operands(stat, commutative);
}

// The constant of a variable in the frame, or of one that only gives a shape, is an offset that only this expansion
// knows: an LEA would make an address of it. So is a sum or difference with such a constant in it.
bool is_offset(const VALUE* value) {
  const LTCONST* ltconst = VALUE_As_Ltconst(value);
  if (!ltconst) return false;
  if (ltconst->lttype == LTCONST_plus || ltconst->lttype == LTCONST_minus)
    return is_offset(ltconst->left) || is_offset(ltconst->right);
  return ltconst->lttype == LTCONST_var &&
         (ltconst->var->pack->alloc == ALLOC_AUTO || ltconst->var->pack->alloc == ALLOC_TEMPLATE);
}

void load_word_of_constant(STAT* stat, VALUE* (*word_of)(const VALUE*)) {
  if (VALUE_Is_Const(stat->oper->src1())) IL3_Rewriter(stat).fold(word_of(stat->oper->src1()));
}

// The order of the dtypes' codes: the kind first (signed before unsigned), then the width.
bool code_precedes(DTYPE a, DTYPE b) {
  const int kind_a = DTYPE_Is_Unsigned(a), kind_b = DTYPE_Is_Unsigned(b);
  return kind_a != kind_b ? kind_a < kind_b : DTYPE_Width(a) < DTYPE_Width(b);
}

// The value of `from` stands in its register as one of `to` would. A pointer is 64 bits wide, whatever its code says.
// A type is no narrower than itself: a conversion to its own type brings the register to the type's form again.
bool is_plain_move(DTYPE to, DTYPE from) {
  if (DTYPE_Width(to) == 64) return true;
  if (DTYPE_Is_Pointer(from) || (DTYPE_Is_Unsigned(to) && !DTYPE_Is_Unsigned(from))) return false;
  return code_precedes(from, to);
}

Formula narrowed(Rewriter& r, DTYPE to, VALUE* value) {
  const int spare = 64 - DTYPE_Width(to);
  if (to == DTYPE_SI32) return add(value, si32(0)).in(DTYPE_SI32);
  if (DTYPE_Is_Signed(to)) return shift(SHIFT_ASHR, r.let(shift(SHIFT_LSL, value, spare).giving(DTYPE_SI64)), spare);
  if (DTYPE_Is_Unsigned(value->dtype)) return bit_and(value, u64(UINT64_MAX >> spare));
  return shift(SHIFT_LSR, r.let(shift(SHIFT_LSL, value, spare)), spare);
}

// A conditional move moves one register.
void move_pair_if(STAT* stat) {
  IL3_Rewriter r(stat);
  const OPER* op = stat->oper;
  const auto move_if = [&](auto word_of) {
    VALUE* word = r.let(word_of(r.dest));
    r.emit(OPER_New_Cmov(op->word(), word, op->src1(), r.let(word_of(op->if_true()))));
    return word;
  };
  VALUE* high = move_if(high_word);
  VALUE* low = move_if(low_word);
  r.become(combine(high, low));
}

}  // namespace

void IL3_Expand_ASSIGN(STAT* stat) {
  OPER* op = stat->oper;
  Rewriter r(stat);
  if (VALUE_Is_Mask_Temp(r.dest)) {
    if (!VALUE_Is_Mask_Temp(op->src1())) op->src1() = CONST_No_Mask();
    return;
  }
  // An address already known as a number is ORed into place, and the operand rules load what needs loading.
  if (const LTCONST* known = VALUE_As_Ltconst(op->src1()); known && known->value_resolved) {
    r.become(bit_or(CONST_Make(known->dtype, 0), op->src1()).giving(r.dest->dtype));
    return IL3_Legalize_Scalar_Operands(stat, /*commutative=*/true);
  }
  // Any other load-time constant is left for the loader, as the address of the internal variable displaced by it.
  if (VALUE_Is_Ltconst(op->src1()) && !is_offset(op->src1())) {
    VALUE* constant = op->src1();
    return r.become(
        OPER_New_Address(OP_LEA, r.dest, memory_address(Internal_Variable_Template(constant->dtype), constant)));
  }

  VALUE* source = op->src1() = IL3_Resolve_Ltconst(op->src1(), stat);
  if (VALUE_Is_Const(source) && source->dtype == DTYPE_F128) {
    VALUE* high = IL3_Load_Long_Constant(nullptr, CONST_Get_High_Qword(source), stat);
    r.become(combine(high, IL3_Load_Long_Constant(nullptr, CONST_Get_Low_Qword(source), stat)));
  } else if (CONST_Is_Float(source)) {
    IL3_Load_Float_Constant(r.dest, source, stat);
  } else if (VALUE_Is_Const(source)) {
    IL3_Load_Integer_Constant(r.dest, constant_in(r.dest->dtype, source), stat);
  } else if (VALUE_Is_Vector_Temp(source)) {
    VALUE* length = il1_vector_length_value ? il1_vector_length_value : si32(GLOB_max_vector_length);
    length = IL3_Rewriter(stat).in_temp(length);
    STAT_Change_Word(stat, op->with_group(OP_VASSIGN))->vector_length() = length;
  }
}

void IL3_Expand_FIX(STAT* stat) { stat->oper->src1() = IL3_Legalize_Immediate_Operand(stat->oper->src1(), stat); }

void IL3_Expand_ILFLOAT(STAT* stat) {
  if (stat->oper->type() == TC_P64) stat->oper->set_type(TC_SI64);
  stat->oper->src1() = IL3_Legalize_Immediate_Operand(stat->oper->src1(), stat);
}

void IL3_Expand_COMB(STAT* stat) {
  IL3_Rewriter r(stat);
  for (VALUE*& word : stat->oper->uses()) word = r.in_temp(r.converted(DTYPE_I64, word));
}

void IL3_Expand_GETHI(STAT* stat) { load_word_of_constant(stat, CONST_Get_High_Qword); }
void IL3_Expand_GETLO(STAT* stat) { load_word_of_constant(stat, CONST_Get_Low_Qword); }

void IL3_Expand_CONV(STAT* stat) {
  IL3_Rewriter r(stat);
  const operand_type_code to = stat->oper->result_type(), from = stat->oper->type();
  VALUE* source = stat->oper->src1();
  if (TC_Is_Float(to)) {
    require(TC_Is_Float(from));
    STAT_Change_Word(stat, stat->oper->with_group(OP_FCNV))->src1() = IL3_Legalize_Immediate_Operand(source, stat);
    return;
  }
  require(TC_Is_Integer(to) && TC_Is_Integer(from));
  const DTYPE dtype = r.dest->dtype;
  const bool is_move = is_plain_move(dtype, source->dtype);
  r.become(is_move ? compute(OP_ASSIGN, dtype, source) : narrowed(r, dtype, source));
}

void IL3_Expand_ADD(STAT* stat) { regroup_by_type(stat, OP_FADD, /*commutative=*/true, nullptr); }
void IL3_Expand_SUB(STAT* stat) { regroup_by_type(stat, OP_FSUB, /*commutative=*/false, ILLEGAL_TYPE); }
void IL3_Expand_CMP(STAT* stat) { regroup_by_type(stat, OP_FCMP, /*commutative=*/false, ILLEGAL_TYPE); }

void IL3_Expand_MUL(STAT* stat) {
  require(stat->oper->type() != TC_P64, ILLEGAL_TYPE);
  regroup_by_type(stat, OP_FMUL, /*commutative=*/true, ILLEGAL_TYPE);
}

void IL3_Expand_DIV(STAT* stat) {
  const OPER* op = stat->oper;
  require(op->type() != TC_P64, ILLEGAL_TYPE);
  if (op->type() != TC_F128) return regroup_by_type(stat, OP_FDIV, /*commutative=*/false, ILLEGAL_TYPE);
  IL3_Rewriter(stat).become(IL2_New_Call(BFK_fdivl, op->dest(), {op->src1(), op->src2()}));
}

void IL3_Expand_CMOV(STAT* stat) {
  OPER* op = stat->oper;
  const operand_type_code type = op->type();
  const bool is_float = type == TC_F32 || type == TC_F64;
  require(is_float || type == TC_SI32 || type == TC_SI64, ILLEGAL_TYPE);
  op->src1() = IL3_Rewriter(stat).in_temp(op->src1());
  if (op->dest()->dtype == DTYPE_F128) return move_pair_if(stat);

  if (is_float) op = STAT_Change_Word(stat, op->with_group(OP_FCMOV));
  if (is_float && op->comparison() == CMP_NE) op->set_comparison(CMP_NENAN);
  op->if_true() = IL3_Legalize_Mask_Immediate_Operand(constant_in(op->dest()->dtype, op->if_true()), stat);
}

// Logical shifts exist in 64 bits only. Arithmetic ones of 32 bits extend their result as their type says.
void IL3_Expand_LSHIFT(STAT* stat) {
  OPER* op = stat->oper;
  const operand_type_code type = op->second_type();
  require(op->shift() <= SHIFT_ASHR, "Unexpected shift kind.");
  require(TC_Is_Integer(type), "Unexpected shift operand type.");

  const bool is_narrow = type != TC_P64 && type < TC_I64;
  if (is_narrow && op->shift() != SHIFT_LSR) {
    if (op->shift() == SHIFT_LSL) op->set_shift(SHIFT_ASHL);
    op->set_second_type(TC_Is_Signed(type) ? TC_SI32 : TC_I32);
  } else if (type != TC_P64 && (op->shift() == SHIFT_LSL || op->shift() == SHIFT_LSR)) {
    if (is_narrow && TC_Is_Signed(type)) op->src1() = IL3_Rewriter(stat).converted(DTYPE_I32, op->src1());
    op->set_second_type(TC_I64);
  }
  op->src1() = IL3_Legalize_Mask_Immediate_Operand(op->src1(), stat);
  op->src2() = IL3_Legalize_Shift_Count(op->src2(), stat);
}

// The first source may be a small immediate, the second a mask immediate; a load-time constant is resolved first.
void IL3_Expand_BANDOR(STAT* stat) { IL3_Legalize_Scalar_Operands(stat, /*commutative=*/false); }
void IL3_Expand_BEQVOP(STAT* stat) { IL3_Legalize_Scalar_Operands(stat, /*commutative=*/false); }
void IL3_Expand_MAX(STAT* stat) { IL3_Legalize_Scalar_Operands(stat, /*commutative=*/false); }
void IL3_Expand_FMAX(STAT* stat) { IL3_Legalize_Scalar_Operands(stat, /*commutative=*/false); }

void IL3_Expand_FABS(STAT* stat) {
  IL3_Rewriter r(stat);
  VALUE* x = stat->oper->src1();
  switch (stat->oper->type()) {
    case TC_F32: return r.become(bit_and(x, si64(~SIGN_BIT & ~LOW_HALF)));
    case TC_F64: return r.become(bit_and(x, si64(~SIGN_BIT)));
    case TC_F128: {
      VALUE* high = r.let(high_word(x));
      VALUE* low = r.let(low_word(x));
      return r.become(combine(r.let(bit_and(high, si64(~SIGN_BIT))), low));
    }
    default: internal_error(nullptr);
  }
}

void IL3_Expand_EASM(STAT* stat) {
  IL3_Rewriter r(stat);
  const Span<VALUE*> inputs = stat->oper->asm_inputs();
  for (int i = 0; i < inputs.size(); ++i)
    if (stat->oper->asm_input_flags()[i].in_register && VALUE_Is_Const(inputs[i])) inputs[i] = r.in_temp(inputs[i]);
}
