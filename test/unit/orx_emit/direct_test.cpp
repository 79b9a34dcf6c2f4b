// The direct generator on IL-3 that is built by hand, for shapes that are hard to get from a program.

#include <cinttypes>
#include <map>
#include <regex>
#include <set>

#include "../opcode_bases.h"
#include "../routine_fixture.h"
#include "codegen/stat_queries.h"
#include "fcg/fcg.h"
#include "fcg/general_support.h"
#include "fcg/generators.h"
#include "fcg/registers.h"
#include "fcg/temp_movement.h"
#include "il1/temps.h"
#include "p2mem/p2mem.h"
#include "p3mem/p3mem.h"
#include "p3p4oc/opcode.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/routine_state.h"
#include "vom/directives.h"
#include "vom/instruction_forms.h"
#include "vom/instructions.h"
#include "vom/linkage.h"
#include "vom/loads.h"
#include "vom/moves.h"
#include "vom/operands.h"
#include "vom/vom_asm.h"

namespace {

class DirectGenerator : public RoutineTest {
 protected:
  // A routine of one block, whose parameters `base` and `length` arrive in %s0 and %s1.
  void SetUp() override {
    RoutineTest::SetUp();
    PHASE2_Reset_Routine_State();
    p2mem_begin_analysis_pools(100, 10, 100);
    block = new_bblock();
    base = temp(DTYPE_P64);
    length = temp();
    OPER* entry = OPER_New_Entry(OP_LENTRY_AU, RDECL_Create("f"), {{base, nullptr}, {length, nullptr}}, {});
    entry->frame_size() = LTCONST_New_Pack_Address(DTYPE_I64);
    add(entry);
    BBLOCK_Add_Entry(block);
  }

  void TearDown() override {
    p2mem_end_analysis_pools();
    RoutineTest::TearDown();
  }

  void add(OPER* op) { append(block, op); }
  // The entry block computes two sums and branches to two successors, as likely each.
  void two_sums_then_branch(TEMP* first, TEMP* second, BBLOCK* taken, BBLOCK* other) {
    add(OPER_New_Binary({OP_ADD, TC_SI64}, first, base, number(1)));
    add(OPER_New_Binary({OP_ADD, TC_SI64}, second, base, number(2)));
    add(OPER_New_Branch({OP_IF_EQT, TC_SI64}, length, number(0), 0.5f));
    add_flow_edge(block, taken);
    add_flow_edge(block, other);
  }
  memory_address address() const { return memory_address(nullptr, base).strided(number(8)); }
  static TEMP* vector() { return IL_New_Vector_Temp(DTYPE_SI64); }

  TEMP* load() {
    TEMP* loaded = vector();
    add(OPER_New_Load({OP_VLD, TC_SI64}, loaded, address(), {nullptr, length}));
    return loaded;
  }

  void store(TEMP* value, VALUE* mask = nullptr) {
    add(OPER_New_Store(operation_word(OP_VST, TC_SI64).with_non_overtaking(true), value, address(), {mask, length}));
  }

  TEMP* positive(TEMP* value) {
    TEMP* mask = IL_New_Mask_Temp();
    add(OPER_New_Unary({OP_VFM, TC_SI64, CMP_GT}, mask, value, {nullptr, length}));
    return mask;
  }

  // The lines between prologue and epilogue, each ended by "; ".
  std::string body() {
    add(OPER_New_Return(OP_LRET_AU, {}));
    const std::string text = VOM_Captured_Text(FCG_Routine_End);
    const size_t first = text.find('\t', text.find("# End of prologue"));
    return one_line(text.substr(first, text.find("# Start of epilogue") - first));
  }

  static std::string one_line(const std::string& text) {
    return std::regex_replace(std::regex_replace(text, std::regex("\t([^\t\n]*)\t?([^\t\n]*).*\n"), "$1 $2; "),
                              std::regex(" ;"), ";");
  }

  // A fresh table whose allocatable scalar registers all hold live values; the spare temps have none yet. The tables
  // only know temps that were made before them.
  std::vector<TEMP*> hold_every_scalar(int spares) {
    std::vector<TEMP*> held(VOM_Bank_Size(REG_BANK_SCALAR) - REG_FIRST_PRESERVED), spare(spares);
    for (TEMP*& value : held) value = temp();
    for (TEMP*& value : spare) value = temp();
    FCG_Init_Registers(/*full=*/true);
    FCG_Init_Bindings();
    for (TEMP* value : held) FCG_Bound_Result_Register(value);
    live_before_statement(held);
    return spare;
  }

  // Makes the entry the statement in hand, with the temps live before it: freeing dead registers passes over them.
  void live_before_statement(const std::vector<TEMP*>& temps) {
    bit_set* live = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
    for (TEMP* value : temps) TEMP_Set_Add(live, value);
    block->live_temps_out = live;
    FCG_Set_Current_Stat(block->last_stat);
  }

  static int count(const std::string& text, const std::string& piece) {
    int found = 0;
    for (size_t at = 0; (at = text.find(piece, at)) != text.npos; ++at) ++found;
    return found;
  }

