// What the construction of a trace's DAG keeps while it runs, what calls name and destroy, and where returned values
// leave.

#include "../opcode_bases.h"
#include "const/ltconst.h"
#include "dag_fixture.h"
#include "il1/temps.h"
#include "intrin/register_usage.h"

namespace {

TEST_F(Dag, TheNodeArrayStartsRoomyDoublesAndIsReservedExactly) {
  build();
  DAG_Node_Arrays_Begin();
  EXPECT_EQ(DAG_Node_Array_Capacity(), 1023);
  std::vector<VN*> made;
  for (int i = 0; i < 1024; i++) made.push_back(DC_CreateVn(VN_PSEUDO_OP, 0));
  for (VN* vn : made) DAG_Node_Array_Append(vn);
  EXPECT_EQ(DAG_Node_Array_Capacity(), 2046);
  ASSERT_EQ(DAG_Node_Array().size(), made.size());
  EXPECT_TRUE(std::equal(made.begin(), made.end(), DAG_Node_Array().begin()));
  DAG_Node_Array_Reserve(100);
  EXPECT_EQ(DAG_Node_Array_Capacity(), 2046);
  DAG_Node_Array_Reserve(5000);
  EXPECT_EQ(DAG_Node_Array_Capacity(), 5000);
  EXPECT_EQ(DAG_Node_Array()[1023], made.back());

  // The next trace starts afresh.
  DAG_Node_Arrays_End();
  EXPECT_TRUE(DAG_Node_Array().empty());
  DAG_Node_Arrays_Begin();
  EXPECT_EQ(DAG_Node_Array_Capacity(), 1023);
  EXPECT_TRUE(DAG_Node_Array().empty());
  DAG_Node_Arrays_End();
}

// Gathers and vector stores are kept only for the rules that order them, and the stores only while both are on.
TEST_F(Dag, GathersAndVectorStoresAreKeptOnlyForTheirRules) {
  build();
  VN* gather = DC_CreateVn(VN_OPERATION, 0);
  VN* store = DC_CreateVn(VN_OPERATION, 0);
  const struct {
    bool by_gathers, stores_too;
    size_t gathers, stores;
  } cases[] = {{true, true, 1, 1}, {true, false, 1, 0}, {false, true, 0, 0}};
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.by_gathers << each.stores_too);
    scoped_value first(P3OPT_constraints_by_gather_scatter, each.by_gathers);
    scoped_value second(P3OPT_constraints_by_gather_scatter_2, each.stores_too);
    DAG_Node_Arrays_Begin();
    DAG_Gather_Scatter_Append(gather);
    DAG_Vector_Store_Append(store);
    EXPECT_EQ(DAG_Gather_Scatter_Nodes().size(), each.gathers);
    EXPECT_EQ(DAG_Vector_Store_Nodes().size(), each.stores);
    DAG_Node_Arrays_End();
    EXPECT_TRUE(DAG_Gather_Scatter_Nodes().empty() && DAG_Vector_Store_Nodes().empty());
  }
}

// The arrays serve while the DAG is built: the ordering rules and the call and branch links read them.
TEST_F(Dag, EveryNodeKnowsTheCallAndBranchThatFollowIt) {
  TEMP *x = temp(), *y = temp();
  const trace_stat* before = sum(x, base);
  const trace_stat* first = call();
  const trace_stat* between = sum(y, x);
  const trace_stat* second = call();
  build({y});
  EXPECT_EQ(before->cg_ptr->following_call, first->cg_ptr);
  EXPECT_EQ(between->cg_ptr->following_call, second->cg_ptr);
  EXPECT_EQ(between->cg_ptr->preceding_call, first->cg_ptr);
  EXPECT_EQ(second->cg_ptr->following_call, nullptr);
  EXPECT_TRUE(DAG_Node_Array().empty());
}

