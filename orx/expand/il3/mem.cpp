/*
 * Gives memory accesses the address forms that the machine has. A scalar load or store of a
 * variable kept in a register turns into a move; any other ends as an LD2 or ST2 with a base, a
 * displacement and an index, which IL3_Legalize_Address makes fit. Vector accesses need their base
 * in a temp and a legal stride, and a packed access with alternating halves is split into two at
 * twice the stride. Helper statements go before the one being expanded.
 */
#include "il3/mem.h"

#include "const/ltconst.h"
#include "il1/temps.h"
#include "il3/expand.h"
#include "il3/operands.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace formula;

namespace {

VALUE* moved_value(const OPER* op) { return OPER_Is_Store(op) ? op->src1() : op->dest(); }

// There are no accesses of pointers.
void fill_in_type(OPER* op) {
  if (op->type() != TC_P64) return;
  const DTYPE dtype = moved_value(op)->dtype;
  require(DTYPE_Is_Integer_Or_Pointer(dtype));
  op->set_type(DTYPE_Is_Unsigned(dtype) ? TC_I64 : TC_SI64);
}

// Null for a variable that lives in memory.
TEMP* register_of(VAR* var) {
  // The outermost variable decides for its parts, so that a part does not go to memory while the
  // whole is in a register.
  const VAR* whole = VAR_Outermost(var);
  if (!whole->reg_temp_is_valid && whole->reg_bank == REG_BANK_NONE) return nullptr;
  // The temp is made at the first access and recorded in the variable, so that later accesses
  // share it.
  if (!var->reg_temp_is_valid) {
    TEMP* temp = IL_New_Temp(VAR_Is_Scalar(var) ? var->dtype : DTYPE_I64);
    temp->reg_bank = var->reg_bank;
    temp->reg_number = var->reg_number;
    VAR_Keep_In_Temp(var, temp);
  }
  return var->reg_temp;
}

// An access may differ from its variable in signedness.
void become_move(STAT* stat, VALUE* dest, VALUE* source) {
  IL3_Rewriter r(stat);
  r.dest = dest;
  // Between integers a plain copy would not do: an SI32 value stored to an I32 home has to be
  // extended anew, as the home's type says. Other values are copied as they are.
  const bool integers = DTYPE_Is_Integer(dest->dtype) && DTYPE_Is_Integer(source->dtype);
  r.become(integers ? convert(dest->dtype, source) : copy(source));
}

void become_machine_access(STAT* stat) {
  const memory_address address = OPER_Address(stat->oper);
  OPER* op = STAT_Change_Word(stat, stat->oper->with_group(OPER_Is_Store(stat->oper) ? OP_ST2 : OP_LD2));
  fill_in_type(op);
  if (OPER_Is_Store(op)) op->src1() = IL3_Legalize_Register_Operand(op->src1(), stat);
  // The offset of the address becomes the displacement, and its displacement the index, or zero if
  // it has none; IL3_Legalize_Address swaps them where needed.
  op->displacement() = address.offset;
  op->index() = address.displacement ? address.displacement : si64(0);
  IL3_Legalize_Address(stat);
}

// Saves the register pair.
void IL3_Expand_ST_F128_Constant(STAT* stat) {
  IL3_Rewriter r(stat);
  const VALUE* constant = stat->oper->src1();
  const memory_address address = OPER_Address(stat->oper);
  // The lower word goes to offset 0, the upper to offset 8. Each AST2 is expanded in turn, which
  // legalizes its operand and address.
  r.emit(OPER_New_Store({OP_AST2, TC_I64}, CONST_Get_Low_Qword(constant), address.displaced(si64(0))));
  r.become(OPER_New_Store({OP_AST2, TC_I64}, CONST_Get_High_Qword(constant), address.displaced(si64(8))));
}

// A LO_UP access has its elements at an even stride, alternately for the upper and the lower halves.
struct alternating_halves {
  memory_address upper, lower;
};

VALUE* IL3_New_Second_Address(STAT* stat) {
  VALUE* stride = stat->oper->stride();
  return IL3_Rewriter(stat).let(add(stat->oper->base(), stride).in(stride->dtype));
}

VALUE* IL3_Double_Stride(STAT* stat) {
  VALUE* stride = stat->oper->stride();
  VALUE* two = CONST_Make(stride->dtype, 2);
  VALUE* doubled = CONST_Multiply_Checked(stride, two);
  return doubled ? doubled : IL3_Rewriter(stat).let(mul(stride, two).in(stride->dtype));
}

// With a base b and a stride of 8, the upper halves lie at b, b+16 and so on, the lower ones at
// b+8, b+24 and so on. The operands are read from the statement, so this has to run before it is
// replaced.
alternating_halves split_address(STAT* stat) {
  VAR* var = stat->oper->var();
  VALUE* second = IL3_New_Second_Address(stat);
  VALUE* stride = IL3_Double_Stride(stat);
  return {memory_address(var, stat->oper->base()).strided(stride), memory_address(var, second).strided(stride)};
}

void legalize_vector_address(STAT* stat) {
  OPER* op = stat->oper;
  op->base() = IL3_Rewriter(stat).in_temp(op->base());
  if (op->has(SLOT_stride)) op->stride() = IL3_Legalize_Stride_Operand(op->stride(), stat);
}

}  // namespace

