/*
 * Feeds hand-built front-end expression trees to IL1_Gen_Expression and checks the operations it
 * appends to the current basic block, the value it returns, or the flow graph it leaves. The
 * fixture opens a routine and a flow graph first, since generation writes into the block that is
 * current at that moment. Straight-line cases compare the block's operation names in order, while
 * cases that branch compare the whole graph. Several tests inspect the block's last statement
 * directly, which must happen before a new block is made current.
 */
#include "il1_fixture.h"

#include "../orx_settings/settings_fixture.h"
#include "const/const.h"

#include <cstring>

namespace {

// The default member initializers run when GoogleTest constructs the fixture, before SetUp, so x,
// y and p exist before the routine and its flow graph are begun.
class Expressions : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SYM_Begin_Routine(routine);
    IL1_Begin_Flow_Graph();
  }

  // The groups emitted since the last call, into the current block.
  static std::string emitted() {
    // The text has to be taken before the block is replaced. The fresh block then keeps the next
    // expression's outline free of earlier operations.
    std::string text = outline(IL1_Current_Bblock());
    IL1_New_Current_Bblock();
    return text;
  }

  kit::a_type* unsigned_int = integer(kit::ik_unsigned_int);
  kit::a_variable* x = variable(int_type(), "x");
  kit::a_variable* y = variable(int_type(), "y");
  kit::a_variable* p = variable(pointer_to(int_type()), "p");
};

TEST_F(Expressions, AddingZeroToAPointerKeepsItsValueButNotToAnArray) {
  // Only the load of p is left: the zero offset adds no operation.
  IL1_Gen_Expression(op(kit::eok_padd, p->type, ref(p), number(0)));
  EXPECT_EQ(emitted(), "SADDR STLOAD");
  kit::a_variable* a = variable(array_of(int_type(), 4), "a");
  // Here the address operation stays even at offset zero, so the result is not simply the array's
  // own SADDR value.
  IL1_Gen_Expression(op(kit::eok_padd, p->type, op(kit::eok_array_to_pointer, p->type, ref(a, true)), number(0)));
  EXPECT_EQ(emitted(), "SADDR ATADDR");
}

TEST_F(Expressions, AVariableDividedByItselfIsOneFromO2UnlessTheOptionSaysNo) {
  const struct {
    const char* options;
    bool folds;
  } cases[] = {{"-O2 t.c", true}, {"-O2 -fno-folding-self-division t.c", false}, {"-O0 t.c", false}};
  for (const auto& c : cases) {
    run_with(c.options, "qxc");
    VALUE* quotient = IL1_Gen_Expression(op(kit::eok_divide, int_type(), ref(x), ref(x)));
    // When folding applies, the result is the constant 1 and neither operand is even loaded, hence
    // the empty outline below. Otherwise both loads and the DIV remain.
    EXPECT_EQ(CONST_Is_Int(quotient, 1), c.folds) << c.options;
    EXPECT_EQ(emitted(), c.folds ? "" : "SADDR STLOAD SADDR STLOAD DIV") << c.options;
  }
  IL1_Gen_Expression(op(kit::eok_divide, int_type(), ref(x), ref(y)));
  EXPECT_EQ(emitted(), "SADDR STLOAD SADDR STLOAD DIV");
}

TEST_F(Expressions, ABitFieldIsReadWithItsDeclaredSignedness) {
  auto* enumeration = new_type(kit::tk_integer, 4);
  enumeration->integer.int_kind = kit::ik_unsigned_int;
  enumeration->integer.is_enum = true;
  const struct {
    kit::a_type* type;
    int bits;
    bool is_signed;
  } cases[] = {
      {int_type(), 1, true},  // a one-bit signed field holds 0 and -1
      {unsigned_int, 1, false},
      {enumeration, 3, false},  // an enumeration whose values are all unsigned
      {int_type(), 5, true},
  };
  for (const auto& c : cases) {
    kit::a_type* record = kit::builder::struct_type("s", {{"a", int_type()}, {"f", c.type}});
    kit::a_variable* s = variable(record, "s");
    IL1_Pack_Type(record);
    kit::a_field* field = kit::builder::field_named(record, "f");
    // The position is set by hand after packing, so that the field starts away from both a word
    // and a byte boundary.
    field->offset = 5;
    field->offset_bit_remainder = 2;
    field->bit_size = uint8_t(c.bits);
    field->is_bit_field = true;
    field->is_signed_bit_field = c.is_signed;
    kit::an_expr_node* selector = node(kit::enk_field, c.type);
    selector->field = field;
    IL1_Gen_Expression(op(kit::eok_dot_field, c.type, ref(s, true), selector));
    const OPER* extract = IL1_Current_Bblock()->last_stat->oper;
    ASSERT_TRUE(extract->is(OP_FIELD_EXT));
    EXPECT_EQ(extract->is_unsigned(), !c.is_signed) << c.bits;
    // Byte 5 is one byte into the word at byte 4, giving 8 bits, and the remainder adds 2, so the
    // field starts at bit 10. The widest case, 5 bits, ends at bit 14 and stays inside that word.
    EXPECT_EQ(extract->field_offset(), 8 + 2);  // byte 5 of the word at byte 4
    EXPECT_EQ(extract->field_width(), c.bits);
    IL1_New_Current_Bblock();
  }
}

