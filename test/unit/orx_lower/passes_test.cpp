// The IL-1 passes, on the shapes that a compiled program does not reliably give them.

#include "il1/passes.h"

#include <cmath>
#include <map>

#include "../routine_fixture.h"
#include "const/value_text.h"
#include "il/fe_hooks.h"
#include "il1/arith.h"
#include "il1/cleanup.h"
#include "il1/def_ref.h"
#include "il1/emit.h"
#include "il1/mem.h"
#include "il1/symbol.h"
#include "il1/temps.h"
#include "intrin/intrin.h"

namespace {

// A template stands for its own type, and an array's origin is its element's.
fe_entity* entity_of(VAR* type) { return reinterpret_cast<fe_entity*>(type); }
// Turns the pointer back into the VAR that it really is. The tests have no front end, so an
// fe_entity here is only a VAR in disguise and must not be read as anything else.
VAR* type_of(fe_entity* entity) { return reinterpret_cast<VAR*>(entity); }

// Gives the variable symbol information whose origin is the type, and hands the variable back so
// that calls can be nested.
VAR* typed(VAR* var, VAR* type) {
  SYM_New_Internal_Scalar_Info(entity_of(type), var);
  return var;
}

// The helpers append to the current block, so the order of the calls in a test is the order of the
// statements, and a helper that loads or stores adds a statement that later shows up in groups.
// Moving to another block takes IL1_New_Current_Bblock or IL1_Set_Current_Bblock.
class PassesTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    GLOB_routine_name = "f";
    builtin_table_init();
    // type_of stands in for the front end's way from an entity to its type, which works because
    // entities here are the types themselves.
    SYM_Set_Front_End_Hooks({type_of, nullptr, nullptr, [](DTYPE) -> fe_entity* { return nullptr; }, nullptr});
    IL1_Set_Internal_Variable_Hooks({nullptr, [](DTYPE dtype) { return variable(dtype); }, scalar_type, nullptr});
    // Two types are the same only if they are the same object, so two templates made separately
    // for one DTYPE count as different.
    fe_query_hooks.identicalTypesIgnoringQualifiers = [](fe_entity* a, fe_entity* b) { return a == b; };
    // An array's element is found through its origin, which a test with an array has to set by
    // hand.
    fe_query_hooks.underlyingArrayElementType = [](fe_entity* array) { return type_of(array)->info->origin; };
    // Comes after the hooks; the block that it makes current is remembered as entry, where the
    // statements of a test go first.
    IL1_Begin_Flow_Graph();
    entry = IL1_Current_Bblock();
  }

  static VAR* scalar_type(DTYPE dtype) {
    VAR* type = variable(dtype, ALLOC_TEMPLATE);
    // The template is its own type, so its origin leads back to itself.
    return typed(type, type);
  }

  static TEMP* t(DTYPE dtype = DTYPE_SI32) { return IL1_New_Temp(dtype); }
  static VALUE* n(int value) { return number(value, DTYPE_SI32); }
  // Loads from a fresh variable, so the value has a definition but no constant that a pass could
  // put in its place. Calling it emits an SLOAD into the current block.
  static VALUE* unknown(DTYPE dtype = DTYPE_SI32) {
    return IL1_Emit(IL1_New_Sload(t(dtype), variable(dtype)))->oper->dest();
  }
  // Stores the value in a fresh variable, which gives it a reader and keeps its definition from
  // being removed as unused. The returned statement shows afterwards what the reader was left
  // with.
  static STAT* keep(VALUE* value) { return IL1_Emit(IL1_New_Sstore(value, variable(value->dtype))); }

  // Ends the current block in "if (tested != 0)".
  static STAT* branch(VALUE* tested, BBLOCK* taken, BBLOCK* other, comparison_code relation = CMP_NE) {
    // The edge added last becomes the first successor, so the edge of the taken block has to come
    // second.
    IL1_Edge_From_Current(other);
    IL1_Edge_From_Current(taken);
    return IL1_Emit(IL1_New_If_Eqt(tested, n(0), relation, 0.25f));
  }

  static STAT* call(builtin_kind builtin, VALUE* result, const std::vector<VALUE*>& values) {
    std::vector<call_argument> arguments;
    // Each argument is passed with a template of its own type, as a call needs a type beside the
    // value.
    for (VALUE* value : values) arguments.emplace_back(value, scalar_type(value->dtype));
    return IL1_Emit(OPER_New_Call(OP_CALL, INTRIN_Routine(builtin), {result}, arguments));
  }

  // Spells a block as the group names of its operations, as in "SLOAD IF_REL"; an empty block
  // gives an empty string.
  static std::string groups(const BBLOCK* block) {
    std::string text;
    for (const STAT* stat : block->stats()) text += (text.empty() ? "" : " ") + std::string(stat->oper->group_name());
    return text;
  }

  // if (x) flag = 1; else flag = 0; if (flag) ...; returns the block of the second test.
  BBLOCK* materialise(VALUE* flag, BBLOCK* taken, BBLOCK* other) {
    BBLOCK *yes = new_bblock(), *no = new_bblock(), *join = new_bblock();
    branch(unknown(), yes, no);
    for (BBLOCK* arm : {yes, no}) {
      IL1_Set_Current_Bblock(arm);
      // The comparison gives 1 in the first arm and 0 in the second, so the flag has two
      // definitions, one for each way into join.
      IL1_Emit_Assign(flag, n(arm == yes));
      IL1_Edge_From_Current(join);
    }
    // The second test goes into join, and join stays the current block on return; a caller that
    // wants to add to another block has to switch first.
    IL1_Set_Current_Bblock(join);
    branch(flag, taken, other);
    return join;
  }

  // Runs a straight block of floating-point operations with x bound to a value, and gives the last result: enough for
  // the sequences that stand for the rounding builtins.
  static double run(const BBLOCK* block, const VALUE* x, double value) {
    // Every result is entered here under its temp. A read of a temp that is neither x nor computed
    // earlier in the block throws in at(), so a sequence that depends on anything else fails.
    std::map<const VALUE*, double> values{{x, value}};
    auto read = [&](const VALUE* v) { return VALUE_Is_Const(v) ? CONST_Double_Value(v) : values.at(v); };
    double result = NAN;
    for (const STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      if (op->is(OP_GADD)) {
        const double a = read(op->operands()[0]), b = read(op->operands()[1]);
        // An inverted second operand makes the sum a difference.
        result = op->inverted()[1] ? a - b : a + b;
      } else if (op->is(OP_SLCT_REL, OP_SLCT_EQT)) {
        const double a = read(op->src1()), b = read(op->src2());
        // Reduces the comparison to -1, 0 or 1, with a separate code for NaN, so that the pass's
        // own OPER_Comp_Holds decides which side is taken.
        const int order = std::isnan(a) || std::isnan(b) ? CONST_UNORDERED : (a > b) - (a < b);
        result = read(OPER_Comp_Holds(op->comparison(), order) ? op->if_true() : op->if_false());
      } else {
        const double a = read(op->src1());
        // What is neither an absolute value nor a truncation, such as a conversion or a copy,
        // passes its operand on unchanged.
        result = op->is(OP_FABS) ? std::fabs(a) : op->is(OP_FIX) ? std::trunc(a) : a;
      }
      values[op->dest()] = result;
    }
    return result;
  }

  BBLOCK* entry;
};