// A trace joins other code where a statement of it is joined: at its first statement only when code scheduled above
// leads into it, at a later one from the statement after it.
TEST_F(Dag, JoinedCodeCountsFromTheStatementAfterTheMark) {
  const cycle_sequence scheduled_above;
  struct {
    bool first_joined, later_joined, code_above, joined;
  } cases[] = {{true, false, false, false}, {true, false, true, true}, {false, true, false, true}};
  for (const auto& each : cases) {
    tstats.clear();
    TEMP *x = temp(), *y = temp();
    TSTAT_Set_Joined(sum(x, base), each.first_joined);
    TSTAT_Set_Joined(sum(y, x), each.later_joined);
    build_with(set_of({y}), nullptr, nullptr, each.code_above ? &scheduled_above : nullptr);
    EXPECT_EQ(TSCG_Trace().dag_trace_joined, each.joined) << each.first_joined << each.later_joined << each.code_above;
    EXPECT_EQ(TSCG_Trace().dag_trace_joined_midway, each.later_joined);
    VN_Routine_Fini();
  }
}

TEST_F(Dag, ACallNamesItsRoutineThroughItsAddress) {
  RDECL* routine = RDECL_Create("g");
  LTCONST* address = LTCONST_Rdecl_Address(DTYPE_P64, routine);
  TEMP* pointer = temp(DTYPE_P64);
  const trace_stat* direct = add(OPER_New_Call(OP_LCALL_AU, address, {}, {}));
  const trace_stat* indirect = add(OPER_New_Call(OP_LCALL_AU, pointer, {}, {}));
  const trace_stat* other = sum(temp(), base);
  build();
  EXPECT_EQ(VN_Stat_Operand(direct->cg_ptr), address);
  EXPECT_EQ(VN_Stat_Target_Symbol(direct->cg_ptr), routine);
  EXPECT_EQ(VN_Stat_Operand(indirect->cg_ptr), pointer);
  EXPECT_EQ(VN_Stat_Target_Symbol(indirect->cg_ptr), nullptr);
  EXPECT_EQ(VN_Stat_Target_Symbol(other->cg_ptr), nullptr);
  EXPECT_TRUE(VN_Call_Without_Usage_Row(indirect->cg_ptr));
}

TEST_F(Dag, AUsageRowMarksARegisterInTheSetOfItsBank) {
  intrinsic_registers row{};
  row.scalar = uint64_t(1) << 5;
  row.vector = uint64_t(1) << 63;
  row.mask = uint64_t(1) << 2;
  const struct {
    LOC location;
    bool marked;
  } cases[] = {
      {LOC_Scalar(5), true},
      {LOC_Scalar(6), false},
      {LOC_Make_Register(REG_BANK_VECTOR, 63), true},
      {LOC_Make_Register(REG_BANK_VECTOR, 5), false},
      {LOC_Make_Register(REG_BANK_MASK, 2), true},
      {LOC_Make_Register(REG_BANK_MASK, 5), false},
      {LOC_NULL, false},
  };
  for (const auto& each : cases)
    EXPECT_EQ(REG_Bit_Of_Location(each.location, row), each.marked) << each.location.index();
}

// An ordinary call keeps what the convention preserves and destroys the rest, in every bank.
TEST_F(Dag, AnOrdinaryCallDestroysWhatTheConventionDoesNotPreserve) {
  const trace_stat* called = call();
  build();
  const VN* vn = called->cg_ptr;
  EXPECT_FALSE(VN_Call_Destroys(vn, LOC_Scalar(20)));
  EXPECT_TRUE(VN_Call_Destroys(vn, LOC_Scalar(5)));
  EXPECT_TRUE(VN_Call_Destroys(vn, LOC_Make_Register(REG_BANK_SCALAR, 6, 2)));
  EXPECT_TRUE(VN_Call_Destroys(vn, LOC_Make_Register(REG_BANK_SCALAR, 34, 2)));
  EXPECT_FALSE(VN_Call_Destroys(vn, LOC_Make_Register(REG_BANK_SCALAR, 20, 2)));
  for (int number : {0, 17, 63}) EXPECT_TRUE(VN_Call_Destroys(vn, LOC_Make_Register(REG_BANK_VECTOR, number)));
  const LOC_SET destroyed = VN_Call_Destroyed_Registers(vn);
  EXPECT_TRUE(destroyed[LOC_Scalar(5).index()]);
  EXPECT_FALSE(destroyed[LOC_Scalar(20).index()]);
}