  BBLOCK* block;
  TEMP *base, *length;
};

TEST_F(DirectGenerator, SetsTheLengthAgainWheneverItMayHaveChanged) {
  store(load());
  add(OPER_New_Binary({OP_ADD, TC_SI64}, length, number(1), length));
  store(load());
  add(OPER_New_Asm("nop"));
  store(load());
  add(OPER_New_Call(OP_LCALL_AU, LTCONST_Rdecl_Address(DTYPE_P64, RDECL_Create("g")), {}, {}));
  store(load());
  EXPECT_EQ(count(body(), "lvl "), 4);
}

// A vector function finds its length set, and then its mask: without a mask operand, all lanes, in the pair of a
// packed function.
TEST_F(DirectGenerator, AVectorCallSetsItsLengthThenItsMask) {
  RDECL* callee = RDECL_Create("vg");
  callee->vm = callee->packed_family = true;
  TEMP *argument = load(), *result = vector();
  add(OPER_New_Call(OP_LCALL_AU_V, LTCONST_Rdecl_Address(DTYPE_P64, callee), {result}, {{argument, nullptr}},
                    {CONST_No_Mask(true), number(16)}));
  store(result);
  const std::string text = body();
  const size_t length = text.find("lvl %s12;"), upper = text.find("%vm2,%vm0"), lower = text.find("%vm3,%vm0");
  const size_t call = text.find("bsic");
  ASSERT_NE(call, text.npos) << text;
  EXPECT_LT(length, upper) << text;
  EXPECT_LT(upper, call) << text;
  EXPECT_LT(lower, call) << text;
}

// Each bank counts its own result registers, on both sides of a call: a vector after a scalar comes back in %v0, where
// the callee's return puts it, and not in %v1.
TEST_F(DirectGenerator, ResultsOfEachBankStartAtItsFirstRegister) {
  TEMP *scalar = temp(), *result = vector();
  add(OPER_New_Call(OP_LCALL_AU_V, LTCONST_Rdecl_Address(DTYPE_P64, RDECL_Create("vg")), {scalar, result}, {},
                    {nullptr, length}));
  store(result);
  add(OPER_New_Store({OP_ST2, TC_SI64}, scalar, memory_address(nullptr, base).displaced(number(0)).indexed(number(0))));
  TEMP *scalar_sum = temp(), *vector_sum = vector();
  add(OPER_New_Binary({OP_ADD, TC_SI64}, scalar_sum, scalar, number(1)));
  add(OPER_New_Binary({OP_VADD, TC_SI64}, vector_sum, result, result, {nullptr, length}));
  VALUE* const returned[] = {scalar_sum, vector_sum};
  add(OPER_New_Return(OP_LRET_AU, {returned, 2}));
  const std::string text = one_line(VOM_Captured_Text(FCG_Routine_End));
  const size_t call = text.find("bsic"), epilogue = text.find("# Start of epilogue");
  ASSERT_NE(call, text.npos) << text;
  EXPECT_NE(text.find("vst %v0,", call), text.npos) << text;
  EXPECT_NE(text.find("st %s0,", call), text.npos) << text;
  const size_t sums = text.find("vadds.l", call);
  EXPECT_LT(text.find("or %s0,0,%s", sums), epilogue) << text;
  EXPECT_LT(text.find("vor %v0,(0)1,%v", sums), epilogue) << text;
}

TEST_F(DirectGenerator, MaskedOperationsKeepTheirMasksAndSources) {
  TEMP* value = load();
  TEMP* mask = positive(value);
  add(OPER_New_Load({OP_VGT, TC_SI64}, value, memory_address(nullptr, value), {mask, length}));
  add(OPER_New_Binary({OP_VDIV, TC_SI64}, value, value, number(3), {mask, length}));
  store(value, mask);
  EXPECT_EQ(body(),
            "lvl %s1; vld %v63,8,%s0; vfmk.l.gt %vm1,%v63; vbrd %v62,0; vgt %v62,%v63,0,0,%vm1; "
            "vdivs.l %v62,%v62,3,%vm1; vst %v62,8,%s0,%vm1; ");
}

TEST_F(DirectGenerator, HalvesAndCopiesOfMasksHaveRegistersOfTheirOwn) {
  TEMP *value = load(), *pair = IL_New_Mask_Temp(), *half = IL_New_Mask_Temp(), *copy = IL_New_Mask_Temp();
  pair->dtype = DTYPE_I128;
  add(OPER_New_Binary(OP_MCOMB, pair, CONST_No_Mask(), positive(value), {nullptr, length}));
  add(OPER_New_Unary(OP_MGETLO, half, pair, {nullptr, length}));
  add(OPER_New_Assign(copy, half));
  const operation_word packed = operation_word(OP_PVST, TC_SI32).with_half(HALF_PN).with_non_overtaking(true);
  add(OPER_New_Store(packed, value, address(), {pair, length}));
  EXPECT_EQ(body(),
            "lvl %s1; vld %v63,8,%s0; vfmk.l.gt %vm1,%v63; andm %vm2,%vm0,%vm0; andm %vm3,%vm0,%vm1; "
            "andm %vm4,%vm0,%vm3; andm %vm5,%vm0,%vm4; "
            "vstl %v63,8,%s0,%vm3; lea %s13,4(,%s0); vstu %v63,8,%s13,%vm2; ");
}

// A half of a pair that dies with it is read where the pair lies, with no instruction: the lower half of %vm2-%vm3 is
// %vm3. The pair that lives on above keeps its register to itself.
TEST_F(DirectGenerator, AHalfOfADyingMaskPairSharesItsRegister) {
  TEMP *value = load(), *pair = IL_New_Mask_Temp(), *half = IL_New_Mask_Temp();
  pair->dtype = DTYPE_I128;
  add(OPER_New_Binary(OP_MCOMB, pair, CONST_No_Mask(), positive(value), {nullptr, length}));
  add(OPER_New_Unary(OP_MGETLO, half, pair, {nullptr, length}));
  store(value, half);
  EXPECT_EQ(body(),
            "lvl %s1; vld %v63,8,%s0; vfmk.l.gt %vm1,%v63; andm %vm2,%vm0,%vm0; andm %vm3,%vm0,%vm1; "
            "vst %v63,8,%s0,%vm3; ");
}

TEST_F(DirectGenerator, SpillsVectorsWholeAndThenRestoresTheLength) {
  std::vector<TEMP*> values(65);
  for (TEMP*& value : values) value = load();
  for (TEMP* value : values) store(value);
  const std::string text = body();
  EXPECT_EQ(count(text, "smvl %s13; lvl %s13; "), count(text, ",8,%s13; "));
  EXPECT_EQ(count(text, "vst %v63,8,%s13; lvl %s1; vld %v63,8,%s0; "), 1);
  // The last restore comes once the stores have freed the others: it takes the lowest of the registers freed.
  EXPECT_EQ(count(text, "vld %v63,8,%s13; lvl %s1; vst %v63,8,%s0; "), 1);
  EXPECT_EQ(count(text, "vld %v0,8,%s13; lvl %s1; vst %v0,8,%s0; "), 1);
}

TEST_F(DirectGenerator, ReachesSpillSlotsBeyondTwoGigabytes) {
  routine_frame.offset = 0x80000000;
  const machine_register pair = {REG_BANK_SCALAR, 34, 2};
  const VAR* slot = VOM_New_Spill_Slot(pair);
  const std::string offset = std::to_string(slot->offset);
  EXPECT_EQ(one_line(VOM_Captured_Text([&] { VOM_Emit_Register_Saves(pair, slot); })),
            "lea %s13," + offset + "&0xffffffff; and %s13,%s13,(32)0; lea.sl %s13," + offset +
                ">>32(%s13,%fp); st %s34,(8,%s13); st %s35,(0,%s13); ");
}

// The direct generator reaches a pair of masks' words from the slot's offset, 32 to 56 for the second register; the
// scheduled code from an offset of each register's own, which stays a %fp displacement wherever it fits.
TEST_F(DirectGenerator, LaysOutThePairsOfMasksOfBothGenerators) {
  const machine_register pair = {REG_BANK_MASK, 2, 2};
  const VAR* slot = VOM_New_Spill_Slot(pair);
  const std::string offset = std::to_string(slot->offset), second = std::to_string(slot->offset + 32);
  const std::string direct = one_line(VOM_Captured_Text([&] { VOM_Emit_Register_Restores(pair, slot); }));
  const std::string scheduled = one_line(VOM_Captured_Text([&] { VOM_Emit_Mask_Slot_Words(pair, slot, false); }));
  EXPECT_EQ(direct.rfind("ld %s13," + offset + "(0,%fp); lvm %vm2,0,%s13; ", 0), 0u);
  EXPECT_NE(direct.find("ld %s13," + offset + "(32,%fp); lvm %vm3,0,%s13; "), std::string::npos);
  EXPECT_NE(scheduled.find("ld %s13," + second + "(0,%fp); lvm %vm3,0,%s13; "), std::string::npos);
  EXPECT_NE(scheduled.find("ld %s13," + second + "(24,%fp); lvm %vm3,3,%s13; "), std::string::npos);
  EXPECT_EQ(one_line(VOM_Captured_Text([&] {
              VOM_Emit_Mask_Slot_Words({REG_BANK_MASK, 5, 1}, slot, true);
            })),
            "svm %s13,%vm5,0; st %s13," + offset + "(0,%fp); svm %s13,%vm5,1; st %s13," + offset +
                "(8,%fp); svm %s13,%vm5,2; st %s13," + offset + "(16,%fp); svm %s13,%vm5,3; st %s13," + offset +
                "(24,%fp); ");

  // An offset of 0 or more that fits stays on %fp; one beyond the displacement goes through %s17.
  routine_frame.offset = 0x80000000;
  const VAR* far = VOM_New_Spill_Slot(pair);
  const std::string far_text = one_line(VOM_Captured_Text([&] { VOM_Emit_Mask_Slot_Words(pair, far, true); }));
  EXPECT_NE(far_text.find("lea.sl %s17," + std::to_string(far->offset) + ">>32(%s17,%fp)"), std::string::npos);
  EXPECT_NE(far_text.find("st %s13,(24,%s17)"), std::string::npos);
}

// A capture takes what would have gone to the file, even while none is open, and a nested one keeps its own lines.
TEST_F(DirectGenerator, CapturedTextStaysApartFromTheFile) {
  scoped_value closed(asm_output_file, nullptr);
  std::string inner;
  const std::string outer = VOM_Captured_Text([&] {
    VOM_Emit_Scalar_Move(1, 2);
    inner = VOM_Captured_Text([] {
      VOM_Emit_Mask_Move(3, 4, "\t# kept");
      VOM_Comment("note");
    });
    VOM_Emit_Line("lea\t%%s%d,%" PRId64, 5, INT64_MIN);
    VOM_Emit_Vector_Move(6, 7);
  });
  EXPECT_EQ(outer, "\tor\t%s1,0,%s2\n\tlea\t%s5,-9223372036854775808\n\tvor\t%v6,(0)1,%v7\n");
  EXPECT_EQ(inner, "\tandm\t%vm3,%vm0,%vm4\t# kept\n# note\n");
  EXPECT_EQ(VOM_Captured_Text([] {}), "");
}

// The pieces give the text that the formats gave: hexadecimal without leading zeros, and decimal with its sign.
TEST_F(DirectGenerator, BuildsLinesFromPieces) {
  const struct {
    std::function<void()> emit;
    std::string text;
  } cases[] = {
      {[] { VOM_Emit_Pieces("st\t%fp,0x", hex_digits{0}, "(,%sp)"); }, "\tst\t%fp,0x0(,%sp)\n"},
      {[] { VOM_Emit_Pieces("lea\t", scalar_number{63}, ",0x", hex_digits{0x13b}); }, "\tlea\t%s63,0x13b\n"},
      {[] { VOM_Emit_Pieces("0x", hex_digits{UINT64_MAX}, ",", INT64_MIN); },
       "\t0xffffffffffffffff,-9223372036854775808\n"},
      {[] { VOM_Emit_Load_Bits(3, -64); }, "\tor\t%s3,-64,(0)1\n"},
      {[] { VOM_Emit_Load_Bits(3, 64); }, "\tlea\t%s3,64\n"},
      {[] { VOM_Emit_Load_Bits(3, INT32_MIN); }, "\tlea\t%s3,-2147483648\n"},
      {[] { VOM_Emit_Load_Bits(4, 0x123456789a0LL); },
       "\tlea\t%s4,0x123456789a0@LO\n\tand\t%s4,%s4,(32)0\n\tlea.sl\t%s4,0x123456789a0@HI(,%s4)\n"},
  };
  for (const auto& [emit, text] : cases) EXPECT_EQ(VOM_Captured_Text(emit), text);
}

// The first operation word of a group that names an instruction.
operation_word word_of(operation_group group) {
  for (int opcode = 1; opcode < OPCODE_COUNT; opcode++)
    if (OC_Has_Mnemonic(OPCODE(opcode)) && OC_Word(OPCODE(opcode)).is(group)) return OC_Word(OPCODE(opcode));
  return operation_word(group);
}

// The fixed forms of the moves, branches, calls, save area and spill slots, one row for each.
TEST_F(DirectGenerator, WritesTheFixedLinkageLines) {
  PHASE2_module_routine_count = 7;
  const int saved_preserved = GLOB_preserved_scalar_regs;
  const bool saved_cache = P3OPT_keep_spill_data_on_cache;
  const machine_register pair = {REG_BANK_SCALAR, 34, 2}, single = {REG_BANK_SCALAR, 5, 1};
  const machine_register v3 = {REG_BANK_VECTOR, 3, 1};
  const VAR* near_slot = VOM_New_Spill_Slot(pair);
  const std::string o = std::to_string(near_slot->offset);
  const operation_word branch = word_of(OP_IF_REL);
  const std::string branches = opcode_mnemonic(OC_Number(branch));
  const struct {
    std::function<void()> emit;
    std::string text;
  } cases[] = {
      {[] { VOM_Emit_Scalar_Move(1, 2); }, "\tor\t%s1,0,%s2\n"},
      {[] { VOM_Emit_Vector_Move(1, 2); }, "\tvor\t%v1,(0)1,%v2\n"},
      {[] { VOM_Emit_Mask_Move(1, 2); }, "\tandm\t%vm1,%vm0,%vm2\n"},
      {[] { VOM_Emit_Branch_To_Label(3); }, "\tbr.l\t.L_7.3\n"},
      {[&] { VOM_Emit_Conditional_Branch(branch, scalar_reg(4), scalar_reg(5), 3); },
       "\t" + branches + "\t%s4,%s5,.L_7.3\n"},
      {[&] { VOM_Emit_Conditional_Branch(branch, scalar_reg(4), machine_operand(0), 3); },
       "\t" + branches + "\t%s4,0,.L_7.3\n"},
      {[] { VOM_Emit_Indirect_Call(12); }, "\tbsic\t%lr,(,%s12)\n"},
      {[] { VOM_Emit_Save_Register(18); }, "\tst\t%s18,48(,%fp)\n"},
      {[] { VOM_Emit_Load_Saved_Register(33); }, "\tld\t%s33,168(,%fp)\n"},
      {[] { GLOB_preserved_scalar_regs = 15, VOM_Emit_Save_Register(18); }, "\tst\t%s18,56(,%fp)\n"},
      {[] { VOM_Emit_Fsqrt(32, 2, 4); }, "fsqrt.s %s4,2\n"},
      {[] { VOM_Emit_Fsqrt(64, 2, 4); }, "fsqrt.d %s4,2\n"},
      {[&] { VOM_Emit_Register_Saves(pair, near_slot); },
       "\tst\t%s34," + o + "(8,%fp)\t# spill\n\tst\t%s35," + o + "(,%fp)\t# spill\n"},
      {[&] { VOM_Emit_Register_Restores(pair, near_slot); },
       "\tld\t%s34," + o + "(8,%fp)\t# restore\n\tld\t%s35," + o + "(,%fp)\t# restore\n"},
      {[&] { VOM_Emit_Register_Saves(single, near_slot); }, "\tst\t%s5," + o + "(,%fp)\t# spill\n"},
      {[&] { VOM_Emit_Register_Restores(single, near_slot); }, "\tld\t%s5," + o + "(,%fp)\t# restore\n"},
      {[&] { VOM_Emit_Register_Saves(v3, near_slot); },
       "\tsmvl\t%s13\n\tlvl\t%s13\n\tlea\t%s13," + o + "(,%fp)\n\tvst\t%v3,8,%s13\t# spill\n"},
      {[&] { P3OPT_keep_spill_data_on_cache = false, VOM_Emit_Register_Restores(v3, near_slot); },
       "\tsmvl\t%s13\n\tlvl\t%s13\n\tlea\t%s13," + o + "(,%fp)\n\tvld.nc\t%v3,8,%s13\t# restore\n"},
  };
  for (const auto& [emit, text] : cases) {
    GLOB_preserved_scalar_regs = 16;
    P3OPT_keep_spill_data_on_cache = true;
    EXPECT_EQ(VOM_Captured_Text(emit), text);
  }
  GLOB_preserved_scalar_regs = saved_preserved;
  P3OPT_keep_spill_data_on_cache = saved_cache;
}

// The destination goes by its number; a constant in mask form is a mask immediate only where it has the shape of one.
TEST_F(DirectGenerator, WritesInstructionsByTheNumberOfTheirOperands) {
  const operation_word lea = OC_Word(OC(LEA)), orr = OC_Word(OC(BANDOR_OR_NN)), shift = word_of(OP_LSHIFT);
  const std::string shifts = opcode_mnemonic(OC_Number(shift));
  const machine_operand low32(0xffffffff), seven(7), fp = scalar_reg(REG_FP), v2 = machine_register{REG_BANK_VECTOR, 2};
  const struct {
    std::function<void()> emit;
    std::string text;
  } cases[] = {
      {[&] { VOM_Emit_Reg_Operand(lea, scalar_reg(REG_FP), seven); }, "\tlea\t%s9,7\n"},
      {[&] {
         VOM_Emit_Reg_Operand(lea, machine_register{REG_BANK_VECTOR, 3}, fp);
       },
       "\tlea\t%v3,%fp\n"},
      {[&] { VOM_Emit_Scalar_Reg_Two_Operands(lea, 1, fp, machine_operand(16)); }, "\tlea\t%s1,16(,%fp)\n"},
      {[&] { VOM_Emit_Scalar_Reg_Two_Operands(lea, 1, machine_operand(0), machine_operand(16)); }, "\tlea\t%s1,16\n"},
      {[&] { VOM_Emit_Scalar_Reg_Two_Operands(lea, 1, std::nullopt, machine_operand(-8)); }, "\tlea\t%s1,-8\n"},
      {[&] { VOM_Emit_Reg_Two_Operands(orr, scalar_reg(2), seven, low32); }, "\tor\t%s2,7,(32)0\n"},
      {[&] { VOM_Emit_Reg_Two_Operands(orr, scalar_reg(2), seven, seven); }, "\tor\t%s2,7,(61)0\n"},
      {[&] { VOM_Emit_Reg_Two_Operands(orr, scalar_reg(2), seven, machine_operand(5)); }, "\tor\t%s2,7,5\n"},
      {[&] { VOM_Emit_Reg_Two_Operands(shift, scalar_reg(2), low32, seven); }, "\t" + shifts + "\t%s2,(32)0,7\n"},
      {[&] { VOM_Emit_Reg_Three_Operands(orr, scalar_reg(4), seven, low32, v2); }, "\tor\t%s4,7,(32)0,%v2\n"},
      {[&] { VOM_Emit_Op_Operand(lea, low32); }, "\tlea\t4294967295\n"},
      {[&] { VOM_Emit_Op_Register(lea, REG_SP); }, "\tlea\t%s11\n"},
      {[&] { VOM_Emit_Op_Two_Operands(orr, fp, seven); }, "\tor\t%fp,7\n"},
  };
  for (const auto& [emit, text] : cases) EXPECT_EQ(VOM_Captured_Text(emit), text);
}

// Each vector form sets the length it needs first; the operation group decides the order and the mask forms.
TEST_F(DirectGenerator, WritesVectorInstructionsByTheirGroups) {
  const auto mnemonic = [](operation_word word) { return std::string(opcode_mnemonic(OC_Number(word))); };
  const operation_word band = word_of(OP_VBAND), vfia = word_of(OP_VFIA), vfiam = word_of(OP_VFIAM),
                       vsfa = word_of(OP_VSFA), vdiv = word_of(OP_VDIV), vadd = word_of(OP_VADD), vgt = word_of(OP_VGT);
  const machine_register v0{REG_BANK_VECTOR, 0}, v1{REG_BANK_VECTOR, 1}, v2{REG_BANK_VECTOR, 2};
  const machine_operand low32(0xffffffff), five(5), m1 = machine_register{REG_BANK_MASK, 1};
  const vector_length_operand none = {nullptr, {}}, in_s1 = {length, scalar_reg(1)};
  const struct {
    std::function<void()> emit;
    std::string text;
  } cases[] = {
      {[&] { VOM_Emit_Vector_Op_Two_Operands(band, v0, low32, v1, in_s1); },
       "\tlvl\t%s1\n\t" + mnemonic(band) + "\t%v0,(32)0,%v1\n"},
      {[&] { VOM_Emit_Vector_Op_Two_Operands(vfia, v0, v1, scalar_reg(3), none); },
       "\t" + mnemonic(vfia) + "\t%v0,%s3,%v1\n"},
      {[&] { VOM_Emit_Vector_Op_Two_Operands(vdiv, v0, v1, low32, none); },
       "\t" + mnemonic(vdiv) + "\t%v0,%v1,4294967295\n"},
      {[&] { VOM_Emit_Vector_Op_Two_Operands(vadd, v0, v1, low32, none); },
       "\t" + mnemonic(vadd) + "\t%v0,%v1,(32)0\n"},
      {[&] { VOM_Emit_Vector_Op_Three_Operands(vdiv, v0, v1, five, m1, none); },
       "\t" + mnemonic(vdiv) + "\t%v0,%v1,5,%vm1\n"},
      {[&] { VOM_Emit_Vector_Op_Three_Operands(vfiam, v0, scalar_reg(3), v1, v2, none); },
       "\t" + mnemonic(vfiam) + "\t%v0,%v1,%v2,%s3\n"},
      // The assembler takes no mask immediate for a fused operation's second source.
      {[&] { VOM_Emit_Vector_Op_Three_Operands(word_of(OP_VFMADD), v0, v1, machine_operand(0), v2, none); },
       "\t" + mnemonic(word_of(OP_VFMADD)) + "\t%v0,%v1,0,%v2\n"},
      {[&] { VOM_Emit_Vector_Op_Three_Operands(vsfa, v0, v1, five, low32, none); },
       "\t" + mnemonic(vsfa) + "\t%v0,%v1,5,(32)0\n"},
      {[&] { VOM_Emit_Vector_Op_Four_Operands(vsfa, v0, v1, five, low32, m1, none); },
       "\t" + mnemonic(vsfa) + "\t%v0,%v1,5,(32)0,%vm1\n"},
      {[&] { VOM_Emit_Vector_Zero_Form(vgt, 0, v1, std::nullopt, none); }, "\t" + mnemonic(vgt) + "\t%v0,%v1,0,0\n"},
      {[&] { VOM_Emit_Vector_Zero_Form_Masked(vgt, REG_BANK_VECTOR, 0, v1, m1, in_s1); },
       "\tlvl\t%s1\n\tvbrd\t%v0,0\n\t" + mnemonic(vgt) + "\t%v0,%v1,0,0,%vm1\n"},
      {[&] { VOM_Emit_Vector_Op_Register(word_of(OP_VSEQUENCE), v2, none); },
       "\t" + mnemonic(word_of(OP_VSEQUENCE)) + "\t%v2\n"},
      {[&] { VOM_Emit_Vector_Op_Address(word_of(OP_VSLD), v0, v1, v2, five, m1, in_s1); },
       "\tlvl\t%s1\n\t" + mnemonic(word_of(OP_VSLD)) + "\t%v0,(%v1,%v2),5,%vm1\n"},
      {[&] { VOM_Emit_Vector_Op_Address(word_of(OP_VSRD), v0, v1, v2, scalar_reg(3), std::nullopt, none); },
       "\t" + mnemonic(word_of(OP_VSRD)) + "\t%v0,(%v1,%v2),%s3\n"},
      {[&] { VOM_Emit_Reg_Address(word_of(OP_LSV), v2, five, low32); }, "\tlsv\t%v2(5),(32)0\n"},
      {[&] { VOM_Emit_Reg_Address(word_of(OP_LVS), v2, scalar_reg(4), scalar_reg(3)); }, "\tlvs\t%s3,%v2(%s4)\n"},
  };
  for (const auto& [emit, text] : cases) {
    VOM_Reset_Vector_Length();
    EXPECT_EQ(VOM_Captured_Text(emit), text);
  }
  // The word that the masked gather's broadcast carries.
  EXPECT_EQ(VOM_ZERO_BROADCAST.bits(), 0xe0007au);
}

TEST_F(DirectGenerator, SubstitutesAsmOperandsFromLeftToRight) {
  asm_operand_flags first = {};
  first.number = first.in_register = 1;
  const asm_placed_operand operands[] = {{first, base, scalar_reg(5)}};
  const std::string_view text = "%1 %%1 %%%1 %10 %007 %s1 %%s1 %%%%x %";
  asm_template_buffer buffer(text.size());
  ASM_Substitute_Template(buffer, text, {operands, 1});
  EXPECT_EQ(buffer.text, "%s5 %s5 %s5 %10 %7 %s1 %s1 %x %");
}

// An integer constant that the text reads from a register is written into the text; a floating one, whose decimal
// would not be its bits, is loaded into a register.
TEST_F(DirectGenerator, WritesIntegerConstantsOfRegisterInputsInPlace) {
  asm_operand_flags result = {}, integer = {}, floating = {};
  result.in_register = 1;
  integer.in_register = floating.in_register = 1;
  integer.number = 1;
  floating.number = 2;
  TEMP* sum = temp();
  const asm_operand outputs[] = {{sum, result}};
  const asm_operand inputs[] = {{number(7), integer}, {CONST_Float(DTYPE_F64, 0.5), floating}};
  add(OPER_New_Extended_Asm("fadd.d %0,%1,%2", {}, {outputs, 1}, {inputs, 2}, {}));
  const std::string text = body();
  EXPECT_NE(text.find("fadd.d %s"), text.npos) << text;
  EXPECT_NE(text.find(",7,%s"), text.npos) << text;
}

// A temp that sits in a clobbered register is stored before the text. One that lives on comes back into that register
// after it; one that the text updates keeps the text's value, and reloading the stored copy would undo the update.
TEST_F(DirectGenerator, PutsBackOnlyWhatTheAsmLeftAlone) {
  for (const bool updated : {false, true}) {
    SCOPED_TRACE(updated);
    TearDown();
    SetUp();
    TEMP *x = temp(), *y = temp();
    add(OPER_New_Binary({OP_ADD, TC_SI64}, x, base, number(1)));
    asm_operand_flags io = {}, s63 = {};
    io.in_register = 1;
    s63.kind = asm_operand_flags::scalar;
    s63.reg = 63;
    const asm_operand inouts[] = {{updated ? x : y, io}};
    if (!updated) add(OPER_New_Binary({OP_ADD, TC_SI64}, y, base, number(2)));
    add(OPER_New_Extended_Asm("adds.l %0,5,%0", {inouts, 1}, {}, {}, {&s63, 1}));
    add(OPER_New_Store({OP_ST2, TC_SI64}, x, memory_address(nullptr, base).displaced(number(0)).indexed(number(0))));
    const std::string text = body();
    const size_t after = text.find("#APP");
    ASSERT_NE(after, text.npos) << text;
    EXPECT_NE(text.find("st %s63,"), text.npos) << text;
    EXPECT_EQ(text.find("ld %s63,", after) != text.npos, !updated) << text;
    if (updated) EXPECT_EQ(text.find("%s63", after), text.npos) << text;
  }
}

// An immediate that is no constant has no text that the assembler would take for its value: the statement is refused
// rather than written with a placeholder in its place.
TEST_F(DirectGenerator, RefusesAnImmediateThatIsNoConstant) {
  asm_operand_flags immediate = {};
  immediate.immediate = 1;
  const asm_operand inputs[] = {{length, immediate}};
  add(OPER_New_Extended_Asm("or %s1,%0,(0)1", {}, {}, {inputs, 1}, {}));
  EXPECT_EXIT(body(), testing::ExitedWithCode(1), "An immediate operand of extended asm statement is not constant.");
}

// For the debugger: a fresh routine has every pool free, and its preserved registers untouched.
TEST_F(DirectGenerator, DumpsTheRegisterTables) {
  struct case_ {
    void (*dump)();
    std::string start;
    int lines;
  };
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  for (const case_& each :
       {case_{FCG_Dump_Salu_Registers, "FCG_regs_left_salu = 46\n# %s0 - t-1  # %s1 - t-1  \n", 33},
        case_{FCG_Dump_Valu_Registers, "FCG_regs_left_valu = 64\n# %v0 - v-1  # %v1 - v-1  \n", 33},
        case_{FCG_Dump_Vmask_Registers, "FCG_regs_left_vmask = 15\n# %vm0 - m-1  # %vm1 - m-1  \n", 9}}) {
    testing::internal::CaptureStdout();
    each.dump();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.substr(0, each.start.size()), each.start);
    EXPECT_EQ(count(text, "\n"), each.lines) << text;
  }
  testing::internal::CaptureStdout();
  FCG_Dump_Salu_Registers();
  const std::string scalars = testing::internal::GetCapturedStdout();
  EXPECT_NE(scalars.find("# %s18 - t-3  # %s19 - t-3  \n"), scalars.npos);
  EXPECT_NE(scalars.find("# %s34 - t-1  # %s35 - t-1  \n"), scalars.npos);