TEST_F(PassesTest, RoundingBuiltinsGiveTheLibraryAnswer) {
  auto rounded = [&](builtin_kind builtin, DTYPE argument, DTYPE result, double value) {
    // Each value gets a block of its own, so run sees only the sequence made for this one call. x
    // has no definition in it and takes its value from the map.
    const BBLOCK* block = IL1_New_Current_Bblock();
    VALUE* x = t(argument);
    call(builtin, t(result), {x});
    IL1_Inline_Intrinsics();
    return run(block, x, value);
  };
  // A half added to the largest double below one half, or to an odd double above 2^52, rounds before it truncates.
  for (double x : {2.5, -2.5, 1.4, -1.6, 0.49999999999999994, -0.49999999999999994, 0x1p52 + 1, -0x1p52 - 1, 0x1p60, 0.0})
    EXPECT_EQ(rounded(BFK_nint, DTYPE_F64, DTYPE_SI64, x), std::round(x)) << x;
  // The same edges in single precision: -0.49999997 is next to minus one half, and above 2^23
  // neighbouring floats are whole numbers.
  for (float x : {2.5f, -0.49999997f, 0x1p23f + 1, -0x1p23f - 1.0f})
    EXPECT_EQ(rounded(BFK_nintf, DTYPE_F32, DTYPE_SI32, x), std::round(x)) << x;
  for (double x : {-1.5, 1.5, -0.0, -3.0, -0x1p52 - 0.5, -0x1p60, -HUGE_VAL, std::nan("")}) {
    const double floor = rounded(BFK_floor, DTYPE_F64, DTYPE_F64, x);
    // NaN is unequal to itself, so it is checked by kind and left out of the comparison of values.
    EXPECT_EQ(std::isnan(floor), std::isnan(x));
    if (!std::isnan(x)) EXPECT_EQ(floor, std::floor(x)) << x;
    // The floor of -0.0 must be -0.0, which an equality test alone would accept as 0.0.
    EXPECT_EQ(std::signbit(floor), std::signbit(x)) << x;
  }
}

TEST_F(PassesTest, RecordsAreCopiedByElementOrByCall) {
  // struct { double d; int a[2][3]; }
  VAR* array = VAR_Create_Scalar("a", 24, 0, 4, 2, DTYPE_SI32);
  // Each dimension has its lower and upper bound: 0 to 1 for the two rows, 0 to 2 for the three
  // columns.
  array->dinfo[0] = {number(0), number(1)};
  array->dinfo[1] = {number(0), number(2)};
  typed(array, array)->info->origin = entity_of(scalar_type(DTYPE_SI32));
  VAR* record = VAR_Create_Record("r", 32, 0, 32, 0, 8);
  // The member is a clone of the array at offset 8, behind the eight bytes of d, with the array as
  // its type: 8 + 24 gives the record's 32 bytes. It is added before d, yet the copy expected
  // below deals with d first.
  VAR_Add_Member(typed(record, record), typed(VAR_Clone(array, "a", 8), array));
  VAR_Add_Member(record, typed(VAR_Create_Scalar("d", 8, 0, 8, 0, DTYPE_F64), scalar_type(DTYPE_F64)));

  // Builds one record assignment in a new block and runs the pass on it. The source is either the
  // constant zero record, for a clear, or a load through one pointer that is stored through
  // another.
  auto transfer = [&](bool clear, volatility_kind load_volatility = NV, volatility_kind store_volatility = NV) {
    const BBLOCK* block = IL1_New_Current_Bblock();
    VALUE* value = nullptr;
    if (clear) {
      value = CONST_Record_Zero();
    } else {
      OPER* load = IL1_Emit(IL1_New_Stload(t(DTYPE_REC), t(DTYPE_P64), record))->oper;
      // The volatility is set on the emitted operation, before the pass runs, because the pass
      // reads it there.
      load->set_volatility(load_volatility);
      value = load->dest();
    }
    IL1_Emit(IL1_New_Ststore(value, t(DTYPE_P64), record))->oper->set_volatility(store_volatility);
    IL1_Structure_Assign();
    return block;
  };
  auto six = [](const std::string& text) { return text + text + text + text + text + text; };
  // One store for d and six for the ints of the array, with a single field address for each
  // member.
  const std::string stores = "DOT_FIELD STSTORE DOT_FIELD" + six(" ATSTORE");
  const BBLOCK* copy = transfer(false);
  // All members are loaded before the first store.
  EXPECT_EQ(groups(copy), "DOT_FIELD STLOAD DOT_FIELD" + six(" ATLOAD") + " " + stores);
  const OPER* last = copy->last_stat->oper;
  // The last element is a[1][2]: 1 * 12 + 2 * 4 = 20, the offset of the last int in the 24 bytes.
  EXPECT_TRUE(CONST_Is_Int(last->subscript_strides()[0], 12) && CONST_Is_Int(last->subscript_strides()[1], 4));
  EXPECT_TRUE(CONST_Is_Int(last->subscript_indexes()[0], 1) && CONST_Is_Int(last->subscript_indexes()[1], 2));
  EXPECT_EQ(groups(transfer(true)), stores);

  // A record as large as the setting goes by call, and so does a union of any size; the call is as volatile as the
  // more volatile of the two accesses.
  P1OPT_memcpy_structure = 32;
  EXPECT_EQ(STAT_Callee(transfer(false)->first_stat), INTRIN_Routine(BFK_memcpy));
  EXPECT_EQ(STAT_Callee(transfer(true)->first_stat), INTRIN_Routine(BFK_memset));
  // The limit now lies above the record's 32 bytes, so the size no longer asks for a call and only
  // the union does.
  P1OPT_memcpy_structure = 64;
  record->is_union = true;
  const BBLOCK* call = transfer(false, SUPER_VOL, MEM_VOL);
  ASSERT_EQ(groups(call), "CALL");
  EXPECT_EQ(STAT_Callee(call->first_stat), INTRIN_Routine(BFK_memcpy));
  EXPECT_EQ(call->first_stat->oper->volatility(), SUPER_VOL);
  EXPECT_EQ(groups(transfer(true)), "CALL");

  // An array template's element is one of its ints: a fill through it covers all six.
  P1OPT_memcpy_structure = 4;
  const BBLOCK* fill = IL1_New_Current_Bblock();
  IL1_Emit(IL1_New_Ststore(CONST_Record_Zero(), t(DTYPE_P64), array));
  IL1_Structure_Assign();
  ASSERT_EQ(groups(fill), "CALL");
  // The third argument is the byte count of the whole array, 2 * 3 * 4 = 24, not the 4 of one
  // element.
  EXPECT_TRUE(CONST_Is_Int(fill->first_stat->oper->arguments()[2], 24));
}

