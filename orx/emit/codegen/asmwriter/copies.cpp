// Prints what only moves values: copies, the making and splitting of pairs, spills and restores.

#include <algorithm>
#include <array>
#include <optional>

#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/operand_text.h"
#include "codegen/asmwriter/printers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/spill_slots.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instructions.h"
#include "vom/loads.h"
#include "vom/moves.h"

namespace {

// A copy's operation names its destination register and its sources; its text never reads them back.
MOP* with_copy_records(MOP* mop, const VN* vn, const operand_record* first, const operand_record* second) {
  return MOP_Set_Operands(mop, VN_Result_Operand(vn), const_cast<operand_record*>(first),
                          const_cast<operand_record*>(second));
}

const operand_record* zero_record() { return Fixed_Register_Operand(0); }

// The record of the register that the node is in.
const operand_record* register_record_of(const VN* vn) { return LOC_Register_Operand(LOC_Resolve(vn->location)); }

MOP* print_scalar_copy(VN* vn, OPCODE opcode) {
  return VN_Print(vn, MOP_COPY, opcode, [&] { VN_Load_Into(VN_Register(vn), vn->operands[0]); });
}

bool is_in(const VN* vn, machine_register reg) { return LOC_Is_Register(vn->location) && VN_Register(vn) == reg; }

// The moves of the halves of a pair of masks end in the notes by which a reader of the listing tells them apart.
constexpr const char* UPPER_MASK_NOTE = "\t# MCOMB(even number)";
constexpr const char* LOWER_MASK_NOTE = "\t# MCOMB(odd number)";
constexpr const char* GET_HALF_MASK_NOTES[] = {"\t# MGETHI", "\t# MGETLO"};

void move_half(machine_register dest, machine_register source, const char* mask_note) {
  if (dest.bank == REG_BANK_MASK && !(dest == source)) return VOM_Emit_Mask_Move(dest.number, source.number, mask_note);
  VOM_Emit_Register_Move(dest, source);
}

// The register of the pair by the operand texts: its first as the node's own, its second by number.
std::string pair_register_text(const VN* pair, machine_register reg) {
  if (reg.number == VN_Register(pair).number)
    return reg.bank == REG_BANK_MASK ? VN_Mask_Register_Text(pair) : VN_Register_Text(pair);
  return (reg.bank == REG_BANK_MASK ? "%vm" : "%s") + string_of_int(reg.number);
}

// A half in a register is moved by "or" with 0 or, of masks, "andm" with all lanes, also where it is in place already;
// a constant half is loaded.
void load_half(const VN* pair, machine_register dest, const VN* half, const char* mask_note) {
  if (!VN_In_Register(half) || VN_Register(half).count != 1) {
    if (VN_Has_Temp_Value(half) || LOC_Is_Register(half->location))
      return move_half(dest, VN_Register(half), mask_note);
    return VN_Load_Into(dest, half);
  }
  const bool of_masks = dest.bank == REG_BANK_MASK;
  VOM_Text("\t" + std::string(of_masks ? "andm" : "or") + "\t" + pair_register_text(pair, dest) +
           (of_masks ? ",%vm0," + VN_Mask_Register_Text(half) + mask_note : ",0," + VN_Register_Text(half)) + "\n");
}

// The moves of the halves of a pair of masks tell no cycle: their notes stand in its place.
template <class Emit>
void print_halves(VN* vn, Emit&& emit) {
  VN_Register(vn).bank == REG_BANK_MASK ? VN_Print_Without_Cycle(vn, emit) : VN_Print(vn, emit);
}

// The two ends of a spill or restore.
struct slot_copy {
  explicit slot_copy(const VN* vn)
      : restores(!LOC_Is_Memory(LOC_Resolve(vn->location))),
        in_register(restores ? vn : vn->operands[0]),
        in_memory(restores ? vn->operands[0] : vn) {}

  const VAR* slot() const { return LOC_Memory_Slot(LOC_Resolve(in_memory->location))->slot; }
  bool moves_vector() const { return VN_Register(in_register).bank == REG_BANK_VECTOR; }
  bool moves_mask() const { return VN_Register(in_register).bank == REG_BANK_MASK; }
  bool moves_one_scalar() const {
    const machine_register reg = VN_Register(in_register);
    return reg.bank == REG_BANK_SCALAR && reg.count == 1;
  }

