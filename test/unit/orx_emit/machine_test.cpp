/*
 * Checks the machine model of a vector code generator against literal expectations: the table of
 * register banks, functional units and constant generators, the cycle-by-cycle booking of
 * resources, and the instructions made from them. Most tests read the static tables and compare
 * names, widths, delays and printers row by row, so a changed table row must be changed here too.
 * The booking tests share one global reservation table, which their fixture rebuilds and clears
 * before the test body runs. Later fixtures add a routine with statements and make machine
 * operations, whose kind, opcode, attributes, operand records and assembler text are compared.
 * Tests that change global options or the output file put the old values back, because the process
 * is shared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "../opcode_bases.h"
#include "../routine_fixture.h"
#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/printers.h"
#include "codegen/asmwriter/texts.h"
#include "codegen/machine/loc.h"
#include "codegen/machine/me.h"
#include "codegen/machine/mop.h"
#include "codegen/machine/resources.h"
#include "codegen/scheduler/scheduler.h"
#include "codegen/state.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/loc_set.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/vn.h"
#include "const/const.h"
#include "symtab/level.h"

namespace {

// The model is selected before the resource tables are initialised, and the reset comes last, so a
// test body starts with no bookings left by an earlier test. A test that needs a routine or
// statements uses one of the fixtures derived from RoutineTest instead.
class MachineTest : public testing::Test {
  void SetUp() override {
    Machine_Model_Select(1, 1);
    RES_Process_Init();
    RES_Reset();
  }
};

// The order of the text is the order of issue only if no two instructions share a cycle.
TEST_F(MachineTest, EveryInstructionHasAUnitThatBooksItsCycle) {
  // Opcode numbers start after OC_NULL, which stands for no opcode. Numbers without a mnemonic are
  // not asked to have a unit, but units they do have are still checked below.
  for (int number = OC_NULL + 1; number < OPCODE_COUNT; number++) {
    const OPCODE opcode = OPCODE(number);
    if (OC_Has_Mnemonic(opcode)) {
      EXPECT_FALSE(OC_Units(opcode).empty()) << OC_Name(opcode);
    }
    // The instr class has a single unit per cycle. A request that names it first in step 0
    // therefore excludes a second instruction starting in the same cycle, which is what makes the
    // issue order unambiguous.
    for (const ME* unit : OC_Units(opcode)) EXPECT_EQ(RES_Step_Classes(RES_Step(unit->resources, 0))[0], RES_Class(RC_INSTR)) << unit->name;
  }
}

TEST_F(MachineTest, AConstantThatAPortCannotTakeGoesThroughARegister) {
  ME* scalars = ME_Bank(REG_BANK_SCALAR);
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  // The first generator of the port is the first constant form tried for that operand. The name
  // check pins this down, so that the path checks below are known to concern the small signed
  // immediate.
  const ME* small = adder->ports[0]->generators[0];
  EXPECT_STREQ(small->name, "SI7#");
  EXPECT_TRUE(ME_Port_Path_Open(small, adder->ports[0], 64));
  // The second port lists SI7# among its generators but not among its suppliers, so the constant
  // cannot be wired straight in. The step returned is the scalar bank: the immediate is first
  // loaded into a register and read from there.
  EXPECT_EQ(ME_Port_Path_Step(small, adder->ports[1], 64), scalars);
  // An integer adder result has no path into the vector bank at all, and NO_PATH is the answer for
  // that, not a large delay. The line after it asks the scalar bank for a 256-bit copy of itself;
  // its paths end at 128 bits, so there is no request and the result is null.
  EXPECT_EQ(ME_Port_Delay(adder, ME_Bank(REG_BANK_VECTOR)->ports[0], 64), NO_PATH);
  EXPECT_EQ(ME_Find_Port_Resource(scalars, scalars->ports[0], 256), nullptr);
  // The dump shows one bracket per cycle: the adder takes the issue slot, the decoder and its type
  // class in cycle 0, nothing in cycle 1, and the write port swr12 in cycle 2. The empty middle
  // step must stay in the sequence, or the write port would be booked a cycle early.
  EXPECT_EQ(RES_Request_Dump(adder->resources), "[ [ instr rc, decoder rc, type3_1 rc ],\n  [],\n  [ swr12 rc ] ]\n\n");
}

// Searches by the text of the name, since comparing the two char pointers would compare addresses.
// Null means that no generator has the name, so a caller that goes on to use the result should
// check it first.
const ME* generator_named(const char* name) {
  for (const ME* generator : ME_Constant_Generators())
    if (std::string_view(generator->name) == name) return generator;
  return nullptr;
}

// The base SetUp is called by hand because an override replaces it. The immediate bounds are
// initialised after the model is chosen. No reservation table is set up here, so tests on this
// fixture must not book resources.
class MachineImmediates : public RoutineTest {
  void SetUp() override {
    RoutineTest::SetUp();
    Machine_Model_Select(1, 1);
    ME_Immediate_Bounds_Init();
  }
};

// The small unsigned immediates take only constants of at most 32 bits; I63# takes a 64-bit constant whose top bit is
// clear; the empty mask is all zero bits, of a packed operation too, and a floating negative zero is none. A constant
// is for the scalar bank, not the vector one.
TEST_F(MachineImmediates, AcceptWhatFitsTheirField) {
  // The rows sit on both sides of each limit. UI5# takes 31 and refuses 32, since five bits end at
  // 2^5 - 1; SI7# takes -64 to 63, the range of seven signed bits. UI5# also refuses a 64-bit 5,
  // although the value fits, because the width is tested as well. The -1 that I63# accepts is a
  // 32-bit constant, to which the rule about the top bit does not apply.
  struct {
    const char* generator;
    DTYPE dtype;
    int64_t value;
    bool accepted;
  } cases[] = {
      {"UI5#", DTYPE_SI32, 31, true},
      {"UI5#", DTYPE_SI32, 32, false},
      {"UI5#", DTYPE_I64, 5, false},
      {"UI6#", DTYPE_I32, 63, true},
      {"UI6#", DTYPE_I32, 64, false},
      {"UI7#", DTYPE_SI32, 0, true},
      {"UI7#", DTYPE_SI32, -1, false},
      {"UI7#", DTYPE_SI32, 127, true},
      {"UI7#", DTYPE_SI64, 7, false},
      {"I63#", DTYPE_SI32, -1, true},
      {"I63#", DTYPE_I64, INT64_MAX, true},
      {"I63#", DTYPE_I64, INT64_MIN, false},
      {"I63#", DTYPE_I128, 0, false},
      {"SI7#", DTYPE_SI64, -64, true},
      {"SI7#", DTYPE_SI64, 63, true},
      {"SI7#", DTYPE_SI64, 64, false},
      {"$0", DTYPE_I64, 0, true},
      {"$0", DTYPE_I128, 0, true},
      {"$0", DTYPE_I64, 1, false},
  };
  for (const auto& c : cases) {
    // A new node for each row, so nothing that was recorded for the previous constant can
    // influence the next answer.
    VN vn;
    // The only 128-bit constant is the zero of a mask pair.
    vn.value = c.dtype == DTYPE_I128 ? CONST_No_Mask(/*packed=*/true) : CONST_Int(c.dtype, c.value);
    const ME* generator = generator_named(c.generator);
    // A misspelt generator name stops the test here, before the null pointer reaches ME_Accepts.
    ASSERT_NE(generator, nullptr) << c.generator;
    EXPECT_EQ(ME_Accepts(generator, &vn), c.accepted) << c.generator << " " << c.value << " " << DTYPE_Width(c.dtype);
  }
  // With only its value set, the node already counts as a constant. That is enough for a bank to
  // decide, and no location or element has to be assigned first.
  VN constant;
  constant.value = CONST_Int(DTYPE_SI64, 5);
  EXPECT_EQ(VN_Get_Value_Kind(&constant), VALUE_CONST);
  EXPECT_TRUE(ME_Accepts(ME_Bank(REG_BANK_SCALAR), &constant));
  EXPECT_FALSE(ME_Accepts(ME_Bank(REG_BANK_VECTOR), &constant));
  // Negative zero compares equal to 0.0, yet its sign bit is set. A test by floating comparison
  // would accept it and lose the sign, so the check has to look at the bits.
  VN negative_zero;
  negative_zero.value = CONST_Float(DTYPE_F64, -0.0);
  EXPECT_FALSE(ME_Accepts(generator_named("$0"), &negative_zero));
}

TEST_F(MachineTest, TheDefaultPortIsTheThirdOrOfFourTheFourth) {
  // The lambda returns the address of the row inside the table, which is why the ports can be
  // compared by pointer below. The cast on the final null gives both returns the same type, as a
  // lambda with a deduced return type requires.
  const auto named = [](std::string_view name) {
    for (int number = 0; number < ME_COUNT; number++)
      if (ME_Table()[number].name == name) return &ME_Table()[number];
    return static_cast<ME*>(nullptr);
  };
  const ME *call = named("function call"), *vector_call = named("v_call"), *adder = named("s_ialu_si64");
  ASSERT_TRUE(call && vector_call && adder);
  // Both sizes are asserted before ports[2] and ports[3] are indexed. The two calls show that the
  // answer depends on the number of ports: with three it is the last one, with four it moves on to
  // the fourth.
  ASSERT_EQ(call->ports.size(), 3u);
  ASSERT_EQ(vector_call->ports.size(), 4u);
  EXPECT_EQ(ME_Default_Port(call), call->ports[2]);
  EXPECT_EQ(ME_Default_Port(vector_call), vector_call->ports[3]);
  // The adder has two operand ports, so there is no third one to fall back on and the answer is
  // null. A caller has to expect that.
  EXPECT_EQ(ME_Default_Port(adder), nullptr);
}

// A copy into a register bank takes the printer of the first row of its source element whose width limit it meets: a
// pair of scalars passes over the 64-bit row, and a 128-bit constant that no row takes goes through the loader.
TEST_F(MachineTest, CopiesTakeThePrintersOfTheirTable) {
  const auto named = [](std::string_view name) {
    for (int number = 0; number < ME_COUNT; number++)
      if (ME_Table()[number].name == name) return &ME_Table()[number];
    return static_cast<ME*>(nullptr);
  };
  // The bank is the destination and the named element the source. The two together with the width
  // select the printer, so one source can appear in several rows with different results.
  const ME *scalars = ME_Bank(REG_BANK_SCALAR), *vectors = ME_Bank(REG_BANK_VECTOR), *masks = ME_Bank(REG_BANK_MASK);
  // The width changes the choice within one source: SI7# at 64 bits uses the short load, while at
  // 128 bits it falls through to the general immediate loader. In the same way $s changes from a
  // single copy to a pair copy above 64 bits.
  const struct {
    const ME* bank;
    const char* source;
    int bits;
    me_printer printer;
  } rows[] = {
      {scalars, "$s", 32, ASM_Print_Scalar_Copy},
      {scalars, "$s", 64, ASM_Print_Scalar_Copy},
      {scalars, "$s", 128, ASM_Print_Scalar_Pair_Copy},
      {vectors, "$v", 64, ASM_Print_Vector_Copy},
      {masks, "$vm", 128, ASM_Print_Mask_Copy},
      {scalars, "SI7#", 64, ASM_Print_Load_Small_Immediate},
      {scalars, "SI7#", 128, ASM_Print_Load_Immediate},
      {scalars, "N32#1", 32, ASM_Print_Load_Address},
      {scalars, "GC64#", 64, ASM_Print_Load_Mask_Immediate},
      {scalars, "N64#", 64, ASM_Print_Load_Immediate},
      {scalars, "N128#", 128, ASM_Print_Load_Immediate},
  };
  // ASSERT_TRUE guards against a name that is not in the table. The message carries source and
  // width, because the same source occurs in more than one row.
  for (const auto& row : rows) {
    const ME* source = named(row.source);
    ASSERT_TRUE(source) << row.source;
    EXPECT_EQ(ME_Match_Port(row.bank, source, row.bits), row.printer) << row.source << " " << row.bits;
  }
}

// Each unit named in a row, and its twin ending in "_s" where it has one, takes the row's printer.
template <size_t N>
void expect_printers(const std::pair<me_printer, const char*> (&rows)[N]) {
  // The whole table is indexed by name first, so each lookup below is against the real rows. The
  // map is keyed by std::string, so keys are compared by their characters and own their text.
  std::map<std::string, me_printer> printers;
  for (int number = 0; number < ME_COUNT; number++) printers[ME_Table()[number].name] = ME_Table()[number].printer;
  for (const auto& [printer, units] : rows) {
    // Extraction splits at white space, which is why a row may be written as several adjacent
    // string literals. Each literal that is continued must end in a space, or the last name of one
    // and the first of the next would merge into an unknown name.
    std::istringstream names(units);
    for (std::string name; names >> name;) {
      // A fatal assertion leaves only this helper, not the test that called it. The caller still
      // goes on with its own checks after a name was not found.
      ASSERT_TRUE(printers.count(name)) << name;
      EXPECT_EQ(printers[name], printer) << name;
      // The twin is looked up from the base name, so it is tested even if a row forgets to list
      // it. For a name that is itself a twin, such as v_badd_s, the lookup is for v_badd_s_s,
      // which is absent, and nothing more is tested.
      if (printers.count(name + "_s")) EXPECT_EQ(printers[name + "_s"], printer) << name << "_s";
    }
  }
}

