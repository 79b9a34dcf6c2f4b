// The macro table: definitions in order, protected predefinitions, and the points at which the program predefines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/macros.h"
#include "kit/operations.h"

namespace kit {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Puts hooks and mode back to their defaults before predefining, because enter_predefinitions
// calls the hooks and reads the mode. The order matters: a hook left by an earlier test would
// otherwise run here.
class Macros : public testing::Test {
 protected:
  void SetUp() override {
    begin_translation_unit();
    predefinition_hooks() = {};
    // One test installs a hook that writes to a vector of its own; the hook must not be called
    // once that test has ended.
    macro_hooks() = {};
    predefinition_mode() = {};
    enter_predefinitions();
  }
};

// The text in brackets stands for a missing macro and keeps it distinct from one with an empty
// body.
std::string body_of(const char* name) {
  const a_macro* macro = find_macro(name);
  return macro ? macro->body : "(undefined)";
}

TEST_F(Macros, DefinitionsAreKeptInOrderAndTheLastOneCounts) {
  // Without "=", the body is "1", as the listing below shows.
  define_predefined_macro("ONE");
  // The parameter list is kept as text with its parentheses, and the body is what follows the "="
  // after it.
  define_predefined_macro("MAX(a,b)=((a)>(b)?(a):(b))");
  proc_define("N", nullptr, "10", {3, 1});
  // The second definition does not overwrite the first: the old record is marked undefined and a
  // new one is added at the end, so the list holds N twice.
  proc_define("N", nullptr, "20", {4, 1});
  proc_undef("ONE", {5, 1});

  EXPECT_EQ(body_of("ONE"), "(undefined)");
  EXPECT_EQ(body_of("N"), "20");
  const a_macro* max = find_macro("MAX");
  ASSERT_NE(max, nullptr);
  EXPECT_STREQ(max->parameters, "(a,b)");
  EXPECT_STREQ(max->body, "((a)>(b)?(a):(b))");
  EXPECT_TRUE(max->is_predefined);

  std::vector<std::string> listed;
  // The list keeps undefined macros too, whereas find_macro passes over them.
  for (const a_macro* macro = macro_list(); macro; macro = macro->next)
    listed.push_back(std::string(macro->name) + "=" + macro->body + (macro->is_undefined ? " undefined" : ""));
  EXPECT_EQ(listed, (std::vector<std::string>{"ONE=1 undefined", "MAX=((a)>(b)?(a):(b))", "N=10 undefined", "N=20"}));
}

// A protected macro keeps its definition against a redefinition, and against an #undef outside GNU mode; GNU mode
// lets the #undef through after its warning, as the preprocessor then removes the macro too.
TEST_F(Macros, AProtectedMacroStaysAsItIs) {
  define_protected_macro("__qx__=1");
  // Predefined but not protected, so its #undef goes through without a message.
  define_predefined_macro("linux=1");

  predefinition_mode().gnu_mode = false;
  CaptureStderr();
  proc_define("__qx__", nullptr, "2", {2, 9});
  // The refused redefinition is reported without counting as an error; the #undef that follows
  // does count.
  EXPECT_EQ(error_count(), 0);
  proc_undef("__qx__", {3, 8});
  EXPECT_EQ(error_count(), 1);
  EXPECT_EQ(body_of("__qx__"), "1");
  std::vector<std::string> reported;
  // A lambda turned into a plain hook cannot capture `reported`, but it can use a static pointer
  // to it.
  static std::vector<std::string>* undefined;
  undefined = &reported;
  macro_hooks().undefined = [](const char* name, a_source_position) { undefined->push_back(name); };
  predefinition_mode().gnu_mode = true;
  proc_undef("__qx__", {4, 8});
  // The count stays at 1: in GNU mode the same #undef only warns, and the macro is really removed.
  EXPECT_EQ(error_count(), 1);
  proc_undef("linux", {5, 8});
  const std::string messages = GetCapturedStderr();

  EXPECT_EQ(body_of("__qx__"), "(undefined)");
  EXPECT_EQ(reported, (std::vector<std::string>{"__qx__", "linux"}));
  EXPECT_EQ(body_of("linux"), "(undefined)");
  EXPECT_NE(messages.find("\"__qx__\" is predefined; attempted redefinition ignored"), std::string::npos) << messages;
  EXPECT_NE(messages.find("#undef may not be used on this predefined name"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("linux"), std::string::npos) << messages;
}

TEST_F(Macros, APredefinitionThatClashesWithAProtectedOneIsRefused) {
  define_protected_macro("__ORX__=1");
  // Repeating the same definition is accepted; only a different body, as in "=2" below, is an
  // error, and the first definition then stays.
  define_protected_macro("__ORX__=1");
  EXPECT_EQ(error_count(), 0);
  CaptureStderr();
  define_predefined_macro("__ORX__=2");
  const std::string messages = GetCapturedStderr();
  EXPECT_EQ(error_count(), 1);
  EXPECT_EQ(body_of("__ORX__"), "1");
  EXPECT_NE(messages.find("incompatible redefinition of predefined macro \"__ORX__\""), std::string::npos) << messages;
}

std::vector<std::string> steps;

TEST_F(Macros, TheProgramPredefinesAtFixedPoints) {
  a_predefinition_hook_table& hooks = predefinition_hooks();
  hooks.predeclared_types = [] { steps.push_back("types"); };
  hooks.namespace_macros = [] { steps.push_back("namespace"); };
  hooks.constexpr_macro = [] { steps.push_back("constexpr"); };
  hooks.special_macros = [] { steps.push_back("special"); };
  hooks.end_of_predefined_macros = [] { steps.push_back("end"); };
  // The first row is the default. Setting the first member adds the namespace step, while setting
  // all three leaves only the types and the end.
  const std::pair<a_predefinition_mode, std::vector<std::string>> cases[] = {
      {{}, {"types", "constexpr", "special", "end"}},
      {{true}, {"types", "namespace", "constexpr", "special", "end"}},
      {{true, true, true}, {"types", "end"}},
  };
  for (const auto& [mode, expected] : cases) {
    steps.clear();
    predefinition_mode() = mode;
    // Defined before the table is set up again, so its absence afterwards shows that
    // enter_predefinitions starts from an empty table.
    define_predefined_macro("LEFT_OVER");
    enter_predefinitions();
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(find_macro("LEFT_OVER"), nullptr);
  }
}

}  // namespace
}  // namespace kit