  // An aligned frame keeps the old frame pointer in %s18, which is never handed out.
  GLOB_auto_align = 64;
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  testing::internal::CaptureStdout();
  FCG_Dump_Salu_Registers();
  const std::string aligned = testing::internal::GetCapturedStdout();
  GLOB_auto_align = DEFAULT_STACK_ALIGN;
  EXPECT_EQ(aligned.substr(0, aligned.find('\n')), "FCG_regs_left_salu = 45");
  EXPECT_NE(aligned.find("# %s18 - t-4  # %s19 - t-3  \n"), aligned.npos) << aligned;
}

// Single scalars are taken from the top, and the preserved registers, which have to be restored, last; a pair is the
// lowest whose registers are both free and already written.
TEST_F(DirectGenerator, TakesScalarRegistersInTheirOrder) {
  std::vector<TEMP*> singles(VOM_Bank_Size(REG_BANK_SCALAR) - VOM_Preserved_End() + 2);
  for (TEMP*& single : singles) single = temp();
  TEMP* wide = temp(DTYPE_F128);
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  std::vector<int> taken;
  for (TEMP* single : singles) taken.push_back(FCG_Bound_Result_Register(single).number);
  EXPECT_EQ(taken.front(), 63);
  EXPECT_EQ(taken[taken.size() - 3], VOM_Preserved_End());
  EXPECT_EQ(taken[taken.size() - 2], REG_FIRST_PRESERVED);
  EXPECT_EQ(taken.back(), REG_FIRST_PRESERVED + 1);

  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  const machine_register pair = FCG_Bound_Result_Register(wide);
  EXPECT_EQ(pair.count, 2);
  EXPECT_EQ(pair.number, VOM_Preserved_End());
}

