/*
 * Writes registers, constants, symbols and addresses as assembler text. The functions on nodes
 * resolve the location first and prefer a register's name; failing that, a generated constant is
 * written by its data type, or as its symbol when it is an address. Address texts are joined from
 * such pieces, and the symbol functions add relocation names that depend on the
 * position-independent setting. An empty string mostly means that there is nothing to write, so
 * callers have to allow for it.
 */
#include "codegen/asmwriter/operand_text.h"

#include <cinttypes>
#include <cstdio>

#include "codegen/machine/me.h"
#include "codegen/valuenodes/spill_slots.h"
#include "codegen/valuenodes/vn.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "const/value_text.h"
#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/text.h"
#include "vom/moves.h"
#include "vom/operands.h"

// Numbers without a case keep the plain form, so 13 gives "%s13". The range is not checked.
std::string ASM_Scalar_Register_Name(int number) {
  switch (number) {
    case 8: return "%sl";
    case 9: return "%fp";
    case 10: return "%lr";
    case 11: return "%sp";
    case 14: return "%tp";
    case 15: return "%got";
    case 16: return "%plt";
    default: return "%s" + string_of_int(number);
  }
}

namespace {

// The number means something only for a node in a register, so callers have to test that first, as
// operand_text does with VN_In_Register.
int register_number(const VN* vn) { return LOC_Hardware_Register_Number(LOC_Resolve(vn->location)); }

// DTYPE_P64 counts as signed, so such a constant with its top bit set is written as a negative
// number.
bool is_signed_kind(DTYPE dtype) { return DTYPE_Is_Signed(dtype) || dtype == DTYPE_P64; }

bool is_machine_width(DTYPE dtype) {
  const int width = DTYPE_Width(dtype);
  return width == 8 || width == 16 || width == 32 || width == 64;
}

// Near means negative and within 32 signed bits: -8 is near, 0 is not. A location without a memory
// slot, whose offset is taken as 0, therefore gets the far sequence.
bool fits_near(int64_t offset) { return offset >= INT32_MIN && offset <= -1; }

bool is_pic() { return P3OPT_generate_pic_object; }

}  // namespace

ME* VN_Get_Me(const VN* vn) { return vn->me ? vn->me : ME_NOP; }
LOC VN_Get_Location(const VN* vn) { return vn->location; }

std::string string_of_int(int n) { return format_text("%d", n); }
std::string string_of_long(int64_t n) { return format_text("%" PRId64, n); }
std::string string_of_ulong(uint64_t n) { return format_text("%" PRIu64, n); }

bool VN_In_Register(const VN* vn) {
  const LOC location = LOC_Resolve(VN_Get_Location(vn));
  // A location word of 0 stands for no location and must not be taken for a register.
  return location.word != 0 && LOC_Is_Register(location);
}
bool VN_In_Mask_Register(const VN* vn) {
  return VN_In_Register(vn) && LOC_Is_Mask_Bank(LOC_Resolve(VN_Get_Location(vn)));
}
bool VN_Value_Is_Constant(const VN* vn) { return VALUE_Is_Const(vn->value); }
bool VN_Value_Is_Address(const VN* vn) { return VALUE_Is_Ltconst(vn->value); }

// A constant value alone is not enough: the node's instruction must be a constant generator, so a
// constant that another instruction produces does not count.
bool VN_Is_Constant_Operand(const VN* vn) {
  const ME* me = VN_Get_Me(vn);
  return me != ME_NOP && ME_Is_Constant_Generator(me) && (VN_Value_Is_Constant(vn) || VN_Value_Is_Address(vn));
}

std::string VN_Register_Text(const VN* vn) { return ASM_Scalar_Register_Name(register_number(vn)); }
std::string VN_Vector_Register_Text(const VN* vn) { return "%v" + string_of_int(register_number(vn)); }
std::string VN_Mask_Register_Text(const VN* vn) { return "%vm" + string_of_int(register_number(vn)); }