// A value read beyond two calls must keep clear of what either destroys; one read before the first, or by the first
// call itself, has nothing to fear. Only registers can be destroyed.
TEST_F(Dag, ALocationConflictsWithTheCallsBetweenAValueAndItsReader) {
  TEMP *x = temp(), *early = temp(), *late = temp();
  const trace_stat* made = sum(x, base);
  const trace_stat* before = sum(early, x);
  const trace_stat* first = call();
  call();
  const trace_stat* after = sum(late, x);
  build({early, late});
  const VN *vn = made->cg_ptr, *reader_before = before->cg_ptr, *reader_after = after->cg_ptr;
  ASSERT_EQ(vn->following_call, first->cg_ptr);
  const struct {
    const VN* reader;
    LOC location;
    bool conflicts;
  } cases[] = {
      {reader_after, LOC_Scalar(5), true},
      {reader_after, LOC_Make_Register(REG_BANK_VECTOR, 3), true},
      {reader_after, LOC_Scalar(20), false},
      {reader_after, LOC_NULL, false},
      {reader_after, DELAYED_New(), false},
      {reader_before, LOC_Scalar(5), false},
      {first->cg_ptr, LOC_Scalar(5), false},
      {nullptr, LOC_Scalar(5), false},
  };
  for (const auto& each : cases)
    EXPECT_EQ(VN_Location_Conflicts_Call(vn, each.reader, each.location), each.conflicts)
        << (each.reader ? each.reader->number : -1) << " " << LOC_Format(each.location);
  EXPECT_TRUE(VN_Readers_Cross_Call(vn));
  EXPECT_TRUE(VN_Location_Conflicts_Later_Call(vn, LOC_Scalar(5)));
  EXPECT_FALSE(VN_Location_Conflicts_Later_Call(vn, LOC_Scalar(20)));
}

// Whether a value's readers reach past its calls, and whether those calls follow the general convention.
TEST_F(Dag, ReadersPastCallsAreAskedWhatTheCallsBetweenFollow) {
  RDECL* routine = RDECL_Create("load");
  routine->intrinsic = BFK_atomic_load;
  TEMP *x = temp(), *early = temp(), *late = temp(), *last = temp();
  const trace_stat* made = sum(x, base);
  const trace_stat* before = sum(early, x);
  call();
  const trace_stat* special = add(OPER_New_Call(OP_LCALL_AU, LTCONST_Rdecl_Address(DTYPE_P64, routine), {}, {}));
  const trace_stat* after = sum(late, x);
  const trace_stat* beyond = sum(last, late);
  build({early, last});
  const VN *vn = made->cg_ptr, *reader_after = after->cg_ptr;
  ASSERT_TRUE(VN_Is_Intrinsic_Call_With_Usage(special->cg_ptr));
  EXPECT_TRUE(VN_Calls_Between_Lack_Usage(vn, before->cg_ptr));
  EXPECT_FALSE(VN_Calls_Between_Lack_Usage(vn, reader_after));
  EXPECT_FALSE(VN_Readers_Calls_Lack_Usage(vn));
  // The first reader lies before the second call.
  EXPECT_FALSE(VN_First_Reader_Call_Chain_Test(vn));
  EXPECT_FALSE(VN_Readers_Past_Calls_Ok(vn));
  // After the last call there is no chain to walk.
  EXPECT_TRUE(VN_First_Reader_Call_Chain_Test(reader_after));
  EXPECT_TRUE(VN_Readers_Calls_Lack_Usage(reader_after));
  EXPECT_FALSE(VN_Readers_Past_Calls_Ok(reader_after));
  EXPECT_FALSE(VN_Readers_Cross_Call(beyond->cg_ptr));
}

