// The DAG of a trace that is built by hand: its ordering edges, its edits, and what calls and asm statements destroy.

#include "../opcode_bases.h"
#include "dag_fixture.h"

#include "codegen/scheduler/release.h"

namespace {

TEST_F(Dag, OrdersOnlyTheAccessesThatMayConflict) {
  P2OPT_type_based_disamb = true;
  VAR *a = variable(DTYPE_SI64, ALLOC_TEMPLATE), *b = variable(DTYPE_SI64, ALLOC_TEMPLATE);
  TEMP *x = temp(), *y = temp(), *z = temp();
  const trace_stat *store_a = store(base, a), *load_b = load(x, b), *load_a = load(y, a), *again = load(z, a);
  const trace_stat* overwrite = store(base, a);
  build({x, y, z});
  EXPECT_FALSE(follows(load_b, store_a));
  EXPECT_TRUE(follows(load_a, store_a));
  EXPECT_TRUE(follows(again, store_a));
  EXPECT_FALSE(follows(again, load_a));
  EXPECT_TRUE(follows(overwrite, load_a) && follows(overwrite, again));
  EXPECT_FALSE(follows(overwrite, load_b));
}

TEST_F(Dag, ADeadNodeHandsOnItsOrdering) {
  VAR* a = variable(DTYPE_SI64);
  TEMP *x = temp(), *unused = temp();
  const trace_stat* first = load(x, a);
  const trace_stat* dead = sum(unused, x);
  const trace_stat* callee = call();
  build({x});
  EXPECT_TRUE(dead->cg_ptr->dead);
  EXPECT_TRUE(follows(callee, first));
}

TEST_F(Dag, AnUnusedVolatileLoadStays) {
  VAR* a = variable(DTYPE_SI64);
  const trace_stat *plain = load(temp(), a), *kept = load(temp(), a);
  kept->stat->oper->set_volatility(MEM_VOL);
  build();
  EXPECT_TRUE(plain->cg_ptr->dead);
  EXPECT_FALSE(kept->cg_ptr->dead);
}

// A scatter that its loop's directive lets run in any order is held by its operands alone; a vector store still
// waits for it. One that keeps its place stays between its calls.
TEST_F(Dag, AScatterThatMayBeReorderedIsHeldByItsOperandsAlone) {
  for (const bool reordered : {false, true}) {
    SCOPED_TRACE(reordered ? "reordered" : "in place");
    tstats.clear();
    const trace_stat* before = call();
    trace_stat* scatter = add(OPER_New_Store({OP_VSC, TC_F64}, vector(), memory_address(variable(DTYPE_F64), vector()),
                                             {nullptr, number(8)}));
    scatter->stat->oper->set_no_reorder(!reordered);
    const trace_stat* after = call();
    const trace_stat* stored = add(
        OPER_New_Store({OP_VST, TC_F64}, vector(), memory_address(variable(DTYPE_F64), base), {nullptr, number(8)}));
    build();
    EXPECT_EQ(VN_Is_Rd_Vector_Memory_Op(scatter->cg_ptr), reordered);
    EXPECT_EQ(scatter->cg_ptr->constraining.empty(), reordered);
    EXPECT_EQ(follows(scatter, before) && follows(after, scatter), !reordered);
    EXPECT_TRUE(follows(stored, scatter));
    VN_Routine_Fini();
  }
}

TEST_F(Dag, AnAccumulatorKeepsItsLanesBeyondTheLength) {
  TEMP *total = vector(), *term = vector(), *fresh = vector();
  const trace_stat* in_place = add(OPER_New_Binary({OP_VFADD, TC_F64}, total, total, term, {nullptr, number(8)}));
  const trace_stat* plain = add(OPER_New_Binary({OP_VFADD, TC_F64}, fresh, term, term, {nullptr, number(8)}));
  build({total, fresh});
  EXPECT_EQ(VN_Operand_In(in_place->cg_ptr, SLOT_dest), in_place->cg_ptr->operands[0]);
  EXPECT_EQ(VN_Operand_In(plain->cg_ptr, SLOT_dest), nullptr);
}

// A vector with a register of its own lies in it from the trace's start: the first call, which may destroy it, waits
// for the node that brings it in, whatever the nodes of the trace are ordered by.
TEST_F(Dag, AVectorWithARegisterOfItsOwnIsBroughtInBeforeTheFirstCall) {
  TEMP *kept = vector(), *other = vector(), *result = vector();
  kept->vreg = true;
  vreg_temps = {kept};
  add(OPER_New_Binary({OP_VFADD, TC_F64}, result, kept, other, {nullptr, number(8)}));
  const trace_stat* callee = call();
  trace_dag dag = build({result});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  for (TEMP* value : {kept, other}) {
    const VN* def = DAG_Record_Of_Value(value)->entry_def;
    ASSERT_EQ(def->reading.count, 1);
    EXPECT_EQ(VN_Constraint_Kind(def->reading[0], callee->cg_ptr) == NOT_BEFORE, value == kept);
  }
}

// A vector read after a call is read from memory, or, with a register of its own, brought into that register when the
// trace starts and kept in memory across the call, which destroys it. A scalar keeps its bank and takes a register that
// calls preserve. Both schedule.
TEST_F(Dag, ValuesReadAfterACallTakeBanksThatSurviveIt) {
  for (const bool own_register : {false, true}) {
    SCOPED_TRACE(own_register ? "own register" : "plain");
    tstats.clear();
    TEMP *kept = vector(), *result = vector(), *scalar = temp(), *total = temp();
    kept->vreg = own_register;
    vreg_temps.clear();
    if (own_register) vreg_temps.push_back(kept);
    const trace_stat* callee = call();
    callee->stat->oper->set_saves(HYBRID_SAVES);
    add(OPER_New_Binary({OP_VFADD, TC_F64}, result, kept, kept, {nullptr, number(8)}));
    sum(total, scalar);
    trace_dag dag = build({result, total});
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    const VN* vector_in = DAG_Record_Of_Value(kept)->entry_def->reading[0];
    const VN* scalar_in = DAG_Record_Of_Value(scalar)->entry_def->reading[0];
    EXPECT_EQ(vector_in->me, nullptr);
    EXPECT_EQ(LOC_Is_Delayed_Binding(vector_in->location), own_register);
    EXPECT_EQ(LOC_Is_Memory(vector_in->location), !own_register);
    EXPECT_EQ(scalar_in->me, ME_Bank(REG_BANK_SCALAR));
    EXPECT_TRUE(scalar_in->need_preserved_loc);
    schedule_trace(dag, nullptr);
    for (const VN* vn : VN_Store().VN_table) EXPECT_TRUE(vn->scheduled || vn->dead) << VN_Dump_Json(vn);
    if (own_register) {
      const LOC own = REG_Preassigned_Entry_Of_Value(kept);
      EXPECT_EQ(vector_in->location, own);
      const VN* restored = VN_Get_First_Reader(VN_Get_First_Reader(vector_in));
      ASSERT_TRUE(restored->is(VN_COPY));
      EXPECT_EQ(restored->location, own);
      EXPECT_GT(restored->scheduled_cycle, callee->cg_ptr->scheduled_cycle);
    }
    VN_Routine_Fini();
  }
}

// In a loop trace a value meets every call on its way round. One that the trace only reads always needs a register
// that calls preserve; one that it computes again before a call needs one only where that call destroys registers.
TEST_F(Dag, ALoopTraceValueNeedsAPreservedRegisterWhereItsCallsMayDestroyIt) {
  for (const bool caller_saves : {false, true}) {
    SCOPED_TRACE(caller_saves ? "calls save nothing" : "calls keep registers");
    scoped_value saves(P3OPT_force_caller_saves, caller_saves);
    tstats.clear();
    TEMP *read_only = temp(), *total = temp();
    add(OPER_New_Binary({OP_ADD, TC_SI64}, total, total, read_only));
    call()->stat->oper->set_saves(HYBRID_SAVES);
    trace_dag dag = build({total, read_only});
    TSCG_Trace().TSCG_loop_trace = true;
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    EXPECT_TRUE(DAG_Record_Of_Value(read_only)->entry_def->reading[0]->need_preserved_loc);
    EXPECT_EQ(DAG_Record_Of_Value(total)->entry_def->reading[0]->need_preserved_loc, caller_saves);
    TSCG_Trace().TSCG_loop_trace = false;
    VN_Routine_Fini();
  }
}

// Round a loop, a value leaves where it entered: the exit of one that the trace computes again is matched to each of
// its entries that is read, and so is the exit of one that it only reads. Outside a loop the exit stays open.
TEST_F(Dag, ALoopTraceValueLeavesWhereItEntered) {
  for (const bool loops : {false, true}) {
    SCOPED_TRACE(loops ? "loop trace" : "plain");
    tstats.clear();
    TEMP *read_only = temp(), *total = temp();
    add(OPER_New_Binary({OP_ADD, TC_SI64}, total, total, read_only));
    trace_dag dag = build({total, read_only});
    TSCG_Trace().TSCG_loop_trace = loops;
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    for (TEMP* value : {total, read_only}) {
      const dag_record* record = DAG_Record_Of_Value(value);
      const VN* def1 = record->entry_def->reading[0];
      const VN* use1 = record->exit_use->operands[0];
      ASSERT_TRUE(use1->is(VN_USE1));
      EXPECT_EQ(record->exit_use->operands.size(), 1u);
      EXPECT_TRUE(use1->open);
      EXPECT_EQ(use1->me, loops ? def1->me : nullptr) << (value == total ? "computed" : "read");
      EXPECT_EQ(use1->operands[0] == def1, value == read_only);
    }
    TSCG_Trace().TSCG_loop_trace = false;
    VN_Routine_Fini();
  }
}

// A value that passes through the trace unread takes one place at both ends: bound later on both sides, the two
// bindings are united; with neither side placed, the entry gets a binding of its own; a stack pointer its register.
TEST_F(Dag, AValuePassingThroughTakesOnePlaceAtBothEnds) {
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound on both sides" : "unplaced");
    tstats.clear();
    TEMP *through = temp(), *stack = temp(DTYPE_P64), *total = temp(), *read = temp();
    stack->stack_ptr = true;
    sum(total, read);
    const def_use_list* entry = bound ? DAG_Live_In_Values(set_of({through, read})) : nullptr;
    const def_use_list* exit = bound ? DAG_Live_Out_Values(set_of({through, total})) : nullptr;
    trace_dag dag = build({through, total, stack}, entry, exit);
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    const dag_record* record = DAG_Record_Of_Value(through);
    ASSERT_EQ(record->entry_def->reading.count, 1);
    const VN* def1 = record->entry_def->reading[0];
    const VN* use1 = record->exit_use->operands[0];
    ASSERT_TRUE(def1->is(VN_DEF1) && use1->is(VN_USE1));
    EXPECT_EQ(use1->operands[0], def1);
    EXPECT_FALSE(def1->open);
    ASSERT_TRUE(LOC_Is_Delayed_Binding(def1->location));
    EXPECT_EQ(def1->where_to_location,
              bound ? PLACED_bug_ProcessDelayedBindings_def1 : PLACED_bug_ProcessDelayedBindings_def1_5);
    if (bound) {
      EXPECT_EQ(use1->location, def1->location);
      EXPECT_EQ(use1->where_to_location, PLACED_bug_ProcessDelayedBindings_use1);
    } else {
      EXPECT_TRUE(use1->open);
      EXPECT_EQ(DAG_Record_Of_Value(stack)->entry_def->reading[0]->location, LOC_sp);
    }
    schedule_trace(dag, nullptr);
    for (const VN* vn : VN_Store().VN_table) EXPECT_TRUE(vn->scheduled || vn->dead) << VN_Dump_Json(vn);
    VN_Routine_Fini();
  }
}

// The debugger's dumps: a register set by bank, each heading also without members; a record without its value.
TEST_F(Dag, DumpsRegisterSetsAndRecords) {
  build();
  LOC_SET set;
  for (LOC member : {LOC_Scalar(0), LOC_Scalar(17), LOC_Make_Register(REG_BANK_VECTOR, 3)})
    LOC_SET_Add_Location(set, member);
  EXPECT_EQ(printed_by([&] { LOC_SET_Dump(&set); }), "SREG BANK  :   0  17\nVA0REG BANK:   3\nVMREG BANK :\n");
  EXPECT_EQ(printed_by([] { LOC_SET_Dump(nullptr); }), "LOC_SET is null\n");
  const dag_record record;
  EXPECT_EQ(printed_by([&] { DAG_Record_Dump(&record); }),
            "VALUE is NULL\nset_trace_number is -1\nlocations is NULL\n");
  EXPECT_EQ(printed_by([] { DAG_Record_Dump(nullptr); }), "dag_record is null\n");
  EXPECT_EQ(printed_by([] { DAG_Record_Dump_Of_Value(nullptr); }), "value is null\n");
  EXPECT_EQ(printed_by([] { dag_PrintVnNumber(-1); }), "(nil)\n");
}

// The counters are the statistics' alone: a trace start clears them only while they are collected.
// The search's work list grows while it has wrapped round, and still gives its nodes back first in, first out.
TEST(DagSearchQueue, GrowsWhileWrappedAndKeepsItsOrder) {
  std::deque<VN*> expected;
  uintptr_t next = 8;
  auto push = [&](int count) {
    for (int i = 0; i < count; i++, next += 8) {
      DAG_Queue_Push(reinterpret_cast<VN*>(next));
      expected.push_back(reinterpret_cast<VN*>(next));
    }
  };
  auto pop = [&](int count) {
    for (int i = 0; i < count; i++) {
      ASSERT_FALSE(DAG_Queue_Is_Empty());
      EXPECT_EQ(DAG_Queue_Pop(), expected.front());
      expected.pop_front();
    }
  };
  DAG_Queue_Reset();
  EXPECT_TRUE(DAG_Queue_Is_Empty());
  push(1000), pop(600), push(1400), pop(900), push(3000), pop(int(expected.size()));
  EXPECT_TRUE(DAG_Queue_Is_Empty());
  DAG_Queue_Reset();
  push(3), pop(3);
  EXPECT_TRUE(DAG_Queue_Is_Empty());
}

TEST_F(Dag, ATraceStartClearsTheStatisticsOnlyWhileTheyAreCollected) {
  for (const bool collected : {false, true}) {
    scoped_value collecting(P3OPT_cg_collect_statistics, collected);
    SCH_Stats().op_successes = 5;
    SCH_Trace_Init();
    EXPECT_EQ(SCH_Stats().op_successes, collected ? 0 : 5);
  }
}