namespace {

// A signed 32-bit displacement. The second word of a F128 has to be within reach as well.
bool displacement_fits(const VALUE* displacement, const OPER* op) {
  constexpr int SIGNED_BITS = 32, SECOND_WORD = 8;
  int widest = SIGNED_BITS;
  switch (DTYPE_Btype(displacement->dtype)) {
    case BTYPE_P:
    case BTYPE_SI: break;
    // An unsigned constant may use only 31 bits: 0x80000000 takes 32, and the signed field would
    // read it as negative.
    case BTYPE_I: widest = SIGNED_BITS - 1; break;
    default: internal_error(nullptr);
  }
  if (CONST_Significant_Bits(displacement) > widest) return false;
  // The largest displacement for an F128 is 2147483639, which puts the second word at 2147483647.
  return op->type() != TC_F128 || CONST_Int_Value(displacement) <= INT32_MAX - SECOND_WORD;
}

}  // namespace

// The machine adds a register, a 32-bit displacement and a register or small index.
void IL3_Legalize_Address(STAT* stat) {
  OPER* op = stat->oper;
  if (VALUE_Is_Ltconst(op->index())) std::swap(op->displacement(), op->index());
  if (!VALUE_Is_Temp(op->base()))
    op->base() = IL3_Rewriter(stat).let(compute(OP_ASSIGN, DTYPE_SI64, op->base()).giving(DTYPE_P64));
  op->displacement() = IL3_Resolve_Ltconst(op->displacement(), stat);
  // Two load-time constants leave one in the index.
  op->index() = IL3_Resolve_Ltconst(op->index(), stat);

  if (VALUE_Is_Temp(op->displacement())) {
    if (VALUE_Is_Temp(op->index())) {
      op->index() = Rewriter(stat).let(add(op->displacement(), op->index()).in(DTYPE_SI64));
      op->displacement() = si64(0);
      return;
    }
    std::swap(op->displacement(), op->index());
  }
  if (!VALUE_Is_Temp(op->index())) {
    // Addresses wrap at 64 bits, whatever the types of their parts.
    if (!CONST_Is_Int(op->index(), 0))
      op->displacement() = CONST_Add(constant_in(DTYPE_SI64, op->displacement()), constant_in(DTYPE_SI64, op->index()));
    op->index() = si64(0);
  }
  // Here the displacement is a constant, and the index is a temp or zero.
  if (displacement_fits(op->displacement(), op)) return;

  // A displacement that is too wide moves into the index: 0x100000000 with an index i becomes the
  // index 0x100000000+i and the displacement 0.
  VALUE* loaded = IL3_Load_Integer_Constant(nullptr, op->displacement(), stat);
  if (VALUE_Is_Temp(op->index())) loaded = IL3_Rewriter(stat).let(add(loaded, op->index()).in(DTYPE_SI64));
  op->index() = loaded;
  op->displacement() = si64(0);
}

