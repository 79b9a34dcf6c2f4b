// Parts of the scheduler that stand on their own: the orders of its registers, the vector length in force.

#include <gtest/gtest.h>

#include <string>

#include "../opcode_bases.h"
#include "../routine_fixture.h"
#include "codegen/machine/me_services.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/scheduler/scheduler.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "symtab/routine_state.h"
#include "util/scoped_value.h"

namespace {

class SchedulerParts : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    Machine_Model_Select(1, 1);
    DAG_Build_Reserved_Register_Sets();
  }

  static void start_trace() {
    SCH_Process_Init();
    VN_Routine_Init();
    SCH_Routine_Init();
    VN_Trace_Init();
    SCH_Trace_Init();
  }

  // A trace of an empty routine, with the register state ready for a value to be placed.
  static void begin_scheduling() {
    DAG_Routine_Tables();
    start_trace();
    DAG_Trace_Init();
    REG_Schedule_Begin(nullptr);
  }

  // The trace of the tests that place nodes by hand.
  trace_dag empty_dag;
  sch_context placing{empty_dag, {}};

  static void end_routine() {
    VN_Routine_Fini();
    pool_release(P3MEM_Scheduler_Pool);
  }

  static std::vector<int> numbers() {
    std::vector<int> list;
    for (LOC loc : REG_Scalar_Order()) list.push_back(LOC_Hardware_Register_Number(loc));
    return list;
  }

  static std::vector<int> range(int from, int down_to) {
    std::vector<int> list;
    for (int number = from; number >= down_to; number--) list.push_back(number);
    return list;
  }

  static std::vector<int> up(int from, int to) {
    std::vector<int> list;
    for (int number = from; number <= to; number++) list.push_back(number);
    return list;
  }

  static std::vector<int> joined(std::vector<int> first, const std::vector<int>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  }
};

// The frame's own registers are never offered, and a realigned frame keeps its entry pointer in the first preserved
// one.
TEST_F(SchedulerParts, TheScalarOrderRunsDownFromTheHighestFreeRegister) {
  scoped_value align(GLOB_auto_align, 16);
  REG_Process_Init();
  EXPECT_EQ(numbers(), joined(range(63, 18), range(7, 0)));
  EXPECT_TRUE(REG_Is_Fixed_Scalar(LOC_Scalar(8)) && REG_Is_Fixed_Scalar(LOC_Scalar(17)));
  EXPECT_FALSE(REG_Is_Fixed_Scalar(LOC_Scalar(18)) || REG_Is_Fixed_Scalar(LOC_Scalar(7)));

  GLOB_auto_align = 32;
  REG_Routine_Init();
  EXPECT_EQ(numbers(), joined(range(63, 19), range(7, 0)));
  EXPECT_TRUE(REG_Is_Fixed_Scalar(LOC_Scalar(18)));
}

// A rotating order starts at the first register for the process, and one past the 24th in a routine that rebuilds it.
TEST_F(SchedulerParts, ARotatingScalarOrderBeginsWhereTheLastBuildLeftOff) {
  scoped_value align(GLOB_auto_align, 16);
  scoped_value rotate(P3OPT_assign_sr_continually, true);
  REG_Process_Init();
  EXPECT_EQ(numbers(), joined(up(0, 7), up(18, 63)));

  // Unchanged alignment keeps the order; a changed one rebuilds it from the routine's starting point.
  REG_Routine_Init();
  EXPECT_EQ(numbers().front(), 0);
  GLOB_auto_align = 32;
  REG_Routine_Init();
  ASSERT_EQ(numbers().size(), 53u);
  EXPECT_EQ(numbers().front(), 35);
  EXPECT_EQ(numbers().back(), 34);
}

// A length that stays in force needs no load. One that comes from a symbol is loaded each time, and the register then
// holds it: a constant that was in force before must be loaded again.
TEST_F(SchedulerParts, TheVectorLengthIsLoadedWhereItChanges) {
  SCH_Vl_Trace_Init();
  VN first, second;
  VALUE *eight = number(8, DTYPE_SI32), *sixteen = number(16, DTYPE_SI32), *length = temp(DTYPE_SI32);
  VALUE* symbol = LTCONST_Var_Address(DTYPE_P64, variable(DTYPE_SI32, ALLOC_STATIC));
  first.vl_define_vn = &first;
  second.vl_define_vn = &second;

  const struct {
    const VN* reader;
    VALUE* value;
    bool loads;
  } steps[] = {
      {&first, nullptr, false}, {&first, eight, true},   {&first, number(8, DTYPE_SI32), false},
      {&first, sixteen, true},  {&first, length, true},  {&first, length, false},
      {&second, length, true},  {&first, sixteen, true}, {&first, symbol, true},
      {&first, symbol, true},   {&first, sixteen, true}, {&first, sixteen, true},
      {&first, length, true},
  };
  int step = 0;
  for (const auto& [reader, value, loads] : steps) EXPECT_EQ(SCH_Vl_Needs_Load(reader, value), loads) << step++;
  EXPECT_TRUE(VALUE_Is_Const(SCH_maxvl_value) && CONST_Int_Value(SCH_maxvl_value) == 256);
}

// One access a cycle: a store into the slot of the last cycle's spill waits; a call empties the window but not the
// cycle's count, and no access is made for three cycles after it.
TEST_F(SchedulerParts, ABankTakesOneAccessACycleAndNoneJustAfterACall) {
  scoped_value heuristic(P3OPT_bank_stall_heuristic, CG_NO_STALLS);
  VAR *slot = variable(DTYPE_I64), *other = variable(DTYPE_I64);
  memory_location home{slot};
  VN spill;
  spill.type = VN_COPY;
  spill.location = home.own;
  sch_cycle_state clock;
  auto spill_at = [&](int cycle) {
    clock.SCH_current_cycle = cycle;
    MEMBANK_Note_Access(clock, &spill);
  };

  int wait = 0;
  auto slot_is_free = [&](const VAR* var, int now) { return MEMBANK_Check_Slot(var, true, true, &wait, now); };

  MEMBANK_Trace_Begin(nullptr);
  spill_at(5);
  EXPECT_FALSE(slot_is_free(other, 5));
  EXPECT_EQ(wait, 1);
  EXPECT_FALSE(slot_is_free(slot, 6));
  EXPECT_EQ(wait, 1);
  EXPECT_EQ(MEMBANK_Recent_Spill_Accesses().size(), 1u);

  MEMBANK_After_Call(clock);
  EXPECT_FALSE(slot_is_free(other, 5));
  EXPECT_TRUE(MEMBANK_Recent_Spill_Accesses().empty());
  EXPECT_FALSE(slot_is_free(slot, 6));
  EXPECT_EQ(wait, 2);
  EXPECT_FALSE(slot_is_free(slot, 7));
  EXPECT_EQ(wait, 1);
  EXPECT_TRUE(slot_is_free(slot, 8));
}

// A spill stores and reloads through the units of its value's kind and width; a search's marks read as unmarked in
// the next search without being cleared; and only a few scalar loads may be dismissed, one of them by machine type.
TEST_F(SchedulerParts, MachineElementsForSpillsMarksAndDismissableLoads) {
  const struct {
    DTYPE dtype;
    OPCODE store, load;
  } widths[] = {{DTYPE_SI64, OC(ST2_I64), OC(LD2_ND_I64)}, {DTYPE_F128, OC(ST2_F128), OC(LD2_ND_F128)}};
  for (const auto& [dtype, store, load] : widths) {
    VN vn;
    vn.value = temp(dtype);
    ME* unit = VN_Store_Unit(&vn);
    ASSERT_NE(unit, nullptr) << DTYPE_Width(dtype);
    const Span<ME*const> stores = OC_Units(store), loads = OC_Units(load);
    EXPECT_NE(std::find(stores.begin(), stores.end(), unit), stores.end()) << DTYPE_Width(dtype);
    unit = VN_Load_Unit(&vn);
    ASSERT_NE(unit, nullptr) << DTYPE_Width(dtype);
    EXPECT_NE(std::find(loads.begin(), loads.end(), unit), loads.end()) << DTYPE_Width(dtype);
  }

  VN holder;
  ME* me = ME_Bank(REG_BANK_SCALAR);
  const int first = ME_MARK_Begin();
  EXPECT_FALSE(ME_MARK_Is_Set(me, first));
  ME_MARK_Set(first, me, &holder);
  EXPECT_TRUE(ME_MARK_Is_Set(me, first));
  EXPECT_EQ(ME_MARK_Get(first, me), &holder);
  ME_MARK_End(first);
  const int second = ME_MARK_Begin();
  EXPECT_FALSE(ME_MARK_Is_Set(me, second));
  EXPECT_FALSE(ME_MARK_Is_Set(me, first));

  const struct {
    OPCODE opcode;
    bool prototype, production;
  } loads[] = {{OC(LD2_ND_SI32), true, true}, {OC(LD2_ND_N64), true, true},   {OC(LD2_ND_F32), true, true},
               {OC(LD2_ND_I32), false, true}, {OC(LD2_ND_I64), false, false}, {OC(LD2_ND_F64), false, false},
               {OC(ST2_I64), false, false}};
  for (const auto& [opcode, prototype, production] : loads) {
    scoped_value machine(GLOB_machine_type, GLOB_MACHINE_TYPE_PROTOTYPE);
    EXPECT_EQ(OC_Is_Dismissable_Load(opcode), prototype) << OC_Name(opcode);
    GLOB_machine_type = GLOB_MACHINE_TYPE_CORVALE_1;
    EXPECT_EQ(OC_Is_Dismissable_Load(opcode), production) << OC_Name(opcode);
  }
}