// With the settings that let computations cross calls, in a routine that a long jump may enter again at the return of
// a call: there nothing may cross, since what did would be read from a spill slot that later code has taken.
TEST_F(Dag, NothingCrossesACallWhereALongJumpMayReturnToIt) {
  for (const bool reentered : {false, true}) {
    SCOPED_TRACE(reentered ? "re-entered" : "plain");
    scoped_value above(P3OPT_allow_move_above_call, true), below(P3OPT_allow_move_below_call, true);
    scoped_value entered_again(PHASE2_routine_no_optimize, reentered);
    tstats.clear();
    TEMP *x = temp(), *y = temp();
    const trace_stat *before = sum(x, base), *callee = call(), *after = sum(y, base);
    build({x, y});
    EXPECT_EQ(follows(callee, before), reentered);
    EXPECT_EQ(follows(after, callee), reentered);
    VN_Routine_Fini();
  }
}

TEST_F(Dag, AsmOperandsAvoidClobbersAndPreservedClobbersAreSaved) {
  std::vector<asm_operand_flags> clobbers;
  for (unsigned reg = 21; reg < 64; reg++) {
    clobbers.push_back({});
    clobbers.back().kind = asm_operand_flags::scalar;
    clobbers.back().reg = reg;
  }
  asm_operand_flags output = {}, tied = {};
  output.in_register = true;
  tied.number = tied.matching = 1;
  TEMP* result = temp();
  const trace_stat* statement = add(OPER_New_Extended_Asm("", {}, {{result, output}}, {{base, tied}}, clobbers));
  build({result});

  const VN* vn = statement->cg_ptr;
  const LOC chosen = vn->reading[0]->location;
  EXPECT_LT(chosen.index(), 21);
  EXPECT_EQ(vn->operands[0]->location, chosen);
  for (LOC lost : {chosen, LOC_Scalar(25)})
    EXPECT_TRUE(VN_Call_Destroys(vn, lost) && CG_Routine().callee_saved_used[lost.index()] &&
                !REG_Location_Free_In_Set(DAG_Current_Trace()->allowed_regs, lost));
  EXPECT_FALSE(VN_Call_Destroys(vn, LOC_Scalar(3)));
}

TEST_F(Dag, MovingOffLiveReadersMergesThemAndKeepsPositions) {
  TEMP *x = temp(), *y = temp(), *z = temp();
  trace_stat* branch = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
  branch->off_live = set_of({x, y, z});
  build();
  const auto nodes = branch->cg_ptr->off_live.snapshot();
  VN_Move_Off_Live_Readings(nodes[0], nodes[1]);
  VN* copy = splice_new_reading_vn(nodes[2], VN_COPY);
  VN_Move_Pending_Off_Live_Readings(nodes[2], copy);
  const Span<VN*> now = branch->cg_ptr->off_live.snapshot();
  EXPECT_EQ(std::vector<VN*>(now.begin(), now.end()), (std::vector<VN*>{copy, nodes[1]}));
  EXPECT_EQ(nodes[0]->readers_left, 0);
  for (const VN* vn : {nodes[1], nodes[2], copy}) EXPECT_EQ(vn->readers_left, 1);
}

TEST_F(Dag, BindingARegisterTakesItFromEveryTraceOfTheSet) {
  TEMP *x = temp(), *y = temp();
  build({x});
  const def_use_list *above = DAG_Live_Out_Values(set_of({x, y})), *below = DAG_Live_In_Values(set_of({x}));
  DAG_Live_Through_Values(above, below);
  Loc_Bind(below->entries[0].loc, LOC_Scalar(40), DAG_Record_Of_Value(x)->entry_def);
  EXPECT_EQ(LOC_Resolve(above->entries[0].loc), LOC_Scalar(40));
  EXPECT_FALSE(LOC_Fits_All_Users(LOC_Register_Pair(LOC_Scalar(41)), above->entries[1].loc));
  EXPECT_TRUE(LOC_Fits_All_Users(LOC_Scalar(41), above->entries[1].loc));
}

// A node of the trace whose place is a binding that only this trace has used so far.
VN* bound_later(VN_TYPE type, TEMP* value) {
  VN* vn = VN_Allocate(type, 0);
  vn->value = value;
  vn->location = DELAYED_New();
  DELAYED_Note_Trace(vn->location);
  return vn;
}

TEST_F(Dag, APointerMayBeBoundToItsOwnRegisterAndNoOtherValueMay) {
  TEMP *stack = temp(DTYPE_P64), *frame = temp(DTYPE_P64), *plain = temp(DTYPE_P64);
  stack->stack_ptr = true;
  frame->frame_ptr = true;
  build();
  for (LOC special : {LOC_sp, LOC_fp}) EXPECT_FALSE(DAG_Bind_If_Allowed(bound_later(VN_DEF1, plain), special));
  EXPECT_TRUE(DAG_Bind_If_Allowed(bound_later(VN_DEF1, stack), LOC_sp));
  EXPECT_TRUE(DAG_Bind_If_Allowed(bound_later(VN_DEF1, frame), LOC_fp));
  EXPECT_FALSE(DAG_Bind_If_Allowed(bound_later(VN_DEF1, frame), LOC_sp));
}

// Binding a set binds every exit of the value that waits on it, not only the first: one left with its delayed word
// would later bind the set again, and the value would be looked for in a second place.
TEST_F(Dag, BindingASetBindsEveryExitAndEntryThatWaitsOnIt) {
  TEMP* x = temp();
  build();
  VN* use = VN_Allocate(VN_USE, 2);
  use->value = x;
  VN *first = bound_later(VN_USE1, x), *second = bound_later(VN_USE1, x), *apart = bound_later(VN_USE1, x);
  DELAYED_Union(first->location, second->location);
  VN_Add_Operand(use, apart);
  VN_Add_Operand(use, second);
  dag_record* record = DAG_Record_Of_Value(x);
  record->exit_use = use;
  VN* def = VN_Allocate(VN_DEF, 0);
  def->value = x;
  record->entry_def = def;
  auto reading_def = [&] {
    VN* def1 = VN_Allocate(VN_DEF1, 1);
    def1->value = x;
    def1->location = DELAYED_New();
    VN_Add_Reader(def, def1);
    return def1;
  };
  const VN* other = reading_def();
  VN* entering = reading_def();
  DELAYED_Union(first->location, entering->location);

  Loc_Bind(first->location, LOC_Scalar(40), first);
  EXPECT_EQ(first->location, LOC_Scalar(40));
  EXPECT_EQ(second->location, LOC_Scalar(40));
  EXPECT_EQ(second->where_to_location, PLACED_del_bind_Loc_Bind_operand);
  EXPECT_EQ(entering->location, LOC_Scalar(40));
  EXPECT_EQ(entering->where_to_location, PLACED_del_bind_Loc_Bind_reading);
  EXPECT_TRUE(LOC_Is_Delayed_Binding(apart->location));
  EXPECT_TRUE(LOC_Is_Delayed_Binding(other->location));
}

// Each bank has a block of rd numbers as large as the bank, after the trace's own; an exit that is bound to a register
// takes the next of its bank, and one that cannot have the register it arrives in takes the value's register of before.
TEST_F(Dag, ExitsBoundToRegistersAreNumberedInTheirBanksBlocks) {
  TEMP *x = temp(), *y = temp(), *v = vector();
  sum(x, base);
  const trace_dag dag = build({x});
  SCH_Number_Rd_Order(dag);
  const ME *scalars = ME_Bank(REG_BANK_SCALAR), *vectors = ME_Bank(REG_BANK_VECTOR);
  const int first = SCH_Bank_Rd_Number(scalars, false);
  EXPECT_EQ(SCH_Bank_Rd_Number(vectors, false), first + 64);
  EXPECT_EQ(SCH_Bank_Rd_Number(ME_Bank(REG_BANK_MASK), false), first + 128);

  VN* exit = bound_later(VN_USE1, x);
  DAG_Fix_Register_Location(exit, LOC_Scalar(40));
  EXPECT_EQ(LOC_Resolve(exit->location), LOC_Scalar(40));
  EXPECT_EQ(exit->me, scalars);
  EXPECT_EQ(exit->rd_number, first);

  DAG_Record_Of_Value(y)->location = LOC_Scalar(41);
  VN* other = bound_later(VN_USE1, y);
  DAG_Fix_Register_Location(other, LOC_Scalar(40));
  EXPECT_EQ(LOC_Resolve(other->location), LOC_Scalar(41));
  EXPECT_EQ(other->rd_number, first + 1);

  VN* vector_exit = bound_later(VN_USE1, v);
  DAG_Fix_Register_Location(vector_exit, LOC_Make_Register(REG_BANK_VECTOR, 5));
  EXPECT_EQ(vector_exit->rd_number, first + 64);
  EXPECT_EQ(SCH_Bank_Rd_Number(scalars, false), first + 2);
}

// An exit whose place is still open when its value is made takes the register that the value had before, in its bank's
// turn; once that register is given away, another of the same bank in the same turn; a value that had none takes the
// first bank's next number.
TEST_F(Dag, AnExitTakesTheRememberedRegisterOrAnotherOfItsBank) {
  TEMP *x = temp(), *y = temp();
  sum(x, base);
  const trace_dag dag = build({x});
  SCH_Number_Rd_Order(dag);
  const ME* scalars = ME_Bank(REG_BANK_SCALAR);
  const int turn = SCH_Bank_Rd_Number(scalars, false);
  DAG_Record_Of_Value(x)->location = LOC_Scalar(41);

  VN *first = bound_later(VN_USE1, x), *second = bound_later(VN_USE1, x);
  DAG_Location_From_Record(first);
  DAG_Location_From_Record(second);
  EXPECT_EQ(LOC_Resolve(first->location), LOC_Scalar(41));
  const LOC other = LOC_Resolve(second->location);
  EXPECT_TRUE(LOC_Is_Register(other) && LOC_Bank(other) == scalars && other != LOC_Scalar(41));
  for (const VN* exit : {first, second}) {
    EXPECT_EQ(exit->me, scalars);
    EXPECT_EQ(exit->rd_number, turn);
  }

  VN* fresh = bound_later(VN_USE1, y);
  DAG_Location_From_Record(fresh);
  EXPECT_EQ(LOC_Bank(LOC_Resolve(fresh->location)), scalars);
  EXPECT_EQ(fresh->rd_number, turn);
  EXPECT_EQ(SCH_Bank_Rd_Number(scalars, false), turn + 1);
}

// A value that enters the trace and that nothing in it reads keeps its binding only while no unit has decided its bank;
// one whose bank is decided takes a register of it, which no other trace of the binding may then use. A stack pointer
// has only its own register, and goes to memory where that is not allowed.
TEST_F(Dag, AnEnteringValueIsPlacedWhereItsBankIsDecided) {
  TEMP *x = temp(), *y = temp(), *stack = temp(DTYPE_P64);
  stack->stack_ptr = true;
  build();
  const ME* scalars = ME_Bank(REG_BANK_SCALAR);
  VN* open = bound_later(VN_DEF1, x);
  EXPECT_EQ(DAG_Choose_Register_Location(open), open->location);
  EXPECT_TRUE(LOC_Is_Delayed_Binding(open->location));

  VN* decided = bound_later(VN_DEF1, y);
  decided->me = const_cast<ME*>(scalars);
  const LOC reg = DAG_Choose_Register_Location(decided);
  EXPECT_TRUE(LOC_Is_Register(reg) && LOC_Bank(reg) == scalars);
  EXPECT_EQ(decided->location, reg);
  EXPECT_FALSE(REG_Location_Free_In_Set(DAG_Current_Trace()->allowed_regs, reg));

  VN* pointer = bound_later(VN_DEF1, stack);
  pointer->me = const_cast<ME*>(scalars);
  DAG_Trace_Remove_Registers(LOC_SET_Of_Location(LOC_sp));
  EXPECT_TRUE(LOC_Is_Memory(DAG_Choose_Register_Location(pointer)));
}

// The clock is made as the trace starts, from what the code above has left running, and a trace with nothing to issue
// hands it back as it was made.
TEST_F(Dag, TheClockOfATraceStartsWhereTheCodeAboveLeavesOff) {
  constexpr int RUNNING_STEPS = 6;
  const resource_request* steps[RUNNING_STEPS];
  std::fill_n(steps, RUNNING_STEPS, &RES_nothing);
  resource_request running = RES_Sequence(steps, RUNNING_STEPS);
  wind_list_state above;
  above.resources = &running;
  struct {
    const wind_list_state* wind;
    int end_cycle, igoto_cycle;
  } cases[] = {{nullptr, NO_CYCLE, BEFORE_TRACE}, {&above, RUNNING_STEPS - 1, RUNNING_STEPS - 1}};

  trace_dag dag = build();
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  for (const auto& each : cases) {
    const sch_cycle_state clock = schedule_trace(dag, each.wind);
    EXPECT_EQ(clock.SCH_current_cycle, FIRST_CYCLE);
    EXPECT_EQ(clock.SCH_last_issue_cycle, NO_CYCLE);
    EXPECT_EQ(clock.SCH_last_call_cycle, BEFORE_TRACE);
    EXPECT_EQ(clock.SCH_trace_end_cycle, each.end_cycle);
    EXPECT_EQ(clock.SCH_igoto_ready_cycle, each.igoto_cycle);
  }
}

// The estimate's table of free units: a cycle whose units are all booked sends a start on to the next one that is free,
// through any run of full cycles; a late cycle grows the table and keeps what was booked.
TEST_F(Dag, TheEstimateBooksUnitsCycleByCycle) {
  RES_Reset_And_Book(nullptr);
  CAP_Reset();
  EXPECT_EQ(CAP_Limit(), 100);
  ME* unit = OC_Units(OC_Number(OPER_New_Binary({OP_ADD, TC_SI64}, temp(DTYPE_I64), base, base)->word())).front();
  const int k = ME_Get_Class_Index(unit);
  auto start = [&](int cycle) { return CAP_Find(cycle, k)->next_free_cycle; };
  EXPECT_EQ(start(5), 5);
  for (int i = 0; i < SCH_CLASS_TABLE[0].issue_capacity; i++) CAP_Book(nullptr, 5, unit);
  EXPECT_EQ(start(5), 6);
  EXPECT_EQ(start(4), 4);
  for (int i = 0; i < SCH_CLASS_TABLE[0].issue_capacity; i++) CAP_Book(nullptr, 6, unit);
  EXPECT_EQ(start(5), 7);
  EXPECT_EQ(start(6), 7);
  EXPECT_EQ(CAP_First_Start(unit, 5, nullptr), 7);

  EXPECT_EQ(start(101), 101);
  EXPECT_EQ(CAP_Limit(), 301);
  EXPECT_EQ(start(5), 7);
  for (int i = 0; i < SCH_CLASS_TABLE[0].issue_capacity; i++) CAP_Book(nullptr, 301, unit);
  EXPECT_EQ(start(301), 302);
  EXPECT_EQ(CAP_Limit(), 502);
  CAP_Reset();
  EXPECT_EQ(start(5), 5);
}

