/*
 * Checks the exact text that the front end writes to standard output for macro definitions,
 * removals and the command-line marker. Each test sets options with run_with, then turns on the
 * output settings one after another and compares what the same calls write before and after. The
 * macros are filled in by hand and handed straight to the reporting calls.
 */
#include "cfei/macro.h"
#include "front_end_fixture.h"

namespace {

// Null `parameters` make a macro without a parameter list, as ONE below; a null `body` as well
// makes one that is not reported.
kit::a_macro macro(const char* name, const char* parameters, const char* body) {
  kit::a_macro m{};
  m.name = name;
  m.parameters = parameters;
  m.body = body;
  return m;
}

std::string reported(const kit::a_macro& m) {
  return stdout_of([&] { print_defined_macro(&m); });
}

TEST(MacroReport, DefinitionsCarryTheirTextOnlyWhenAsked) {
  run_with("-O0");
  P1OPT_output_defined_macros = true;
  const kit::a_macro max = macro("MAX", "(a, b)", "((a)>(b)?(a):(b))");
  EXPECT_EQ(reported(max), "#define MAX\n");

  P1OPT_output_macro_definitions = true;
  // Blanks go from the parameter list, so (a, b) becomes (a,b), but the body is written as it
  // stands.
  EXPECT_EQ(reported(max), "#define MAX(a,b) ((a)>(b)?(a):(b))\n");
  EXPECT_EQ(reported(macro("STR", "(x)", "#x")), "#define STR(x) #x\n");
  EXPECT_EQ(reported(macro("CAT", "(a,b)", "a##b")), "#define CAT(a,b) a##b\n");
  EXPECT_EQ(reported(macro("LOG", "(fmt, ...)", "f(fmt, __VA_ARGS__)")), "#define LOG(fmt,...) f(fmt, __VA_ARGS__)\n");
  EXPECT_EQ(reported(macro("ONE", nullptr, "1")), "#define ONE 1\n");
  // The front end computes the value of __LINE__ and its kind, so there is no text to report.
  EXPECT_EQ(reported(macro("__LINE__", nullptr, nullptr)), "");
}

TEST(MacroReport, RemovalsAndMarkersNeedTheSetting) {
  run_with("-O0");
  const auto report = [] {
    return stdout_of([] {
      CFEI_Report_Command_Line_Marker();
      CFEI_Report_Undef("NOT_DEFINED");
      CFEI_Report_Undef(nullptr);
    });
  };
  EXPECT_EQ(report(), "");
  P1OPT_output_defined_macros = true;
  // Three calls give two lines, since a null name reports nothing.
  EXPECT_EQ(report(), "#line 1 \"<command-line>\"\n#undef NOT_DEFINED\n");

  // The short markers of K&R C and of old-style preprocessing.
  for (bool kernighan_ritchie : {true, false}) {
    kit::a_preprocessing_output_mode& mode = kit::preprocessing_output_mode();
    // Clears the flag of the previous round, so that each mode is tested alone.
    mode = {};
    (kernighan_ritchie ? mode.old_c : mode.old_style_preprocessing) = true;
    EXPECT_EQ(report(), "# 1 \"<command-line>\"\n#undef NOT_DEFINED\n");
  }
  // The mode outlasts the test, so it is put back to its default.
  kit::preprocessing_output_mode() = {};
}

}  // namespace