void IL3_Expand_LD(STAT* stat) {
  if (TEMP* home = register_of(stat->oper->var())) return become_move(stat, stat->oper->dest(), home);
  become_machine_access(stat);
}

void IL3_Expand_ST(STAT* stat) {
  VALUE* value = stat->oper->src1();
  if (TEMP* home = register_of(stat->oper->var())) return become_move(stat, home, value);
  if (stat->oper->type() == TC_F128 && VALUE_Is_Const(value)) return IL3_Expand_ST_F128_Constant(stat);
  become_machine_access(stat);
}

void IL3_Expand_ALD2(STAT* stat) { become_machine_access(stat); }
void IL3_Expand_AST2(STAT* stat) { become_machine_access(stat); }

// The instruction takes a symbol, not a sum.
void IL3_Expand_LEA(STAT* stat) {
  const LTCONST* address = VALUE_As_Ltconst(stat->oper->base());
  // A lone symbol keeps the statement as it is; a sum, or a base that is no load-time constant,
  // becomes a copy that is expanded in turn.
  if (!address || address->left) IL3_Rewriter(stat).become(copy(stat->oper->base()));
}

void IL3_Expand_Vector_Access(STAT* stat) {
  if (stat->oper->has(MOD_type)) fill_in_type(stat->oper);
  legalize_vector_address(stat);
}

void IL3_Expand_VLD(STAT* stat) { IL3_Expand_Vector_Access(stat); }
void IL3_Expand_VST(STAT* stat) { IL3_Expand_Vector_Access(stat); }
void IL3_Expand_VGT(STAT* stat) { IL3_Expand_Vector_Access(stat); }
void IL3_Expand_VSC(STAT* stat) { IL3_Expand_Vector_Access(stat); }

void IL3_Expand_PVLD(STAT* stat) {
  const operation_word load = stat->oper->word();
  if (load.half() != HALF_LO_UP) return legalize_vector_address(stat);

  IL3_Rewriter r(stat);
  const auto [upper, lower] = split_address(stat);
  TEMP* lower_halves = IL_New_Vector_Temp(r.dest->dtype);
  // Neither load is LO_UP any more, so expanding them only legalizes base and stride. The or that
  // joins them depends on each load leaving zeros in the half it does not fill.
  r.emit(OPER_New_Load(load.with_half(HALF_UP), r.dest, upper, r.lanes));
  r.emit(OPER_New_Load(load.with_half(HALF_LO), lower_halves, lower, r.lanes));
  r.half = HALF_PN;
  r.become(compute(OP_PVBOR, r.dest->dtype, r.dest, lower_halves));
}

void IL3_Expand_PVST(STAT* stat) {
  const operation_word store = stat->oper->word();
  if (store.half() != HALF_LO_UP) return legalize_vector_address(stat);

  IL3_Rewriter r(stat);
  VALUE* value = stat->oper->src1();
  const bool is_masked = OPER_Is_Masked(stat->oper);
  const auto lanes_of = [&](operation_group half) {
    // A packed mask holds separate bits for the upper and the lower halves, so each store takes
    // its own part of it; without a mask only the length is passed on.
    return vector_lanes{is_masked ? r.let(compute(half, DTYPE_I64, r.lanes.mask)) : nullptr, r.lanes.length};
  };
  const auto [upper, lower] = split_address(stat);
  r.emit(OPER_New_Store(store.with_half(HALF_UP), value, upper, lanes_of(OP_MGETHI)));
  r.become(OPER_New_Store(store.with_half(HALF_LO), value, lower, lanes_of(OP_MGETLO)));
}