// The vector units and the printers that write them, twins ending in "_s" named where a unit has one; a unit without
// one in its row has none.
TEST_F(MachineTest, VectorUnitsTakeThePrintersOfTheirTable) {
  const std::pair<me_printer, const char*> rows[] = {
      {ASM_Print_Vector_Arith,
       "v_badd v_badd_s v_vdivw v_vdivw_s v_vdivl v_vdivl_s v_vfdivs v_vfdivs_s v_vfdivd v_vfdivd_s"},
      {ASM_Print_Vector_Logical, "v_blog v_blog_s"},
      {ASM_Print_Vector_Merge, "v_vmrg v_pvmrg"},
      {ASM_Print_Vector_Shuffle, "v_vshf"},
      {ASM_Print_Vector_Shift, "v_shift v_shift_s"},
      {ASM_Print_Vector_Double_Shift, "v_shift_f128 v_shift_f128_s"},
      {ASM_Print_Vector_Fused, "v_fused v_fused_s"},
      {ASM_Print_Vector_Unary,
       "v_vreduction v_vreduction_s v_uadd v_uadd_s v_vfsqrt v_vfsqrt_s v_vcount v_vcount_s v_vbrv v_vbrv_s v_vcnv "
       "v_vcnv_s v_vcp v_vex v_vex_s"},
      {ASM_Print_Vector_Broadcast, "v_vbrd v_vbrd_s"},
      {ASM_Print_Vector_Sequence, "v_vseq v_vseq_s"},
      {ASM_Print_Vector_Assign, "v_vassign"},
      {ASM_Print_Vector_Move, "v_vmv v_vmv_s"},
      {ASM_Print_Vector_Shift_Add, "v_vsfa v_vsfa_s"},
      {ASM_Print_Vector_Iterate, "v_vfia"},
      {ASM_Print_Vector_Iterate_Multiply, "v_vfiam"},
      {ASM_Print_Vector_Load_Store, "v_vld v_vst"},
      {ASM_Print_Vector_Gather, "v_vgt"},
      {ASM_Print_Vector_Scatter, "v_vsc"},
      {ASM_Print_Vector_Prefetch, "v_pfchv"},
      {ASM_Print_Vector_Form_Mask, "v_vfmk v_pvfmk"},
      {ASM_Print_Mask_Logical, "v_bmask"},
      {ASM_Print_Mask_Unary, "v_umask"},
      {ASM_Print_Mask_Count, "v_vmcount"},
      {ASM_Print_Element_To_Scalar, "v_lvs"},
      {ASM_Print_Scalar_To_Element, "v_lsv"},
      {ASM_Print_Load_Mask, "v_lvm"},
      {ASM_Print_Store_Mask, "v_svm"},
      {ASM_Print_Load_Vector_Length, "v_lvl"},
      {ASM_Print_Save_Vector_Length, "v_smvl"},
      {ASM_Print_Load_Vector_Index, "v_lvix"},
  };
  expect_printers(rows);
  // The rows are now read the other way round. expect_printers goes from the rows to the table;
  // this set is used to go from the table back to the rows and find twins that the rows leave out.
  std::set<std::string> listed;
  for (const auto& row : rows) {
    std::istringstream names(row.second);
    for (std::string name; names >> name;) listed.insert(name);
  }
  for (int number = 0; number < ME_COUNT; number++) {
    const std::string name = ME_Table()[number].name;
    // The size test comes first because size() - 2 is unsigned and would wrap for a shorter name.
    // It also keeps a bare two-letter name such as $s from being taken for a twin with an empty
    // base.
    const bool twin = name.size() > 2 && name.compare(name.size() - 2, 2, "_s") == 0;
    // Only twins whose base is listed are required: v_shift_f128_s must appear because
    // v_shift_f128 does. A unit that this table does not cover at all raises no complaint.
    if (twin && listed.count(name.substr(0, name.size() - 2))) EXPECT_TRUE(listed.count(name)) << name;
  }
}

// The scalar units and the printers that write them.
TEST_F(MachineTest, ScalarUnitsTakeThePrintersOfTheirTable) {
  // The units are grouped by the printer they share, not by their prefix. That is why mask pair
  // operations and the spill and restore units, whose names start with v_, stand in this table.
  const std::pair<me_printer, const char*> rows[] = {
      {ASM_Print_Scalar_Operation,
       "s_ialu_si64 s_ialu_i64 s_ialu_cmp_64 s_ialu_logical_n64 s_ialu_max s_ialu_min s_falu_fmax s_falu_fmin "
       "s_falu_f64 s_falu_mul_f64 s_falu_div_f64 s_falu_cmp_f64 s_falu_flt_f64_si64 s_falu_fix_si64_f64 s_falu_f128 "
       "s_falu_cmp_f128 s_falu_cnvt s_ialu_mpy s_ialu_div_64 s_ialu_div_32"},
      {ASM_Print_Scalar_Load_Store, "s_load s_store"},
      {ASM_Print_Lea, "lea"},
      {ASM_Print_Li, "li"},
      {ASM_Print_Branch, "ibranch_64"},
      {ASM_Print_Branch_Zero, "ibranchZero_64"},
      {ASM_Print_Bit_Byte_Reverse, "brv bswp"},
      {ASM_Print_Conditional_Move, "s_ialu_cmov s_falu_fcmov"},
      {ASM_Print_Scalar_Combine, "s_ialu_comb"},
      {ASM_Print_Scalar_Get_High, "s_ialu_gethi"},
      {ASM_Print_Scalar_Get_Low, "s_ialu_getlo"},
      {ASM_Print_Mask_Combine, "v_mcomb"},
      {ASM_Print_Mask_Get_High, "v_mgethi"},
      {ASM_Print_Mask_Get_Low, "v_mgetlo"},
      {ASM_Print_Scalar_Shift, "s_ialu_shift_n32 s_ialu_shift_n64"},
      {ASM_Print_Scalar_Count, "s_count"},
      {ASM_Print_F128_Store_Spill, "s_store_spill_f128"},
      {ASM_Print_F128_Load_Restore, "s_load_restore_f128"},
      {ASM_Print_Vector_Mask_Spill_Restore, "v_var_restore v_var_spill9 v_vmr_restore v_vmr_spill"},
  };
  expect_printers(rows);
}

// A unit's own request books the write port of its result, in its last cycle; the path into the bank books it no
// second time.
TEST_F(MachineTest, AResultTakesItsWritePortInTheLastCycleOfItsUnit) {
  // The length is the index of the last step, not the number of steps. A value of 17 means steps 0
  // to 17, and the request of the adder above, with three steps, has length 2.
  const ME* divider = OC_Units(OC(FDIV_F64))[0];
  const me_port* scalars = ME_Bank(REG_BANK_SCALAR)->ports[0];
  ASSERT_EQ(RES_Get_Length(divider->resources), 17);
  // The total over the request and the count in the last step are both one. Together they prove
  // that the write port is taken in the final cycle and in no earlier one.
  EXPECT_EQ(RES_Count_Class_Uses(divider->resources, RES_Class(RC_SWR12)), 1);
  const auto last = RES_Step_Classes(RES_Step(divider->resources, divider->resources->last_step));
  EXPECT_EQ(std::count(last.begin(), last.end(), RES_Class(RC_SWR12)), 1);
  // The answer is the empty request, not null: the path exists and costs nothing more. Were the
  // write port booked on the path too, each result would use two of the two units of swr12 and
  // results that can share a cycle would be kept apart.
  EXPECT_EQ(ME_Find_Port_Resource(divider, scalars, 64), &RES_nothing);
}

TEST_F(MachineTest, BookingsCountUnits) {
  // The mask can be derived from the class list: 22 classes of one bit come before dr_path in its
  // word, and four units need three bits, so the mask is 7 shifted left by 22, which is
  // 0x01c00000.
  EXPECT_EQ(RES_Class(RC_DR_PATH)->mask, 0x01c00000u);
  // The same class is named twice so that the count passed to RES_One_Cycle chooses the demand:
  // one entry asks for one path, two entries ask for both.
  const RES_CLASS_REQ* const paths[] = {RES_Class(RC_LD_PATH), RES_Class(RC_LD_PATH)};
  const resource_request one = RES_One_Cycle(paths, 1), two = RES_One_Cycle(paths, 2);
  // The leading empty step shifts the demand by one cycle. A start at cycle 50000 therefore needs
  // its two paths in cycle 50001, which is where the single path is booked below.
  const resource_request* const steps[] = {&RES_nothing, &two};
  const resource_request two_later = RES_Sequence(steps, 2);

  // The first booking is cancelled, so the second meets untouched counters. The fit test before
  // the commit still answers true, as pending units are not yet taken. After the commit one of the
  // two paths in 50001 is gone: the counting test fails, the quick test is content with any free
  // unit, and the test that gives the other request back finds both.
  RES_Begin();
  EXPECT_TRUE(RES_Book(&two_later, 50000));
  RES_Cancel();
  EXPECT_TRUE(RES_Book(&one, 50001));
  EXPECT_TRUE(RES_Fits_Request(&two_later, 50000));
  RES_Commit();
  EXPECT_FALSE(RES_Fits_Request(&two_later, 50000));
  EXPECT_TRUE(RES_Fits_Request_Quick(&two_later, 50000));
  EXPECT_TRUE(RES_Fits_Without(50000, &two_later, 50001, &one));

  // One unit too many must not borrow from the next counter.
  RES_Book_Now(&two_later, 50000);
  // With the paths of cycle 50001 used up, the next start that works is 50001, which needs them in
  // 50002. The answer is the cycle where the request starts, not the one where its units are
  // taken.
  EXPECT_EQ(RES_Find_Start_Cycle(&two_later, 50000), 50001);
  // The release returns two units although the forced booking found only one to take. The counter
  // ends at its full value of two, so the request fits again even though the single path was never
  // released by itself.
  RES_Release(50000, &two_later);
  EXPECT_TRUE(RES_Fits_Request(&two_later, 50000));
}