  void emit() const {
    const machine_register reg = VN_Register(in_register);
    if (moves_mask()) return VOM_Emit_Mask_Slot_Words(reg, slot(), !restores);
    (restores ? VOM_Emit_Register_Restores : VOM_Emit_Register_Saves)(VN_Register(in_register), slot(),
                                                                      LANES_BELOW_LENGTH);
  }
  // The slot from the frame pointer, the shared record of `displacement` first when it is one.
  operand_record* address_operand(std::optional<int> displacement) const {
    operand_record* first =
        displacement ? const_cast<operand_record*>(Fixed_Register_Operand(*displacement)) : OPERAND_NONE;
    return MOP_Make_Register_Copy_Operand(first, const_cast<operand_record*>(Scalar_Bank_Register_Operand(REG_FP)),
                                          LOC_Memory_Value(LOC_Resolve(in_memory->location)));
  }
  // A mask moves as its words through a scalar register, and a scalar register as an address-sized word.
  MOP_KIND mop_kind() const { return restores ? MOP_LOAD : MOP_STORE; }
  OPCODE slot_opcode() const {
    if (moves_vector()) return restores ? OC(VLD_C_I64) : OC(VST_C_NT_I64);
    if (moves_mask()) return restores ? OC(LD2_ND_I64) : OC(ST2_I64);
    return restores ? OC(LD2_ND_P64) : OC(ST2_P64);
  }
  MOP_TRAFFIC_CLASS traffic_class() const {
    if (VN_Value_Is_Vector_Temp(in_register)) return restores ? TRAFFIC_VECTOR_RESTORE : TRAFFIC_VECTOR_SPILL;
    return restores ? TRAFFIC_SCALAR_RESTORE : TRAFFIC_SCALAR_SPILL;
  }

  bool restores;
  const VN* in_register;
  const VN* in_memory;
};

operand_record* pair_word_operand(machine_register pair, int part) {
  return const_cast<operand_record*>(Scalar_Bank_Register_Operand(pair.part(part).number));
}

// "\tst\t%s4,-48(8,%fp)\t# spill\n": the word of `reg` in a pair's slot, the first register's at +8.
std::string pair_word_line(const VN* vn, const slot_copy& copy, machine_register reg, int part) {
  return format_text("\t%s\t%%s%d,%lld(%d,%%fp)", copy.restores ? "ld" : "st", reg.number,
                     static_cast<long long>(copy.slot()->offset), part == 0 ? REGISTER_BYTES : 0) +
         VN_Spill_Comment(vn, copy.restores) + "\n";
}

bool any_has_reason(const vn_list<VN*>& nodes, REASON_SPILL_RESTORE_TYPE reason) {
  return std::any_of(nodes.begin(), nodes.end(),
                     [&](const VN* vn) { return VN_Get_Reason_Spill_Restore(vn) == reason; });
}

const char* reason_name(bool restores, const VN* vn) {
  const REASON_SPILL_RESTORE_TYPE reason = VN_Get_Reason_Spill_Restore(vn);
  const bool is_vague = reason == REASON_unknown || reason == REASON_splice_copy_SpliceSpillCopy;
  if (!restores && is_vague && any_has_reason(vn->reading, REASON_call_restore)) return "call_spill";
  if (restores && reason == REASON_unknown && any_has_reason(vn->operands, REASON_bug_SpliceNewReadingDef1_3))
    return VN_Reason_Name(REASON_bug_SpliceNewReadingDef1_3);
  const bool is_listed = reason <= REASON_splice_copy_SpliceSpillCopy || reason == REASON_bug_SpliceNewReadingDef1_3;
  return is_listed ? VN_Reason_Name(reason) : "unsetting";
}

// A spill may yet be left out. The length that it sets can go with it only if no later node counts on that.
bool length_goes_with_spill(const VN* vn) {
  return P3OPT_remove_smvl && vn->need_maxvl && vn->vl_user && vn->vl_user->need_lvl;
}

}  // namespace

std::string ASM_Spill_Reason_Text(bool restores, const VN* vn) {
  std::string text = std::string(reason_name(restores, vn)) + "\n";
  for (const VN* operand : vn->operands) text += VN_Dump_Json(operand);
  text += VN_Dump_Json(vn);
  for (const VN* reader : vn->reading) text += VN_Dump_Json(reader);
  return text;
}

// Whether the restore only makes an argument of a vector that is still in the register of its own.
bool ASM_Restore_From_Global_Register(const VN* vn) {
  const VN* spill = vn->operands[0];
  if (!VN_Is_Vreg_Value(vn) || !VN_Is_Memory_Copy(spill) || vn->reading.empty()) return false;
  const LOC home = spill->operands[0]->location;
  for (const VN* other : VN_Store().VN_table)
    if (other != vn && other->scheduled_cycle >= spill->scheduled_cycle &&
        other->scheduled_cycle <= vn->scheduled_cycle && (LOC_Overlap(other->location, home) || VN_Is_Call_Like(other)))
      return false;
  return std::all_of(vn->reading.begin(), vn->reading.end(), [](const VN* reader) { return reader->is(VN_CALL_ARG); });
}