// A value that holds the register which another temp is tied to moves to a register of its own, needed or not, and the
// tied temp holds the register from then on. An untouched preserved register keeps its caller's value first, unless the
// frame is realigned, when %fp no longer reaches the save area.
TEST_F(DirectGenerator, MovesAsideWhatHoldsAFixedRegister) {
  constexpr int TIED = 60;
  TEMP *above[3], *holder = temp(), *fixed = temp(), *preserved = temp();
  for (TEMP*& value : above) value = temp();
  fixed->reg_bank = preserved->reg_bank = REG_BANK_SCALAR;
  fixed->reg_number = TIED;
  preserved->reg_number = REG_FIRST_PRESERVED + 2;
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  for (TEMP* value : above) FCG_Bound_Result_Register(value);
  for (const bool live : {true, false}) {
    FCG_Set_Unbound(fixed);
    FCG_Set_Unbound(holder);
    FCG_Set_Binding(holder, TIED);
    FCG_Set_Live_After(holder, live);
    const std::string text = VOM_Captured_Text([&] { FCG_Bind_Fixed_Register(REG_BANK_SCALAR, 64, fixed, TIED); });
    EXPECT_EQ(FCG_Holder(scalar_reg(TIED)), fixed);
    FCG_Set_Binding(fixed, TIED);
    const int moved = FCG_Binding(holder).reg.number;
    EXPECT_TRUE(FCG_Binding(holder).in_register()) << live;
    EXPECT_NE(moved, TIED);
    EXPECT_EQ(FCG_Holder(scalar_reg(moved)), holder);
    EXPECT_EQ(one_line(text), "or %s" + std::to_string(moved) + ",0,%s60; ");
    FCG_Unlock_Operands(OPER_New_Asm(""));
  }

  const int before = GLOB_auto_align;
  for (const int align : {DEFAULT_STACK_ALIGN, 2 * DEFAULT_STACK_ALIGN}) {
    GLOB_auto_align = align;
    FCG_Init_Registers(/*full=*/true);
    FCG_Init_Bindings();
    const std::string text =
        VOM_Captured_Text([&] { FCG_Bind_Fixed_Register(REG_BANK_SCALAR, 64, preserved, preserved->reg_number); });
    EXPECT_EQ(one_line(text).rfind("st %s20,", 0) == 0, align == DEFAULT_STACK_ALIGN) << text;
    EXPECT_EQ(FCG_Holder(scalar_reg(preserved->reg_number)), preserved);
    EXPECT_TRUE(FCG_Register_Is_Used(preserved->reg_number));
  }
  GLOB_auto_align = before;
}

// With every scalar register holding a live value, each eviction takes the next pair down, and the next routine goes
// on from there.
TEST_F(DirectGenerator, EvictsScalarPairsInTurnAcrossRoutines) {
  const int SCALARS = VOM_Bank_Size(REG_BANK_SCALAR);
  auto evicted = [&] {
    TEMP* another = hold_every_scalar(1)[0];
    int number = -1;
    VOM_Captured_Text([&] { number = FCG_Bound_Result_Register(another).number; });
    return number;
  };
  // Once round the pool and one more: after the lowest pair the top one comes again.
  const int POOL_PAIRS = (SCALARS - REG_FIRST_PRESERVED) / 2;
  int previous = evicted();
  for (int i = 0; i < POOL_PAIRS; ++i) {
    const int number = evicted();
    EXPECT_EQ(number, previous == REG_FIRST_PRESERVED ? SCALARS - 2 : previous - 2);
    previous = number;
  }
}

// A pair that one 128-bit value fills is stored whole; otherwise each register that holds a value is stored alone, and
// an empty one costs nothing. What was stored is free afterwards.
TEST_F(DirectGenerator, ClearsPairsByWhatTheyHold) {
  constexpr int PAIR = 40;
  TEMP *wide = temp(DTYPE_F128), *low = temp(), *high = temp(), *lanes = vector();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  const int all_free = FCG_regs_left_salu();
  auto clear = [&](std::vector<std::pair<TEMP*, int>> held) {
    for (auto [value, reg] : held) FCG_Set_Binding(value, reg);
    EXPECT_EQ(FCG_regs_left_salu(), all_free - (held.size() && held[0].first == wide ? 2 : int(held.size())));
    const std::string text = VOM_Captured_Text([&] { FCG_Clear_Salu_Pair(PAIR); });
    EXPECT_EQ(FCG_regs_left_salu(), all_free);
    for (auto [value, reg] : held) EXPECT_EQ(FCG_Binding(value).state, FCG_BOUND_IN_MEMORY);
    return text;
  };
  EXPECT_EQ(clear({}), "");
  EXPECT_NE(clear({{wide, PAIR}}), "");
  EXPECT_NE(FCG_Binding(wide).slot, nullptr);
  clear({{low, PAIR}, {high, PAIR + 1}});
  EXPECT_NE(FCG_Binding(low).slot, FCG_Binding(high).slot);
  EXPECT_EQ(count(clear({{high, PAIR + 1}}), "\n"), 1);

  FCG_Set_Binding(lanes, 7);
  EXPECT_EQ(FCG_regs_left_valu(), VOM_Bank_Size(REG_BANK_VECTOR) - 1);
  EXPECT_EQ(VOM_Captured_Text([&] { FCG_Clear_Valu_Register(6); }), "");
  EXPECT_NE(VOM_Captured_Text([&] { FCG_Clear_Valu_Register(7); }), "");
  EXPECT_EQ(FCG_Binding(lanes).state, FCG_BOUND_IN_MEMORY);
  EXPECT_EQ(FCG_regs_left_valu(), VOM_Bank_Size(REG_BANK_VECTOR));

  const std::string trace = "TEMP t" + std::to_string(high->number) + "\nLOC: bb \nREG: -1 \nBNK: 3 \n";
  EXPECT_EXIT(FCG_Spill_Temp(PAIR + 1, REG_BANK_SCALAR, high, true), testing::ExitedWithCode(1),
              trace + ".*Spilling a temp not in a register");
  EXPECT_EXIT(FCG_Evict_Scalar_Pair(REG_BANK_MASK, 2), testing::ExitedWithCode(1), "Bank bank to dump an f128 form");
  EXPECT_EXIT(FCG_Evict_Vector_Or_Mask(REG_BANK_SCALAR, PAIR), testing::ExitedWithCode(1), "Invalid Bank");
}

// A constant takes the highest free scalar register, an untouched preserved one once the others are taken, which the
// routine then has to restore. The register stays free and no free count changes, so the next constant and the next
// temp get the same register.
TEST_F(DirectGenerator, GivesConstantsTheHighestFreeScalar) {
  std::vector<TEMP*> caller_saved(VOM_Bank_Size(REG_BANK_SCALAR) - VOM_Preserved_End());
  for (TEMP*& value : caller_saved) value = temp();
  TEMP* next = temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  const int all_free = FCG_regs_left_salu();
  const int highest = VOM_Bank_Size(REG_BANK_SCALAR) - 1;
  EXPECT_EQ(FCG_Get_Scratch_Salu(64).number, highest);
  EXPECT_EQ(FCG_Holder(scalar_reg(highest)), nullptr);
  EXPECT_EQ(FCG_Get_Scratch_Salu(64).number, highest);
  EXPECT_EQ(FCG_regs_left_salu(), all_free);
  EXPECT_EQ(FCG_Allocate_Register(REG_BANK_SCALAR, 64, next).number, highest);
  FCG_Release_Register(REG_BANK_SCALAR, highest, 64, next);

  for (size_t i = 0; i < caller_saved.size(); ++i) FCG_Set_Binding(caller_saved[i], VOM_Preserved_End() + int(i));
  const int preserved = VOM_Preserved_End() - 1;
  EXPECT_FALSE(FCG_Register_Is_Used(preserved));
  EXPECT_EQ(FCG_Get_Scratch_Salu(64).number, preserved);
  EXPECT_TRUE(FCG_Register_Is_Used(preserved));
  FCG_Unlock_Operands(OPER_New_Asm(""));
}

// The temps of the last operation stay locked after it is placed, until the next one names its own: the eviction that
// would have taken their pair passes over it.
TEST_F(DirectGenerator, PassesOverThePairsOfTheLastOperation) {
  const int SCALARS = VOM_Bank_Size(REG_BANK_SCALAR);
  const std::vector<TEMP*> spare = hold_every_scalar(2);
  TEMP *first = spare[0], *second = spare[1];
  int taken = -1;
  VOM_Captured_Text([&] { taken = FCG_Bound_Result_Register(first).number; });
  TEMP_Set_Add(block->live_temps_out, first);
  const int next = taken == REG_FIRST_PRESERVED ? SCALARS - 2 : taken - 2;
  const OPER* op = OPER_New_Binary({OP_ADD, TC_SI64}, FCG_Holder(scalar_reg(next)), FCG_Holder(scalar_reg(next)),
                                   FCG_Holder(scalar_reg(next + 1)));
  FCG_Lock_Operands(op);
  FCG_Unlock_Operands(op);
  VOM_Captured_Text([&] { taken = FCG_Bound_Result_Register(second).number; });
  EXPECT_NE(taken, next);
  EXPECT_NE(taken, next + 1);
  FCG_Lock_Operands(OPER_New_Asm(""));
}