TEST_F(PassesTest, AnUnusedLoadStaysOnlyIfVolatile) {
  // Neither result has a reader, so volatility is the only difference between the two loads.
  for (volatility_kind volatility : {NV, MEM_VOL})
    IL1_Emit(IL1_New_Stload(t(), t(DTYPE_P64), scalar_type(DTYPE_SI32)))->oper->set_volatility(volatility);
  IL1_Structure_Assign();
  ASSERT_EQ(groups(entry), "STLOAD");
  EXPECT_TRUE(OPER_Is_Volatile(entry->first_stat->oper));
}

TEST_F(PassesTest, ACopyKeptForTheNextTripIsNotPropagated) {
  BBLOCK* loop = IL1_New_Current_Bblock();
  add_flow_edge(entry, loop);
  VALUE *previous = t(), *current = unknown();
  // Reads previous before it is set in this trip, so it sees the value from the trip before. With
  // current in its place it would see this trip's value.
  const STAT* before = keep(previous);
  IL1_Emit_Assign(previous, current);
  const STAT* after = keep(previous);
  // The edge back to the loop is what makes the copy live into the next trip.
  branch(unknown(), loop, new_bblock());
  IL1_Propagate_Copies();
  EXPECT_EQ(before->oper->src1(), previous);
  EXPECT_EQ(after->oper->src1(), current);
}

// A call through the copy keeps reading the copy, and so keeps it; a source with two definitions, or of another type,
// is not propagated at all.
TEST_F(PassesTest, CopiesReachTheirReadersButACallThroughThemKeepsThem) {
  VALUE *source = unknown(DTYPE_P64), *copy = t(DTYPE_P64);
  const STAT* assign = IL1_Emit_Assign(copy, source);
  // Calls through the copy, so this reader needs the temp itself and the copy's definition must
  // stay for it.
  const STAT* call = IL1_Emit(OPER_New_Call(OP_PCALL, copy, {}, {}));
  const STAT* sum = IL1_Emit(IL1_New_Gadd(t(DTYPE_P64), copy, number(8, DTYPE_P64)));
  keep(sum->oper->dest());

  // Two definitions of the source: a reader moved from the copy to the source could be given the
  // wrong one.
  VALUE *twice = t(), *twice_copy = t();
  IL1_Emit_Assign(twice, n(1));
  IL1_Emit_Assign(twice, n(2));
  IL1_Emit_Assign(twice_copy, twice);
  const STAT* reads_twice = keep(twice_copy);
  // Same width but different signedness, which already counts as another type.
  VALUE *narrow = unknown(DTYPE_I32), *widened = t(DTYPE_SI32);
  IL1_Emit(OPER_New_Unary({OP_ASSIGN, TC_SI32}, widened, narrow));
  const STAT* reads_widened = keep(widened);

  // Cleared first, so that the check after the pass shows a change made by this pass.
  il1_lower_changed = false;
  IL1_Propagate_Copies();
  EXPECT_TRUE(il1_lower_changed);
  EXPECT_EQ(sum->oper->operands()[0], source);
  EXPECT_EQ(call->oper->callee(), copy);
  // Looks for the statement in the block's list, because a removed statement is no longer linked
  // there. Only the pointer is compared.
  bool assign_stays = false;
  for (const STAT* stat : entry->stats()) assign_stays |= stat == assign;
  EXPECT_TRUE(assign_stays);
  EXPECT_EQ(reads_twice->oper->src1(), twice_copy);
  EXPECT_EQ(reads_widened->oper->src1(), widened);
}

// At namespace scope because the statement hook is a lambda without captures. While it is null, no
// statement counts as being in an innermost loop.
BBLOCK* innermost_loop = nullptr;

// Accesses through templates get a subscript only in an innermost loop; a call of a routine's address becomes a direct
// call, and what inline assembly may reach through a pointer is marked.
TEST_F(PassesTest, LevelOnePreparesAccessesCallsAndAssembly) {
  IL1_Set_Stat_Hook({[](STAT* stat) -> int64_t { return stat->bblock == innermost_loop; }});
  VAR* int_type = scalar_type(DTYPE_SI32);
  const STAT* outside = IL1_Emit(IL1_New_Stload(t(), unknown(DTYPE_P64), int_type));
  RDECL* callee = RDECL_Create("g");
  // Both temps hold the address of g, but kept also has a store that reads it. Once the calls are
  // direct, nothing reads once any more and its definition can go, while that of kept has to stay.
  VALUE *once = t(DTYPE_P64), *kept = t(DTYPE_P64);
  IL1_Emit_Assign(once, LTCONST_Rdecl_Address(DTYPE_P64, callee));
  IL1_Emit_Assign(kept, LTCONST_Rdecl_Address(DTYPE_P64, callee));
  keep(kept);
  const STAT* direct = IL1_Emit(OPER_New_Call(OP_PCALL, once, {}, {}));
  const STAT* direct_kept = IL1_Emit(OPER_New_Call(OP_PCALL, kept, {}, {}));
  // The address comes from memory, so the routine is unknown and the call has to stay indirect.
  const STAT* loaded = IL1_Emit(OPER_New_Call(OP_PCALL, unknown(DTYPE_P64), {}, {}));

  // Gives the variable information that leads back to it, which the pass needs to find the
  // variable behind a pointer.
  auto described = [](VAR* var) {
    var->info = SYM_New_Info(SYM_SCALAR, nullptr);
    var->info->var = var;
    return var;
  };
  // Three ways for assembly to receive an address: that of local directly, the value of pointer,
  // which is linked to pointee, and the value of opaque, which is linked to nothing.
  VAR *local = variable(DTYPE_SI32), *pointer = described(variable(DTYPE_P64));
  VAR *pointee = described(variable(DTYPE_SI32)), *opaque = described(variable(DTYPE_P64));
  SYM_Link_Infos(pointer, pointee);
  std::vector<asm_operand> inputs;
  for (OPER* address :
       {IL1_New_Saddr(t(DTYPE_P64), local), IL1_New_Sload(t(DTYPE_P64), pointer), IL1_New_Sload(t(DTYPE_P64), opaque)})
    inputs.push_back({IL1_Emit(address)->oper->dest(), {}});
  IL1_Emit(OPER_New_Extended_Asm("", {}, {}, inputs, {}));

  // Set only now, so that the load emitted earlier in entry stays outside the loop and its fate
  // can be compared.
  innermost_loop = IL1_New_Current_Bblock();
  add_flow_edge(entry, innermost_loop);
  VALUE* element = t();
  const STAT* load = IL1_Emit(IL1_New_Stload(element, unknown(DTYPE_P64), int_type));
  const STAT* store = IL1_Emit(IL1_New_Ststore(element, unknown(DTYPE_P64), int_type));

  IL1_Lower_Level1_Operations();
  EXPECT_TRUE(outside->oper->is(OP_STLOAD));
  for (const STAT* access : {load, store}) {
    const OPER* op = access->oper;
    ASSERT_TRUE(op->is(access == load ? OP_ATLOAD : OP_ATSTORE));
    EXPECT_EQ(op->scale(), 2);
    // One subscript of index 0 and lower bound 0 leaves the address as it was; the stride is the
    // four bytes of an int.
    ASSERT_EQ(op->subscript_indexes().size(), 1u);
    EXPECT_TRUE(CONST_Is_Int(op->subscript_strides()[0], 4));
    // Comparing pointers is enough, because asking for the same constant again gives the same
    // object.
    EXPECT_EQ(op->subscript_indexes()[0], CONST_Int(DTYPE_SI64, 0));
    EXPECT_EQ(op->subscript_lowers()[0], CONST_Int(DTYPE_SI64, 0));
  }
  for (const STAT* call : {direct, direct_kept}) {
    EXPECT_TRUE(call->oper->is(OP_CALL));
    EXPECT_EQ(STAT_Callee(call), callee);
    EXPECT_EQ(call->oper->saves(), HYBRID_SAVES);
  }
  // No definition is left of the temp that only the call read.
  EXPECT_EQ(TEMP_Single_Def(once), nullptr);
  EXPECT_NE(TEMP_Single_Def(kept), nullptr);
  EXPECT_TRUE(loaded->oper->is(OP_PCALL));
  EXPECT_TRUE(local->has_unknown_alias);
  EXPECT_TRUE(pointee->has_unknown_alias);
  // The assembly gets the value of this variable, not its address, so the variable itself cannot
  // be changed through it.
  EXPECT_FALSE(pointer->has_unknown_alias);
  EXPECT_FALSE(opaque->has_unknown_alias);
  // The hook outlives the test, so it is replaced by one that answers 0 and no longer looks at the
  // block of this test.
  IL1_Set_Stat_Hook({[](STAT*) -> int64_t { return 0; }});
}