// Callers find a result in the convention's result registers, so a return puts its values there whether or not the
// routine's prologue saves the preserved registers.
TEST_F(Dag, ReturnedValuesLeaveInTheResultRegisters) {
  for (const bool auto_preserved : {true, false}) {
    SCOPED_TRACE(auto_preserved);
    tstats.clear();
    scoped_value preserved(GLOB_auto_preserved, auto_preserved);
    TEMP *first = temp(), *second = temp();
    sum(first, base);
    sum(second, base);
    add(OPER_New_Return(OP_LRET_AU, {first, second}));
    build();
    const LIST<LOC>& where_first = DAG_Record_Of_Value(first)->exit_use->locations;
    const LIST<LOC>& where_second = DAG_Record_Of_Value(second)->exit_use->locations;
    ASSERT_EQ(LIST_Length(where_first), 1);
    ASSERT_EQ(LIST_Length(where_second), 1);
    EXPECT_EQ(where_first.front(), DAG_Result_Regs()[0]);
    EXPECT_EQ(where_second.front(), DAG_Result_Regs()[1]);
    VN_Routine_Fini();
  }
}

// No register of the convention carries a mask: a returned one, by its 64-bit type, would be put in a scalar register
// that no mask can reach, and the scheduler would move it between memory and the mask bank without end.
TEST_F(Dag, AMaskReturnedIsRefused) {
  TEMP* mask = IL_New_Mask_Temp();
  add(OPER_New_Return(OP_LRET_AU, {mask}));
  EXPECT_EXIT(build(), testing::ExitedWithCode(1), "Not supported yet: a mask as a routine's or a call's result.");
}

// Where the code below says nothing of the values it needs, they leave where they came in.
TEST_F(Dag, WithoutAnExitOrLiveAfterSetEntryValuesLeaveWhereTheyEntered) {
  TEMP *read = temp(), *computed = temp();
  sum(computed, read);
  def_use_list* entry = DEFUSE_New_Def(0, 1, 0, 0);
  DEFUSE_Add(entry, read, LOC_Scalar(3));
  DEFUSE_Add(entry, computed, LOC_Scalar(4));
  build_with(nullptr, entry, nullptr);
  for (const auto& [value, location] : entry->entries) {
    const VN* use = DAG_Record_Of_Value(value)->exit_use;
    ASSERT_NE(use, nullptr);
    ASSERT_EQ(LIST_Length(use->locations), 1);
    EXPECT_EQ(use->locations.front(), location);
  }
  // The computed value leaves from the node that computed it.
  EXPECT_EQ(DAG_Record_Of_Value(computed)->exit_use->operands[0], tstats.front().cg_ptr);
}

// A masked operation keeps the old elements of its destination, and so reads the old value, unless that is known not
// to come in: it has no entry location, and every vector operation reads it under one length.
TEST_F(Dag, AMaskedOperationKeepsItsOldDestinationUnlessItIsKnownNotToComeIn) {
  // Traces of one block keep every old destination.
  scoped_value traces(CG_Routine().TS_heuristic, TS_MUTUAL_MOST_LIKELY);
  const struct {
    const char* name;
    bool has_entry_list;
    bool enters;       // the destination is on the entry list
    bool two_lengths;  // a later reader takes it under another length
    bool kept;
  } cases[] = {
      {"no entry list", false, false, false, false},
      {"not on the entry list", true, false, false, false},
      {"on the entry list", true, true, false, true},
      {"read under two lengths", true, false, true, true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    tstats.clear();
    TEMP *result = vector(), *term = vector(), *total = vector(), *part = vector();
    VALUE *mask = CONST_Int(DTYPE_SI64, 1), *length = number(8);
    const trace_stat* masked = add(OPER_New_Binary({OP_VFADD, TC_F64}, result, term, term, {mask, length}));
    add(OPER_New_Binary({OP_VFADD, TC_F64}, total, result, result, {nullptr, length}));
    if (each.two_lengths) add(OPER_New_Binary({OP_VFADD, TC_F64}, part, result, result, {nullptr, number(4)}));
    def_use_list* entry = DEFUSE_New_Def(0, 1, 0, 0);
    DEFUSE_Add(entry, term, LOC_Make_Register(REG_BANK_VECTOR, 0));
    if (each.enters) DEFUSE_Add(entry, result, LOC_Make_Register(REG_BANK_VECTOR, 1));
    build(each.two_lengths ? std::initializer_list<TEMP*>{total, part} : std::initializer_list<TEMP*>{total},
          each.has_entry_list ? entry : nullptr);
    EXPECT_EQ(DAG_Record_Of_Value(result)->vl_value_unique, !each.two_lengths);
    const VN* old = VN_Operand_In(masked->cg_ptr, SLOT_dest);
    EXPECT_EQ(old != nullptr, each.kept);
    if (old) EXPECT_EQ(old, DAG_Record_Of_Value(result)->entry_def);
    VN_Routine_Fini();
  }
}

}  // namespace