// A node taken back in its own cycle gives its place in the cycle's count back, though a spill's entry stays; that
// entry counts against the same slot in the next cycle unless spill entries are left out.
TEST_F(SchedulerParts, AReloadWaitsForTheStoreOfItsSlotAndATakenBackNodeFreesItsPlace) {
  scoped_value heuristic(P3OPT_bank_stall_heuristic, CG_NO_STALLS);
  start_trace();
  VAR* slot = variable(DTYPE_I64);
  memory_location home{slot};
  VN spill;
  spill.type = VN_COPY;
  spill.location = home.own;
  sch_cycle_state clock;
  MEMBANK_Trace_Begin(nullptr);
  clock.SCH_current_cycle = 4;
  MEMBANK_Note_Access(clock, &spill);
  int wait = 0;
  EXPECT_FALSE(MEMBANK_Check_Slot(slot, true, true, &wait, 4));
  EXPECT_EQ(wait, 1);
  MEMBANK_Unnote_Access(clock, &spill, 4);
  EXPECT_TRUE(MEMBANK_Check_Slot(slot, false, true, &wait, 4));
  EXPECT_EQ(MEMBANK_Recent_Spill_Accesses().size(), 1u);
  EXPECT_FALSE(MEMBANK_Check_Slot(slot, true, true, &wait, 5));
  EXPECT_TRUE(MEMBANK_Check_Slot(slot, false, true, &wait, 5));
  end_routine();
}

// Two accesses at constant displacements start from one base when their bases are constants, or reduce to one
// variable through additions of constants of at most 32 bits, or are one temp that one node defines for both.
TEST_F(SchedulerParts, AccessesShareABaseByTheirStatementsAddresses) {
  BBLOCK* block = new_bblock();
  VAR *a = variable(DTYPE_SI64), *b = variable(DTYPE_SI64);
  LTCONST* at_a = LTCONST_Var_Address(DTYPE_P64, a);
  TEMP* pointer = temp(DTYPE_P64);
  auto statement = [&](VALUE* base, VALUE* displacement) {
    return append(block, OPER_New_Load({OP_LD2, TC_SI64}, temp(),
                                       memory_address(a, base).displaced(displacement).indexed(number(0))));
  };
  const struct {
    VALUE *base, *other_base, *other_displacement;
    bool same;
  } cases[] = {
      {at_a, LTCONST_Create_Binary(DTYPE_P64, LTCONST_plus, at_a, number(16, DTYPE_SI32)), number(8), true},
      {at_a, LTCONST_Create_Binary(DTYPE_P64, LTCONST_plus, at_a, number(16, DTYPE_SI64)), number(8), false},
      {at_a, LTCONST_Var_Address(DTYPE_P64, b), number(8), false},
      {at_a, at_a, temp(), false},
      {number(4096), number(8192), number(8), true},
      {pointer, pointer, number(8), false},  // the entry has no node to tell the definitions by
  };
  int row = 0;
  for (const auto& [base, other_base, other_displacement, same] : cases) {
    trace_stat access;
    access.stat = statement(base, number(0));
    VN vn;
    vn.trace_stat = &access;
    MEMBANK_ACCESS entry;
    entry.stat = statement(other_base, other_displacement);
    EXPECT_EQ(MEMBANK_Same_Base(&vn, entry), same) << row++;
  }
}

// An indirect goto waits until the state carried into the trace has run out, and then, cycle by cycle, until every
// branch that leaves the trace before it has completed.
TEST_F(SchedulerParts, AnIndirectGotoWaitsForTheCarriedStateAndForLeavingBranches) {
  start_trace();
  trace_dag dag;
  sch_context sch{dag, {}};
  VN* igoto = VN_Allocate(VN_IGOTO, 0);
  igoto->me = ME_NOP;
  sch.clock.SCH_igoto_ready_cycle = 5;
  sch.clock.SCH_current_cycle = 3;
  SCH_Schedule_Igoto(sch, igoto);
  EXPECT_EQ(igoto->cycle, 6);
  EXPECT_FALSE(igoto->scheduled);

  trace_stat leaving;
  VN* branch = VN_Allocate(VN_OPERATION, 0);
  branch->trace_stat = &leaving;
  branch->scheduled = true;
  branch->final_cycle = 8;
  VN_Add_Constraint(igoto, branch, NOT_BEFORE);
  for (int now : {6, 7, 8}) {
    sch.clock.SCH_current_cycle = now;
    SCH_Schedule_Igoto(sch, igoto);
    EXPECT_EQ(igoto->cycle, now + 1) << now;
    EXPECT_FALSE(igoto->scheduled) << now;
  }
  end_routine();
}

// The tables that a join reads: the distance that keeps any two accesses a window apart, rounded down to an even row,
// and the conflict test, which only a schedule that avoids every stall asks.
TEST_F(SchedulerParts, JoinTablesKeepTheAccessesOfTwoSchedulesApart) {
  VAR* slot = variable(DTYPE_I64);
  memory_location home{slot};
  VN spill;
  spill.type = VN_COPY;
  spill.location = home.own;
  MEMBANK_TABLE *earlier = MEMBANK_New_Table(4), *later = MEMBANK_New_Table(3);
  EXPECT_EQ(MEMBANK_Join_Distance(earlier, later, 0), 0);
  EXPECT_EQ(MEMBANK_Join_Distance(earlier, later, 3), 3);

  spill.scheduled_cycle = 13;
  MEMBANK_Add_Scheduled_Access(earlier, &spill, 10);
  spill.scheduled_cycle = -2;
  MEMBANK_Add_Scheduled_Access(later, &spill, -2);
  EXPECT_EQ(MEMBANK_Join_Distance(earlier, later, 0), 4);
  EXPECT_EQ(MEMBANK_Join_Distance(earlier, later, 5), 5);
  EXPECT_EQ(MEMBANK_Dump(earlier), "0:\n1:\n2:\n3:\n\tst.64 v\n");

  // Two stores to one slot, placed one row apart, conflict; four rows apart they do not.
  scoped_value heuristic(P3OPT_bank_stall_heuristic, CG_FILL_GAPS);
  EXPECT_FALSE(MEMBANK_Join_Conflict(earlier, later, 2));
  P3OPT_bank_stall_heuristic = CG_NO_STALLS;
  EXPECT_TRUE(MEMBANK_Join_Conflict(earlier, later, 2));
  EXPECT_TRUE(MEMBANK_Join_Conflict(earlier, later, 4));
  EXPECT_FALSE(MEMBANK_Join_Conflict(earlier, later, 5));

  MEMBANK_TABLE* copy = MEMBANK_New_Table(2);
  MEMBANK_Copy_Row(copy, 1, earlier, 3);
  MEMBANK_Copy_Row(copy, 1, earlier, 7);
  ASSERT_EQ(copy->rows[1].size(), 1u);
  EXPECT_TRUE(copy->rows[0].empty());
  EXPECT_EQ(copy->rows[1][0].slot, slot);
  EXPECT_TRUE(copy->rows[1][0].is_store);
  for (MEMBANK_TABLE* table : {earlier, later, copy}) MEMBANK_Free_Table(table);
}

// Spills and restores address the frame: before the entry node has set it up, and until its result is there, they wait.
// A copy waits, besides, until its source can be read.
TEST_F(SchedulerParts, ARestoreWaitsForTheEntryAndForItsSource) {
  start_trace();
  trace_dag dag;
  sch_context sch{dag, {}};
  VN* entry = dag.dag_entry_vn = VN_Allocate(VN_ENTRY, 0);
  memory_location home{variable(DTYPE_I64)};
  VN* stored = VN_Allocate(VN_COPY, 0);
  stored->location = home.own;
  VN* restore = VN_Allocate(VN_COPY, 1);
  restore->value = temp(DTYPE_I64);
  VN_Add_Operand(restore, stored);
  sch.clock.SCH_current_cycle = 2;
  SCH_Schedule_Copy(sch, restore);
  EXPECT_EQ(restore->cycle, 3);

  entry->scheduled = true;
  entry->register_cycle = 4;
  sch.clock.SCH_current_cycle = 3;
  SCH_Schedule_Copy(sch, restore);
  EXPECT_EQ(restore->cycle, 4);

  stored->register_cycle = 7;
  sch.clock.SCH_current_cycle = 5;
  SCH_Schedule_Copy(sch, restore);
  EXPECT_EQ(restore->cycle, 6);
  EXPECT_FALSE(restore->scheduled);
  end_routine();
}

// A copy that the search for a register has put on a value, refused in its turn, becomes the spill that empties the
// register before it is tried again.
TEST_F(SchedulerParts, ARefusedPseudoCopyBecomesAVacatingSpill) {
  start_trace();
  trace_dag dag;
  sch_context sch{dag, {}};
  dag.dag_entry_vn = VN_Allocate(VN_ENTRY, 0);
  memory_location home{variable(DTYPE_I64)};
  VN* stored = VN_Allocate(VN_COPY, 0);
  stored->location = home.own;
  VN* copy = VN_Allocate(VN_COPY, 1);
  copy->value = temp(DTYPE_I64);
  copy->pseudo_vmad = true;
  VN_Add_Operand(copy, stored);
  sch.clock.SCH_current_cycle = 2;
  SCH_Schedule_Copy(sch, copy);
  EXPECT_FALSE(copy->scheduled);
  EXPECT_FALSE(copy->pseudo_vmad);
  EXPECT_TRUE(copy->spill && copy->vacate);
  end_routine();
}

// A value that enters the trace takes a register of the bank that its `me` names, and none without one.
TEST_F(SchedulerParts, AnEnteringValueTakesARegisterOnlyInTheBankOfItsMe) {
  DAG_Routine_Tables();
  start_trace();
  DAG_Trace_Init();
  REG_Trace_Reset();
  VN* def1 = VN_Allocate(VN_DEF1, 1);
  def1->value = temp(DTYPE_I64);
  EXPECT_FALSE(REG_Choose_For_Me(def1, 0).taken());
  def1->me = VN_Value_Bank(def1);
  const LOC taken = REG_Choose_For_Me(def1, 0).taken();
  ASSERT_TRUE(LOC_Is_Register(taken));
  EXPECT_EQ(LOC_Bank(taken), def1->me);
  end_routine();
}