// Without branches the whole trace is one region: the in-region depth, kept in successors_left, is the depth. Every
// node that has a reader is an anchor then, and so are the store and the call, the deepest first, the older of two
// alike; the leaves that are no anchors, such as the exit of a value, come after them. Each is stamped.
TEST_F(Dag, ThePreparationKeepsTheRegionDepthAndOrdersTheAnchors) {
  VAR *a = variable(DTYPE_SI64), *b = variable(DTYPE_SI64);
  TEMP *x = temp(), *y = temp(), *unread = temp();
  load(x, a);
  sum(y, x);
  const trace_stat* stored = store(y, b);
  const trace_stat* callee = call();
  sum(unread, base);
  trace_dag dag = build({unread});
  DAG_Trace_Begin(dag);
  for (const VN* vn : VN_Store().VN_table) EXPECT_EQ(vn->successors_left, vn->depth) << VN_Dump_Json(vn);
  const Span<VN*> anchors = DAG_Anchor_Nodes(dag);
  const VN* exit = DAG_Record_Of_Value(unread)->exit_use;
  const auto exit_at = std::find(anchors.begin(), anchors.end(), exit);
  ASSERT_NE(exit_at, anchors.end());
  for (const VN* anchor : {stored->cg_ptr, callee->cg_ptr})
    EXPECT_LT(std::find(anchors.begin(), exit_at, anchor), exit_at);
  for (auto at = anchors.begin(); at + 1 < exit_at; ++at) {
    EXPECT_GE((*at)->successors_left, at[1]->successors_left);
    if ((*at)->successors_left == at[1]->successors_left) EXPECT_LT((*at)->number, at[1]->number);
  }
  for (auto at = exit_at; at != anchors.end(); ++at) EXPECT_TRUE((*at)->reading.empty() && (*at)->constrained.empty());
  for (const VN* anchor : anchors) EXPECT_EQ(anchor->search_mark, VN_Store().VN_search_generation);
}

// The longest path first, equal ones in the order of the operands and then the ordering edges, and a node read in two
// slots listed twice. The reader takes more operands than it was made for, and an edit makes the cache anew.
TEST_F(Dag, PredecessorsComeLongestPathFirst) {
  build();
  VN* reader = VN_Allocate(VN_OPERATION, 1);
  auto node_at = [](int region_depth) {
    VN* vn = VN_Allocate(VN_DEF, 0);
    vn->successors_left = region_depth;
    return vn;
  };
  VN *a = node_at(2), *b = node_at(5), *c = node_at(2), *d = node_at(4), *e = node_at(9);
  for (VN* operand : {a, b, a, c}) VN_Add_Reader(operand, reader);
  VN_Add_Constraint(reader, d, STRICTLY_AFTER);
  auto listed = [&] {
    const Span<VN*> predecessors = VN_Collect_Predecessors(reader);
    return std::vector<VN*>(predecessors.begin(), predecessors.end());
  };
  EXPECT_EQ(listed(), (std::vector<VN*>{b, d, a, a, c}));
  VN_Move_Reader(c, e, reader, 3);
  EXPECT_EQ(listed(), (std::vector<VN*>{e, b, d, a, a}));
  EXPECT_EQ(std::vector<VN*>(reader->operands.begin(), reader->operands.end()), (std::vector<VN*>{a, b, a, e}));
}

// Very many predecessors are sorted by buckets, into the order that the insertion gives a few: the longest path first,
// equal ones in the order of the operands and then of the ordering edges, a key beyond the trace's longest path too.
TEST_F(Dag, VeryManyPredecessorsSortAsAFewDo) {
  build();
  constexpr int COUNT = 1100;
  VN* reader = VN_Allocate(VN_OPERATION, COUNT);
  std::vector<VN*> expected;
  std::vector<std::pair<int, int>> keys;  // the negated key, then the position
  for (int i = 0; i < COUNT; i++) {
    VN* operand = VN_Allocate(VN_DEF, 0);
    operand->successors_left = i == 7 ? 5000 : (i * 37) % 11;
    VN_Add_Reader(operand, reader);
    expected.push_back(operand);
    keys.emplace_back(-VN_Predecessor_Key(operand), i);
  }
  VN* follower_of = VN_Allocate(VN_DEF, 0);
  follower_of->successors_left = 3;
  VN_Add_Constraint(reader, follower_of, STRICTLY_AFTER);
  expected.push_back(follower_of);
  keys.emplace_back(-(3 + STRICTLY_AFTER), COUNT);
  std::vector<std::pair<int, int>> order = keys;
  std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a.first < b.first; });
  std::vector<VN*> sorted;
  for (const auto& [key, position] : order) sorted.push_back(expected[position]);
  const Span<VN*> predecessors = VN_Collect_Predecessors(reader);
  EXPECT_EQ(std::vector<VN*>(predecessors.begin(), predecessors.end()), sorted);
  EXPECT_EQ(predecessors.front(), expected[7]);
}

// The short lists agree with the sort. After a move, the order built before is kept only where the new operand sorts
// like the old one and the old one was listed once; otherwise the next call sorts anew.
TEST_F(Dag, ShortPredecessorListsAndMovedOperands) {
  build();
  auto node_at = [](int region_depth) {
    VN* vn = VN_Allocate(VN_DEF, 0);
    vn->successors_left = region_depth;
    return vn;
  };
  auto listed = [](VN* reader) {
    const Span<VN*> predecessors = VN_Collect_Predecessors(reader);
    return std::vector<VN*>(predecessors.begin(), predecessors.end());
  };
  struct {
    std::vector<int> depths;
    std::vector<int> order;
  } cases[] = {{{3}, {0}}, {{2, 2}, {0, 1}}, {{1, 4}, {1, 0}}, {{4, 1}, {0, 1}}, {{1, 4, 4}, {1, 2, 0}}};
  for (const auto& each : cases) {
    VN* reader = VN_Allocate(VN_OPERATION, each.depths.size());
    std::vector<VN*> operands, expected;
    for (int depth : each.depths) VN_Add_Reader(operands.emplace_back(node_at(depth)), reader);
    for (int index : each.order) expected.push_back(operands[index]);
    EXPECT_EQ(listed(reader), expected);
  }

  VN *a = node_at(2), *b = node_at(2), *alike = node_at(2), *deeper = node_at(7);
  VN* reader = VN_Allocate(VN_OPERATION, 2);
  for (VN* operand : {a, b}) VN_Add_Reader(operand, reader);
  listed(reader);
  VN_Move_Reader(a, alike, reader, 0);
  VN_Rename_Predecessor(reader, a, alike, true);
  EXPECT_TRUE(reader->predecessors_built);
  EXPECT_EQ(listed(reader), (std::vector<VN*>{alike, b}));
  VN_Move_Reader(b, deeper, reader, 1);
  VN_Rename_Predecessor(reader, b, deeper, true);
  EXPECT_FALSE(reader->predecessors_built);
  EXPECT_EQ(listed(reader), (std::vector<VN*>{deeper, alike}));

  VN* twice = VN_Allocate(VN_OPERATION, 2);
  for (int slot = 0; slot < 2; slot++) VN_Add_Reader(a, twice);
  listed(twice);
  VN_Move_Reader(a, alike, twice, 1);
  VN_Rename_Predecessor(twice, a, alike, true);
  EXPECT_FALSE(twice->predecessors_built);
  EXPECT_EQ(listed(twice), (std::vector<VN*>{a, alike}));
}

TEST_F(Dag, DumpsANode) {
  TEMP *x = temp(), *y = temp();
  const trace_stat* first = sum(y, x);
  build({y});
  EXPECT_EQ(VN_Dump_Json(VN_Allocate(VN_DEF, 0)),
            "{\n"
            "  \"number\"  : 3,\n"
            "  \"trace\"   : 1,\n"
            "  \"type\"    : \"VN_DEF\",\n"
            "  \"reason_spill_restore\" : \"unknown\",\n"
            "  \"where_to_location\"    : \"unknown\",\n"
            "  \"where_to_born\"        : \"unknown\",\n"
            "},\n");
  EXPECT_EQ(printed_by([&] { VN_Graph_Edges_Dot(first->cg_ptr); }), "0 -> 2;\n1 -> 0;\n");
}

// A record's routine part outlasts its trace: the first register that its value held stays, and later ones do not
// replace it, while the trace's part (its owner among them) is cleared once, when a new trace first asks for it.
TEST_F(Dag, ARecordKeepsTheFirstRegisterOfItsValueFromTraceToTrace) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64);
  trace_stat* made = sum(x, base);
  sum(y, x);
  build({y});
  dag_record* record = DAG_Record_Of_Value(x);
  EXPECT_EQ(DAG_Record_Get_Location(record), LOC_NULL);
  REG_Hold_For_Vn(made->cg_ptr, LOC_Scalar(20), 0);
  REG_Hold_For_Vn(made->cg_ptr, LOC_Scalar(21), 0);
  EXPECT_EQ(DAG_Record_Get_Location(record), LOC_Scalar(20));
  DAG_Record_Set_Owner_Vn(record, made->cg_ptr);
  EXPECT_EQ(DAG_Record_Get_Owner_Vn(DAG_Record_Of_Value(x)), made->cg_ptr) << "cleared twice in one trace";

  TSCG_Trace().TSCG_trace_number = 2;
  record = DAG_Record_Of_Value(x);
  EXPECT_EQ(record->set_trace_number, 2);
  EXPECT_EQ(DAG_Record_Get_Owner_Vn(record), nullptr);
  EXPECT_EQ(record->current_def, nullptr);
  EXPECT_EQ(DAG_Record_Get_Location(record), LOC_Scalar(20));

  // A new routine's start trusts nothing that an earlier one left on the values, even when that one never ended.
  build({y});
  EXPECT_NE(DAG_Record_Of_Value(x), nullptr);
  EXPECT_EQ(DAG_Record_Get_Location(DAG_Record_Of_Value(x)), LOC_NULL);
  EXPECT_EQ(DAG_Record_Of_Value(x)->value, x);
}

// What a register costs its value, by what the readers still need: nothing, a dead reader, an enqueued store, a spill
// copy, any reader, a branch that keeps it live, and a copy that waits for the requester itself.
TEST_F(Dag, ARegisterCostsWhatItsReadersStillNeed) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64);
  VAR* a = variable(DTYPE_SI64);
  trace_stat* made = sum(x, base);
  trace_stat* added = sum(y, x);
  trace_stat* stored = store(x, a);
  trace_stat* branch = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
  branch->off_live = set_of({x});
  build({y});
  VN *value = made->cg_ptr, *reader = added->cg_ptr, *store_node = stored->cg_ptr, *keeper = branch->cg_ptr;
  const int now = 5;
  const LOC location = LOC_Make_Register(REG_BANK_SCALAR, 20);
  value->register_cycle = 0;
  REG_Hold_For_Vn(value, location, 0);
  ASSERT_EQ(REG_Holder(location), value);
  VN* victim = nullptr;
  auto kind = [&](const VN* requester = nullptr) { return REG_Spill_Kind(requester, location, &victim, false, now); };

  keeper->scheduled = true;  // and its result in its register before now
  EXPECT_EQ(kind(), spill_ANYTHING);
  EXPECT_EQ(victim, value);
  reader->dead = true;
  store_node->enqueued = true;
  EXPECT_EQ(kind(), spill_DATA_READY_STORE_READ_ONLY);
  store_node->scheduled = true;
  EXPECT_EQ(kind(), spill_DEAD_READ_ONLY);
  reader->scheduled = true;
  EXPECT_EQ(kind(), spill_MINIMUM);
  EXPECT_EQ(victim, nullptr);
  keeper->register_cycle = now + 1;
  EXPECT_EQ(kind(), spill_SCHEDULED_OFF_LIVE_READ_ONLY);
  keeper->scheduled = false;
  EXPECT_EQ(kind(), spill_OFF_LIVE_READ_ONLY);
  keeper->scheduled = true;
  keeper->register_cycle = 0;

  VN* copy = splice_new_reading_vn(value, VN_COPY);
  EXPECT_EQ(kind(), spill_ANYTHING);
  copy->spill = true;
  EXPECT_EQ(kind(), spill_SPILL_READ_ONLY);
  VN* requester = splice_new_reading_vn(reader, VN_COPY);
  VN_Add_Constraint(copy, requester, NOT_BEFORE);
  EXPECT_EQ(kind(requester), spill_REQUESTOR);
  EXPECT_EQ(kind(), spill_SPILL_READ_ONLY);

  // The dump grades the held register as an eviction without a requester would.
  const std::string dump = ME_Register_State_Format(LOC_Bank(location), now);
  const std::string held = ".r20 Free (inf)  VN #" + std::to_string(value->number) + " < RegCycle 0..";
  const size_t line = dump.find(held);
  ASSERT_NE(line, std::string::npos) << dump;
  const std::string tail = ", SpPrio 5spill_SPILL_READ_ONLY >\n";
  EXPECT_EQ(dump.find('\n', line) + 1, dump.find(tail, line) + tail.size()) << dump;
  // Only a line with an occupant is closed.
  for (size_t start = dump.find('\n') + 1, end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string text = dump.substr(start, end - start);
    EXPECT_EQ(text.find("  VN #") != std::string::npos, text.size() >= 2 && text.substr(text.size() - 2) == " >")
        << text;
  }

  // The value's result is not in its register yet: it cannot be taken.
  value->register_cycle = now + 1;
  EXPECT_EQ(kind(), spill_MINIMUM);
  EXPECT_EQ(victim, nullptr);
}