// The entry and the return read the frame size, which the prologue and the epilogue need; the return reads the stack
// pointer that the entry defines. The returned values are no operands of the return: they leave through exit uses.
TEST_F(Dag, EntryAndReturnReadTheLinkageValues) {
  TEMP *stack = temp(DTYPE_P64), *frame_size = temp(), *result = temp();
  OPER* entry = OPER_New_Entry(OP_LENTRY_AU, RDECL_Create("f"), {}, {});
  entry->stack_pointer() = stack;
  entry->frame_size() = frame_size;
  const trace_stat* entered = add(entry);
  sum(result, base);
  OPER* ret = OPER_New_Return(OP_LRET_AU, {result});
  ret->stack_pointer() = stack;
  ret->frame_size() = frame_size;
  const trace_stat* left = add(ret);
  build();
  const VN* entry_vn = entered->cg_ptr;
  ASSERT_EQ(entry_vn->operands.size(), 1);
  EXPECT_TRUE(entry_vn->operands[0]->is(VN_DEF));
  EXPECT_EQ(entry_vn->operands[0]->value, frame_size);
  EXPECT_EQ(entry_vn->value, stack);
  const VN* ret_vn = left->cg_ptr;
  ASSERT_EQ(ret_vn->operands.size(), 2);
  EXPECT_EQ(ret_vn->operands[0], entry_vn);
  EXPECT_EQ(ret_vn->operands[1], entry_vn->operands[0]);
  EXPECT_EQ(DAG_Record_Of_Value(result)->exit_use->operands[0]->value, result);
}

// What the caller left in a preserved register is a value like any other: live after the trace, it leaves through an
// exit use that reads the entry's definition of it.
TEST_F(Dag, APreservedValueLiveAfterTheTraceLeavesThroughAnExitUse) {
  TEMP *stack = temp(DTYPE_P64), *frame_size = temp(), *saved = temp();
  OPER* entry = OPER_New_Entry(OP_LENTRY_AU, RDECL_Create("f"), {}, {});
  entry->stack_pointer() = stack;
  entry->frame_size() = frame_size;
  OPER_Resize(entry, SLOT_preserved, 1);
  entry->preserved()[0] = saved;
  add(entry);
  build({saved});
  const VN* use = DAG_Record_Of_Value(saved)->exit_use;
  ASSERT_NE(use, nullptr);
  EXPECT_TRUE(use->open);
  ASSERT_EQ(use->operands.size(), 1);
  EXPECT_EQ(use->operands[0]->value, saved);
}