// The classes as the machine description lists them, each packed into the next free bits of its word.
TEST_F(MachineTest, TheResourceClassesArePackedInTheirOrder) {
  // One inner list per word, in the order of the class numbers. The order matters twice: it fixes
  // the number of each class and, through the widths before it, its bit position.
  const std::vector<std::pair<std::string_view, int>> words[] = {
      {{"instr rc", 1},   {"addr_put rc", 1}, {"ld_path rc", 2}, {"st_buff rc", 2}, {"st_path rc", 1},
       {"dw_path rc", 3}, {"wbsy0 rc", 1},    {"wbsy1 rc", 1},   {"wbsy2 rc", 1},   {"wbsy3 rc", 1},
       {"wbsy4 rc", 1},   {"wbsy5 rc", 1},    {"wbsy6 rc", 1},   {"wbsy7 rc", 1},   {"rw20 rc", 1},
       {"rw21 rc", 1},    {"rw22 rc", 1},     {"rw23 rc", 1},    {"rw24 rc", 1},    {"rw25 rc", 1},
       {"rw26 rc", 1},    {"rw27 rc", 1},     {"ld_buff rc", 3}, {"issue_late rc", 1}, {"swr0 rc", 1},
       {"swr12 rc", 2},   {"aduse rc", 1}},
      {{"aduse6 rc", 1},  {"mluse rc", 1},    {"loguse rc", 1},  {"loguse5 rc", 1}, {"divuse rc", 1},
       {"mrbsy4 rc", 1},  {"mrbsy5 rc", 1},   {"mrbsy6 rc", 1},  {"mrbsy7 rc", 1},  {"vard0 rc", 1},
       {"vidbsy rc", 1},  {"vodbsy rc", 1},   {"sodbsy rc", 1},  {"vyitsum rc", 1}, {"vypxbb rc", 1},
       {"vhbfabr rc", 1}, {"vhbfaer rc", 1},  {"vhbfbjr rc", 1}, {"vhbfbkr rc", 1}, {"vhbflar rc", 1},
       {"vhcfgbr rc", 1}, {"vhcflbr rc", 1},  {"dr_path rc", 4}, {"decoder rc", 1}, {"type23 rc", 1},
       {"type3_1 rc", 1}, {"fix0 rc", 1},     {"fix1 rc", 1},    {"srb write", 1},  {"srb alu write", 1}},
      {{"v0b write", 1}, {"v0b alu write", 1}, {"vmb write", 1}, {"vmb alu write", 1}},
  };
  // The class number runs on across the three words while the bit position starts again at zero in
  // each. The words hold 27, 30 and 4 classes, which gives the total of 61 tested at the end.
  int id = 0;
  for (int word = 0; word < 3; word++) {
    int bit = 0;
    for (const auto& [name, units] : words[word]) {
      const RES_CLASS_REQ* resource = RES_Class(RES_CLASS(id++));
      // A counter must be able to hold its full number of units: one bit for 1, two bits for 2 or
      // 3, three bits for 4. With these widths the first word is filled exactly, so aduse lands in
      // bit 31.
      const int width = units == 1 ? 1 : units < 4 ? 2 : 3;
      EXPECT_EQ(resource->name, name);
      EXPECT_EQ(resource->units, units) << name;
      EXPECT_EQ(resource->word, word) << name;
      EXPECT_EQ(resource->first_bit, bit) << name;
      EXPECT_EQ(resource->mask, ((1u << width) - 1) << bit) << name;
      // The unit value is the lowest bit of the field, so subtracting it takes one unit and adding
      // it gives one back, without unpacking the word. This works only while no counter goes below
      // zero or above its field.
      EXPECT_EQ(resource->unit_value, 1u << bit) << name;
      bit += width;
    }
  }
  EXPECT_EQ(id, RC_COUNT);
  EXPECT_EQ(RC_COUNT, 61);
  EXPECT_EQ(RES_Class(RC_LD_PATH)->mask, 0xCu);
  EXPECT_EQ(RES_Class(RC_ADUSE)->unit_value, 0x80000000u);

  // Every cycle reads as all free after a reset, beyond the cycles it sets and beyond the static table too.
  RES_Process_Init();
  // A free cycle is simply every counter at its number of units. In the first word ld_path and
  // st_buff hold binary 10, which clears bits 2 and 4, and swr12 clears bit 29, giving 0xDFFFFFEB.
  // In the second, dr_path holds binary 100, which clears bits 22 and 23. The remaining seven
  // words of a cycle start at zero.
  const uint32_t initial[10] = {0xDFFFFFEB, 0xFF3FFFFF, 0x0000000F};
  // The highest cycle is read before the one just below it, so the last read goes back into a part
  // that the table has already been extended over. The pointer is fetched anew for each cycle and
  // not kept across the calls.
  for (int cycle : {0, 100, 101, 40961, 40960}) {
    const uint32_t* words = RES_Cycle_Words(cycle);
    EXPECT_TRUE(std::equal(words, words + 10, initial)) << cycle;
  }
  EXPECT_EQ(RES_Table_Capacity(), 45077);
}

TEST_F(MachineTest, RequestsAreSearchedAndUndoneStepByStep) {
  // Two paths followed by the issue slot, in one array: a count of 1 or 2 from the start selects
  // one or both paths, and paths + 2 selects the slot alone.
  const RES_CLASS_REQ* const paths[] = {RES_Class(RC_LD_PATH), RES_Class(RC_LD_PATH), RES_Class(RC_INSTR)};
  const resource_request both_paths = RES_One_Cycle(paths, 2), one_path = RES_One_Cycle(paths, 1),
                         instr = RES_One_Cycle(paths + 2, 1);
  // Relative to its start this request is empty for two cycles, takes both paths in the third and
  // the issue slot in the fourth. A start at cycle c thus touches only c + 2 and c + 3.
  const resource_request* const steps[] = {&RES_nothing, &RES_nothing, &both_paths, &instr};
  const resource_request late = RES_Sequence(steps, 4);

  // The counting test asks for both units, the presence test for one.
  RES_Book_Now(&one_path, 7);
  EXPECT_FALSE(RES_Fits(&both_paths, 7));
  EXPECT_TRUE(RES_Fits_Quick(&both_paths, 7));
  EXPECT_EQ(RES_Find_Start_Cycle(&both_paths, 7), 8);
  EXPECT_EQ(RES_Next_Free_Cycle(&instr, 7), 7);

  // A search answers the cycle of the first step, empty as it is.
  RES_Book_Now(&instr, 10);
  EXPECT_FALSE(RES_Fits_Request(&late, 7));
  EXPECT_EQ(RES_Find_Start_Cycle(&late, 7), 8);
  EXPECT_TRUE(RES_Fits_Without(7, &late, 10, &instr));

  // A booking takes nothing until it is committed, and a release gives back exactly what it took.
  uint32_t before[10];
  std::copy_n(RES_Cycle_Words(30), 10, before);
  RES_Begin();
  EXPECT_TRUE(RES_Book(&late, 27));
  EXPECT_TRUE(std::equal(before, before + 10, RES_Cycle_Words(30)));
  RES_Cancel();
  RES_Begin();
  EXPECT_TRUE(RES_Book(&late, 27));
  RES_Commit();
  EXPECT_FALSE(RES_Fits_Request(&instr, 30));
  RES_Release(27, &late);
  EXPECT_TRUE(std::equal(before, before + 10, RES_Cycle_Words(30)));

  // The two ways of having no resources are told apart in the text: a missing request prints as
  // nil, the empty one as an empty list.
  EXPECT_EQ(RES_Request_Dump(nullptr), "resource_request(nil)\n");
  EXPECT_EQ(RES_Request_Dump(&RES_nothing), "[]\n");
}

// Units taken after the last booked cycle are not looked for: the searches end there.
TEST_F(MachineTest, SequencesAreTestedOnlyUpToTheLastBookedCycle) {
  // The array holds one entry of each class, so classes + 1 with a count of 1 yields the path
  // alone. The request named three needs the issue slot in three consecutive cycles.
  const RES_CLASS_REQ* const classes[] = {RES_Class(RC_INSTR), RES_Class(RC_LD_PATH)};
  const resource_request instr = RES_One_Cycle(classes, 1), path = RES_One_Cycle(classes + 1, 1);
  const resource_request* const steps[] = {&instr, &instr, &instr};
  const resource_request three = RES_Sequence(steps, 3);
  RES_Reset();
  // This booking fixes cycle 6 as the last booked one. It takes a path, which the tested sequence
  // does not use, so the only conflict can come from the slot in the next cycle.
  RES_Book_Now(&path, 6);
  // RES_Book_Now takes its unit at once, and the cancel does not return it: the start at 6 below
  // still fails because of the slot in cycle 7. What the cancel does undo is how far the table
  // counts as booked.
  RES_Begin();
  RES_Book_Now(&instr, 7);
  RES_Cancel();
  // From 5 the third instruction falls into cycle 7, whose slot is taken, and both tests still
  // answer true. From 6 it is the second one that falls there, and the answer is false.
  // RES_Fits_Without finds the conflict from 5 as well, so the tests are not interchangeable near
  // the end of the bookings.
  EXPECT_TRUE(RES_Fits_Request(&three, 5));
  EXPECT_TRUE(RES_Fits_Request_Quick(&three, 5));
  EXPECT_FALSE(RES_Fits_Request(&three, 6));
  EXPECT_FALSE(RES_Fits_Without(5, &three, 6, &path));
}

// Growing the table to fewer cycles than are valid must not make the later ones fresh again: their bookings stay.
TEST_F(MachineTest, GrowingTheTableKeepsWhatIsBooked) {
  // RES_One_Cycle reads a list of class pointers, so the address of this single pointer serves as
  // a list of one. The variable has to stay in place for the call.
  const RES_CLASS_REQ* const instr = RES_Class(RC_INSTR);
  const resource_request one = RES_One_Cycle(&instr, 1);
  RES_Reset();
  RES_Book_Now(&one, 200);
  // The argument is below the cycle already booked. The slot in 200 must stay taken, and its
  // neighbour 201 must read as free, so that neither old bookings are lost nor new ones invented.
  RES_Grow_Table(150);
  EXPECT_FALSE(RES_Fits(&one, 200));
  EXPECT_TRUE(RES_Fits(&one, 201));
}

// Only the tests that give others' units back and the traced test know the beats; the others read them as counters
// over the first word, and a booking never takes a unit that its class lacks.
TEST_F(MachineTest, BeatsAndFullCountersTakeNothing) {
  // The five entries are cut into requests by offset and count: the two beats singly, both paths,
  // one path, and the issue slot.
  const RES_CLASS_REQ* const classes[] = {RES_Class(RC_EARLY_BEAT), RES_Class(RC_LATE_BEAT), RES_Class(RC_LD_PATH),
                                          RES_Class(RC_LD_PATH), RES_Class(RC_INSTR)};
  const resource_request early = RES_One_Cycle(classes, 1), late = RES_One_Cycle(classes + 1, 1),
                         paths = RES_One_Cycle(classes + 2, 2), path = RES_One_Cycle(classes + 2, 1),
                         instr = RES_One_Cycle(classes + 4, 1);
  // Negative numbers of units mark the two beats as conditions on the cycle and not as things that
  // can run out. Code that uses the unit count as a capacity has to treat them separately.
  EXPECT_EQ(RES_Class(RC_EARLY_BEAT)->units, -1);
  EXPECT_EQ(RES_Class(RC_LATE_BEAT)->units, -2);
  for (RES_CLASS beat : {RC_EARLY_BEAT, RC_LATE_BEAT}) {
    EXPECT_EQ(RES_Class(beat)->word, 0);
    EXPECT_EQ(RES_Class(beat)->mask, 0xFFFFFFFFu);
    EXPECT_EQ(RES_Class(beat)->unit_value, 1u);
  }
  // One odd and one even cycle are enough to see the rule. The plain tests accept the beats in
  // both; RES_Fits_Without takes the early beat only in even cycles and the late one only in odd
  // cycles. The null request means that nothing is given back, and the beat is tested all the
  // same.
  for (int cycle : {1, 2}) {
    EXPECT_TRUE(RES_Fits(&early, cycle)) << cycle;
    EXPECT_TRUE(RES_Fits_Quick(&late, cycle)) << cycle;
    EXPECT_EQ(RES_Next_Free_Cycle(&early, cycle), cycle);
    EXPECT_EQ(RES_Fits_Without(cycle, &early, 0, nullptr), cycle % 2 == 0) << cycle;
    EXPECT_EQ(RES_Fits_Without(cycle, &late, 0, nullptr), cycle % 2 == 1) << cycle;
  }

  uint32_t before[10];
  std::copy_n(RES_Cycle_Words(4), 10, before);
  // Booking a beat has to leave the words as they were. Its mask covers the whole first word with
  // a unit value of one, so a subtraction would take the unit of the instr class in bit 0.
  RES_Book_Now(&early, 4);
  EXPECT_TRUE(std::equal(before, before + 10, RES_Cycle_Words(4)));
  // Two paths booked where one is free take that one, and nothing of the store buffers above them.
  RES_Book_Now(&path, 4);
  // Only one path is left, so the request for two brings the counter from one to zero and stops.
  // The word has dropped by two unit values, 8 in total. Going further would borrow from st_buff,
  // whose field starts at the next bit.
  RES_Book_Now(&paths, 4);
  EXPECT_EQ(RES_Cycle_Words(4)[0], before[0] - 2 * RES_Class(RC_LD_PATH)->unit_value);
  // The three releases name five paths although only two were taken. The counter stops at its full
  // value of two instead of carrying into the field above, and the word equals the copy made at
  // the start.
  RES_Release(4, &paths);
  RES_Release(4, &path);
  RES_Release(4, &paths);
  EXPECT_TRUE(std::equal(before, before + 10, RES_Cycle_Words(4)));

  // A request carried in may begin before the trace: only its cycles from the first on are booked.
  const resource_request* const steps[] = {&instr, &instr};
  const resource_request two = RES_Sequence(steps, 2);
  // The first step would fall in cycle -1 and is dropped, the second takes the slot of cycle 0.
  // Cycle -1 itself always has room here, as the test right after the booking shows, so a caller
  // must not rely on it to detect conflicts before the trace.
  RES_Book_Now(&two, -1);
  EXPECT_TRUE(RES_Fits(&instr, -1));
  EXPECT_FALSE(RES_Fits(&instr, 0));
  EXPECT_TRUE(RES_Fits(&instr, 1));
}

