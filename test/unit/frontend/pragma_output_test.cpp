#include "cfei/c_gen_be.h"
#include "cfei/il_display.h"
#include "cfei/pragma_orx.h"
#include "directive/statement_directives.h"
#include "kit/c_output.h"
#include "kit/display.h"
#include "omp_fixture.h"

namespace {

class PragmaOutput : public OmpPragmas {
 protected:
  void SetUp() override {
    OmpPragmas::SetUp();
    create_default_directive_set();
    CFEI_Install_C_Output_Hooks();
    CFEI_Install_Display_Hooks();
  }

  // The C text of the statement that carries `pragma`.
  std::string c_of(kit::a_pragma* pragma) {
    kit::a_statement* statement = kit::builder::statement(kit::stmk_empty);
    statement->pragmas = pragma;
    kit::builder::append(kit::builder::body(routine), statement);
    FILE* file = tmpfile();
    kit::generate_C_output_file(file, kit::il_header());
    // The stream was just written, and C requires a repositioning before it may be read.
    rewind(file);
    std::string text;
    // c is an int so that EOF stays distinct from every character value.
    for (int c; (c = fgetc(file)) != EOF;) text += char(c);
    fclose(file);
    return text;
  }
};

TEST_F(PragmaOutput, OpenMpPragmasComeOutAsWritten) {
  EXPECT_TRUE(contains(c_of(omp("for schedule(dynamic, 4) private(a, b)")),
                       "\n#pragma omp for schedule(dynamic, 4) private(a,b)\n"))
      << messages;
  EXPECT_TRUE(contains(c_of(omp("ordered")), "\n#pragma omp ordered\n"));
  EXPECT_TRUE(contains(c_of(omp("parallel if(parallel: n) reduction(+: x) default(shared)")),
                       "#pragma omp parallel if(parallel: n) reduction(+:x) default(shared)\n"))
      << messages;
}

// Each clause's text after its name, a row of cases per form.
TEST_F(PragmaOutput, EveryClauseFormComesOutByItsRow) {
  // Each expected text ends in a newline, so a clause added at the end would fail the row; the
  // clauses keep their source order.
  const struct {
    const char* source;
    const char* text;
  } rows[] = {
      {"simd aligned(p: 16) linear(x: 2) linear(y)", "#pragma omp simd aligned(p:16) linear(x:2) linear(y)\n"},
      {"simd safelen(8) simdlen(4) collapse(2)", "#pragma omp simd safelen(8) simdlen(4) collapse(2)\n"},
      {"task final(n) priority(1) depend(in: a, b) firstprivate(x) shared(y)",
       "#pragma omp task final(n) priority(1) depend(in:a,b) firstprivate(x) shared(y)\n"},
      {"taskloop grainsize(4) in_reduction(+: x)", "#pragma omp taskloop grainsize(4) in_reduction(+:x)\n"},
      {"taskgroup task_reduction(max: y)", "#pragma omp taskgroup task_reduction(max:y)\n"},
      {"parallel num_threads(n) proc_bind(close) copyin(g) if(n)",
       "#pragma omp parallel num_threads(n) proc_bind(close) copyin(g) if(n)\n"},
      {"for lastprivate(a) ordered(2) schedule(guided)", "#pragma omp for lastprivate(a) ordered(2) schedule(guided)\n"},
      {"for ordered nowait", "#pragma omp for ordered nowait\n"},
      {"single copyprivate(a)", "#pragma omp single copyprivate(a)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    const std::string text = c_of(omp(row.source));
    EXPECT_TRUE(contains(text, row.text)) << text << messages;
  }
  // Set after the rows, so that only the forms below are parsed under this version.
  P1OPT_openmp_version = 50;
  EXPECT_TRUE(contains(c_of(omp("for lastprivate(conditional: a) order(concurrent) reduction(inscan, +: x)")),
                       "#pragma omp for lastprivate(conditional:a) order(concurrent) reduction(inscan,+:x)\n"))
      << messages;
  EXPECT_TRUE(contains(c_of(omp("loop bind(thread)")), "#pragma omp loop bind(thread)\n")) << messages;
}

TEST_F(PragmaOutput, APragmaTheBackEndPassesOverIsNotWritten) {
  kit::a_pragma* kept = omp("ordered");
  kit::a_pragma* ignored = omp("for nowait");
  ignored->ignore_in_back_end = true;
  kept->next = ignored;
  const std::string text = c_of(kept);
  EXPECT_TRUE(contains(text, "#pragma omp ordered\n")) << text;
  EXPECT_FALSE(contains(text, "#pragma omp for")) << text;
}

TEST_F(PragmaOutput, AnAllocateClauseWithoutAllocatorNamesNone) {
  P1OPT_openmp_version = 50;
  EXPECT_TRUE(contains(c_of(omp("allocate(x) allocator(omp_low_lat_mem_alloc)")),
                       "#pragma omp allocate(x) allocator(omp_low_lat_mem_alloc)\n"))
      << messages;
  // OpenMP wants a variable in an allocate clause to be privatised by the same directive, hence
  // private(a). With no allocator given, neither a name nor a colon may appear.
  const std::string text = c_of(omp("parallel private(a) allocate(a)"));
  EXPECT_TRUE(contains(text, "#pragma omp parallel private(a) allocate(a)\n")) << messages;
  EXPECT_TRUE(contains(c_of(omp("parallel private(a) allocate(omp_default_mem_alloc: a)")),
                       "allocate(omp_default_mem_alloc:a)"));
}

TEST_F(PragmaOutput, TheDisplayShowsClausesAsEntries) {
  kit::a_pragma* pragma = omp("for schedule(static) nowait collapse(2)");
  const std::string text = stdout_of([&] {
    kit::display_il_entry(pragma, kit::iek_pragma);
    CFEI_Pragma_Clause_Entries(pragma, [](void* entry, int kind) { kit::display_il_entry(entry, kind); });
  });
  // Joining two display lines into one pattern requires them to be adjacent and in this order.
  EXPECT_TRUE(contains(text, display_line("kind", "omp") + display_line("omp.kind", "for")));
  EXPECT_TRUE(contains(text, display_line("clause", "schedule") + display_line("schedule.kind", "static")));
  EXPECT_TRUE(contains(text, display_line("clause", "nowait") + "\n"));
  // What follows "expr-node@" isn't known to the test, so only the first 25 characters of that
  // second line are compared.
  EXPECT_TRUE(contains(
      text, display_line("clause", "collapse") + display_line("collapse-loop", "func-scope expr-node@").substr(0, 25)));
}

}  // namespace