void ASM_Print_Register_Bank_Copy(VN* vn) {
  const VN* source = vn->operands[0];
  const ME* holder = VN_Get_Holding_Me(source);
  require(holder && LOC_Is_Register(vn->location), "A copy has no source or no register.");
  // The copy of a pseudo multiply-add's operand counts as no wider than any register.
  ME_Match_Port(LOC_Bank(vn->location), holder, vn->pseudo_vmad ? 0 : VN_Value_Bits(source))(vn);
}

// A copy between registers is written even where the binding gave both ends one register.
void ASM_Print_Scalar_Copy(VN* vn) {
  const VN* source = vn->operands[0];
  const bool from_register = VN_Has_Temp_Value(source) || LOC_Is_Register(source->location);
  MOP* mop = from_register ? VN_Print(vn, MOP_COPY, OC(BANDOR_OR_NN),
                                      [&] {
                                        require(VN_Register(source).count == 1 && VN_Register(vn).count == 1,
                                                "A scalar copy changes its shape.");
                                        VOM_Instruction("or\t" + VN_Register_Text(vn) + ",0," +
                                                        VN_Register_Text(source));
                                      })
                           : print_scalar_copy(vn, OC(BANDOR_OR_NN));
  with_copy_records(mop, vn, zero_record(), VN_Operand_Record(source));
  if (!VN_Has_Mi(vn) && !MOP_Text(mop).empty()) MOP_Set_Traffic_Class(mop, TRAFFIC_SCALAR_TRANSFER);
}

// Two operations, the first registers' at the node's cycle and the second registers' from the next cycle on. Pairs
// are aligned, so two of them are one or apart, and neither move overwrites what the other reads.
void ASM_Print_Scalar_Pair_Copy(VN* vn) {
  const machine_register dest = VN_Register(vn), source = VN_Register(vn->operands[0]);
  const int first = vn->scheduled_cycle;
  for (int part = 0; part < 2; part++) {
    MOP* mop =
        VN_Print_Part(vn, part == 0 ? first : std::min(first + 1, vn->final_cycle), part == 0 ? first : vn->final_cycle,
                      true, [&] { VOM_Emit_Scalar_Move(dest.part(part).number, source.part(part).number); });
    mop->opcode = OC(BANDOR_OR_NN);
    MOP_Set_Operands(mop, pair_word_operand(dest, part), const_cast<operand_record*>(zero_record()),
                     pair_word_operand(source, part));
  }
}

// "or" with the constant and "(0)1", "lea" with a constant of 32 bits, and whatever a wider constant takes: the
// shortest form of the loader is the one of each. Their operations name "or" with the constant 1 and "(0)1", "lea" of
// the address alone, and "lea" with 0 and the constant.
constexpr int MIMM_ONES_FORM = 1;
void ASM_Print_Load_Small_Immediate(VN* vn) {
  with_copy_records(print_scalar_copy(vn, OC(BANDOR_OR_NN)), vn, Register_One_Operand(),
                    Register_Operand_Record(MIMM_ONES_FORM, 0));
}
void ASM_Print_Load_Address(VN* vn) {
  with_copy_records(print_scalar_copy(vn, OC(LEA)), vn, VN_Copy_Operand_Record(nullptr, nullptr, vn->operands[0]),
                    OPERAND_NONE);
}
void ASM_Print_Load_Immediate(VN* vn) {
  with_copy_records(print_scalar_copy(vn, OC(LEA)), vn, zero_record(), VN_Operand_Record(vn->operands[0]));
}

void ASM_Print_Load_Mask_Immediate(VN* vn) {
  MOP* mop = VN_Print(vn, MOP_COPY, OC(BANDOR_OR_NN), [&] {
    VOM_Emit_Instruction("or", {VN_Register(vn), machine_operand(0), operand_reader(vn)(vn->operands[0], FORM_Z)});
  });
  with_copy_records(mop, vn, zero_record(), VN_Operand_Record(vn->operands[0]));
}

// The classes of a vector and of a mask register copy.
constexpr int VECTOR_COPY_CLASS = 2, MASK_COPY_CLASS = 23;

