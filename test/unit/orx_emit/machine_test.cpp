#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/printers.h"
#include "codegen/machine/loc.h"
#include "codegen/machine/mop.h"
#include "codegen/machine/resources.h"
#include "codegen/valuenodes/vn.h"
#include "const/const.h"
#include "../routine_fixture.h"

namespace {

class MachineTest : public testing::Test {
  void SetUp() override {
    Machine_Model_Select(1, 1);
    RES_Reset();
  }
};

// The order of the text is the order of issue only if no two instructions share a cycle.
TEST_F(MachineTest, EveryInstructionHasAUnitThatBooksItsCycle) {
  for (int number = OC_NULL + 1; number < OPCODE_COUNT; number++) {
    const OPCODE opcode = OPCODE(number);
    if (OC_Has_Mnemonic(opcode)) {
      EXPECT_FALSE(OC_Units(opcode).empty()) << OC_Name(opcode);
    }
    for (const ME* unit : OC_Units(opcode)) EXPECT_EQ(unit->resources->steps[0][0], RES_Class(RC_INSTR)) << unit->name;
  }
}

TEST_F(MachineTest, AConstantThatAPortCannotTakeGoesThroughARegister) {
  ME* scalars = ME_Bank(REG_BANK_SCALAR);
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  const ME* small = adder->ports[0]->generators[0];
  EXPECT_STREQ(small->name, "SI7#");
  EXPECT_TRUE(ME_Port_Path_Open(small, adder->ports[0], 64));
  EXPECT_EQ(ME_Port_Path_Step(small, adder->ports[1], 64), scalars);
  EXPECT_EQ(ME_Port_Delay(adder, ME_Bank(REG_BANK_VECTOR)->ports[0], 64), NO_PATH);
  EXPECT_EQ(ME_Find_Port_Resource(scalars, scalars->ports[0], 256), nullptr);
  EXPECT_EQ(RES_Request_Dump(adder->resources), "[ [ instr rc, decoder rc, type3_1 rc ],\n  [],\n  [ swr12 rc ] ]\n\n");
}

const ME* generator_named(const char* name) {
  for (const ME* generator : ME_Constant_Generators())
    if (std::string_view(generator->name) == name) return generator;
  return nullptr;
}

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
    VN vn;
    vn.value = CONST_Int(c.dtype, c.value);
    const ME* generator = generator_named(c.generator);
    ASSERT_NE(generator, nullptr) << c.generator;
    EXPECT_EQ(ME_Accepts(generator, &vn), c.accepted) << c.generator << " " << c.value << " " << DTYPE_Width(c.dtype);
  }
  VN constant;
  constant.value = CONST_Int(DTYPE_SI64, 5);
  EXPECT_EQ(VN_Get_Value_Kind(&constant), VALUE_CONST);
  EXPECT_TRUE(ME_Accepts(ME_Bank(REG_BANK_SCALAR), &constant));
  EXPECT_FALSE(ME_Accepts(ME_Bank(REG_BANK_VECTOR), &constant));
  VN negative_zero;
  negative_zero.value = CONST_Float(DTYPE_F64, -0.0);
  EXPECT_FALSE(ME_Accepts(generator_named("$0"), &negative_zero));
}

TEST_F(MachineTest, TheDefaultPortIsTheThirdOrOfFourTheFourth) {
  const auto named = [](std::string_view name) {
    for (int number = 0; number < ME_COUNT; number++)
      if (ME_Table()[number].name == name) return &ME_Table()[number];
    return static_cast<ME*>(nullptr);
  };
  const ME *call = named("function call"), *vector_call = named("v_call"), *adder = named("s_ialu_si64");
  ASSERT_TRUE(call && vector_call && adder);
  ASSERT_EQ(call->ports.size(), 3u);
  ASSERT_EQ(vector_call->ports.size(), 4u);
  EXPECT_EQ(ME_Default_Port(call), call->ports[2]);
  EXPECT_EQ(ME_Default_Port(vector_call), vector_call->ports[3]);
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
  const ME *scalars = ME_Bank(REG_BANK_SCALAR), *vectors = ME_Bank(REG_BANK_VECTOR), *masks = ME_Bank(REG_BANK_MASK);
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
  for (const auto& row : rows) {
    const ME* source = named(row.source);
    ASSERT_TRUE(source) << row.source;
    EXPECT_EQ(ME_Match_Port(row.bank, source, row.bits), row.printer) << row.source << " " << row.bits;
  }
}