// The registers left in a bank are counted from its size less the registers that no value takes, one for each hold
// and back for each release: a special register is not counted, and one held again for a re-issue comes back once.
TEST_F(SchedulerParts, RegistersLeftAreCountedByHoldAndRelease) {
  for (const int align : {16, 32}) {
    SCOPED_TRACE(align);
    scoped_value aligned(GLOB_auto_align, align);
    begin_scheduling();
    ME* scalar = ME_Bank(REG_BANK_SCALAR);
    const int scalars = align > 16 ? 49 : 50;
    EXPECT_EQ(ME_Get_Registers_Left(scalar), scalars);
    EXPECT_EQ(ME_Get_Registers_Left(ME_Bank(REG_BANK_VECTOR)), 63);
    EXPECT_EQ(ME_Get_Registers_Left(ME_Bank(REG_BANK_MASK)), 16);

    VN* pair = VN_Allocate(VN_OPERATION, 1);
    pair->value = temp(DTYPE_I64);
    pair->location = LOC_Make_Register(REG_BANK_SCALAR, 20, 2);
    REG_Hold_For_Vn(pair, pair->location, 0);
    EXPECT_EQ(ME_Get_Registers_Left(scalar), scalars - 2);
    VN* frame = VN_Allocate(VN_OPERATION, 1);
    frame->value = temp(DTYPE_I64);
    frame->location = LOC_sp;
    REG_Hold_For_Vn(frame, LOC_sp, 0);
    EXPECT_EQ(ME_Get_Registers_Left(scalar), scalars - 2);

    VN_Release_Location(pair);
    VN_Release_Location(pair);
    EXPECT_EQ(ME_Get_Registers_Left(scalar), scalars);
    REG_Mark_Held(pair);
    EXPECT_EQ(ME_Get_Registers_Left(scalar), scalars - 2);
    VN_Release_Location(pair);
    EXPECT_EQ(ME_Get_Registers_Left(scalar), scalars);
    end_routine();
  }
}

// Among plain free registers a value takes the first scratch one of the scalar order, and a pair the lowest aligned
// pair; one that must live across calls takes the first free pair of the preserved range, 18, then 20 (24, then 26,
// where traces are single blocks).
TEST_F(SchedulerParts, APlainValueTakesTheFirstScratchRegisterAndAPreservedOneItsRange) {
  for (const TS_PICKER picker : {TS_ANY_COMPENSATION, TS_BASIC_BLOCK}) {
    SCOPED_TRACE(picker);
    scoped_value picked(CG_Routine().TS_heuristic, picker);
    const int first = picker == TS_BASIC_BLOCK ? 24 : 18;
    begin_scheduling();
    const ME* scalar = ME_Bank(REG_BANK_SCALAR);
    auto value_of = [](DTYPE type) {
      VN* vn = VN_Allocate(VN_DEF1, 1);
      vn->value = temp(type);
      return vn;
    };
    struct {
      DTYPE type;
      bool across_calls;
      LOC expected;
    } const cases[] = {
        {DTYPE_I64, false, LOC_Scalar(63)},
        {DTYPE_I64, false, LOC_Scalar(62)},
        {DTYPE_F128, false, LOC_Make_Register(REG_BANK_SCALAR, 0, 2)},
        {DTYPE_F128, true, LOC_Make_Register(REG_BANK_SCALAR, first, 2)},
        {DTYPE_F128, true, LOC_Make_Register(REG_BANK_SCALAR, first + 2, 2)},
    };
    for (const auto& each : cases) {
      VN* vn = value_of(each.type);
      vn->need_preserved_loc = each.across_calls;
      const register_choice choice = REG_Reserve_For_Vn_Now(vn, scalar, 0);
      EXPECT_EQ(choice.code, REG_CHOSEN);
      EXPECT_EQ(choice.location, each.expected) << LOC_Format(choice.location);
      EXPECT_TRUE(REG_Is_Held(each.expected));
    }
    end_routine();
  }
}

// A conditional move leaves its result in the register of its scheduled operand 2 when that register is free; while
// another value holds it, that register is still the one the move wants, and it waits for it.
TEST_F(SchedulerParts, AConditionalMoveTakesItsThirdOperandsRegisterOnlyWhenFree) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    begin_scheduling();
    const ME* scalar = ME_Bank(REG_BANK_SCALAR);
    const LOC third = LOC_Scalar(40);
    VN* cmov = VN_Allocate(VN_OPERATION, 3);
    cmov->opcode = OC(CMOV_EQ_SI32);
    cmov->value = temp(DTYPE_I64);
    for (int i = 0; i < 3; i++) {
      VN* operand = VN_Allocate(VN_DEF1, 1);
      operand->value = temp(DTYPE_I64);
      operand->scheduled = true;
      operand->location = i == 2 ? third : LOC_Scalar(30 + i);
      VN_Add_Reader(operand, cmov);
    }
    if (busy) {
      VN* other = VN_Allocate(VN_OPERATION, 1);
      other->value = temp(DTYPE_I64);
      REG_Hold_For_Vn(other, third, 0);
    }
    const register_choice choice = REG_Reserve_For_Vn_Now(cmov, scalar, 0);
    EXPECT_EQ(choice.code, busy ? REG_WANTED_BUSY : REG_CHOSEN);
    EXPECT_EQ(choice.location, third) << LOC_Format(choice.location);
    end_routine();
  }
}

// In a realigned frame the range of preserved registers starts past the one that holds the frame as it came, which
// nothing reserves.
TEST_F(SchedulerParts, ARealignedFramesEntryPointerIsNoPreservedRegisterToTake) {
  const ME* scalar = ME_Bank(REG_BANK_SCALAR);
  scoped_value picked(CG_Routine().TS_heuristic, TS_ANY_COMPENSATION);
  scoped_value aligned(GLOB_auto_align, 32);
  begin_scheduling();
  VN* kept = VN_Allocate(VN_DEF1, 1);
  kept->value = temp(DTYPE_I64);
  kept->need_preserved_loc = true;
  const register_choice choice = REG_Reserve_For_Vn_Now(kept, scalar, 0);
  EXPECT_EQ(choice.code, REG_CHOSEN);
  EXPECT_EQ(choice.location, LOC_Scalar(REG_GLOBAL_FP + 1)) << LOC_Format(choice.location);
  end_routine();
}

// An operation that updates its own value computes it where that operand is only when the operand is in a register of
// the operation's bank: one that came back in a scalar register leaves the choice to the vector order.
TEST_F(SchedulerParts, AnUpdatedValueStaysOnlyInARegisterOfItsOwnBank) {
  begin_scheduling();
  const ME* vector = ME_Bank(REG_BANK_VECTOR);
  trace_stat statement;
  VN* vn = VN_Allocate(VN_OPERATION, 1);
  vn->value = temp(DTYPE_F64);
  vn->trace_stat = &statement;
  VN* old = VN_Allocate(VN_DEF1, 1);
  old->value = vn->value;
  old->location = LOC_Scalar(40);
  VN_Add_Reader(old, vn);
  const LOC first = REG_Working_Vector_Order().front();
  const register_choice choice = REG_Reserve_For_Vn_Now(vn, vector, 0);
  EXPECT_EQ(choice.code, REG_CHOSEN);
  EXPECT_EQ(choice.location, first) << LOC_Format(choice.location);
  end_routine();
}

// A value that the next call takes as an argument is computed in the argument's register when that is free now, but
// not while another reader of the value has still to issue.
TEST_F(SchedulerParts, AnArgumentsRegisterIsTakenOnlyWithNoOtherReaderPending) {
  for (const bool pending : {false, true}) {
    SCOPED_TRACE(pending);
    begin_scheduling();
    const ME* scalar = ME_Bank(REG_BANK_SCALAR);
    VN* call = VN_Allocate(VN_CALL, 1);
    VN* vn = VN_Allocate(VN_OPERATION, 1);
    vn->value = temp(DTYPE_I64);
    vn->following_call = call;
    VN* argument = VN_Allocate(VN_CALL_ARG, 1);
    argument->value = vn->value;
    argument->location = LOC_Scalar(1);
    argument->following_call = call;
    VN_Add_Reader(vn, argument);
    if (pending) {
      VN* reader = VN_Allocate(VN_OPERATION, 1);
      reader->value = temp(DTYPE_I64);
      reader->following_call = call;
      VN_Add_Reader(vn, reader);
    }
    const register_choice choice = REG_Reserve_For_Vn_Now(vn, scalar, 0);
    EXPECT_EQ(choice.code, REG_CHOSEN);
    EXPECT_EQ(choice.location == LOC_Scalar(1), !pending) << LOC_Format(choice.location);
    end_routine();
  }
}

// A mask of 128 bits that combines two halves takes the highest free even pair of the mask bank, and never the pair
// 0-1, which the machine keeps for all lanes.
TEST_F(SchedulerParts, ACombinedMaskTakesTheHighestFreeEvenPair) {
  begin_scheduling();
  const ME* mask = ME_Bank(REG_BANK_MASK);
  auto combined = [] {
    VN* vn = VN_Allocate(VN_OPERATION, 1);
    vn->opcode = OC_MCOMB;
    vn->value = temp(DTYPE_I128);
    return vn;
  };
  for (int first = 14; first >= 2; first -= 2) {
    const register_choice choice = REG_Reserve_For_Vn_Now(combined(), mask, 0);
    EXPECT_EQ(choice.code, REG_CHOSEN);
    EXPECT_EQ(choice.location, LOC_Make_Register(REG_BANK_MASK, first, 2)) << LOC_Format(choice.location);
  }
  const register_choice none = REG_Reserve_For_Vn_Now(combined(), mask, 0);
  EXPECT_EQ(none.code, REG_NONE);
  EXPECT_FALSE(REG_Is_Held(LOC_Make_Register(REG_BANK_MASK, 0, 2)));
  end_routine();
}