// The traced booking marks each class by the weight of its unit under the column of its cycle.
TEST_F(MachineTest, TracedBookingsAndTheTableDump) {
  // The trace writes to a global stream. It is pointed at a temporary file for the duration of the
  // test and restored before the text is compared, so the restored stream is in place whatever the
  // comparison says.
  FILE* const saved = info_output_file;
  info_output_file = tmpfile();
  TSCG_Trace().TSCG_trace_number = 3;
  VN vn;
  vn.number = 7;
  const resource_request* adder = OC_Units(OC(ADD_SI64))[0]->resources;
  const RES_CLASS_REQ* const instr = RES_Class(RC_INSTR);
  const resource_request one = RES_One_Cycle(&instr, 1);
  RES_Begin();
  // The path is given with its directories, but the text shows only sched.cpp, so the output does
  // not depend on where the sources were built. Cycle 0 is free, and the booking is reported as ok
  // and then committed.
  EXPECT_TRUE(RES_Book_Traced(0, adder, &vn, "/src/sched.cpp", 12));
  RES_Commit();
  // The slot of cycle 3 is taken before the second traced booking asks for it. That booking fails,
  // reports the exhausted class, and leaves the cycle as it is; its marks begin at column 3
  // because that is its start cycle.
  RES_Book_Now(&one, 3);
  EXPECT_FALSE(RES_Book_Traced(3, &one, &vn, "sched.cpp", 14));
  // The dump has one column per unit, not per class: 34 in the first word, 33 in the second and 4
  // in the third make 71. The decoder therefore stands in column 34 + 22 + 4 = 60, and the first
  // unit of swr12 in column 31. Cycle 1, in which nothing is taken, is printed as well.
  RES_Dump_Table();

  std::string text(4096, '\0');
  // The stream was last written, so it must be repositioned before it is read. The string is then
  // cut to the number of bytes that were read; without that the unused zero bytes would take part
  // in the comparison.
  rewind(info_output_file);
  text.resize(fread(text.data(), 1, text.size(), info_output_file));
  fclose(info_output_file);
  info_output_file = saved;
  EXPECT_EQ(text,
            "\n\nTrace Number(3) Resource Request Information:\n"
            "0         10        20        30        40        50        60        70        80\n"
            "+---------+---------+---------+---------+---------+---------+---------+---------+\n"
            "I??X?#VN7: ok, Start Cycle = 0(sched.cpp:12)\n"
            "   IF#VN7: Resource Class Exhausted(sched.cpp:14)\n"
            "0\t*" + std::string(59, '.') + "*.*" + std::string(8, '.') + "\n"
            "1\t" + std::string(71, '.') + "\n"
            "2\t" + std::string(31, '.') + "*." + std::string(38, '.') + "\n"
            "3\t*" + std::string(70, '.') + "\n");
}

// What still runs at the end of a trace is gathered row by row into a sequence for the next one.
TEST_F(MachineTest, ASequenceIsBuiltRowByRow) {
  const RES_CLASS_REQ* const instr = RES_Class(RC_INSTR);
  const resource_request one = RES_One_Cycle(&instr, 1);
  // A sequence of no rows yields null and not an empty request, so the code that takes the result
  // must allow for a trace that leaves nothing running.
  RES_Seq_Begin(0);
  EXPECT_EQ(RES_Seq_End(), nullptr);

  // There is a single row, so the request added at row 1 lies outside and is dropped. The dump
  // shows one instr entry, and the length is 0 because the only step is also the last one.
  RES_Seq_Begin(1);
  RES_Seq_Add(&one, 0);
  RES_Seq_Add(&one, 1);
  resource_request* single = RES_Seq_End();
  EXPECT_EQ(single->kind, RES_SEQUENCE);
  EXPECT_EQ(RES_Get_Length(single), 0);
  EXPECT_EQ(RES_Request_Dump(single), "[ [ instr rc ] ]\n\n");
  // RES_Seq_End hands over a request that the caller has to give back with RES_Request_Free.
  RES_Request_Free(single);

  // Every row grows together once one is full.
  RES_Seq_Begin(4);
  // The adder starts at row 1, so its three steps land in rows 1, 2 and 3: the slot in row 1,
  // nothing in row 2, the write port in row 3. With the 40 single instructions in row 0 this gives
  // the 41 uses of instr counted below.
  RES_Seq_Add(OC_Units(OC(ADD_SI64))[0]->resources, 1);
  for (int i = 0; i < 40; i++) RES_Seq_Add(&one, 0);
  resource_request* built = RES_Seq_End();
  EXPECT_EQ(built->count, 4);
  EXPECT_EQ(RES_Get_Length(built), 3);
  EXPECT_EQ(RES_Step(built, 0)->count, 40);
  // A row starts with room for one entry and grows by 32 when full: 1, then 33, then 65. The 40
  // entries of row 0 need the second step, and the other rows have the same capacity although they
  // hold at most three entries.
  for (int row = 0; row < 4; row++) EXPECT_EQ(RES_Step(built, row)->capacity, 1 + 32 + 32) << row;
  EXPECT_EQ(RES_Count_Class_Uses(built, instr), 41);
  EXPECT_EQ(RES_Count_Class_Uses(built, RES_Class(RC_SWR12)), 1);
  EXPECT_TRUE(RES_Is_Empty_Step(RES_Step(built, 2)));
  RES_Request_Free(built);
}

TEST_F(MachineTest, LocationsAsText) {
  // The long form spells out the missing location, while the short form leaves it empty. Code that
  // prints the short form cannot tell a missing location from missing text.
  EXPECT_EQ(LOC_Format(LOC_NULL), "LOC_NULL");
  EXPECT_EQ(LOC_Format_Short(LOC_NULL), "");
  EXPECT_EQ(LOC_Format(LOC_Make_Register(REG_BANK_VECTOR, 5)), "$v0b.0 r5");
  EXPECT_EQ(LOC_Format_Short(LOC_Scalar(3)), "$s0.r3");
  // The inverted flag is a bit of the location word, so it takes part in the comparison: the two
  // locations differ even though they name the same register. The short text does not show the
  // flag, and equal texts therefore do not prove equal locations.
  const LOC inverted{LOC_Scalar(3).word | uint64_t(1) << LOC::INVERTED_SHIFT};
  EXPECT_TRUE(LOC_Equal(LOC_Scalar(3), LOC_Scalar(3)));
  EXPECT_FALSE(LOC_Equal(LOC_Scalar(3), inverted));
  EXPECT_EQ(LOC_Format_Short(inverted), "$s0.r3");
}

// The registers that no value may be given: each row a location, whether it is special and whether it is a fixed
// scalar, in a frame of the usual alignment and in a realigned one.
TEST_F(MachineTest, SpecialAndFixedRegistersAreWholeLocations) {
  // These locations are built by hand to differ from a plain register in one point: the inversion
  // flag for the mask, and a memory tag on an index equal to that of a special scalar register.
  // Neither may count as special, so the test has to compare the whole word and not just the
  // index.
  const LOC all_lanes = LOC_Make_Register(REG_BANK_MASK, 0), second_mask = LOC_Make_Register(REG_BANK_MASK, 1);
  const LOC inverted_lanes{all_lanes.word | uint64_t(1) << LOC::INVERTED_SHIFT};
  const LOC address_of_slot{uint64_t(REG_SL) << LOC::INDEX_SHIFT | LOC_TAG_MEMORY};
  // The two last columns apply once the frame is realigned. Only s18 changes between them: it is
  // an ordinary register at first and becomes special and fixed in a realigned frame, where it
  // keeps the caller's frame pointer. The pair that starts at 16 is special without being fixed.
  const struct {
    LOC loc;
    bool special, fixed, realigned_special, realigned_fixed;
  } rows[] = {
      {LOC_Scalar(7), false, false, false, false},
      {LOC_Scalar(8), true, true, true, true},
      {LOC_Scalar(10), true, false, true, false},
      {LOC_Scalar(11), true, true, true, true},
      {LOC_Scalar(13), true, false, true, false},
      {LOC_Scalar(17), true, true, true, true},
      {LOC_Scalar(18), false, false, true, true},
      {LOC_Make_Register(REG_BANK_SCALAR, 16, 2), true, false, true, false},
      {LOC_Make_Register(REG_BANK_VECTOR, 8), false, false, false, false},
      {all_lanes, true, false, true, false},
      {LOC_Register_Pair(all_lanes), true, false, true, false},
      {inverted_lanes, false, false, false, false},
      {LOC_NULL, false, false, false, false},
      // The address of a record, which may look like the index of a scalar register, names no register.
      {address_of_slot, false, false, false, false},
  };
  // The alignment is global, so it is saved here and written back after the loop; otherwise later
  // tests would see a realigned frame. The value 16 is used for the usual frame and 32 for the
  // realigned one.
  const int align = GLOB_auto_align;
  for (bool realigned : {false, true}) {
    GLOB_auto_align = realigned ? 32 : 16;
    for (const auto& row : rows) {
      EXPECT_EQ(LOC_Is_Special_Register(row.loc), realigned ? row.realigned_special : row.special)
          << LOC_Format(row.loc) << " " << realigned;
      EXPECT_EQ(LOC_Is_Fixed_Scalar_Register(row.loc), realigned ? row.realigned_fixed : row.fixed)
          << LOC_Format(row.loc) << " " << realigned;
    }
  }
  GLOB_auto_align = align;
  // The mask argument of the masked square root is kept only while that routine takes it in its own register.
  for (bool function : {false, true})
    for (bool own : {false, true}) {
      // Both options are varied, and only the combination in which both are set reserves the
      // second mask register. The scoped values go back at the end of each round. A pair that
      // begins at the same register is not reserved in any round.
      scoped_value by_function(P2OPT_vec_masked_sqrt_function, function), in_own(P3OPT_vec_masked_sqrt_vm1, own);
      EXPECT_EQ(LOC_Is_Special_Register(second_mask), function && own);
      EXPECT_FALSE(LOC_Is_Special_Register(LOC_Make_Register(REG_BANK_MASK, 1, 2)));
    }
  // Arguments come in 0 to 7 and the callee saves 18 to 33.
  EXPECT_TRUE(LOC_Is_Argument_Scalar(LOC_Scalar(7)));
  // The limits are tested from both sides. The two locations with index 1 and 20 would fall inside
  // the ranges by number, but their tags say that they are not registers, so the tag has to be
  // examined before the index.
  EXPECT_FALSE(LOC_Is_Argument_Scalar(LOC_Scalar(8)));
  EXPECT_FALSE(LOC_Is_Argument_Scalar(LOC{uint64_t(1) << LOC::INDEX_SHIFT | LOC_TAG_DELAYED}));
  EXPECT_FALSE(LOC_Is_Callee_Saved_Scalar(LOC{uint64_t(20) << LOC::INDEX_SHIFT | LOC_TAG_MEMORY}));
  EXPECT_FALSE(LOC_Is_Callee_Saved_Scalar(LOC_Scalar(17)));
  EXPECT_TRUE(LOC_Is_Callee_Saved_Scalar(LOC_Scalar(18)) && LOC_Is_Callee_Saved_Scalar(LOC_Scalar(33)));
}

// For the debugger. A bank's number follows its name without a label.
TEST_F(MachineTest, ElementsAsText) {
  const ME* scalars = ME_Bank(REG_BANK_SCALAR);
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  // A null element gives its own short text, without the closing line that the bank's text has.
  // The debugger can thus call this on any pointer it finds in a field.
  EXPECT_EQ(ME_Format(nullptr), "ME-------------------------start\nme is null\n");
  EXPECT_EQ(ME_Format(scalars),
            "ME-------------------------start\nname :$s0\nregbank_type: reginster_bank\ninputs :\n"
            "outpus :\nME---------------------------end\n");
  // The position found must equal the length of the heading, which means that the name, number and
  // kind follow it directly. The rest of a unit's text is long and is left out of the comparison.
  EXPECT_EQ(ME_Format(adder).find("name :" + std::string(adder->name) + "\nnumber: " + std::to_string(adder->number) +
                                  "\nregbank_type: functional_unit\n"),
            std::string("ME-------------------------start\n").size());
  const std::string port = MEPORT_Format(adder->ports[0]);
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix that does not scan the text. The same form is used for the outputs below.
  EXPECT_EQ(port.rfind("\nme_port ==============================start\n\nnumber: ", 0), 0u);
  // The text of a port contains the complete text of its owner, between the number and the operand
  // index. A change in the layout of ME_Format therefore shows up here as well.
  EXPECT_NE(port.find("\nme:\n" + ME_Format(adder) + "\noperand_index: 0\n"), std::string::npos);
  const std::string outputs = ME_Outputs_Format(scalars);
  EXPECT_EQ(outputs.rfind("ME_outputs------------------------start\n\nme_port ===", 0), 0u);
  const std::string end = "\nME_outputs--------------------------end\n";
  EXPECT_EQ(outputs.substr(outputs.size() - end.size()), end);
}

