// The forms in which IL-3 operations are written as instructions, and the vector length that those leave set.
// The operands are in the order of the assembly text, and must be of the forms that the instruction takes.
#pragma once

#include "oper/oper.h"
#include "vom/operands.h"

// Branches go to the label of a block of the routine in hand.
std::string VOM_Block_Label(int block_number);
void VOM_Emit_Branch_To_Label(int block_number);
void VOM_Emit_Conditional_Branch(operation_word word, machine_operand a, machine_operand b, int block_number);

// "\t# " and the name of the user's variable that the operation accesses, if it has one.
void VOM_Append_Memory_Comment(std::string& text, const OPER* op);
// The mnemonic and a plain list of operands. An access to memory ends in the name of its variable.
void VOM_Emit_Operation(const OPER* op, Span<const machine_operand> operands);

// Conversions.
// With P3OPT_insert_fadd_before_convert, a quad source is first added to zero in place: by the direct generator before
// every operation of a quad source, by the scheduled one only where `add_zero_first` says so.
void VOM_Emit_Unary(operation_word word, machine_register dest, machine_register source);
void VOM_Emit_Unary(operation_word word, machine_register dest, machine_register source, bool add_zero_first);
void VOM_Emit_Load_Immediate(operation_word word, machine_register dest, int64_t displacement, machine_operand base);
// A pair is moved by two instructions; its upper half lies at the higher address.
void VOM_Emit_Scalar_Memory_Access(const OPER* op, machine_register data, int64_t displacement,
                                   std::optional<machine_operand> index, machine_register base, bool dismissable = false);
// The same, with the index before the base.
void VOM_Emit_Scalar_Memory_Indexed(const OPER* op, machine_register data, int64_t displacement,
                                    machine_register base, std::optional<machine_operand> index);
void VOM_Emit_Fsqrt(int width, int count, int reg);

// One instruction by the number of its operands, the destination `reg` first. A constant in mask form is written as a
// mask immediate when it has the shape of one, and in decimal otherwise.
void VOM_Emit_Reg_Operand(operation_word word, machine_register reg, machine_operand operand);
// "reg,disp" or "reg,disp(,base)": a base is written when it is a register or a constant other than 0.
void VOM_Emit_Scalar_Reg_Two_Operands(operation_word word, int reg, std::optional<machine_operand> base,
                                      machine_operand displacement);
// The first operand is in mask form for the byte swaps, shifts and conditional moves and for "svm", the second for
// every other operation.
void VOM_Emit_Reg_Two_Operands(operation_word word, machine_register reg, machine_operand a, machine_operand b);
// The second operand in mask form.
void VOM_Emit_Reg_Three_Operands(operation_word word, machine_register reg, machine_operand a, machine_operand b,
                                 machine_operand c);
void VOM_Emit_Op_Operand(operation_word word, machine_operand operand);
void VOM_Emit_Op_Register(operation_word word, int reg);
void VOM_Emit_Op_Two_Operands(operation_word word, machine_operand a, machine_operand b);

// LSV and LVS: "v(element),scalar" and "scalar,v(element)".
void VOM_Emit_Reg_Address(operation_word word, machine_register vector, machine_operand element,
                          machine_operand scalar);
// The vector forms of the direct generator, each after the "lvl" that its length needs: the length and where it is now.
struct vector_length_operand {
  const VALUE* length;
  machine_operand place;
};
// The double shifts, "dest,(a,b),c" and ",d" when given.
void VOM_Emit_Vector_Op_Address(operation_word word, machine_register reg, machine_operand a, machine_operand b,
                                machine_operand c, std::optional<machine_operand> d, vector_length_operand length);
// A vector load or store: "%vN,stride,address", a mask when one is given, and the memory comment.
void VOM_Emit_Vector_Memory(const OPER* op, int vector, machine_operand stride, machine_operand address,
                            vector_length_operand length);
void VOM_Emit_Vector_Memory_Masked(const OPER* op, int vector, machine_operand stride, machine_operand address,
                                   std::optional<machine_operand> mask, vector_length_operand length);
// Gathers and scatters: "%vN,source,0,0" and the second source or the mask. A masked gather first clears the
// destination, so that the lanes outside the mask hold 0.
void VOM_Emit_Vector_Zero_Form(operation_word word, int vector, machine_operand source,
                               std::optional<machine_operand> second, vector_length_operand length);
// The broadcast that clears it, of the unsigned 64-bit 0.
constexpr operation_word VOM_ZERO_BROADCAST(OP_VBRD, TC_I64);
void VOM_Emit_Vector_Zero_Form_Masked(operation_word word, REG_BANK bank, int vector, machine_operand source,
                                      std::optional<machine_operand> mask, vector_length_operand length);
void VOM_Emit_Vector_Op_Register(operation_word word, machine_register reg, vector_length_operand length);
void VOM_Emit_Vector_Op_Operand(operation_word word, machine_register reg, machine_operand operand,
                                vector_length_operand length);
// Which operand goes first, and which is in mask form, follows from the operation group.
void VOM_Emit_Vector_Op_Two_Operands(operation_word word, machine_register reg, machine_operand a, machine_operand b,
                                     vector_length_operand length);
void VOM_Emit_Vector_Op_Three_Operands(operation_word word, machine_register reg, machine_operand a,
                                       machine_operand b, machine_operand c, vector_length_operand length);
void VOM_Emit_Vector_Op_Four_Operands(operation_word word, machine_register reg, machine_operand a,
                                      machine_operand b, machine_operand c, machine_operand d,
                                      vector_length_operand length);
// `mask` counts only if the operation is masked.
void VOM_Emit_Vector_Store(const OPER* op, machine_operand data, machine_operand stride, machine_register base,
                           machine_register mask);
void VOM_Emit_Byte_Swap(const OPER* op, machine_register dest, machine_operand source);

// Writes "lvl" unless `length` is the record that was set last. `operand` is where it is now.
void VOM_Set_Vector_Length(const VALUE* length, machine_operand operand);
void VOM_Set_Full_Vector_Length();
bool VOM_Vector_Length_Is(const VALUE* length);
// For every place after which the length register, or the temp that it was set from, may have changed.
void VOM_Reset_Vector_Length();