TEST_F(PassesTest, FloatingIdentitiesNeedFastMath) {
  VALUE *x = unknown(DTYPE_F64), *zero = CONST_Float(DTYPE_F64, 0), *one = CONST_Float(DTYPE_F64, 1);
  // Each case names a simplification and whether it holds without fast math. x * 0, x - x and x /
  // x fail for infinity, infinity and zero, where the answer is NaN; x + 0 turns -0.0 into +0.0,
  // and 0 - x differs from -x when x is +0.0. x - 0, x / 1 and 1 + 1 are exact.
  const struct {
    operation_group group;
    VALUE *a, *b;
    int inverted;
    bool exact;
  } cases[] = {
      {OP_GFMUL, x, zero, 0, false}, {OP_GADD, x, x, 1, false},    {OP_GFMUL, x, x, 1, false},
      {OP_GADD, x, zero, 0, false},  {OP_GADD, zero, x, 1, false}, {OP_GADD, x, zero, 1, true},
      {OP_GFMUL, x, one, 1, true},   {OP_GADD, one, one, 0, true},
  };
  for (bool fast : {false, true}) {
    GLOB_fast_math = fast;
    for (const auto& c : cases) {
      const BBLOCK* block = IL1_New_Current_Bblock();
      keep(IL1_Emit(OPER_New_Nary({c.group, TC_F64}, t(DTYPE_F64), {c.a, c.b}, {0, c.inverted}))->oper->dest());
      IL1_Lower_Level2_Operations();
      // The operation keeps its group only if fast math is off and the case is not exact. The
      // number printed on failure is the position in the table.
      EXPECT_EQ(block->first_stat->oper->is(c.group), !fast && !c.exact) << &c - cases;
    }
  }
}

// A statement's own rule comes first, then the constants that reach it: "t = 2 + 3; u = t * 1" is "u = 5" after one
// iteration, while "v = w + 3" after "w = 6" has 6 put in and is folded only in the next.
TEST_F(PassesTest, ConstantsReachAStatementAfterItsRule) {
  for (int times : {1, 2}) {
    // The number of rounds that the pass makes, and the only thing that differs between the two
    // runs.
    P1OPT_lower_times = times;
    const BBLOCK* block = IL1_New_Current_Bblock();
    VALUE *t1 = t(), *u = t(), *v = t(), *w = t();
    IL1_Emit(IL1_New_Gadd(t1, n(2), n(3)));
    IL1_Emit(IL1_New_Gimul(u, t1, n(1)));
    const STAT* first = keep(u);
    IL1_Emit(IL1_New_Assign(w, n(6)));
    IL1_Emit(IL1_New_Gadd(v, w, n(3)));
    const STAT* second = keep(v);
    IL1_Lower_Level2_Operations();
    SCOPED_TRACE(times);
    EXPECT_EQ(CONST_Int_Value(first->oper->src1()), 5);
    // The folded sum's statement goes once its value has reached its reader, so the sum is looked for in the block.
    const STAT* sum = nullptr;
    for (const STAT* stat = block->first_stat; stat; stat = stat->next)
      if (stat->oper->is(OP_GADD)) sum = stat;
    // After one round the sum still stands as 6 + 3; the second round folds it to 9 and passes 9
    // on to the store.
    ASSERT_EQ(sum != nullptr, times == 1);
    if (times == 1) {
      EXPECT_EQ(CONST_Int_Value(sum->oper->operands()[0]), 6);
      EXPECT_EQ(second->oper->src1(), v);
    } else {
      EXPECT_EQ(CONST_Int_Value(second->oper->src1()), 9);
    }
  }
}

// Each reader of "w = 6" takes the constant in its own turn, after its own rule: the sum that reads w after the copy
// of w does is folded only in the next iteration, and the product that reads w twice takes it twice.
TEST_F(PassesTest, EachReaderTakesAConstantInItsTurn) {
  P1OPT_lower_times = 1;
  const BBLOCK* block = IL1_New_Current_Bblock();
  VALUE *w = t(), *copy = t(), *square = t(), *sum = t();
  IL1_Emit(IL1_New_Assign(w, n(6)));
  // Adding 0 is simplified by the statement's own rule to a copy of w; the 6 then goes through
  // that copy to the store in the same round.
  IL1_Emit(IL1_New_Gadd(copy, w, n(0)));
  const STAT* squared = IL1_Emit(IL1_New_Gimul(square, w, w));
  const STAT* summed = IL1_Emit(IL1_New_Gadd(sum, w, n(3)));
  const STAT* kept = keep(copy);
  for (VALUE* value : {square, sum}) keep(value);
  IL1_Lower_Level2_Operations();
  // The definitions of w and copy are gone because their readers took the constant. The product
  // and the sum stay, now with constant operands, since no further round comes to fold them.
  EXPECT_EQ(groups(block), "GIMUL GADD SSTORE SSTORE SSTORE");
  EXPECT_EQ(CONST_Int_Value(kept->oper->src1()), 6);
  for (const VALUE* operand : squared->oper->operands()) EXPECT_EQ(CONST_Int_Value(operand), 6);
  EXPECT_EQ(CONST_Int_Value(summed->oper->operands()[0]), 6);
}

