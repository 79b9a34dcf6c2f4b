/*
 * Writes the instruction sequences that bring constants, symbol addresses and callees into scalar
 * registers. VOM_Emit_Load_Address chooses among a resolved number, an absolute address, a PC- or
 * GOT-relative one and an entry of the linker's tables, and the helpers in the unnamed namespace
 * write the chosen form. VOM_Emit_Call brings the callee into REG_CALLEE and branches through it.
 * The PC-relative forms overwrite %lr, and the thread-local one also makes a call.
 */
#include "vom/loads.h"

#include <cinttypes>

#include "const/const.h"
#include "const/ltconst.h"
#include "const/value_text.h"
#include "oper/oper.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/numeric.h"
#include "vom/instructions.h"
#include "vom/operands.h"

namespace {

// The low half of `symbol`, zero-extended, to which "lea.sl" then adds the high half.
void load_low_half(int reg, const std::string& symbol, const char* relocation, const char* addend = "") {
  // "lea" sign-extends its 32-bit displacement, so a low half of 0x80000000 or more would fill the
  // upper word with ones. The "and" with (32)0, which is 32 zeros followed by 32 ones, clears
  // them, and the high half can then be added without a correction.
  VOM_Emit_Pieces("lea\t", scalar_number{reg}, ",", symbol, "@", relocation, "LO", addend);
  VOM_Emit_Pieces("and\t", scalar_number{reg}, ",", scalar_number{reg}, ",(32)0");
}

void load_absolute(int reg, const std::string& symbol, const char* relocation = "") {
  load_low_half(reg, symbol, relocation);
  VOM_Emit_Pieces("lea.sl\t", scalar_number{reg}, ",", symbol, "@", relocation, "HI(,", scalar_number{reg}, ")");
}

void add_high_half(int reg, const std::string& symbol, const char* relocation, const char* base) {
  VOM_Emit_Pieces("lea.sl\t", scalar_number{reg}, ",", symbol, "@", relocation, "HI(", scalar_number{reg}, ",", base,
                  ")");
}

// "sic" gives the address of the fourth instruction, which lies 24 bytes after the first.
void load_pc_relative(int reg, const std::string& symbol, const char* relocation) {
  // The low relocation counts from the first instruction, while %lr holds the address 24 bytes on,
  // hence the addend. The high one sits at the very address in %lr and needs none.
  load_low_half(reg, symbol, relocation, "(-24)");
  VOM_Emit_Pieces("sic\t%lr");
  add_high_half(reg, symbol, relocation, "%lr");
}

void load_got_relative(int reg, const std::string& symbol, const char* relocation) {
  load_low_half(reg, symbol, relocation);
  add_high_half(reg, symbol, relocation, "%got");
}

void load_thread_local(int reg, const std::string& symbol) {
  // %s0 carries the argument of __tls_get_addr, and its result comes back there.
  require(reg == 0, "A thread-local address is computed in %s0.");
  load_pc_relative(reg, symbol, "TLS_GD_");
  // %lr still holds the address that "sic" gave, 24 bytes into the sequence. This "lea" lies at
  // byte 32, so the addend of 8 makes the distance count from %lr again. An instruction put in
  // between would make it wrong.
  load_low_half(REG_CALLEE, "__tls_get_addr", "PLT_", "(8)");
  add_high_half(REG_CALLEE, "__tls_get_addr", "PLT_", "%lr");
  VOM_Emit_Indirect_Call(REG_CALLEE);
  PHASE2_routine_has_calls = true;
}

void add_offset(int reg, int64_t offset) {
  // The low half is taken as signed, because "lea" sign-extends it, and the high half makes up for
  // that. An offset of 0xffffffff gives low -1 and high 1: "lea" subtracts 1 and "lea.sl" adds 1
  // << 32. An offset of zero writes nothing.
  const int32_t low = int32_t(offset);
  const int32_t high = int32_t((uint64_t(offset) - low) >> 32);
  if (low != 0)
    VOM_Emit_Pieces("lea\t", scalar_number{reg}, ",", low < 0 ? "-" : "", "0x", hex_digits{uint64_t(abs_long(low))}, "(,",
                    scalar_number{reg}, ")");
  if (high != 0) VOM_Emit_Pieces("lea.sl\t", scalar_number{reg}, ",", high, "(,", scalar_number{reg}, ")");
}

// The tables of the linker have entries for symbols, so an offset is added to what comes out of them.
struct symbol_and_offset {
  std::string symbol;
  uint64_t offset = 0;
};

symbol_and_offset split(const LTCONST* address) {
  symbol_and_offset parts;
  // The outermost term comes first, and the address lies down the left side. For (v + 16) - 4 with
  // v at offset 8, the sum runs -4, 12, 20. It is unsigned, so a negative term wraps instead of
  // overflowing.
  for (; address->lttype == LTCONST_plus || address->lttype == LTCONST_minus; address = address->left) {
    const uint64_t term = CONST_Int_Value(address->right);
    parts.offset += address->lttype == LTCONST_plus ? term : -term;
  }
  if (address->lttype == LTCONST_RDECL) {
    parts.symbol = address->rdecl->name;
  } else {
    VAR_Append_Address(parts.symbol, address->var, /*with_offset=*/false);
    if (!address->var->is_gnu_alias) parts.offset += address->var->offset;
  }
  return parts;
}

// Whether another object may define the symbol.
bool goes_through_got(const LTCONST* base) {
  if (base->lttype == LTCONST_RDECL) return base->rdecl->ex;
  const PACK* pack = base->var->pack;
  return base->var->is_gnu_alias || (pack->alloc == ALLOC_STATIC && pack->linfo != LINFO_INTERN &&
                                     pack->visibility != VISIBILITY_HIDDEN && pack->visibility != VISIBILITY_INTERNAL);
}

void load_through_table(int reg, const LTCONST* address) {
  const auto [symbol, offset] = split(address);
  if (VOM_Is_Thread_Local(address)) {
    load_thread_local(reg, symbol);
  } else {
    load_got_relative(reg, symbol, "GOT_");
    VOM_Emit_Pieces("ld\t", scalar_number{reg}, ",(,", scalar_number{reg}, ")");
  }
  add_offset(reg, offset);
}

}  // namespace