void ASM_Print_Vector_Copy(VN* vn) {
  MOP* mop = VN_Print(vn, MOP_VCOPY, OC(VBOR), [&] {
    VOM_Text(ASM_Vector_Length_Prefix(vn));
    require(VN_Register(vn).bank == VN_Register(vn->operands[0]).bank, "A vector copy changes its bank.");
    VOM_Instruction("vor\t" + VN_Vector_Register_Text(vn) + ",(0)1," + VN_Vector_Register_Text(vn->operands[0]));
  });
  mop->vector_class = VECTOR_COPY_CLASS;
  with_copy_records(mop, vn, zero_record(), register_record_of(vn->operands[0]));
}

// One operation for both masks of a pair, each an "orm" of its source with itself, written like the other register
// copies also where both ends are one register.
void ASM_Print_Mask_Copy(VN* vn) {
  const VN* source = vn->operands[0];
  MOP* mop = VN_Print(vn, MOP_VCOPY, OC(MOR), [&] {
    const machine_register dest = VN_Register(vn);
    if (!VN_Has_Temp_Value(source) && !LOC_Is_Register(source->location)) return VN_Load_Into(dest, source);
    const machine_register from = VN_Register(source);
    require(from.bank == dest.bank && from.count == dest.count, "A mask copy changes its shape.");
    const std::string from_text = VN_Mask_Register_Text(source);
    VOM_Instruction("orm\t" + VN_Mask_Register_Text(vn) + "," + from_text + "," + from_text);
    if (dest.count == 2) {
      const std::string second = "%vm" + string_of_int(from.number + 1);
      VOM_Instruction("orm\t%vm" + string_of_int(dest.number + 1) + "," + second + "," + second);
    }
  });
  mop->vector_class = MASK_COPY_CLASS;
  if (VN_In_Register(source)) with_copy_records(mop, vn, register_record_of(source), register_record_of(source));
}