// A half of a mask pair that is the pair's last reader takes the pair's place, in the register of its own half alone,
// since it is one mask; while the other half has still to read the pair, it looks elsewhere.
TEST_F(SchedulerParts, AHalfOfAMaskPairTakesOverThePairItEnds) {
  for (const bool other_half_pending : {false, true}) {
    SCOPED_TRACE(other_half_pending);
    begin_scheduling();
    const ME* mask = ME_Bank(REG_BANK_MASK);
    const LOC place = LOC_Make_Register(REG_BANK_MASK, 4, 2);
    VN* pair = VN_Allocate(VN_OPERATION, 1);
    pair->opcode = OC_MCOMB;
    pair->value = temp(DTYPE_I128);
    REG_Hold_For_Vn(pair, place, 0);
    pair->location = place;
    VN* low = VN_Allocate(VN_OPERATION, 1);
    low->opcode = OC_MGETLO;
    low->value = temp(DTYPE_I64);
    VN_Add_Reader(pair, low);
    if (other_half_pending) {
      VN* high = VN_Allocate(VN_OPERATION, 1);
      high->opcode = OC_MGETHI;
      high->value = temp(DTYPE_I64);
      VN_Add_Reader(pair, high);
    }
    const register_choice choice = REG_Reserve_For_Vn_Now(low, mask, 0);
    EXPECT_EQ(choice.code, REG_CHOSEN);
    const LOC own_half = LOC_Make_Register(REG_BANK_MASK, 5);
    EXPECT_EQ(choice.location == own_half, !other_half_pending) << LOC_Format(choice.location);
    EXPECT_NE(choice.location, place) << LOC_Format(choice.location);
    end_routine();
  }
}

// In the vector order, a register held by an operand whose last reader is this node, but which it cannot take over
// yet, makes the node wait for it: code 3, with no location given.
TEST_F(SchedulerParts, AVectorRegisterThatFreesItselfAtTheNodeAnswersWaitWithNoLocation) {
  begin_scheduling();
  const ME* vector = ME_Bank(REG_BANK_VECTOR);
  const LOC first = REG_Working_Vector_Order().front();
  VN* operand = VN_Allocate(VN_OPERATION, 1);
  operand->value = temp(DTYPE_F64);
  operand->register_cycle = 5;
  REG_Hold_For_Vn(operand, first, 0);
  operand->location = first;
  VN* vn = VN_Allocate(VN_OPERATION, 1);
  vn->value = temp(DTYPE_F64);
  VN_Add_Reader(operand, vn);
  const register_choice choice = REG_Reserve_For_Vn_Now(vn, vector, 0);
  EXPECT_EQ(choice.code, REG_FREES_ITSELF);
  EXPECT_FALSE(choice.location);
  EXPECT_EQ(REG_Occupant(first), operand);
  end_routine();
}

// After a call noted at cycle 35 whose results arrive at 40, a register that the call destroys is not free at 30 and
// is busy until 40; a preserved one keeps its own cycle.
TEST_F(SchedulerParts, ACallKeepsTheRegistersThatItDestroysBusyUntilItReturns) {
  begin_scheduling();
  const LOC scratch = LOC_Scalar(40), preserved = LOC_Scalar(20);
  REG_Set_Busy_Until(scratch, 10);
  REG_Set_Busy_Until(preserved, 10);
  VN* call = VN_Allocate(VN_ASM, 1);  // a statement that destroys what no call preserves
  call->register_cycle = 40;
  REG_Set_Call_Cycle(35);
  REG_Set_Call_Point(call);
  EXPECT_FALSE(REG_Free_At(scratch, 30));
  EXPECT_EQ(REG_Busy_Until_Before_Call(scratch), 40);
  EXPECT_EQ(REG_Busy_Until(scratch), 40);
  EXPECT_TRUE(REG_Free_At(preserved, 30));
  EXPECT_EQ(REG_Busy_Until_Before_Call(preserved), 10);
  EXPECT_EQ(REG_Busy_Until(LOC_Make_Register(REG_BANK_SCALAR, 0, 0)), NO_REGISTERS_BUSY);
  end_routine();
}

// Before the first cycle a register is free when no value of the trace has used it; which registers the trace still
// allows for its bindings does not enter into it.
TEST_F(SchedulerParts, ARegisterIsFreeFromTheTraceStartUntilAValueUsesIt) {
  begin_scheduling();
  const LOC unused = LOC_Scalar(40), used = LOC_Scalar(41);
  DAG_Trace_Remove_Location(unused);
  REG_Set_Busy_Until(used, 0);
  EXPECT_TRUE(REG_Free_At(unused, NO_CYCLE));
  EXPECT_FALSE(REG_Free_At(used, NO_CYCLE));
  EXPECT_TRUE(REG_Free_At(used, 0));
  end_routine();
}

// A reader that reads one value in two slots takes two of its readers when it issues. The register is given back as
// the last reader issues, free from the cycle that the reader reads it in; a reader that completes far beyond the last
// issue gives the register back but leaves it busy.
TEST_F(SchedulerParts, TheLastReaderReleasesARegisterUnlessItReadsFarBeyondTheLastIssue) {
  begin_scheduling();
  sch_cycle_state clock;
  const sch_clock_scope in_hand(clock);
  ME* scalar = ME_Bank(REG_BANK_SCALAR);
  const int left = ME_Get_Registers_Left(scalar);
  struct {
    int reader_cycle, last_issue, busy_until;
  } cases[] = {{4, 3, 4}, {10003, 3, 10003}, {10004, 3, LAST_CYCLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader_cycle);
    VN* value = VN_Allocate(VN_OPERATION, 0);
    value->value = temp(DTYPE_I64);
    value->location = LOC_Scalar(40);
    VN* reader = VN_Allocate(VN_OPERATION, 2);
    VN_Add_Operand(reader, value);
    VN_Add_Operand(reader, value);
    VN_Link_Dag_Lists();
    REG_Hold_For_Vn(value, value->location, 0);
    value->scheduled = true;
    value->readers_left = 2;
    reader->scheduled = true;
    reader->me = ME_Bank(REG_BANK_SCALAR);
    reader->scheduled_cycle = c.reader_cycle - ME_Get_Extra_Latency(reader->me);
    clock.SCH_current_cycle = clock.SCH_last_issue_cycle = c.last_issue;
    EXPECT_EQ(ME_Get_Registers_Left(scalar), left - 1);
    VN_Retire_Operands(reader);
    EXPECT_EQ(value->readers_left, 0);
    EXPECT_EQ(ME_Get_Registers_Left(scalar), left);
    EXPECT_EQ(REG_Busy_Until(value->location), c.busy_until);
    REG_Set_Busy_Until(value->location, NO_CYCLE);
  }
  end_routine();
}

// A pair whose first register is empty and whose second holds A: A is its occupant, but as runs of registers it has
// one distinct occupant, the empty 0th. Held as a whole by another value, A still loses its register then, and A does
// not own the location alone.
TEST_F(SchedulerParts, APairWithAnEmptyFirstRegisterCountsOneOccupantButStillHasItsSecond) {
  begin_scheduling();
  const LOC pair = LOC_Make_Register(REG_BANK_SCALAR, 40, 2), second = LOC_Pair_Second_Register(pair);
  VN* a = VN_Allocate(VN_OPERATION, 1);
  a->value = temp(DTYPE_I64);
  a->location = second;
  REG_Hold_For_Vn(a, second, 0);
  EXPECT_EQ(REG_Occupant(pair), a);
  EXPECT_EQ(REG_Distinct_Occupant_Count(pair), 1);
  EXPECT_EQ(REG_Nth_Distinct_Occupant(pair, 0), nullptr);
  EXPECT_EQ(REG_Nth_Distinct_Occupant(pair, 1), a);
  EXPECT_EQ(REG_Holder(pair), a);

  VN* b = VN_Allocate(VN_OPERATION, 1);
  b->value = temp(DTYPE_I64);
  b->location = pair;
  EXPECT_FALSE(REG_Only_Holder_Until_Call(nullptr, b));
  EXPECT_FALSE(REG_Vn_Still_Holds(b));
  VN_Release_Location(a);
  REG_Hold_For_Vn(b, pair, 7);
  EXPECT_EQ(a->final_register_cycle, 6);
  EXPECT_FALSE(REG_Vn_Still_Holds(a));
  EXPECT_TRUE(REG_Vn_Still_Holds(b));
  EXPECT_EQ(REG_Distinct_Occupant_Count(pair), 1);
  EXPECT_EQ(REG_Nth_Distinct_Occupant(pair, 0), b);

  // Released, the value is still in its registers until a call destroys them.
  VN_Release_Location(b);
  EXPECT_EQ(REG_Holder(pair), nullptr);
  EXPECT_TRUE(REG_Vn_Still_Holds(b));
  VN* call = VN_Allocate(VN_ASM, 1);
  call->scheduled = true;
  b->following_call = call;
  EXPECT_FALSE(REG_Vn_Still_Holds(b));
  end_routine();
}

