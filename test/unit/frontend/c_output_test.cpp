/*
 * Builds small translation units in the IL by hand, writes them out as C and checks the text for
 * exact fragments, and in several tests by running a compiler over it. The fixture's SetUp makes
 * one routine with a for loop and a while loop, and keeps pointers to them so that a test can set
 * directives or flags. Those changes must come before the call that writes the unit, because the
 * text shows the IL as it is at that moment. The declarator test builds a unit of its own, and the
 * file name test needs no IL.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cfei/c_gen_be.h"
#include "directive/statement_directives.h"
#include "front_end_fixture.h"
#include "kit/builder.h"
#include "kit/c_output.h"

using namespace kit;
using namespace kit::builder;

namespace {

a_type* int_type() { return integer_type_of_kind(ik_int); }

// Goes through a temporary file because the generator writes to a FILE*. It can be called more
// than once in a test; each call writes the whole unit again from the current IL header.
std::string c_output_of_unit() {
  FILE* file = tmpfile();
  generate_C_output_file(file, il_header());
  fflush(file);
  // The same stream is read back, and writing has left its position at the end. Without this the
  // loop below would meet EOF at once and the text would be empty.
  rewind(file);
  std::string text;
  // An int holds the result so that EOF stays distinct from a byte of value 0xff.
  for (int c; (c = fgetc(file)) != EOF;) text += char(c);
  fclose(file);
  return text;
}

// Whether the host's compiler accepts the text as C.
testing::AssertionResult compiles(const std::string& text) {
  // The name is fixed, so each call overwrites the text of the one before.
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "c_output_test.opt.c";
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before the compiler opens it.
  std::ofstream(path) << text;
  const std::string command = "clang-14 -fsyntax-only -Wno-unknown-pragmas -x c " + path.string() + " 2>&1";
  std::string messages;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) messages += buffer;
    // The exit status decides, so warnings alone still pass. A pipe that can't be opened and a
    // nonzero status both fall through to the failure, which shows the messages and the whole
    // text.
    if (pclose(pipe) == 0) return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << messages << "\nin\n" << text;
}

// int total[4] = {1, 2}; struct pair { int a; int b; } point;
// int sum(int n) { int s = 0; for (i = 0; i < n; i++) s += i; while (s > 9) s--; top: if (s) goto top; return s; }
struct fixture : testing::Test {
  a_routine* sum;
  a_statement* counted;
  a_statement* plain;

  void SetUp() override {
    // The options are set before the front end starts. The unroll test depends on the -O2 given
    // here.
    run_with("-O2 -mvector");
    start_front_end();
    begin_translation_unit();
    add_source_lines(add_source_file("dir/t.c", "/src/dir/t.c", false), 1, 40);
    create_default_directive_set();
    CFEI_Install_C_Output_Hooks();
    a_scope* file_scope = il_header().primary_scope;

    a_variable* total = variable(file_scope, "total", array_type(int_type(), 4));
    total->init_kind = initk_static;
    // An aggregate holds its elements as a list linked through next. Only two are given for an
    // array of four, and the expected text is {1, 2} as well, which leaves the last two to C's
    // zero initialization.
    a_constant* aggregate = il_new<a_constant>();
    aggregate->kind = ck_aggregate;
    aggregate->type = total->type;
    aggregate->first_constant = integer(int_type(), 1)->constant;
    aggregate->first_constant->next = integer(int_type(), 2)->constant;
    total->initializer = aggregate;
    variable(file_scope, "point", struct_type("pair", {{"a", int_type()}, {"b", int_type()}}));

    sum = routine("sum", routine_type(int_type(), {int_type()}));
    a_variable* n = parameter(sum, "n", int_type());
    a_variable* s = variable(sum->assoc_scope, "s", int_type());
    a_variable* i = variable(sum->assoc_scope, "i", int_type());
    s->vreg = true;
    a_label* top = label(sum, "top");
    counted =
        for_statement(expr_statement(assign(use(i), integer(int_type(), 0))),
                      operation(eok_lt, int_type(), {use(i), use(n)}), operation(eok_post_incr, int_type(), {use(i)}),
                      expr_statement(operation(eok_add_assign, int_type(), {use(s), use(i)})));
    plain = while_statement(operation(eok_gt, int_type(), {use(s), integer(int_type(), 9)}),
                            expr_statement(operation(eok_post_decr, int_type(), {use(s)})));
    // Both loops get a record with no directive set by the user, so a test can assign to its
    // fields directly.
    counted->directives = new_statement_directive_set();
    plain->directives = new_statement_directive_set();
    // The statements are appended in the order in which they should appear. The for loop must stay
    // ahead of the while loop, because one test searches the text from the while loop on.
    for (a_statement* statement :
         {expr_statement(assign(use(s), integer(int_type(), 0))), counted, plain, label_statement(top),
          if_statement(use(s), goto_statement(top)), return_statement(use(s))})
      append(body(sum), statement);
  }
};

TEST_F(fixture, TheUnitComesOutAsCThatCompiles) {
  const std::string text = c_output_of_unit();
  EXPECT_TRUE(contains(text, "/* Translated by ORX C/C++ compiler ("));
  EXPECT_TRUE(contains(text, "/* Translated by OPP dummy version. */\n"));
  EXPECT_TRUE(contains(text, "int total[4] = {1, 2};"));
  EXPECT_TRUE(contains(text, "\n#pragma _ORX vreg(s)\n"));
  EXPECT_TRUE(compiles(text));
}