TEST_F(PassesTest, AVariableInATempMayHaveSeveralStores) {
  VAR* var = variable(DTYPE_SI32);
  // From here on, loads and stores of the variable are copies to and from one temp, which then has
  // two definitions.
  VAR_Keep_In_Temp(var, t());
  IL1_Emit(IL1_New_Sstore(n(1), var));
  add_flow_edge(entry, IL1_New_Current_Bblock());
  const STAT* reader = keep(IL1_Emit(IL1_New_Sload(t(), var))->oper->dest());
  IL1_Emit(IL1_New_Sstore(n(2), var));
  // Branches back to its own block, so the store of 2 reaches the load on the next trip. The load
  // sees 1 first and 2 afterwards, and so may be replaced by neither.
  branch(unknown(), IL1_Current_Bblock(), new_bblock());
  IL1_Lower_Level2_Operations();
  EXPECT_TRUE(VALUE_Is_Temp(reader->oper->src1()));
}

TEST_F(PassesTest, ABranchTakesOverAComparisonWhoseOperandsStillHold) {
  for (bool stepped : {false, true}) {
    const BBLOCK* block = IL1_New_Current_Bblock();
    BBLOCK *if_zero = new_bblock(), *if_less = new_bblock();
    VALUE* counter = unknown();
    VALUE* less = IL1_Gen_Relation(CMP_LT, counter, n(9));
    // Changes the counter between the comparison and the branch. If the branch compared the
    // counter itself, it would use the value after the step.
    if (stepped) IL1_Emit(IL1_New_Gadd(counter, counter, n(1)));
    // Goes to if_zero when the comparison was false, with probability 0.25.
    const STAT* test = branch(less, if_zero, if_less, CMP_EQ);
    IL1_Lower_Level2_Operations();
    EXPECT_EQ(groups(block), stepped ? "SLOAD REL GADD IF_EQT" : "SLOAD IF_REL");
    // When the branch takes over "counter < 9", its sense is the opposite of "less == 0", so the
    // successors change places and the probability becomes 1 - 0.25 = 0.75.
    EXPECT_EQ(BBLOCK_First_Succ(block), stepped ? if_zero : if_less);
    EXPECT_EQ(test->oper->probability(), stepped ? 0.25f : 0.75f);
  }
}

TEST_F(PassesTest, ABranchIsThreadedOnlyPastAFlagThatNothingElseReads) {
  for (bool read_later : {false, true}) {
    const BBLOCK* start = IL1_New_Current_Bblock();
    BBLOCK *taken = new_bblock(), *other = new_bblock();
    VALUE* flag = t();
    materialise(flag, taken, other);
    IL1_Set_Current_Bblock(other);
    // A reader behind the second test needs the flag's value, so the arms that set it have to stay
    // on the path.
    if (read_later) keep(flag);
    IL1_Lower_Level2_Operations();
    // Threaded, the first branch leads straight to the final targets, because each arm already
    // settles the outcome of the second test.
    EXPECT_EQ(BBLOCK_First_Succ(start) == taken, !read_later);
    EXPECT_EQ(BBLOCK_Second_Succ(start) == other, !read_later);
  }
}

TEST_F(PassesTest, WithoutThreadingADiamondBecomesASelect) {
  // With threading off, the two arms that only set the flag are merged into entry as a select, and
  // entry then leads straight to join.
  P1OPT_remove_boolean_branch = false;
  const BBLOCK* join = materialise(t(), new_bblock(), new_bblock());
  IL1_Lower_Level2_Operations();
  EXPECT_EQ(groups(entry), "SLOAD SLCT_EQT");
  EXPECT_EQ(BBLOCK_Only_Succ(entry), join);
}

// a; f(); g(); b; return; c, where g is known to return without effects on memory: split after f and the return.
TEST_F(PassesTest, CallsAndReturnsEndTheirBlocks) {
  RDECL *f = RDECL_Create("f"), *g = RDECL_Create("g");
  // This flag alone makes the difference between the two calls: f ends its block, g does not.
  g->nma = true;
  keep(n(1));
  for (RDECL* routine : {f, g}) IL1_Emit(OPER_New_Call(OP_CALL, routine, {}, {}));
  keep(n(2));
  IL1_Emit(OPER_New_Return(OP_RET, {}));
  keep(n(3));
  IL1_Lower_Level0();
  std::string blocks;
  // Follows single successors, so the walk also shows that the block behind the return is still
  // linked to it.
  for (const BBLOCK* block = entry; block; block = BBLOCK_Only_Succ(block)) blocks += "[" + groups(block) + "]";
  EXPECT_EQ(blocks, "[SSTORE CALL][CALL SSTORE RET][SSTORE]");
}

// Each walk may uncover the next block of a dead chain. A block that reaches itself keeps a predecessor, the entry
// needs none, and an empty block stays while something leads through it or a branch needs it as a target.
TEST_F(PassesTest, BlocksGoWhenNothingLeadsToThem) {
  BBLOCK *loop = new_bblock(), *through = new_bblock(), *join = new_bblock();
  // The loop has no way in from entry, but its own edge counts as a predecessor and keeps it.
  add_flow_edge(loop, loop);
  BBLOCK* chain[3];
  for (BBLOCK*& block : chain) block = new_bblock();
  // Numbered so that one walk deletes only the head.
  add_flow_edge(chain[2], chain[1]);
  add_flow_edge(chain[1], chain[0]);
  // Puts a statement into the head of the chain, to show that a block with contents goes too when
  // nothing leads to it.
  IL1_Set_Current_Bblock(chain[2]);
  keep(n(1));
  IL1_Set_Current_Bblock(entry);
  BBLOCK* empty_arm = new_bblock();
  branch(unknown(), through, empty_arm);
  add_flow_edge(through, join);
  IL1_Set_Current_Bblock(join);
  keep(n(2));
  // The numbers are saved before the pass, since the deleted blocks may not be read after it.
  const int dead[] = {chain[0]->number, chain[1]->number, chain[2]->number};
  IL1_Remove_Unreachable_Blocks();
  for (int gone : dead) EXPECT_EQ(BBLOCK_Get(gone), nullptr);
  for (BBLOCK* kept : {entry, loop, through, join, empty_arm}) EXPECT_EQ(BBLOCK_Get(kept->number), kept);
  // Both targets of the branch must still be separate successors, although one of them is an empty
  // block.
  EXPECT_EQ(LIST_Length(entry->succs), 2);
}