// The rows of the machine, compared one by one: names, kinds, latencies, the immediates' widths and the banks.
TEST_F(MachineTest, TheTableHasItsRowsInOrder) {
  // The position of a name is the number of its element. Other tests index the table directly,
  // with 3 for the signed adder, 27 for s_falu_f128, 123 for N32#1 and 124 for GC64#, so inserting
  // a row shifts those numbers too.
  const std::vector<std::string> names = {
      "$s", "$v", "$vm", "s_ialu_si64", "s_ialu_i64", "s_ialu_cmp_64", "s_ialu_shift_n32", "s_ialu_shift_n64",
      "s_ialu_logical_n64", "s_count", "s_ialu_cmov", "s_falu_fcmov", "s_ialu_max", "s_ialu_min", "s_falu_fmax",
      "s_falu_fmin", "s_ialu_comb", "s_ialu_gethi", "s_ialu_getlo", "s_store_spill_f128", "s_load_restore_f128",
      "s_falu_f64", "s_falu_mul_f64", "s_falu_div_f64", "s_falu_cmp_f64", "s_falu_flt_f64_si64", "s_falu_fix_si64_f64",
      "s_falu_f128", "s_falu_cmp_f128", "ibranch_64", "ibranchZero_64", "function call", "asm statement", "vob", "brv",
      "bswp", "function entry", "function return", "s_load", "s_store", "lea", "li", "s_falu_cnvt", "s_ialu_mpy",
      "s_ialu_div_64", "s_ialu_div_32", "v_vreduction", "v_vreduction_s", "v_badd", "v_badd_s", "v_blog", "v_blog_s",
      "v_vmrg", "v_pvmrg", "v_vshf", "v_shift", "v_shift_s", "v_shift_f128", "v_shift_f128_s", "v_fused", "v_fused_s",
      "v_uadd", "v_uadd_s", "v_vfsqrt", "v_vfsqrt_s", "v_vcount", "v_vcount_s", "v_vbrv", "v_vbrv_s", "v_vbrd",
      "v_vbrd_s", "v_vseq", "v_vseq_s", "v_vassign", "v_vmv", "v_vmv_s", "v_vld", "v_var_restore", "v_vst",
      "v_var_spill9", "v_vgt", "v_vsc", "v_vdivw", "v_vdivw_s", "v_vdivl", "v_vdivl_s", "v_vfdivs", "v_vfdivs_s",
      "v_vfdivd", "v_vfdivd_s", "v_vfia", "v_vfiam", "v_vfmk", "v_pvfmk", "v_mcomb", "v_mgethi", "v_mgetlo", "v_bmask",
      "v_umask", "v_vmcount", "v_vcp", "v_vex", "v_vex_s", "v_lvs", "v_lsv", "v_lvm", "v_svm", "v_vmr_restore",
      "v_vmr_spill", "v_lvl", "v_smvl", "v_lvix", "v_call", "v_vcnv", "v_vcnv_s", "v_vsfa", "v_vsfa_s", "v_pfchv", "$0",
      "SI7#", "UI7#", "UI6#", "N32#", "N32#1", "GC64#", "N64#", "UI5#", "I63#", "AUTO_SIZE#", "N128#"};
  // Only functional units have an entry here, so the index is the row less the three banks. The
  // generators have their own list, which starts at row 118.
  const std::vector<int> latencies = {
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 3, 2, 2, 16, 2, 2, 2, 5, 4, 1, 1, 1, 1, 0, 1, 1, 55, 47, 2,
      1, 0, 0, 3, 2, 17, 9, 4, 4, 4, 4, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 4, 5, 4, 5, 4, 5, 5, 5, 5, 2, 2, 2, 2, 2, 7, 7,
      2, 4, 0, 0, 57, 0, 83, 83, 83, 83, 83, 83, 83, 83, 273, 273, 3, 3, 3, 3, 3, 3, 3, 9, 40, 10, 10, 9, 4, 8, 15, 8,
      1, 0, 0, 0, 1, 5, 4, 4, 4, 2};
  const std::vector<int> generator_widths = {1, 7, 7, 6, 32, 32, 64, 64, 5, 63, 64, 128};
  ASSERT_EQ(names.size(), size_t(ME_COUNT));
  // The two lists and the banks must add up to the whole table. This is asserted before the loop
  // because it indexes the lists by differences of the row number.
  ASSERT_EQ(latencies.size() + generator_widths.size() + ME_BANK_COUNT, size_t(ME_COUNT));
  for (int row = 0; row < ME_COUNT; row++) {
    const ME& me = ME_Table()[row];
    EXPECT_EQ(me.name, names[row]);
    EXPECT_EQ(me.number, row);
    // The kinds form three unbroken ranges: banks in rows 0 to 2, units in rows 3 to 117,
    // generators from 118 on. The checks below rely on that when they subtract 3 or 118.
    EXPECT_EQ(me.type, row < 3 ? ME_REGISTER_BANK : row < 118 ? ME_FUNCTIONAL_UNIT : ME_CONSTANT_GENERATOR) << me.name;
    if (me.type == ME_FUNCTIONAL_UNIT) EXPECT_EQ(me.latency, latencies[row - 3]) << me.name;
    if (me.type == ME_CONSTANT_GENERATOR) EXPECT_EQ(me.width, generator_widths[row - 118]) << me.name;
    if (me.type != ME_FUNCTIONAL_UNIT) EXPECT_EQ(me.latency, 0) << me.name;
  }

  // The register bases follow one another: 64 scalar registers start at 0, the vector registers at
  // 64, and the mask registers at 128. A register number that runs over the banks is therefore
  // unique.
  const struct {
    int number, count, bits, base, order, fixed_limit;
    REG_BANK kind;
  } banks[] = {{0, 64, 64, 0, 2, 20, REG_BANK_SCALAR}, {1, 64, 64, 64, 1, 0, REG_BANK_VECTOR},
               {2, 16, 256, 128, 2, 0, REG_BANK_MASK}};
  for (const auto& row : banks) {
    const ME& bank = ME_Table()[row.number];
    EXPECT_EQ(std::tuple(bank.bank_number, bank.register_count, bank.width, bank.register_base, bank.bank_order,
                         bank.fixed_register_limit, bank.bank_kind),
              std::tuple(row.number, row.count, row.bits, row.base, row.order, row.fixed_limit, row.kind));
    // The banks' result ports carry the numbers 0 to 2, the same as the banks themselves. The
    // operand ports of the units continue after them, which is why the first port of the adder has
    // number 3.
    EXPECT_EQ(bank.ports[0]->number, row.number);
    EXPECT_EQ(bank.ports[0]->delay_class, row.number);
  }
  EXPECT_TRUE(ME_Count_Fixed_Registers(ME_Bank(REG_BANK_SCALAR)));
  EXPECT_FALSE(ME_Count_Fixed_Registers(ME_Bank(REG_BANK_VECTOR)));
  EXPECT_FALSE(ME_Count_Fixed_Registers(&ME_Table()[3]));

  // The scalar bank takes one or two registers' worth from itself, the vector bank only one.
  const ME *s = ME_Bank(REG_BANK_SCALAR), *v = ME_Bank(REG_BANK_VECTOR), *vm = ME_Bank(REG_BANK_MASK);
  EXPECT_EQ(std::vector<int>(s->result_widths.begin(), s->result_widths.end()), std::vector<int>({64, 128}));
  EXPECT_EQ(std::vector<int>(v->result_widths.begin(), v->result_widths.end()), std::vector<int>({64}));
  EXPECT_EQ(std::vector<int>(vm->result_widths.begin(), vm->result_widths.end()), std::vector<int>({256}));
  // The generators are collected in the order in which the port names them, duplicates included.
  // GC64# appears twice because it is named once for each of two paths, and removing one as
  // redundant would lose a path.
  std::vector<std::string> scalar_generators;
  for (const ME* supplier : s->ports[0]->suppliers)
    if (ME_Is_Constant_Generator(supplier)) scalar_generators.push_back(supplier->name);
  EXPECT_EQ(scalar_generators, std::vector<std::string>({"SI7#", "N32#1", "GC64#", "GC64#", "N64#"}));
  EXPECT_EQ(s->ports[0]->suppliers[0], s);
  EXPECT_EQ(s->ports[0]->suppliers[1], s);
  // Only the first port of a bank is read, as that is the one through which results enter. The
  // names are kept in their order, so the comparison also fixes the sequence in which the
  // suppliers are searched.
  auto suppliers = [](const ME* bank) {
    std::vector<std::string> names;
    for (const ME* supplier : bank->ports[0]->suppliers) names.push_back(supplier->name);
    return names;
  };
  // Every scalar unit and the vector units that leave a scalar; every vector unit that leaves a vector.
  std::vector<std::string> scalar_units(names.begin() + 3, names.begin() + 46);
  scalar_units.erase(std::find(scalar_units.begin(), scalar_units.end(), "vob"));
  std::vector<std::string> into_scalars = {"$s", "$s"};
  into_scalars.insert(into_scalars.end(), scalar_units.begin(), scalar_units.end());
  into_scalars.insert(into_scalars.end(), {"v_vmcount", "v_lvs", "v_svm", "v_smvl"});
  into_scalars.insert(into_scalars.end(), scalar_generators.begin(), scalar_generators.end());
  EXPECT_EQ(suppliers(s), into_scalars);
  EXPECT_EQ(suppliers(s).size(), 53u);
  EXPECT_EQ(suppliers(v), std::vector<std::string>(
                              {"$v",         "v_vreduction", "v_vreduction_s", "v_badd",     "v_badd_s",   "v_blog",
                               "v_blog_s",   "v_vmrg",       "v_pvmrg",        "v_vshf",     "v_shift",    "v_shift_s",
                               "v_shift_f128", "v_shift_f128_s", "v_fused",    "v_fused_s",  "v_uadd",     "v_uadd_s",
                               "v_vfsqrt",   "v_vfsqrt_s",   "v_vcount",       "v_vcount_s", "v_vbrv",     "v_vbrv_s",
                               "v_vbrd",     "v_vbrd_s",     "v_vseq",         "v_vseq_s",   "v_vassign",  "v_vmv",
                               "v_vmv_s",    "v_vld",        "v_var_restore",  "v_vgt",      "v_vdivw",    "v_vdivw_s",
                               "v_vdivl",    "v_vdivl_s",    "v_vfdivs",       "v_vfdivs_s", "v_vfdivd",   "v_vfdivd_s",
                               "v_vfia",     "v_vfiam",      "v_vcp",          "v_vex",      "v_vex_s",    "v_lsv",
                               "v_call",     "v_vcnv",       "v_vcnv_s",       "v_vsfa",     "v_vsfa_s"}));
  EXPECT_EQ(suppliers(v).size(), 53u);
  const std::vector<std::string> mask_suppliers = suppliers(vm);
  EXPECT_EQ(mask_suppliers, std::vector<std::string>({"$vm", "v_vfmk", "v_pvfmk", "v_mcomb", "v_mgethi", "v_mgetlo",
                                                      "v_bmask", "v_umask", "v_lvm", "v_vmr_restore"}));
}

// The register conventions of the three banks, row for row: the register table, then the argument, result, volatile,
// preserved and reserved registers.
TEST_F(MachineTest, TheBanksKeepTheRegisterConventions) {
  // Turns inclusive ranges into a set of bits, one per register: 0 to 7 gives 0xFF. The one is
  // widened to 64 bits before the shift, since registers up to 33 are needed and a shift of a
  // 32-bit value that far is undefined.
  auto of = [](std::initializer_list<std::pair<int, int>> ranges) {
    uint64_t bits = 0;
    for (auto [first, last] : ranges)
      for (int n = first; n <= last; n++) bits |= uint64_t(1) << n;
    return bits;
  };
  // The sets are not complements of each other. In the scalar bank 10, 12 and 13 are in none of
  // them, and the vector bank passes arguments in 0 to 3 while only 0 and 1 are listed as
  // volatile.
  const struct {
    REG_BANK bank;
    uint64_t table, arguments, results, volatiles, preserved, reserved;
  } rows[] = {
      {REG_BANK_SCALAR, of({{0, 7}}), of({{0, 7}}), of({{0, 7}}), of({{0, 7}}), of({{8, 9}, {11, 11}, {17, 33}}),
       of({{14, 16}})},
      {REG_BANK_VECTOR, of({{0, 3}}), of({{0, 3}}), of({{0, 1}}), of({{0, 1}}), 0, 0},
      {REG_BANK_MASK, 0, 0, 0, 0, 0, of({{0, 0}})},
  };
  for (const auto& row : rows) {
    const ME* bank = ME_Bank(row.bank);
    // The six sets are compared as one tuple. If one differs the message names the bank, and the
    // position in the tuple tells which set it is.
    EXPECT_EQ(std::tuple(ME_Get_Register_Table(bank), ME_Get_Argument_Registers(bank), ME_Get_Result_Registers(bank),
                         ME_Get_Volatile_Registers(bank), ME_Get_Preserved_Registers(bank), bank->reserved_registers),
              std::tuple(row.table, row.arguments, row.results, row.volatiles, row.preserved, row.reserved))
        << bank->name;
  }
}