// Each kind of statement makes its own kind of node, or none; under the sequencing setting each statement's node
// follows the one before it by a cycle and by nothing else.
TEST_F(Dag, EachStatementMakesTheNodeOfItsKind) {
  for (const bool in_sequence : {false, true}) {
    SCOPED_TRACE(in_sequence);
    scoped_value sequence(P3OPT_constrain_in_sequence, in_sequence);
    tstats.clear();
    TEMP *x = temp(), *y = temp();
    const trace_stat* added = sum(x, base);
    const trace_stat* copied = add(OPER_New_Assign(y, x));
    const trace_stat* marker = add(OPER_New_Loop_Marker(OP_QLOOP_EXIT, 1));
    const trace_stat* asserted = add(OPER_New_Assertion({OP_ASSERT_EQT, TC_SI64}, x, y));
    const trace_stat* text = add(OPER_New_Asm("nop"));
    const trace_dag dag = build({y});
    const VN *operation = added->cg_ptr, *copy = copied->cg_ptr, *assertion = asserted->cg_ptr, *asm_vn = text->cg_ptr;
    EXPECT_TRUE(operation->is(VN_OPERATION));
    EXPECT_EQ(operation->opcode, OC_Number(added->stat->oper->word()));
    EXPECT_TRUE(copy->is(VN_COPY));
    EXPECT_EQ(copy->opcode, 0);
    EXPECT_EQ(marker->cg_ptr, nullptr);
    EXPECT_TRUE(assertion->is(VN_PSEUDO_OP));
    EXPECT_EQ(assertion->operands.capacity, 0);
    EXPECT_TRUE(asm_vn->is(VN_ASM));
    EXPECT_EQ(asm_vn->operands.capacity, 1);
    EXPECT_EQ(dag.dag_first_call, asm_vn);
    EXPECT_EQ(copy->preceding_call, nullptr);
    if (!in_sequence) continue;
    for (const auto& [later, earlier] : {std::pair{copy, operation}, std::pair{asm_vn, copy}}) {
      ASSERT_EQ(later->constraining.size(), 1);
      EXPECT_EQ(later->constraining[0].vn(), earlier);
      EXPECT_EQ(later->constraining[0].kind(), 1);
    }
  }
}

// The kinds of the edges from a node to an earlier one, in the order they were added.
std::vector<int> branch_edges(const VN* vn, const VN* branch) {
  std::vector<int> kinds;
  for (VN_EDGE edge : vn->constraining)
    if (edge.vn() == branch) kinds.push_back(edge.kind());
  return kinds;
}

// What may rise above a branch: nothing but the operations that the settings let go, and of these a store, a load or
// a call never; a later branch stays behind it. Each setting that holds a node back adds an edge of its own.
TEST_F(Dag, TheSettingsSayWhatRisesAboveABranch) {
  using kinds = std::vector<int>;
  struct row {
    const char* what;
    bool move_above_if, move_mul, move_add;
    kinds add_kinds, store_kinds, load_kinds, call_kinds, branch_kinds;
  };
  const row rows[] = {
      {"free", true, true, true, {}, {1}, {1}, {1}, {0}},
      {"no multiplications, nor anything else", true, false, true, {0}, {1, 0}, {0, 1}, {1, 0}, {0, 0}},
      {"no additions", true, true, false, {0}, {1}, {1}, {1}, {0}},
      {"neither", true, false, false, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 0}},
      {"nothing at all", false, true, true, {1}, {1, 1}, {1, 1}, {1}, {0, 1}},
  };
  VAR* a = variable(DTYPE_SI64);
  for (const row& each : rows) {
    SCOPED_TRACE(each.what);
    scoped_value above_if(P3OPT_allow_move_above_if, each.move_above_if);
    scoped_value mul(P3OPT_move_mul_above_if, each.move_mul);
    scoped_value add_(P3OPT_move_add_above_if, each.move_add);
    tstats.clear();
    TEMP *x = temp(), *y = temp();
    const trace_stat* branch = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
    const trace_stat *summed = sum(x, base), *stored = store(base, a), *loaded = load(y, a), *called = call();
    const trace_stat* second = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, x, y, 0.5f));
    build({x, y});
    EXPECT_EQ(branch_edges(summed->cg_ptr, branch->cg_ptr), each.add_kinds);
    EXPECT_EQ(branch_edges(stored->cg_ptr, branch->cg_ptr), each.store_kinds);
    EXPECT_EQ(branch_edges(loaded->cg_ptr, branch->cg_ptr), each.load_kinds);
    EXPECT_EQ(branch_edges(called->cg_ptr, branch->cg_ptr), each.call_kinds);
    EXPECT_EQ(branch_edges(second->cg_ptr, branch->cg_ptr), each.branch_kinds);
    VN_Routine_Fini();
  }
}