// A unit's own request books the write port of its result, in its last cycle; the path into the bank books it no
// second time.
TEST_F(MachineTest, AResultTakesItsWritePortInTheLastCycleOfItsUnit) {
  const ME* divider = OC_Units(OC(FDIV_F64))[0];
  const me_port* scalars = ME_Bank(REG_BANK_SCALAR)->ports[0];
  ASSERT_EQ(RES_Get_Length(divider->resources), 17);
  EXPECT_EQ(RES_Count_Class_Uses(divider->resources, RES_Class(RC_SWR12)), 1);
  const resource_step last = divider->resources->steps.back();
  EXPECT_EQ(std::count(last.begin(), last.end(), RES_Class(RC_SWR12)), 1);
  EXPECT_EQ(ME_Find_Port_Resource(divider, scalars, 64), &RES_nothing);
}

TEST_F(MachineTest, BookingsCountUnits) {
  EXPECT_EQ(RES_Class(RC_DR_PATH)->mask, 0x01c00000u);
  const RES_CLASS_REQ* const paths[] = {RES_Class(RC_LD_PATH), RES_Class(RC_LD_PATH)};
  const resource_step steps[] = {{paths, 1}, {}, {paths, 2}};
  const resource_request one{{steps, 1}}, two_later{{steps + 1, 2}};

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
  EXPECT_EQ(RES_Find_Start_Cycle(&two_later, 50000), 50001);
  RES_Release(50000, &two_later);
  EXPECT_TRUE(RES_Fits_Request(&two_later, 50000));
}

TEST_F(MachineTest, LocationsAsText) {
  EXPECT_EQ(LOC_Format(LOC_NULL), "LOC_NULL");
  EXPECT_EQ(LOC_Format_Short(LOC_NULL), "");
  EXPECT_EQ(LOC_Format(LOC_Make_Register(REG_BANK_VECTOR, 5)), "$v0b.0 r5");
  EXPECT_EQ(LOC_Format_Short(LOC_Scalar(3)), "$s0.r3");
}

// For the debugger. A bank's number follows its name without a label.
TEST_F(MachineTest, ElementsAsText) {
  const ME* scalars = ME_Bank(REG_BANK_SCALAR);
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  EXPECT_EQ(ME_Format(nullptr), "ME-------------------------start\nme is null\n");
  EXPECT_EQ(ME_Format(scalars),
            "ME-------------------------start\nname :$s0\nregbank_type: reginster_bank\ninputs :\n"
            "outpus :\nME---------------------------end\n");
  EXPECT_EQ(ME_Format(adder).find("name :" + std::string(adder->name) + "\nnumber: " + std::to_string(adder->number) +
                                  "\nregbank_type: functional_unit\n"),
            std::string("ME-------------------------start\n").size());
  const std::string port = MEPORT_Format(adder->ports[0]);
  EXPECT_EQ(port.rfind("\nme_port ==============================start\n\nnumber: ", 0), 0u);
  EXPECT_NE(port.find("\nme:\n" + ME_Format(adder) + "\noperand_index: 0\n"), std::string::npos);
  const std::string outputs = ME_Outputs_Format(scalars);
  EXPECT_EQ(outputs.rfind("ME_outputs------------------------start\n\nme_port ===", 0), 0u);
  const std::string end = "\nME_outputs--------------------------end\n";
  EXPECT_EQ(outputs.substr(outputs.size() - end.size()), end);
}

}  // namespace

namespace {

// The routine writer reads an operation's text by its index long after the printer made it, so the table outlives
// routines: a routine's entries follow those of the one before.
TEST(MachineText, TheTextTableGrowsAcrossRoutines) {
  MOP_Module_Begin();
  MOP_Routine_Begin();
  MOP* first = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tadds.l\t%s0,%s1,(63)0\n");
  MOP* empty = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "");
  const std::string_view first_text = MOP_Text(first), empty_text = MOP_Text(empty);
  const int first_index = first->text_index, empty_index = empty->text_index;
  MOP_Routine_Begin();  // which frees the operations, though not their texts
  for (int i = 0; i < 100; i++) MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tnop\n");
  MOP* second = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tld\t%s2,8(,%s3)\n");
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
  std::map<int, int> pairs;
  auto pair = [&](int a, int b) { pairs[a] = b, pairs[b] = a; };
  for (int block : {307, 313}) pair(block, block + 1), pair(block + 2, block + 5), pair(block + 3, block + 4);
  for (int block : {355, 361, 367, 373}) pair(block, block + 1);
  for (int block : {403, 409}) pair(block, block + 5), pair(block + 1, block + 4), pair(block + 2, block + 3);
  for (int block : {415, 423, 431, 439}) pair(block, block + 3), pair(block + 1, block + 2);
  for (int block : {479, 487})
    for (int i = 0; i < 4; i++) pair(block + i, block + 7 - i);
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
    const auto expected = pairs.find(opcode);
    EXPECT_EQ(int(complement), expected == pairs.end() ? opcode : expected->second) << OC_Name(OPCODE(opcode));
  }
}

}  // namespace
