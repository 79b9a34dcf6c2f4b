// The OpenMP directives with a syntax of their own: no clauses, an operand in parentheses, exactly one clause, or
// clauses that only draw a warning.

#include "omp_fixture.h"

namespace {

using Standalone = OmpPragmas;

// One row of the table below: a directive's text, the version setting to read it under, and what
// must come of it. The version matters because names such as cancel are not recognized below their
// own setting.
struct Case {
  const char* text;
  int version;
  std::vector<std::string> messages;  // "error 3140 @word" or "warning 3163 @word", in order
  omp_directive_kind kind;            // ompd_none when the directive is dropped
  // Clause kinds in the order of the source; empty for a dropped directive, even if some of its
  // clauses were read before the error.
  std::vector<int> clauses;
};

// Rows with an error expect the directive to be dropped, while a warning mostly leaves it in
// place. The metadirective rows with when and default are dropped on a warning alone. In "flush
// (a) b" the warning for a is still given, although the error at b then drops the directive.
TEST_F(Standalone, ReadTheirOwnSyntax) {
  const Case cases[] = {
      {"barrier", 45, {}, ompd_barrier, {}},
      {"barrier nowait", 45, {"error 3134 @nowait"}, ompd_none, {}},
      {"master", 45, {}, ompd_master, {}},
      {"section", 45, {}, ompd_section, {}},
      {"section private(a)", 45, {"error 3142 @private"}, ompd_none, {}},
      {"atomic", 45, {}, ompd_atomic, {}},
      {"atomic update", 45, {"warning 3163 @update"}, ompd_atomic, {ompc_update}},
      {"atomic , read", 45, {"error 3140 @,"}, ompd_none, {}},
      {"atomic read, seq_cst",
       45,
       {"warning 3163 @read", "warning 3163 @seq_cst"},
       ompd_atomic,
       {ompc_read, ompc_seq_cst}},
      {"atomic hint(1) capture",
       45,
       {"warning 3163 @hint", "warning 3163 @capture"},
       ompd_atomic,
       {ompc_hint, ompc_capture}},
      {"atomic private(a)", 45, {"error 3142 @private"}, ompd_none, {}},
      {"atomic sometimes", 45, {"error 3140 @sometimes"}, ompd_none, {}},
      {"flush acq_rel", 45, {"warning 3163 @acq_rel"}, ompd_flush, {}},
      {"flush (a, b)", 45, {"warning 3165 @a"}, ompd_flush, {}},
      {"flush ()", 45, {"error 40 @)"}, ompd_none, {}},
      {"flush seq_cst", 45, {"error 3142 @seq_cst"}, ompd_none, {}},
      {"flush (a) b", 45, {"warning 3165 @a", "error 3134 @b"}, ompd_none, {}},
      {"critical", 45, {}, ompd_critical, {}},
      {"critical (lock)", 45, {"warning 3163 @lock"}, ompd_critical, {}},
      {"critical (lock), hint(2)", 45, {"warning 3163 @lock", "warning 3163 @hint"}, ompd_critical, {ompc_hint}},
      {"critical hint(2)", 45, {"error 125 @hint"}, ompd_none, {}},
      {"critical (lock) nowait", 45, {"warning 3163 @lock", "error 3142 @nowait"}, ompd_none, {}},
      {"critical (3)", 45, {"error 40 @3"}, ompd_none, {}},
      {"cancel", 99, {}, ompd_cancel, {}},
      {"cancel for if(c)", 99, {}, ompd_cancel, {ompc_for, ompc_if}},
      {"cancel for, if(cancel: c)", 99, {}, ompd_cancel, {ompc_for, ompc_if}},
      {"cancel if(c)", 99, {"error 3153 @if"}, ompd_none, {}},
      {"cancel for if(parallel: c)", 99, {"error 3167 @parallel"}, ompd_none, {}},
      {"cancel for nowait", 99, {"error 3151 @nowait"}, ompd_none, {}},
      {"cancel for (", 99, {"error 3152 @("}, ompd_none, {}},
      {"cancellation point taskgroup", 99, {}, ompd_cancellation_point, {ompc_taskgroup}},
      {"cancellation point loop", 99, {"error 3153 @loop"}, ompd_none, {}},
      {"ordered", 45, {}, ompd_ordered, {}},
      {"ordered threads, simd", 45, {}, ompd_ordered, {ompc_threads, ompc_simd}},
      {"ordered depend(source)", 45, {"error 3195 @)"}, ompd_none, {}},
      {"ordered threads depend(in: a)", 45, {"error 3150 @#"}, ompd_none, {}},
      {"ordered depend(in: a) simd", 45, {"error 3150 @#"}, ompd_none, {}},
      {"ordered threads,", 45, {"error 3140 @,"}, ompd_none, {}},
      {"scan inclusive(a)", 99, {}, ompd_scan, {ompc_inclusive}},
      {"scan exclusive(a) inclusive(b)", 99, {"error 3134 @inclusive"}, ompd_none, {}},
      {"scan reduction(+: a)", 99, {"error 3142 @reduction"}, ompd_none, {}},
      {"depobj(o) destroy", 50, {}, ompd_depobj, {ompc_destroy}},
      {"depobj(o) update(inout)", 50, {}, ompd_depobj, {ompc_update}},
      {"depobj(o) depend(in: a)", 50, {}, ompd_depobj, {ompc_depend}},
      {"depobj(o) nowait", 50, {"error 3142 @nowait"}, ompd_none, {}},
      {"depobj o", 50, {"error 125 @o"}, ompd_none, {}},
      {"allocate(a) allocator(omp_low_lat_mem_alloc)", 50, {}, ompd_allocate, {ompc_allocator}},
      {"allocate(a)", 50, {"error 3140 @)"}, ompd_none, {}},
      {"allocate(a) align(8)", 50, {"error 3140 @align"}, ompd_none, {}},
      {"declare simd uniform(a) linear(b) whatever", 99, {}, ompd_declare_simd, {}},
      {"declare target", 99, {}, ompd_declare_target, {}},
      {"declare target (a, b)", 99, {}, ompd_declare_target, {ompc_to}},
      {"declare target to(a) device_type(host)", 99, {}, ompd_declare_target, {ompc_to, ompc_device_type}},
      {"declare target (a) link(b)", 99, {"error 3142 @link"}, ompd_none, {}},
      {"declare target link(b) (a)", 99, {"error 3142 @link"}, ompd_none, {}},
      {"declare target device_type(gpu)", 99, {"error 3183 @gpu"}, ompd_none, {}},
      {"metadirective", 99, {}, ompd_metadirective, {}},
      {"metadirective when(user: a)", 99, {"warning 3164 @when"}, ompd_none, {}},
      {"begin metadirective default(parallel)", 99, {"warning 3164 @default"}, ompd_none, {}},
      {"end metadirective nowait", 99, {"error 3142 @nowait"}, ompd_none, {}},
  };
  for (const Case& c : cases) {
    P1OPT_openmp_version = c.version;
    kit::a_pragma* pragma = omp(c.text);
    std::string expected;
    // Turns the short form into the form of the fixture's messages. In "error 3140 @," the first
    // space is at 5 and " @" at 10, so the severity is the first 5 characters, the number the 4
    // between, and the place starts at 12. The result is "error #3140 @" and the column of the
    // comma.
    for (const std::string& message : c.messages) {
      // "severity number @where": where is a token of the text, or # for the pragma itself.
      const size_t space = message.find(' '), at = message.find(" @");
      const std::string where = message.substr(at + 2);
      const int column = where == "#" ? pragma->position.column : column_of(c.text, where.c_str());
      if (!expected.empty()) expected += "; ";
      expected +=
          message.substr(0, space) + " #" + message.substr(space + 1, at - space - 1) + " @" + std::to_string(column);
    }
    // The whole text is compared, so an additional message, a missing one or another order fails
    // the row, not just a wrong number.
    EXPECT_EQ(messages, expected) << c.text;
    EXPECT_EQ(omp_kind(pragma), c.kind) << c.text;
    EXPECT_EQ(clause_kinds(pragma), c.clauses) << c.text;
  }
}

// The operands of flush and depobj are both kept in variant.variables, as a list linked by next.
// For flush this holds even though its list items draw a warning that they have no effect.
TEST_F(Standalone, OperandsInParenthesesAreKept) {
  P1OPT_openmp_version = 50;
  kit::a_pragma* pragma = omp("flush (a, b)");
  ASSERT_NE(pragma->omp->variant.variables, nullptr);
  EXPECT_STREQ(pragma->omp->variant.variables->variable->name, "a");
  EXPECT_STREQ(pragma->omp->variant.variables->next->variable->name, "b");

  pragma = omp("depobj(o) destroy");
  EXPECT_STREQ(pragma->omp->variant.variables->variable->name, "o");
  EXPECT_EQ(omp("depobj(o) update(inout)")->omp->clauses->dependence_type, omp_depend_inout);
  EXPECT_EQ(omp("allocate(a) allocator(omp_low_lat_mem_alloc)")->omp->clauses->allocator, omp_allocator_low_lat);

  // The error comes at b, after the list (a) has been read, so the list must be cleared again and
  // not merely left unset.
  pragma = omp("flush (a) b");
  EXPECT_EQ(pragma->omp->variant.variables, nullptr) << "dropped with the directive";
}

// The word after cancel is recorded as a clause of kind ompc_sections, not as the directive kind
// ompd_sections, and the name of the directive ends at cancel. The clause's position is that of
// the word itself, so that later messages can point at it.
TEST_F(Standalone, ConstructTypesOfCancelAreClauses) {
  P1OPT_openmp_version = 99;
  const char* text = "cancel sections";
  kit::a_pragma* pragma = omp(text);
  ASSERT_EQ(clause_kinds(pragma), std::vector<int>{ompc_sections});
  EXPECT_EQ(pragma->omp->clauses->position.column, column_of(text, "sections"));
}

}  // namespace