// A constant may take the free half of an evicted pair whose other half an asm statement clobbers, never the clobbered
// half, and passes over a pair that it clobbers whole; a temp passes over a pair with either half clobbered.
TEST_F(DirectGenerator, EvictsAroundTheRegistersAnAsmClobbers) {
  const int SCALARS = VOM_Bank_Size(REG_BANK_SCALAR);
  auto after = [&](int pair) { return pair == REG_FIRST_PRESERVED ? SCALARS - 2 : pair - 2; };
  int pair = -1;
  TEMP* first = hold_every_scalar(1)[0];
  VOM_Captured_Text([&] { pair = FCG_Bound_Result_Register(first).number; });
  const struct {
    std::vector<int> excluded;  // counted from the pair that is next in turn
    bool constant;
    int taken;  // counted likewise
  } cases[] = {{{0}, true, 1}, {{1}, true, 0}, {{0, 1}, true, -2}, {{1}, false, -2}, {{}, false, 0}};
  for (const auto& c : cases) {
    TEMP* spare = hold_every_scalar(1)[0];
    pair = after(pair);
    for (int offset : c.excluded) FCG_Exclude_Scalar_Register(pair + offset);
    machine_register taken;
    VOM_Captured_Text([&] { taken = c.constant ? FCG_Get_Scratch_Salu(64) : FCG_Bound_Result_Register(spare); });
    EXPECT_EQ(taken.number, c.taken < 0 ? after(pair) : pair + c.taken) << pair;
    if (c.taken < 0) pair = after(pair);
    FCG_Clear_Excluded_Registers();
    FCG_Unlock_Operands(OPER_New_Asm(""));
  }
}

// A result's register is the caller's to bind: a constant gets a scratch register, a temp tied to a register gets that
// one, and a temp that holds a register keeps it.
TEST_F(DirectGenerator, GivesResultsRegistersForTheCallerToBind) {
  constexpr int TIED = 50;
  TEMP *fresh = temp(), *fixed = temp();
  fixed->reg_bank = REG_BANK_SCALAR;
  fixed->reg_number = TIED;
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  const machine_register scratch = FCG_Get_Register(REG_BANK_VECTOR, 64, number(7));
  EXPECT_EQ(scratch, scalar_reg(VOM_Bank_Size(REG_BANK_SCALAR) - 1));
  EXPECT_EQ(FCG_Holder(scratch), nullptr);
  const machine_register reg = FCG_Get_Register(REG_BANK_SCALAR, 64, fresh);
  EXPECT_EQ(FCG_Binding(fresh).state, FCG_UNBOUND);
  FCG_Set_Binding(fresh, reg.number);
  EXPECT_EQ(FCG_Get_Register(REG_BANK_SCALAR, 64, fresh), reg);
  EXPECT_EQ(FCG_Get_Register(REG_BANK_SCALAR, 64, fixed), scalar_reg(TIED));
  FCG_Unlock_Operands(OPER_New_Asm(""));
}

// A result records the width of its value in its binding: a 32-bit sum 32, a conversion to an integer 64 whatever its
// type, a pair 128.
TEST_F(DirectGenerator, RecordsTheWidthOfAResult) {
  TEMP *narrow = temp(DTYPE_SI32), *fixed = temp(DTYPE_SI32), *pair = temp(DTYPE_F128);
  TEMP *a = temp(DTYPE_SI32), *real = temp(DTYPE_F64);
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  EXPECT_EQ(FCG_Binding(pair).width, 128);
  FCG_Result_Register(OPER_New_Binary({OP_ADD, TC_SI32}, narrow, a, a));
  EXPECT_EQ(FCG_Binding(narrow).width, 32);
  FCG_Result_Register(OPER_New_Unary({OP_FIX, TC_F64}, fixed, real));
  EXPECT_EQ(FCG_Binding(fixed).width, 64);
  FCG_Result_Register(OPER_New_Binary({OP_COMB, TC_F128}, pair, real, real));
  EXPECT_EQ(FCG_Binding(pair).width, 128);
}

// While an operation is placed, its sources keep their registers; so does the destination of a vector operation and of
// a conditional move, which read what it held, but not that of a scalar sum, which writes it whole.
TEST_F(DirectGenerator, ProtectsTheSourcesAndSomeDestinations) {
  TEMP *sum = temp(), *a = temp(), *v = vector(), *w = vector();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  const OPER* add = OPER_New_Binary({OP_ADD, TC_SI64}, sum, a, a);
  FCG_Lock_Operands(add);
  EXPECT_TRUE(FCG_Is_Locked(a));
  EXPECT_FALSE(FCG_Is_Locked(sum));
  FCG_Unlock_Operands(add);
  const OPER* vadd = OPER_New_Binary({OP_VADD, TC_SI64}, v, w, w, {nullptr, length});
  FCG_Lock_Operands(vadd);
  EXPECT_TRUE(FCG_Is_Locked(v));
  EXPECT_TRUE(FCG_Is_Locked(w));
  FCG_Unlock_Operands(vadd);
  EXPECT_FALSE(FCG_Is_Locked(v));
  // A call of more arguments than there are lock words keeps every one of them.
  std::vector<TEMP*> values;
  std::vector<call_argument> arguments;
  for (int i = 0; i < 8; i++) arguments.push_back({values.emplace_back(temp()), nullptr});
  const OPER* call = OPER_New_Call(OP_LCALL_AU, LTCONST_Rdecl_Address(DTYPE_P64, RDECL_Create("g")), {}, arguments);
  FCG_Lock_Operands(call);
  for (const TEMP* value : values) EXPECT_TRUE(FCG_Is_Locked(value)) << value->number;
  FCG_Unlock_Operands(call);
  for (const TEMP* value : values) EXPECT_FALSE(FCG_Is_Locked(value)) << value->number;
}

// An operand tied to a register is brought there, and bound only when asked; a constant is left to the generator.
TEST_F(DirectGenerator, UsesOperandsInTheirFixedRegisters) {
  constexpr int TIED = 50;
  TEMP* fixed = temp();
  fixed->reg_bank = REG_BANK_SCALAR;
  fixed->reg_number = TIED;
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Set_In_Memory(fixed);
  std::optional<machine_register> reg;
  std::string text = VOM_Captured_Text([&] { reg = FCG_Use_Operand(REG_BANK_SCALAR, fixed, 64, /*bind=*/false); });
  EXPECT_EQ(reg, scalar_reg(TIED));
  EXPECT_EQ(one_line(text).rfind("ld %s50,", 0), 0u) << text;
  EXPECT_EQ(FCG_Binding(fixed).state, FCG_BOUND_IN_MEMORY);
  VOM_Captured_Text([&] { reg = FCG_Use_Operand(REG_BANK_SCALAR, fixed, 64, /*bind=*/true); });
  EXPECT_EQ(FCG_Binding(fixed).reg, scalar_reg(TIED));
  EXPECT_TRUE(FCG_Binding(fixed).in_register());
  EXPECT_EQ(FCG_Use_Operand(REG_BANK_SCALAR, number(3), 64, /*bind=*/true), std::nullopt);
}

// Dead temps give their registers back only when asked; the scalar bank offers the highest, the others the lowest, and
// a pair only where both halves are free.
TEST_F(DirectGenerator, FreesTheRegistersOfDeadTemps) {
  TEMP *dead[3], *live = temp(), *lanes[2] = {vector(), vector()};
  for (TEMP*& value : dead) value = temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  const int scalars[] = {40, 44, 41};
  for (int i = 0; i < 3; ++i) FCG_Set_Binding(dead[i], scalars[i]);
  FCG_Set_Binding(live, 45);
  live_before_statement({live});
  FCG_Set_Binding(lanes[0], 9);
  FCG_Set_Binding(lanes[1], 3);
  EXPECT_EQ(FCG_Free_Dead_Registers(REG_BANK_SCALAR, 128), 40);
  for (TEMP* value : dead) EXPECT_EQ(FCG_Binding(value).state, FCG_UNBOUND);
  EXPECT_EQ(FCG_Holder(scalar_reg(45)), live);
  EXPECT_EQ(FCG_Free_Dead_Registers(REG_BANK_SCALAR, 64), FCG_NO_REGISTER);
  EXPECT_EQ(FCG_Free_Dead_Registers(REG_BANK_VECTOR, 64), 3);
  EXPECT_EQ(FCG_regs_left_valu(), VOM_Bank_Size(REG_BANK_VECTOR));
}

// What is live before the statement in hand keeps its register, and not a result that lives on after it, whose old
// value nothing reads. A statement of several results keeps those it has written while it places the next one.
TEST_F(DirectGenerator, FreesByWhatIsLiveBeforeTheStatement) {
  TEMP *source = temp(), *result = temp(), *words[2] = {temp(), temp()}, *mask = IL_New_Mask_Temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  OPER* sum = OPER_New_Binary({OP_ADD, TC_SI64}, result, source, source);
  OPER* mask_words = OPER_New_Svm({words[0], words[1]}, mask);
  add(sum);
  live_before_statement({source, result});
  FCG_Set_Binding(source, 40);
  FCG_Set_Binding(result, 41);
  EXPECT_EQ(FCG_Free_Dead_Registers(REG_BANK_SCALAR, 64), 41);
  EXPECT_EQ(FCG_Binding(result).state, FCG_UNBOUND);
  EXPECT_EQ(FCG_Holder(scalar_reg(40)), source);

  add(mask_words);
  live_before_statement({words[0], words[1]});
  FCG_Set_Binding(words[0], 50);
  FCG_Lock_Operands(mask_words);
  EXPECT_EQ(FCG_Free_Dead_Registers(REG_BANK_SCALAR, 64), 40);
  EXPECT_EQ(FCG_Holder(scalar_reg(50)), words[0]);
  FCG_Unlock_Operands(mask_words);
  EXPECT_EQ(FCG_Free_Dead_Registers(REG_BANK_SCALAR, 64), 50);
  pool_release(P3MEM_Routine_Temp_Set_Pool);
}

// Before a call, and at the end of a block, what is not in the live set gives up its register, in the argument
// registers too; a holder that its binding does not name is a fault of the tables.
TEST_F(DirectGenerator, FreesTheRegistersOfTempsOutsideALiveSet) {
  TEMP *argument = temp(), *kept = temp(), *wide = temp(DTYPE_F128), *lane = vector(), *mask = IL_New_Mask_Temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Set_Binding(argument, 3);
  FCG_Set_Binding(kept, 45);
  FCG_Set_Binding(wide, 40);
  FCG_Set_Binding(lane, 9);
  FCG_Set_Binding(mask, 4);
  bit_set* live = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
  TEMP_Set_Add(live, kept);
  TEMP_Set_Add(live, mask);
  FCG_Free_Registers_Not_Live(live);
  for (TEMP* gone : {argument, wide, lane}) EXPECT_EQ(FCG_Binding(gone).state, FCG_UNBOUND);
  for (int number : {3, 40, 41}) EXPECT_EQ(FCG_Holder(scalar_reg(number)), nullptr) << number;
  EXPECT_EQ(FCG_Holder(scalar_reg(45)), kept);
  EXPECT_EQ(FCG_Holder(mask_reg(4)), mask);

  FCG_Set_Binding(lane, 9);
  FCG_Binding(lane).state = FCG_BOUND_IN_MEMORY;
  EXPECT_EXIT(FCG_Free_Registers_Not_Live(live), testing::ExitedWithCode(1),
              "FCG Bad internal binding state: bank VALU");
  pool_release(P3MEM_Routine_Temp_Set_Pool);
}