// An extension from an unsigned value still copies its top bit: a conversion would give 255 for the byte 0xff.
TEST_F(PassesTest, ExtensionsBecomeShiftsAndMasks) {
  VALUE *byte = unknown(DTYPE_I8), *half = unknown(DTYPE_SI16), *word = unknown(DTYPE_SI32);
  VALUE* doubleword = unknown(DTYPE_I64);
  const std::pair<operation_group, VALUE*> extensions[] = {
      {OP_SEXT, byte}, {OP_SEXT, number(0xff, DTYPE_I8)}, {OP_SEXT, half},
      {OP_ZEXT, word}, {OP_ZEXT, number(INT32_MIN, DTYPE_SI32)}, {OP_SEXT, doubleword}, {OP_ZEXT, doubleword},
  };
  std::vector<const STAT*> lowered;
  for (const auto& [group, value] : extensions) {
    // The sign extensions give a signed and the zero extensions an unsigned doubleword.
    VALUE* result = t(group == OP_SEXT ? DTYPE_SI64 : DTYPE_I64);
    lowered.push_back(IL1_Emit(OPER_New_Conversion(group, result, value)));
    keep(result);
  }
  IL1_Lower_Level0();
  // Extending a variable byte or halfword takes a conversion and two shifts, up and back down. For
  // a constant the first shift is done at once and leaves an ASSIGN. A word is extended with zeros
  // by a mask, and a value that is already a doubleword needs only a conversion or a copy.
  EXPECT_EQ(groups(entry),
            "SLOAD SLOAD SLOAD SLOAD CONV SHIFT SHIFT SSTORE ASSIGN SHIFT SSTORE CONV SHIFT SHIFT SSTORE GBANDOR "
            "SSTORE ASSIGN SSTORE CONV SSTORE ASSIGN SSTORE");
  // The byte 0xff moved up by 56 bits has its top bit in the sign position, so the shift back down
  // gives -1 and not 255.
  EXPECT_EQ(CONST_Int_Value(lowered[1]->prev->oper->src1()), int64_t(uint64_t{0xff} << 56));
  // The bits of INT32_MIN, 0x80000000, read without a sign.
  EXPECT_EQ(CONST_Int_Value(lowered[4]->oper->src1()), 2147483648);
}

TEST_F(PassesTest, ParametersTakeSlots) {
  // Four registers cover the eight-byte slots at offsets 0, 8, 16 and 24; what comes after them is
  // passed in memory.
  GLOB_argument_regs = 4;
  RDECL* routine = RDECL_Create("f");  // without a prototype
  std::vector<call_argument> parameters;
  // Without a prototype the float arrives as a double, which is why its slot below is F64.
  for (DTYPE type : {DTYPE_SI32, DTYPE_F128, DTYPE_F32, DTYPE_I8}) parameters.emplace_back(t(type), variable(type));
  const OPER* op = IL1_Emit(OPER_New_Entry(OP_ENTRY, routine, parameters, {}))->oper;
  IL1_Lower_Level0();

  std::string slots;
  for (const VAR* var : op->argument_vars())
    slots += DTYPE_Text(var->dtype) + "@" + std::to_string(var->offset) + (var->parg_block_var ? "m " : " ");
  // The 16-byte value has to start at a multiple of 16, so a filler takes the slot at 8 and its
  // two halves lie at 24 and 16. The float and the byte come after the fourth register, at 32 and
  // 40, marked m for memory.
  EXPECT_EQ(slots, "SI32@0 I64@8 I64@24 I64@16 F64@32m I8@40m ");
  // The first store is for the int; COMB joins the halves of the 16-byte value before its store;
  // the float is loaded as a double, converted and stored. The byte is used where it lies and
  // needs no statement.
  EXPECT_EQ(groups(entry), "ENTRY SSTORE COMB SSTORE SLOAD CONV SSTORE");
  // The float's variable is narrower than its slot, so it forms a pack of its own outside the
  // block of arguments.
  EXPECT_EQ(parameters[2].var->pack->vars, parameters[2].var);
  EXPECT_FALSE(parameters[2].var->pack->parg_block);
}

// Values are compared as text, which also makes a failed expectation readable.
std::string in_text(const VALUE* value) {
  std::string text;
  VALUE_Append(text, value);
  return text;
}

// Builtins that pass a value on, stand for a known answer, or become one operation; and those that stay calls.
TEST_F(PassesTest, BuiltinsBecomeValuesOrOperations) {
  VALUE *p = unknown(DTYPE_P64), *x = unknown(DTYPE_F64), *i = unknown(), *u = unknown(DTYPE_I32);
  VALUE* wide = unknown(DTYPE_F128);
  // An empty groups means that the call disappears altogether. Some rows come in pairs that show a
  // type deciding the form: an abs on I32 is the one on SI32 with a conversion before and after,
  // and fmax becomes one operation while fminl on F128 stays a call.
  const struct {
    builtin_kind builtin;
    DTYPE result;
    std::vector<VALUE*> arguments;
    std::string groups;
    VALUE* assigned;  // what an ASSIGN gives, when it stands alone
  } cases[] = {
      {BFK_expect, DTYPE_SI32, {i, n(1)}, "ASSIGN", i},
      {BFK_assume_aligned, DTYPE_P64, {p, number(16, DTYPE_I64)}, "ASSIGN", p},
      {BFK_bnd_copy_ptr_bounds, DTYPE_P64, {p, p}, "ASSIGN", p},
      {BFK_bnd_get_ptr_lbound, DTYPE_P64, {p}, "ASSIGN", CONST_Int(DTYPE_P64, 0)},
      {BFK_bnd_get_ptr_ubound, DTYPE_P64, {p}, "ASSIGN", CONST_Int(DTYPE_P64, -1)},
      {BFK_object_size, DTYPE_I64, {p, n(1)}, "ASSIGN", CONST_Int(DTYPE_I64, -1)},
      {BFK_object_size, DTYPE_I64, {p, n(2)}, "ASSIGN", CONST_Int(DTYPE_I64, 0)},
      {BFK_clzll, DTYPE_SI32, {number(1, DTYPE_I64)}, "ASSIGN", n(63)},
      {BFK_bswap64,
       DTYPE_I64,
       {number(0x0102030405060708, DTYPE_I64)},
       "ASSIGN",
       CONST_Int(DTYPE_I64, 0x0807060504030201)},
      {BFK_bswap32, DTYPE_I32, {u}, "CALL", nullptr},
      {BFK_clz, DTYPE_SI32, {u}, "CALL", nullptr},
      {BFK_FUNCTION, DTYPE_P64, {}, "CALL", nullptr},
      {BFK_bnd_chk_ptr_bounds, DTYPE_P64, {p}, "", nullptr},
      {BFK_vla_dealloc, DTYPE_P64, {p}, "", nullptr},
      {BFK_return, DTYPE_P64, {p}, "RET", nullptr},
      {BFK_fabs, DTYPE_F64, {x}, "FABS", nullptr},
      {BFK_fmax, DTYPE_F64, {x, x}, "FMAX", nullptr},
      {BFK_fminl, DTYPE_F128, {wide, wide}, "CALL", nullptr},
      {BFK_umin, DTYPE_I32, {u, u}, "SLCT_REL", nullptr},
      {BFK_llmax, DTYPE_SI64, {i, i}, "CONV CONV SLCT_REL", nullptr},
      {BFK_abs, DTYPE_SI32, {i}, "NEG SLCT_REL", nullptr},
      {BFK_abs, DTYPE_I32, {u}, "CONV NEG SLCT_REL CONV", nullptr},
  };
  for (const auto& c : cases) {
    const BBLOCK* block = IL1_New_Current_Bblock();
    call(c.builtin, t(c.result), c.arguments);
    IL1_Inline_Intrinsics();
    EXPECT_EQ(groups(block), c.groups) << c.builtin;
    if (c.assigned) EXPECT_EQ(in_text(block->first_stat->oper->src1()), in_text(c.assigned)) << c.builtin;
    // The last operation is the telling one, since conversions may come before it. The block can
    // be empty, in which case there is none to look at.
    const OPER* op = block->first_stat ? block->last_stat->oper : nullptr;
    if (c.groups == "FMAX" || c.groups == "FABS") EXPECT_EQ(op->type(), TC_F64);
    if (op && op->is(OP_SLCT_REL))
      EXPECT_EQ(op->comparison(), c.builtin == BFK_umin ? CMP_LT : c.builtin == BFK_abs ? CMP_GE : CMP_GT) << c.builtin;
  }

  const struct {
    builtin_kind builtin;
    DTYPE result;
    std::vector<VALUE*> arguments;
    const char* message;
  } refused[] = {
      {BFK_object_size,
       DTYPE_I64,
       {p, n(4)},
       "last argument of __builtin_object_size is not integer constant between 0 and 3"},
      {BFK_object_size,
       DTYPE_I64,
       {p, i},
       "last argument of __builtin_object_size is not integer constant between 0 and 3"},
      {BFK_umin, DTYPE_SI32, {i, i}, "Unknown kind of integer max/min\\."},
      {BFK_imax, DTYPE_I32, {u, u}, "Unknown kind of integer max/min\\."},
  };
  for (const auto& c : refused) {
    IL1_New_Current_Bblock();
    STAT* stat = call(c.builtin, t(c.result), c.arguments);
    // The refusal ends a child process, so in this process the call is still there, untouched.
    EXPECT_EXIT(IL1_Inline_Intrinsics(), testing::ExitedWithCode(1), c.message) << c.builtin;
    // Without this the next run of the pass, which goes over the whole routine, would stop at this
    // call and not at the one meant.
    IL1_Remove_Stat(stat);
  }
}