namespace {

// A pair is made of its halves in two operations: the first at the node's cycle, the second from the next cycle on.
// The high half goes first, unless the low half sits in the pair's first register, which that move would overwrite;
// halves that sit in each other's registers are swapped by three exclusive ors. Only the first operation sets a
// vector length. The moves of the halves of a pair of masks tell no cycle: their notes stand in its place.
void print_combine(VN* vn) {
  const machine_register upper = VN_Register(vn).part(0), lower = VN_Register(vn).part(1);
  const VN *high = vn->operands[0], *low = vn->operands[1];
  const bool of_masks = upper.bank == REG_BANK_MASK, with_cycle = !of_masks;
  const int first = vn->scheduled_cycle, next = std::min(first + 1, vn->final_cycle);
  auto exclusive_or = [&](machine_register dest) {
    VOM_Emit_Instruction(of_masks ? "xorm" : "xor", {dest, upper, lower});
  };
  auto in_two = [&](auto&& at_first, auto&& after) {
    VN_Print_Part(vn, first, first, with_cycle, [&] {
      VN_Emit_Length(vn);
      at_first();
    });
    VN_Print_Part(vn, next, vn->final_cycle, with_cycle, after);
  };
  if (!is_in(low, upper)) {
    in_two([&] { load_half(vn, upper, high, UPPER_MASK_NOTE); }, [&] { load_half(vn, lower, low, LOWER_MASK_NOTE); });
  } else if (!is_in(high, lower)) {
    in_two([&] { load_half(vn, lower, low, LOWER_MASK_NOTE); }, [&] { load_half(vn, upper, high, UPPER_MASK_NOTE); });
  } else {
    in_two(
        [&] {
          exclusive_or(upper);
          exclusive_or(lower);
        },
        [&] { exclusive_or(upper); });
  }
}

// A half that is already in its register takes no operation of its own: the schedule holds the shared nop for it.
// A node that needs a vector length still sets it, and its operation then holds that line alone.
void print_get_half(VN* vn, int part) {
  const machine_register dest = VN_Register(vn);
  const VN* pair = vn->operands[0];
  if (VN_Has_Temp_Value(pair) && VN_Register(pair).part(part) == dest && !vn->need_lvl) return;
  print_halves(vn, [&] {
    VN_Emit_Length(vn);
    if (VN_Has_Temp_Value(pair))
      move_half(dest, VN_Register(pair).part(part), GET_HALF_MASK_NOTES[part]);
    else if (dest.bank == REG_BANK_MASK)
      VN_Load_Into(dest, pair);
    else
      VOM_Emit_Load_Bits(dest.number, VOM_Register_Image(pair->value, part), LOAD_THREE_LINES);
  });
}

constexpr int HIGH_HALF = 0, LOW_HALF = 1;

std::optional<machine_register> register_in(const VN* vn, slot_id slot) {
  const VN* operand = VN_Operand_In(vn, slot);
  if (!operand || !(VN_Has_Temp_Value(operand) || LOC_Is_Register(operand->location))) return std::nullopt;
  return VN_Register(operand);
}

// An index of 0 is left out of the address.
std::optional<machine_operand> written_index(machine_operand index) {
  return index.is_register() || index.immediate != 0 ? std::optional(index) : std::nullopt;
}

// The two operations of a pair's access, each of the scalar constructor with the record of its register and the
// address: the first from `first` to `last`, the second from `second_first` to the final cycle.
std::array<MOP*, 2> make_pair_access(VN* vn, machine_register data, int first, int last, int second_first) {
  operand_record* address = VN_Address_Operand(vn);
  std::array<MOP*, 2> mops;
  for (int part = 0; part < 2; part++) {
    mops[part] = MOP_Make_Scalar(OC_NULL, pair_word_operand(data, part), address, OPERAND_NONE, VN_Get_Stat(vn),
                                 ASM_Load_Is_Speculative(vn), 0, false);
    SCH_Record_Cycles(vn, part == 0 ? first : second_first, part == 0 ? last : vn->final_cycle, mops[part]);
  }
  return mops;
}

// "	st	%s4,8(,%s2)": the word of one register of a pair at an address that stands as it is read.
std::string pair_access_line(const MOP* mop, const std::string& reg, const std::string& address,
                             const std::string& comment) {
  return "\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + reg + "," + address + comment + "\n";
}

std::string second_register_text(machine_register pair) { return "%s" + string_of_int(pair.part(1).number); }

// A pair lies in memory as in its slot: the first register's word at +8, the second's at +0. The store writes both
// lines as the text of its first operation; its second operation holds an empty text. Each line ends in the comment
// of the access.
void print_pair_store(VN* vn) {
  const OPER* op = VN_Oper(vn);
  const VN* stored = VN_Operand_In(vn, SLOT_src1);
  const std::optional<std::string> upper = ASM_Access_Address_Text(vn, true), lower = ASM_Access_Address_Text(vn, false);
  if (stored && VN_In_Register(stored) && VN_Register(stored).bank == REG_BANK_SCALAR &&
      VN_Register(stored).count == 2 && upper && lower) {
    const machine_register data = VN_Register(stored);
    const int first = vn->scheduled_cycle;
    const std::array<MOP*, 2> mops = make_pair_access(vn, data, first, std::min(first + 1, vn->final_cycle),
                                                      std::min(first + 2, vn->final_cycle));
    const std::string comment = VN_Asm_Comment(vn);
    MOP_Set_Text_Index(mops[0], MOP_Append_Text(pair_access_line(mops[0], VN_Register_Text(stored), *upper, comment) +
                                                pair_access_line(mops[0], second_register_text(data), *lower, comment)));
    MOP_Set_Text_Index(mops[1], MOP_Append_Text(""));
    return;
  }
  const int64_t displacement = VOM_Displacement(op->displacement());
  const int first = vn->scheduled_cycle;
  machine_register data;
  MOP* mop = VN_Print_Part(vn, first, std::min(first + 1, vn->final_cycle), true, [&] {
    operand_reader read(vn);
    data = read(SLOT_src1, FORM_S).reg;
    const machine_register base = read(SLOT_base, FORM_S).reg;
    const std::optional<machine_operand> index = written_index(read(SLOT_index, FORM_Y));
    for (int part = 0; part < 2; part++)
      VOM_Emit_Scalar_Memory_Access(op, data.part(part), displacement + (part == 0 ? REGISTER_BYTES : 0), index, base,
                                    false);
  });
  MOP* second = VN_Print_Part(vn, std::min(first + 2, vn->final_cycle), vn->final_cycle, false, [] {});
  operand_record* address = VN_Address_Operand(vn);
  MOP_Set_Operands(mop, pair_word_operand(data, 0), address, OPERAND_NONE);
  MOP_Set_Operands(second, pair_word_operand(data, 1), address, OPERAND_NONE);
}

// The load of a pair is two operations, each with its line, the first register's word first; each line ends in the
// note of the access, also where that is empty. When the address is read from that register, which the first line
// would overwrite, the second register is loaded first; an address that reads both is first copied clear of the one
// loaded first.
void print_pair_load(VN* vn) {
  const OPER* op = VN_Oper(vn);
  const int64_t displacement = VOM_Displacement(op->displacement());
  const std::optional<std::string> upper = ASM_Access_Address_Text(vn, true), lower = ASM_Access_Address_Text(vn, false);
  const bool dismissable = ASM_Load_Is_Speculative(vn) && OC_Has_Mnemonic(OC_Number(op->with_dismissable(true)));
  const machine_register data = VN_Register(vn);
  auto is_read = [&](machine_register reg) {
    return register_in(vn, SLOT_base) == reg || register_in(vn, SLOT_index) == reg;
  };
  const int first_part = is_read(data.part(0)) && !is_read(data.part(1)) ? 1 : 0;
  if (first_part == 0 && !is_read(data.part(0)) && upper && lower) {
    const int first = vn->scheduled_cycle;
    const std::array<MOP*, 2> mops = make_pair_access(vn, data, first, first, std::min(first + 1, vn->final_cycle));
    const std::string comment = VN_Asm_Note_Comment(vn, VN_Oper_Text(vn));
    MOP_Set_Text_Index(mops[0], MOP_Append_Text(pair_access_line(mops[0], VN_Register_Text(vn), *upper, comment)));
    MOP_Set_Text_Index(mops[1], MOP_Append_Text(pair_access_line(mops[1], second_register_text(data), *lower, comment)));
    return;
  }
  operand_reader read(vn);
  machine_register base;
  std::optional<machine_operand> index;
  const int first = vn->scheduled_cycle;
  for (int part : {first_part, 1 - first_part}) {
    const bool is_first = part == first_part;
    MOP* mop = VN_Print_Part(
        vn, is_first ? first : std::min(first + 1, vn->final_cycle), is_first ? first : vn->final_cycle, true, [&] {
          if (is_first) {
            base = read.clear_of(data.part(part), SLOT_base, FORM_S).reg;
            index = written_index(read.clear_of(data.part(part), SLOT_index, FORM_Y));
          }
          VOM_Emit_Scalar_Memory_Access(op, data.part(part), displacement + (part == 0 ? REGISTER_BYTES : 0), index,
                                        base, dismissable);
        });
    mop->dismissable = dismissable;
    MOP_Set_Operands(mop, pair_word_operand(data, part), VN_Address_Operand(vn), OPERAND_NONE);
  }
}

}  // namespace