// A spill that needs no store stands on what supplies the value already, in this order: the occupant of the value's
// home in memory; then, for the stack pointer, the reader of its entering value that sits in the pointer's register,
// or the entering node itself. Any other value has no such supplier.
TEST_F(SchedulerParts, ASpillStandsOnTheValuesHomeBeforeItsFixedRegister) {
  DAG_Routine_Tables();
  start_trace();
  DAG_Trace_Init();
  trace_dag dag;
  sch_context sch{dag, {}};
  TEMP* stack = temp(DTYPE_I64, "sp");
  stack->stack_ptr = true;
  auto node = [](VN_TYPE kind, VALUE* value) {
    VN* vn = VN_Allocate(kind, 1);
    vn->value = value;
    return vn;
  };
  auto spill_of = [&](VN* source) {
    VN* copy = node(VN_COPY, source->value);
    copy->spill = true;
    VN_Add_Reader(source, copy);
    return copy;
  };
  VN* def = node(VN_DEF, stack);
  VN* entering = node(VN_DEF1, stack);
  VN_Add_Reader(def, entering);
  EXPECT_EQ(SCH_Standing_Supplier(sch, spill_of(entering)), entering);
  VN* in_sp = node(VN_DEF1, stack);
  in_sp->location = LOC_sp;
  VN_Add_Reader(def, in_sp);
  EXPECT_EQ(SCH_Standing_Supplier(sch, spill_of(entering)), in_sp);
  memory_location home;
  VN* stored = node(VN_COPY, stack);
  home.occupant = stored;
  VN_Record(entering)->memory_location = MEMLOC_Tag(&home);
  EXPECT_EQ(SCH_Standing_Supplier(sch, spill_of(entering)), stored);
  VN* plain = node(VN_OPERATION, temp(DTYPE_I64));
  EXPECT_EQ(SCH_Standing_Supplier(sch, spill_of(plain)), nullptr);

  // Round a loop, a value that the trace never defines stands in its home from the start: a new DEF1 holds it there,
  // still open, and one more open exit leaves it there for the next round. Outside a loop, or once the trace defines
  // the value, it is stored.
  TEMP* invariant = temp(DTYPE_I64);
  VN* arrival = node(VN_DEF, invariant);
  VN* read = node(VN_DEF1, invariant);
  VN_Add_Reader(arrival, read);
  VN* leaving = node(VN_USE, invariant);
  dag_record* record = VN_Record(read);
  record->entry_def = arrival;
  record->exit_use = leaving;
  memory_location invariant_home;
  record->memory_location = MEMLOC_Tag(&invariant_home);
  EXPECT_EQ(SCH_Standing_Supplier(sch, spill_of(read)), nullptr);
  const scoped_value looping(TSCG_Trace().TSCG_loop_trace, true);
  record->def_count = 1;
  EXPECT_EQ(SCH_Standing_Supplier(sch, spill_of(read)), nullptr);
  record->def_count = 0;
  VN* held = SCH_Standing_Supplier(sch, spill_of(read));
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->is(VN_DEF1) && held->open && held->scheduled);
  EXPECT_EQ(held->operands[0], arrival);
  EXPECT_EQ(held->location, record->memory_location);
  EXPECT_EQ(held->where_to_location, PLACED_SCH_NS_CreateMemDef1ForOpenLoopInvariant);
  ASSERT_EQ(held->reading.size(), 1u);
  VN* exit = held->reading[0];
  EXPECT_TRUE(exit->is(VN_USE1) && exit->open && exit->enqueued);
  EXPECT_EQ(leaving->operands.back(), exit);

  // A constant is made again by its generator, round a loop too: no code above leaves it in a home in memory.
  VALUE* five = number(5, DTYPE_SI64);
  VN* made = node(VN_DEF, five);
  made->constant = true;
  VN* constant_read = node(VN_DEF1, five);
  VN_Add_Reader(made, constant_read);
  VN_Record(constant_read)->entry_def = made;
  VN* remade = SCH_Standing_Supplier(sch, spill_of(constant_read));
  ASSERT_NE(remade, nullptr);
  EXPECT_TRUE(ME_Is_Constant_Generator(remade->me));
  EXPECT_FALSE(remade->open || LOC_Is_Memory(remade->location));
  end_routine();
}

// A wanted register that a value still holds makes the node wait for that value to arrive; one whose last value has
// gone is taken, though the register still names that value as its occupant.
TEST_F(SchedulerParts, AWantedRegisterWaitsForItsHolderButNotForAFormerOccupant) {
  begin_scheduling();
  trace_dag dag;
  sch_context sch{dag, {}};
  sch.clock.SCH_current_cycle = 5;
  const sch_clock_scope in_hand(sch.clock);
  const LOC wanted = LOC_Scalar(40);
  VN* former = VN_Allocate(VN_OPERATION, 1);
  former->value = temp(DTYPE_I64);
  former->location = wanted;
  former->register_cycle = 8;
  REG_Hold_For_Vn(former, wanted, 1);
  VN* vn = VN_Allocate(VN_OPERATION, 1);
  vn->value = temp(DTYPE_I64);
  EXPECT_EQ(SCH_Use_Location(sch, vn, wanted), SCH_RETRY);
  EXPECT_EQ(vn->cycle, 8);
  former->register_cycle = 2;
  VN_Release_Location(former);
  ASSERT_EQ(REG_Occupant(wanted), former);
  EXPECT_EQ(SCH_Use_Location(sch, vn, wanted), SCH_PLACED);
  EXPECT_EQ(REG_Holder(wanted), vn);
  EXPECT_EQ(vn->location, wanted);
  end_routine();
}

}  // namespace

// A value fills one register of 64 bits in every bank, and two of 128; a mask register counts 64 bits too.
TEST_F(SchedulerParts, AValueFillsOneRegisterPerSixtyFourBits) {
  for (REG_BANK kind : {REG_BANK_SCALAR, REG_BANK_VECTOR, REG_BANK_MASK}) {
    SCOPED_TRACE(ME_Bank(kind)->name);
    EXPECT_EQ(ME_Registers_For_Bits(ME_Bank(kind), 32), 1);
    EXPECT_EQ(ME_Registers_For_Bits(ME_Bank(kind), 64), 1);
    EXPECT_EQ(ME_Registers_For_Bits(ME_Bank(kind), 128), 2);
  }
}

// A pair begins at the even register of its bank whichever of its two registers it is asked for.
TEST_F(SchedulerParts, ARegistersPairBeginsAtTheEvenNumberOfItsBank) {
  struct {
    REG_BANK bank;
    int number, first;
  } rows[] = {{REG_BANK_SCALAR, 5, 4}, {REG_BANK_SCALAR, 4, 4}, {REG_BANK_VECTOR, 6, 6}, {REG_BANK_VECTOR, 7, 6},
              {REG_BANK_MASK, 3, 2}};
  for (const auto& row : rows) {
    const LOC pair = LOC_Register_Pair(LOC_Make_Register(row.bank, row.number));
    EXPECT_EQ(pair, LOC_Make_Register(row.bank, row.first, 2)) << row.bank << " " << row.number;
    EXPECT_EQ(LOC_Pair_Second_Register(pair), LOC_Make_Register(row.bank, row.first + 1));
    EXPECT_EQ(LOC_Is_Even_Register(LOC_Make_Register(row.bank, row.number)), row.number == row.first);
  }
}

// The conventions of each bank, register by register, against their table.
TEST_F(SchedulerParts, EachBanksConventionsMarkTheirRegisters) {
  using test_of = bool (*)(const ME*, int, int);
  struct row {
    const char* name;
    test_of test;
    std::vector<int> scalar, vector, mask;
  };
  const std::vector<int> preserved = joined({8, 9, 11}, up(17, 33));
  const row rows[] = {
      {"preserved", REG_Bank_Preserved_In_Range, preserved, {}, {}},
      {"reserved", REG_Bank_Reserved_In_Range, {14, 15, 16}, {}, {0}},
      {"parameter", REG_Bank_In_Parameter_Registers, up(0, 7), up(0, 3), {}},
      {"argument", REG_Bank_In_Argument_Registers, up(0, 7), up(0, 3), {}},
      {"result", REG_Bank_In_Result_Registers, up(0, 7), up(0, 1), {}},
      {"volatile", REG_Bank_In_Volatile_Registers, up(0, 7), up(0, 1), {}},
  };
  for (const row& table : rows) {
    for (const auto& [kind, marked] :
         {std::pair{REG_BANK_SCALAR, &table.scalar}, {REG_BANK_VECTOR, &table.vector}, {REG_BANK_MASK, &table.mask}}) {
      const ME* bank = ME_Bank(kind);
      SCOPED_TRACE(std::string(table.name) + " " + bank->name);
      std::vector<int> found;
      for (int number = 0; number < bank->register_count; number++)
        if (table.test(bank, number, 1)) found.push_back(number);
      EXPECT_EQ(found, *marked);
    }
  }
  const ME* scalar = ME_Bank(REG_BANK_SCALAR);
  EXPECT_TRUE(REG_Bank_Reserved_In_Range(scalar, 12, 3));
  EXPECT_FALSE(REG_Bank_Reserved_In_Range(scalar, 12, 2));
  EXPECT_FALSE(REG_Bank_Preserved_In_Range(scalar, 8, 0));
  EXPECT_TRUE(REG_Location_Has_Preserved(LOC_Make_Register(REG_BANK_SCALAR, 10, 2)));
  EXPECT_FALSE(REG_Location_Has_Reserved(LOC_Make_Register(REG_BANK_SCALAR, 12, 2)));
}

// A routine's `vreg` values keep vector registers from 18 up, out of the working order; with more than 56 of them none
// keeps one.
TEST_F(SchedulerParts, VregValuesKeepVectorRegistersFromEighteenUp) {
  for (const int count : {3, 56, 57}) {
    SCOPED_TRACE(count);
    std::vector<TEMP*> temps;
    for (int i = 0; i < count; i++) temps.push_back(temp(DTYPE_F64, "v"));
    scoped_value listed(vreg_temps, temps);
    start_trace();
    std::vector<int> kept, working;
    for (const TEMP* value : temps)
      if (const LOC loc = REG_Preassigned_Entry_Of_Value(value)) kept.push_back(LOC_Hardware_Register_Number(loc));
    for (LOC loc : REG_Working_Vector_Order()) working.push_back(LOC_Hardware_Register_Number(loc));
    EXPECT_EQ(CG_Routine().REG_vregs_preassigned, count <= 56);
    if (count == 3) {
      EXPECT_EQ(kept, up(18, 20));
      EXPECT_EQ(working, joined(range(63, 21), range(17, 0)));
    } else if (count == 56) {
      EXPECT_EQ(kept, joined(up(18, 63), up(0, 9)));
      EXPECT_EQ(working, range(17, 10));
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(working, range(63, 0));
    }
    EXPECT_EQ(REG_Is_Preassigned_Register(LOC_Make_Register(REG_BANK_VECTOR, 18)), count <= 56);
    // Rotation moves a register of the working order to its end, and leaves any other alone.
    const std::vector<LOC> before = REG_Working_Vector_Order();
    REG_Rotate_Vector_Register(LOC_Make_Register(REG_BANK_VECTOR, 18));
    REG_Rotate_Vector_Register(LOC_Make_Register(REG_BANK_MASK, 3));
    if (count <= 56) EXPECT_EQ(REG_Working_Vector_Order(), before);
    end_routine();
  }
}

