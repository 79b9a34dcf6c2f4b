/*
 * Checks what the program asks of the front end: source positions, routine symbol names, whether
 * the IL stays unlowered, which routines a report skips, the IL display and demangled names. The
 * fixture begins each of its tests with a new unit at -O0 and two source files. Tests then change
 * records, settings and switches step by step, so later expectations build on earlier ones. The
 * switches outlive a test, which is why those that alter them assign the defaults back.
 */
#include "cfei/front_end_services.h"
#include "cfei/il_display.h"
#include "cfei/il_output.h"
#include "directive/statement_directives.h"
#include "front_end_fixture.h"
#include "kit/builder.h"
#include "kit/startup.h"

using namespace kit;
using namespace kit::builder;

namespace {

struct services : testing::Test {
  void SetUp() override {
    run_with("-O0");
    start_front_end();
    begin_translation_unit();
    add_source_lines(add_source_file("dir/t.c", "/src/dir/t.c", false), 1, 10);
    add_source_lines(add_source_file("inc/t.h", "/src/inc/t.h", false), 1, 5);
  }
};

TEST_F(services, PositionsBecomeFilesAndLines) {
  // The outputs start with values that no lookup should give, so an output left unwritten shows
  // up.
  const char *name = "x", *full = "x";
  uint32_t line = 9;
  CFEI_Get_Source_File_And_Line(12, &name, &full, &line);
  EXPECT_STREQ(name, "inc/t.h");
  EXPECT_STREQ(full, "/src/inc/t.h");
  EXPECT_EQ(line, 2u);
  for (uint32_t unplaced : {0u, 99u}) {
    CFEI_Get_Source_File_And_Line(unplaced, &name, &full, &line);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(full, "");
    EXPECT_EQ(line, 0u);
  }
  int number = -1;
  CFEI_Get_Source_Position(3, &name, &full, &number, &line);
  EXPECT_STREQ(name, "dir/t.c");
  EXPECT_EQ(number, 1);
  EXPECT_EQ(line, 3u);
  name = "kept";
  CFEI_Get_Source_Position(0, &name, &full, &number, &line);
  EXPECT_STREQ(name, "kept") << "position 0 writes only the number and the line";
  EXPECT_EQ(number, 0);
}

TEST_F(services, ARoutineIsDeclaredUnderItsLabelItsNameOrAMadeName) {
  a_routine* named = routine("f", routine_type(void_type(), {}));
  EXPECT_STREQ(CFEI_Routine_Symbol_Name(named), "f");
  // A label in the supplement takes precedence over the routine's name.
  named->supplement = il_new<a_routine_supplement>();
  named->supplement->asm_name = "f_label";
  EXPECT_STREQ(CFEI_Routine_Symbol_Name(named), "f_label");
  a_routine* unnamed = routine("g", routine_type(void_type(), {}));
  // Without a name, one is made from the source's last component with its dot replaced, dir/t.c
  // giving _t_c, followed by the number of the routine's scope. A null routine has no scope and
  // gets the first part alone.
  unnamed->name = nullptr;
  EXPECT_EQ(CFEI_Routine_Symbol_Name(unnamed), "_t_c_" + std::to_string(unnamed->assoc_scope->number));
  EXPECT_EQ(CFEI_Routine_Symbol_Name(nullptr), std::string("_t_c"));
}

TEST_F(services, TheIlStaysUnloweredForAnIlFileOrWhenTheFrontEndStopsEarly) {
  EXPECT_FALSE(CFEI_IL_Left_Unlowered());
  P1OPT_output_il_file = true;
  EXPECT_TRUE(CFEI_IL_Left_Unlowered());
  P1OPT_output_il_file = false;
  // Each switch is set alone, and the defaults are restored between rounds, so one cannot hide the
  // effect of the other.
  for (bool FrontEndSwitches::*stop : {&FrontEndSwitches::no_il_lowering, &FrontEndSwitches::no_code_gen}) {
    front_end_switches().*stop = true;
    EXPECT_TRUE(CFEI_IL_Left_Unlowered());
    front_end_switches() = {};
  }
}

TEST_F(services, TheReportsLeaveOutRoutinesThatAreNotCompiled) {
  a_routine* f = routine("f", routine_type(void_type(), {}));
  EXPECT_TRUE(CFEI_Skip_Routine_Report(nullptr));
  EXPECT_FALSE(CFEI_Skip_Routine_Report(f));
  // The flags pile up on one routine, and each reverses the answer before it: inline skips,
  // referenced reports, always_inline skips again, and a failed inlining reports, since the body
  // is then still wanted.
  f->is_inline = true;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(f)) << "an inline routine that nothing refers to";
  f->referenced = true;
  EXPECT_FALSE(CFEI_Skip_Routine_Report(f));
  f->always_inline = true;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(f));
  f->inlining_failed = true;
  EXPECT_FALSE(CFEI_Skip_Routine_Report(f));

  run_with("-O2");
  a_routine* g = routine("g", routine_type(void_type(), {}));
  g->defined = g->needed = false;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(g)) << "not needed, above -O0";
  g->needed = true;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(g)) << "needed, but nothing asks for its definition";
  g->definition_needed = true;
  EXPECT_FALSE(CFEI_Skip_Routine_Report(g));
  g->needed = false;
  g->defined = true;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(g)) << "defined, but not needed, above -O0";
  g->needed = true;
  g->is_prototype_instantiation = true;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(g));

  // A front end that keeps what nothing needs has every such routine reported, at any level.
  a_routine* h = routine("h", routine_type(void_type(), {}));
  h->defined = false;
  h->is_inline = true;
  EXPECT_TRUE(CFEI_Skip_Routine_Report(h));
  front_end_switches().remove_unneeded_entities = false;
  EXPECT_FALSE(CFEI_Skip_Routine_Report(h));
  front_end_switches() = {};
}