// Where a result goes, by its destination reader: an operation's sum into the bank that its reader's port takes; a
// spill into memory; a copy that vacates its register into another of its own bank; a re-wired spill not yet, but in
// the next cycle. The destination reader is an operation before a store.
TEST_F(Dag, AResultGoesWhereItsDestinationReaderTakesIt) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64);
  VAR* a = variable(DTYPE_SI64);
  trace_stat* made = sum(x, base);
  trace_stat* stored = store(x, a);
  trace_stat* added = sum(y, x);
  trace_dag dag = build({y});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  VN* value = made->cg_ptr;
  const sch_cycle_state clock;
  EXPECT_EQ(VN_Choose_Dest_Reader(value), added->cg_ptr);
  EXPECT_EQ(value->dest_vn, added->cg_ptr);
  EXPECT_EQ(SCH_Choose_Dest(clock, value), SCH_PLACED);
  EXPECT_EQ(value->dest_me, ME_Bank(REG_BANK_SCALAR));
  EXPECT_EQ(VN_Result_Unit(value), value->me);

  value->location = LOC_Make_Register(REG_BANK_SCALAR, 20);
  VN* spill = splice_new_reading_vn(value, VN_COPY);
  spill->spill = true;
  EXPECT_EQ(VN_Result_Unit(spill), ME_Bank(REG_BANK_SCALAR));
  EXPECT_EQ(SCH_Choose_Dest(clock, spill), SCH_PLACED);
  EXPECT_EQ(spill->dest_me, nullptr);
  spill->vacate = true;
  EXPECT_EQ(SCH_Choose_Dest(clock, spill), SCH_PLACED);
  EXPECT_EQ(spill->dest_me, ME_Bank(REG_BANK_SCALAR));
  EXPECT_TRUE(spill->vacate);
  spill->pseudo_vmad = true;
  EXPECT_EQ(SCH_Choose_Dest(clock, spill), SCH_RETRY);
  EXPECT_FALSE(spill->pseudo_vmad || spill->vacate);
  (void)stored;
}

// Arguments take the parameter registers in turn, a vector the vector ones; the two long double halves of a complex
// result take the first two pairs of the result registers.
TEST_F(Dag, ArgumentsAndResultsTakeTheConventionsRegistersInTurn) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_F64), *wide = temp(DTYPE_F128), *v = vector();
  TEMP* imaginary = temp(DTYPE_F128);
  const std::vector<call_argument> passed = {{x, nullptr}, {v, nullptr}, {y, nullptr}};
  const std::vector<VALUE*> results = {wide, imaginary};
  const trace_stat* called = add(OPER_New_Call(OP_LCALL_AU, temp(DTYPE_P64), results, passed));
  build({wide, imaginary});
  const VN* call = called->cg_ptr;
  std::vector<LOC> arguments;
  for (const VN* operand : call->operands)
    if (operand->is(VN_CALL_ARG)) arguments.push_back(operand->location);
  const std::vector<LOC> expected = {LOC_Make_Register(REG_BANK_SCALAR, 0), LOC_Make_Register(REG_BANK_VECTOR, 0),
                                     LOC_Make_Register(REG_BANK_SCALAR, 1)};
  EXPECT_EQ(arguments, expected);
  ASSERT_EQ(call->reading.size(), 2u);
  EXPECT_EQ(call->reading[0]->location, LOC_Make_Register(REG_BANK_SCALAR, 0, 2));
  EXPECT_EQ(call->reading[1]->location, LOC_Make_Register(REG_BANK_SCALAR, 2, 2));
}

// A copy for an exit goes straight into the exit's register: at once when nothing holds it, after the holder's value
// has arrived when something does, after the register's last reading when it is only busy. A result with no bank goes
// to memory.
TEST_F(Dag, ACopyForAnExitTakesTheExitsRegister) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64);
  trace_stat* made = sum(x, base);
  trace_stat* other = sum(y, base);
  trace_dag dag = build({x, y});
  MEMBANK_Trace_Begin(nullptr);
  ME* bank = ME_Bank(REG_BANK_SCALAR);
  VN *value = made->cg_ptr, *holder = other->cg_ptr;
  const LOC source = LOC_Make_Register(bank, 20), wanted = LOC_Make_Register(bank, 21);
  value->location = source;
  VN* copy = splice_new_reading_vn(value, VN_COPY);
  VN* exit = splice_new_reading_vn(copy, VN_USE1);
  exit->me = bank;
  exit->location = wanted;
  EXPECT_EQ(VN_Preferred_Location(copy, exit, bank), wanted);
  EXPECT_EQ(VN_Preferred_Location(copy, exit, ME_Bank(REG_BANK_VECTOR)), LOC_NULL);
  for (bool* flag : {&exit->open, &copy->vacate, &copy->spill}) {
    *flag = true;
    EXPECT_EQ(VN_Preferred_Location(copy, exit, bank), LOC_NULL);
    *flag = false;
  }
  value->location = wanted;
  EXPECT_EQ(VN_Preferred_Location(copy, exit, bank), LOC_NULL);
  value->location = source;

  sch_context sch = {dag, {}};
  sch.clock.SCH_current_cycle = 5;
  holder->register_cycle = 8;
  REG_Hold_For_Vn(holder, wanted, 0);
  EXPECT_EQ(SCH_Assign_Result_Location(sch, copy, bank), SCH_RETRY);
  EXPECT_EQ(copy->cycle, 8);
  REG_Release(wanted, 7);
  EXPECT_EQ(SCH_Use_Location(sch, copy, wanted), SCH_RETRY);
  sch.clock.SCH_current_cycle = 7;
  EXPECT_EQ(SCH_Assign_Result_Location(sch, copy, bank), SCH_PLACED);
  EXPECT_EQ(copy->location, wanted);
  EXPECT_EQ(REG_Holder(wanted), copy);

  VN* spill = splice_new_reading_vn(holder, VN_COPY);
  spill->spill = true;
  EXPECT_EQ(SCH_Assign_Result_Location(sch, spill, nullptr), SCH_PLACED);
  EXPECT_TRUE(LOC_Is_Memory(spill->location));
}

// Which registers the scan for a victim passes over: one that holds an operand of the node, or of a call's argument;
// a value that a reader of the node reads too, also through a copy, is taken only when no other is.
TEST_F(Dag, AVictimIsNeitherAnOperandNorAFellowOperandWhileOthersAreThere) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64), *z = temp(DTYPE_SI64), *w = temp(DTYPE_SI64);
  trace_stat* made = sum(x, base);
  trace_stat* other = sum(y, base);
  trace_stat* added = add(OPER_New_Binary({OP_ADD, TC_SI64}, z, x, y));
  trace_stat* apart = sum(w, base);
  build({z, w});
  VN *value = made->cg_ptr, *fellow = other->cg_ptr, *reader = added->cg_ptr, *alone = apart->cg_ptr;
  const LOC location = LOC_Make_Register(REG_BANK_SCALAR, 20);
  REG_Hold_For_Vn(value, location, 0);
  EXPECT_TRUE(VN_Reads_Location(reader, location));
  EXPECT_FALSE(VN_Reads_Location(fellow, location));
  EXPECT_TRUE(VN_Shares_Reader(value, fellow));
  EXPECT_FALSE(VN_Shares_Reader(value, alone));
  VN* copy = splice_new_reading_vn(alone, VN_COPY);
  EXPECT_FALSE(VN_Shares_Reader(alone, fellow));
  VN_Add_Reader(copy, reader);
  EXPECT_TRUE(VN_Shares_Reader(alone, fellow));

  // Only held registers among the candidates: nothing frees itself.
  const std::vector<LOC> held = {location}, mixed = {location, LOC_Make_Register(REG_BANK_SCALAR, 21)};
  EXPECT_FALSE(REG_Bank_Has_Busy_Register(fellow, held));
  EXPECT_TRUE(REG_Bank_Has_Busy_Register(fellow, mixed));
}

// An occupant whose reader is needed before the node keeps its register, and the node follows that reader; for a
// node needed first the occupant goes to a spill copy.
TEST_F(Dag, ANodeNeededLaterWaitsForTheOccupantsReader) {
  TEMP* t[8];
  for (TEMP*& each : t) each = temp(DTYPE_SI64);
  trace_stat *soon = sum(t[0], base), *late = sum(t[1], base);
  trace_stat *soon_reader = sum(t[2], t[0]), *late_reader = sum(t[3], t[1]);
  trace_stat *waiting = sum(t[4], base), *spilling = sum(t[5], base), *retrying = sum(t[6], base);
  trace_stat* freeing = sum(t[7], base);
  trace_dag dag = build({t[2], t[3], t[4], t[5], t[6], t[7]});
  const LOC first = LOC_Make_Register(REG_BANK_SCALAR, 20), second = LOC_Make_Register(REG_BANK_SCALAR, 21);
  for (const auto& [made, location] : {std::pair(soon, first), std::pair(late, second)}) {
    made->cg_ptr->register_cycle = 0;
    REG_Hold_For_Vn(made->cg_ptr, location, 0);
  }
  soon_reader->cg_ptr->rd_number = 1;
  late_reader->cg_ptr->rd_number = 3;
  waiting->cg_ptr->rd_number = spilling->cg_ptr->rd_number = retrying->cg_ptr->rd_number = 2;
  sch_context sch = {dag, {}};
  sch.clock.SCH_current_cycle = 5;
  auto copies = [](const VN* vn) {
    return std::count_if(vn->reading.begin(), vn->reading.end(), [](const VN* r) { return r->is(VN_COPY); });
  };

  EXPECT_EQ(REG_Evict_For_Vn(sch, waiting->cg_ptr, first), nullptr);
  EXPECT_EQ(copies(soon->cg_ptr), 0);
  EXPECT_TRUE(VN_Depends_On(soon_reader->cg_ptr, waiting->cg_ptr, NOT_BEFORE));
  VN* spill = REG_Evict_For_Vn(sch, spilling->cg_ptr, second);
  EXPECT_EQ(copies(late->cg_ptr), 1);
  ASSERT_NE(spill, nullptr);
  EXPECT_TRUE(spill->spill && VN_Reads(spill, late->cg_ptr));
  EXPECT_FALSE(VN_Depends_On(late_reader->cg_ptr, spilling->cg_ptr, NOT_BEFORE));
  // The copy is queued: another requester tries again in the next cycle and makes no second one.
  for (VN* copy : late->cg_ptr->reading) copy->enqueued = true;
  REG_Evict_For_Vn(sch, retrying->cg_ptr, second);
  EXPECT_EQ(copies(late->cg_ptr), 1);
  EXPECT_EQ(retrying->cg_ptr->cycle, 6);
  // With only dead readers left the value goes to a copy that has nothing to store: it dies at once.
  soon_reader->cg_ptr->dead = true;
  VN* dead = REG_Evict_For_Vn(sch, freeing->cg_ptr, first);
  ASSERT_NE(dead, nullptr);
  EXPECT_TRUE(dead->dead);
}

// A spill copy takes over from the copies that the victim's readers were given, and from their own spill copies: the
// readers of both read the spill copy, and the copy made for a reader is gone from its queue and dead.
TEST_F(Dag, ASpillCopyTakesOverTheCopiesOfTheVictimsReaders) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64), *z = temp(DTYPE_SI64), *w = temp(DTYPE_SI64);
  trace_stat *made = sum(x, base), *reading = sum(y, x), *requesting = sum(z, base), *spilled = sum(w, x);
  trace_dag dag = build({y, z, w});
  VN *value = made->cg_ptr, *reader = reading->cg_ptr, *requester = requesting->cg_ptr, *later = spilled->cg_ptr;
  const LOC location = LOC_Make_Register(REG_BANK_SCALAR, 20);
  value->register_cycle = 0;
  REG_Hold_For_Vn(value, location, 0);
  value->scheduled = true;
  reader->rd_number = later->rd_number = 3;
  requester->rd_number = 2;
  VN* copy = splice_new_reading_vn(value, VN_COPY);
  VN_Move_Reader(value, copy, reader, VN_Find_Operand(reader, value));
  VN* copy_spill = splice_new_reading_vn(copy, VN_COPY);
  copy_spill->spill = true;
  VN_Move_Reader(value, copy_spill, later, VN_Find_Operand(later, value));
  sch_context sch = {dag, {}};
  sch.clock.SCH_current_cycle = 5;
  SCH_Enqueue_Vn(sch.clock, copy, 5);

  VN* spill = REG_Evict_For_Vn(sch, requester, location);
  ASSERT_NE(spill, nullptr);
  EXPECT_TRUE(spill->spill && VN_Reads(spill, value));
  EXPECT_TRUE(VN_Reads(reader, spill));
  EXPECT_TRUE(VN_Reads(later, spill));
  EXPECT_TRUE(copy->dead);
  EXPECT_FALSE(copy->enqueued);
  EXPECT_EQ(spill->spilled_vn, requester);
}

// What an occupant's readers still need decides how the node gets its register. A value that only a scheduled branch
// keeps live frees it once the branch has its result: the node is tried again then. One that only a spill copy still
// reads frees it when that copy issues: the node follows the copy and makes no second one. A copy that the victim's
// own copy waits for makes way itself, as a spill that vacates.
TEST_F(Dag, AnEvictionWaitsForWhatTheOccupantIsStillNeededFor) {
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_SI64), *z = temp(DTYPE_SI64);
  trace_stat* made = sum(x, base);
  trace_stat* added = sum(y, x);
  trace_stat* branch = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
  branch->off_live = set_of({x});
  trace_stat* requesting = sum(z, base);
  trace_dag dag = build({y, z});
  VN *value = made->cg_ptr, *requester = requesting->cg_ptr;
  const LOC location = LOC_Make_Register(REG_BANK_SCALAR, 20);
  value->register_cycle = 0;
  REG_Hold_For_Vn(value, location, 0);
  added->cg_ptr->scheduled = branch->cg_ptr->scheduled = true;
  branch->cg_ptr->register_cycle = 9;
  sch_context sch = {dag, {}};
  sch.clock.SCH_current_cycle = 5;
  EXPECT_EQ(REG_Evict_For_Vn(sch, requester, location), nullptr);
  EXPECT_EQ(requester->cycle, 9);

  branch->cg_ptr->register_cycle = 0;
  VN* copy = splice_new_reading_vn(value, VN_COPY);
  copy->spill = true;
  VN* victim = nullptr;
  ASSERT_EQ(REG_Spill_Kind(requester, location, &victim, true, 5), spill_SPILL_READ_ONLY);
  EXPECT_EQ(REG_Evict_For_Vn(sch, requester, location), nullptr);
  EXPECT_TRUE(VN_Depends_On(copy, requester, NOT_BEFORE));
  EXPECT_EQ(std::count_if(value->reading.begin(), value->reading.end(), [](const VN* r) { return r->is(VN_COPY); }), 1);

  added->cg_ptr->scheduled = false;
  VN* making_way = splice_new_reading_vn(added->cg_ptr, VN_COPY);
  VN_Add_Constraint(splice_new_reading_vn(value, VN_COPY), making_way, NOT_BEFORE);
  EXPECT_EQ(REG_Evict_For_Vn(sch, making_way, location), nullptr);
  EXPECT_TRUE(making_way->spill && making_way->vacate);
  EXPECT_EQ(making_way->cycle, 5);
}

}  // namespace