TEST_F(Expressions, AnIncrementStoresOnceAndYieldsTheOldOrTheNewValue) {
  VALUE* old = IL1_Gen_Expression(op(kit::eok_post_incr, int_type(), ref(x, true)));
  const BBLOCK* block = IL1_Current_Bblock();
  // The second statement is the STLOAD, so the postfix form yields the value read before the GADD.
  // This is checked ahead of emitted(), which moves on to another block.
  EXPECT_EQ(old, block->first_stat->next->oper->dest());
  EXPECT_EQ(emitted(), "SADDR STLOAD GADD STSTORE");
  VALUE* updated = IL1_Gen_Expression(op(kit::eok_pre_decr, int_type(), ref(x, true)));
  // The prefix form yields the very value handed to the store, with no reload of x.
  EXPECT_EQ(updated, IL1_Current_Bblock()->last_stat->oper->src1());
}

TEST_F(Expressions, TheStoreOfAVariableArgumentIsVolatile) {
  kit::an_expr_node* read = op(kit::eok_va_arg, int_type(), ref(variable(pointer_to(int_type()), "ap"), true));
  IL1_Gen_Expression(op(kit::eok_assign, int_type(), ref(x, true), read));
  EXPECT_EQ(IL1_Current_Bblock()->last_stat->oper->volatility(), MEM_VOL);
  // A plain assignment to the same x is the contrast: the volatility comes from the va_arg on the
  // right, not from the target.
  IL1_Gen_Expression(op(kit::eok_assign, int_type(), ref(x, true), ref(y)));
  EXPECT_EQ(IL1_Current_Bblock()->last_stat->oper->volatility(), NV);
}

TEST_F(Expressions, ALogicalAndTestsTheRightSideOnlyWhenTheLeftHolds) {
  BBLOCK* entry = IL1_Current_Bblock();
  VALUE* result = IL1_Gen_Expression(op(kit::eok_land, int_type(), ref(x), ref(y)));
  EXPECT_EQ(result->dtype, DTYPE_SI32);
  // With x zero, control goes B0, B3, B4 and y is never loaded. With both nonzero it goes B0, B1,
  // B2, B4. B2 and B3 each assign the result before they meet.
  EXPECT_EQ(graph(),
            "B0: SADDR STLOAD IF_EQT -> B1 B3\n"  // left holds: test the right; else the result is 0
            "B1: SADDR STLOAD IF_EQT -> B2 B3\n"
            "B2: ASSIGN -> B4\n"
            "B3: ASSIGN -> B4\n"
            "B4:\n");
  EXPECT_EQ(entry->number, 0);
}

TEST_F(Expressions, ARightShiftOfAnUnsignedIntMasksItsCount) {
  kit::a_variable* u = variable(unsigned_int, "u");
  IL1_Gen_Expression(op(kit::eok_shiftr, unsigned_int, ref(u), ref(x)));
  // GBANDOR is the mask on the count. The signed shift below has the same loads but goes straight
  // to SHIFT.
  EXPECT_EQ(emitted(), "SADDR STLOAD SADDR STLOAD GBANDOR SHIFT");
  IL1_Gen_Expression(op(kit::eok_shiftr, int_type(), ref(y), ref(x)));
  EXPECT_EQ(emitted(), "SADDR STLOAD SADDR STLOAD SHIFT");
}

TEST_F(Expressions, CastsConvertOnlyWhereTheRepresentationChanges) {
  kit::a_type* long_type = integer(kit::ik_long);
  kit::a_type* bool_type = new_type(kit::tk_integer, 1);
  bool_type->integer.int_kind = kit::ik_unsigned_char;
  bool_type->integer.is_bool = true;
  const struct {
    kit::a_type* to;
    kit::a_variable* from;
    const char* expected;
  } cases[] = {
      {pointer_to(int_type()), variable(long_type, "l"), "SADDR STLOAD"},
      {integer(kit::ik_long_long), p, "SADDR STLOAD"},
      {long_type, x, "SADDR STLOAD CONV"},
      // A truth value is 0 or 1: 256 must not become 0.
      {bool_type, x, "SADDR STLOAD EQT CONV"},
  };
  for (const auto& c : cases) {
    // Conversions between a long and a pointer need only the load, whereas widening int to long
    // needs a CONV. For the truth value the comparison comes before the narrowing, because the low
    // byte of 256 is 0.
    IL1_Gen_Expression(op(kit::eok_cast, c.to, ref(c.from)));
    EXPECT_EQ(emitted(), c.expected);
  }
}