// A call destroys every register but the preserved ones, and what a temp held in the others is gone; without
// optimisation a long jump may come back with nothing in the preserved ones either.
TEST_F(DirectGenerator, ACallLeavesOnlyThePreservedRegisters) {
  const int PRESERVED = REG_FIRST_PRESERVED + 2;
  TEMP *kept = temp(), *lost = temp(), *wide = temp(DTYPE_F128), *lane = vector();
  auto hold_and_call = [&] {
    FCG_Init_Registers(/*full=*/true);
    FCG_Init_Bindings();
    FCG_Set_Binding(kept, PRESERVED);
    FCG_Set_Binding(lost, 40);
    FCG_Set_Binding(wide, 2);
    FCG_Set_Binding(lane, 5);
    FCG_Init_Registers(/*full=*/false);
  };
  hold_and_call();
  EXPECT_EQ(FCG_Holder(scalar_reg(PRESERVED)), kept);
  EXPECT_TRUE(FCG_Binding(kept).in_register());
  for (TEMP* gone : {lost, wide, lane}) EXPECT_EQ(FCG_Binding(gone).state, FCG_UNBOUND);
  for (int number : {40, 2, 3}) EXPECT_EQ(FCG_Holder(scalar_reg(number)), nullptr) << number;
  EXPECT_EQ(FCG_regs_left_valu(), VOM_Bank_Size(REG_BANK_VECTOR));

  PHASE2_routine_no_optimize = true;
  hold_and_call();
  PHASE2_routine_no_optimize = false;
  EXPECT_EQ(FCG_Binding(kept).state, FCG_UNBOUND);
  EXPECT_EQ(FCG_Holder(scalar_reg(PRESERVED)), nullptr);
  EXPECT_TRUE(FCG_Register_Is_Used(PRESERVED));
}

// Each entry starts the tables again, but the epilogue that the entries share must still restore a preserved register
// that only an earlier entry's code wrote.
TEST_F(DirectGenerator, AnEntryStartsTheTablesAgainButKeepsWhatWasWritten) {
  const int WRITTEN = REG_FIRST_PRESERVED + 3;
  TEMP *kept = temp(), *high = temp(), *next = temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Set_Binding(kept, WRITTEN);
  FCG_Set_Binding(high, 63);
  FCG_Forget_Bindings();
  FCG_Init_Entry_Registers();
  EXPECT_TRUE(FCG_Register_Is_Used(WRITTEN));
  EXPECT_FALSE(FCG_Register_Is_Used(WRITTEN + 1));
  EXPECT_EQ(FCG_regs_left_salu(), VOM_Bank_Size(REG_BANK_SCALAR) - REG_FIRST_PRESERVED);
  EXPECT_EQ(FCG_Bound_Result_Register(next).number, 63);
}

// Releasing frees a pair whole and leaves the binding to the caller; the registers that an asm statement clobbers are
// passed over while they are excluded; memory is no bank to allocate in.
TEST_F(DirectGenerator, ReleasesExcludesAndRefusesRegisters) {
  TEMP *wide = temp(DTYPE_F128), *single = temp(), *next = temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Set_Binding(wide, 40);
  FCG_Release_Register(REG_BANK_SCALAR, 40, 128, wide);
  EXPECT_EQ(FCG_Holder(scalar_reg(40)), nullptr);
  EXPECT_EQ(FCG_Holder(scalar_reg(41)), nullptr);
  EXPECT_TRUE(FCG_Binding(wide).in_register());

  FCG_Exclude_Scalar_Register(63);
  EXPECT_EQ(FCG_Bound_Result_Register(single).number, 62);
  FCG_Clear_Excluded_Registers();
  EXPECT_EQ(FCG_Bound_Result_Register(next).number, 63);
  EXPECT_DEATH(FCG_Allocate_Register(REG_BANK_MEMORY, 64, nullptr), "Bad register allocation bank");
}

// An operand brought into a register that the caller names is bound there only when asked, and the register it
// leaves is free; without a register named it gets one of its own and is bound.
TEST_F(DirectGenerator, LoadsOperandsWhereAskedAndBindsOnRequest) {
  TEMP *spilled = temp(), *held = temp(), *unset = temp();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Set_In_Memory(spilled);
  FCG_Set_Binding(held, 40);

  std::string text = VOM_Captured_Text([&] { FCG_Load_Operand(REG_BANK_SCALAR, spilled, 64, 3, /*bind=*/false); });
  EXPECT_EQ(one_line(text).rfind("ld %s3,", 0), 0u) << text;
  EXPECT_EQ(FCG_Holder(scalar_reg(3)), nullptr);
  EXPECT_EQ(FCG_Binding(spilled).state, FCG_BOUND_IN_MEMORY);

  text = VOM_Captured_Text([&] { FCG_Load_Operand(REG_BANK_SCALAR, held, 64, 5, /*bind=*/true); });
  EXPECT_EQ(one_line(text), "or %s5,0,%s40; ");
  EXPECT_EQ(FCG_Holder(scalar_reg(5)), held);
  EXPECT_EQ(FCG_Holder(scalar_reg(40)), nullptr);
  EXPECT_EQ(FCG_Binding(held).reg.number, 5);
  EXPECT_EQ(VOM_Captured_Text([&] { FCG_Load_Operand(REG_BANK_SCALAR, held, 64, 5, /*bind=*/false); }), "");

  machine_register own;
  VOM_Captured_Text([&] { own = FCG_Load_Operand(REG_BANK_SCALAR, spilled, 64, FCG_ANY_REGISTER, /*bind=*/false); });
  EXPECT_TRUE(FCG_Binding(spilled).in_register());
  EXPECT_EQ(FCG_Holder(own), spilled);
  FCG_Set_In_Memory(spilled);
  EXPECT_DEATH(FCG_Restore_Operand(REG_BANK_MEMORY, spilled, 64, 3, /*bind=*/false), "Bad bank to restore into");

  // A temp that has no value yet is reloaded like one in memory, and then is in its register.
  text = VOM_Captured_Text([&] { own = FCG_Load_Operand(REG_BANK_SCALAR, unset, 64, FCG_ANY_REGISTER, false); });
  EXPECT_EQ(one_line(text).rfind("ld %s" + std::to_string(own.number) + ",", 0), 0u) << text;
  EXPECT_EQ(FCG_Binding(unset).state, FCG_BOUND_IN_REGISTER);
  EXPECT_EQ(FCG_Holder(own), unset);
}

// The groups that the direct generator takes, as its dispatch table gives them: every other one is refused, the
// placeholder that only the trace scheduler's graph holds among them. The scalar square root is in the table too, but
// IL-3 has no instruction for it and so never holds one.
TEST_F(DirectGenerator, TakesTheGroupsOfItsTableAndNoOther) {
  const std::set<int> taken = {
      OP_ADD,
      OP_ASM,
      OP_ASSERT_EQT,
      OP_ASSERT_EQT_MOD,
      OP_ASSERT_REL,
      OP_ASSIGN,
      OP_BANDOR,
      OP_BEQVOP,
      OP_BRV,
      OP_BSWP,
      OP_CMOV,
      OP_CMP,
      OP_COMB,
      OP_DERIV_ASSIGN,
      OP_DERIV_FENCE,
      OP_DIV,
      OP_EASM,
      OP_FADD,
      OP_FCMOV,
      OP_FCMP,
      OP_FCNV,
      OP_FDIV,
      OP_FIX,
      OP_FMAX,
      OP_FMIN,
      OP_FMUL,
      OP_FSUB,
      OP_GETHI,
      OP_GETLO,
      OP_IF_CMPZ,
      OP_IF_EQT,
      OP_IF_REL,
      OP_ILFLOAT,
      OP_LCALL_AU,
      OP_LCALL_AU_V,
      OP_LD2,
      OP_LDZ,
      OP_LEA,
      OP_LENTRY_AU,
      OP_LI,
      OP_LOOP_BEGIN,
      OP_LRET_AU,
      OP_LSHIFT,
      OP_LSV,
      OP_LVL,
      OP_LVM,
      OP_LVS,
      OP_MAND,
      OP_MAX,
      OP_MCOMB,
      OP_MEQV,
      OP_MGETHI,
      OP_MGETLO,
      OP_MIN,
      OP_MLDZ,
      OP_MNEG,
      OP_MNND,
      OP_MOR,
      OP_MPOPCNT,
      OP_MTONE,
      OP_MUL,
      OP_MXOR,
      OP_PCNT,
      OP_PVADD,
      OP_PVBAND,
      OP_PVBITREVERSE,
      OP_PVBOR,
      OP_PVBRD,
      OP_PVBXOR,
      OP_PVCMP,
      OP_PVEQV,
      OP_PVFADD,
      OP_PVFCMP,
      OP_PVFIX,
      OP_PVFM,
      OP_PVFMADD,
      OP_PVFMAX,
      OP_PVFMIN,
      OP_PVFMSUB,
      OP_PVFMUL,
      OP_PVFNMADD,
      OP_PVFNMSUB,
      OP_PVFRECIP,
      OP_PVFRSQRT,
      OP_PVFSUB,
      OP_PVILFLOAT,
      OP_PVLD,
      OP_PVLDZ,
      OP_PVLSHIFT,
      OP_PVMAX,
      OP_PVMIN,
      OP_PVMRG,
      OP_PVPOPCNT,
      OP_PVSEQUENCE,
      OP_PVST,
      OP_PVSUB,
      OP_QLOOP_BACK_EDGE,
      OP_QLOOP_ENTRANCE,
      OP_QLOOP_EXIT,
      OP_SMVL,
      OP_ST2,
      OP_SUB,
      OP_SVL,
      OP_SVM,
      OP_SVOB,
      OP_VADD,
      OP_VASSIGN,
      OP_VBAND,
      OP_VBITREVERSE,
      OP_VBOR,
      OP_VBRD,
      OP_VBXOR,
      OP_VCMP,
      OP_VCOMPRESS,
      OP_VDIV,
      OP_VEQV,
      OP_VEXPAND,
      OP_VFADD,
      OP_VFCMP,
      OP_VFCNV,
      OP_VFDIV,
      OP_VFIA,
      OP_VFIAM,
      OP_VFIM,
      OP_VFIMA,
      OP_VFIMS,
      OP_VFIS,
      OP_VFISM,
      OP_VFIX,
      OP_VFM,
      OP_VFMADD,
      OP_VFMAX,
      OP_VFMAXIMUM,
      OP_VFMIN,
      OP_VFMINIMUM,
      OP_VFMSUB,
      OP_VFMUL,
      OP_VFNMADD,
      OP_VFNMSUB,
      OP_VFRECIP,
      OP_VFRSQRT,
      OP_VFSQRT,
      OP_VFSUB,
      OP_VFSUM,
      OP_VGT,
      OP_VILFLOAT,
      OP_VLD,
      OP_VLD2D,
      OP_VLDZ,
      OP_VLSHIFT,
      OP_VMAX,
      OP_VMAXIMUM,
      OP_VMIN,
      OP_VMINIMUM,
      OP_VMRG,
      OP_VMUL,
      OP_VMV,
      OP_VPFCH,
      OP_VPOPCNT,
      OP_VRAND,
      OP_VROR,
      OP_VRXOR,
      OP_VSC,
      OP_VSEQUENCE,
      OP_VSFA,
      OP_VSHUFFLE,
      OP_VSLD,
      OP_VSRD,
      OP_VST,
      OP_VST2D,
      OP_VSUB,
      OP_VSUM,
  };
  for (int group = 0; group < operation_group_count; ++group)
    EXPECT_EQ(FCG_Generator_Of(operation_word(operation_group(group))) != nullptr, taken.count(group) == 1)
        << operation_group_names[group];
}