// The queues take the smallest first: dead nodes and call results, then what frees a register, then the rest in their
// turn; arguments and exit uses never compete.
TEST_F(Dag, ReadyNodesArePrioritisedByKindAndTurn) {
  build();
  constexpr int STEP = 65536;
  auto node = [](VN_TYPE type, int rd_number, bool spill = false, bool vacate = false) {
    VN* vn = VN_Allocate(type, 1);
    vn->rd_number = rd_number;
    vn->spill = spill;
    vn->vacate = vacate;
    return vn;
  };
  VN* dead = node(VN_OPERATION, 9);
  dead->dead = true;
  VN* vacating = node(VN_COPY, -1, true, true);
  VN_Add_Reader(vacating, node(VN_OPERATION, 20));
  VN* spilling = node(VN_COPY, -1, true);
  VN* held = node(VN_OPERATION, 12);
  held->location = LOC_Scalar(20);
  VN_Add_Operand(spilling, held);
  const struct {
    VN* vn;
    int priority;
  } cases[] = {
      {dead, INT32_MIN},
      {node(VN_CALL_RV, 3), INT32_MIN},
      {node(VN_ASM_RV, 3), INT32_MIN},
      {node(VN_USE1, 3), INT32_MAX},
      {node(VN_CALL_ARG, 3), INT32_MAX},
      {node(VN_ASM_ARG, 3), INT32_MAX},
      {node(VN_OPERATION, 10, true), 10 - STEP},
      {spilling, -STEP},  // the type code of its bank, which holds any type, less a step
      {vacating, 20},
      {node(VN_OPERATION, 7), 7},
  };
  for (const auto& [vn, priority] : cases) EXPECT_EQ(SCH_Vn_Priority(vn), priority) << VN_Type_Name(vn);
}

// A branch or an asm statement orders by its register cycle; another node orders from now, and where other code
// enters the trace, by what of its completion the follower's own resources do not cover.
TEST_F(Dag, AConstrainedNodeIsReadyByItsPredecessorsKind) {
  const trace_stat* branch = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
  const trace_stat *plain = sum(temp(), base), *follower = sum(temp(), base);
  build();
  sch_cycle_state clock;
  clock.SCH_current_cycle = 3;
  VN* statement = VN_Allocate(VN_OPERATION, 0);
  statement->trace_stat = const_cast<trace_stat*>(follower);
  statement->me = follower->cg_ptr->me;
  VN* copy = VN_Allocate(VN_COPY, 0);
  VN* asm_statement = VN_Allocate(VN_ASM, 0);
  for (VN* vn : {branch->cg_ptr, plain->cg_ptr, asm_statement}) {
    vn->scheduled_cycle = 3;
    vn->register_cycle = 5;
    vn->final_cycle = 9;
  }
  const int covered = statement->me ? RES_Get_Length(statement->me->resources) : 0;
  const struct {
    VN *vn, *follower;
    int kind;
    bool joined;
    int cycle;
  } cases[] = {
      {branch->cg_ptr, statement, 1, false, 6},
      {branch->cg_ptr, statement, 0, false, 3},
      {asm_statement, copy, 0, false, 5},
      {plain->cg_ptr, statement, 1, false, 4},
      {plain->cg_ptr, copy, 1, false, 3},
      {plain->cg_ptr, copy, 1, true, 9},
      {plain->cg_ptr, statement, 1, true, 4 + std::max(0, 6 - covered)},
  };
  for (const auto& [vn, next, kind, joined, cycle] : cases) {
    scoped_value entered(TSCG_Trace().dag_trace_joined, joined);
    EXPECT_EQ(SCH_Constraint_Ready_Cycle(clock, vn, next, kind), cycle)
        << VN_Type_Name(vn) << " " << VN_Type_Name(next) << " " << kind << " " << joined;
  }
}

// A reload of a spilled value is on the restore queue when a node in the order waits for it; like any copy, it is
// ready when its source can be read, and not while a node that it must follow has not issued.
TEST_F(Dag, ARestoreThatANodeWaitsForIsOnTheRestoreQueue) {
  build();
  memory_location slot;
  sch_cycle_state clock;
  clock.SCH_current_cycle = 2;
  VN* spill = VN_Allocate(VN_COPY, 1);
  spill->spill = spill->scheduled = true;
  spill->location = MEMLOC_Tag(&slot);
  spill->register_cycle = 7;
  VN* in_register = VN_Allocate(VN_OPERATION, 0);
  in_register->location = LOC_Scalar(20);
  in_register->scheduled = true;
  in_register->register_cycle = 7;
  auto copy_of = [](VN* source, int reader_rd_number) {
    VN* copy = VN_Allocate(VN_COPY, 1);
    VN_Add_Reader(source, copy);
    VN* reader = VN_Allocate(VN_OPERATION, 1);
    reader->rd_number = reader_rd_number;
    VN_Add_Reader(copy, reader);
    return copy;
  };
  VN *awaited = copy_of(spill, 5), *not_yet = copy_of(spill, NO_RD_NUMBER), *moved = copy_of(in_register, 5);
  VN* held_back = copy_of(spill, 5);
  VN_Add_Constraint(held_back, VN_Allocate(VN_OPERATION, 0), STRICTLY_AFTER);
  for (VN* copy : {awaited, not_yet, moved, held_back}) SCH_Reconsider(clock, copy);
  EXPECT_TRUE(awaited->restore && awaited->enqueued);
  EXPECT_TRUE(!not_yet->restore && not_yet->enqueued);
  EXPECT_TRUE(!moved->restore && moved->enqueued);
  EXPECT_FALSE(held_back->restore || held_back->enqueued);
  for (VN* copy : {awaited, not_yet, moved}) EXPECT_EQ(copy->cycle, 7);
}

// A repeated load may not move below a store that has issued since it first did, nor past a barrier; a node that has
// not issued is measured by the call or branch that it must stay before.
TEST_F(Dag, StoresAndBarriersSinceALoadAreFound) {
  TEMP* value = temp(DTYPE_SI64);
  VAR* cell = variable(DTYPE_SI64);
  trace_stat* first = load(value, cell);
  trace_stat* written = store(value, cell);
  trace_stat* barrier = call();
  build({value});
  SCH_Memory_Order_Trace_Begin();
  auto issue = [](trace_stat* each, int cycle) {
    each->cg_ptr->scheduled = true;
    each->cg_ptr->scheduled_cycle = cycle;
    SCH_Memory_Order_Note_Scheduled(each->cg_ptr);
  };
  first->cg_ptr->scheduled = true;
  first->cg_ptr->scheduled_cycle = 2;
  EXPECT_FALSE(SCH_Store_Since(first->cg_ptr));
  EXPECT_FALSE(SCH_Barrier_Since(first->cg_ptr));
  issue(written, 5);
  for (auto [cycle, since] : {std::pair{2, true}, {5, true}, {6, false}}) {
    first->cg_ptr->scheduled_cycle = cycle;
    EXPECT_EQ(SCH_Store_Since(first->cg_ptr), since) << cycle;
  }

  issue(barrier, 7);
  first->cg_ptr->scheduled_cycle = 7;
  EXPECT_TRUE(SCH_Barrier_Since(first->cg_ptr));
  first->cg_ptr->scheduled_cycle = 8;
  EXPECT_FALSE(SCH_Barrier_Since(first->cg_ptr));
  VN* waiting = VN_Allocate(VN_OPERATION, 1);
  EXPECT_FALSE(SCH_Barrier_Since(waiting));
  waiting->following_call = barrier->cg_ptr;
  EXPECT_TRUE(SCH_Barrier_Since(waiting));
  waiting->following_call = VN_Allocate(VN_CALL, 0);
  EXPECT_FALSE(SCH_Barrier_Since(waiting));
}

// Each family is exactly its ranges of opcode numbers, and the forms group the vector families by the operand that
// follows their sources.
TEST_F(Dag, OpcodeFamiliesAreTheirRanges) {
  build();
  const struct {
    bool (*in_family)(const VN*);
    std::vector<std::pair<int, int>> ranges;
  } families[] = {
      {VN_Is_Cmov_Op, {{44, 55}, {106, 133}}},
      {VN_Is_Lsv_Op, {{869, 869}}},
      {VN_Is_Vsequence_Op, {{928, 928}, {2227, 2229}}},
      {VN_Is_Vbrd_Op, {{1829, 1835}, {2167, 2175}}},
      {VN_Is_Vector_Count_Op, {{925, 926}, {2218, 2223}}},
      {VN_Is_Vbitreverse_Op, {{927, 927}, {2224, 2226}}},
      {VN_Is_Vector_Arith1_Op, {{1006, 1007}, {1009, 1010}, {1012, 1015}, {1038, 1038}, {1042, 1042}, {1050, 1051}, {1054, 1054}, {1074, 1074}, {1078, 1078}, {1086, 1087}, {1090, 1090}, {1110, 1110}, {1114, 1114}, {1122, 1123}, {1126, 1126}, {1146, 1146}, {1150, 1150}, {1158, 1159}, {1162, 1162}, {1182, 1182}, {1186, 1186}, {1194, 1195}, {1198, 1198}, {1218, 1218}, {1222, 1222}, {1230, 1231}, {1234, 1234}, {1285, 1286}, {1298, 1298}, {1346, 1346}, {1358, 1358}, {2284, 2292}, {2296, 2298}, {2305, 2307}, {2314, 2316}, {2323, 2325}, {2332, 2334}, {2341, 2343}, {2353, 2355}}},
      {VN_Is_Vfcnv_Op, {{1382, 1382}, {1393, 1393}}},
      {VN_Is_Vector_Reduction_Op, {{1841, 1844}, {1846, 1847}, {1849, 1854}, {1859, 1864}, {1869, 1872}, {1875, 1878}, {1881, 1884}, {1886, 1889}, {1891, 1894}}},
      {VN_Is_Vexpand_Op, {{1838, 1838}}},
      {VN_Is_Vector_Arith2_Op, {{873, 874}, {877, 879}, {893, 894}, {897, 899}, {903, 904}, {907, 909}, {913, 914}, {917, 919}, {973, 974}, {979, 979}, {983, 984}, {989, 989}, {991, 992}, {994, 995}, {997, 998}, {1003, 1004}, {1030, 1031}, {1033, 1034}, {2176, 2196}, {2200, 2202}, {2254, 2271}}},
      {VN_Is_Vector_Logical_Op, {{921, 924}, {2206, 2217}}},
      {VN_Is_Vdiv_Op, {{883, 884}, {887, 889}, {1000, 1001}}},
      {VN_Is_Vector_Shift_Op, {{937, 944}, {953, 960}, {2230, 2253}}},
      {VN_Is_Vmv_Op, {{1836, 1836}}},
      {VN_Is_Vmrg_Op, {{1839, 1839}, {2367, 2367}}},
      {VN_Is_Vfma_Op, {{1018, 1019}, {1021, 1022}, {1024, 1025}, {1027, 1028}, {2272, 2283}}},
      {VN_Is_Vsfa_Op, {{1917, 1921}}},
      {VN_Is_Vslide_Op, {{969, 970}}},
      {VN_Is_Vector_Memory_Op, {{1521, 1524}, {1529, 1534}, {1537, 1540}, {1577, 1584}, {1593, 1604}, {1609, 1616}, {1681, 1688}, {1697, 1708}, {1713, 1720}, {1741, 1756}, {1773, 1796}, {1805, 1820}}},
      {VN_Is_Rd_Vector_Memory_Op, {{1681, 1682}, {1685, 1686}, {1697, 1698}, {1701, 1702}, {1705, 1706}, {1713, 1714}, {1717, 1718}, {1741, 1744}, {1749, 1752}, {1773, 1776}, {1781, 1784}, {1789, 1792}, {1805, 1808}, {1813, 1816}}},
  };
  VN* vn = VN_Allocate(VN_OPERATION, 0);
  for (const auto& [in_family, ranges] : families)
    for (int opcode = OC_NULL; opcode < OPCODE_COUNT; ++opcode) {
      vn->opcode = OPCODE(opcode);
      const bool listed = std::any_of(ranges.begin(), ranges.end(),
                                      [&](auto range) { return opcode >= range.first && opcode <= range.second; });
      ASSERT_EQ(in_family(vn), listed) << OC_Name(vn->opcode);
    }

  const struct {
    OPCODE opcode;
    int form;  // by the operand after the sources; -1 for none
  } forms[] = {{OC(VSEQUENCE), 0}, {OC(VFSUM_F32), 1}, {OC(VEXPAND), 1}, {OC(VADD_SI32), 2}, {OC(PVMRG_PN), 2},
               {OC(VFMADD_F64), 3}, {OC(VSRD), 3},     {OC(CMOV_EQ_SI32), -1}, {OC(LSV), -1}};
  for (const auto& [opcode, form] : forms) {
    vn->opcode = opcode;
    const bool in_form[] = {VN_Is_Sequence_Form(vn), VN_Is_One_Source_Form(vn), VN_Is_Two_Source_Form(vn),
                            VN_Is_Three_Source_Form(vn)};
    for (int each = 0; each < 4; ++each) EXPECT_EQ(in_form[each], each == form) << OC_Name(opcode) << " " << each;
  }
}

// The questions about one node: distinct unscheduled readers, the register that a location marks as used, the
// element that holds the value, what counts as an operation of the program or a memory reference, and the readers
// that an issued node retires.
TEST_F(Dag, TheQueriesOfANodeAnswerByItsListsValueAndLocation) {
  build();
  VN_Trace_Init();
  alignas(8) static char home[64];
  const LOC memory = MEMLOC_Tag(reinterpret_cast<memory_location*>(home));

  VN* value = VN_Allocate(VN_DEF, 0);
  VN *twice = VN_Allocate(VN_OPERATION, 2), *issued = VN_Allocate(VN_OPERATION, 1);
  VN *branch = VN_Allocate(VN_OPERATION, 0), *argument = VN_Allocate(VN_CALL_ARG, 1);
  VN_Add_Operand(twice, value);
  VN_Add_Operand(twice, value);
  VN_Add_Operand(issued, value);
  VN_Add_Off_Live(twice, value);
  VN_Add_Off_Live(branch, value);
  VN_Add_Operand(argument, value);
  VN_Link_Dag_Lists();
  issued->scheduled = true;
  EXPECT_EQ(VN_Count_Unscheduled_Readers(value), 3);  // twice, branch, argument: each once
  VN_Retire_Operands(twice);
  EXPECT_EQ(value->readers_left, 6 - 2);  // four readers and two branches, less the two slots of one reader
  VN* call = VN_Allocate(VN_CALL, 1);
  VN_Add_Reader(argument, call);
  const int arguments_readers = argument->readers_left;
  VN_Retire_Operands(call);
  EXPECT_EQ(argument->readers_left, arguments_readers);

  auto& used = CG_Routine().CG_assigned_registers[ME_Bank(REG_BANK_SCALAR)->bank_number];
  const auto before = used;
  VN_Set_Location(value, LOC_Scalar(33));
  EXPECT_EQ(used, before);
  {
    scoped_value listing(P3OPT_output_list, true);
    VN_Set_Location(value, memory);
    EXPECT_EQ(used, before);
    VN_Set_Location(value, LOC_Scalar(33));
    EXPECT_TRUE(used[33]);
  }

  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  EXPECT_EQ(VN_Get_Holding_Me(value), ME_Bank(REG_BANK_SCALAR));
  value->me = adder->ports[0]->generators[0];
  EXPECT_EQ(VN_Get_Holding_Me(value), value->me);
  value->me = nullptr;
  value->location = memory;
  EXPECT_EQ(VN_Get_Holding_Me(value), nullptr);

  VN *scalar_reload = VN_Allocate(VN_COPY, 1), *vector_reload = VN_Allocate(VN_COPY, 1);
  VN* spill = VN_Allocate(VN_COPY, 1);
  VN_Add_Reader(value, scalar_reload);
  VN_Add_Reader(value, vector_reload);
  VN_Add_Reader(twice, spill);
  scalar_reload->value = temp();
  vector_reload->value = vector();
  spill->location = memory;
  EXPECT_FALSE(VN_Is_Real_Operation(scalar_reload));
  EXPECT_TRUE(VN_Is_Real_Operation(vector_reload));
  EXPECT_TRUE(VN_Is_Memory_Reference(scalar_reload) && VN_Is_Memory_Reference(spill));
  EXPECT_FALSE(VN_Is_Real_Operation(twice) || VN_Is_Memory_Reference(twice));  // no statement
  EXPECT_FALSE(VN_Is_Conditional_Branch(branch) || VN_Has_Conditional_Branch_Reader(value));
}

