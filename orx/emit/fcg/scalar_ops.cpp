// Generates the scalar operations that are more than a mnemonic and a list of operands.

#include "const/const.h"
#include "const/ltconst.h"
#include "fcg/general_support.h"
#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "util/fatal.h"
#include "vom/instruction_forms.h"
#include "vom/instructions.h"
#include "vom/loads.h"
#include "vom/moves.h"

namespace {

// A thread-local address comes back from a call, in scalar register 0, so that path treats
// registers as a call does. A source that is the result itself needs no code.
void copy_to_result(const OPER* op, VALUE* source) {
  if (VOM_Is_Thread_Local(source)) {
    // Temps that die here are dropped before the save, so they need no store. The result is taken
    // only after the reset, which would otherwise wipe its binding.
    FCG_Free_Registers_Not_Live(FCG_Live_Temps_Before());
    FCG_Save_Caller_Saved(op);
    VOM_Emit_Load_Address(0, VALUE_As_Ltconst(source));
    FCG_Init_Registers(/*full=*/false);
    FCG_Take_Result(op->dest(), scalar_reg(0));
  } else if (source != op->dest()) {
    // A temp gets its register before the result does; the statement's locks then keep it valid
    // while the result's is allocated.
    if (VALUE_Is_Temp(source)) FCG_Use_Register(source);
    const machine_register dest = FCG_Result_Register(op);
    // Without binding, since the register belongs to the result and the source temp keeps its own.
    FCG_Load_Operand(dest.bank, source, FCG_Register_Width(dest), dest.number, /*bind=*/false);
  }
}

// A mask half is read where the pair lies, with no instruction. The register table has one holder a register, so the
// half takes the register over only where the pair dies here: sharing it with a pair that lives on would let either
// one's eviction or new value take the register from the other.
bool share_mask_half(const OPER* op, machine_register half) {
  TEMP* pair = VALUE_As_Temp(op->src1());
  TEMP* dest = VALUE_As_Temp(op->dest());
  const fcg_binding& binding = FCG_Binding(dest);
  // A dedicated temp can't leave its register, and one of another bank or a pair's shape can't be
  // held in a single mask register.
  if (FCG_Is_Live_After(pair) || binding.dedicated || binding.reg.bank != half.bank || binding.reg.count != 1)
    return false;
  // The pair goes first, because a register must be free before it is bound to another temp. The
  // result also gives up any register it held. With a pair at 2 and part 1, the result ends in 3
  // and 2 is free.
  FCG_Set_Unbound(pair);
  FCG_Set_Unbound(dest);
  FCG_Set_Binding(dest, half.number);
  FCG_Record_Width(dest, FCG_Result_Width(op));
  return true;
}

}  // namespace

void FCG_Gen_Scalar_Access(const OPER* op) {
  // Storing an undefined value writes nothing, and leaving here spends no registers on the
  // address.
  if (OPER_Is_Store(op) && FCG_Is_Undefined(op->src1())) return;
  const machine_register base = FCG_Form_Operand(op->base(), FORM_S).reg;
  const machine_operand index = FCG_Form_Operand(op->index(), FORM_Y);
  const machine_register data = OPER_Is_Store(op) ? FCG_Form_Operand(op->src1(), FORM_S).reg : FCG_Result_Register(op);
  VOM_Emit_Scalar_Memory_Access(op, data, VOM_Displacement(op->displacement()), index, base);
}

void FCG_Gen_Address(const OPER* op) { copy_to_result(op, op->base()); }

void FCG_Gen_Copy(const OPER* op) { copy_to_result(op, op->src1()); }

void FCG_Gen_Load_Immediate(const OPER* op) {
  // A zero base is passed as the literal 0 and takes no register.
  const machine_operand base = CONST_Is_Int(op->src1(), 0) ? machine_operand(0) : FCG_Form_Operand(op->src1(), FORM_S);
  VOM_Emit_Load_Immediate(*op, FCG_Result_Register(op), VOM_Displacement(op->src2()), base);
}

void FCG_Gen_Conversion(const OPER* op) {
  // Obtained in a statement of its own, as C++ leaves the order of a call's arguments open.
  const machine_register source = FCG_Form_Operand(op->src1(), FORM_S).reg;
  VOM_Emit_Unary(*op, FCG_Result_Register(op), source);
}

void FCG_Gen_Byte_Swap(const OPER* op) {
  const machine_operand source = FCG_Form_Operand(op->src1(), FORM_Z);
  VOM_Emit_Byte_Swap(op, FCG_Result_Register(op), source);
}

// The first source goes to the lower-numbered register: for a pair at 14, `src1` to 14 and `src2`
// to 15.
void FCG_Gen_Pair(const OPER* op) {
  const machine_register pair = FCG_Result_Register(op);
  require(pair.count == 2, "Bad Width for get reg bit size");
  VALUE* const halves[] = {op->src1(), op->src2()};
  for (int part : {0, 1})
    FCG_Load_Operand(pair.bank, halves[part], FCG_Register_Width(pair.part(part)), pair.number + part,
                     /*bind=*/false);
}

void FCG_Gen_Half(const OPER* op) {
  // 1 for the low half, 0 for the high one, which lies in the pair's first register.
  const int part = op->is(OP_GETLO, OP_MGETLO);
  if (VALUE_Is_Temp(op->src1())) {
    const machine_register pair = FCG_Use_Register(op->src1());
    require(pair.count == 2, "Bad Width for get reg bit size");
    // Tried before a result register is requested, since sharing needs neither a new register nor
    // a move.
    if (op->is(OP_MGETHI, OP_MGETLO) && share_mask_half(op, pair.part(part))) return;
    VOM_Emit_Register_Move(FCG_Result_Register(op), pair.part(part));
  } else if (op->is(OP_MGETHI, OP_MGETLO)) {
    const machine_register dest = FCG_Result_Register(op);
    FCG_Load_Operand(dest.bank, op->src1(), FCG_Register_Width(dest), dest.number, /*bind=*/false);
  } else {
    // Only the wanted half of the constant's image is loaded, so no pair is needed.
    VOM_Emit_Load_Bits(FCG_Result_Register(op).number, VOM_Register_Image(op->src1(), part));
  }
}

void FCG_Gen_Branch(const STAT* stat) {
  const OPER* op = stat->oper;
  const BBLOCK* taken = BBLOCK_First_Succ(stat->bblock);
  const BBLOCK* other = BBLOCK_Second_Succ(stat->bblock);
  require(taken && other, "A conditional branch needs two successors.");

  const machine_operand a = FCG_Form_Operand(op->src1(), VOM_Y_Form(op));
  // A compare with zero has no second operand to form.
  const machine_operand b = op->is(OP_IF_CMPZ) ? machine_operand(0) : FCG_Form_Operand(op->src2(), VOM_Y_Form(op));
  FCG_Prepare_Successors(stat->bblock);
  VOM_Emit_Conditional_Branch(*op, a, b, taken->number);
  // Reached when the condition fails, so the other successor need not come next in the text.
  VOM_Emit_Branch_To_Label(other->number);
}