TEST_F(PassesTest, BuiltinsAreExpandedWhenTheirConditionsHold) {
  VALUE *p = t(DTYPE_P64), *x = t(DTYPE_F64), *i = t();
  auto size = [](int bytes) { return number(bytes, DTYPE_I64); };
  auto real = [](double value) { return CONST_Float(DTYPE_F64, value); };
  // Gives the shape that one call takes in a new block. The arguments have no definitions there,
  // so the text holds only what the expansion made.
  auto expanded = [&](builtin_kind builtin, DTYPE type, std::initializer_list<VALUE*> arguments) {
    const BBLOCK* block = IL1_New_Current_Bblock();
    call(builtin, t(type), arguments);
    IL1_Inline_Intrinsics();
    return groups(block);
  };
  // Nine bytes are moved as 8 + 1, with both pointers advanced in between; the ASSIGN gives the
  // call's result.
  EXPECT_EQ(expanded(BFK_memcpy, DTYPE_P64, {p, p, size(9)}), "STLOAD STSTORE GADD GADD STLOAD STSTORE ASSIGN");
  EXPECT_EQ(expanded(BFK_memcpy, DTYPE_P64, {p, p, size(41)}), "CALL");
  // Three bytes are filled as 2 + 1, so only one pointer has to be advanced.
  EXPECT_EQ(expanded(BFK_memset, DTYPE_P64, {p, n(1), size(3)}), "STSTORE GADD STSTORE ASSIGN");
  // The call gives both results in registers, and the two stores put them where the pointer
  // arguments lead.
  EXPECT_EQ(expanded(BFK_sincos, DTYPE_SI32, {x, p, p}), "CALL STSTORE STSTORE");
  EXPECT_EQ(expanded(BFK_vla_alloc, DTYPE_SI32, {p, size(8)}), "CALL STSTORE");
  // Even a square stays a call without fast math; the same call is a single product further down.
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(2)}), "CALL");

  // The halfword is swapped in SI32; the bytes are joined in the result's own type, and converted to it once more.
  const BBLOCK* halfword = IL1_New_Current_Bblock();
  call(BFK_bswap16, t(DTYPE_I16), {t(DTYPE_I16)});
  IL1_Inline_Intrinsics();
  EXPECT_EQ(groups(halfword), "CONV GBANDOR SHIFT GBANDOR SHIFT GBANDOR CONV");
  EXPECT_EQ(halfword->last_stat->prev->oper->dest()->dtype, DTYPE_I16);
  EXPECT_EQ(halfword->last_stat->prev->prev->oper->dest()->dtype, DTYPE_SI32);
  const STAT* constant_swap = call(BFK_bswap16, t(DTYPE_I16), {number(0x1234, DTYPE_I16)});
  IL1_Inline_Intrinsics();
  EXPECT_TRUE(constant_swap->oper->is(OP_ASSIGN));
  // A constant is swapped at once: the bytes 12 and 34 change places.
  EXPECT_TRUE(CONST_Is_Int(constant_swap->oper->src1(), 0x3412));

  // The sequence where it is seen to be exact; a quotient whose product with y rounds (1e18 / 7, 1.5 / 0.1), a zero
  // of the wrong sign (-4 - -2 * 2 is +0.0) or operands unknown until the run keep the call.
  EXPECT_EQ(expanded(BFK_fmod, DTYPE_F64, {real(7.5), real(2)}), "GFMUL FABS FIX ILFLOAT SLCT_REL GFMUL GADD");
  for (auto [dividend, divisor] : {std::pair{1e18, 7.0}, {1.5, 0.1}, {-4.0, 2.0}})
    EXPECT_EQ(expanded(BFK_fmod, DTYPE_F64, {real(dividend), real(divisor)}), "CALL") << dividend;
  EXPECT_EQ(expanded(BFK_fmod, DTYPE_F64, {x, x}), "CALL");

  // Set only after the cases that need it off; the rest of the test runs with fast math on.
  GLOB_fast_math = true;
  // x^6: P = x; P = P * P (x^2); Q = P; Q = Q * Q (x^4); P = P * Q.
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(6)}), "ASSIGN GFMUL ASSIGN GFMUL GFMUL ASSIGN");
  // For x^3: P = x; Q = P; Q = Q * Q; P = P * Q. For x^4 the next line squares P twice and needs
  // no Q.
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(3)}), "ASSIGN ASSIGN GFMUL GFMUL ASSIGN");
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(4)}), "ASSIGN GFMUL GFMUL ASSIGN");
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(2)}), "GFMUL");
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(1)}), "ASSIGN");
  // An exponent of zero makes the answer the constant 1, whatever x is; -0.0 counts as zero too.
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(0)}), "ASSIGN");
  EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(-0.0)}), "ASSIGN");
  // A fraction, a negative number, a number far too large for repeated products, infinity and NaN
  // have no such sequence and keep the call.
  for (double exponent : {2.5, -1.0, 1e300, HUGE_VAL, std::nan("")})
    EXPECT_EQ(expanded(BFK_pow, DTYPE_F64, {x, real(exponent)}), "CALL") << exponent;

  const STAT* atomic = call(BFK_sync_fetch_and_nand_4, t(), {p, i});
  const STAT* zeros = call(BFK_clz, t(), {n(1)});
  const STAT* swapped = call(BFK_bswap32, t(DTYPE_I32), {number(0x11223384, DTYPE_I32)});
  IL1_Inline_Intrinsics();
  EXPECT_EQ(STAT_Callee(atomic), INTRIN_Routine(BFK_atomic_fetch_nand_4));
  // The old form has two arguments; the order 5 is added as a third.
  EXPECT_TRUE(CONST_Is_Int(atomic->oper->arguments()[2], 5));
  EXPECT_TRUE(CONST_Is_Int(zeros->oper->src1(), 31));
  // The top bit of the swapped word is set, and in the unsigned result type the constant must
  // still read as a positive number.
  EXPECT_TRUE(CONST_Is_Int(swapped->oper->src1(), 0x84332211));
}

}  // namespace

