// Expressions read from the tokens of a pragma: their types, their folding and the array sections of clauses.

#include "cfei/pragma_expression.h"

#include <utility>

#include "pragma_fixture.h"

namespace {

using namespace kit;
using namespace pragma_fixture;
namespace b = kit::builder;

// Declares an array of ten ints, a pointer, an int and a long at file scope for the scanned text
// to name. Whether sections are accepted is a setting that outlasts a test, so TearDown switches
// it off even when a test stops early.
class PragmaExpression : public PragmaTest {
 protected:
  void SetUp() override {
    PragmaTest::SetUp();
    a_scope* scope = il_header().primary_scope;
    a = b::variable(scope, "a", b::array_type(int_type(), 10));
    p = b::variable(scope, "p", make_pointer_type(int_type()));
    x = b::variable(scope, "x", int_type());
    l = b::variable(scope, "l", integer_type_of_kind(ik_long));
  }
  void TearDown() override { accept_array_sections(false); }

  // The expression that the text makes, and the numbers of what it reported; `rest` is the token after it.
  an_expr_node* scan(const char* text, std::string* reported = nullptr, std::string* rest = nullptr) {
    an_expr_node* result = nullptr;
    const std::string messages = stderr_of([&] {
      begin_rescan_of_tokens(tokens_of(text, 4), {4, 1});
      result = scan_expression_in_pragma();
      // Read before the rescan ends, while the current token is still the one at which the
      // expression stopped.
      if (rest) *rest = curr_token().text;
      end_rescan_of_pragma_tokens(true);
    });
    // Without `reported` the text must scan silently, so any output at all fails the test.
    if (reported)
      *reported = message_numbers(messages);
    else
      EXPECT_EQ(messages, "") << text;
    return result;
  }

  static a_type* int_type() { return integer_type_of_kind(ik_int); }
  // The value arrives as 64 unsigned bits and is read as signed: ~0 gives -1, while -1u, only 32
  // bits wide, stays 4294967295.
  static int64_t value_of(const an_expr_node* node) {
    uint64_t value = 0;
    EXPECT_TRUE(integer_constant_value(node, &value));
    return int64_t(value);
  }
  // lower, length and stride of a section.
  static void expect_section(const an_expr_node* node, int64_t lower, int64_t length, int64_t stride) {
    // The index of a section is a pair of nested nodes: the outer holds the lower bound and the
    // inner node, which holds length and stride. The ASSERTs guard the operand links followed
    // next; a failed one leaves this helper only, and the test goes on.
    ASSERT_EQ(node->operation.kind, eok_subscript);
    const an_expr_node* index = node->operation.operands->next;
    ASSERT_EQ(index->operation.kind, eok_array_section);
    const an_expr_node* rest = index->operation.operands->next;
    ASSERT_EQ(rest->operation.kind, eok_array_section);
    EXPECT_EQ(value_of(index->operation.operands), lower);
    EXPECT_EQ(value_of(rest->operation.operands), length);
    EXPECT_EQ(value_of(rest->operation.operands->next), stride);
    // The index has this type even when its parts were written as int constants.
    EXPECT_TRUE(f_identical_types(index->type, ptrdiff_type(), 0));
  }

