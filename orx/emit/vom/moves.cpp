/*
 * Writes register-to-register moves, and the spills and restores between registers and frame
 * slots. A `direction`, SPILL or RESTORE, runs through the shared helpers, so both ways use the
 * same layout. `move` picks the helper for the bank: scalars and masks reach their words through a
 * slot_access, vectors through an address in REG_SCRATCH. A far slot first has its address loaded
 * by VOM_Emit_Far_Frame_Address.
 */
#include "vom/moves.h"

#include "symtab/frame.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instructions.h"

namespace {

struct direction {
  bool to_memory;
  const char* scalar_mnemonic;
  const char* vector_mnemonic;
  const char* comment;
};

constexpr direction SPILL = {true, "st", "vst", "spill"};
constexpr direction RESTORE = {false, "ld", "vld", "restore"};

// An offset of zero or above counts as far even when the displacement would fit, unless
// slot_access is told `any_fitting`.
bool is_near(int64_t offset) { return offset < 0 && VOM_Fits_Displacement(offset); }

// Reaches the words of a slot: from the frame pointer, or when it is far through a register that this loads.
class slot_access {
 public:
  // The index of word 0 is left out of an address, except in the words of a mask and in those of a pair reached
  // through a register.
  enum words { ONE_REGISTER, PAIR, MASK };
  // Near is a negative offset, or with `any_fitting` any that fits the displacement.
  slot_access(direction way, int64_t offset, int far_base, words kind, bool any_fitting = false)
      : way_(way), zero_shown_(kind == MASK) {
    // Making a slot_access may already write instructions: the address of a far slot is loaded
    // into `far_base` here, and that register must stay untouched until the last move_word.
    if (is_near(offset) || (any_fitting && VOM_Fits_Displacement(offset))) {
      displacement_ = std::to_string(offset);
    } else {
      VOM_Emit_Far_Frame_Address(far_base, offset);
      base_ = VOM_Operand_Text(scalar_reg(far_base));
      zero_shown_ |= kind == PAIR;
    }
  }

  void move_word(int reg, int word) const {
    // The byte position of the word stands in the index field: word 1 at offset -32 gives
    // -32(8,%fp), and word 0 gives -32(,%fp) unless the zero is shown. A far slot has an empty
    // displacement.
    const std::string index = word == 0 && !zero_shown_ ? "" : std::to_string(word * REGISTER_BYTES);
    VOM_Emit_Pieces(way_.scalar_mnemonic, "\t", scalar_number{reg}, ",", displacement_, "(", index, ",", base_,
                    ")\t# ", way_.comment);
  }

 private:
  direction way_;
  std::string displacement_;
  std::string base_ = "%fp";
  bool zero_shown_;
};

void move_scalar(direction way, machine_register reg, int64_t offset) {
  const slot_access slot(way, offset, REG_SCRATCH, reg.count == 2 ? slot_access::PAIR : slot_access::ONE_REGISTER);
  // The words of a pair lie in reverse of its registers: the first register goes to word 1 and the
  // second to word 0. For %s2 and %s3 at -32, %s2 goes to -32(8,%fp) and %s3 to -32(,%fp).
  for (int part = 0; part < reg.count; ++part) slot.move_word(reg.number + part, reg.count - 1 - part);
}

void point_at_vector_slot(int64_t offset) {
  if (is_near(offset))
    VOM_Emit_Pieces("lea\t", scalar_number{REG_SCRATCH}, ",", offset, "(,%fp)");
  else
    VOM_Emit_Far_Frame_Address(REG_SCRATCH, offset);
}

void move_vector_lanes(direction way, machine_register reg) {
  VOM_Emit_Pieces(way.vector_mnemonic, P3OPT_keep_spill_data_on_cache ? "" : ".nc", "\t%v", reg.number, ",",
                  REGISTER_BYTES, ",", scalar_number{REG_SCRATCH}, "\t# ", way.comment);
}

void move_vector(direction way, machine_register reg, int64_t offset) {
  point_at_vector_slot(offset);
  move_vector_lanes(way, reg);
}

void move_mask_words(direction way, const slot_access& slot, machine_register mask, int first_word, int count);

// The words of a pair follow on from the same address: those of the second register at 32 to 56.
void move_mask(direction way, machine_register reg, int64_t offset) {
  // The address takes the second scratch register, because move_mask_words passes each word
  // through the first.
  const slot_access slot(way, offset, REG_SECOND_SCRATCH, slot_access::MASK);
  for (int part = 0; part < reg.count; ++part) move_mask_words(way, slot, reg.part(part), part * MASK_WORDS, MASK_WORDS);
}

void move_mask_words(direction way, const slot_access& slot, machine_register mask, int first_word, int count) {
  for (int word = first_word; word < first_word + count; ++word) {
    // `word` counts from the slot's address, but the mask index within one register: word 5 of a
    // pair is word 1 of the second mask, at byte 40. A spill fills REG_SCRATCH before the store,
    // and a restore empties it after the load.
    const machine_operand index(word % MASK_WORDS);
    if (way.to_memory) VOM_Emit_Instruction("svm", {scalar_reg(REG_SCRATCH), mask, index});
    slot.move_word(REG_SCRATCH, word);
    if (!way.to_memory) VOM_Emit_Instruction("lvm", {mask, index, scalar_reg(REG_SCRATCH)});
  }
}

void move(direction way, machine_register reg, const VAR* slot, vector_extent extent) {
  // The length is set before the lanes move, or those above the current length would be left out.
  // With LANES_BELOW_LENGTH it stays as it is.
  if (reg.bank == REG_BANK_VECTOR && extent == ALL_LANES) VOM_Set_Full_Vector_Length();
  switch (reg.bank) {
    case REG_BANK_SCALAR: return move_scalar(way, reg, slot->offset);
    case REG_BANK_VECTOR: return move_vector(way, reg, slot->offset);
    case REG_BANK_MASK: return move_mask(way, reg, slot->offset);
    default: internal_error("Bad bank");
  }
}

// "<head><dest><middle><source><note>".
void emit_move(std::string_view head, int dest, std::string_view middle, int source, std::string_view note = {}) {
  std::string text(head);
  append_decimal(text, dest);
  text += middle;
  append_decimal(text, source);
  VOM_Instruction(text += note);
}

}  // namespace