// Only an integer or pointer 0 in the operand after the sources of a vector form lets the operation write every
// element; where that operand is depends on the form.
TEST_F(Dag, FullLengthOnlyWithTheConstantZeroMask) {
  TEMP *dest = vector(), *a = vector(), *length = temp(DTYPE_SI32);
  const struct {
    OPCODE opcode;
    VALUE* mask;
    int at;  // the operand that holds it
    bool full;
  } cases[] = {
      {OC(VADD_SI64), CONST_Int(DTYPE_SI64, 0), 2, true},
      {OC(VADD_SI64), CONST_Int(DTYPE_I64, 0), 2, true},
      {OC(VADD_SI64), CONST_Int(DTYPE_P64, 0), 2, true},
      {OC(VADD_SI64), CONST_Int(DTYPE_I64, int64_t(1) << 32), 2, true},  // the low 32 bits are read
      {OC(VADD_SI64), CONST_Float(DTYPE_F64, 0), 2, false},
      {OC(VADD_SI64), CONST_Int(DTYPE_SI64, 1), 2, false},
      {OC(VADD_SI64), vector(), 2, false},
      {OC(VADD_SI64), CONST_Int(DTYPE_SI64, 0), 1, false},  // a source is no mask
      {OC(VADD_SI64), CONST_Int(DTYPE_SI64, 0), 4, false},  // nor is an operand that the node does not have
      {OC(VSEQUENCE), CONST_Int(DTYPE_SI64, 0), 0, true},
      {OC(VFSUM_F32), CONST_Int(DTYPE_SI64, 0), 1, true},
      {OC(VFMADD_F64), CONST_Int(DTYPE_SI64, 0), 3, true},
      {OC(VFMADD_F64), CONST_Int(DTYPE_SI64, 0), 2, false},
      {OC(CMOV_EQ_SI32), CONST_Int(DTYPE_SI64, 0), 2, false},
      {OC(VLD_C_F64), CONST_Int(DTYPE_SI64, 0), 2, false},
  };
  build();
  auto node_for = [&](OPCODE opcode, VALUE* mask, int at, const trace_stat* tstat) {
    VN* vn = VN_Allocate(VN_OPERATION, 4);
    vn->trace_stat = const_cast<trace_stat*>(tstat);
    vn->opcode = opcode;
    for (int slot = 0; slot < 4; slot++) {
      VN* operand = VN_Allocate(VN_DEF, 0);
      operand->value = slot == at ? mask : a;
      VN_Add_Operand(vn, operand);
    }
    return vn;
  };
  const trace_stat* plain = add(OPER_New_Binary({OP_VADD, TC_F64}, dest, a, a, {CONST_Int(DTYPE_SI64, 0), length}));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const VN* vn = node_for(cases[k].opcode, cases[k].mask, cases[k].at, plain);
    EXPECT_EQ(VN_Should_Use_Maxvl(vn), cases[k].full) << k;
    scoped_value kept(P3OPT_reduce_read_written, false);
    EXPECT_FALSE(VN_Should_Use_Maxvl(vn)) << k;
  }
  // An accumulator is updated in place.
  const trace_stat* accumulator =
      add(OPER_New_Binary({OP_VADD, TC_F64}, dest, dest, a, {CONST_Int(DTYPE_SI64, 0), length}));
  EXPECT_FALSE(VN_Should_Use_Maxvl(node_for(OC(VADD_SI64), CONST_Int(DTYPE_SI64, 0), 2, accumulator)));
}

// One class that issues one node a cycle: a full class makes the scheduler wait a cycle; a node enqueued for a later
// cycle joins its class only when that cycle is made current; what only waits for everything else waits at 2147483647.
TEST_F(Dag, TheReadyQueuesIssueByClassCapacityAndCycle) {
  build();
  sch_cycle_state clock;
  clock.SCH_current_cycle = 4;
  auto operation = [&](int priority) {
    VN* vn = VN_Allocate(VN_OPERATION, 0);
    vn->me = &*ME_Register_Banks().begin();
    vn->rd_number = priority;
    return vn;
  };
  VN *first = operation(5), *second = operation(6), *later = operation(1);
  VN *use1 = VN_Allocate(VN_USE1, 0), *use = VN_Allocate(VN_USE, 0);
  SCH_Enqueue_Vn(clock, second, 4);
  SCH_Enqueue_Vn(clock, first, 2);  // a cycle gone by is now
  SCH_Enqueue_Vn(clock, later, 5);
  SCH_Enqueue_Vn(clock, use1, 0);
  SCH_Enqueue_Vn(clock, use, 4);
  EXPECT_EQ(first->cycle, 4);
  EXPECT_EQ(use1->cycle, LAST_CYCLE);
  EXPECT_EQ(use->cycle, LAST_CYCLE);
  SCH_Remove_From_Queue(use);
  EXPECT_EQ(SCH_Enqueued_Count(), 4);
  EXPECT_EQ(SCH_Class_Queued_Count(first->me), 3);
  EXPECT_EQ(SCH_Next_Cycle(clock), 4);

  EXPECT_EQ(SCH_Dequeue_Best(clock), first);
  SCH_Note_Issue(first);
  EXPECT_EQ(SCH_Next_Cycle(clock), 5);  // the class is full while `second` is ready
  clock.SCH_current_cycle = 5;
  SCH_Advance_Cycle(clock);
  EXPECT_EQ(SCH_Next_Cycle(clock), 5);
  EXPECT_EQ(SCH_Dequeue_Best(clock), later);
  SCH_Remove_From_Queue(second);  // the class heap empties while the class has room
  EXPECT_EQ(SCH_Next_Cycle(clock), LAST_CYCLE);
  EXPECT_EQ(SCH_Dequeue_Best(clock), use1);
  EXPECT_EQ(SCH_Enqueued_Count(), 0);
  EXPECT_EQ(SCH_Class_Queued_Count(first->me), 0);
}

// The heap grows by its factor when it is full, and by one entry when it has none; it gives its nodes back in order.
TEST_F(Dag, TheSchedulerHeapGrowsByItsFactorAndKeepsItsOrder) {
  build();
  sch_fu_heap heap;
  heap.before = [](const VN* a, const VN* b) { return a->number < b->number; };
  HEAP_Init(heap, P3MEM_Alloc_Pool_D, P3MEM_Realloc_Pool_D, 0, 200);
  std::vector<VN*> nodes;
  for (int k = 0; k < 1001; ++k) nodes.push_back(VN_Allocate(VN_OPERATION, 0));
  HEAP_Push(heap, nodes[0]);
  EXPECT_EQ(heap.allocated, 1);
  HEAP_Init(heap, P3MEM_Alloc_Pool_D, P3MEM_Realloc_Pool_D, 1000, 200);
  for (int k = 1000; k >= 0; --k) HEAP_Push(heap, nodes[(k * 3) % 1001]);
  EXPECT_EQ(heap.allocated, 2000);
  EXPECT_TRUE(HEAP_Remove(heap, nodes[500]));
  EXPECT_FALSE(HEAP_Remove(heap, nodes[500]));
  for (int k = 0; k < 1001; ++k) {
    if (k == 500) continue;
    ASSERT_EQ(HEAP_Pop(heap), nodes[k]) << k;
  }
  EXPECT_EQ(HEAP_Size(heap), 0);
}

// The vector length is followed in the order of issue: two operations of one constant length load it once, and a call
// between them, which may leave another, makes the second load it again; so does a length set on its own.
TEST_F(Dag, TheVectorLengthIsLoadedOnceUntilACall) {
  enum between { NOTHING, CALL, LENGTH_SET };
  for (const between what : {NOTHING, CALL, LENGTH_SET}) {
    SCOPED_TRACE(what);
    const bool called = what != NOTHING;
    tstats.clear();
    TEMP *a = vector(), *b = vector(), *x = vector(), *y = vector();
    trace_stat* first = add(OPER_New_Binary({OP_VFADD, TC_F64}, x, a, b, {nullptr, number(8)}));
    trace_stat* callee = what == CALL ? call() : what == LENGTH_SET ? add(OPER_New_Lvl(number(4))) : nullptr;
    trace_stat* second = add(OPER_New_Binary({OP_VFADD, TC_F64}, y, x, b, {nullptr, number(8)}));
    trace_dag dag = build({y});
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    // A copy of a value that comes into the trace has no length of its own: it moves the whole register.
    VN* moved = splice_new_reading_vn(DAG_Record_Of_Value(a)->entry_def->reading[0], VN_COPY);
    moved->location = LOC_Make_Register(REG_BANK_VECTOR, 40);
    SCH_Vl_Trace_Init();
    int cycle = 1;
    for (trace_stat* issued : {first, callee, second})
      if (issued) issued->cg_ptr->scheduled_cycle = cycle++, SCH_Note_Vl_User(issued->cg_ptr);
    moved->scheduled_cycle = cycle;
    SCH_Note_Vl_User(moved);
    // A node noted after one that issued later stays out of the chain.
    VN* early = splice_new_reading_vn(DAG_Record_Of_Value(b)->entry_def->reading[0], VN_COPY);
    SCH_Note_Vl_User(early);
    EXPECT_EQ(moved->vl_user, nullptr);
    SCH_Vl_Pass();
    EXPECT_TRUE(first->cg_ptr->need_lvl);
    EXPECT_EQ(second->cg_ptr->need_lvl, called);
    EXPECT_FALSE(first->cg_ptr->need_maxvl || second->cg_ptr->need_maxvl);
    EXPECT_TRUE(moved->need_lvl && moved->need_maxvl);
    VN_Routine_Fini();
  }
}

// A copy of a vector that an operation made holds that operation's length, and loads nothing while it is in force.
// Code that enters the trace midway may bring a longer vector: there the copy moves the whole register.
TEST_F(Dag, AVectorCopyRunsUnderTheLengthOfWhatItCopies) {
  for (const bool midway : {false, true}) {
    SCOPED_TRACE(midway);
    tstats.clear();
    TEMP *a = vector(), *b = vector(), *x = vector();
    trace_stat* made = add(OPER_New_Binary({OP_VFADD, TC_F64}, x, a, b, {nullptr, number(8)}));
    trace_dag dag = build({x});
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    const scoped_value joined(TSCG_Trace().dag_trace_joined_midway, midway);
    VN* moved = splice_new_reading_vn(made->cg_ptr, VN_COPY);
    moved->location = LOC_Make_Register(REG_BANK_VECTOR, 40);
    SCH_Vl_Trace_Init();
    made->cg_ptr->scheduled_cycle = 1;
    SCH_Note_Vl_User(made->cg_ptr);
    moved->scheduled_cycle = 2;
    SCH_Note_Vl_User(moved);
    SCH_Vl_Pass();
    EXPECT_TRUE(made->cg_ptr->need_lvl);
    EXPECT_EQ(moved->vl_containing_vn != nullptr, !midway);
    EXPECT_EQ(moved->need_maxvl, midway);
    EXPECT_EQ(moved->need_lvl, midway);
    VN_Routine_Fini();
  }
}

// A live-in value that the trace reads gets its register in its turn, and the first call waits for it; one that only
// passes through keeps its own location from the start.
TEST_F(Dag, ALiveInValueReadBeforeACallMakesTheCallWaitForIt) {
  TEMP *read = temp(), *passing = temp(), *total = temp();
  sum(total, read);
  const trace_stat* callee = call();
  trace_dag dag = build({total, passing});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  const VN* read_in = DAG_Record_Of_Value(read)->entry_def->reading[0];
  const VN* passing_in = DAG_Record_Of_Value(passing)->entry_def->reading[0];
  const LOC passing_location = passing_in->location;
  schedule_trace(dag, nullptr);
  EXPECT_EQ(VN_Constraint_Kind(read_in, callee->cg_ptr), NOT_BEFORE);
  EXPECT_LE(read_in->scheduled_cycle, callee->cg_ptr->scheduled_cycle);
  EXPECT_TRUE(LOC_Is_Register(read_in->location));
  EXPECT_TRUE(passing_in->scheduled);
  EXPECT_EQ(passing_in->location, passing_location);
  EXPECT_EQ(passing_in->scheduled_cycle, 0);
}

// A constant comes in as a VN_DEF1 of a generator. In a trace that nothing above has been scheduled into, it is left
// open; one given the places of the values that come in is not. Either way it is made by its generator, in no register
// that the code above would have had to fill.
TEST_F(Dag, AConstantIsMadeByItsGeneratorOpenOrNot) {
  for (const bool entered : {false, true}) {
    SCOPED_TRACE(entered ? "entry list" : "no entry list");
    tstats.clear();
    TEMP* total = temp();
    VALUE* constant = number(5);
    sum(total, constant);
    trace_dag dag = build({total}, entered ? DAG_Live_In_Values(set_of({})) : nullptr);
    DAG_Trace_Begin(dag);
    build_value_nodes(dag, nullptr);
    VN* def1 = DAG_Record_Of_Value(constant)->entry_def->reading[0];
    EXPECT_EQ(def1->open, !entered);
    EXPECT_TRUE(ME_Is_Constant_Generator(def1->me));
    schedule_trace(dag, nullptr);
    EXPECT_TRUE(def1->scheduled);
    EXPECT_TRUE(ME_Is_Constant_Generator(def1->me));
    EXPECT_FALSE(LOC_Is_Register(def1->location));
    VN_Routine_Fini();
  }
}