TEST_F(services, TheDisplayShowsTheProgramsRecordsBesideTheKits) {
  run_with("-O2 -mvector");
  // The hooks and the default directive set must be in place before the display, which prints the
  // file-scope set and compares the loops' sets with it.
  CFEI_Install_Display_Hooks();
  create_default_directive_set();
  a_routine* f = routine("f", routine_type(void_type(), {}));
  a_variable* v = variable(f->assoc_scope, "v", integer_type_of_kind(ik_int));
  v->vreg = true;
  v->pointer_to_scalar = v->set_by_va_arg = true;
  a_statement* own = while_statement(use(v), statement(stmk_empty));
  own->directives = new_statement_directive_set();
  // One loop departs from the default and prints novector; the other keeps it and prints only a
  // reference to the file-scope set.
  own->directives->vector = OFF_BY_DIRECTIVE;
  a_statement* plain = while_statement(use(v), statement(stmk_empty));
  plain->directives = new_statement_directive_set();
  plain->noinline = true;
  append(body(f), own);
  append(body(f), plain);

  const std::string text = stdout_of(CFEI_Display_IL);
  EXPECT_EQ(text.rfind("Display of IL produced by the compilation of \"dir/t.c\"\n", 0), 0u);
  EXPECT_TRUE(contains(text, "file-scope orx-directive@"));
  EXPECT_TRUE(contains(text, display_line("pointer_to_scalar", "TRUE") + display_line("set_by_va_arg", "TRUE") +
                                 display_line("vreg", "TRUE")));
  EXPECT_TRUE(contains(text, display_line("noinline", "TRUE")));
  EXPECT_TRUE(contains(text, display_line("novector", "TRUE")));
  EXPECT_TRUE(contains(text, "Same as default. See file-scope orx-directive@"));
  // Cutting at 25 characters leaves just the padded label of next, as the address after it varies.
  EXPECT_TRUE(
      contains(text, display_line("kind", "stmk_while") + display_line("next", "func-scope statement@").substr(0, 25)));
}

}  // namespace

namespace {

TEST(Demangling, KeepsTheSuffixAndNeverWritesIntoTheName) {
  char name[] = "_Z3foov$1";
  EXPECT_STREQ(CFEI_Demangle_Name(name), "foo()$1");
  EXPECT_STREQ(name, "_Z3foov$1");
  // EXPECT_EQ on these pointers compares addresses, so the argument itself must come back.
  // _Z9short announces nine characters but has five, and cannot be demangled.
  for (const char* unchanged : {"main", "foo", "_Z9short"}) EXPECT_EQ(CFEI_Demangle_Name(unchanged), unchanged);
  EXPECT_EQ(CFEI_Demangle_Name(nullptr), nullptr);

  const std::string long_suffix = "_Z3foov$" + std::string(4095, 'x');
  EXPECT_EQ(CFEI_Demangle_Name(long_suffix.c_str()), long_suffix.c_str()) << "a suffix of 4096 bytes";
  // A name whose readable form fills the buffer but for its suffix.
  std::string nested = "_Z1f";
  while (strlen(CFEI_Demangle_Name(nested.c_str())) < 14981) nested += "PFvvE";
  // The growth loop would also end on a long name returned as it was, so the test first makes sure
  // that this one is still demangled.
  ASSERT_NE(CFEI_Demangle_Name(nested.c_str()), nested.c_str());
  ASSERT_LT(strlen(CFEI_Demangle_Name(nested.c_str())), 15000u);
  // The suffix has 20 characters with its dollar sign, so the result would need at least 14981 +
  // 20 = 15001, and the name is returned unchanged.
  nested += "$" + std::string(19, 's');
  EXPECT_EQ(CFEI_Demangle_Name(nested.c_str()), nested.c_str());
}

}  // namespace