// The register listings: eight entries a line, each a name, then "x" for a held register or its busy-until cycle.
TEST_F(SchedulerParts, RegisterListingsShowWhatEachRegisterIsBusyWith) {
  begin_scheduling();
  VN* vn = VN_Allocate(VN_OPERATION, 1);
  vn->value = temp(DTYPE_I64);
  vn->location = LOC_Scalar(20);
  REG_Hold_For_Vn(vn, vn->location, 0);
  REG_Set_Busy_Until(LOC_Scalar(30), 12);
  EXPECT_EQ(printed_by(REG_Print_Preserved),
            "scalar perserved register:\ns33 -1 s32 -1 s31 -1 s30 12 s29 -1 s28 -1 s27 -1 s26 -1 "
            "\ns25 -1 s24 -1 s23 -1 s22 -1 s21 -1 s20 x s19 -1 s18 -1 \n");
  EXPECT_EQ(printed_by([] { REG_Print_Location(LOC_Make_Register(REG_BANK_VECTOR, 3)); }), "s03 -1\n");
  const std::string pressure = printed_by([] { REG_Print_Pressure(12); });
  EXPECT_EQ(pressure.rfind("scalar register:cycle is 12\ns63 -1 OK s62 -1 OK ", 0), 0u) << pressure;
  EXPECT_NE(pressure.find(" s30 12 OK s29"), std::string::npos);
  EXPECT_NE(pressure.find(" s20 x NG s19"), std::string::npos);
  EXPECT_NE(pressure.find("\nvector register:cycle is \nv00 -1 OK v01 -1 OK "), std::string::npos);
  const std::string busy = printed_by(REG_Print_Busy);
  EXPECT_EQ(busy.rfind("scalar register:\ns63 -1 s62 -1 ", 0), 0u) << busy;
  EXPECT_NE(busy.find("\nvector register:\nv00 -1 v01 -1 "), std::string::npos);
  EXPECT_EQ(busy.substr(busy.size() - 9), " v63 -1 \n");
  end_routine();
}

// A search over aligned locations starts at register 0 and never offers the bank's last register alone.
TEST_F(SchedulerParts, AlignedCandidatesRunUpFromRegisterZero) {
  const ME* scalar = ME_Bank(REG_BANK_SCALAR);
  const std::vector<LOC> singles = REG_Aligned_Candidates(scalar, 1), pairs = REG_Aligned_Candidates(scalar, 2);
  ASSERT_EQ(singles.size(), 63u);
  EXPECT_EQ(singles.front(), LOC_Scalar(0));
  EXPECT_EQ(singles.back(), LOC_Scalar(62));
  ASSERT_EQ(pairs.size(), 32u);
  EXPECT_EQ(pairs[9], LOC_Make_Register(REG_BANK_SCALAR, 18, 2));
  EXPECT_EQ(pairs.back(), LOC_Make_Register(REG_BANK_SCALAR, 62, 2));
}

// The free cycles of a bank are those of its registers: a range is set at once, and the endless cycle holds it.
TEST_F(SchedulerParts, ABanksFreeCyclesAreSetOneOrARangeAtATime) {
  REG_Process_Init();
  REG_Routine_Init();
  REG_Trace_Reset();
  const ME* mask = ME_Bank(REG_BANK_MASK);
  ME_Set_Free_Cycle(mask, 3, 9);
  ME_Set_Free_Cycle_Range(mask, 4, 2, 12);
  ME_Set_Free_Cycle_Range(mask, 6, 2, LAST_CYCLE);
  const std::vector<int> cycles = ME_Get_Free_Cycles(mask);
  ASSERT_EQ(cycles.size(), 16u);
  EXPECT_EQ(cycles[2], NO_CYCLE);
  EXPECT_EQ(cycles[3], 9);
  EXPECT_EQ(cycles[4], 12);
  EXPECT_EQ(cycles[5], 12);
  EXPECT_EQ(cycles[7], LAST_CYCLE);
  EXPECT_EQ(REG_Busy_Until(LOC_Make_Register(REG_BANK_MASK, 3, 3)), 12);
  EXPECT_TRUE(REG_Is_Held(LOC_Make_Register(REG_BANK_MASK, 6)));
  ME_Set_Free_Cycle_Range(mask, 6, 2, 20);
  EXPECT_FALSE(REG_Is_Held(LOC_Make_Register(REG_BANK_MASK, 7)));
}

// Claims are a bank's register state A and argument marks its state B: each register keeps its own, a range answers
// the largest claim, a trace start clears both and the next call's marks replace the last call's.
TEST_F(SchedulerParts, ClaimsAndArgumentMarksAreTheBanksRegisterStates) {
  REG_Process_Init();
  REG_Routine_Init();
  REG_Trace_Reset();
  ME* vector = ME_Bank(REG_BANK_VECTOR);
  ME* scalar = ME_Bank(REG_BANK_SCALAR);
  REG_Claim_Read_Home(LOC_Make_Register(REG_BANK_VECTOR, 4));
  REG_Claim_Use_Location(LOC_Make_Register(REG_BANK_VECTOR, 6, 2));
  EXPECT_EQ(ME_Get_Register_State_At(vector, 4), CLAIM_READ_HOME);
  EXPECT_EQ(ME_Get_Register_State(vector)[7], CLAIM_USE_LOCATION);
  EXPECT_EQ(ME_Get_Register_State_At(scalar, 4), 0);  // the banks keep theirs apart
  EXPECT_EQ(ME_Register_State_Range(vector, 4, 1), CLAIM_READ_HOME);
  EXPECT_EQ(ME_Register_State_Range(vector, 3, 2), CLAIM_READ_HOME);
  EXPECT_EQ(ME_Register_State_Range(vector, 3, 4), CLAIM_USE_LOCATION);
  EXPECT_EQ(ME_Register_State_Range(vector, 0, 0), 0);
  EXPECT_EQ(REG_Max_Claim(LOC_Make_Register(REG_BANK_VECTOR, 5, 2)), CLAIM_USE_LOCATION);

  REG_Set_Argument_Mark(LOC_Make_Register(REG_BANK_SCALAR, 2, 2), 1);
  EXPECT_EQ(ME_Get_Register_State2(scalar, 3), 1);
  EXPECT_TRUE(REG_Has_Argument_Mark(LOC_Make_Register(REG_BANK_SCALAR, 3)));
  EXPECT_FALSE(REG_Has_Argument_Mark(LOC_Make_Register(REG_BANK_VECTOR, 3)));
  ME_Set_Register_State2(scalar, 2, 0);
  EXPECT_TRUE(REG_Has_Argument_Mark(LOC_Make_Register(REG_BANK_SCALAR, 2, 2)));
  EXPECT_FALSE(REG_Has_Argument_Mark(LOC_Make_Register(REG_BANK_SCALAR, 2)));
  EXPECT_EQ(ME_Get_Register_State_At(vector, 4), CLAIM_READ_HOME);  // marks leave the claims alone

  REG_Trace_Reset();
  EXPECT_EQ(REG_Max_Claim(LOC_Make_Register(REG_BANK_VECTOR, 4, 4)), CLAIM_NONE);
  EXPECT_FALSE(REG_Has_Argument_Mark(LOC_Make_Register(REG_BANK_SCALAR, 2, 2)));
}

// A vector result that its reader takes after a call is aimed at the store unit, which takes only copies: the value
// goes to the vector bank, from which its spill will store it.
TEST_F(SchedulerParts, AVectorResultReadAfterACallIsAimedAtTheVectorStore) {
  begin_scheduling();
  TEMP* vector = temp(DTYPE_SI64);
  vector->vector_reg = true;
  VN* sum = VN_Allocate(VN_OPERATION, 0);
  sum->value = vector;
  sum->me = OC_Units(OC(VADD_SI64))[0];
  VN* reader = VN_Allocate(VN_OPERATION, 1);
  VN_Add_Operand(reader, sum);
  reader->me = sum->me;
  reader->preceding_call = VN_Allocate(VN_CALL, 0);
  const sch_cycle_state clock;
  ME* bank = nullptr;
  EXPECT_EQ(SCH_Choose_Result_Bank(clock, sum, reader, 0, &bank), SCH_PLACED);
  EXPECT_EQ(bank, ME_Bank(REG_BANK_VECTOR));
  end_routine();
}

// A call result is a node of its own: its call readies it at the call's result cycle, and it takes the call's result
// register once nothing keeps that register busy, in the cycle in which it is placed.
TEST_F(SchedulerParts, ACallResultTakesItsRegisterOnceItIsFree) {
  begin_scheduling();
  trace_dag dag;
  sch_context sch{dag, {}};
  VN* call = VN_Allocate(VN_CALL, 0);
  VN* result = VN_Allocate(VN_CALL_RV, 1);
  result->value = temp(DTYPE_I64);
  VN_Add_Reader(call, result);
  result->location = LOC_Make_Register(REG_BANK_SCALAR, 0);
  result->readers_left = 1;

  sch.clock.SCH_current_cycle = 2;
  call->register_cycle = 3;
  SCH_Release_Successors(sch.clock, call);
  EXPECT_TRUE(result->enqueued);
  EXPECT_EQ(result->cycle, 3);

  REG_Busy_Until_Max(result->location, 5);
  sch.clock.SCH_current_cycle = 3;
  SCH_Schedule_Vn(sch, result);
  EXPECT_FALSE(result->scheduled);
  EXPECT_TRUE(result->enqueued);
  EXPECT_EQ(REG_Holder(result->location), nullptr);

  sch.clock.SCH_current_cycle = 6;
  SCH_Schedule_Vn(sch, result);
  EXPECT_TRUE(result->scheduled);
  EXPECT_EQ(result->register_cycle, 6);
  EXPECT_EQ(REG_Holder(result->location), result);
  end_routine();
}

