// The operations that the register copies and the spills of pairs make: their texts, their cycles, and the opcode and
// records by which the listings and the trace writer know them.

#include <array>
#include <string>
#include <string_view>

#include "codegen/asmwriter/printers.h"
#include "codegen/machine/me.h"
#include "codegen/machine/mop.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/spill_slots.h"
#include "codegen/valuenodes/vn.h"
#include "dag_fixture.h"
#include "symtab/var.h"
#include "util/scoped_value.h"
#include "util/text.h"

namespace {

class CopyPrinters : public SchedulerTest {
 protected:
  static constexpr int CYCLES = 8, FIRST = 2, FINAL = 4;

  void SetUp() override {
    SchedulerTest::SetUp();
    MOP_Process_Begin();
    MOP_Module_Begin();
    VN_Routine_Init();
    VN_Trace_Init();
    slots = pool_new_array<SCHED_SLOT>(P3MEM_Scheduler_Pool, CYCLES);
    SCHED_slots = slots;
    SCHED_slot_count = CYCLES;
  }

  void TearDown() override {
    SCHED_slots = nullptr;
    SCHED_slot_count = 0;
    MOP_Module_End();
    SchedulerTest::TearDown();
  }

  // A copy from `from` to `to`, scheduled from FIRST to FINAL.
  static VN* copy(LOC to, LOC from) {
    VN* source = VN_Allocate(VN_DEF, 0);
    source->value = temp();
    source->location = from;
    source->me = LOC_Bank(from);
    VN* vn = VN_Allocate(VN_COPY, 1);
    vn->value = source->value;
    vn->location = to;
    vn->me = LOC_Bank(to);
    VN_Add_Operand(vn, source);
    vn->scheduled_cycle = FIRST;
    vn->final_cycle = FINAL;
    return vn;
  }

  // The operation that the node's printer entered in the cycle, or null.
  const MOP* at(const VN* vn, int cycle) const {
    const SCHED_SLOT& slot = slots[cycle];
    for (int i = 0; i < slot.count; i++)
      if (slot.items[i] == vn && slot.mops[i] != nop_mop) return slot.mops[i];
    return nullptr;
  }

  // The node's operations at FIRST and at `next`, which hold these texts.
  std::array<const MOP*, 2> two_operations(const VN* vn, int next, std::string_view first_text,
                                           std::string_view second_text) const {
    const std::array<const MOP*, 2> mops = {at(vn, FIRST), at(vn, next)};
    EXPECT_TRUE(mops[0] && mops[1]);
    if (mops[0]) EXPECT_EQ(MOP_Text(mops[0]), first_text);
    if (mops[1]) EXPECT_EQ(MOP_Text(mops[1]), second_text);
    return mops;
  }

  static const operand_record* record_of(LOC loc) { return LOC_Register_Operand(loc); }