namespace {

// The legacy atomics by number, as the library's builtins of the same operation take them over: the operate-and-fetch
// and fetch-and-operate forms of sizes 1, 2, 4 and 8 of each operation.
struct LegacyAtomic {
  const char* legacy;
  // The four places go with kSizes. The number skipped after the first is that of the 16-byte
  // form, whose ending _16 sorts between _1 and _2: 997 is followed by 998, which is among the
  // calls that stay.
  int legacy_numbers[4];
  const char* modern;
  int modern_numbers[4];
};
constexpr LegacyAtomic kLegacyAtomics[] = {
    {"__sync_add_and_fetch_", {997, 999, 1000, 1001}, "__atomic_add_fetch_", {232, 234, 235, 236}},
    {"__sync_and_and_fetch_", {1003, 1005, 1006, 1007}, "__atomic_and_fetch_", {239, 241, 242, 243}},
    {"__sync_nand_and_fetch_", {1067, 1069, 1070, 1071}, "__atomic_nand_fetch_", {307, 309, 310, 311}},
    {"__sync_or_and_fetch_", {1073, 1075, 1076, 1077}, "__atomic_or_fetch_", {313, 315, 316, 317}},
    {"__sync_sub_and_fetch_", {1079, 1081, 1082, 1083}, "__atomic_sub_fetch_", {327, 329, 330, 331}},
    {"__sync_xor_and_fetch_", {1098, 1100, 1101, 1102}, "__atomic_xor_fetch_", {335, 337, 338, 339}},
    {"__sync_fetch_and_add_", {1015, 1017, 1018, 1019}, "__atomic_fetch_add_", {261, 263, 264, 265}},
    {"__sync_fetch_and_and_", {1021, 1023, 1024, 1025}, "__atomic_fetch_and_", {267, 269, 270, 271}},
    {"__sync_fetch_and_nand_", {1029, 1031, 1032, 1033}, "__atomic_fetch_nand_", {275, 277, 278, 279}},
    {"__sync_fetch_and_or_", {1035, 1037, 1038, 1039}, "__atomic_fetch_or_", {281, 283, 284, 285}},
    {"__sync_fetch_and_sub_", {1041, 1043, 1044, 1045}, "__atomic_fetch_sub_", {287, 289, 290, 291}},
    {"__sync_fetch_and_xor_", {1049, 1051, 1052, 1053}, "__atomic_fetch_xor_", {293, 295, 296, 297}},
};
constexpr int kSizes[] = {1, 2, 4, 8};

// The compare-and-swap, lock, swap, maximum and minimum forms, and the 16-byte ones, stay calls.
constexpr int kLegacyCallsThatStay[] = {1009, 1011, 1012, 1013, 1026, 1027, 1046, 1047, 1054, 1055, 1056,
                                        1057, 1058, 1059, 1061, 1063, 1064, 1065, 1084, 1085, 1086, 1087,
                                        1088, 1089, 1091, 1092, 1093, 1094, 1095, 1096, 998,  1016};

TEST_F(PassesTest, LegacyAtomicsTakeTheLibrarysBuiltinWithAnOrder) {
  VALUE *p = t(DTYPE_P64), *i = t();
  // Each call is remembered with the number of the builtin that it should invoke after the pass.
  std::vector<std::pair<const STAT*, int>> renamed, kept;
  for (const LegacyAtomic& row : kLegacyAtomics)
    for (int size = 0; size < 4; ++size) {
      const std::string suffix = std::to_string(kSizes[size]);
      // Ties the numbers in the table to the names, so that a wrong entry stops the test here and
      // is not mistaken for a wrong lowering.
      ASSERT_EQ(builtin_lookup((row.legacy + suffix).c_str()), row.legacy_numbers[size]) << row.legacy << suffix;
      ASSERT_EQ(builtin_lookup((row.modern + suffix).c_str()), row.modern_numbers[size]) << row.modern << suffix;
      renamed.emplace_back(call(builtin_kind(row.legacy_numbers[size]), t(), {p, i}), row.modern_numbers[size]);
    }
  // Three arguments are given, as a compare-and-swap takes; the check below expects the same
  // three, so an order added by mistake would show.
  for (int number : kLegacyCallsThatStay) kept.emplace_back(call(builtin_kind(number), t(), {p, i, i}), number);
  const STAT* fence = call(BFK_sync_synchronize, t(), {});
  IL1_Inline_Intrinsics();

  for (const auto& [stat, number] : renamed) {
    EXPECT_EQ(STAT_Callee(stat), INTRIN_Routine(builtin_kind(number))) << number;
    ASSERT_EQ(stat->oper->arguments().size(), 3u) << number;
    EXPECT_TRUE(CONST_Is_Int(stat->oper->arguments()[2], 5)) << number;
    // The added order needs an argument type as well, or the list of types would be shorter than
    // that of the arguments.
    EXPECT_EQ(stat->oper->argument_types()[2], TC_SI32) << number;
  }
  for (const auto& [stat, number] : kept) {
    EXPECT_EQ(STAT_Callee(stat), INTRIN_Routine(builtin_kind(number))) << number;
    EXPECT_EQ(stat->oper->arguments().size(), 3u) << number;
  }
  EXPECT_EQ(STAT_Callee(fence), INTRIN_Routine(BFK_atomic_thread_fence));
  // The call was made with a result, but the fence that replaces it gives none, so the result has
  // to be dropped.
  EXPECT_TRUE(fence->oper->results().empty());
  ASSERT_EQ(fence->oper->arguments().size(), 1u);
  EXPECT_TRUE(CONST_Is_Int(fence->oper->arguments()[0], 5));
}

}  // namespace