// s_ialu_si64's two ports, its constants in the order they are tried, and its delay row into the scalar bank.
TEST_F(MachineTest, TheSignedAdderHasItsPortsAndDelays) {
  const ME* adder = &ME_Table()[3];
  const ME* s = ME_Bank(REG_BANK_SCALAR);
  // Works on the suppliers and on the generators alike, since both are lists of elements. It keeps
  // their order, because the first generator that accepts a constant is the one tried first.
  auto names = [](Span<ME* const> list) {
    std::vector<std::string> text;
    for (const ME* me : list) text.push_back(me->name);
    return text;
  };
  ASSERT_EQ(adder->ports.size(), 2);
  // Suppliers are connected directly, generators may need a register in between. The first operand
  // takes SI7# directly and the second GC64#, so the two ports are not interchangeable for a
  // constant operand.
  const struct {
    int number;
    std::vector<std::string> suppliers, generators;
  } ports[] = {{3, {"$s", "SI7#"}, {"SI7#", "N32#1", "GC64#", "N64#"}},
               {4, {"$s", "GC64#"}, {"N32#1", "GC64#", "SI7#", "N64#"}}};
  for (int i = 0; i < 2; i++) {
    const me_port* port = adder->ports[i];
    EXPECT_EQ(std::tuple(port->number, port->delay_class, port->path_class, port->operand_index, port->owner),
              std::tuple(ports[i].number, ports[i].number, ports[i].number, i, adder));
    EXPECT_EQ(names(port->suppliers), ports[i].suppliers);
    EXPECT_EQ(names(port->generators), ports[i].generators);
  }
  std::vector<int> row, widths;
  // The five widths are chosen to hit each width column once. An integer sum is at most 64 bits
  // wide, so the first two columns have a delay of one cycle and the wider ones have no path.
  for (int bits : {32, 64, 128, 256, 512}) row.push_back(ME_Port_Delay(adder, s->ports[0], bits));
  EXPECT_EQ(row, std::vector<int>({1, 1, NO_PATH, NO_PATH, NO_PATH}));
  // The delay table of an element begins with the row of port class 0, the scalar bank. Its first
  // five entries must agree with what the lookup returned, which ties the stored layout to the
  // query.
  EXPECT_EQ(std::vector<int>(adder->delays.begin(), adder->delays.begin() + 5), row);
  // Widths between the powers of two are rounded up to the next column: 100 bits counts as 128 and
  // is closed, 33 bits counts as 64 and is open.
  EXPECT_FALSE(ME_Port_Path_Open(adder, s->ports[0], 100));
  EXPECT_TRUE(ME_Port_Path_Open(adder, s->ports[0], 33));
  // The width columns: 0-32, 33-64, 65-128, 129-256, 257-512.
  for (int bits : {0, 32, 33, 64, 65, 128, 129, 256, 257, 512}) widths.push_back(ME_Width_Column(bits));
  EXPECT_EQ(widths, std::vector<int>({0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
  // A pair is made by the units of 128-bit operations.
  const ME* f128 = &ME_Table()[27];
  EXPECT_EQ(ME_Port_Delay(f128, s->ports[0], 128), 1);
}

}  // namespace

namespace {

// The routine writer reads an operation's text by its index long after the printer made it, so the table outlives
// routines: a routine's entries follow those of the one before.
TEST(MachineText, TheTextTableGrowsAcrossRoutines) {
  // These tests use no fixture, so the module and the routine are opened explicitly and the module
  // is closed at the end. An operation may only be made in between.
  MOP_Module_Begin();
  MOP_Routine_Begin();
  MOP* first = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tadds.l\t%s0,%s1,(63)0\n");
  MOP* empty = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "");
  // The views and the indexes are read out while the operations still exist. The next call to
  // MOP_Routine_Begin frees the operations, and going through the old pointers after it would read
  // released memory.
  const std::string_view first_text = MOP_Text(first), empty_text = MOP_Text(empty);
  const int first_index = first->text_index, empty_index = empty->text_index;
  MOP_Routine_Begin();  // which frees the operations, though not their texts
  // Enough texts are added to make the table grow while the two views are held. They must still
  // show the old text afterwards, so growth may not move the characters that were stored before.
  for (int i = 0; i < 100; i++) MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tnop\n");
  MOP* second = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tld\t%s2,8(,%s3)\n");
  // An empty text takes an entry of its own, right after the first. The last operation then
  // follows 1 empty and 100 nop entries, which puts it at first_index + 102, and the size is one
  // more than that index.
  EXPECT_EQ(empty_index, first_index + 1);
  EXPECT_EQ(second->text_index, first_index + 102);
  EXPECT_EQ(size_t(second->text_index) + 1, MOP_Text_Table_Size());
  EXPECT_EQ(empty_text, "");
  EXPECT_EQ(first_text, "\tadds.l\t%s0,%s1,(63)0\n");
  EXPECT_EQ(MOP_Text(second), "\tld\t%s2,8(,%s3)\n");
  MOP_Module_End();
}


// The complement of every conditional branch, against the pairs of its table: an involution over the integer blocks
// and the floating equality and relation blocks. A float's comparison with zero complements into the block that
// holds for a NaN, so that the inverted branch of x > 0 is taken for a NaN as the original is not.
TEST(MachineText, EveryBranchHasTheComplementOfItsCondition) {
  // The expected pairs are written with opcode numbers, independent of the function under test.
  // The numbers are positions in the opcode list, so inserting an opcode before a block means that
  // its number here has to move too.
  std::map<int, int> pairs;
  // Each pair is entered in both directions, so a complement that works only one way is found when
  // the loop reaches the other member.
  auto pair = [&](int a, int b) { pairs[a] = b, pairs[b] = a; };
  // In these blocks of six the first two are each other's complement, then the third and the
  // sixth, and the fourth and the fifth. For the block at 307 that is 307 with 308, 309 with 312,
  // and 310 with 311.
  for (int block : {307, 313}) pair(block, block + 1), pair(block + 2, block + 5), pair(block + 3, block + 4);
  for (int block : {355, 361, 367, 373}) pair(block, block + 1);
  // These blocks are mirrored instead: the first goes with the last and so on inwards, for example
  // 403 with 408 and 405 with 406. The groups of four and of eight below follow the same mirror
  // rule, 415 with 418 and 479 with 486.
  for (int block : {403, 409}) pair(block, block + 5), pair(block + 1, block + 4), pair(block + 2, block + 3);
  for (int block : {415, 423, 431, 439}) pair(block, block + 3), pair(block + 1, block + 2);
  for (int block : {479, 487})
    for (int i = 0; i < 4; i++) pair(block + i, block + 7 - i);
  // Only one direction is listed for the comparisons with zero, because the complement lies in
  // another block. It is given by mnemonic, so the test does not have to know the numbers of that
  // block.
  const std::map<int, const char*> with_nan = {
      {343, "brnenan.s"}, {344, "breqnan.s"}, {345, "brlenan.s"}, {346, "brltnan.s"}, {347, "brgenan.s"},
      {348, "brgtnan.s"}, {349, "brnenan.d"}, {350, "breqnan.d"}, {351, "brlenan.d"}, {352, "brltnan.d"},
      {353, "brgenan.d"}, {354, "brgtnan.d"}};
  for (int opcode = OC_NULL + 1; opcode < OPCODE_COUNT; opcode++) {
    if (!OC_Has_Mnemonic(OPCODE(opcode))) continue;
    const OPCODE complement = ASM_Complement_Branch_Opcode(OPCODE(opcode));
    if (const auto nan = with_nan.find(opcode); nan != with_nan.end()) {
      EXPECT_STREQ(opcode_mnemonic(complement), nan->second) << opcode;
      continue;
    }
    // An opcode that is in neither table must come back unchanged. This covers the many operations
    // that are not conditional branches, so a caller can pass any opcode with a mnemonic.
    const auto expected = pairs.find(opcode);
    EXPECT_EQ(int(complement), expected == pairs.end() ? opcode : expected->second) << OC_Name(OPCODE(opcode));
  }
}

}  // namespace

namespace {

// A routine with one block and a base pointer, on which machine operations can be made. The base
// fixture is set up first and torn down last, so the module is closed while the routine still
// exists.
class MachineOperations : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    Machine_Model_Select(1, 1);
    MOP_Module_Begin();
    MOP_Routine_Begin();
    block = new_bblock();
    base = temp(DTYPE_P64, "base");
  }
  void TearDown() override {
    MOP_Module_End();
    RoutineTest::TearDown();
  }

  // The helpers append a real statement to the block and return it. The tests need it because the
  // constructors take the kind and, if none is given, the opcode from the statement.
  STAT* load(operation_word word) { return append(block, OPER_New_Load(word, temp(), address())); }
  STAT* store(operation_word word) { return append(block, OPER_New_Store(word, temp(), address())); }
  // The address has a variable, a base, a displacement and an index, the last two being constant
  // zeros. The operand test further down depends on that: its index slot holds a constant and no
  // register.
  memory_address address() { return memory_address(variable(DTYPE_SI64), base).displaced(number(0)).indexed(number(0)); }

  // Returns the first opcode whose mnemonic matches, since several opcodes may share one. Opcodes
  // without a mnemonic are passed over before the text is asked for, and OC_NULL reports that
  // nothing matched.
  static OPCODE named(std::string_view mnemonic) {
    for (int opcode = 1; opcode < OPCODE_COUNT; opcode++)
      if (OC_Has_Mnemonic(OPCODE(opcode)) && opcode_mnemonic(OPCODE(opcode)) == mnemonic) return OPCODE(opcode);
    return OC_NULL;
  }

  BBLOCK* block = nullptr;
  VALUE* base = nullptr;
  operand_record* const none = OPERAND_NONE;
};

TEST_F(MachineOperations, KindsComeFromTheConstructorOrTheStatementsProperties) {
  STAT* loads = load({OP_LD2, TC_SI64});
  STAT* stores = store({OP_ST2, TC_SI64});
  // The same scalar constructor gives three different kinds here. The statement decides: a load or
  // a store gives the matching kind, and a null statement gives an ordinary operation.
  EXPECT_EQ(MOP_Make_Scalar(OC_NULL, none, none, none, loads, false, 0, false)->kind, MOP_LOAD);
  EXPECT_EQ(MOP_Make_Scalar(OC_NULL, none, none, none, stores, false, 0, false)->kind, MOP_STORE);
  EXPECT_EQ(MOP_Make_Scalar(OC(VADD_SI64), none, none, none, nullptr, false, 0, false)->kind, MOP_NORMAL);
  const mop_vector_fields fields;
  // The opcode passed is an addition in all these calls, yet the kind follows the statement. The
  // vector constructors map a load and a store to the vector kinds, so the kind cannot be read off
  // the opcode.
  EXPECT_EQ(MOP_Make_Vector(OC(VADD_SI64), none, none, none, loads, false, 0, false, none, fields)->kind, MOP_VLOAD);
  EXPECT_EQ(MOP_Make_Vector_Wide(OC(VADD_SI64), none, none, none, stores, false, 0, false, none, none, fields)->kind,
            MOP_VSTORE);
  EXPECT_EQ(MOP_Make_Vector(OC(VADD_SI64), none, none, none, nullptr, false, 0, false, none, fields)->kind,
            MOP_VNORMAL);

  using maker = MOP* (*)(OPCODE, operand_record*, operand_record*, operand_record*, STAT*);
  // These constructors have one signature and a kind of their own. Each is given the load
  // statement on purpose: if it took the kind from the statement as the scalar constructor does,
  // the result would be MOP_LOAD.
  const std::pair<maker, MOP_KIND> fixed[] = {
      {MOP_Make_Shift, MOP_SHIFT},     {MOP_Make_Call, MOP_CALL},       {MOP_Make_Save, MOP_SAVE},
      {MOP_Make_Optimize_Save, MOP_OPTIMIZE_SAVE}, {MOP_Make_Restore, MOP_RESTORE},
      {MOP_Make_Optimize_Restore, MOP_OPTIMIZE_RESTORE}, {MOP_Make_Return, MOP_RETURN}};
  for (const auto& [make, kind] : fixed) EXPECT_EQ(make(OC(VADD_SI64), none, none, none, loads)->kind, kind);
  // Copies, loads and stores made without a statement exist for code that has no source statement
  // behind it. A reader of the record must therefore expect a null statement.
  EXPECT_EQ(MOP_Make_Copy(OC(VADD_SI64), none, none, none)->stat, nullptr);
  EXPECT_EQ(MOP_Make_Load(OC(VADD_SI64), none, none, none)->kind, MOP_LOAD);
  EXPECT_EQ(MOP_Make_Store(OC(VADD_SI64), none, none, none)->kind, MOP_STORE);

  // A fresh record: the slots past the third are empty, and it counts as an ordinary instruction.
  MOP* mop = MOP_Make_If(OC(VADD_SI64), none, none, none, nullptr, true, 0.5);
  EXPECT_EQ(mop->kind, MOP_IF);
  EXPECT_TRUE(mop->branch_hint);
  EXPECT_EQ(mop->operand[3], OPERAND_NONE);
  EXPECT_EQ(mop->vector_word, -1);
  EXPECT_EQ(mop->traffic_class, TRAFFIC_NONE);
  EXPECT_EQ(mop->opcode, OC(VADD_SI64));
  // With OC_NULL the opcode is derived from the operation of the statement. An opcode that is
  // given takes precedence, as the operation made just before shows.
  EXPECT_EQ(MOP_Make_Scalar(OC_NULL, none, none, none, loads, false, 0, false)->opcode, OC_Number(*loads->oper));
}