void ASM_Print_Scalar_Combine(VN* vn) { print_combine(vn); }
void ASM_Print_Mask_Combine(VN* vn) { print_combine(vn); }
void ASM_Print_Scalar_Get_High(VN* vn) { print_get_half(vn, HIGH_HALF); }
void ASM_Print_Scalar_Get_Low(VN* vn) { print_get_half(vn, LOW_HALF); }
void ASM_Print_Mask_Get_High(VN* vn) { print_get_half(vn, HIGH_HALF); }
void ASM_Print_Mask_Get_Low(VN* vn) { print_get_half(vn, LOW_HALF); }

// A scalar register from or into its slot: a slot below the frame pointer within a displacement's reach is addressed
// from it, any other through %s13, which the lines before take to the slot. A pair, whose slot is too far for the
// displacements of its two words, moves through the writer of register saves and restores.
void ASM_Print_Frame_Slot_Copy(VN* vn) {
  const slot_copy copy(vn);
  operand_record* reg = VN_Result_Operand(copy.in_register);
  operand_record* address = copy.address_operand(std::nullopt);
  if (!copy.moves_one_scalar()) {
    MOP* mop = VN_Print(vn, copy.mop_kind(), copy.slot_opcode(), [&] { copy.emit(); });
    MOP_Set_Traffic_Class(mop, copy.traffic_class());
    MOP_Spill_Restore_Class(mop, vn);
    MOP_Set_Operands(mop, reg, address, OPERAND_NONE);
    return;
  }
  MOP* mop = copy.restores ? MOP_Make_Load(copy.slot_opcode(), reg, address, OPERAND_NONE)
                           : MOP_Make_Store(copy.slot_opcode(), reg, address, OPERAND_NONE);
  MOP_Set_Traffic_Class(mop, copy.traffic_class());
  MOP_Spill_Restore_Class(mop, vn);
  SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);

  const LOC memory = LOC_Resolve(copy.in_memory->location);
  const int64_t offset = copy.slot()->offset;
  const bool near = offset >= INT32_MIN && offset < 0;
  std::string text = "\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + VN_Register_Text(copy.in_register);
  if (LOC_Is_Memory(memory) && !near)
    text = ASM_Frame_Address_S13_Text(memory) + "\n" + text + ",(,%s13)";
  else
    text += "," + (LOC_Is_Memory(memory) ? string_of_long(offset) : std::string()) + "(,%fp)";
  MOP_Set_Text_Index(mop, MOP_Append_Text(text + VN_Spill_Comment(vn, copy.restores) + "\n"));
}