void VOM_Emit_Load_Bits(int reg, int64_t bits, bits_load_form form) {
  if (form == LOAD_THREE_LINES) {
    // With bits of -1, "lea" leaves -1, "and" cuts it to 0xffffffff, and "lea.sl" adds 0xffffffff
    // << 32, which gives -1 again.
    const std::string digits = format_text("0x%016" PRIx64, uint64_t(bits));
    const scalar_number dest{reg};
    VOM_Emit_Pieces("lea\t", dest, ",", digits, "&0xffffffff");
    VOM_Emit_Pieces("and\t", dest, ",", dest, ",(32)0");
    VOM_Emit_Pieces("lea.sl\t", dest, ",", digits, ">>32(,", dest, ")");
  } else if (VOM_Fits_Small_Immediate(bits))
    VOM_Emit_Pieces("or\t", scalar_number{reg}, ",", bits, ",(0)1");
  else if (VOM_Fits_Displacement(bits))
    VOM_Emit_Pieces("lea\t", scalar_number{reg}, ",", bits);
  else
    load_absolute(reg, format_text("0x%" PRIx64, bits));
}

void VOM_Emit_Load_Constant(int reg, const VALUE* constant) {
  // The high half goes to `reg` and the low half to the register after it.
  VOM_Emit_Load_Bits(reg, VOM_Register_Image(constant));
  if (DTYPE_Width(constant->dtype) == 128) VOM_Emit_Load_Bits(reg + 1, VOM_Register_Image(constant, 1));
}

bool VOM_Is_Thread_Local(const VALUE* address) {
  if (!VALUE_Is_Ltconst(address)) return false;
  const LTCONST* base = LTCONST_Base(VALUE_As_Ltconst(address));
  return base->lttype == LTCONST_var && base->var->pack && base->var->pack->thread;
}

void VOM_Emit_Load_Address(int reg, const LTCONST* address) {
  if (address->value_resolved) return VOM_Emit_Load_Bits(reg, address->value);
  const LTCONST* base = LTCONST_Base(address);
  // An LTCONST_auto_size is loaded as an absolute value even in position-independent code, and
  // goes_through_got, which would read a variable from it, is not asked.
  const bool position_independent = P3OPT_generate_pic_object && base->lttype != LTCONST_auto_size;
  if (VOM_Is_Thread_Local(address) || (position_independent && goes_through_got(base)))
    load_through_table(reg, address);
  else if (!position_independent)
    load_absolute(reg, VALUE_Asm_Text(address));
  else if (base->lttype == LTCONST_RDECL)
    load_pc_relative(reg, VALUE_Asm_Text(address), "PC_");
  else
    load_got_relative(reg, VALUE_Asm_Text(address), "GOTOFF_");
}

void VOM_Emit_Call(const VALUE* callee, bool call_relocation, call_comment comment) {
  const std::string name = VALUE_Asm_Text(callee);
  const LTCONST* address = VALUE_As_Ltconst(callee);
  if (!address)
    VOM_Emit_Load_Constant(REG_CALLEE, callee);
  else if (address->lttype != LTCONST_RDECL)
    VOM_Emit_Load_Address(REG_CALLEE, address);
  else if (P3OPT_generate_pic_object)
    load_pc_relative(REG_CALLEE, name, address->rdecl->ex ? "PLT_" : "PC_");
  else
    load_absolute(REG_CALLEE, name, call_relocation ? "CALL_" : "");
  std::string target = ",(,";
  Emit_Operand(target, scalar_reg(REG_CALLEE));
  target.append(comment == CALL_COMMENT_DIRECT ? ")\t\t# " : ")\t# ").append(name);
  VOM_Emit_Instruction("bsic", {scalar_reg(REG_LR)}, target);
  VOM_Reset_Vector_Length();
}

void VOM_Emit_Indirect_Call(int reg) {
  VOM_Emit_Pieces("bsic\t%lr,(,", scalar_number{reg}, ")");
  VOM_Reset_Vector_Length();
}

std::optional<machine_register> VOM_Mask_Argument(const OPER* call) {
  const RDECL* callee = OPER_Get_Callee(call);
  if (!(callee && callee->vm) && !(P2OPT_vec_masked_sqrt_function && P3OPT_vec_masked_sqrt_vm1)) return std::nullopt;
  // A 128-bit mask takes the pair; an unmasked call takes it when its callee is of a packed
  // family. An unmasked call without a known callee gets the single register.
  const bool pair = (call->mask() && DTYPE_Width(call->mask()->dtype) == 128) ||
                    (!OPER_Is_Masked(call) && callee && callee->packed_family);
  return pair ? machine_register{REG_BANK_MASK, REG_MASK_PAIR_ARGUMENT, 2} : mask_reg(REG_MASK_ARGUMENT);
}