// Moves are among the most frequent lines, so they are put together without a format to parse.
void VOM_Emit_Scalar_Move(int dest, int source) { emit_move("or\t%s", dest, ",0,%s", source); }
// (0)1 is a word of zeros, so "vor" copies each lane. The "andm" of a mask move copies because
// %vm0 is all ones.
void VOM_Emit_Vector_Move(int dest, int source) { emit_move("vor\t%v", dest, ",(0)1,%v", source); }
void VOM_Emit_Mask_Move(int dest, int source, const char* note) {
  emit_move("andm\t%vm", dest, ",%vm0,%vm", source, note);
}

void VOM_Emit_Register_Move(machine_register dest, machine_register source) {
  require(dest.bank == source.bank && dest.count == source.count, "Bad location to move operand from.");
  // A move onto itself writes nothing and leaves the vector length as it was.
  if (dest == source) return;
  if (dest.bank == REG_BANK_VECTOR) {
    VOM_Set_Full_Vector_Length();
    return VOM_Emit_Vector_Move(dest.number, source.number);
  }
  for (int part = 0; part < dest.count; ++part) {
    if (dest.bank == REG_BANK_MASK)
      VOM_Emit_Mask_Move(dest.number + part, source.number + part);
    else
      VOM_Emit_Scalar_Move(dest.number + part, source.number + part);
  }
}

VAR* VOM_New_Spill_Slot(machine_register reg) {
  const int words = reg.bank == REG_BANK_VECTOR ? VECTOR_REGISTER_ELEMENTS : reg.bank == REG_BANK_MASK ? MASK_WORDS : 1;
  return VAR_Spill_Slot(DTYPE_I64, words * reg.count);
}

void VOM_Emit_Register_Saves(machine_register reg, const VAR* slot, vector_extent extent) {
  move(SPILL, reg, slot, extent);
}
void VOM_Emit_Register_Restores(machine_register reg, const VAR* slot, vector_extent extent) {
  move(RESTORE, reg, slot, extent);
}

void VOM_Emit_Mask_Slot_Words(machine_register reg, const VAR* slot, bool to_memory) {
  require(reg.bank == REG_BANK_MASK, "Bad bank");
  const direction way = to_memory ? SPILL : RESTORE;
  for (int part = 0; part < reg.count; ++part) {
    // Each mask gets an address of its own: a pair at -64 uses -64 and -32, both with words at 0
    // to 24. So the words count from 0 again for the second mask, unlike in move_mask.
    const slot_access words(way, slot->offset + part * MASK_WORDS * REGISTER_BYTES, REG_SECOND_SCRATCH,
                            slot_access::MASK, true);
    move_mask_words(way, words, reg.part(part), 0, MASK_WORDS);
  }
}

// REG_SCRATCH has to keep this address until VOM_Emit_Vector_Slot_Lanes has used it.
void VOM_Emit_Vector_Slot_Address(const VAR* slot) { point_at_vector_slot(slot->offset); }
void VOM_Emit_Vector_Slot_Lanes(machine_register reg, bool to_memory) {
  move_vector_lanes(to_memory ? SPILL : RESTORE, reg);
}

void VOM_Emit_Far_Frame_Address(int reg, int64_t offset) {
  const scalar_number base{reg};
  // For an offset of 0x180000010, "lea" sign-extends the low half 0x80000010, "and" clears the
  // upper word again, and "lea.sl" adds 1 << 32 and %fp in one step.
  VOM_Emit_Pieces("lea\t", base, ",", offset, "&0xffffffff");
  VOM_Emit_Pieces("and\t", base, ",", base, ",(32)0");
  VOM_Emit_Pieces("lea.sl\t", base, ",", offset, ">>32(", base, ",%fp)");
}