// A call issues only after the cycle in which the last operation issued before it completes: that cycle may be
// merged into the code that follows the trace.
TEST_F(SchedulerParts, ACallWaitsUntilEveryEarlierOperationHasCompleted) {
  begin_scheduling();
  trace_dag dag;
  sch_context sch{dag, {}};
  VN* call = VN_Allocate(VN_CALL, 0);
  for (int number = 0; number < ME_COUNT; number++)
    if (ME_Table()[number].name && std::string(ME_Table()[number].name) == "function call") call->me = &ME_Table()[number];
  ASSERT_NE(call->me, nullptr);
  MEMBANK_Trace_Begin(nullptr);
  sch.clock.SCH_trace_end_cycle = 5;
  for (int now : {3, 5}) {
    sch.clock.SCH_current_cycle = now;
    SCH_Schedule_Call(sch, call);
    EXPECT_FALSE(call->scheduled) << now;
    EXPECT_EQ(call->cycle, 6) << now;
    SCH_Remove_From_Queue(call);
  }
  sch.clock.SCH_current_cycle = 6;
  SCH_Schedule_Call(sch, call);
  EXPECT_TRUE(call->scheduled);
  EXPECT_EQ(call->scheduled_cycle, 6);
  EXPECT_EQ(sch.clock.SCH_last_call_cycle, 6);

  // In the call's cycle only what takes no cycles may issue beside it.
  int refused = 0;
  VN* load = VN_Allocate(VN_OPERATION, 0);
  EXPECT_TRUE(SCH_Clear_Of_Call(sch.clock, load, 0, refused));
  EXPECT_EQ(refused, 0);
  EXPECT_FALSE(SCH_Clear_Of_Call(sch.clock, load, 2, refused));
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(load->cycle, 7);
  SCH_Remove_From_Queue(load);
  sch.clock.SCH_current_cycle = 7;
  EXPECT_TRUE(SCH_Clear_Of_Call(sch.clock, load, 2, refused));
  end_routine();
}

// A request that is busy now makes the node wait for the first cycle in which it fits, searched from the cycle given
// (a constant generator's own request is searched from now), or only for the next cycle when the scheduler is set to
// retry every cycle.
TEST_F(SchedulerParts, ABusyRequestDefersTheNodeToItsFirstFreeCycle) {
  begin_scheduling();
  const RES_CLASS_REQ* const paths[] = {RES_Class(RC_LD_PATH)};
  const resource_request path = RES_One_Cycle(paths, 1);
  constexpr int NOW = 10, BUSY_TO = 12;
  RES_Reset();
  for (int cycle = NOW; cycle < BUSY_TO; cycle++)
    while (RES_Fits_Request(&path, cycle)) RES_Book_Now(&path, cycle);

  struct {
    bool waits_for_free_cycle;
    int search_from, ready;
  } cases[] = {{true, NOW, BUSY_TO}, {true, NOW + 1, BUSY_TO}, {false, NOW, NOW + 1}};
  for (const auto& row : cases) {
    scoped_value setting(P3OPT_vox_compiler_performance, row.waits_for_free_cycle);
    sch_cycle_state clock = placing.clock;
    clock.SCH_current_cycle = NOW;
    VN* vn = VN_Allocate(VN_OPERATION, 0);
    int failures = 0;
    RES_Begin();
    EXPECT_FALSE(SCH_Book_Or_Defer_From(clock, vn, &path, &failures, row.search_from));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(vn->cycle, row.ready) << row.waits_for_free_cycle << " " << row.search_from;
    SCH_Remove_From_Queue(vn);
  }
  RES_Reset();
  end_routine();
}

// A store that may write what a repeated load reads waits for that load, unless the load waits for the store; a store
// after a load's issue, or a barrier after a node, tells re-issue that the load would read something else now.
TEST_F(SchedulerParts, StoresAndBarriersKeepTheirPlaceAroundRepeatedLoads) {
  begin_scheduling();
  trace_dag dag;
  sch_context sch{dag, {}};
  SCH_Memory_Order_Trace_Begin();
  BBLOCK* block = new_bblock();
  VAR* a = variable(DTYPE_SI64);
  trace_stat load_stat, store_stat, later_store_stat, call_stat;
  load_stat.stat = append(block, OPER_New_Load({OP_SLOAD, TC_SI64}, temp(), memory_address(a)));
  store_stat.stat = append(block, OPER_New_Store({OP_SSTORE, TC_SI64}, temp(), memory_address(a)));
  later_store_stat.stat = append(block, OPER_New_Store({OP_SSTORE, TC_SI64}, temp(), memory_address(a)));
  call_stat.stat = store_stat.stat;
  auto node = [](VN_TYPE type, trace_stat* at) {
    VN* vn = VN_Allocate(type, 0);
    vn->trace_stat = at;
    return vn;
  };
  VN *load = node(VN_OPERATION, &load_stat), *store = node(VN_OPERATION, &store_stat);
  VN *later_store = node(VN_OPERATION, &later_store_stat), *call = node(VN_CALL, &call_stat);
  SCH_Pending_Load_Add(load);
  EXPECT_FALSE(SCH_Memory_Order_Ready(sch.clock, store));
  EXPECT_EQ(VN_Constraint_Kind(load, store), STRICTLY_AFTER);
  VN_Add_Constraint(load, later_store, NOT_BEFORE);
  EXPECT_TRUE(SCH_Memory_Order_Ready(sch.clock, later_store));  // following the load would close a cycle
  EXPECT_EQ(VN_Constraint_Kind(load, later_store), NO_CONSTRAINT);

  auto issue = [](VN* vn, int cycle) {
    vn->scheduled = true;
    vn->scheduled_cycle = cycle;
    SCH_Memory_Order_Note_Scheduled(vn);
  };
  // Issued at 3, the load has seen no store until one issues at 5.
  issue(load, 3);
  EXPECT_FALSE(SCH_Store_Since(load));
  issue(store, 5);
  EXPECT_TRUE(SCH_Store_Since(load));
  load->scheduled_cycle = 6;
  EXPECT_FALSE(SCH_Store_Since(load));

  // A node that has not issued compares the barrier's place with the first call or branch that it stands before.
  EXPECT_FALSE(SCH_Barrier_Since(load));
  issue(call, 6);
  EXPECT_TRUE(SCH_Barrier_Since(load));
  load->scheduled_cycle = 7;
  EXPECT_FALSE(SCH_Barrier_Since(load));
  VN* waiting = node(VN_OPERATION, &load_stat);
  EXPECT_FALSE(SCH_Barrier_Since(waiting));  // nothing stands after it
  waiting->following_branch = node(VN_OPERATION, &later_store_stat);  // numbered after the call
  EXPECT_FALSE(SCH_Barrier_Since(waiting));
  waiting->following_call = call;
  EXPECT_TRUE(SCH_Barrier_Since(waiting));
  SCH_Memory_Order_Trace_End();
  end_routine();
}

// A scalar load that is not volatile may be issued again while nothing since its first issue can have changed what it
// read: no call after it has issued, and no store that may write its memory.
TEST_F(SchedulerParts, ALoadIsRepeatedOnlyWhileItsMemoryStandsStill) {
  begin_scheduling();
  SCH_Memory_Order_Trace_Begin();
  BBLOCK* block = new_bblock();
  VAR* a = variable(DTYPE_SI64);
  trace_stat load_stat, store_stat;
  load_stat.stat = append(block, OPER_New_Load({OP_SLOAD, TC_SI64}, temp(), memory_address(a)));
  store_stat.stat = append(block, OPER_New_Store({OP_SSTORE, TC_SI64}, temp(), memory_address(a)));
  VN* load = VN_Allocate(VN_OPERATION, 0);
  load->trace_stat = &load_stat;
  load->scheduled = true;
  load->scheduled_cycle = 2;
  EXPECT_TRUE(VN_Reissue_Allowed_A(load));
  EXPECT_TRUE(VN_Reissue_Allowed_B(load));
  const struct {
    bool* setting;
    bool for_allocation, for_transfers;
  } switched_off[] = {
      {&P3OPT_x_mode, false, false},
      {&P3OPT_node_split_for_register_allocation, false, true},
      {&P3OPT_node_split_for_register_transfers, true, false},
  };
  for (const auto& [setting, for_allocation, for_transfers] : switched_off) {
    scoped_value off(*setting, false);
    EXPECT_EQ(VN_Reissue_Allowed_A(load), for_allocation);
    EXPECT_EQ(VN_Reissue_Allowed_B(load), for_transfers);
  }
  load_stat.stat->oper->set_volatility(MEM_VOL);
  EXPECT_FALSE(VN_Reissue_Allowed_A(load));
  EXPECT_FALSE(VN_Reissue_Allowed_B(load));
  load_stat.stat->oper->set_volatility(NV);
  VN* call = VN_Allocate(VN_CALL, 0);
  load->following_call = call;
  EXPECT_TRUE(VN_Reissue_Allowed_A(load));
  call->scheduled = true;
  EXPECT_FALSE(VN_Reissue_Allowed_A(load));
  load->following_call = nullptr;

  VN* store = VN_Allocate(VN_OPERATION, 0);
  store->trace_stat = &store_stat;
  store->scheduled = true;
  store->scheduled_cycle = 4;
  SCH_Memory_Order_Note_Scheduled(store);
  EXPECT_FALSE(VN_Reissue_Allowed_A(load));
  SCH_Memory_Order_Trace_End();
  end_routine();
}