TEST_F(MachineOperations, ADismissableRequestTakesTheLoadThatCannotTrap) {
  const OPCODE plain = OC(LD2_ND_SI64), dismissable = OC(LD2_DISM_SI64);
  EXPECT_EQ(MOP_Dismissable_Opcode(plain), dismissable);
  // An opcode that has no such variant is returned as it is, so the mapping may be applied without
  // asking first whether it is a load.
  EXPECT_EQ(MOP_Dismissable_Opcode(OC(VADD_SI64)), OC(VADD_SI64));
  // The second argument asks for the variant that cannot trap. Without a statement the request
  // alone decides; with one, the properties of the statement are looked at too, as the two cases
  // below show.
  EXPECT_EQ(MOP_New(nullptr, true, false, MOP_LOAD, plain, none, none, none)->opcode, dismissable);
  EXPECT_EQ(MOP_New(nullptr, false, false, MOP_LOAD, plain, none, none, none)->opcode, plain);
  // The statement's own load already cannot trap: the opcode given stays.
  STAT* dism = load(operation_word{OP_LD2, TC_SI64}.with_dismissable(true));
  EXPECT_EQ(MOP_New(dism, true, false, MOP_LOAD, plain, none, none, none)->opcode, plain);
  // The counterpart of the case above: the statement's load may still trap, so the request is
  // honoured and the opcode replaced.
  STAT* nd = load({OP_LD2, TC_SI64});
  EXPECT_EQ(MOP_New(nd, true, false, MOP_LOAD, plain, none, none, none)->opcode, dismissable);
}

TEST_F(MachineOperations, MachineType1MarksItsOpcodesAndPacksStores) {
  // The opcode is looked up by mnemonic and asserted, since OC_NULL would make the constructor
  // take its opcode from the statement, and there is none. Before the machine type is changed its
  // first attribute is zero.
  const OPCODE fadd = named("fadd.s");
  ASSERT_NE(fadd, OC_NULL);
  EXPECT_EQ(MOP_Make_Scalar(fadd, none, none, none, nullptr, false, 0, false)->attribute[0], 0);
  // The store class and two attributes are set and the rest stays at the defaults. Attributes 3
  // and 5 must arrive in their own places with 4 still zero, which would show a shift by one.
  mop_vector_fields packed;
  packed.vector_class = MOP_VCLASS_STORE;
  packed.attribute3 = 9;
  packed.attribute5 = 5;
  MOP* before = MOP_Make_Vector(OC(VADD_SI64), none, none, none, nullptr, false, 0, false, none, packed);
  EXPECT_TRUE(before->store_packing);
  EXPECT_EQ(before->packing_mode, 0);
  EXPECT_EQ(before->attribute[3], 9);
  EXPECT_EQ(before->attribute[4], 0);
  EXPECT_EQ(before->attribute[5], 5);

  // From here to the end of the test another machine type is in force, restored by the scope. The
  // scalar and the branch constructor now mark the opcode, but the vector shift does not, although
  // it is given the same one.
  scoped_value type(GLOB_machine_type, GLOB_MACHINE_TYPE_CORVALE_1);
  EXPECT_EQ(MOP_Make_Scalar(fadd, none, none, none, nullptr, false, 0, false)->attribute[0], 1);
  EXPECT_EQ(MOP_Make_If(fadd, none, none, none, nullptr, false, 0)->attribute[0], 1);
  EXPECT_EQ(MOP_Make_Vector_Shift(fadd, none, none, none, nullptr, none, packed)->attribute[0], 0);
  EXPECT_EQ(MOP_Make_Vector(OC(VADD_SI64), none, none, none, nullptr, false, 0, false, none, packed)->packing_mode, 0);
  // Changing the machine type alone left the packing mode at zero; it becomes one when this option
  // is set as well. The copy takes the mode without being marked as a packed store, and the gather
  // gets neither.
  scoped_value mode(P3OPT_mcu_packing_mode, 1);
  EXPECT_EQ(MOP_Make_Vector(OC(VADD_SI64), none, none, none, nullptr, false, 0, false, none, packed)->packing_mode, 1);
  MOP* copy = MOP_Make_Vector_Copy(OC(VADD_SI64), none, none, none, packed);
  EXPECT_FALSE(copy->store_packing);
  EXPECT_EQ(copy->packing_mode, 1);
  packed.vector_class = MOP_VCLASS_GATHER;
  MOP* gather = MOP_Make_Vector(OC(VADD_SI64), none, none, none, nullptr, false, 0, false, none, packed);
  EXPECT_FALSE(gather->store_packing);
  EXPECT_EQ(gather->packing_mode, 0);
}

TEST_F(MachineOperations, TextOfTheFrameSavesIsMadeLater) {
  // A frame save is made before it is known which registers have to be saved, so its text is empty
  // at this point and is produced when the routine is written.
  MOP* save = MOP_Make_Optimize_Save(OC(VADD_SI64), none, none, none, nullptr);
  MOP* slot = MOP_New(MOP_PSEUDO_SLOT, OC_NULL, nullptr, "\tnop\n");
  EXPECT_EQ(MOP_Text(save), "");
  EXPECT_EQ(MOP_Format(slot), "slot");
  EXPECT_EQ(MOP_Format(nullptr), "nil");
}

// The frame's size decides the stack-pointer set-up and whether the stack limit is checked; beyond 2 GiB the size no
// longer fits one displacement.
TEST_F(MachineOperations, TheFrameTextsFollowTheFramesSize) {
  // A displacement is a signed 32-bit number, so -2147483648 is the last size that one instruction
  // can handle. The cases at 2 GiB and 16 bytes above lie on either side of that limit.
  const uint64_t TWO_GIB = uint64_t(1) << 31;
  MOP* set_up = MOP_New_Without_Text(MOP_SET_STACK_SIZE, OC(LEA), nullptr);
  MOP* end = MOP_New_Without_Text(MOP_END_OF_PROLOGUE, OC_NULL, nullptr);
  // The label contains the number of the routine in the module, so that the labels of several
  // routines in one assembler file stay distinct. The expected text has to be built from the
  // current count.
  const int routine = PHASE2_module_routine_count;
  const std::string label = ".L_" + std::to_string(routine) + ".EoP";
  const std::string check = "\tbrge.l.t\t%sp,%sl," + label + "\n\tld\t%s61,0x18(,%tp)\n\tor\t%s62,0,%s0\n" +
                            "\tlea\t%s63,0x13b\n\tshm.l\t%s63,0x0(%s61)\n\tshm.l\t%sl,0x8(%s61)\n" +
                            "\tshm.l\t%sp,0x10(%s61)\n\tmonc\n\tor\t%s0,0,%s62\n" + label + ":\n";
  // Beyond the limit the negated size is split. For 0x123456789 it is 0xfffffffedcba9877; the low
  // half has its top bit set and is sign-extended when added, which subtracts one from the high
  // half. The high half is therefore written as 0xffffffff instead of 0xfffffffe. For 2 GiB plus
  // 16 the low half is positive and the high half needs no correction.
  const struct {
    uint64_t size;
    std::string set_up;
  } cases[] = {
      {0, ""},
      {16, "\tlea     %sp,-16(,%fp)\n"},
      {TWO_GIB, "\tlea     %sp,-2147483648(,%fp)\n"},
      {TWO_GIB + 16,
       "\tlea.sl\t%s13,0xffffffff(,%fp)\n\tlea\t%sp,0x7ffffff0(,%s13)\t# 0xffffffff7ffffff0 2147483664 Bytes\n"},
      {uint64_t(0x123456789),
       "\tlea.sl\t%s13,0xffffffff(,%fp)\n\tlea\t%sp,0xdcba9877(,%s13)\t# 0xfffffffedcba9877 4886718345 Bytes\n"},
  };
  for (const auto& each : cases) {
    CG_Routine().frame_sizes.total = each.size;
    // The used registers are cleared for every size, or marks from an earlier case would count for
    // this one. A frame of size zero emits neither the set-up nor the check, and so must not mark
    // s61 and s63.
    cg_scalar_registers_used().reset();
    EXPECT_EQ(EMIT_Mop_Text(set_up), each.set_up) << each.size;
    EXPECT_EQ(EMIT_Mop_Text(end), (each.size ? check : "") + "# End of prologue codes\n") << each.size;
    EXPECT_EQ(cg_scalar_registers_used()[61] && cg_scalar_registers_used()[63], each.size != 0) << each.size;
  }
  // The frame sizes belong to the routine state and not to this test, so they are put back to
  // zero.
  CG_Routine().frame_sizes = {};
}

// Only the preserved registers that the code uses are saved; a realigned frame also keeps the caller's frame pointer in
// s18, and its epilogue takes it back before the loads.
TEST_F(MachineOperations, TheCalleeSavesAreTheUsedPreservedRegisters) {
  MOP* save = MOP_New_Without_Text(MOP_OPTIMIZE_SAVE, OC(ST2_I64), nullptr);
  MOP* restore = MOP_New_Without_Text(MOP_OPTIMIZE_RESTORE, OC(LD2_ND_I64), nullptr);
  const int align = GLOB_auto_align;
  // Registers 5 and 34 lie outside the range of 18 to 33 and must be left out although they are
  // marked as used. The slots are 8 bytes apart starting with s18 at 48, so s19 goes to 56 and s33
  // to 48 + 15 * 8 = 168.
  CG_Routine().callee_saved_used.reset().set(5).set(19).set(33).set(34);
  EXPECT_EQ(EMIT_Mop_Text(save), "\tst\t%s19,56(,%fp)\n\tst\t%s33,168(,%fp)\n");
  EXPECT_EQ(EMIT_Mop_Text(restore), "# Start of epilogue codes\n\tld\t%s19,56(,%fp)\n\tld\t%s33,168(,%fp)\n");
  GLOB_auto_align = 32;
  // No register is marked now, and s18 is saved nevertheless because the realigned frame uses it.
  // In the epilogue the copy to the frame pointer has to come first: the load that follows
  // overwrites s18 with the caller's value.
  CG_Routine().callee_saved_used.reset();
  EXPECT_EQ(EMIT_Mop_Text(save), "\tst\t%s18,48(,%fp)\n");
  EXPECT_EQ(EMIT_Mop_Text(restore), "# Start of epilogue codes\n\tor\t%fp,0,%s18\n\tld\t%s18,48(,%fp)\n");
  GLOB_auto_align = align;
}

TEST_F(MachineOperations, RegisterOperandsComeFromTheirBanksTables) {
  MOP_Process_Begin();
  // The highest register of the mask bank and of the vector bank is used, 15 and 63, to reach the
  // end of their tables. The comparison is by pointer: one register has one shared record, so
  // records can be compared without looking inside.
  const operand_record* mask = LOC_Register_Operand(LOC_Make_Register(REG_BANK_MASK, 15));
  EXPECT_EQ(mask->kind, OPERAND_MASK_REGISTER);
  EXPECT_EQ(mask->number, 15);
  EXPECT_EQ(mask, Mask_Bank_Register_Operand(15));
  const operand_record* vector = LOC_Register_Operand(LOC_Make_Register(REG_BANK_VECTOR, 63));
  EXPECT_EQ(vector->kind, OPERAND_VECTOR_REGISTER);
  EXPECT_EQ(vector, Vector_Bank_Register_Operand(63));
  const operand_record* scalar = LOC_Register_Operand(LOC_Scalar(7));
  EXPECT_EQ(scalar->kind, OPERAND_SCALAR_REGISTER);
  EXPECT_STREQ(scalar->bank_name, ME_Get_Name(ME_Bank(REG_BANK_SCALAR)));
  // A reference record points to the register record instead of copying it. For the fixed
  // registers the numbers tested run from -64 to 127, so the table behind them has to be addressed
  // with an offset.
  EXPECT_EQ(Operand_Register_Record(scalar)->kind, OPERAND_REGISTER_REFERENCE);
  EXPECT_EQ(Operand_Register_Record(scalar)->referent, scalar);
  EXPECT_EQ(Operand_Register_Record(Fixed_Register_Operand(-64))->referent, Fixed_Register_Operand(-64));
  EXPECT_EQ(Fixed_Register_Operand(127)->number, 127);
  EXPECT_EQ(Register_One_Operand(), Fixed_Register_Operand(1));
  EXPECT_EQ(Register_Operand_Record(1, 63)->bank, 1);
  EXPECT_EQ(Register_Operand_Record(1, 63)->number, 63);

  // Missing parts become the shared placeholder records and not null pointers. Code that walks a
  // compound operand can follow its parts without testing each one.
  operand_record* copy = VN_Copy_Operand_Record(nullptr, nullptr, nullptr);
  EXPECT_EQ(copy->kind, OPERAND_COMPOUND);
  EXPECT_EQ(copy->first, OPERAND_NONE);
  EXPECT_EQ(copy->second, OPERAND_NONE);
  EXPECT_EQ(copy->value, OPERAND_NO_VALUE);
  // The list of banks for a value without a register begins with the null that ends it, whatever
  // the type. A loop over the list then simply does nothing.
  for (DTYPE dtype : {DTYPE_SI64, DTYPE_I64, DTYPE_P64, DTYPE_F64})
    EXPECT_EQ(Value_Register_Banks(temp(dtype))[0], nullptr);
  MOP_Process_End();
}