std::string VN_Bank_Register_Text(const VN* vn) {
  if (!VN_In_Register(vn)) return {};
  const LOC location = LOC_Resolve(VN_Get_Location(vn));
  if (LOC_Is_Scalar_Bank(location)) return VN_Register_Text(vn);
  if (LOC_Is_Vector_Bank(location)) return VN_Vector_Register_Text(vn);
  return {};
}

namespace {

std::string operand_text(const VN* vn, std::string (*register_text)(const VN*), bool mask_form) {
  // The register goes first, so a generated constant that was given a register is written as that
  // register. With VN_Bank_Register_Text a mask register gives the empty text.
  if (VN_In_Register(vn)) return register_text(vn);
  if (!VN_Is_Constant_Operand(vn)) return {};
  return mask_form ? VN_Mimm_Text(vn, true) : VN_Constant_Text(vn);
}

}  // namespace

std::string VN_Operand_Text(const VN* vn) { return operand_text(vn, VN_Register_Text, false); }
std::string VN_Operand_Text_Mimm(const VN* vn) { return operand_text(vn, VN_Register_Text, true); }
std::string VN_Bank_Operand_Text(const VN* vn) { return operand_text(vn, VN_Bank_Register_Text, false); }
std::string VN_Bank_Operand_Text_Mimm(const VN* vn) { return operand_text(vn, VN_Bank_Register_Text, true); }

std::string Const_Text(const VALUE* constant) {
  const DTYPE dtype = constant->dtype;
  // An integer of a width other than 8, 16, 32 or 64 falls through to the empty text; DTYPE_P64 is
  // let in without a width test.
  if (dtype == DTYPE_P64 || (DTYPE_Is_Signed(dtype) && is_machine_width(dtype)))
    return string_of_long(CONST_Int_Value(constant));
  if (DTYPE_Is_Unsigned(dtype) && is_machine_width(dtype)) return string_of_ulong(CONST_Unsigned_Value(constant));
  if (DTYPE_Is_Float(dtype)) return Const_Float_Hex_Text(constant);
  return {};
}

// An address that a constant generator makes is written as its symbol.
std::string VN_Constant_Text(const VN* vn) {
  if (VN_Value_Is_Address(vn)) return VN_Ltconst_Text(vn, true);
  return VN_Value_Is_Constant(vn) ? Const_Text(vn->value) : std::string();
}

std::string VN_Constant_Plus_Text(const VN* vn, int64_t addend) {
  const VALUE* constant = vn->value;
  if (!VALUE_Is_Const(constant)) return {};
  // The sum is formed in unsigned arithmetic, where overflow wraps instead of being undefined:
  // 9223372036854775807 plus 8 gives -9223372036854775801.
  if (is_signed_kind(constant->dtype)) return string_of_long(int64_t(uint64_t(CONST_Int_Value(constant)) + addend));
  if (DTYPE_Is_Unsigned(constant->dtype)) return string_of_ulong(CONST_Unsigned_Value(constant) + uint64_t(addend));
  return {};
}

// Unlike Const_Text this does not check the width, and a floating constant gives the empty text.
std::string Operand_Integer_Text(const VALUE* constant) {
  if (is_signed_kind(constant->dtype)) return string_of_long(CONST_Int_Value(constant));
  if (DTYPE_Is_Unsigned(constant->dtype)) return string_of_ulong(CONST_Unsigned_Value(constant));
  return {};
}