// The second issue takes over every reader that has not issued, and the readers of a copy made for the first, which
// goes; it follows the node that asked for it, and the first issue, read by nothing now, becomes a nop. Unless a branch
// that issued after it has left the trace with its value, which it reads on the way out.
TEST_F(SchedulerParts, ASecondIssueTakesOverTheReadersAndTheCopiesOfTheFirst) {
  begin_scheduling();
  trace_dag dag;
  sch_context sch{dag, {}};
  ME* unit = nullptr;
  for (int number = 0; number < ME_COUNT; number++)
    if (ME_Table()[number].name && std::string(ME_Table()[number].name) == "s_ialu_si64") unit = &ME_Table()[number];
  ASSERT_NE(unit, nullptr);
  auto issued = [&] {
    VN* vn = VN_Allocate(VN_OPERATION, 0);
    vn->value = temp();
    vn->me = unit;
    vn->scheduled = true;
    vn->scheduled_cycle = vn->aux_cycle = 1;
    return vn;
  };
  auto reader_of = [](VN* vn, VN_TYPE type) {
    VN* reader = VN_Allocate(type, 1);
    reader->value = vn->value;
    VN_Add_Operand(reader, vn);
    return reader;
  };
  VN *first = issued(), *kept = issued();
  VN *reader = reader_of(first, VN_OPERATION), *copy = reader_of(first, VN_COPY);
  VN* through_copy = reader_of(copy, VN_OPERATION);
  VN* kept_reader = reader_of(kept, VN_OPERATION);
  VN* exit = VN_Allocate(VN_OPERATION, 0);
  exit->scheduled = true;
  exit->scheduled_cycle = 2;
  exit->register_cycle = 3;
  VN_Add_Off_Live(exit, kept);
  VN* requester = VN_Allocate(VN_OPERATION, 0);
  VN_Link_Dag_Lists();
  VN_Dec_Readers_Left(kept);  // as the exit did when it issued
  scoped_value picker(CG_Routine().TS_heuristic, TS_ANY_COMPENSATION);
  sch.clock.SCH_current_cycle = 3;
  SCH_Reissue_For(sch.clock, requester, first);
  SCH_Reissue_For(sch.clock, requester, kept);

  VN* again = reader->operands[0];
  EXPECT_NE(again, first);
  EXPECT_TRUE(VN_Is_Reissued(again));
  EXPECT_EQ(through_copy->operands[0], again);
  EXPECT_TRUE(copy->dead);
  EXPECT_EQ(VN_Constraint_Kind(requester, again), NOT_BEFORE);
  EXPECT_EQ(first->me, ME_NOP);
  EXPECT_EQ(first->final_cycle, 1);
  EXPECT_TRUE(first->dead);

  EXPECT_NE(kept_reader->operands[0], kept);
  EXPECT_TRUE(kept->dead);
  EXPECT_EQ(kept->me, unit);
  end_routine();
}

// The ready queues take the smallest priority first: what frees a register goes early, what can wait goes late, and a
// store at the bottom of a loop trace waits behind the work of its iteration.
TEST_F(SchedulerParts, ANodesPriorityFollowsItsKindAndItsTurn) {
  constexpr int TURN = 40, STEP = 65536;
  start_trace();
  BBLOCK* block = new_bblock();
  trace_stat store;
  store.stat = append(block, OPER_New_Store({OP_ST, TC_SI64}, number(1), memory_address(variable(DTYPE_SI64))));
  VN* held = VN_Allocate(VN_OPERATION, 0);
  held->location = LOC_Make_Register(REG_BANK_VECTOR, 3);
  const int vector_code = ME_Get_Bank_Dtype(ME_Bank(REG_BANK_VECTOR));
  scoped_value late_stores(P3OPT_lower_store_priority_in_loop_traces, true);
  scoped_value looping(TSCG_Trace().TSCG_loop_trace, true);

  struct row {
    VN_TYPE type;
    bool dead, spill, vacate, is_store;
    int height, priority;
  };
  const row rows[] = {
      {VN_OPERATION, true, false, false, false, 0, INT32_MIN},
      {VN_CALL_RV, false, false, false, false, 0, INT32_MIN},
      {VN_ASM_RV, false, false, false, false, 0, INT32_MIN},
      {VN_USE1, false, false, false, false, 0, INT32_MAX},
      {VN_CALL_ARG, false, false, false, false, 0, INT32_MAX},
      {VN_ASM_ARG, false, false, false, false, 0, INT32_MAX},
      {VN_OPERATION, false, true, false, false, 0, TURN - STEP},
      {VN_OPERATION, false, false, false, true, 0, TURN + STEP},
      {VN_OPERATION, false, false, false, true, 1, TURN},
      {VN_COPY, false, true, false, false, 0, vector_code - STEP},
      {VN_COPY, false, true, true, false, 0, TURN},
      {VN_COPY, false, false, false, false, 0, TURN},
      {VN_DEF1, false, false, false, false, 0, TURN},
  };
  int line = 0;
  for (const row& each : rows) {
    VN* vn = VN_Allocate(each.type, 1);
    vn->rd_number = TURN;
    vn->dead = each.dead;
    vn->spill = each.spill;
    vn->vacate = each.vacate;
    vn->height = each.height;
    if (each.is_store) vn->trace_stat = &store;
    if (each.type == VN_COPY) VN_Add_Operand(vn, held);
    EXPECT_EQ(SCH_Vn_Priority(vn), each.priority) << line++;
  }
  scoped_value other_trace(TSCG_Trace().TSCG_loop_trace, false);
  VN* store_vn = VN_Allocate(VN_OPERATION, 0);
  store_vn->rd_number = TURN;
  store_vn->trace_stat = &store;
  EXPECT_EQ(SCH_Vn_Priority(store_vn), TURN);
  end_routine();
}

// A node's readers are ready once their operand can be read, and never before the cycle in hand, also those that still
// wait for another operand; a pseudo copy becomes the spill that vacates the register.
TEST_F(SchedulerParts, AScheduledNodeReadiesItsReadersFromTheirReadCycle) {
  start_trace();
  VN* made = VN_Allocate(VN_OPERATION, 0);
  VN* early = VN_Allocate(VN_OPERATION, 1);
  VN* waiting = VN_Allocate(VN_OPERATION, 2);
  VN* pseudo = VN_Allocate(VN_COPY, 1);
  for (VN* reader : {early, waiting, pseudo}) VN_Add_Reader(made, reader);
  VN_Add_Reader(VN_Allocate(VN_OPERATION, 0), waiting);
  pseudo->pseudo_vmad = true;
  made->scheduled = true;

  placing.clock.SCH_current_cycle = 4;
  made->register_cycle = 7;
  SCH_Release_Successors(placing.clock, made);
  EXPECT_TRUE(early->enqueued);
  EXPECT_EQ(early->cycle, 7);
  EXPECT_FALSE(waiting->enqueued);
  EXPECT_EQ(waiting->predecessors_left, 1);
  EXPECT_FALSE(pseudo->pseudo_vmad);
  EXPECT_TRUE(pseudo->spill && pseudo->vacate);

  VN* past = VN_Allocate(VN_OPERATION, 0);
  VN* reader = VN_Allocate(VN_OPERATION, 2);
  VN_Add_Reader(past, reader);
  VN_Add_Reader(VN_Allocate(VN_OPERATION, 0), reader);
  past->scheduled = true;
  past->register_cycle = 2;
  SCH_Release_Successors(placing.clock, past);
  EXPECT_FALSE(reader->enqueued);
  EXPECT_EQ(reader->cycle, 4);
  end_routine();
}

// A value that nobody reads any more dies with the operands that only it read, and one on a queue is taken again at
// once, to be retired; a volatile load is not a value that can die, for the read itself must happen.
TEST_F(SchedulerParts, AKilledValueTakesItsUnreadOperandsWithIt) {
  start_trace();
  VN* source = VN_Allocate(VN_COPY, 0);
  VN* copy = VN_Allocate(VN_COPY, 1);
  VN_Add_Reader(source, copy);
  source->readers_left = 1;
  VN_Retire_Operands(copy);
  placing.clock.SCH_current_cycle = 3;
  SCH_Enqueue_Vn(placing.clock, copy, 9);
  VN_Kill(placing.clock, copy);
  EXPECT_TRUE(copy->dead && source->dead);
  EXPECT_TRUE(copy->enqueued);
  EXPECT_EQ(copy->cycle, 9);
  EXPECT_EQ(SCH_Vn_Priority(copy), INT32_MIN);
  SCH_Remove_From_Queue(copy);

  BBLOCK* block = new_bblock();
  trace_stat read;
  read.stat = append(block, OPER_New_Load(operation_word(OP_LD2, TC_SI64).with_volatility(MEM_VOL), temp(),
                                          memory_address(variable(DTYPE_SI64))));
  VN* load = VN_Allocate(VN_OPERATION, 0);
  load->trace_stat = &read;
  load->value = temp();
  VN_Kill(placing.clock, load);
  EXPECT_FALSE(load->dead);
  end_routine();
}

// A use only marks its node scheduled: the value is where the code after the trace looks for it.
TEST_F(SchedulerParts, AUseIsOnlyMarkedScheduled) {
  start_trace();
  VN* use = VN_Allocate(VN_USE, 0);
  placing.clock.SCH_current_cycle = 5;
  SCH_Enqueue_Vn(placing.clock, use, 0);
  EXPECT_EQ(use->cycle, LAST_CYCLE);
  SCH_Schedule_Vn(placing, use);
  EXPECT_TRUE(use->scheduled);
  EXPECT_FALSE(use->enqueued);
  EXPECT_EQ(placing.clock.SCH_last_issue_cycle, NO_CYCLE);
  end_routine();
}