// A store's records name the register that it stores and its address from the frame; a register source names its
// register, a constant generator's the shared record, and anything else none.
TEST_F(MachineOperations, PrintersRecordTheirResultSourcesAndAddress) {
  // The order follows the dependencies: the process-wide records and scheduler state come first,
  // then the tables of the routine, then those of the trace. Nodes can be allocated only after
  // that.
  MOP_Process_Begin();
  SCH_Process_Init();
  DAG_Routine_Tables();
  VN_Routine_Init();
  VN_Trace_Init();
  trace_stat stored;
  stored.stat = store({OP_ST2, TC_SI64});
  VN* vn = VN_Allocate(VN_OPERATION, 4);
  vn->trace_stat = &stored;
  std::map<slot_id, VN*> by_slot;
  // One source node is made for each operand slot of the store. The stored value is placed in s4
  // and the base in s9, while constants get a generator instead of a location. The differing
  // registers show whether a record was taken from the wrong slot.
  for (const slot_operand& operand : VN_Slot_Operands(stored.stat->oper)) {
    VN* source = VN_Allocate(VN_DEF, 0);
    source->value = operand.value;
    if (operand.slot == SLOT_src1) source->location = LOC_Scalar(4);
    if (operand.slot == SLOT_base) source->location = LOC_Scalar(9);
    if (VALUE_Is_Const(operand.value)) source->me = ME_Constant_Generators()[0];
    by_slot[operand.slot] = source;
    // The reader link is what connects the store to its sources. The functions below are given
    // only the store and have to find the stored value and the address through it.
    VN_Add_Reader(source, vn);
  }
  // Indexing the map with a missing slot would insert a null node, so the three slots used below
  // are asserted first.
  ASSERT_TRUE(by_slot.count(SLOT_src1) && by_slot.count(SLOT_base) && by_slot.count(SLOT_index));

  // A store produces no value, so its result record is the register that it writes to memory, here
  // s4.
  EXPECT_EQ(VN_Result_Operand(vn), Scalar_Bank_Register_Operand(4));
  const operand_record* address = VN_Address_Operand(vn);
  EXPECT_EQ(address->kind, OPERAND_COMPOUND);
  // The index is a constant and has no register, so the shared record stands in the first place.
  // The constant itself is not lost: it is kept as the value of the compound record.
  EXPECT_EQ(address->first, Register_One_Operand());
  EXPECT_EQ(address->second, Scalar_Bank_Register_Operand(9));
  EXPECT_EQ(address->value, by_slot[SLOT_index]->value);

  EXPECT_EQ(VN_Source_Operand(by_slot[SLOT_base], 1), Scalar_Bank_Register_Operand(9));
  EXPECT_EQ(VN_Source_Operand(by_slot[SLOT_index], 1), Register_One_Operand());
  // This node has a value but neither a location nor an element, as before register assignment. It
  // gives the empty record both as a source and as a result, the same as a null node.
  VN* unplaced = VN_Allocate(VN_DEF, 0);
  unplaced->value = temp();
  EXPECT_EQ(VN_Source_Operand(unplaced, 0), OPERAND_NONE);
  EXPECT_EQ(VN_Source_Operand(nullptr, 0), OPERAND_NONE);
  EXPECT_EQ(VN_Result_Operand(unplaced), OPERAND_NONE);

  // MOP_Set_Operands returns the operation it was given, so it can be wrapped around the
  // constructor. The three records then sit in slots 0 to 2 in the order of the arguments.
  MOP* mop = MOP_Set_Operands(MOP_New(MOP_STORE, OC_NULL, stored.stat, "\tst\n"), VN_Result_Operand(vn),
                              VN_Address_Operand(vn), OPERAND_NONE);
  EXPECT_EQ(MOP_Get_Operand(mop, 0), Scalar_Bank_Register_Operand(4));
  EXPECT_EQ(MOP_Get_Operand(mop, 1)->kind, OPERAND_COMPOUND);
  EXPECT_EQ(MOP_Get_Operand(mop, 2), OPERAND_NONE);
  // The trace tables are closed before the pools are released, as closing them after that could
  // touch memory that has been given back.
  VN_Routine_Fini();
  pool_release(P3MEM_Scheduler_Pool);
  pool_release(P3MEM_Work_Pool);
}

}  // namespace

// A value of up to 64 bits in a scalar or vector register reaches every operand port of every unit directly: a
// reader never needs a copy of a register value, and so never a load issued again in its place. Should a port ever
// need a bank on the way, the routing of readers starts to copy and re-issue for it.
TEST_F(MachineTest, EveryUnitPortIsReachedStraightFromTheDataBanks) {
  for (REG_BANK kind : {REG_BANK_SCALAR, REG_BANK_VECTOR}) {
    const ME* bank = ME_Bank(kind);
    for (int i = 0; i < ME_COUNT; i++) {
      const ME& unit = ME_Table()[i];
      // Only operands of units are covered. The port of a bank accepts just the suppliers it
      // names, and the vector bank, for one, does not name $s.
      if (unit.type != ME_FUNCTIONAL_UNIT) continue;
      for (const me_port* port : unit.ports)
        for (int bits : {32, 64}) EXPECT_TRUE(ME_Port_Path_Open(bank, port, bits)) << bank->name << " " << unit.name;
    }
  }
}
// An element feeds the ports that name it among their suppliers, in the order of their numbers, once per naming. A
// path into a bank takes what the bank's registers or the copy's printer can hold; into a unit, any width.
TEST_F(MachineTest, OutputsAreThePortsThatNameTheElement) {
  for (int number = 0; number < ME_COUNT; number++) {
    const ME& me = ME_Table()[number];
    // The expected list is derived from the suppliers, so the test proves that the two directions
    // of the table agree. There is no break after a match: a port that names the element twice
    // must appear twice.
    std::vector<const me_port*> expected;
    for (int other = 0; other < ME_COUNT; other++)
      for (const me_port* port : ME_Table()[other].ports)
        for (const ME* supplier : port->suppliers)
          if (supplier == &me) expected.push_back(port);
    // The table is walked by element, while the outputs are ordered by port number. Entries with
    // the same number come from one port named several times, and their order among themselves
    // makes no difference.
    std::sort(expected.begin(), expected.end(), [](auto* a, auto* b) { return a->number < b->number; });
    EXPECT_EQ(std::vector<const me_port*>(me.outputs.begin(), me.outputs.end()), expected) << me.name;
    // The widths run parallel to the outputs, so the sizes are asserted before one index is used
    // for both.
    ASSERT_EQ(me.output_widths.size(), me.outputs.size());
    for (int i = 0; i < int(me.outputs.size()); i++)
      if (!ME_Is_Bank(me.outputs[i]->owner)) EXPECT_EQ(me.output_widths[i], NO_WIDTH_LIMIT) << me.name;
  }
  const ME *s = ME_Bank(REG_BANK_SCALAR), *adder = &ME_Table()[3], *n32 = &ME_Table()[123];
  const auto widths = [](const ME* me) { return std::vector<int>(me->output_widths.begin(), me->output_widths.end()); };
  // The first two outputs of the scalar bank are its own port, named once for a single register
  // and once for a pair. This is the origin of the limits 64 and 128.
  const std::vector<int> into_scalars = widths(s);
  EXPECT_EQ(std::vector<int>(into_scalars.begin(), into_scalars.begin() + 2), std::vector<int>({64, 128}));
  EXPECT_EQ(widths(adder), std::vector<int>({64}));
  EXPECT_EQ(widths(n32), std::vector<int>({32}));
  // The copy request books one instruction; a unit's own result and a read from a register book nothing.
  EXPECT_EQ(ME_Find_Port_Resource(s, s->ports[0], 128), ME_Find_Port_Resource(n32, s->ports[0], 32));
  EXPECT_EQ(RES_Get_Length(ME_Find_Port_Resource(s, s->ports[0], 64)), ME_WRITE_DELAY);
  // Null and the empty request mean different things. The 32-bit generator cannot supply 64 bits,
  // so there is no path and the result is null; for the adder the path exists and needs no further
  // resources.
  EXPECT_EQ(ME_Find_Port_Resource(n32, s->ports[0], 64), nullptr);
  EXPECT_EQ(ME_Find_Port_Resource(adder, s->ports[0], 64), &RES_nothing);
  EXPECT_EQ(ME_Find_Port_Resource(s, adder->ports[0], 512), &RES_nothing);
  // The outputs that carry a copy's printer.
  std::map<std::string, int> converters;
  for (int number = 0; number < ME_COUNT; number++)
    for (me_printer printer : ME_Table()[number].output_converters)
      if (printer) converters[ME_Table()[number].name]++;
  EXPECT_EQ(converters, (std::map<std::string, int>{
                            {"$s", 2}, {"$v", 1}, {"$vm", 1}, {"SI7#", 1}, {"N32#1", 1}, {"GC64#", 2}, {"N64#", 1}}));
}

namespace {

// A constant generator reaches a bank only through a result port wide enough for its immediates, of a bank that has
// registers; a port's suppliers are read up to the element itself, passing over banks without registers.
TEST_F(MachineTest, GeneratorsReachBanksThroughWideEnoughPorts) {
  // The variants are copies of the scalar bank that differ only in their number of registers.
  // Working on copies leaves the real table as it is for other tests.
  ME* s = ME_Bank(REG_BANK_SCALAR);
  ME empty = *s;
  empty.register_count = 0;
  ME single = *s;
  single.register_count = 1;
  ME* const banks[] = {&empty, s};
  // Each width belongs to the bank at the same position, the first of which has no registers. With
  // 64-bit immediates, 32 and 64 succeeds through the real bank, while 64 and 32 fails because the
  // wide port leads to the bank without registers.
  const struct {
    std::vector<int> widths;
    bool reaches;
  } cases[] = {{{32, 32}, false}, {{32, 64}, true}, {{64, 32}, false}, {{}, false}};
  for (const auto& c : cases) {
    ME generator = ME_Table()[124];  // "GC64#", of 64-bit immediates
    // The length is taken from the widths, so the two lists stay parallel, and the empty case
    // gives a generator with no bank at all.
    generator.result_banks = Span<ME* const>(banks, c.widths.size());
    generator.result_widths = c.widths;
    EXPECT_EQ(ME_Can_Reach_Register_Bank(&generator), c.reaches) << c.widths.size();
  }
  // A bank with registers counts as reaching one by itself. The adder does not, even though its
  // result goes to the scalar bank: the question is answered for generators and banks only.
  EXPECT_TRUE(ME_Can_Reach_Register_Bank(s));
  EXPECT_FALSE(ME_Can_Reach_Register_Bank(&ME_Table()[3]));

  // The search passes over the empty bank and then meets the bank with one register before it gets
  // to the scalar bank, so the answer is false. With the scalar bank alone it is true, and with
  // the empty bank alone the list ends without finding it.
  ME* const suppliers[] = {&empty, &single, s};
  me_port port = *s->ports[0];
  port.suppliers = Span<ME* const>(suppliers, 3);
  EXPECT_FALSE(ME_Port_Holds_Only_Bank(s, &port));
  port.suppliers = Span<ME* const>(suppliers + 2, 1);
  EXPECT_TRUE(ME_Port_Holds_Only_Bank(s, &port));
  port.suppliers = Span<ME* const>(suppliers, 1);
  EXPECT_FALSE(ME_Port_Holds_Only_Bank(s, &port));
  // A unit is not stopped by a single-register bank on the way.
  ME* const unit = &ME_Table()[3];
  // The same single-register bank stood in the way of the scalar bank above. For a unit the search
  // goes on past it and finds the unit, so the answer depends on the kind of element asked for.
  ME* const through[] = {&single, unit};
  port.suppliers = Span<ME* const>(through, 2);
  EXPECT_TRUE(ME_Port_Holds_Only_Bank(unit, &port));
}

}  // namespace