TEST_F(fixture, OnlyALoopWithDirectivesOfItsOwnGetsLines) {
  // Written once before the directives are set, to show that the lines checked below come from
  // them.
  EXPECT_FALSE(contains(c_output_of_unit(), "#pragma _ORX novector"));
  counted->directives->vector = OFF_BY_DIRECTIVE;
  counted->directives->move = MOVE_UNSAFE_BY_DIRECTIVE;
  const std::string text = c_output_of_unit();
  // The vector field was set first, yet move_unsafe is expected first: the order of the lines does
  // not follow the order of the assignments.
  EXPECT_TRUE(contains(text, "#pragma _ORX move_unsafe\n#pragma _ORX novector\n"));
  // The search starts at the while loop and runs to the end of the text, so the lines of the for
  // loop before it don't count.
  EXPECT_EQ(text.find("#pragma _ORX", text.find("while (")), std::string::npos) << "the while loop has none";
  EXPECT_TRUE(compiles(text));
}

TEST_F(fixture, UnrollWritesItsFactorAgainstTheDefault) {
  // -O2 unrolls by the options, so the default factor is "any".
  counted->directives->unroll = 4;
  // Zero is a factor to be written like any other, not a sign that nothing was set.
  plain->directives->unroll = 0;
  const std::string text = c_output_of_unit();
  EXPECT_TRUE(contains(text, "#pragma _ORX unroll(4)\n"));
  EXPECT_TRUE(contains(text, "#pragma _ORX unroll(0)\n"));
}

// The register lines cover a scope's nonstatic variables too.
TEST_F(fixture, RegisterLinesCoverBothVariableListsOfAScope) {
  // Made by hand and linked straight into nonstatic_variables, so q gets its line only if that
  // list is read as well as the one that holds s.
  a_variable* packed = il_new<a_variable>();
  packed->name = "q";
  packed->type = int_type();
  packed->pvreg = true;
  sum->assoc_scope->nonstatic_variables = packed;
  const std::string text = c_output_of_unit();
  EXPECT_TRUE(contains(text, "\n#pragma _ORX vreg(s)\n#pragma _ORX pvreg(q)\n")) << text;
}

TEST_F(fixture, StatementFlagsStandBetweenEmptyLines) {
  // This flag belongs to the statement and not to its directive record.
  counted->noinline = true;
  EXPECT_TRUE(contains(c_output_of_unit(), "\n\n#pragma _ORX noinline\n\n"));
}

TEST(COutputFile, IsNamedAfterThePrimarySourceInTheCurrentDirectory) {
  // The directory is dropped and only the last suffix is replaced: dir/a.b.c loses dir/ and .c,
  // which gives a.b.opt.c. A name without a suffix just gets the new one appended.
  EXPECT_EQ(c_output_file_name_for("src/loop.c", ".opt.c"), "loop.opt.c");
  EXPECT_EQ(c_output_file_name_for("dir/a.b.c", ".opt.c"), "a.b.opt.c");
  EXPECT_EQ(c_output_file_name_for("noext", ".opt.c"), "noext.opt.c");
}

}  // namespace

