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

std::string c_output_of_unit() {
  FILE* file = tmpfile();
  generate_c_output_file(file, il_header());
  fflush(file);
  rewind(file);
  std::string text;
  for (int c; (c = fgetc(file)) != EOF;) text += char(c);
  fclose(file);
  return text;
}

// Whether the host's compiler accepts the text as C.
testing::AssertionResult compiles(const std::string& text) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "c_output_test.opt.c";
  std::ofstream(path) << text;
  const std::string command = "clang-14 -fsyntax-only -Wno-unknown-pragmas -x c " + path.string() + " 2>&1";
  std::string messages;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) messages += buffer;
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
    run_with("-O2 -mvector");
    start_front_end();
    begin_translation_unit();
    add_source_lines(add_source_file("dir/t.c", "/src/dir/t.c", false), 1, 40);
    create_default_directive_set();
    CFEI_Install_C_Output_Hooks();
    a_scope* file_scope = il_header().primary_scope;

    a_variable* total = variable(file_scope, "total", array_type(int_type(), 4));
    total->init_kind = initk_static;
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
    counted = for_statement(expr_statement(assign(use(i), integer(int_type(), 0))),
                            operation(eok_lt, int_type(), {use(i), use(n)}),
                            operation(eok_post_incr, int_type(), {use(i)}),
                            expr_statement(operation(eok_add_assign, int_type(), {use(s), use(i)})));
    plain = while_statement(operation(eok_gt, int_type(), {use(s), integer(int_type(), 9)}),
                            expr_statement(operation(eok_post_decr, int_type(), {use(s)})));
    counted->directives = new_statement_directive_set();
    plain->directives = new_statement_directive_set();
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
  EXPECT_FALSE(contains(c_output_of_unit(), "#pragma _ORX novector"));
  counted->directives->vector = OFF_BY_DIRECTIVE;
  counted->directives->move = MOVE_UNSAFE_BY_DIRECTIVE;
  const std::string text = c_output_of_unit();
  EXPECT_TRUE(contains(text, "#pragma _ORX move_unsafe\n#pragma _ORX novector\n"));
  EXPECT_EQ(text.find("#pragma _ORX", text.find("while (")), std::string::npos) << "the while loop has none";
  EXPECT_TRUE(compiles(text));
}

TEST_F(fixture, UnrollWritesItsFactorAgainstTheDefault) {
  // -O2 unrolls by the options, so the default factor is "any".
  counted->directives->unroll = 4;
  plain->directives->unroll = 0;
  const std::string text = c_output_of_unit();
  EXPECT_TRUE(contains(text, "#pragma _ORX unroll(4)\n"));
  EXPECT_TRUE(contains(text, "#pragma _ORX unroll(0)\n"));
}

TEST_F(fixture, StatementFlagsStandBetweenEmptyLines) {
  counted->noinline = true;
  EXPECT_TRUE(contains(c_output_of_unit(), "\n\n#pragma _ORX noinline\n\n"));
}

TEST(COutputFile, IsNamedAfterThePrimarySourceInTheCurrentDirectory) {
  EXPECT_EQ(c_output_file_name_for("src/loop.c", ".opt.c"), "loop.opt.c");
  EXPECT_EQ(c_output_file_name_for("dir/a.b.c", ".opt.c"), "a.b.opt.c");
  EXPECT_EQ(c_output_file_name_for("noext", ".opt.c"), "noext.opt.c");
}

}  // namespace
