// What the printers share: the operands of a scheduled node, and the way from its lines into the schedule.
//
// All lines of a node belong to one machine operation. Nothing can come between them, not even the cut of a trace, so
// they may use the scratch registers; and they must allow for a result in the register of an operand.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "codegen/machine/mop.h"
#include "codegen/valuenodes/queries.h"
#include "vom/operands.h"

// A node that is in no register is an internal error.
machine_register VN_Register(const VN* vn);

// Puts the node's value, from its register or as a constant, into `dest`.
void VN_Load_Into(machine_register dest, const VN* vn);

// Gives the operands of one instruction. A constant that its position cannot encode is loaded into a scratch register.
class operand_reader {
 public:
  explicit operand_reader(const VN* vn) : vn_(vn) {}

  machine_operand operator()(const VN* operand, operand_form form);
  machine_operand operator()(slot_id slot, operand_form form) { return (*this)(VN_Operand_In(vn_, slot), form); }
  // The same, but never in a register of `written`.
  machine_operand clear_of(machine_register written, slot_id slot, operand_form form);
  // The operands of an operation of instruction_forms.def, after `dest` if it has one; valid until the next call.
  Span<const machine_operand> of_plain_instruction(machine_register dest);

 private:
  machine_register take_scratch(int count);

  const VN* vn_;
  int scratch_taken_ = 0;
};

// The operand's text where it stands as its instruction reads it, by the operand texts: its register by its bank, or
// the constant as `constant_text` writes it, when that is the number that the position takes. Nothing where a constant
// has to go into a scratch register first, or where the text would read as another number; the zero of a floating
// comparison is its bit pattern, which reads as 0.
std::optional<std::string> VN_Standing_Operand_Text(const VN* operand, operand_form form,
                                                    std::string (*constant_text)(const VN*));

// The conditional branch of the opposite condition; any other opcode stands for itself.
OPCODE ASM_Complement_Branch_Opcode(OPCODE opcode);

// The address of a scalar access, displacement, index and base, where each stands where the instruction reads it, and
// with `plus8` 8 bytes further, for the first word of a pair. Nothing where a constant has to go into a register first,
// or the displacement would not fit.
std::optional<std::string> ASM_Access_Address_Text(const VN* vn, bool plus8);

// Whether a load is issued above a branch that guarded it, and so has to be dismissable.
bool ASM_Load_Is_Speculative(const VN* vn);

// Sets the vector length, if the node has to: to the maximum through %s13, or to the length that its operand or, for a
// copy, the node that holds the length in force gives.
void VN_Emit_Length(const VN* vn);
// The same lines as a text, which a vector copy, spill or restore puts in front of its instruction.
std::string ASM_Vector_Length_Prefix(const VN* vn);

// What VN_Print does before and after the lines of its node: they go straight onto the routine's text.
struct printed_lines {
  size_t start;
  std::string* outer_capture;
};
printed_lines VN_Lines_Begin();
MOP* VN_Lines_End(VN* vn, MOP_KIND kind, OPCODE opcode, printed_lines lines, bool with_cycle = true);
// The same for one of several operations of a node, entered from `first_cycle` to `last_cycle`.
MOP* VN_Lines_End_At(VN* vn, printed_lines lines, bool with_cycle, int first_cycle, int last_cycle);
MOP_KIND VN_Mop_Kind(const VN* vn);
// Makes the lines of the node from `start` on the text of `mop`, which a constructor has made.
MOP* VN_Lines_Into(VN* vn, MOP* mop, printed_lines lines, bool with_cycle = true);

// The operation of a scalar node from its constructor, of the node's statement and its speculative-load flag, its
// opcode that of the statement or its dismissable form; entered from the node's scheduled to its final cycle.
MOP* VN_Make_Scalar(VN* vn, operand_record* result, operand_record* first, operand_record* second);
// Makes what `emit` writes the text of such an operation.
template <class Emit>
MOP* VN_Print_Scalar(VN* vn, MOP* mop, bool with_cycle, Emit&& emit) {
  const printed_lines lines = VN_Lines_Begin();
  emit();
  return VN_Lines_Into(vn, mop, lines, with_cycle);
}

// Makes what `emit` writes the node's operation. The kind follows from its statement, unless one is given.
template <class Emit>
MOP* VN_Print(VN* vn, MOP_KIND kind, OPCODE opcode, Emit&& emit) {
  const printed_lines lines = VN_Lines_Begin();
  emit();
  return VN_Lines_End(vn, kind, opcode, lines);
}
template <class Emit>
MOP* VN_Print(VN* vn, Emit&& emit) {
  return VN_Print(vn, VN_Mop_Kind(vn), OC_NULL, emit);
}
// For the lines that never tell their cycle.
template <class Emit>
MOP* VN_Print_Without_Cycle(VN* vn, Emit&& emit) {
  const printed_lines lines = VN_Lines_Begin();
  emit();
  return VN_Lines_End(vn, VN_Mop_Kind(vn), OC_NULL, lines, false);
}

// Makes what `emit` writes one of the node's operations, from `first_cycle` to `last_cycle`; the cycles order the
// operations of the node. That of a copy is a copy.
template <class Emit>
MOP* VN_Print_Part(VN* vn, int first_cycle, int last_cycle, bool with_cycle, Emit&& emit) {
  const printed_lines lines = VN_Lines_Begin();
  emit();
  return VN_Lines_End_At(vn, lines, with_cycle, first_cycle, last_cycle);
}

// The operand records of a node's operations: the result, a source at its position, and the address of an access
// (its displacement, base and index; of a "lea" or "lea.sl" with no displacement record, its base and displacement).
// None where the node has no such operand. The text of an operation never reads them back.
operand_record* VN_Result_Operand(const VN* vn);
operand_record* VN_Source_Operand(const VN* operand, int position);
operand_record* VN_Address_Operand(const VN* vn);
// Gives the operation the records of its result, first and second source.
MOP* MOP_Set_Operands(MOP* mop, operand_record* result, operand_record* first, operand_record* second);

std::string VN_Asm_Cycle_Comment(const VN* vn);
// The user-defined name of the variable that the node's operation accesses, up to a line's end: the note of an access.
// A note is empty where that name is, or where it begins with "__", and the comment of an access names it, with the
// cycle under the setting; without a note it is the cycle comment.
std::string VN_Oper_Text(const VN* vn);
std::string VN_Asm_Note_Text(const VN* vn);
std::string VN_Asm_Note_Comment(const VN* vn, const std::string& note);
std::string VN_Asm_Comment(const VN* vn);
// "\t# spill" or "\t# restore", with the cycle under the setting. It goes on every line of a spill or restore.
std::string VN_Spill_Comment(const VN* vn, bool restore);
// The lines that `emit` writes, with the node's cycle noted on the last.
std::string VN_Lines(const VN* vn, const std::function<void()>& emit);
MOP* SCH_Record_Cycles(VN* vn, int first_cycle, int last_cycle, MOP* mop);