namespace {

// The length counts every byte of the array, including zero bytes and the terminator, and also
// becomes the array's bound.
a_constant* string_constant(const char* text, size_t length) {
  a_constant* constant = il_new<a_constant>();
  constant->kind = ck_string;
  constant->type = array_type(integer_type_of_kind(ik_char), length);
  constant->string.value = il_string(std::string(text, length).c_str());
  constant->string.length = length;
  constant->string.char_size = 1;
  return constant;
}

// The node takes its type from the constant, so that must be set before the call.
an_expr_node* constant_node(a_constant* constant) {
  an_expr_node* node = il_new<an_expr_node>();
  node->kind = enk_constant;
  node->type = constant->type;
  node->constant = constant;
  return node;
}

// Declarators that nest, a union, a string with every kind of byte, a float, a switch, a do-while, a static local and
// two locals of one name in different blocks.
TEST(COutputOfDeclarators, CompileAsC) {
  // This test doesn't use the fixture, so it goes through the same steps of starting the front end
  // itself.
  run_with("-O0");
  start_front_end();
  begin_translation_unit();
  add_source_lines(add_source_file("d.c", "/src/d.c", false), 1, 40);
  create_default_directive_set();
  CFEI_Install_C_Output_Hooks();
  a_scope* file_scope = il_header().primary_scope;
  a_type* int_t = integer_type_of_kind(ik_int);
  a_type* char_t = integer_type_of_kind(ik_char);
  a_type* double_t = float_type_of_kind(fk_double);

  // The array of these pointers needs its name and bound inside the parentheses, as in int
  // (*table[2])(int, char *).
  a_type* callback = make_pointer_type(routine_type(int_t, {int_t, make_pointer_type(char_t)}));
  // A pointer to an array of three ints. Without parentheses around *matrix the text would declare
  // an array of three pointers.
  a_type* rows = make_pointer_type(array_type(int_t, 3));
  a_type* node = struct_type("node", {{"value", double_t}, {"next", int_t}});
  variable(file_scope, "table", array_type(callback, 2));
  variable(file_scope, "matrix", rows);
  variable(file_scope, "nodes", array_type(node, 4), sc_static);
  variable(file_scope, "limit", qualified_type(int_t, tq_const | tq_volatile), sc_extern);
  a_variable* text = variable(file_scope, "text", array_type(char_t, 7));
  text->init_kind = initk_static;
  // Seven bytes: a, a quote, a backslash, a question mark, the alert, the written zero and the
  // literal's own terminator. The expected text spells out the first six and leaves the seventh to
  // C.
  text->initializer = string_constant("a\"\\?\a\0", 7);

  a_routine* f = routine("f", routine_type(int_t, {int_t}));
  a_variable* n = parameter(f, "n", int_t);
  a_variable* x = variable(f->assoc_scope, "x", double_t);
  a_variable* count = variable(f->assoc_scope, "count", int_t, sc_static);
  // The scope is linked to its parent in both directions and then handed to the switch body's
  // block, so the second x belongs to that block.
  a_scope* inner = il_new<a_scope>();
  inner->kind = sck_block;
  inner->parent = f->assoc_scope;
  f->assoc_scope->nested_scopes = inner;
  a_variable* shadow = variable(inner, "x", int_t);

  a_constant* half = il_new<a_constant>();
  half->kind = ck_float;
  half->type = double_t;
  half->float_value.low = 0x3fe0000000000000;  // 0.5
  a_statement* cases = statement(stmk_switch, use(n));
  a_switch_case_entry* one = il_new<a_switch_case_entry>();
  one->case_value = integer(int_t, 1)->constant;
  a_statement* case_one = statement(stmk_switch_case);
  case_one->case_entry = one;
  // No case_entry is set here, which is what tells this label from case_one.
  a_statement* otherwise = statement(stmk_switch_case);
  cases->switch_stmt.body = block({case_one, expr_statement(assign(use(shadow), use(n))), otherwise,
                                   expr_statement(operation(eok_post_incr, int_t, {use(count)}))},
                                  inner);
  for (a_statement* statement : {expr_statement(assign(use(x), constant_node(half))), cases,
                                 do_while_statement(expr_statement(operation(eok_post_decr, int_t, {use(n)})),
                                                    operation(eok_gt, int_t, {use(n), integer(int_t, 0)})),
                                 return_statement(operation(eok_cast, int_t, {use(x)}))})
    append(body(f), statement);

  const std::string text_out = c_output_of_unit();
  EXPECT_TRUE(contains(text_out, "int (*table[2])(int, char *);"));
  EXPECT_TRUE(contains(text_out, "int (*matrix)[3];"));
  EXPECT_TRUE(contains(text_out, "extern const volatile int limit;"));
  EXPECT_TRUE(contains(text_out, "char text[7] = \"a\\\"\\\\?\\a\\000\";"));
  // Hexadecimal notation gives the value exactly: 0x1p-1 is 1 times 2 to the power -1, or 0.5.
  EXPECT_TRUE(contains(text_out, "(x = (0x1p-1));"));
  EXPECT_TRUE(contains(text_out, "int x_2;")) << "the inner x may not hide the outer one";
  EXPECT_TRUE(compiles(text_out));
}

}  // namespace