// Without location disambiguation every two accesses conflict but two loads. The search stops on each path at the
// first access that the new one has to follow: what lies behind that is ordered through it.
TEST_F(Dag, WithoutDisambiguationAnAccessFollowsTheNearestAccessesThatConflict) {
  scoped_value by_location(P3OPT_use_location_disambiguation, false);
  VAR *a = variable(DTYPE_SI64), *b = variable(DTYPE_SI64);
  TEMP *x = temp(), *y = temp();
  const trace_stat *first_store = store(base, a), *first_load = load(x, b), *second_load = load(y, a);
  const trace_stat* last_store = store(base, b);
  build({x, y});
  EXPECT_EQ(branch_edges(first_load->cg_ptr, first_store->cg_ptr), std::vector<int>{1});
  EXPECT_EQ(branch_edges(second_load->cg_ptr, first_store->cg_ptr), std::vector<int>{1});
  EXPECT_TRUE(branch_edges(second_load->cg_ptr, first_load->cg_ptr).empty());
  EXPECT_EQ(branch_edges(last_store->cg_ptr, first_load->cg_ptr), std::vector<int>{1});
  EXPECT_EQ(branch_edges(last_store->cg_ptr, second_load->cg_ptr), std::vector<int>{1});
  EXPECT_TRUE(branch_edges(last_store->cg_ptr, first_store->cg_ptr).empty());
  VN_Routine_Fini();
}

// A value defined again in the trace: the new definition waits for the readers of the old one and comes after it.
// The first definition of a value has nothing to wait for.
TEST_F(Dag, ASecondDefinitionFollowsTheFirstAndItsReaders) {
  TEMP *x = temp(), *y = temp(), *z = temp();
  const trace_stat *first = sum(x, base), *reader = sum(y, x), *other = sum(z, x), *second = sum(x, base);
  build({x, y, z});
  EXPECT_TRUE(first->cg_ptr->constraining.empty());
  EXPECT_EQ(branch_edges(second->cg_ptr, first->cg_ptr), std::vector<int>{1});
  EXPECT_EQ(branch_edges(second->cg_ptr, reader->cg_ptr), std::vector<int>{0});
  EXPECT_EQ(branch_edges(second->cg_ptr, other->cg_ptr), std::vector<int>{0});
  VN_Routine_Fini();
}

// A load that cannot fault may rise above the branch before it, where that is allowed; what reads it may not, and is
// held behind the branch when the trace ends. A volatile load is done only where the program does it.
TEST_F(Dag, ADismissableLoadRisesAboveABranchButNotItsReaders) {
  scoped_value dismissable(P3OPT_allow_dismissable_loads, true), above_if(P3OPT_allow_move_above_if, true);
  VAR* a = variable(DTYPE_SI32);
  for (const bool is_volatile : {false, true}) {
    SCOPED_TRACE(is_volatile ? "volatile" : "plain");
    tstats.clear();
    TEMP *x = temp(DTYPE_SI32), *y = temp(DTYPE_SI32), *z = temp(DTYPE_SI32);
    const trace_stat* branch = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
    trace_stat* loaded = add(OPER_New_Load({OP_LD2, TC_SI32}, x, address(a)));
    if (is_volatile) loaded->stat->oper->set_volatility(MEM_VOL);
    const trace_stat* reader = add(OPER_New_Binary({OP_ADD, TC_SI32}, y, x, z));
    build({y});
    EXPECT_EQ(branch_edges(loaded->cg_ptr, branch->cg_ptr), is_volatile ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(branch_edges(reader->cg_ptr, branch->cg_ptr), is_volatile ? std::vector<int>{} : std::vector<int>{0});
    VN_Routine_Fini();
  }
}