// A vector result keeps the elements that its instruction leaves alone, unless the instruction writes them all. The
// vector rows of the generators' table, each with its rule.
TEST_F(DirectGenerator, KeepsTheOldValueOfAVectorResultWhereElementsStay) {
  const std::pair<operation_group, bool> rows[] = {
      {OP_VLD, false},      {OP_VLD2D, false},   {OP_PVLD, false},  {OP_VGT, false},      {OP_VASSIGN, false},
      {OP_LSV, true},       {OP_VBRD, true},     {OP_PVBRD, true},  {OP_VSEQUENCE, true}, {OP_PVSEQUENCE, true},
      {OP_VMV, true},       {OP_VADD, true},     {OP_PVFADD, true}, {OP_VDIV, true},      {OP_VFDIV, true},
      {OP_VLSHIFT, true},   {OP_PVLSHIFT, true}, {OP_VLDZ, true},   {OP_VFSUM, true},     {OP_PVILFLOAT, true},
      {OP_VFMADD, true},    {OP_PVFNMSUB, true}, {OP_VSFA, true},   {OP_VSLD, true},      {OP_VSRD, true},
      {OP_VFIA, true},      {OP_VFIMS, true},    {OP_VMRG, true},   {OP_PVMRG, true},     {OP_VSHUFFLE, true},
      {OP_VCOMPRESS, true}, {OP_VEXPAND, true},
  };
  for (const auto& [group, keeps] : rows) EXPECT_EQ(FCG_Keeps_Destination(operation_word(group)), keeps) << group;

  TEMP *kept = vector(), *first = vector();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Set_Binding(kept, 40);
  VOM_Captured_Text([&] { FCG_Spill_Temp(40, REG_BANK_VECTOR, kept, /*mark=*/true); });
  const std::string reloaded = VOM_Captured_Text([&] {
    FCG_Result_Register(OPER_New_Binary({OP_VADD, TC_SI64}, kept, first, first, {nullptr, length}));
  });
  EXPECT_NE(reloaded.find("vld"), reloaded.npos) << reloaded;
  EXPECT_TRUE(FCG_Binding(kept).in_register());
  EXPECT_EQ(VOM_Captured_Text([&] {
              FCG_Result_Register(OPER_New_Binary({OP_VADD, TC_SI64}, first, kept, kept, {nullptr, length}));
            }),
            "");
}

// Vectors and masks have banks of their own; every other temp that a register holds is a scalar.
TEST_F(DirectGenerator, ChoosesTheBankOfATemp) {
  EXPECT_EQ(Choose_dest_bank_type(vector()), REG_BANK_VECTOR);
  EXPECT_EQ(Choose_dest_bank_type(IL_New_Mask_Temp()), REG_BANK_MASK);
  for (DTYPE dtype : {DTYPE_P64, DTYPE_SI32, DTYPE_I64, DTYPE_F128})
    EXPECT_EQ(Choose_dest_bank_type(temp(dtype)), FCG_Salu_Bank()) << dtype;
  EXPECT_EXIT(Choose_dest_bank_type(temp(DTYPE_C64)), testing::ExitedWithCode(1),
              "Choose_dest_bank_type\\(\\) bad btype");
}

// An empty block that follows its predecessor in the text inherits its registers, and a successor that another block
// also reaches looks for its values in memory: the empty block stores them before it branches.
TEST_F(DirectGenerator, AnEmptyBlockStoresWhatItInherits) {
  BBLOCK *other = new_bblock(), *empty = new_bblock(), *join = new_bblock();
  TEMP* sum = temp();
  add(OPER_New_Binary({OP_ADD, TC_SI64}, sum, base, number(1)));
  add(OPER_New_Branch({OP_IF_EQT, TC_SI64}, length, number(0), 0.5f));
  add_flow_edge(block, other);
  add_flow_edge(block, empty);
  append(other, OPER_New_Binary({OP_ADD, TC_SI64}, sum, sum, number(2)));
  add_flow_edge(other, join);
  add_flow_edge(empty, join);
  append(join,
         OPER_New_Store({OP_ST2, TC_SI64}, sum, memory_address(nullptr, base).displaced(number(0)).indexed(number(0))));
  append(join, OPER_New_Return(OP_LRET_AU, {}));
  const std::string text = VOM_Captured_Text(FCG_Routine_End);
  const std::string empty_label = VOM_Block_Label(empty->number) + ":";
  const size_t at = text.find(empty_label);
  ASSERT_NE(at, text.npos) << text;
  const std::string empty_code = text.substr(at, text.find(":", at + empty_label.size()) - at);
  EXPECT_NE(empty_code.find("# spill"), empty_code.npos) << text;
}

// Both successors of the branch have it as their only predecessor: the one laid out next inherits the registers, the
// other finds them again through the snapshot, and neither needs a store at the branch.
TEST_F(DirectGenerator, ABranchLeavesItsRegistersToBothSuccessors) {
  BBLOCK *next = new_bblock(), *later = new_bblock(), *join = new_bblock();
  TEMP *sum = temp(), *other = temp();
  two_sums_then_branch(sum, other, next, later);
  auto store = [&](BBLOCK* at, TEMP* value) {
    append(at, OPER_New_Store({OP_ST2, TC_SI64}, value,
                              memory_address(nullptr, base).displaced(number(0)).indexed(number(0))));
    add_flow_edge(at, join);
  };
  store(next, other);
  store(later, sum);
  append(join, OPER_New_Return(OP_LRET_AU, {}));
  const std::string text = VOM_Captured_Text(FCG_Routine_End);
  EXPECT_EQ(text.find("# spill"), text.npos) << text;
  EXPECT_EQ(text.find("# restore"), text.npos) << text;
  const std::string body = one_line(text.substr(text.find("# End of prologue")));
  for (const char* line : {"adds.l %s63,%s0,(63)0;", "adds.l %s62,%s0,%s62;", "st %s63,0(0,%s0);", "st %s62,0(0,%s0);"})
    EXPECT_NE(body.find(line), body.npos) << line << "\n" << text;
}

// A block that branches to a join stores its live-out values by ascending temp number, whatever their registers.
TEST_F(DirectGenerator, StoresTheLiveOutTempsByTheirNumbers) {
  BBLOCK *left = new_bblock(), *right = new_bblock(), *join = new_bblock();
  TEMP *first = temp(), *second = temp();
  two_sums_then_branch(first, second, left, right);
  const memory_address at = memory_address(nullptr, base).displaced(number(0)).indexed(number(0));
  for (BBLOCK* side : {left, right}) {
    append(side, OPER_New_Store({OP_ST2, TC_SI64}, base, at));
    add_flow_edge(side, join);
  }
  append(join, OPER_New_Store({OP_ST2, TC_SI64}, first, at));
  append(join, OPER_New_Store({OP_ST2, TC_SI64}, second, at));
  append(join, OPER_New_Return(OP_LRET_AU, {}));
  const std::string text = VOM_Captured_Text(FCG_Routine_End);
  const size_t from = text.find(VOM_Block_Label(left->number) + ":");
  ASSERT_NE(from, text.npos) << text;
  const std::string code = one_line(text.substr(from, text.find(VOM_Block_Label(join->number) + ":") - from));
  const size_t first_store = code.find("st %s63,"), second_store = code.find("st %s62,");
  ASSERT_NE(first_store, code.npos) << text;
  ASSERT_NE(second_store, code.npos) << text;
  EXPECT_LT(first_store, second_store) << text;
}

// The block numbers in the order of their labels in the text, and the label number that they all share.
std::vector<int> label_order(const std::string& text, std::set<int>* routine_numbers = nullptr) {
  std::vector<int> order;
  const std::regex label(R"(\.L_(\d+)\.(\d+):)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), label); it != std::sregex_iterator(); ++it) {
    order.push_back(std::stoi((*it)[2]));
    if (routine_numbers) routine_numbers->insert(std::stoi((*it)[1]));
  }
  return order;
}

// The entry branches to two blocks of one predecessor each; both go on to a join, which goes on to the return. The
// first successor follows the entry, the join comes from it as a branch target, the second successor next, and the
// return block, found as the join's laid-out successor, last of all, before the end label.
TEST_F(DirectGenerator, LaysOutChainsDepthFirstAndTheReturnLast) {
  BBLOCK *first = new_bblock(), *second = new_bblock(), *join = new_bblock(), *exit = new_bblock();
  TEMP *sum = temp(), *other = temp();
  two_sums_then_branch(sum, other, second, first);  // a new edge comes first
  const memory_address at = memory_address(nullptr, base).displaced(number(0)).indexed(number(0));
  for (BBLOCK* side : {first, second}) {
    append(side, OPER_New_Store({OP_ST2, TC_SI64}, side == first ? sum : other, at));
    add_flow_edge(side, join);
  }
  append(join, OPER_New_Store({OP_ST2, TC_SI64}, sum, at));
  add_flow_edge(join, exit);
  append(exit, OPER_New_Return(OP_LRET_AU, {}));
  const std::string text = VOM_Captured_Text(FCG_Routine_End);
  std::set<int> routine_numbers;
  EXPECT_EQ(label_order(text, &routine_numbers),
            (std::vector<int>{block->number, first->number, join->number, second->number, exit->number}))
      << text;
  ASSERT_EQ(routine_numbers.size(), 1u) << text;
  const std::string end_label = format_text(".L_%d.EoE:", *routine_numbers.begin());
  EXPECT_GT(text.find(end_label), text.find(VOM_Block_Label(exit->number) + ":")) << text;
  // The join has two predecessors: the first successor stores what the join reads and branches to it.
  const size_t from = text.find(VOM_Block_Label(first->number) + ":");
  const std::string code = text.substr(from, text.find(VOM_Block_Label(join->number) + ":") - from);
  EXPECT_NE(code.find("# spill"), code.npos) << text;
  EXPECT_NE(one_line(code).find("br.l " + VOM_Block_Label(join->number)), code.npos) << text;
  // The second successor inherits its registers through a snapshot, and has the slots of what it reads all the same.
  EXPECT_NE(FCG_Binding(other).slot, nullptr);
}

// A loop whose header branches to two blocks of one predecessor each: below an even chance the later successor is
// laid out after the header when both stay in the loop, and the one that stays in the loop is laid out in any case.
TEST_F(DirectGenerator, LaysOutTheSuccessorThatTheBranchFavours) {
  struct laid_out_case {
    float probability;
    bool first_leaves_loop;
    bool later_follows;
  };
  for (const laid_out_case& c :
       {laid_out_case{0.25f, false, true}, laid_out_case{0.5f, false, false}, laid_out_case{0.75f, false, false},
        laid_out_case{0.5f, true, true}, laid_out_case{0.25f, true, true}}) {
    TearDown();
    SetUp();
    BBLOCK *header = new_bblock(), *earlier = new_bblock(), *later = new_bblock(), *latch = new_bblock(),
           *exit = new_bblock();
    TEMP* count = temp();
    add(OPER_New_Binary({OP_ADD, TC_SI64}, count, base, number(1)));
    add_flow_edge(block, header);
    append(header, OPER_New_Branch({OP_IF_EQT, TC_SI64}, count, length, c.probability));
    add_flow_edge(header, later);  // a new edge comes first
    add_flow_edge(header, earlier);
    append(later, OPER_New_Binary({OP_ADD, TC_SI64}, count, count, number(1)));
    add_flow_edge(later, latch);
    if (c.first_leaves_loop) {
      add_flow_edge(earlier, exit);
    } else {
      append(earlier, OPER_New_Binary({OP_ADD, TC_SI64}, count, count, number(2)));
      add_flow_edge(earlier, latch);
    }
    append(latch, OPER_New_Branch({OP_IF_EQT, TC_SI64}, count, number(0), 0.5f));
    add_flow_edge(latch, exit);
    add_flow_edge(latch, header);
    append(exit, OPER_New_Return(OP_LRET_AU, {}));
    const std::string text = VOM_Captured_Text(FCG_Routine_End);
    const std::vector<int> order = label_order(text);
    const auto at = std::find(order.begin(), order.end(), header->number);
    ASSERT_TRUE(at != order.end() && at + 1 != order.end()) << text;
    EXPECT_EQ(at[1], (c.later_follows ? later : earlier)->number) << c.probability << " " << c.first_leaves_loop << "\n"
                                                                  << text;
  }
}