// An entering value that finds no register, while another node already holds it in its home, is merged into that node:
// its reader reads the value from there, and the node leaves the DAG.
TEST_F(Dag, AnEnteringValueWithoutARegisterJoinsTheNodeThatHoldsItsHome) {
  TEMP *read = temp(), *total = temp();
  const trace_stat* adds = sum(total, read);
  trace_dag dag = build({total});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  VN* def = DAG_Record_Of_Value(read)->entry_def;
  VN* open = def->reading[0];
  ASSERT_TRUE(open->open);
  open->me = nullptr;  // no bank, so no register
  VN* holder = splice_new_reading_vn(def, VN_DEF1);
  VN_Set_Location(holder, VN_Value_Memory_Location(holder));
  schedule_trace(dag, nullptr);
  EXPECT_EQ(LOC_Memory_Slot(holder->location)->occupant, holder);
  EXPECT_NE(VN_Table_Entry(open->number), open);
  const VN* operand = adds->cg_ptr->operands[0];
  while (operand != holder && VN_Is_Added_Copy(operand)) operand = operand->operands[0];
  EXPECT_EQ(operand, holder);
  for (const VN* vn : VN_Store().VN_table) EXPECT_TRUE(vn->scheduled || vn->dead) << VN_Dump_Json(vn);
}

// A must-end node that is ready first is held back, and issues once all that has issued before it has completed,
// after a carried-in state as well.
TEST_F(Dag, AMustEndNodeIssuesOnceAllElseHasCompleted) {
  constexpr int RUNNING_STEPS = 6;
  const resource_request* steps[RUNNING_STEPS];
  std::fill_n(steps, RUNNING_STEPS, &RES_nothing);
  resource_request running = RES_Sequence(steps, RUNNING_STEPS);
  wind_list_state above;
  above.resources = &running;
  TEMP* total = temp();
  trace_stat* last = sum(total, base);
  TSTAT_Set_Must_End(last, true);
  TEMP* value = temp();
  const trace_stat* loaded = load(value, variable(DTYPE_SI64));
  trace_dag dag = build({total, value});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  const wind_list_state* winds[] = {nullptr, &above};
  for (const wind_list_state* wind : winds) {
    const sch_cycle_state clock = schedule_trace(dag, wind);
    EXPECT_GT(last->cg_ptr->scheduled_cycle, loaded->cg_ptr->scheduled_cycle);
    EXPECT_GE(last->cg_ptr->scheduled_cycle, loaded->cg_ptr->final_cycle);
    if (wind) EXPECT_GE(last->cg_ptr->scheduled_cycle, RUNNING_STEPS - 1);
    EXPECT_EQ(clock.SCH_last_issue_cycle, last->cg_ptr->scheduled_cycle);
    for (const VN* vn : VN_Store().VN_table) EXPECT_TRUE(vn->scheduled || vn->dead) << VN_Dump_Json(vn);
  }
}

// The rd chain runs from the first node to the exits, each once and in rising rd number, even when an exit is reached
// twice (here one exit is listed twice among the anchors), and the cursor moves along it as nodes are scheduled.
TEST_F(Dag, TheRdChainHoldsEachNodeOnceInRdOrder) {
  TEMP *first = temp(), *second = temp();
  sum(first, base);
  sum(second, first);
  trace_dag dag = build({first, second});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  std::vector<VN*> exits;
  for (VN* vn : VN_Store().VN_table)
    if (vn->is(VN_USE1)) exits.push_back(vn);
  ASSERT_GE(exits.size(), 2u);
  std::vector<VN*> anchors(DAG_Anchor_Nodes(dag).begin(), DAG_Anchor_Nodes(dag).end());
  anchors.insert(anchors.end(), exits.begin(), exits.end());
  anchors.push_back(exits.front());
  dag.dag_anchor_nodes = anchors.data();
  dag.dag_anchor_count = int(anchors.size());
  SCH_Number_Rd_Order(dag);

  std::vector<VN*> chain;
  for (VN* at = SCH_Rd_Cursor(); at && chain.size() <= VN_Table_Size(); at = at->rd_next_vn) chain.push_back(at);
  ASSERT_LE(chain.size(), VN_Table_Size());
  for (size_t i = 1; i < chain.size(); i++) EXPECT_LT(chain[i - 1]->rd_number, chain[i]->rd_number);
  // Numbered once each, the exits that are in no bank take the numbers just before the banks' blocks.
  const auto in_bank = [](const VN* vn) { return ME_Is_Bank(vn->me); };
  const auto last = std::find_if(chain.rbegin(), chain.rend(), std::not_fn(in_bank));
  ASSERT_NE(last, chain.rend());
  EXPECT_EQ(SCH_Bank_Rd_Number(ME_Bank(REG_BANK_SCALAR), false), (*last)->rd_number + 1);
  for (VN* exit : exits) EXPECT_EQ(std::count(chain.begin(), chain.end(), exit), 1) << VN_Dump_Json(exit);
  for (const VN* vn : VN_Store().VN_table)
    if (!vn->is(VN_DEF, VN_USE) && !VN_Is_Argument(vn) && !vn->dead)
      EXPECT_EQ(std::count(chain.begin(), chain.end(), vn), 1) << VN_Dump_Json(vn);

  chain[0]->scheduled = true;
  SCH_Rd_Vn_Scheduled(chain[0]);
  EXPECT_EQ(SCH_Rd_Cursor(), chain[1]);
  chain[2]->scheduled = true;
  SCH_Rd_Vn_Scheduled(chain[1]);
  EXPECT_EQ(chain[1]->rd_next_vn, chain[3]);
}

// A restore that the order awaits may wait while none of its readers is due; it waits only while no reader could
// issue as soon as it is loaded, or while its bank has no register left.
TEST_F(Dag, ARestoreWaitsUntilAReaderIsDueOrNeedsItSoon) {
  TEMP *first = temp(), *second = temp();
  sum(first, base);
  sum(second, first);
  trace_dag dag = build({second});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  SCH_Number_Rd_Order(dag);
  const VN* cursor = SCH_Rd_Cursor();
  ASSERT_TRUE(cursor);
  auto restore_read = [](int rd_number, VN_TYPE type = VN_OPERATION) {
    VN* copy = VN_Allocate(VN_COPY, 1);
    copy->restore = true;
    VN* reader = VN_Allocate(type, 1);
    reader->rd_number = rd_number;
    VN_Add_Reader(copy, reader);
    return copy;
  };
  const int now = cursor->rd_number, later = cursor->rd_number + 10;
  VN *due = restore_read(now), *waiting = restore_read(later), *unflagged = restore_read(later);
  unflagged->restore = false;
  EXPECT_FALSE(SCH_Restore_Can_Wait(due));
  EXPECT_TRUE(SCH_Restore_Can_Wait(waiting));
  EXPECT_FALSE(SCH_Restore_Can_Wait(unflagged));

  ME* bank = ME_Bank(REG_BANK_SCALAR);
  VN* behind_call = restore_read(later);
  behind_call->reading[0]->preceding_call = VN_Allocate(VN_CALL, 0);
  VN* through_copy = restore_read(later, VN_COPY);
  VN_Add_Reader(through_copy->reading[0], VN_Allocate(VN_RETURN, 1));
  scoped_value left(bank->registers_left, 5);
  EXPECT_TRUE(VN_Needs_Register_Soon(waiting, bank));
  EXPECT_FALSE(VN_Needs_Register_Soon(behind_call, bank));
  EXPECT_TRUE(VN_Needs_Register_Soon(through_copy, bank));
  bank->registers_left = 0;
  EXPECT_FALSE(VN_Needs_Register_Soon(waiting, bank));
}

// Spill slots fit the value they hold, a 128-bit value gets an even bank, and a copy leaves alone the banks of the
// last cycles' spills: the card of one in its own cycle, and fails when that leaves nothing.
TEST_F(Dag, SpillSlotsFitTheirValuesAndAvoidBusyBanks) {
  scoped_value heuristic(P3OPT_bank_stall_heuristic, CG_NO_STALLS);
  scoped_value cards(GLOB_mem_cards, 1);
  TEMP *vector_value = vector(), *pair = temp(DTYPE_F128);
  build();
  SPILL_Process_Init();
  SPILL_Routine_Init();
  auto node = [](VN_TYPE type, TEMP* value) {
    VN* vn = VN_Allocate(type, 1);
    vn->value = value;
    return vn;
  };
  auto offset = [](LOC home) { return LOCMEM_Get_Value(LOC_Memory_Slot(home))->offset; };
  auto home_of = [&](VN_TYPE type, TEMP* value, int now) {
    LOC home = LOC_NULL;
    return SPILL_Allocate(node(type, value), &home, now) ? home : LOC_NULL;
  };
  sch_cycle_state clock;
  const LOC first = home_of(VN_OPERATION, temp(), NO_CYCLE);
  auto spill_at = [&](int cycle, int64_t slot_offset) {
    VN* spill = node(VN_COPY, temp());
    VAR* slot = VAR_Create_Scalar("s", 8, slot_offset, 8, 1, DTYPE_I64);
    VAR_Set_Pack(LOCMEM_Get_Value(LOC_Memory_Slot(first))->pack, slot);
    spill->location = MEMLOC_Tag(pool_new<memory_location>(P3MEM_Work_Pool, slot));
    clock.SCH_current_cycle = cycle;
    MEMBANK_Note_Access(clock, spill);
  };

  // A spill of the cycle before stores where the copy's first new slot would be: that slot is passed over, and is
  // later handed to a word, never to the vector.
  const int64_t next_offset = offset(first) - 8;
  MEMBANK_Trace_Begin(nullptr);
  spill_at(9, next_offset);
  const LOC copied = home_of(VN_COPY, temp(), 10);
  ASSERT_TRUE(copied);
  EXPECT_EQ(offset(copied), next_offset - 8);
  EXPECT_TRUE(LOCMEM_Get_Occupant(copied));
  const LOC vector_home = home_of(VN_OPERATION, vector_value, NO_CYCLE);
  EXPECT_EQ(LOCMEM_Get_Value(LOC_Memory_Slot(vector_home))->size, 2048u);
  // Nor to a 128-bit value, whose second word would lie past the slot's end.
  const LOC pair_home = home_of(VN_OPERATION, pair, NO_CYCLE);
  EXPECT_EQ(LOCMEM_Get_Value(LOC_Memory_Slot(pair_home))->size, 16u);
  EXPECT_EQ((offset(pair_home) >> 2) % 2, 0);
  EXPECT_EQ(offset(home_of(VN_OPERATION, temp(), NO_CYCLE)), next_offset);

  // On one card, a spill in the copy's own cycle leaves no bank: the copy fails and no slot is made.
  spill_at(11, next_offset);
  EXPECT_FALSE(home_of(VN_COPY, temp(), 11));
  EXPECT_EQ(offset(home_of(VN_OPERATION, temp(), NO_CYCLE)), offset(pair_home) - 8);

  // With four banks, word slots fall into banks 0 and 2 only, the offsets past the last bank wrapping round. When
  // the last cycle's spills hold both, the search for a new slot stops as the banks come round again: the copy
  // fails, and a node that is no copy still gets a slot.
  {
    scoped_value banks(GLOB_mem_banks, 4);
    SPILL_Process_Init();
    SPILL_Routine_Init();
    const LOC one = home_of(VN_OPERATION, temp(), NO_CYCLE), other = home_of(VN_OPERATION, temp(), NO_CYCLE);
    MEMBANK_Trace_Begin(nullptr);
    spill_at(20, offset(one));
    spill_at(20, offset(other));
    EXPECT_FALSE(home_of(VN_COPY, temp(), 21));
    EXPECT_TRUE(home_of(VN_OPERATION, temp(), NO_CYCLE));
  }
}

// Once a value lies in memory its readers take it from restores: one for the readers between the same two calls, and
// one after each call that has not issued; a reader reading it twice has both operands moved, and an exit that wants
// it where it lies needs none.
TEST_F(Dag, ReadersOfASpilledValueShareOneRestoreForEachCallBeforeThem) {
  build();
  memory_location slot;
  VN* spilled = VN_Allocate(VN_COPY, 1);
  spilled->spill = spilled->scheduled = true;
  spilled->location = MEMLOC_Tag(&slot);
  VN *first_call = VN_Allocate(VN_CALL, 0), *second_call = VN_Allocate(VN_CALL, 0);
  auto reader_after = [&](VN* call, int times = 1) {
    VN* reader = VN_Allocate(VN_OPERATION, times);
    reader->preceding_call = call;
    for (int i = 0; i < times; i++) VN_Add_Reader(spilled, reader);
    return reader;
  };
  VN *near = reader_after(nullptr), *twice = reader_after(nullptr, 2);
  VN *behind_first = reader_after(first_call), *also_behind_first = reader_after(first_call);
  VN* behind_second = reader_after(second_call);
  VN* exit = VN_Allocate(VN_USE1, 1);
  exit->location = spilled->location;
  VN_Add_Reader(spilled, exit);
  VN_Prepare_Spill_Search(spilled);

  VN* restore = near->operands[0];
  ASSERT_NE(restore, spilled);
  EXPECT_TRUE(restore->is(VN_COPY) && restore->restore && !restore->call_restore);
  EXPECT_EQ(restore->reason_spill_restore, REASON_unknown);
  EXPECT_EQ(twice->operands[0], restore);
  EXPECT_EQ(twice->operands[1], restore);
  EXPECT_EQ(exit->operands[0], spilled);

  VN *after_first = behind_first->operands[0], *after_second = behind_second->operands[0];
  EXPECT_EQ(also_behind_first->operands[0], after_first);
  for (auto [copy, call] : {std::pair{after_first, first_call}, {after_second, second_call}}) {
    EXPECT_TRUE(copy->call_restore);
    EXPECT_EQ(copy->reason_spill_restore, REASON_call_restore);
    EXPECT_EQ(copy->preceding_call, call);
    EXPECT_EQ(VN_Constraint_Kind(call, copy), STRICTLY_AFTER);
  }
  EXPECT_NE(after_first, after_second);
  EXPECT_EQ(spilled->reading.size(), 4);  // three restores and the exit
}