// A pair lies in its slot with the first register at +8 and the second at +0, each word its own operation: the
// second store or load follows the first by a cycle. The offset always stands in the address, unless it does not fit
// there, which the frame-slot copy settles through a scratch register.
void ASM_Print_F128_Store_Spill(VN* vn) {
  if (!VN_Is_Memory_Copy(vn)) {
    if (vn->is(VN_COPY) || !VOM_Fits_Displacement(VOM_Displacement(VN_Oper(vn)->displacement()) + REGISTER_BYTES))
      return ASM_Print_Scalar_Load_Store(vn);
    return print_pair_store(vn);
  }
  const slot_copy copy(vn);
  if (!VOM_Fits_Displacement(copy.slot()->offset)) return ASM_Print_Frame_Slot_Copy(vn);
  const machine_register pair = VN_Register(copy.in_register);
  std::string text;
  for (int part = 0; part < 2; part++) text += pair_word_line(vn, copy, pair.part(part), part);
  const int first = vn->scheduled_cycle, second = std::min(first + 2, vn->final_cycle);
  for (int part = 0; part < 2; part++) {
    MOP* mop = MOP_New(MOP_STORE, OC(ST2_F128), nullptr, part == 0 ? text : "");
    MOP_Set_Operands(mop, pair_word_operand(pair, part), copy.address_operand(part == 0 ? REGISTER_BYTES : 0),
                     OPERAND_NONE);
    SCH_Record_Cycles(vn, part == 0 ? first : second,
                      part == 0 ? std::min(first + 1, vn->final_cycle) : vn->final_cycle, mop);
  }
}

void ASM_Print_F128_Load_Restore(VN* vn) {
  if (!VN_Is_Copy_From_Memory(vn)) {
    if (vn->is(VN_COPY) || !VOM_Fits_Displacement(VOM_Displacement(VN_Oper(vn)->displacement()) + REGISTER_BYTES))
      return ASM_Print_Scalar_Load_Store(vn);
    return print_pair_load(vn);
  }
  const slot_copy copy(vn);
  if (!VOM_Fits_Displacement(copy.slot()->offset)) return ASM_Print_Frame_Slot_Copy(vn);
  const machine_register pair = VN_Register(copy.in_register);
  for (int part = 0; part < 2; part++) {
    const int first = std::min(vn->scheduled_cycle + part, vn->final_cycle);
    const int last = part == 0 ? first : vn->final_cycle;
    MOP* mop = MOP_New(MOP_LOAD, OC(LD2_ND_F128), nullptr, pair_word_line(vn, copy, pair.part(part), part));
    MOP_Set_Operands(mop, pair_word_operand(pair, part), copy.address_operand(part == 0 ? REGISTER_BYTES : 0),
                     OPERAND_NONE);
    MOP_Set_Traffic_Class(SCH_Record_Cycles(vn, first, last, mop), TRAFFIC_SCALAR_RESTORE);
  }
}

namespace {

// The lines that move a vector through %s13, which they first point at the slot; each line ends in the comment of
// the spill or restore.
std::string vector_slot_address_text(const slot_copy& copy, const std::string& comment_line) {
  return ASM_Frame_Address_S13_Text(LOC_Resolve(copy.in_memory->location)) + comment_line;
}
std::string vector_slot_lanes_text(const slot_copy& copy, const std::string& comment_line) {
  return "\t" + std::string(copy.restores ? "vld" : "vst") + (P3OPT_keep_spill_data_on_cache ? "" : ".nc") + "\t" +
         VN_Vector_Register_Text(copy.in_register) + ",8,%s13 " + comment_line;
}

// The four words of a mask, each through %s13 from a displacement of %fp: word i at 8·i from the slot's offset, the
// second register of a pair 32 bytes on. Nothing where an offset does not fit a displacement.
std::optional<std::string> mask_slot_words_text(const slot_copy& copy, const std::string& comment_line) {
  const machine_register mask = VN_Register(copy.in_register);
  const int64_t offset = copy.slot()->offset;
  if (!VOM_Fits_Displacement(offset) || !VOM_Fits_Displacement(offset + (mask.count - 1) * MASK_WORDS * REGISTER_BYTES))
    return std::nullopt;
  std::string text;
  for (int part = 0; part < mask.count; part++) {
    const std::string reg = part == 0 ? VN_Mask_Register_Text(copy.in_register) : "%vm" + string_of_int(mask.number + part);
    const std::string displacement = string_of_long(offset + part * MASK_WORDS * REGISTER_BYTES);
    for (int word = 0; word < MASK_WORDS; word++) {
      const std::string address = displacement + "(" + string_of_int(word * REGISTER_BYTES) + ",%fp)";
      if (copy.restores)
        text += "\tld\t%s13," + address + comment_line + "\tlvm\t" + reg + "," + string_of_int(word) + ",%s13\n";
      else
        text += "\tsvm\t%s13," + reg + "," + string_of_int(word) + "\n\tst\t%s13," + address + comment_line;
    }
  }
  return text;
}

// The vector copy of the lanes to or from the slot: of the class of a vector load or store, with no length of its own.
MOP* vector_slot_mop(const slot_copy& copy, const std::string& text) {
  mop_vector_fields fields;
  fields.vector_class = copy.restores ? MOP_VCLASS_LOAD : MOP_VCLASS_STORE;
  MOP* mop = MOP_Make_Vector_Copy(copy.slot_opcode(), OPERAND_NONE, OPERAND_NONE, OPERAND_NONE, fields);
  MOP_Set_Text(mop, text);
  return mop;
}

}  // namespace