TEST_F(DirectGenerator, LooksThroughEmptyBlocksButNotRoundACircle) {
  BBLOCK *circle = new_bblock(), *empty = new_bblock(), *target = new_bblock();
  STAT* reached = append(target, OPER_New_Return(OP_LRET_AU, {}));
  add_flow_edge(circle, circle);
  add_flow_edge(empty, target);
  add_flow_edge(block, circle);
  add_flow_edge(block, empty);
  EXPECT_EQ(STAT_Collect_Successors(block->last_stat), (std::vector<STAT*>{reached, nullptr}));
}

}  // namespace

namespace {

// A half of a 128-bit constant always takes the three lines, with all sixteen digits; elsewhere the shortest load.
TEST(ConstantLoads, AHalfOfAQuadTakesThreeLines) {
  auto lines = [](int64_t bits, bits_load_form form) {
    return VOM_Captured_Text([&] { VOM_Emit_Load_Bits(6, bits, form); });
  };
  EXPECT_EQ(lines(0xffffffff, LOAD_THREE_LINES),
            "\tlea\t%s6,0x00000000ffffffff&0xffffffff\n\tand\t%s6,%s6,(32)0\n"
            "\tlea.sl\t%s6,0x00000000ffffffff>>32(,%s6)\n");
  EXPECT_EQ(lines(-1, LOAD_THREE_LINES),
            "\tlea\t%s6,0xffffffffffffffff&0xffffffff\n\tand\t%s6,%s6,(32)0\n"
            "\tlea.sl\t%s6,0xffffffffffffffff>>32(,%s6)\n");
  EXPECT_EQ(lines(5, LOAD_SHORTEST), "\tor\t%s6,5,(0)1\n");
}

// A placeholder followed by a digit belongs to a longer number; the search goes on at the replacement.
TEST(AsmText, PlaceholdersAreReplacedUnlessADigitFollows) {
  struct row {
    const char *text, *pattern, *replacement, *expected;
  };
  const row rows[] = {
      {"add %1,%10", "%1", "%s4", "add %s4,%10"},
      {"add %10,%1", "%10", "%s7", "add %s7,%1"},
      {"or %0,0,%1", "%1", "%s2", "or %0,0,%s2"},
      {"%%%%x", "%%", "%", "%x"},
      {"%%9 %%", "%%", "%", "%%9 %"},
      {"", "%0", "%s1", ""},
  };
  for (const row& each : rows)
    EXPECT_EQ(Replace_Placeholder(each.text, each.pattern, each.replacement), each.expected) << each.text;
}

}  // namespace

namespace {

// Every operand type code, against the widths that registers give them.
TEST(GeneralSupport, RegisterWidthsFollowTheTypeCodes) {
  const std::map<operand_type_code, int> widths = {{TC_P64, 64}, {TC_I64, 64},  {TC_SI64, 64}, {TC_F64, 64},
                                                   {TC_I8, 32},  {TC_SI8, 32},  {TC_I16, 32},  {TC_SI16, 32},
                                                   {TC_I32, 32}, {TC_SI32, 32}, {TC_F32, 32},  {TC_F128, 128}};
  for (int code = TC_P64; code <= TC_REC; ++code) {
    const auto type = operand_type_code(code);
    if (const auto found = widths.find(type); found != widths.end())
      EXPECT_EQ(FCG_Get_Reg_Bit_Size(type), found->second) << code;
    else
      EXPECT_EXIT(FCG_Get_Reg_Bit_Size(type), testing::ExitedWithCode(1), "Bad Width for get reg bit size") << code;
  }
}

// The mask instructions, and nothing on either side of them, read the mask bank.
TEST(GeneralSupport, MaskInstructionsReadMasks) {
  EXPECT_EQ(OPCODE_Mask_Bank_Type(OPCODE(OC(MAND) - 1)), REG_BANK_SCALAR);
  for (OPCODE opcode :
       {OC(MAND), OC(MOR), OC(MXOR), OC(MEQV), OC(MNND), OC(MNEG), OC(MPOPCNT), OC(MLDZ), OC(MTONE), OC(SVM)})
    EXPECT_EQ(OPCODE_Mask_Bank_Type(opcode), REG_BANK_MASK) << opcode_mnemonic(opcode);
  EXPECT_EQ(OPCODE_Mask_Bank_Type(OC(LVM)), REG_BANK_SCALAR);
}

}  // namespace

// Each group that is one instruction reads each operand word in its bank: S a scalar register, V a vector register, E
// either (a vector, or a scalar or an immediate), M a mask register. The unary vector operations read a vector only,
// a scalar being broadcast first: none of their instructions takes a scalar register.
TEST(GeneralSupport, PlacesTheOperandsOfEachGroupInItsBank) {
  const struct {
    std::vector<operation_group> groups;
    std::map<int, char> banks;  // by operand word
  } rows[] = {
      {{OP_ADD, OP_FADD, OP_SUB, OP_FSUB, OP_MUL, OP_FMUL, OP_DIV, OP_FDIV, OP_CMP, OP_FCMP, OP_LSHIFT, OP_MAX, OP_MIN,
        OP_FMAX, OP_FMIN, OP_BANDOR, OP_BEQVOP},
       {{3, 'S'}, {4, 'S'}}},
      {{OP_MAND, OP_MOR, OP_MXOR, OP_MEQV, OP_MNND}, {{3, 'M'}, {4, 'M'}}},
      {{OP_LDZ, OP_PCNT, OP_BRV}, {{3, 'S'}}},
      {{OP_MNEG}, {{3, 'M'}}},
      {{OP_CMOV, OP_FCMOV}, {{3, 'S'}, {5, 'S'}}},
      {{OP_SVL, OP_SMVL, OP_SVOB}, {}},
      {{OP_VLD, OP_VLD2D, OP_PVLD, OP_VPFCH}, {{5, 'S'}, {8, 'S'}}},
      {{OP_VBRD, OP_PVBRD}, {{3, 'S'}}},
      {{OP_VSEQUENCE, OP_PVSEQUENCE}, {}},
      {{OP_VMV}, {{3, 'V'}, {5, 'S'}}},
      {{OP_VADD,   OP_VSUB,   OP_VMUL,   OP_VCMP,   OP_VMAX,  OP_VMIN,   OP_VBAND,  OP_VBOR,
        OP_VBXOR,  OP_VEQV,   OP_VFADD,  OP_VFSUB,  OP_VFMUL, OP_VFCMP,  OP_VFMAX,  OP_VFMIN,
        OP_PVADD,  OP_PVSUB,  OP_PVCMP,  OP_PVMAX,  OP_PVMIN, OP_PVFADD, OP_PVFSUB, OP_PVFMUL,
        OP_PVFCMP, OP_PVFMAX, OP_PVFMIN, OP_PVBAND, OP_PVBOR, OP_PVBXOR, OP_PVEQV},
       {{3, 'E'}, {4, 'V'}}},
      {{OP_VDIV, OP_VFDIV}, {{3, 'E'}, {4, 'E'}}},
      {{OP_VLSHIFT, OP_PVLSHIFT}, {{3, 'V'}, {4, 'E'}}},
      {{OP_VLDZ,      OP_VPOPCNT,  OP_VBITREVERSE, OP_VFSQRT,   OP_VFRECIP,  OP_VFRSQRT,  OP_VFIX,
        OP_VILFLOAT,  OP_VFCNV,    OP_VSUM,        OP_VFSUM,    OP_VMAXIMUM, OP_VMINIMUM, OP_VFMAXIMUM,
        OP_VFMINIMUM, OP_VRAND,    OP_VROR,        OP_VRXOR,    OP_PVLDZ,    OP_PVPOPCNT, OP_PVBITREVERSE,
        OP_PVFRECIP,  OP_PVFRSQRT, OP_PVFIX,       OP_PVILFLOAT},
       {{3, 'V'}}},
      {{OP_VFMADD, OP_VFMSUB, OP_VFNMADD, OP_VFNMSUB, OP_PVFMADD, OP_PVFMSUB, OP_PVFNMADD, OP_PVFNMSUB},
       {{3, 'E'}, {4, 'E'}, {5, 'V'}}},
      {{OP_VSFA}, {{3, 'V'}, {4, 'S'}, {5, 'S'}}},
      {{OP_VSLD, OP_VSRD, OP_VSHUFFLE}, {{3, 'V'}, {4, 'V'}, {5, 'S'}}},
      {{OP_VFIA, OP_VFIS, OP_VFIM}, {{3, 'S'}, {4, 'V'}}},
      {{OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS}, {{3, 'S'}, {4, 'V'}, {5, 'V'}}},
      {{OP_VMRG, OP_PVMRG}, {{3, 'V'}, {4, 'E'}}},
      {{OP_VCOMPRESS, OP_VEXPAND, OP_VFM, OP_PVFM}, {{3, 'V'}}},
      {{OP_MPOPCNT, OP_MLDZ, OP_MTONE}, {{3, 'M'}}},
  };
  auto bank_of = [](operand_position position) {
    if (position.form == FORM_V) return 'V';
    if (position.form == FORM_M) return 'M';
    return position.takes_vector ? 'E' : 'S';
  };
  for (const auto& row : rows)
    for (operation_group group : row.groups) {
      const instruction_form* form = VOM_Instruction_Form(group);
      ASSERT_NE(form, nullptr) << int(group);
      std::map<int, char> banks;
      for (operand_position position : form->positions) banks[slot_places[position.slot].word] = bank_of(position);
      EXPECT_EQ(banks, row.banks) << int(group);
    }
}

namespace {

// The order in which each group's operands are brought into registers, by operand word: it decides which register
// each gets, and which value is stored when a bank runs full.
TEST(GeneralSupport, PlacesOperandsInTheOrderOfEachGroup) {
  const struct {
    std::vector<operation_group> groups;
    std::vector<int> words;
  } rows[] = {
      {{OP_ADD, OP_MAND, OP_VADD, OP_VDIV}, {3, 4}},
      {{OP_CMOV, OP_FCMOV}, {3, 5}},
      {{OP_VLD, OP_VLD2D, OP_PVLD, OP_VPFCH}, {5, 8}},
      {{OP_VMV}, {5, 3}},
      {{OP_VLSHIFT, OP_PVLSHIFT}, {4, 3}},
      {{OP_VFMADD, OP_PVFNMSUB, OP_VSFA, OP_VSLD, OP_VSRD, OP_VSHUFFLE}, {3, 4, 5}},
      {{OP_VFIA, OP_VFIS, OP_VFIM}, {3, 4}},
      {{OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS}, {3, 4, 5}},
      {{OP_VMRG, OP_PVMRG}, {3, 4}},
  };
  for (const auto& row : rows)
    for (operation_group group : row.groups) {
      std::vector<int> words;
      for (slot_id slot : FCG_Placement_Order(group)) words.push_back(slot_places[slot].word);
      EXPECT_EQ(words, row.words) << int(group);
    }
}

}  // namespace