// The word is the one that the register takes: a float lies in the upper half of a register, and the first register
// of a pair holds the upper half of a 128-bit value.
std::string Const_Mimm_Text(const VALUE* constant, bool word_select) {
  // Without `word_select` a 128-bit value is judged by the second register of its pair; everything
  // else is judged by the first.
  const uint64_t word = VOM_Register_Image(constant, DTYPE_Width(constant->dtype) == 128 && !word_select ? 1 : 0);
  if (word == 0) return "(0)1";
  if (word == 1) return "(63)0";
  if (word == 0x00000000ffffffff) return "(32)0";
  if (word == ~uint64_t(0)) return "(0)0";
  const bool low_bit = word & 1;
  // The text "(m)b" means m leading bits of value b, with the opposite bit below them. For
  // 0xfffffffffffffff0 the low run is four zeros, which gives "(60)1". The loop looks at the low
  // run alone, so the word must have just one change of bit: 5 would come out as "(63)0", which is
  // 1.
  int run = 0;
  while (run < 64 && bool(word >> run & 1) == low_bit) run++;
  return "(" + string_of_int(64 - run) + ")" + (low_bit ? "0" : "1");
}
std::string VN_Mimm_Text(const VN* vn, bool word_select) { return Const_Mimm_Text(vn->value, word_select); }

std::string Const_Float_Hex_Text(const VALUE* constant) {
  // These are the bits of the value, not of a register: a 32-bit 1.0 reads "0x3f800000" here,
  // although its register holds it in the upper half. Wider values are written from the highest
  // word down.
  const kit::FloatValue bits = VALUE_As_Const(constant)->bits;
  switch (DTYPE_Width(constant->dtype)) {
    case 32: return "0x" + Hex8_Text(uint32_t(bits.low));
    case 64: return "0x" + Hex8_Text(uint32_t(bits.low >> 32)) + Hex8_Text(uint32_t(bits.low));
    case 128:
      return "0x" + Hex8_Text(uint32_t(bits.high >> 32)) + Hex8_Text(uint32_t(bits.high)) +
             Hex8_Text(uint32_t(bits.low >> 32)) + Hex8_Text(uint32_t(bits.low));
    default: return "0x";
  }
}
// The leading zeros matter because words are joined: without them an upper word 1 and a lower word
// 2 would read as 12.
std::string Hex8_Text(uint32_t word) { return format_text("%08x", word); }

// The comma stays when the index is missing, so that the base is not read as an index:
// "8(%s1,%s2)", "8(%s1)", "8(,%s2)" or plain "8".
std::string ASM_Address_Text(const std::string& displacement, const std::string& index, const std::string& base) {
  if (!index.empty()) return displacement + "(" + index + (base.empty() ? "" : "," + base) + ")";
  if (!base.empty()) return displacement + "(," + base + ")";
  return displacement;
}

std::string VN_Address_Text(const VN* displacement, const VN* index, const VN* base) {
  return VN_Address_Text_Plus8(displacement, index, base, false);
}

std::string VN_Address_Text_Plus8(const VN* displacement, const VN* index, const VN* base, bool plus8) {
  std::string displacement_text, index_text, base_text;
  // The 8 goes into the displacement alone, so `plus8` needs one that is a constant, where it is
  // added to the number, or an address, where "+8" follows the symbol.
  if (displacement && VN_Value_Is_Constant(displacement))
    displacement_text = plus8 ? VN_Constant_Plus_Text(displacement, 8) : VN_Constant_Text(displacement);
  else if (displacement && VN_Value_Is_Address(displacement))
    displacement_text = VN_Ltconst_Text(displacement, true) + (plus8 ? "+8" : "");
  if (index && VN_In_Register(index))
    index_text = VN_Register_Text(index);
  else if (index && VN_Is_Constant_Operand(index))
    index_text = VN_Constant_Text(index);
  // An index of 0 adds nothing to the address, so it is left out.
  if (index_text == "0") index_text.clear();
  if (base && VN_In_Register(base)) base_text = VN_Register_Text(base);
  return ASM_Address_Text(displacement_text, index_text, base_text);
}

std::string ASM_Frame_Address_S13_Text(LOC location) {
  const LOC slot = LOC_Resolve(location);
  const bool has_offset = slot.word != 0 && LOC_Is_Memory(slot);
  const int64_t offset = has_offset ? LOC_Memory_Slot(slot)->slot->offset : 0;
  if (fits_near(offset)) return "\tlea\t%s13," + (has_offset ? string_of_long(offset) : "") + "(,%fp)";
  std::string far = VOM_Captured_Text([&] { VOM_Emit_Far_Frame_Address(REG_SCRATCH, offset); });
  far.pop_back();  // the caller ends the line
  return far;
}