TEST_F(Expressions, TheImaginaryPartOfADoubleComplexLvalueIsEightBytesOn) {
  kit::a_type* complex_type = new_type(kit::tk_complex, 16);
  complex_type->float_kind = kit::fk_double;
  kit::an_expr_node* part = op(kit::eok_imag_part, new_type(kit::tk_float, 8), ref(variable(complex_type), true));
  // As an lvalue the part yields an address, so the last statement is the addition and not a load.
  // The 16-byte value holds two 8-byte doubles, which puts the imaginary one at offset 8.
  part->is_lvalue = true;
  IL1_Gen_Expression(part);
  const OPER* add = IL1_Current_Bblock()->last_stat->oper;
  ASSERT_TRUE(add->is(OP_GADD));
  EXPECT_TRUE(CONST_Is_Int(add->operands()[1], 8));
}

TEST_F(Expressions, ARecordThatACallReturnsIsReadWhereTheCallPutIt) {
  kit::a_type* record = kit::builder::struct_type("r", {{"a", int_type()}, {"b", int_type()}});
  IL1_Pack_Type(record);
  kit::a_routine* make = kit::builder::routine("make", kit::builder::routine_type(record, {}));
  kit::switch_il_region(scope->number);
  kit::set_current_routine_scope(scope);
  VALUE* value = IL1_Gen_Expression(kit::builder::call(make, {}));
  const OPER* call = stats_of(OP_CALL).front()->oper;
  const OPER* load = IL1_Current_Bblock()->last_stat->oper;
  ASSERT_TRUE(load->is(OP_STLOAD));
  // make takes no parameters, yet the call has a first argument: the address where the record is
  // put. The load must use that same value as its base.
  EXPECT_EQ(load->base(), call->arguments()[0]);
  EXPECT_EQ(value, load->dest());
}

TEST_F(Expressions, FloatingInequalityHoldsForANaN) {
  kit::a_type* double_type = kit::float_type_of_kind(kit::fk_double);
  kit::a_variable* d = variable(double_type, "d");
  // Comparing d with itself differs only for a NaN. An ordered NE would give 0 there, so an
  // equality test comes first and a second test takes its result as operand.
  IL1_Gen_Expression(op(kit::eok_ne, int_type(), ref(d), ref(d)));
  // The IL's NE is ordered: != is the negation of ==.
  const std::vector<STAT*> tests = stats_of(OP_EQT);
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_EQ(tests[0]->oper->comparison(), CMP_EQ);
  EXPECT_EQ(tests[1]->oper->src1(), tests[0]->oper->dest());
  IL1_New_Current_Bblock();
  // Integers have no unordered values, so a single NE is enough.
  IL1_Gen_Expression(op(kit::eok_ne, int_type(), ref(x), ref(y)));
  EXPECT_EQ(IL1_Current_Bblock()->last_stat->oper->comparison(), CMP_NE);
}

// Both arms store into one compiler-made variable, which the join reads.
TEST_F(Expressions, AConditionalJoinsItsArmsInOneVariable) {
  kit::a_type* double_type = kit::float_type_of_kind(kit::fk_double);
  VALUE* value = IL1_Gen_Expression(op(kit::eok_question, double_type, ref(x), ref(y), number(2)));
  // B1 is the join, and both arms lead to it. The int y needs an ILFLOAT before its store, while
  // the constant 2 reaches its store with no conversion operation.
  EXPECT_EQ(graph(),
            "B0: SADDR STLOAD IF_EQT -> B2 B3\n"
            "B1: SADDR STLOAD\n"
            "B2: SADDR STLOAD ILFLOAT SADDR STSTORE -> B1\n"
            "B3: SADDR STSTORE -> B1\n");
  const std::vector<STAT*> stores = stats_of(OP_STSTORE);
  ASSERT_EQ(stores.size(), 2u);
  const OPER* load = IL1_Current_Bblock()->last_stat->oper;
  EXPECT_EQ(value, load->dest());
  std::vector<const VAR*> joined;
  // The graph holds five SADDRs. The name filter drops those of x and y, leaving the ones for the
  // compiler-made variable.
  for (const STAT* address : stats_of(OP_SADDR))
    if (std::strstr(OPER_Address(address->oper).var->name, "__internal."))
      joined.push_back(OPER_Address(address->oper).var);
  // This has to be an ASSERT, because the next line indexes the first three elements.
  ASSERT_EQ(joined.size(), 3u) << "the two stores and the load";
  EXPECT_TRUE(joined[0] == joined[1] && joined[1] == joined[2]);
  EXPECT_EQ(value->dtype, DTYPE_F64);
}

TEST_F(Expressions, UnknownExpressionsStopTheCompilation) {
  // A death test runs its statement in a child process, so stopping the compilation there leaves
  // this fixture usable for the second check.
  EXPECT_DEATH(IL1_Gen_Expression(node(kit::an_expr_node_kind(5), int_type())), "Unknown expression.");
  EXPECT_DEATH(IL1_Gen_Expression(op(kit::eok_va_start_single_operand, int_type(), ref(x))),
               "Variable argument lists are not supported.");
}

}  // namespace