// Every line that reaches the slot, and a vector's line that sets %s13 for it, ends in the comment of the spill or
// restore.
void ASM_Print_Vector_Mask_Spill_Restore(VN* vn) {
  const slot_copy copy(vn);
  dag_record* record = DAG_Record_Of_Value(copy.in_memory->value);
  DAG_Record_Set_Memory_Op_Count(record, DAG_Record_Get_Memory_Op_Count(record) + 1);
  const std::string comment_line = VN_Spill_Comment(vn, copy.restores) + "\n";

  int cycle = vn->scheduled_cycle;
  std::string text = ASM_Vector_Length_Prefix(vn);
  const bool sets_length = !text.empty() && !length_goes_with_spill(vn);
  // Without the merging of the address with the data, the address goes with the length, or on its own.
  const bool address_apart = !P3OPT_nomer_smvl_lvl && copy.moves_vector() && (sets_length || !P3OPT_remove_smvl);
  if (sets_length || address_apart) {
    if (address_apart) text += vector_slot_address_text(copy, comment_line);
    MOP* address = MOP_New(copy.mop_kind(), OC(LEA), nullptr, std::exchange(text, {}));
    SCH_Record_Cycles(vn, cycle, cycle, address);
    MOP_Set_Traffic_Class(address, copy.traffic_class());
    MOP_Set_Value(address, copy.in_memory->value);
    // A useless spill or restore takes its address with it, but never a length that later code counts on.
    if (address_apart && !sets_length) {
      MOP_Set_Is_Spill(address, !copy.restores);
      MOP_Set_Is_Restore(address, copy.restores);
    }
    cycle++;
  }

  const bool transfers = copy.restores && ASM_Restore_From_Global_Register(vn);
  if (transfers) {
    text += VN_Lines(vn, [&] { VOM_Emit_Vector_Move(VN_Register(vn).number, VN_Register(copy.in_memory->operands[0]).number); });
  } else if (copy.moves_vector()) {
    if (!address_apart) text += vector_slot_address_text(copy, comment_line);
    text += vector_slot_lanes_text(copy, comment_line);
  } else if (const std::optional<std::string> words = copy.moves_mask() ? mask_slot_words_text(copy, comment_line)
                                                                         : std::nullopt) {
    text += *words;
  } else {
    text += VN_Lines(vn, [&] { copy.emit(); });
  }
  MOP* mop =
      copy.moves_vector() ? vector_slot_mop(copy, text) : MOP_New(copy.mop_kind(), copy.slot_opcode(), nullptr, text);
  SCH_Record_Cycles(vn, cycle, vn->final_cycle, mop);
  MOP_Set_Is_Spill(mop, !copy.restores);
  MOP_Set_Is_Restore(mop, copy.restores && !transfers);
  MOP_Set_Value(mop, copy.in_memory->value);
  MOP_Set_Traffic_Class(mop, transfers ? TRAFFIC_VECTOR_TRANSFER : copy.traffic_class());
  MOP_Spill_Restore_Class(mop, vn);
  if (P3OPT_list_spill_restore && VN_Value_Is_Vector_Temp(vn))
    MOP_Set_Note(mop, ASM_Spill_Reason_Text(copy.restores, vn));
}