// A sum or a difference is written as its expression: the empty text would drop the operand from its line.
std::string Ltconst_Text(const LTCONST* ltconst, bool with_offset) {
  switch (ltconst->lttype) {
    case LTCONST_RDECL: std::puts("LTCONST_RDECL"); return ltconst->rdecl->name;
    case LTCONST_var: {
      std::string text;
      VAR_Append_Address(text, ltconst->var, with_offset);
      return text;
    }
    // The name is read from the global frame record, so it belongs to the routine which that
    // record describes at the time of the call.
    case LTCONST_auto_size: return routine_frame.auto_size_name;
    case LTCONST_neg: std::puts("LTCONST_neg"); return {};
    case LTCONST_plus:
    case LTCONST_minus: return VALUE_Asm_Text(ltconst);
    case LTCONST_times: std::puts("LTCONST_times"); return {};
  }
  std::puts("default");
  return {};
}
std::string VN_Ltconst_Text(const VN* vn, bool with_offset) {
  const LTCONST* ltconst = VALUE_As_Ltconst(vn->value);
  return ltconst ? Ltconst_Text(ltconst, with_offset) : std::string();
}

std::string ASM_Symbol_Reloc_Prefix(bool global, bool plt, bool call) {
  // `plt` overrides the other flags. Otherwise position-independent code reaches a local symbol by
  // "@PC_", a called global one by "@PLT_" and other global ones by "@GOT_". The caller appends LO
  // or HI, as in "f@PLT_LO".
  if (plt) return "@PLT_";
  if (is_pic()) return !global ? "@PC_" : call ? "@PLT_" : "@GOT_";
  return global && call && GLOB_glibc_mode ? "@CALL_" : "@";
}

std::string ASM_Data_Reloc_Prefix(bool global, bool thread) {
  if (thread) return "@TLS_GD_";
  if (!is_pic()) return "@";
  return global ? "@GOT_" : "@GOTOFF_";
}

std::string ASM_Symbol_Address_Lines(const std::string& symbol, const std::string& reg, bool global, bool plt,
                                     bool call) {
  const std::string prefix = ASM_Symbol_Reloc_Prefix(global, plt, call);
  // These forms are relative to the program counter in %lr. Except for `plt`, which reads %lr as
  // it stands, the sequence sets it with "sic" and so destroys its old value.
  const bool from_counter = plt || (is_pic() && (!global || call));
  std::string text = "\tlea\t" + reg + "," + symbol + prefix + "LO";
  if (plt)
    text += "(8)";
  else if (from_counter)
    text += "(-24)";
  // The mask (32)0 is 0x00000000ffffffff. The "lea" sign-extends its low half, and without the
  // mask those upper bits would spoil the high half that "lea.sl" adds.
  text += "\n\tand\t" + reg + "," + reg + ",(32)0\n";
  // The counter that the thread-local sequence's table call reads was taken by its first load.
  if (is_pic() && !plt && (call || !global)) text += "\tsic\t%lr\n";
  // For global data in position-independent code the sum is the address of a table entry, so an
  // "ld" through the same register follows to fetch the symbol's address. Each branch leaves its
  // last parenthesis open for the return to close, as in "lea.sl\t%s0,x@HI(,%s0)".
  text += "\tlea.sl\t" + reg + "," + symbol + prefix + "HI(";
  if (from_counter)
    text += reg + ",%lr";
  else if (is_pic())
    text += reg + ",%got)\n\tld\t" + reg + ",(," + reg;
  else
    text += "," + reg;
  return text + ")\n";
}

// The position must be a valid index and its operand must have a text; VN_Emit_Length checks both
// before it calls this.
std::string VN_Lvl_Line(const VN* vn, int position) {
  return "\tlvl\t" + VN_Operand_Text(vn->operands[position]) + "\n";
}