// A constant that a port cannot take is loaded into a register: readers between the value's own calls share one load,
// readers behind a call that has not issued share one for each call, and a later routing of the same value makes
// loads of its own rather than reuse one that an earlier routing made.
TEST_F(Dag, ReadersOfAConstantShareOneLoadForEachCallWithinOneRouting) {
  build();
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  VN* constant = VN_Allocate(VN_DEF1, 1);
  constant->value = CONST_Int(DTYPE_SI64, 1000);
  constant->me = adder->ports[0]->generators[0];
  constant->scheduled = true;
  ASSERT_EQ(ME_Port_Path_Step(constant->me, adder->ports[1], 64), ME_Bank(REG_BANK_SCALAR));
  VN *first_call = VN_Allocate(VN_CALL, 0), *second_call = VN_Allocate(VN_CALL, 0);
  auto adder_after = [&](VN* call) {
    VN* reader = VN_Allocate(VN_OPERATION, 2);
    reader->me = const_cast<ME*>(adder);
    reader->preceding_call = call;
    VN_Add_Operand(reader, VN_Allocate(VN_DEF, 0));
    VN_Add_Reader(constant, reader);
    return reader;
  };
  VN *near = adder_after(nullptr), *also_near = adder_after(nullptr);
  VN *behind_first = adder_after(first_call), *also_behind_first = adder_after(first_call);
  VN* behind_second = adder_after(second_call);
  VN_Prepare_Spill_Search(constant);

  VN* load = near->operands[1];
  ASSERT_NE(load, constant);
  EXPECT_TRUE(load->is(VN_COPY));
  EXPECT_EQ(also_near->operands[1], load);
  VN *after_first = behind_first->operands[1], *after_second = behind_second->operands[1];
  EXPECT_EQ(also_behind_first->operands[1], after_first);
  for (auto [copy, call] : {std::pair{after_first, first_call}, {after_second, second_call}}) {
    EXPECT_NE(copy, load);
    EXPECT_FALSE(copy->call_restore);
    EXPECT_EQ(VN_Constraint_Kind(call, copy), STRICTLY_AFTER);
  }
  EXPECT_NE(after_first, after_second);
  EXPECT_EQ(constant->reading.size(), 3);

  VN *late = adder_after(nullptr), *late_behind_first = adder_after(first_call);
  VN_Prepare_Spill_Search(constant);
  for (VN* reader : {late, late_behind_first}) {
    EXPECT_NE(reader->operands[1], constant);
    EXPECT_NE(reader->operands[1], load);
    EXPECT_NE(reader->operands[1], after_first);
  }
  EXPECT_NE(late->operands[1], late_behind_first->operands[1]);
}

// A copy of a vacating value into the bank that the value came from waits for the nodes that must follow the value and
// are read before the copy; one read later does not hold it back.
TEST_F(Dag, ACopyBackIntoAVacatedBankFollowsWhatIsReadBeforeIt) {
  build();
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  const ME* scalars = ME_Bank(REG_BANK_SCALAR);
  for (const bool vacating : {false, true}) {
    VN* held = VN_Allocate(VN_OPERATION, 0);
    held->location = LOC_Make_Register(scalars, 20);
    VN* constant = VN_Allocate(VN_DEF1, 1);
    VN_Add_Reader(held, constant);
    constant->value = CONST_Int(DTYPE_SI64, 1000);
    constant->me = adder->ports[0]->generators[0];
    constant->scheduled = true;
    constant->vacate = vacating;
    VN* reader = VN_Allocate(VN_OPERATION, 2);
    reader->me = const_cast<ME*>(adder);
    reader->rd_number = 10;
    VN_Add_Operand(reader, VN_Allocate(VN_DEF, 0));
    VN_Add_Reader(constant, reader);
    VN *earlier = VN_Allocate(VN_OPERATION, 0), *later = VN_Allocate(VN_OPERATION, 0);
    earlier->rd_number = 5;
    later->rd_number = 20;
    VN_Add_Constraint(earlier, constant, NOT_BEFORE);
    VN_Add_Constraint(later, constant, NOT_BEFORE);
    VN_Prepare_Spill_Search(constant);

    VN* load = reader->operands[1];
    ASSERT_NE(load, constant);
    EXPECT_EQ(VN_Constraint_Kind(earlier, load) != NO_CONSTRAINT, vacating) << vacating;
    EXPECT_EQ(VN_Constraint_Kind(later, load), NO_CONSTRAINT) << vacating;
  }
}

// The paths that leave the trace take a value where its exit takes it: from the exit's own copy, or from a copy in a
// register that a reader was given. An exit that has the value where it wants it, or is still open, gets no copy, and
// the paths keep the value where it is.
TEST_F(Dag, BranchesTakeTheValueFromTheCopyThatTheExitOrAReaderHas) {
  build();
  VN_Trace_Init();  // a DAG of its own, whose lists are counted until it is linked
  const ME* adder = OC_Units(OC(ADD_SI64))[0];
  auto constant_with_branch = [&](VN** branch) {
    VN* constant = VN_Allocate(VN_DEF1, 0);
    constant->value = CONST_Int(DTYPE_SI64, 1000);
    constant->me = adder->ports[0]->generators[0];
    constant->scheduled = true;
    *branch = VN_Allocate(VN_OPERATION, 0);
    VN_Add_Off_Live(*branch, constant);
    return constant;
  };
  VN *kept_branch, *exit_branch, *reader_branch;
  VN* kept = constant_with_branch(&kept_branch);
  kept->me = nullptr;
  kept->location = LOC_Scalar(20);
  VN* exit = VN_Allocate(VN_USE1, 1);
  VN_Add_Operand(exit, kept);
  VN* leaving = constant_with_branch(&exit_branch);
  VN* other_exit = VN_Allocate(VN_USE1, 1);
  VN_Add_Operand(other_exit, leaving);
  VN* read = constant_with_branch(&reader_branch);
  VN* reader = VN_Allocate(VN_OPERATION, 2);
  reader->me = const_cast<ME*>(adder);
  VN_Add_Operand(reader, VN_Allocate(VN_DEF, 0));
  VN_Add_Operand(reader, read);
  VN_Link_Dag_Lists();

  exit->open = true;
  VN_Prepare_Spill_Search(kept);
  EXPECT_EQ(exit->operands[0], kept);
  EXPECT_EQ(kept_branch->off_live[0], kept);
  exit->open = false;
  for (const auto& [location, me] : {std::pair(kept->location, (ME*)nullptr), {LOC_NULL, ME_Bank(REG_BANK_SCALAR)}}) {
    exit->location = location;
    exit->me = me;
    VN_Prepare_Spill_Search(kept);
    EXPECT_EQ(exit->operands[0], kept);
    EXPECT_EQ(kept_branch->off_live[0], kept);
  }

  other_exit->location = LOC_Scalar(21);
  VN_Prepare_Spill_Search(leaving);
  VN* exit_copy = other_exit->operands[0];
  EXPECT_TRUE(exit_copy != leaving && exit_copy->is(VN_COPY));
  EXPECT_EQ(exit_branch->off_live[0], exit_copy);

  VN_Prepare_Spill_Search(read);
  VN* load = reader->operands[1];
  EXPECT_TRUE(load != read && load->is(VN_COPY));
  EXPECT_EQ(reader_branch->off_live[0], load);
}

// An argument takes the value through a copy of its own unless it stands where the value is, wherever the argument
// itself is to be: in a register, in memory, or not yet known.
TEST_F(Dag, AnArgumentGetsACopyUnlessItStandsWhereTheValueIs) {
  build();
  memory_location slot;
  VN* value = VN_Allocate(VN_OPERATION, 0);
  value->scheduled = true;
  value->location = LOC_Scalar(20);
  const LOC places[] = {LOC_Scalar(20), LOC_Scalar(0), MEMLOC_Tag(&slot), LOC_NULL};
  std::vector<VN*> arguments;
  for (LOC place : places) {
    VN* argument = VN_Allocate(VN_CALL_ARG, 1);
    argument->location = place;
    VN_Add_Reader(value, argument);
    arguments.push_back(argument);
  }
  VN_Prepare_Spill_Search(value);
  EXPECT_EQ(arguments[0]->operands[0], value);
  for (int i = 1; i < 4; i++) {
    const VN* copy = arguments[i]->operands[0];
    EXPECT_TRUE(copy != value && copy->is(VN_COPY) && !copy->spill && VN_Reads(copy, value)) << i;
  }
}

// A spill copy goes before the first of the value's calls that has not issued, past those that have.
TEST_F(Dag, ASpillCopyJoinsTheCallChainAtTheFirstCallNotIssued) {
  build();
  VN* value = VN_Allocate(VN_OPERATION, 0);
  VN *issued = VN_Allocate(VN_CALL, 0), *next = VN_Allocate(VN_CALL, 0), *later = VN_Allocate(VN_CALL, 0);
  issued->scheduled = true;
  value->following_call = issued;
  issued->following_call = next;
  next->following_call = later;
  VN* copy = splice_new_reading_vn(value, VN_COPY);
  VN_Insert_In_Call_Chain(value, copy);
  EXPECT_EQ(copy->preceding_call, issued);
  EXPECT_EQ(copy->following_call, next);
  EXPECT_TRUE(VN_Depends_On(copy, next, NOT_BEFORE));
  EXPECT_FALSE(VN_Depends_On(copy, later, NOT_BEFORE));

  VN* alone = VN_Allocate(VN_OPERATION, 0);
  VN* its_copy = splice_new_reading_vn(alone, VN_COPY);
  VN_Insert_In_Call_Chain(alone, its_copy);
  EXPECT_EQ(its_copy->preceding_call, nullptr);
  EXPECT_EQ(its_copy->following_call, nullptr);
}

// A spill that is not to stay in a register, but has been given one, hands its readers a spill of its own.
TEST_F(Dag, ASpillLeftInARegisterIsSpilledForItsReaders) {
  trace_dag dag = build();
  VN* spill = VN_Allocate(VN_COPY, 1);
  spill->spill = spill->scheduled = true;
  spill->location = LOC_Scalar(20);
  VN* reader = VN_Allocate(VN_OPERATION, 1);
  VN_Add_Reader(spill, reader);
  VN_Prepare_Spill_Search(spill);
  VN* copy = reader->operands[0];
  ASSERT_NE(copy, spill);
  EXPECT_TRUE(copy->is(VN_COPY) && copy->spill);
  EXPECT_EQ(copy->reason_spill_restore, REASON_splice_copy_SpliceSpillCopy);

  spill->vacate = true;
  VN* other = VN_Allocate(VN_OPERATION, 1);
  VN_Add_Reader(spill, other);
  VN_Prepare_Spill_Search(spill);
  EXPECT_EQ(other->operands[0], spill);

  // A value routed before the prologue has issued, as a live-in value is, is spilled after it.
  spill->vacate = false;
  VN* entry = VN_Allocate(VN_ENTRY, 0);
  dag.dag_entry_vn = entry;
  sch_context sch = {dag, {}};
  VN_Routing_Trace_Begin(&sch);
  VN* early = VN_Allocate(VN_OPERATION, 1);
  VN_Add_Reader(spill, early);
  VN_Prepare_Spill_Search(spill);
  VN_Routing_Trace_Begin(nullptr);
  ASSERT_NE(early->operands[0], spill);
  EXPECT_TRUE(VN_Depends_On(entry, early->operands[0], NOT_BEFORE));
}

// A register stays needed until its value's last reader, unless a following call that has issued takes it first:
// then up to the cycle before the call's results arrive. A call not yet issued ends the question.
TEST_F(Dag, ARegisterIsFreeTheCycleBeforeAFollowingCallTakesIt) {
  TEMP* x = temp();
  const trace_stat *defined = sum(x, base), *first = call(), *second = call();
  build({x});
  VN *value = defined->cg_ptr, *call = first->cg_ptr, *later = second->cg_ptr;
  LOC free_register, kept_register;
  for (int number = 0; number < REG_SP; number++) {
    const LOC reg = LOC_Scalar(number);
    const bool free = !REG_Location_Has_Preserved(reg) && VN_Location_Free_In_Routine_Set(call, reg);
    LOC& kind = free ? free_register : kept_register;
    if (!kind) kind = reg;
  }
  ASSERT_TRUE(free_register && kept_register);
  value->following_call = call;
  call->following_call = later;
  value->final_register_cycle = 10;
  const struct {
    const char* what;
    LOC location;
    bool call_issued, later_issued;
    int call_cycle, later_cycle, free_cycle;
  } rows[] = {
      {"taken by the call", free_register, true, true, 6, 8, 5},
      {"the call's results come after the last reader", free_register, true, false, 12, 0, 10},
      {"the later call takes it", free_register, true, true, 12, 9, 8},
      {"the call has not issued", free_register, false, true, 6, 4, 10},
      {"a register that calls keep", kept_register, true, true, 6, 8, 10},
      {"in memory", VN_Value_Memory_Location(value), true, true, 6, 8, 10},
  };
  for (const auto& each : rows) {
    SCOPED_TRACE(each.what);
    value->location = each.location;
    call->scheduled = each.call_issued, call->register_cycle = each.call_cycle;
    later->scheduled = each.later_issued, later->register_cycle = each.later_cycle;
    EXPECT_EQ(VN_Register_Free_Cycle(value), each.free_cycle);
  }
}

// A pointer temp lives in its fixed register; a part of a complex value never does, and the extra frame register
// counts only where the frame is realigned. A temp with two flags is at home in both registers.
TEST_F(Dag, PointerTempsAreAtHomeInTheirFixedRegisters) {
  TEMP* x = temp();
  const trace_stat* defined = sum(x, base);
  build({x});
  VN* vn = defined->cg_ptr;
  for (const int align : {16, 32}) {
    SCOPED_TRACE(align);
    scoped_value alignment(GLOB_auto_align, align);
    x->stack_ptr = x->real = true;
    EXPECT_FALSE(VN_Value_Is_Special_Register_Temp(vn));
    x->real = false;
    EXPECT_TRUE(VN_Value_Is_Special_Register_Temp(vn));
    EXPECT_TRUE(VN_Special_Register_Location(vn, LOC_sp));
    x->stack_ptr = false;
    x->global_frame_ptr = true;
    EXPECT_EQ(VN_Value_Is_Special_Register_Temp(vn), align > 16);
    EXPECT_EQ(VN_Special_Register_Location(vn, LOC_gfp), align > 16);
    x->global_frame_ptr = false;
    x->frame_ptr = x->linkage_reg = true;
    EXPECT_TRUE(VN_Special_Register_Location(vn, LOC_fp));
    EXPECT_TRUE(VN_Special_Register_Location(vn, LOC_lr));
    EXPECT_FALSE(VN_Special_Register_Location(vn, LOC_sp));
    EXPECT_TRUE(VN_Special_Register_Bank(vn, LOC_Bank(LOC_lr)));
    x->frame_ptr = x->linkage_reg = false;
  }
}
