/*
 * Checks the lowering layer that turns typed values into IL1 statements: type classification,
 * temps with their definition and reader lists, conversions and arithmetic, memory operations, and
 * symbol records. The type tests need no routine and run as plain tests, while the rest use a
 * fixture that opens a routine and a flow graph first. A typical test makes temps, calls a builder
 * that places statements in the current block, then compares a text outline of that block with the
 * expected one. The current block and current position are shared state, so what a test reads from
 * the last statement has to be read before the block is changed for a new one.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include "../open_routine.h"
#include "const/value_text.h"
#include "il1/arith.h"
#include "il1/def_ref.h"
#include "il1/emit.h"
#include "il1/mem.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "oper/properties.h"
#include "source_info/position.h"
#include "symtab/rdecl.h"
#include "symtab/sym_info.h"
#include "util/text.h"

namespace {

// Fixture for tests that place statements. The helpers are static because they work on the current
// block and on the lists kept with the temps, not on anything stored in the fixture.
class IL1 : public OpenRoutineTest {
 protected:
  // The base class opens the routine before the flow graph is begun in it. The position is cleared
  // because some tests end with one still set, and the next test would otherwise start with a
  // position that is not its own.
  void SetUp() override {
    OpenRoutineTest::SetUp();
    IL1_Begin_Flow_Graph();
    IL1_Set_Position(nullptr);
  }

  // Uses IL1_New_Temp, whose temps keep lists of their definitions and readers. A plain
  // IL_New_Temp has no such lists, and some tests use one for just that reason.
  static VALUE* temp(DTYPE type) { return IL1_New_Temp(type); }
  // Reads the current block, so it has to be called before emitted(), which makes a new and still
  // empty block current.
  static STAT* last() { return IL1_Current_Bblock()->last_stat; }
  // Pairs a value with the one statement that defines it, which is what lets the merged builders
  // look through to that statement's operands. An operand written as {c} carries no definition and
  // is taken as it is.
  static merged_operand produced(VALUE* value) { return {value, TEMP_Single_Def(value)}; }

  // What has been emitted since the last call.
  static std::string emitted() {
    // The outline is taken before the block is replaced. The old statements stay valid as
    // definitions, so values built before this call can still be used as operands after it.
    std::string text = outline(IL1_Current_Bblock());
    IL1_New_Current_Bblock();
    return text;
  }
};

// Copies a span into a vector, so that operands and flags can be compared element by element with
// a vector written out in the test.
template <class T>
std::vector<T> listed(Span<T> span) {
  return {span.begin(), span.end()};
}

// Each type with the value kind, the operand code and the scale that operations carry for it. An imaginary type shares
// the value kind of its floating twin but keeps an operand code of its own.
TEST(IL1Types, ClassificationTables) {
  // Types built from a base and a bit width. The 32-bit pointer has scale 2 where the 64-bit one
  // has 3, while a record keeps scale 0 whatever its width.
  const auto p32 = DTYPE_Make(BTYPE_P, 32), rec64 = DTYPE_Make(BTYPE_REC, 64);
  // The scale is the base-two logarithm of the size in bytes. DTYPE_C128 takes 16 bytes and has
  // scale 4, and DTYPE_J32 takes 4 bytes and has scale 2. Records are the exception, with 0.
  const struct {
    DTYPE dtype;
    int kind, code, scale;  // kind -1: dtype_value_kind refuses it
  } rows[] = {
      {DTYPE_P64, 0, 0, 3},    {p32, 0, 0, 2},         {DTYPE_I8, 1, 1, 0},     {DTYPE_SI8, 2, 2, 0},
      {DTYPE_I16, 3, 3, 1},    {DTYPE_SI16, 4, 4, 1},  {DTYPE_I32, 5, 5, 2},    {DTYPE_SI32, 6, 6, 2},
      {DTYPE_I64, 7, 7, 3},    {DTYPE_SI64, 8, 8, 3},  {DTYPE_F32, 10, 10, 2},  {DTYPE_F64, 11, 11, 3},
      {DTYPE_F128, 12, 12, 4}, {DTYPE_C64, 13, 13, 3}, {DTYPE_C128, 14, 14, 4}, {DTYPE_C256, 15, 15, 5},
      {DTYPE_J32, 10, 16, 2},  {DTYPE_J64, 11, 17, 3}, {DTYPE_J128, 12, 18, 4}, {DTYPE_REC, -1, 26, 0},
      {rec64, -1, 26, 0},
  };
  for (const auto& row : rows) {
    // Records are skipped here because they have no value kind, yet they still have an operand
    // code and a scale to check below.
    if (row.kind >= 0) EXPECT_EQ(dtype_value_kind(row.dtype), row.kind) << DTYPE_Text(row.dtype);
    EXPECT_EQ(IL1_Dtype_Index(row.dtype), row.code) << DTYPE_Text(row.dtype);
    EXPECT_EQ(IL1_Dtype_Size_Class(row.dtype), row.scale) << DTYPE_Text(row.dtype);
  }

  // Two messages for each type, because the functions refuse on their own terms: a complex type of
  // 32 bits is a bad width to the first and an unknown type to the second. The dots are escaped
  // since death tests match the message as a regular expression.
  const struct {
    DTYPE dtype;
    const char* kind_error;
    const char* code_error;
  } refused[] = {
      {DTYPE_Make(BTYPE_SI, 24), "Unexpected signed integer kind\\.", "Unexpected signed integer kind\\."},
      {DTYPE_I128, "Unexpected unsigned integer kind\\.", "Unexpected unsigned integer kind\\."},
      {DTYPE_Make(BTYPE_F, 80), "Unexpected floating kind\\.", "Unexpected floating kind\\."},
      {DTYPE_Make(BTYPE_C, 32), "Unexpected complex kind\\.", "Unknown dtype"},
      {DTYPE_Make(BTYPE_J, 16), "Unexpected imaginary kind\\.", "Unknown dtype"},
      {DTYPE_STRING, "Unexpected data kind\\.", "Unknown dtype"},
  };
  for (const auto& row : refused) {
    EXPECT_DEATH(dtype_value_kind(row.dtype), row.kind_error) << DTYPE_Text(row.dtype);
    EXPECT_DEATH(IL1_Dtype_Index(row.dtype), row.code_error) << DTYPE_Text(row.dtype);
  }
  // 24 bits are 3 bytes, which is no power of two, so there is no scale to give.
  EXPECT_DEATH(IL1_Dtype_Size_Class(DTYPE_Make(BTYPE_I, 24)), "Could not get a scale\\.");
}

// Narrow integers meet in SI32, unsigned wins a tie, and floating, imaginary and complex each beat what lies before.
// A complex value and a wider floating one meet in the complex type of the floating width, as C asks, so that the
// floating operand keeps its precision.
TEST(IL1Types, CommonTypes) {
  // Each row is two operand types and the type they meet in. A pointer counts as a 64-bit integer
  // that takes the signedness of its partner, so with DTYPE_I8 it gives I64 and with DTYPE_SI8 it
  // gives SI64. The width of an imaginary operand does not widen a complex one: J128 with C64
  // stays C64. A floating operand does: F128 with C64 gives C256, whose two parts are F128.
  const DTYPE rows[][3] = {
      {DTYPE_SI8, DTYPE_I8, DTYPE_SI32},   {DTYPE_I16, DTYPE_SI16, DTYPE_SI32}, {DTYPE_SI32, DTYPE_SI32, DTYPE_SI32},
      {DTYPE_SI32, DTYPE_I32, DTYPE_I32},  {DTYPE_I32, DTYPE_SI32, DTYPE_I32},  {DTYPE_SI64, DTYPE_I32, DTYPE_SI64},
      {DTYPE_I64, DTYPE_SI32, DTYPE_I64},  {DTYPE_P64, DTYPE_P64, DTYPE_SI64},  {DTYPE_P64, DTYPE_I8, DTYPE_I64},
      {DTYPE_SI8, DTYPE_P64, DTYPE_SI64},  {DTYPE_I32, DTYPE_P64, DTYPE_I64},   {DTYPE_P64, DTYPE_F32, DTYPE_F32},
      {DTYPE_SI32, DTYPE_F32, DTYPE_F32},  {DTYPE_F32, DTYPE_SI64, DTYPE_F32},  {DTYPE_F32, DTYPE_F64, DTYPE_F64},
      {DTYPE_J32, DTYPE_F64, DTYPE_J32},   {DTYPE_F64, DTYPE_J32, DTYPE_J32},   {DTYPE_J32, DTYPE_J64, DTYPE_J64},
      {DTYPE_J128, DTYPE_C64, DTYPE_C64},  {DTYPE_C64, DTYPE_J128, DTYPE_C64},  {DTYPE_C64, DTYPE_C128, DTYPE_C128},
      {DTYPE_C128, DTYPE_F64, DTYPE_C128}, {DTYPE_C64, DTYPE_SI64, DTYPE_C64},  {DTYPE_F128, DTYPE_C64, DTYPE_C256},
      {DTYPE_C64, DTYPE_F64, DTYPE_C128},
  };
  for (auto [a, b, common] : rows) EXPECT_EQ(dtype_common(a, b), common) << DTYPE_Text(a) << " " << DTYPE_Text(b);
  // Strings and records have no common type with a number; one is tried as the left operand and
  // the other as the right.
  EXPECT_DEATH(dtype_common(DTYPE_STRING, DTYPE_SI32), "Internal Error\\.");
  EXPECT_DEATH(dtype_common(DTYPE_SI32, DTYPE_REC), "Internal Error\\.");
}

// A complex temp comes first, then its real and imaginary parts, numbered on from it.
TEST_F(IL1, AComplexTempIsFollowedByItsParts) {
  // Reads the number that follows the last dot of a temp's name, so the name has to end in digits.
  const auto number_of = [](const TEMP* temp) {
    return std::stoi(std::string(temp->name).substr(std::string(temp->name).rfind('.') + 1));
  };
  // A baseline made just before the complex temp. Both makers draw from one sequence, so with this
  // temp at n the complex one is n+1, its real part n+2 and its imaginary part n+3. Making another
  // temp in between would shift them.
  const TEMP* before = IL_New_Temp(DTYPE_SI32);
  const TEMP* complex = IL1_New_Temp(DTYPE_C128);
  const temp_def_ref* parts = complex->def_ref;
  // Stops the test here on failure, since the lines below read through the parts.
  ASSERT_NE(parts->real, nullptr);
  EXPECT_EQ(number_of(complex), number_of(before) + 1);
  EXPECT_EQ(number_of(parts->real), number_of(before) + 2);
  EXPECT_EQ(number_of(parts->imaginary), number_of(before) + 3);
  // Each part has half the width of the whole and is marked with the side it belongs to: C128
  // splits into two F64 temps.
  EXPECT_TRUE(parts->real->real && !parts->real->imaginary && parts->real->dtype == DTYPE_F64);
  EXPECT_TRUE(parts->imaginary->imaginary && parts->imaginary->dtype == DTYPE_F64);
  // A temp that is not complex has lists but no parts.
  EXPECT_EQ(IL1_New_Temp(DTYPE_F64)->def_ref->real, nullptr);

  // A mask temp is typed as a 64-bit unsigned integer and told apart from vector temps by its
  // flags, not by its type.
  const TEMP* mask = IL_New_Mask_Temp();
  EXPECT_TRUE(mask->mask_reg && !mask->vector_reg && mask->dtype == DTYPE_I64);
}

// Follows the definition and reader lists through emitting, replacing and inserting, with the
// removal of an unused definition as the probe: it succeeds only once no reader is listed.
TEST_F(IL1, EditsKeepTheListsOfTheTemps) {
  VALUE *a = temp(DTYPE_SI32), *b = temp(DTYPE_SI32), *sum = temp(DTYPE_SI32);
  POSITION* position = POSITION_Create(1, 7, "t.c");
  IL1_Set_Position(position);
  STAT* define_a = IL1_Emit_Assign(a, CONST_Int(DTYPE_SI32, 5));
  STAT* add = IL1_Emit(IL1_New_Gadd(sum, a, a));
  EXPECT_EQ(TEMP_Single_Def(a), define_a);
  // The addition still reads a, so the definition stays, and the call gives back the record of the
  // lists that keep it there.
  EXPECT_EQ(IL1_Remove_Stat_If_Unused(define_a), VALUE_As_Temp(a)->def_ref);

  testing::internal::CaptureStderr();
  // Statement 0 defines t0, and statement 1 reads it twice, which gives two entries for one
  // statement. The temp b would be t1, but it has been neither defined nor read yet and so has no
  // line.
  dump_temp_def_refs();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Number        Define/Refer\n\n"
            "t0(SI32)         0(def) 1(ref) 1(ref)\n"
            "t2(SI32)         1(def) (no ref)\n");

  // With no current position, the one found on the new operation can only come from the operation
  // it replaces.
  IL1_Set_Position(nullptr);
  // Replacing goes through the lists: both reads of a are taken off and one read of b is added.
  // That is why the definition of a can be removed just below, where the call now returns null.
  IL1_Replace_Oper(add, IL1_New_Assign(sum, b));
  EXPECT_EQ(add->oper->position, position);
  EXPECT_TRUE(TEMP_May_Be_Referenced(b));
  EXPECT_EQ(IL1_Remove_Stat_If_Unused(define_a), nullptr);

  // The inserted statement takes the position of the one it is placed before, even though no
  // position is set. It also defines sum a second time, and a temp with two definitions has no
  // single one.
  EXPECT_EQ(IL1_Emit_Before(add, IL1_New_Assign(sum, b))->position, position);
  EXPECT_EQ(TEMP_Single_Def(sum), nullptr);
}

TEST_F(IL1, PlacingNextToAStatementTakesItsPosition) {
  VALUE *a = temp(DTYPE_SI32), *b = temp(DTYPE_SI32);
  POSITION *here = POSITION_Create(1, 3, "t.c"), *there = POSITION_Create(1, 9, "t.c");
  IL1_Set_Position(here);
  STAT* define = IL1_Emit_Assign(a, CONST_Int(DTYPE_SI32, 1));
  // A different position is made current so that the two can be told apart. After the insertion
  // next to define, the next emitted statement carries the position of define, not the one set
  // here.
  IL1_Set_Position(there);
  IL1_Insert_After(define, IL1_New_Assign(b, a));
  EXPECT_EQ(IL1_Emit(IL1_New_Assign(b, a))->position, here);

  // A statement that reads what it defines stays: its own read is listed.
  STAT* increment = IL1_Emit(IL1_New_Gadd(a, a, CONST_Int(DTYPE_SI32, 1)));
  EXPECT_EQ(IL1_Remove_Stat_If_Unused(increment), VALUE_As_Temp(a)->def_ref);

  // Setting the operation keeps the position of the operation it replaces, and the lists as they were.
  IL1_Set_Position(there);
  STAT* sum = IL1_Emit(IL1_New_Gadd(b, a, a));
  // Only the operation's own position is changed, so the check below can tell a kept position from
  // the current one.
  sum->oper->position = here;
  // Unlike IL1_Replace_Oper, this leaves the lists alone. The new operation reads only a constant,
  // yet the statement is still listed twice as a reader of a, so a caller that needs true lists
  // has to update them itself.
  IL1_Set_Stat_Oper(sum, IL1_New_Assign(b, CONST_Int(DTYPE_SI32, 2)));
  EXPECT_EQ(sum->oper->position, here);
  const LIST<STAT*>& readers = VALUE_As_Temp(a)->def_ref->refs;
  EXPECT_EQ(std::count(readers.begin(), readers.end(), sum), 2);
  // Removing takes out one entry for each operand slot.
  STAT* doubled = IL1_Emit(IL1_New_Gadd(b, a, a));
  EXPECT_EQ(std::count(readers.begin(), readers.end(), doubled), 2);
  IL1_Remove_Stat(doubled);
  EXPECT_EQ(std::count(readers.begin(), readers.end(), doubled), 0);

  // A copied operation starts without a position, although one is current.
  EXPECT_EQ(IL1_Copy_Oper(define->oper)->position, nullptr);
}

// Readers are taken off a long list through its index: the list must read as if it were searched from the head.
TEST_F(IL1, TakingReadersOffKeepsTheOrderOfTheRest) {
  VALUE* read = temp(DTYPE_SI32);
  constexpr int count = 24;
  std::vector<STAT*> stats;
  stats.reserve(count);
  // Real statements are needed because the filter below looks at their numbers. None of them reads
  // the temp under test, so its list holds just what the loop adds by hand.
  for (int i = 0; i < count; ++i) stats.push_back(IL1_Emit_Assign(temp(DTYPE_SI32), CONST_Int(DTYPE_SI32, i)));
  std::vector<STAT*> model;  // newest first
  // Takes off only the newest entry for the statement and does nothing when there is none. The
  // same statement is often added several times, so which of its entries goes decides the order of
  // the rest. Returning at once also avoids using the iterator after the erase.
  auto remove_first = [&](STAT* stat) {
    for (auto each = model.begin(); each != model.end(); ++each)
      if (*each == stat) return void(model.erase(each));
  };
  auto listed_refs = [&] {
    const LIST<STAT*> refs = VALUE_As_Temp(read)->def_ref->refs;
    return std::vector<STAT*>(refs.begin(), refs.end());
  };

  // The fixed seed makes each run repeat the same steps, so a failing step number can be
  // reproduced. The unsigned product wraps by definition, and the division drops the low bits,
  // which vary least in such a generator.
  unsigned seed = 7;
  auto next = [&](unsigned range) { return (seed = seed * 1103515245 + 12345) / 65536 % range; };
  for (int step = 0; step < 3000; ++step) {
    STAT* stat = stats[next(stats.size())];
    // Grows to well past the length at which the list is indexed, then shrinks, then grows again.
    const unsigned adds = step / 500 % 2 ? 3 : 7;
    if (next(10) < adds) {
      TEMP_Add_Ref(read, stat);
      model.insert(model.begin(), stat);
    } else {
      TEMP_Remove_Ref(read, stat);
      remove_first(stat);
    }
    // Happens at steps 350, 1050, 1750 and 2450, in growing as well as shrinking stretches.
    if (step % 700 == 350) {
      const int kept = static_cast<int>(next(4));
      // The predicate is true for the readers that stay, while the one for the model is true for
      // those that go, hence the opposite tests. With 1 drawn, reader 5 is dropped and reader 6
      // stays.
      TEMP_Filter_Refs(VALUE_As_Temp(read), [&](STAT* reader) { return reader->number % 4 != kept; });
      model.erase(std::remove_if(model.begin(), model.end(), [&](STAT* reader) { return reader->number % 4 == kept; }),
                  model.end());
    }
    // Taking hands over the whole list in order and leaves the temp with none. Step 2000 begins a
    // growing stretch, so the list is then built up again from empty.
    if (step == 2000) {
      const LIST<STAT*> taken = TEMP_Take_Refs(VALUE_As_Temp(read));
      EXPECT_EQ(std::vector<STAT*>(taken.begin(), taken.end()), model);
      model.clear();
    }
    // Stops at the first difference, since one wrong entry would make later steps fail as well.
    ASSERT_EQ(listed_refs(), model) << "at step " << step;
  }
}

TEST_F(IL1, ADefinitionWhoseReadersAreUnknownStays) {
  // Made by IL_New_Temp, so it has no lists and nobody can tell who reads it.
  VALUE* unlisted = IL_New_Temp(DTYPE_SI32);
  STAT* define = IL1_Emit_Assign(unlisted, temp(DTYPE_SI32));
  // The address of this shared object is the answer for "cannot tell". It is not null, so a caller
  // that removes only on null keeps the statement.
  EXPECT_EQ(IL1_Remove_Stat_If_Unused(define), &IL1_unknown_readers);
  // With no list to add to, as for this temp and for the constant below, the call returns null
  // instead of a cell.
  EXPECT_EQ(TEMP_Add_Def(unlisted, define), nullptr);
  EXPECT_EQ(TEMP_Add_Def(CONST_Int(DTYPE_SI32, 1), define), nullptr);
  VALUE* listed = temp(DTYPE_SI32);
  // The statement is recorded as given: it really assigns the other temp, and the call does not
  // compare the two.
  const list_cell<STAT*>* cell = TEMP_Add_Def(listed, define);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->value, define);
  EXPECT_EQ(TEMP_Single_Def(listed), define);
}

TEST_F(IL1, Conversions) {
  // The expected text names each operation with its source and target type. An empty text means
  // that the value comes back without a statement. I32 goes to F64 through SI64, which holds every
  // unsigned 32-bit value, so the signed conversion gives the right result.
  const struct {
    DTYPE from, to;
    const char* expected;
  } cases[] = {
      {DTYPE_SI32, DTYPE_SI32, ""},
      {DTYPE_SI32, DTYPE_P64, "CONV:SI32>P64"},
      {DTYPE_F64, DTYPE_I32, "FIX:F64>I32"},
      {DTYPE_J64, DTYPE_C64, "CONV:J64>C64"},
      {DTYPE_I32, DTYPE_F64, "CONV:I32>SI64 ILFLOAT:SI64>F64"},
      {DTYPE_I64, DTYPE_F64, "ILFLOAT:I64>F64"},  // by way of SI64, 2^63 would turn negative
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IL1_Convert(c.to, temp(c.from))->dtype, c.to);
    EXPECT_EQ(emitted(), c.expected);
  }
  // An integer constant is converted at once: 300 - 256 = 44 fits in 8 bits. The outline two lines
  // below lists only the floating conversion, which shows that this one placed nothing and that a
  // floating constant is converted by a statement.
  EXPECT_TRUE(CONST_Is_Int(IL1_Convert(DTYPE_I8, CONST_Int(DTYPE_SI32, 300)), 44));
  IL1_Convert(DTYPE_F32, CONST_Float(DTYPE_F64, 0.1));
  EXPECT_EQ(emitted(), "CONV:F64>F32");
}

TEST_F(IL1, Arithmetic) {
  // The integer operand is widened to 64 bits before it is added to the pointer.
  IL1_Gen_Add(DTYPE_P64, temp(DTYPE_P64), temp(DTYPE_SI32));
  EXPECT_EQ(emitted(), "CONV:SI32>SI64 GADD");
  // There is no subtract operation: a difference is a GADD whose second operand is flagged as
  // inverted.
  IL1_Gen_Sub(DTYPE_SI64, temp(DTYPE_P64), temp(DTYPE_P64));
  EXPECT_EQ(emitted(), "GADD");
  // A remainder is built as a - (a / b) * b, so 17 and 5 give 17 - 3 * 5 = 2. The work is done in
  // SI32, the common type, and only the result goes back to I8.
  IL1_Gen_Rem(DTYPE_I8, temp(DTYPE_I8), temp(DTYPE_SI32));
  EXPECT_EQ(emitted(), "CONV:I8>SI32 DIV GIMUL GADD CONV:SI32>I8");
  IL1_Gen_Div(DTYPE_F64, temp(DTYPE_SI32), temp(DTYPE_F64));
  // A floating quotient is a product whose second operand is flagged as inverted. The flags are
  // read first because emitted() starts a new block.
  EXPECT_EQ(listed(last()->oper->inverted()), (std::vector{0, 1}));
  EXPECT_EQ(emitted(), "ILFLOAT:SI32>F64 GFMUL");

  // An unsigned 32-bit right shift needs an AND before it; the signed one below is a single
  // arithmetic shift, which keeps the sign.
  IL1_Gen_Shift(DTYPE_I32, false, temp(DTYPE_I32), temp(DTYPE_SI32));
  EXPECT_EQ(emitted(), "GBANDOR SHIFT");
  IL1_Gen_Shift(DTYPE_SI32, false, temp(DTYPE_SI32), temp(DTYPE_SI32));
  EXPECT_EQ(last()->oper->shift(), SHIFT_ASHR);
  EXPECT_EQ(emitted(), "SHIFT");

  // The narrow value is widened first, so the comparison carries the 32-bit type code.
  EXPECT_EQ(IL1_Gen_Test_Nonzero(temp(DTYPE_SI8))->oper->type(), TC_SI32);
  // Pointers cannot be multiplied, and the builder reports this and exits with code 1. The
  // statement runs in a child process, so the test's own block is not touched.
  EXPECT_EXIT(IL1_Gen_Mul(DTYPE_P64, temp(DTYPE_P64), temp(DTYPE_P64)), testing::ExitedWithCode(1),
              "Unknown multiply result type");
}

TEST_F(IL1, ComplexValuesHaveTheRealPartFirst) {
  VALUE *real = temp(DTYPE_F64), *imaginary = temp(DTYPE_J64);
  // An imaginary value minus a real one: 3i - 2 is -2 + 3i. The real operand is therefore the one
  // negated, and it goes into the first slot although it was passed second.
  IL1_Gen_Complex_Sub(DTYPE_C128, imaginary, real);
  EXPECT_EQ(TEMP_Single_Def(last()->oper->src1())->oper->src1(), real);
  EXPECT_EQ(last()->oper->src2(), imaginary);
  EXPECT_EQ(emitted(), "NEG COMB");
  // Both parts are taken out, only the imaginary one is negated, and the two are put together
  // again.
  IL1_Gen_Conjugate(temp(DTYPE_C64));
  EXPECT_EQ(emitted(), "GETHI GETLO NEG COMB");
}

TEST_F(IL1, MergingDistributesTheSign) {
  VALUE *a = temp(DTYPE_SI32), *b = temp(DTYPE_SI32), *c = temp(DTYPE_SI32), *d = temp(DTYPE_SI32);
  VALUE *left = IL1_Gen_Sub(DTYPE_SI32, a, b), *right = IL1_Gen_Sub(DTYPE_SI32, c, d);
  // (a - b) - (c - d) becomes a - b - c + d, so the outer minus flips the flags of c and d. With
  // 9, 2, 5 and 1 both forms give 3. The two inner differences have no other reader and disappear,
  // which leaves one GADD in the block.
  IL1_Gen_Sub_Merged(DTYPE_SI32, produced(left), produced(right));
  EXPECT_EQ(listed(last()->oper->operands()), (std::vector{a, b, c, d}));
  EXPECT_EQ(listed(last()->oper->inverted()), (std::vector{0, 1, 1, 0}));
  EXPECT_EQ(emitted(), "GADD");

  // (d = a + b) + c
  VALUE* shared = IL1_Gen_Add(DTYPE_SI32, a, b);
  // This gives the sum a second reader. Its operands are still merged below, but its own statement
  // has to stay for the assignment, hence two GADDs.
  IL1_Emit_Assign(d, shared);
  IL1_Gen_Add_Merged(DTYPE_SI32, produced(shared), {c});
  EXPECT_EQ(listed(last()->oper->operands()), (std::vector{a, b, c}));
  EXPECT_EQ(emitted(), "GADD ASSIGN GADD");

  // a - (b + c); a product of integers keeps the products that it merges.
  IL1_Gen_Sub_Merged(DTYPE_SI32, {a}, produced(IL1_Gen_Add(DTYPE_SI32, b, c)));
  EXPECT_EQ(listed(last()->oper->operands()), (std::vector{a, b, c}));
  EXPECT_EQ(listed(last()->oper->inverted()), (std::vector{0, 1, 1}));
  EXPECT_EQ(emitted(), "GADD");
  // The outline lists both products although nothing else reads the first one, unlike a merged
  // sum.
  IL1_Gen_Mul_Merged(DTYPE_SI32, produced(IL1_Gen_Mul(DTYPE_SI32, a, b)), {c});
  EXPECT_EQ(listed(last()->oper->operands()), (std::vector{a, b, c}));
  EXPECT_EQ(emitted(), "GIMUL GIMUL");
}

TEST_F(IL1, MemoryOperations) {
  VAR* var = VAR_Create_Scalar("V.x", 4, 0, 4, 0, DTYPE_F32);
  STAT* load = IL1_Emit(IL1_New_Sload(temp(DTYPE_F32), var));
  // Without a model to copy from, a memory operation starts out as not volatile.
  EXPECT_EQ(load->oper->volatility(), NV);
  load->oper->set_volatility(MEM_VOL);
  // The load passed last serves as the model from which the store takes its volatility. Losing it
  // would let a volatile access be treated as an ordinary one.
  EXPECT_EQ(IL1_New_Ststore(temp(DTYPE_F32), temp(DTYPE_P64), var, load)->volatility(), MEM_VOL);
  EXPECT_EQ(IL1_New_Dot_Field(temp(DTYPE_P64), temp(DTYPE_P64), var)->var(), var);

  VAR* record = VAR_Create_Record("V.r", 0, 0, 0, 0, PALIGN(4));
  VAR_Add_Member(record, var);
  // The offset type depends on the size of the record that holds the member, tried at each
  // boundary. 0x7fffffff is the largest SI32 value, 0x80000000 needs the unsigned type, and
  // 0x100000000 no longer fits in 32 bits. An unknown size has to take the widest type.
  const std::pair<uint64_t, DTYPE> cases[] = {
      {0x7fffffff, DTYPE_SI32}, {0x80000000, DTYPE_I32}, {0x100000000, DTYPE_SI64}, {SIZE_UNKNOWN, DTYPE_SI64}};
  for (const auto& [size, type] : cases) {
    record->size = size;
    EXPECT_EQ(IL1_Offset_Dtype(var), type);
  }
}

// p points to a record r, which holds a record inner, which holds x.
TEST_F(IL1, SymbolRecords) {
  // Gives a variable its symbol record and links the two both ways. For a member it also puts the
  // variable into the record and sets the parent link, which is what the lookups climb.
  auto describe = [](VAR* var, sym_info_kind kind, VAR* record = nullptr) {
    var->info = SYM_New_Info(kind, nullptr);
    var->info->var = var;
    if (record) {
      VAR_Add_Member(record, var);
      var->info->parent = record->info;
    }
    return var;
  };
  VAR* p = describe(VAR_Create_Scalar("p", 8, 0, 8, 0, DTYPE_P64), SYM_SCALAR);
  VAR* r = describe(VAR_Create_Record("r", 2, 16, 2, 0, PALIGN(2)), SYM_STRUCT);
  VAR* inner = describe(VAR_Create_Record("inner", 2, 16, 2, 0, PALIGN(2)), SYM_FIELD, r);
  VAR* x = describe(VAR_Create_Scalar("x", 2, 16, 2, 0, DTYPE_I16), SYM_FIELD, inner);
  // Ties the pointer to the record it points to, which closes the chain from x through inner and r
  // up to p.
  SYM_Link_Infos(p, r);

  EXPECT_EQ(SYM_Pointee_Symbol(p), r);
  // Climbs from x to the outermost record and then to the pointer linked to it. The pointer has
  // nothing above it, so its own base is null.
  EXPECT_EQ(SYM_Base_Symbol(x), p);
  EXPECT_EQ(SYM_Base_Symbol(p), nullptr);
  // The symbol asked for is a separate one that belongs to no record. Its match is x, which lies
  // one record further down, so the search goes into nested records.
  EXPECT_EQ(SYM_Find_Member(r, VAR_Create_Scalar("W.x", 2, 0, 2, 0, DTYPE_I16)), x);
  // Marking a nested member has to show on the outermost record as well, because an address inside
  // a record gives access to its storage.
  SYM_Set_Address_Taken(x->info, true);
  EXPECT_TRUE(SYM_Address_Taken(r->info));

  EXPECT_FALSE(SYM_Var_Is_Plain(x));
  EXPECT_TRUE(SYM_Var_Is_Plain(r));
  // One bit field or union member two levels down is enough to make the whole record not plain.
  // Each flag is cleared again so that the next check sees only one cause.
  x->is_bit_field = true;
  EXPECT_FALSE(SYM_Var_Is_Plain(r));
  x->is_bit_field = false;
  x->is_union = true;
  EXPECT_FALSE(SYM_Var_Is_Plain(r));
  x->is_union = false;

  testing::internal::CaptureStdout();
  SYM_Dump_Info(r->info);
  const std::string dump = testing::internal::GetCapturedStdout();
  // Compared in pieces because the dump holds addresses that change from run to run. The attribute
  // in the first piece comes from the mark set above.
  for (const char* text : {"\nkind:                    struct\nattribute:               address_taken\n"
                           "pointer:                 func-scope sym-info@",
                           "\naliases:                 none\nvariable:\n  variable:              \n",
                           ": r\n  initializer:           NULL\n  field:                 NULL\n\n"})
    EXPECT_NE(dump.find(text), dump.npos) << dump;
}

// A record goes on the list of the level it is made at and says which in the dump. A constant's record hides its
// entity and, having no other attribute, prints none after its label.
TEST_F(IL1, SymbolRecordsOfEachLevelAndKind) {
  const auto dump = [](const sym_info* info) {
    testing::internal::CaptureStdout();
    SYM_Dump_Info(info);
    return testing::internal::GetCapturedStdout();
  };
  // Only an address that is not null is needed. The object behind it is no fe_entity, so nothing
  // called here may read through it.
  auto* entity = reinterpret_cast<fe_entity*>(&IL1_unknown_readers);
  VAR* constant = VAR_Create_Scalar("c", 8, 0, 8, 0, DTYPE_F64);
  SYM_New_Constant_Info(constant);
  constant->info->entity = entity;
  EXPECT_EQ(SYM_Front_End_Entity(constant), nullptr);
  EXPECT_EQ(SYM_Info_Symbol_Of(constant->info), constant);
  // Its type record is none, and the producer, whose answer would read the entity, is not asked.
  static int type_questions = 0;
  // The hook is a lambda without captures, so it counts in a static variable, which it can reach
  // without one. The comma counts the call before null is returned.
  SYM_Set_Front_End_Hooks({[](fe_entity*) -> VAR* { return ++type_questions, nullptr; }, nullptr, nullptr, nullptr,
                           nullptr});
  EXPECT_EQ(SYM_Type_Record(constant), nullptr);
  EXPECT_EQ(type_questions, 0);
  // The first line holds an address and is cut off; the rest is compared whole, with the address
  // of the variable formatted as the dump prints it.
  EXPECT_EQ(dump(constant->info).substr(dump(constant->info).find("\nkind:")),
            "\nkind:                    constant\nattribute:              \naliases:                 none\n"
            "constant:\n  constant:              \n  var:                   func-scope var@" +
                format_text("%lx", reinterpret_cast<unsigned long>(constant)) + ": c\n\n");

  sym_info* routine = SYM_New_Info(SYM_ROUTINE, entity);
  routine->rdecl = RDECL_Create("f");
  // The intrinsic line appears only once a number is set, so it is looked for both before and
  // after.
  EXPECT_EQ(dump(routine).find("intrinsic"), std::string::npos);
  routine->intrinsic = 189;
  EXPECT_NE(dump(routine).find("  rdecl:                 func-scope rdecl@"), std::string::npos);
  EXPECT_NE(dump(routine).find(": f\n  intrinsic:             189\n\n"), std::string::npos);
  // A routine record has no variable to give back, and asking for one ends the process.
  EXPECT_DEATH(SYM_Info_Symbol_Of(routine), "Internal Error");

  sym_info* type = SYM_New_Info(SYM_TYPE_STRUCT, entity);
  type->size = IL_New_Temp(DTYPE_SI64);
  // The size is a temp whose number depends on what was made before it, so the expected line is
  // put together from the temp itself.
  const std::string size =
      "  size:                  t" + std::to_string(VALUE_As_Temp(type->size)->number) + "(SI64)\n";
  EXPECT_NE(dump(type).find(size + "  field:                 NULL\n\n\n"), std::string::npos) << dump(type);
  VAR* pointer = VAR_Create_Scalar("p", 8, 0, 8, 0, DTYPE_P64);
  // The pointer is given a type record in place of a variable's record, and linking through it is
  // refused.
  pointer->info = type;
  EXPECT_DEATH(SYM_Link_Infos(pointer, constant), "Internal Error");
  sym_info* unknown = SYM_New_Info(SYM_UNKNOWN, nullptr);
  EXPECT_DEATH(dump(unknown), "Internal Error");

  // Closes the routine's level, so the record made next belongs to the file and goes on the global
  // list.
  p2mem_end_level();
  sym_info* module_record = SYM_New_Info(SYM_INTERNAL_SCALAR, nullptr);
  EXPECT_EQ(SYM_Global_Infos(), module_record);
  // Looking backwards from position 0 can match only at the very start, so this asks whether the
  // dump begins with the text.
  EXPECT_EQ(dump(module_record).rfind("file-scope sym-info@", 0), 0u);
  begin_routine();
  // The local list has to be emptied for the new routine, so that its first record has no
  // successor. The global list keeps the module's record.
  SYM_Clear_Local_Infos();
  sym_info* local = SYM_New_Info(SYM_SCALAR, nullptr);
  EXPECT_EQ(local->next, nullptr);
  EXPECT_FALSE(local->file_scope);
  EXPECT_EQ(SYM_Global_Infos(), module_record);

  // Clearing the marks between routines must not walk the records of the routine whose memory is gone.
  local->address_taken = true;
  // The order matters: the level is closed first, so the marks are cleared while no routine is
  // open. The last check then shows that no record of the closed routine is still linked.
  p2mem_end_level();
  SYM_Clear_Address_Taken();
  begin_routine();
  EXPECT_EQ(SYM_New_Info(SYM_SCALAR, nullptr)->next, nullptr);
}

// Each statement as its group and the fields of its word, with the flags of a flagged operation:
// "GADD.SI64[0,1]", "SHIFT.LSL.I32", "CONV.SI64.I32" (the result type first).
std::string described(const BBLOCK* block) {
  std::string text;
  for (const STAT* stat : block->stats()) {
    const OPER* op = stat->oper;
    text += (text.empty() ? "" : " ") + std::string(op->group_name());
    // Starts after the volatility field, so that one is never printed. Only the fields that the
    // operation has are added, in the order of the table.
    for (int id = MOD_volatility + 1; id != std::size(modifier_fields); ++id)
      if (op->has(modifier_id(id)))
        text += "." + std::string(nth_listed_name(modifier_fields[id].value_names, op->field(modifier_id(id))));
    // Inverted flags are read only from operations of the class that carries them, so other
    // operations get no brackets.
    if (OPER_property_table[op->group()].layout_class == CLASS_FLAGGED_NARY) {
      std::string flags;
      for (const int32_t flag : op->inverted()) flags += (flags.empty() ? "" : ",") + std::to_string(flag);
      text += "[" + flags + "]";
    }
  }
  return text;
}

// Every builder of scalar operations, with what it places and the type of what it gives back.
TEST_F(IL1, ScalarOperationsPlaceTheirOperations) {
  auto t = [](DTYPE type) { return temp(type); };
  // The builders are stored as functions and run one at a time in the loop, so each places its
  // statements in a block of its own. The order in which the temps of a call are made is not fixed
  // by the language, so the expected texts name types only and no temp numbers.
  const struct {
    const char* what;
    std::function<VALUE*()> build;
    const char* placed;
    DTYPE result;  // DTYPE_NONE where nothing is given back
  } rows[] = {
      {"assign", [&] { return IL1_Emit(IL1_New_Assign(t(DTYPE_SI16), t(DTYPE_SI16)))->oper->dest(); }, "ASSIGN.SI16",
       DTYPE_SI16},
      {"conversion", [&] { return IL1_Emit(IL1_New_Conversion(t(DTYPE_F32), t(DTYPE_SI32)))->oper->dest(); },
       "ILFLOAT.F32.SI32", DTYPE_F32},
      {"gadd", [&] { return IL1_Emit(IL1_New_Gadd(t(DTYPE_I64), t(DTYPE_I64), t(DTYPE_I64)))->oper->dest(); },
       "GADD.I64[0,0]", DTYPE_I64},
      {"gimul", [&] { return IL1_Emit(IL1_New_Gimul(t(DTYPE_SI32), t(DTYPE_SI32), t(DTYPE_SI32)))->oper->dest(); },
       "GIMUL.SI32", DTYPE_SI32},
      {"gbandor",
       [&] { return IL1_Emit(IL1_New_Gbandor(LOGIC_OR, t(DTYPE_SI32), t(DTYPE_SI32), t(DTYPE_SI32)))->oper->dest(); },
       "GBANDOR.OR[0,0]", DTYPE_SI32},
      {"new shift",
       [&] { return IL1_Emit(IL1_New_Shift(SHIFT_LSL, t(DTYPE_SI64), t(DTYPE_SI64), t(DTYPE_SI32)))->oper->dest(); },
       "SHIFT.LSL.SI64", DTYPE_SI64},
      {"if eqt", [&] { IL1_Emit(IL1_New_If_Eqt(t(DTYPE_SI16), t(DTYPE_SI32), CMP_NE, 0.5f)); return nullptr; },
       "CONV.SI32.SI16 IF_EQT.NE.SI32", DTYPE_NONE},
      {"if rel", [&] { IL1_Emit(IL1_New_If_Rel(t(DTYPE_F32), t(DTYPE_F64), CMP_LE, 0.5f)); return nullptr; },
       "CONV.F64.F32 IF_REL.LE.F64", DTYPE_NONE},

      {"int cast, same index", [&] { return IL1_Gen_Int_Cast(DTYPE_SI32, t(DTYPE_SI32)); }, "ASSIGN.SI32", DTYPE_SI32},
      {"int cast", [&] { return IL1_Gen_Int_Cast(DTYPE_SI64, t(DTYPE_I32)); }, "CONV.SI64.I32", DTYPE_SI64},
      {"to float", [&] { return IL1_Gen_To_Float(DTYPE_F64, t(DTYPE_SI64)); }, "ILFLOAT.F64.SI64", DTYPE_F64},
      {"to int", [&] { return IL1_Gen_To_Int(DTYPE_SI32, t(DTYPE_F32)); }, "FIX.SI32.F32", DTYPE_SI32},
      {"negate", [&] { return IL1_Gen_Negate(t(DTYPE_F64)); }, "NEG.F64", DTYPE_F64},
      {"complement", [&] { return IL1_Gen_Complement(t(DTYPE_I16)); }, "GBXOROP.NORM", DTYPE_I16},
      {"not", [&] { return IL1_Gen_Not(t(DTYPE_I8)); }, "CONV.SI32.I8 EQT.EQ.SI32", DTYPE_SI32},
      {"conjugate", [&] { return IL1_Gen_Conjugate(t(DTYPE_C256)); }, "GETHI GETLO NEG.F128 COMB", DTYPE_C256},
      {"real part", [&] { return IL1_Complex_Part(t(DTYPE_C64), true); }, "GETHI", DTYPE_F32},
      {"imaginary part", [&] { return IL1_Complex_Part(t(DTYPE_C128), false); }, "GETLO", DTYPE_F64},
      {"add", [&] { return IL1_Gen_Add(DTYPE_SI32, t(DTYPE_SI32), t(DTYPE_SI32)); }, "GADD.SI32[0,0]", DTYPE_SI32},
      {"add, converted", [&] { return IL1_Gen_Add(DTYPE_SI16, t(DTYPE_SI32), t(DTYPE_SI32)); },
       "GADD.SI32[0,0] CONV.SI16.SI32", DTYPE_SI16},
      {"sub", [&] { return IL1_Gen_Sub(DTYPE_F32, t(DTYPE_F32), t(DTYPE_F32)); }, "GADD.F32[0,1]", DTYPE_F32},
      {"sub of pointers", [&] { return IL1_Gen_Sub(DTYPE_SI64, t(DTYPE_P64), t(DTYPE_P64)); }, "GADD.SI64[0,1]",
       DTYPE_SI64},
      {"mul, integer", [&] { return IL1_Gen_Mul(DTYPE_I32, t(DTYPE_I32), t(DTYPE_I32)); }, "GIMUL.I32", DTYPE_I32},
      {"mul, floating", [&] { return IL1_Gen_Mul(DTYPE_F64, t(DTYPE_F64), t(DTYPE_F64)); }, "GFMUL.F64[0,0]",
       DTYPE_F64},
      {"div of pointers", [&] { return IL1_Gen_Div(DTYPE_SI64, t(DTYPE_P64), t(DTYPE_P64)); }, "DIV.SI64", DTYPE_SI64},
      {"div, integer", [&] { return IL1_Gen_Div(DTYPE_I64, t(DTYPE_I64), t(DTYPE_I64)); }, "DIV.I64", DTYPE_I64},
      {"div, floating", [&] { return IL1_Gen_Div(DTYPE_F32, t(DTYPE_F32), t(DTYPE_F32)); }, "GFMUL.F32[0,1]",
       DTYPE_F32},
      {"rem", [&] { return IL1_Gen_Rem(DTYPE_SI64, t(DTYPE_SI64), t(DTYPE_SI64)); },
       "DIV.SI64 GIMUL.SI64 GADD.SI64[0,1]", DTYPE_SI64},
      {"imaginary product", [&] { return IL1_Gen_Imag_Mul(DTYPE_F64, t(DTYPE_J64), t(DTYPE_J64)); },
       "GFMUL.F64[0,0] NEG.F64", DTYPE_F64},
      {"complex add", [&] { return IL1_Gen_Complex_Add(DTYPE_C128, t(DTYPE_J64), t(DTYPE_F64)); }, "COMB", DTYPE_C128},
      {"complex sub", [&] { return IL1_Gen_Complex_Sub(DTYPE_C64, t(DTYPE_F32), t(DTYPE_J32)); }, "NEG.J32 COMB",
       DTYPE_C64},
      {"shift left", [&] { return IL1_Gen_Shift(DTYPE_I32, true, t(DTYPE_I32), t(DTYPE_SI32)); }, "SHIFT.LSL.I32",
       DTYPE_I32},
      {"shift right, signed", [&] { return IL1_Gen_Shift(DTYPE_SI64, false, t(DTYPE_SI64), t(DTYPE_SI32)); },
       "SHIFT.ASHR.SI64", DTYPE_SI64},
      {"shift right, unsigned 32", [&] { return IL1_Gen_Shift(DTYPE_I32, false, t(DTYPE_I32), t(DTYPE_SI16)); },
       "GBANDOR.AND[0,0] SHIFT.LSR.I32", DTYPE_I32},
      {"shift right, unsigned 64", [&] { return IL1_Gen_Shift(DTYPE_I64, false, t(DTYPE_I64), t(DTYPE_SI32)); },
       "SHIFT.LSR.I64", DTYPE_I64},
      {"bit and", [&] { return IL1_Gen_Bit_And(DTYPE_SI32, t(DTYPE_SI32), t(DTYPE_SI32)); }, "GBANDOR.AND[0,0]",
       DTYPE_SI32},
      {"bit or", [&] { return IL1_Gen_Bit_Or(DTYPE_I64, t(DTYPE_I64), t(DTYPE_I64)); }, "GBANDOR.OR[0,0]", DTYPE_I64},
      {"bit xor", [&] { return IL1_Gen_Bit_Xor(DTYPE_SI32, t(DTYPE_SI32), t(DTYPE_SI32)); }, "GBXOROP.NORM",
       DTYPE_SI32},
      {"equality", [&] { return IL1_Gen_Equality(CMP_NE, t(DTYPE_F64), t(DTYPE_F64)); }, "EQT.NE.F64", DTYPE_SI32},
      {"relation", [&] { return IL1_Gen_Relation(CMP_GE, t(DTYPE_I64), t(DTYPE_I64)); }, "REL.GE.I64", DTYPE_SI32},
      {"logical and", [&] { return IL1_Gen_Logical_And(t(DTYPE_SI32), t(DTYPE_SI32)); }, "GANDOR.AND[0,0]",
       DTYPE_SI32},
      {"logical or", [&] { return IL1_Gen_Logical_Or(t(DTYPE_SI32), t(DTYPE_SI32)); }, "GANDOR.OR[0,0]", DTYPE_SI32},
      {"gen assign", [&] { IL1_Gen_Assign(DTYPE_SI64, t(DTYPE_SI64), t(DTYPE_SI64)); return nullptr; }, "ASSIGN.SI64",
       DTYPE_NONE},
      {"copy", [&] { return IL1_Gen_Copy(DTYPE_F32, t(DTYPE_F32)); }, "ASSIGN.F32", DTYPE_F32},
      {"emit assign", [&] { return IL1_Emit_Assign(t(DTYPE_I8), t(DTYPE_I8))->oper->dest(); }, "ASSIGN.I8", DTYPE_I8},
      {"neg", [&] { IL1_Gen_Neg(t(DTYPE_SI64), t(DTYPE_SI64)); return nullptr; }, "NEG.SI64", DTYPE_NONE},
      {"eqt", [&] { IL1_Gen_Eqt(t(DTYPE_SI32), t(DTYPE_SI32), t(DTYPE_SI32), CMP_EQ); return nullptr; }, "EQT.EQ.SI32",
       DTYPE_NONE},
      {"rel", [&] { IL1_Gen_Rel(t(DTYPE_SI32), t(DTYPE_F32), t(DTYPE_F32), CMP_LT); return nullptr; }, "REL.LT.F32",
       DTYPE_NONE},
      {"andor", [&] { IL1_Gen_Andor(t(DTYPE_SI32), t(DTYPE_SI32), t(DTYPE_SI32), LOGIC_OR); return nullptr; },
       "GANDOR.OR[0,0]", DTYPE_NONE},
      {"bandor", [&] { IL1_Gen_Bandor(t(DTYPE_SI32), t(DTYPE_SI32), t(DTYPE_SI32), LOGIC_AND); return nullptr; },
       "GBANDOR.AND[0,0]", DTYPE_NONE},
      {"test nonzero", [&] { IL1_Gen_Test_Nonzero(t(DTYPE_SI8)); return nullptr; }, "CONV.SI32.SI8 IF_EQT.NE.SI32",
       DTYPE_NONE},
  };
  for (const auto& row : rows) {
    VALUE* result = row.build();
    // Types are compared by their text, so a failure shows names, and a missing result shows as
    // "null" and is not read through.
    if (row.result != DTYPE_NONE) EXPECT_EQ(result ? DTYPE_Text(result->dtype) : "null", DTYPE_Text(row.result))
        << row.what;
    EXPECT_EQ(described(IL1_Current_Bblock()), row.placed) << row.what;
    // Each row needs an empty block, or the next description would also list this row's
    // statements.
    IL1_New_Current_Bblock();
  }

  // The all-ones operand of a complement; the branch of a truth test leans to not taken.
  const struct {
    DTYPE type, ones;
    int64_t value;
  } complements[] = {{DTYPE_SI8, DTYPE_SI8, -1},          {DTYPE_P64, DTYPE_P64, -1},
                     {DTYPE_I8, DTYPE_I32, 0xFFFFFFFF},    {DTYPE_I32, DTYPE_I32, 0xFFFFFFFF},
                     {DTYPE_I64, DTYPE_I64, int64_t(-1)}};
  for (const auto& c : complements) {
    // The value is the first operand and the constant the second, so the constant is read from
    // index 1.
    const VALUE* ones = TEMP_Single_Def(IL1_Gen_Complement(temp(c.type)))->oper->operands()[1];
    EXPECT_EQ(ones->dtype, c.ones) << DTYPE_Text(c.type);
    EXPECT_TRUE(CONST_Is_Int(ones, c.value)) << DTYPE_Text(c.type);
  }
  EXPECT_FLOAT_EQ(IL1_Gen_Test_Nonzero(temp(DTYPE_SI32))->oper->probability(), 0.49f);
  // Integer quotients cannot be merged, as each division drops its remainder: 7 / (5 / 2) is 3,
  // while 7 * 2 / 5 is 2. Asking for it ends the process with code 1.
  EXPECT_EXIT(IL1_Gen_Div_Merged(DTYPE_SI32, {temp(DTYPE_SI32)}, produced(IL1_Gen_Div(DTYPE_SI32, temp(DTYPE_SI32), temp(DTYPE_SI32)))),
              testing::ExitedWithCode(1), "Unknown divide result type");
}

}  // namespace