  a_variable *a, *p, *x, *l;
};

TEST_F(PragmaExpression, OperandsTakeTheUsualArithmeticType) {
  an_expr_node* sum = scan("x + l");
  ASSERT_EQ(sum->kind, enk_operation);
  EXPECT_EQ(sum->operation.kind, eok_add);
  EXPECT_TRUE(f_identical_types(sum->type, integer_type_of_kind(ik_long), 0));
  EXPECT_EQ(sum->operation.operands->operation.kind, eok_cast) << "x is widened";
  EXPECT_EQ(sum->operation.operands->next->variable, l);

  // Division and remainder have equal rank and go from left to right: 10 / 4 = 2, 2 % 3 = 2, and 9
  // - 2 = 7.
  EXPECT_EQ(value_of(scan("(1 + 2) * 3 - 10 / 4 % 3")), 7);
  // Shift binds tightest and | loosest: 16 | (3 & 1) = 16 | 1 = 17.
  EXPECT_EQ(value_of(scan("1 << 4 | 3 & 1")), 17);
  EXPECT_EQ(value_of(scan("-2 < 1 && 3 >= 3")), 1);
  EXPECT_EQ(value_of(scan("0 ? 5 : ~0")), -1);
  // The same value gets two types: a decimal constant without a suffix goes from int to long, but
  // a hexadecimal one may become unsigned int.
  an_expr_node* big = scan("4294967295");
  EXPECT_TRUE(f_identical_types(big->type, integer_type_of_kind(ik_long), 0)) << "too big for int";
  EXPECT_TRUE(f_identical_types(scan("0xffffffff")->type, integer_type_of_kind(ik_unsigned_int), 0));
  EXPECT_EQ(value_of(scan("-1u")), 4294967295);
  EXPECT_EQ(scan("1 / 0")->kind, enk_operation) << "a division by zero is left to the program";

  // Values are read where C reads them; an lvalue mark says that a node stands for a place.
  an_expr_node* element = scan("*(p + x)");
  EXPECT_EQ(element->operation.kind, eok_indirect);
  EXPECT_FALSE(element->is_lvalue) << "the argument is read";
  an_expr_node* pointer = element->operation.operands;
  EXPECT_EQ(pointer->operation.kind, eok_padd);
  EXPECT_FALSE(pointer->operation.operands->is_lvalue || pointer->operation.operands->next->is_lvalue);
  EXPECT_FALSE(scan("x")->is_lvalue);
  an_expr_node* address = scan("&x");
  EXPECT_TRUE(address->operation.operands->is_lvalue) << "the operand of & is a place";
  an_expr_node* decayed = scan("a + 1");
  EXPECT_EQ(decayed->operation.kind, eok_padd);
  EXPECT_EQ(decayed->operation.operands->operation.kind, eok_array_to_pointer);
  EXPECT_EQ(scan("a")->kind, enk_variable) << "a list names the array itself";

  std::string rest;
  scan("x, a", nullptr, &rest);
  EXPECT_EQ(rest, ",") << "a list's comma ends the item";
}

TEST_F(PragmaExpression, TracingAboveLevelTwoShowsTheExpression) {
  // The old level is kept for restoring. At level 2 the check for silence is made by `scan`, which
  // rejects any output here.
  const int level = std::exchange(debug_state().level, 2);
  EXPECT_EQ(value_of(scan("1 + 2")), 3) << "level 2 is quiet";
  debug_state().level = 3;
  an_expr_node* sum = nullptr;
  // The rescan is written out because `scan` either rejects output or reduces it to message
  // numbers, and the raw text is needed.
  const std::string shown = stderr_of([&] {
    begin_rescan_of_tokens(tokens_of("x + 1", 4), {4, 1});
    sum = scan_expression_in_pragma();
    end_rescan_of_pragma_tokens(true);
  });
  debug_state().level = level;
  EXPECT_EQ(sum->operation.kind, eok_add);
  EXPECT_NE(shown.find("variable x"), std::string::npos) << shown;
}

TEST_F(PragmaExpression, ErrorsGiveAnErrorNode) {
  const struct {
    const char* text;
    const char* messages;
  } failures[] = {{"x +", "29"}, {"y", "20"}, {"(x", "18"}, {")", "29"}, {"x[1]", "3181"}};
  for (const auto& failure : failures) {
    std::string reported;
    EXPECT_EQ(scan(failure.text, &reported)->kind, enk_error) << failure.text;
    // The whole list of numbers is compared, so a follow-up message after the first would fail the
    // case.
    EXPECT_EQ(reported, failure.messages) << failure.text;
  }
}

TEST_F(PragmaExpression, ArraySections) {
  accept_array_sections(true);
  expect_section(scan("a[1:3]"), 1, 3, 1);
  // Parts left out take defaults: lower bound 0, stride 1, and as length the rest of the array, so
  // a[2:] has 10 - 2 = 8.
  expect_section(scan("a[:]"), 0, 10, 1);
  expect_section(scan("a[2:]"), 2, 8, 1);
  // A default length counts the elements taken, 10 / 2 = 5 with stride 2. A written length is
  // kept, as the 4 in the next case.
  expect_section(scan("a[::2]"), 0, 5, 1 * 2);
  expect_section(scan("a[1:4:3]"), 1, 4, 3);
  an_expr_node* section = scan("a[2:]");
  // The section has the type of one element, and its base is the array variable itself, with no
  // conversion to a pointer.
  EXPECT_TRUE(f_identical_types(section->type, int_type(), 0));
  EXPECT_EQ(section->operation.operands->variable, a);

  an_expr_node* plain = scan("p[x]");
  EXPECT_EQ(plain->operation.kind, eok_subscript);
  EXPECT_EQ(plain->operation.operands->next->variable, x) << "an ordinary subscript";

  // The length left out in p[1:] cannot be filled in as for a[2:], because a pointer's type does
  // not tell how many elements follow.
  const struct {
    const char* text;
    const char* messages;
  } failures[] = {{"x[1:2]", "3181"}, {"a[]", "29"},   {"a[1;2]", "29"},
                  {"p[1:]", "29"},    {"a[1:2", "29"}, {"a[1:2:3", "17"}};
  for (const auto& failure : failures) {
    std::string reported;
    EXPECT_EQ(scan(failure.text, &reported)->kind, enk_error) << failure.text;
    EXPECT_EQ(reported, failure.messages) << failure.text;
  }
}

// A pragma's expression is scanned with a fresh state, whatever the scanner was doing around it, and the state comes
// back afterwards; the end of the expression and the reach of a section are kept.
TEST_F(PragmaExpression, ScanningStateAndExtent) {
  accept_array_sections(true);
  push_expression_context(false);
  std::string reported;
  EXPECT_EQ(scan("x +", &reported)->kind, enk_error);
  EXPECT_EQ(reported, "29") << "the pragma's own context reports a missing expression";
  EXPECT_FALSE(expression_errors_allowed()) << "the statement's context is back";
  pop_expression_context();

  std::string rest;
  an_expr_node* section = scan("a[1:3] , x", nullptr, &rest);
  EXPECT_EQ(rest, ",");
  EXPECT_EQ(section->position.column, 10) << "from the base";
  EXPECT_EQ(section->end_position.column, 16) << "to just after the ]";
  EXPECT_EQ(end_of_last_expression().column, 16);
  scan("x + 12");
  // Again six characters from column 10, so the same 16 is expected; the seq checked next is the
  // line given to the tokens in `scan`.
  EXPECT_EQ(end_of_last_expression().column, 16) << "after the 12";
  EXPECT_EQ(end_of_last_expression().seq, 4u);
}

}  // namespace