  SCHED_SLOT* slots = nullptr;
};

TEST_F(CopyPrinters, RegisterCopiesAreOrsOfTheirRegisters) {
  VN* single = copy(LOC_Scalar(7), LOC_Scalar(5));
  ASM_Print_Scalar_Copy(single);
  const MOP* mop = at(single, FIRST);
  ASSERT_TRUE(mop);
  EXPECT_EQ(MOP_Text(mop), "\tor\t%s7,0,%s5\n");
  EXPECT_EQ(MOP_Get_Opcode(mop), OC(BANDOR_OR_NN));
  EXPECT_EQ(mop->operand[0], record_of(LOC_Scalar(7)));
  EXPECT_EQ(mop->operand[1], Fixed_Register_Operand(0));
  EXPECT_EQ(mop->operand[2], record_of(LOC_Scalar(5)));
  // The scheduler made it: a transfer between scalar registers.
  EXPECT_EQ(MOP_Get_Traffic_Class(mop), TRAFFIC_SCALAR_TRANSFER);

  // A pair in two operations, the first registers' at the first cycle and the second registers' from the next on.
  VN* pair = copy(LOC_Make_Register(REG_BANK_SCALAR, 6, 2), LOC_Make_Register(REG_BANK_SCALAR, 4, 2));
  ASM_Print_Scalar_Pair_Copy(pair);
  const auto [first, second] = two_operations(pair, FIRST + 1, "\tor\t%s6,0,%s4\n", "\tor\t%s7,0,%s5\n");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(MOP_Get_Last_Cycle(second), FINAL);
  for (const MOP* each : {first, second}) {
    EXPECT_EQ(MOP_Get_Opcode(each), OC(BANDOR_OR_NN));
    EXPECT_EQ(each->operand[1], Fixed_Register_Operand(0));
  }
  EXPECT_EQ(first->operand[0], Scalar_Bank_Register_Operand(6));
  EXPECT_EQ(second->operand[2], Scalar_Bank_Register_Operand(5));
}

TEST_F(CopyPrinters, VectorAndMaskCopiesNameTheirSources) {
  TEMP* lanes = temp();
  lanes->vector_reg = true;
  VN* vector = copy(LOC_Make_Register(REG_BANK_VECTOR, 3), LOC_Make_Register(REG_BANK_VECTOR, 2));
  vector->value = vector->operands[0]->value = lanes;
  ASM_Print_Vector_Copy(vector);
  const MOP* mop = at(vector, FIRST);
  ASSERT_TRUE(mop);
  EXPECT_EQ(MOP_Text(mop), "\tvor\t%v3,(0)1,%v2\n");
  EXPECT_EQ(MOP_Get_Opcode(mop), OC(VBOR));
  EXPECT_EQ(mop->operand[1], Fixed_Register_Operand(0));
  EXPECT_EQ(mop->operand[2], record_of(LOC_Make_Register(REG_BANK_VECTOR, 2)));

  const LOC from = LOC_Make_Register(REG_BANK_MASK, 2, 2);
  VN* masks = copy(LOC_Make_Register(REG_BANK_MASK, 4, 2), from);
  ASM_Print_Mask_Copy(masks);
  mop = at(masks, FIRST);
  ASSERT_TRUE(mop);
  EXPECT_EQ(MOP_Text(mop), "\torm\t%vm4,%vm2,%vm2\n\torm\t%vm5,%vm3,%vm3\n");
  EXPECT_EQ(MOP_Get_Opcode(mop), OC(MOR));
  EXPECT_EQ(mop->operand[1], record_of(from));
  EXPECT_EQ(mop->operand[2], record_of(from));
}

// A pair's slot holds the first register at +8 and the second at +0. The spill writes both lines in its first
// operation and leaves the second one's text empty; the restore writes one line each.
TEST_F(CopyPrinters, PairsSpillAndRestoreWordByWord) {
  memory_location slot;
  slot.slot = VAR_Create_Scalar("slot", 16, -48, 16, 0, DTYPE_F128);
  const LOC memory = MEMLOC_Tag(&slot), pair = LOC_Make_Register(REG_BANK_SCALAR, 4, 2);

  VN* spill = copy(memory, pair);
  ASM_Print_F128_Store_Spill(spill);
  const auto [stored, empty] =
      two_operations(spill, FIRST + 2, "\tst\t%s4,-48(8,%fp)\t# spill\n\tst\t%s5,-48(0,%fp)\t# spill\n", "");
  ASSERT_TRUE(stored && empty);
  EXPECT_EQ(MOP_Get_Last_Cycle(stored), FIRST + 1);
  EXPECT_EQ(MOP_Get_Opcode(stored), OC(ST2_F128));
  // The loop listing does not count it.
  for (const MOP* each : {stored, empty}) EXPECT_EQ(MOP_Get_Traffic_Class(each), TRAFFIC_NONE);

  VN* restore = copy(pair, memory);
  ASM_Print_F128_Load_Restore(restore);
  const auto [first, second] =
      two_operations(restore, FIRST + 1, "\tld\t%s4,-48(8,%fp)\t# restore\n", "\tld\t%s5,-48(0,%fp)\t# restore\n");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(MOP_Get_Last_Cycle(first), FIRST);
  for (const MOP* each : {first, second}) {
    EXPECT_EQ(MOP_Get_Opcode(each), OC(LD2_ND_F128));
    EXPECT_EQ(MOP_Get_Traffic_Class(each), TRAFFIC_SCALAR_RESTORE);
  }
}

// A vector restore that sets a length of its own puts that in an operation at its first cycle, which the listing counts
// with the restore, and the lanes in the next; both name the value, but only the lanes may go with a useless restore.
TEST_F(CopyPrinters, AVectorRestoreSetsItsLengthApart) {
  TEMP* lanes = temp();
  lanes->vector_reg = true;
  memory_location slot;
  slot.slot = VAR_Create_Scalar("slot", 8, -64, 8, 0, DTYPE_F64);
  VN* restore = copy(LOC_Make_Register(REG_BANK_VECTOR, 3), MEMLOC_Tag(&slot));
  restore->value = restore->operands[0]->value = lanes;
  VN* length = VN_Allocate(VN_DEF, 0);
  length->value = temp();
  length->location = LOC_Scalar(20);
  restore->need_lvl = true;
  restore->vl_containing_vn = length;
  ASM_Print_Vector_Mask_Spill_Restore(restore);

  const MOP *address = at(restore, FIRST), *data = at(restore, FIRST + 1);
  ASSERT_TRUE(address && data);
  EXPECT_EQ(MOP_Text(address), "\tlvl\t%s20\n");
  EXPECT_EQ(MOP_Text(data), "\tlea\t%s13,-64(,%fp)\t# restore\n\tvld\t%v3,8,%s13 \t# restore\n");
  EXPECT_EQ(MOP_Get_Opcode(address), OC(LEA));
  EXPECT_EQ(MOP_Get_Opcode(data), OC(VLD_C_I64));
  for (const MOP* each : {address, data}) {
    EXPECT_EQ(MOP_Get_Traffic_Class(each), TRAFFIC_VECTOR_RESTORE);
    EXPECT_EQ(each->value, lanes);
  }
  EXPECT_FALSE(address->is_restore);
  EXPECT_TRUE(data->is_restore);
  EXPECT_EQ(DAG_Record_Get_Memory_Op_Count(DAG_Record_Of_Value(lanes)), 1);
}

// The full length that a restore sets stays when the trace writer leaves out the restore as useless, unless the next
// node that needs a length sets its own: only then does it go with the lanes.
TEST_F(CopyPrinters, AFullLengthGoesWithARestoreOnlyWhereNothingCountsOnIt) {
  TEMP* lanes = temp();
  lanes->vector_reg = true;
  memory_location slot;
  slot.slot = VAR_Create_Scalar("slot", 8, -64, 8, 0, DTYPE_F64);
  const std::string full = "\tsmvl\t%s13\n\tlvl\t%s13\n",
                    lanes_text = "\tlea\t%s13,-64(,%fp)\t# restore\n\tvld\t%v3,8,%s13 \t# restore\n";
  auto restore_of = [&] {
    VN* restore = copy(LOC_Make_Register(REG_BANK_VECTOR, 3), MEMLOC_Tag(&slot));
    restore->value = restore->operands[0]->value = lanes;
    restore->need_lvl = restore->need_maxvl = true;
    return restore;
  };

  VN* counted_on = restore_of();
  ASM_Print_Vector_Mask_Spill_Restore(counted_on);
  const MOP *length = at(counted_on, FIRST), *data = at(counted_on, FIRST + 1);
  ASSERT_TRUE(length && data);
  EXPECT_EQ(MOP_Text(length), full);
  EXPECT_FALSE(length->is_restore);
  EXPECT_EQ(MOP_Text(data), lanes_text);

  VN* replaced = restore_of();
  VN* next = VN_Allocate(VN_OPERATION, 0);
  next->need_lvl = true;
  replaced->vl_user = next;
  ASM_Print_Vector_Mask_Spill_Restore(replaced);
  data = at(replaced, FIRST);
  ASSERT_TRUE(data);
  EXPECT_EQ(MOP_Text(data), full + lanes_text);
  EXPECT_TRUE(data->is_restore);
}

// A constant comes from its generator: a small one by "or" with the constant and all bits clear.
TEST_F(CopyPrinters, ASmallConstantIsAnOrWithNoBits) {
  const ME* small = nullptr;
  for (int number = 0; number < ME_COUNT; number++)
    if (ME_Table()[number].name == std::string_view("SI7#")) small = &ME_Table()[number];
  ASSERT_TRUE(small);
  VN* vn = copy(LOC_Scalar(2), LOC_NULL);
  VN* constant = vn->operands[0];
  constant->value = number(-3);
  constant->me = const_cast<ME*>(small);
  ASM_Print_Load_Small_Immediate(vn);
  const MOP* mop = at(vn, FIRST);
  ASSERT_TRUE(mop);
  EXPECT_EQ(MOP_Text(mop), "\tor\t%s2,-3,(0)1\n");
  EXPECT_EQ(MOP_Get_Opcode(mop), OC(BANDOR_OR_NN));
  EXPECT_EQ(mop->operand[1], Register_One_Operand());
  constexpr int ONES_FORM = 1;
  EXPECT_EQ(mop->operand[2], Register_Operand_Record(ONES_FORM, 0));
}

// A pair of masks moves word by word through %s13: the first register's words from the slot's offset, the second's
// 32 bytes on.
TEST_F(CopyPrinters, MasksAreRestoredWordByWord) {
  TEMP* bits = temp();
  bits->mask_reg = true;
  memory_location slot;
  slot.slot = VAR_Create_Scalar("slot", 64, -32, 8, 0, DTYPE_I64);
  VN* restore = copy(LOC_Make_Register(REG_BANK_MASK, 2, 2), MEMLOC_Tag(&slot));
  restore->value = restore->operands[0]->value = bits;
  ASM_Print_Vector_Mask_Spill_Restore(restore);
  const MOP* mop = at(restore, FIRST);
  ASSERT_TRUE(mop);
  std::string expected;
  for (int part = 0; part < 2; part++)
    for (int word = 0; word < 4; word++)
      expected += format_text("\tld\t%%s13,%d(%d,%%fp)\t# restore\n\tlvm\t%%vm%d,%d,%%s13\n", -32 + 32 * part, 8 * word,
                              2 + part, word);
  EXPECT_EQ(MOP_Text(mop), expected);
  EXPECT_EQ(MOP_Get_Opcode(mop), OC(LD2_ND_I64));
  EXPECT_EQ(MOP_Get_Traffic_Class(mop), TRAFFIC_SCALAR_RESTORE);
  EXPECT_TRUE(mop->is_restore);
}

// The vector barrier is "svob" by its own opcode, whatever the statement it stands for, and never has a comment.
TEST_F(CopyPrinters, TheBarrierIsSvobAlone) {
  scoped_value cycle(P3OPT_cycle, true);
  VN* vob = VN_Allocate(VN_OPERATION, 0);
  vob->scheduled_cycle = FIRST;
  vob->final_cycle = FINAL;
  ASM_Print_Vob(vob);
  const MOP* mop = at(vob, FIRST);
  ASSERT_TRUE(mop);
  EXPECT_EQ(MOP_Text(mop), "\tsvob\n");
  EXPECT_EQ(MOP_Get_Opcode(mop), OC(SVOB));
  EXPECT_EQ(MOP_Get_Vector_Class(mop), MOP_VCLASS_VOB);
  EXPECT_EQ(MOP_Get_Last_Cycle(mop), FINAL);
}

}  // namespace
