// The `#pragma _ORX` parser: what each line records in its pragma entry and what it reports.

#include "cfei/pragma_orx.h"

#include "cfei/pragma_expression.h"
#include "intrin/builtin.h"
#include "pragma_fixture.h"

namespace {

using namespace kit;
using namespace pragma_fixture;
namespace b = kit::builder;

class OrxPragma : public PragmaTest {
 protected:
  // Parses the line; the numbers of what it reported.
  std::string parse(a_pragma* entry) {
    // The parser runs inside the lambda, so the entry is filled in while stderr is being captured.
    // An empty string means that nothing was reported; several numbers come back in order with a
    // space between them, as in "3147 3139".
    return message_numbers(stderr_of([&] { process_orx_pragma(entry); }));
  }
  a_type* int_type() { return integer_type_of_kind(ik_int); }
};

// A line, the directive that it records, and the numbers of what it reports.
struct parsed_line {
  const char* text;
  int kind;
  const char* messages;
};

// This returns a value, so it can't use ASSERT. With no expression on the entry, the && keeps the
// null away from integer_constant_value, the check fails and 0 is returned.
int64_t constant_argument(const a_pragma* entry) {
  uint64_t value = 0;
  EXPECT_TRUE(orx_expression(entry) && integer_constant_value(orx_expression(entry), &value));
  return int64_t(value);
}

// The keyword of every directive kind, in the order of the kinds.
TEST(OrxDirectiveTable, KeywordsInKindOrder) {
  // The split is at commas, so "parallel for" and "parallel sections" each stay one keyword with
  // the blank inside. The first name, "none", belongs to kind 0.
  const std::vector<std::string> keywords = comma_separated(
      "none,assoc,noassoc,assume,noassume,atomic,cncall,collapse,nocollapse,concurrent,noconcurrent,"
      "concurrent_threshold,delinearize,nodelinearize,dependency_test,nodependency_test,nodiagnostic,force_vector,"
      "gather_reorder,inline,noinline,inner,noinner,interchange,nointerchange,intrinsic,ivdep,list_vector,"
      "nolist_vector,lstval,nolstval,loop_count,loop_count_test,noloop_count_test,move,move_unsafe,nomove,"
      "outerloop_unroll,noouterloop_unroll,options,parallel for,parallel sections,retain,section,select_vector,"
      "shortloop,shortloop_reduction,noshortloop_reduction,sparse,nosparse,split,nosplit,sync,nosync,notransform,"
      "unroll,nounroll,vector,novector,vector_length,vector_mask,vector_threshold,verror_check,noverror_check,vob,"
      "novob,vovertake,novovertake,vreg,pvreg,vwork,novwork,vwork_max_size,info_fused,info_collapsed,"
      "info_interchanged,info_unrolled,info_unrolled_copied,info_unrolled_completely,info_rerolled,"
      "info_runtime_copied,info_runtime_scalar,info_runtime_vector,info_runtime_shortloop,info_split,"
      "info_stripmined,info_strip_loop,info_parallelized,_lastprivate_if,move_invariants_outer,"
      "nomove_invariants_outer,nofuse,packed_vector,nopacked_vector,packed_stencil,unroll_completely,"
      "select_concurrent,nofma,forced_collapse,parallel,for,replace_loop_equation,gather_combine,advance_gather,"
      "noadvance_gather,always_inline,never_inline,inline_complete,outerloop_unroll_stencil,"
      "noouterloop_unroll_stencil,unroll_complete");
  // These two are ASSERTs because the loop indexes keywords by kind and would run past its end if
  // the list were shorter than the table. A new directive therefore needs both its place in the
  // list and a new count here.
  ASSERT_EQ(orx_directive_count, 111);
  ASSERT_EQ(keywords.size(), size_t(orx_directive_count));
  for (int kind = 0; kind < orx_directive_count; ++kind) EXPECT_EQ(orx_directive(kind).keyword, keywords[kind]) << kind;
}

TEST_F(OrxPragma, EachLineRecordsItsDirectiveOrReportsWhyNot) {
  // Declaring n but not m separates two failures: unroll(n) names a variable that is no constant
  // (661), while unroll(m) names nothing that is declared (20).
  b::variable(il_header().primary_scope, "n", int_type());
  // A kind of orx_none covers both rejected lines and lines passed over in silence, so only the
  // messages column tells them apart. "parallel vector" records the same kind as "vector", yet
  // "parallel" alone is refused.
  const parsed_line lines[] = {
      {"vector", orx_vector, ""},
      {"novector", orx_novector, ""},
      {"parallel vector", orx_vector, ""},
      {"ivdep", orx_ivdep, ""},
      {"_lastprivate_if", orx_lastprivate_if, ""},
      {"vector always", orx_none, "3134"},
      {"parallel", orx_none, "3136"},
      {"parallel sections", orx_none, "3136"},
      {"section", orx_none, "3136"},
      {"info_fused", orx_none, "3136"},
      {"vectorise", orx_none, "3136"},
      {"3", orx_none, "3136"},
      {"options -O3 whatever (", orx_none, ""},
      {"unroll(4)", orx_unroll, ""},
      {"loop_count(100)", orx_loop_count, ""},
      {"unroll(n)", orx_none, "661"},
      {"unroll 4", orx_none, "125"},
      {"unroll(4", orx_none, "18"},
      {"unroll(4) 5", orx_none, "3134"},
      {"unroll()", orx_none, "29"},
      {"unroll(m)", orx_none, "20"},
      {"vector_length(n + 1)", orx_vector_length, ""},
      {"retain(n)", orx_retain, ""},
      // Directives of automatic parallelisation are accepted silently without -mparallel.
      {"parallel for private(n) schedule(dynamic, 4)", orx_none, ""},
      {"concurrent anything", orx_none, ""},
      {"sync", orx_none, ""},
  };
  for (const parsed_line& l : lines) {
    a_pragma* entry = pragma(l.text);
    EXPECT_EQ(parse(entry), l.messages) << l.text;
    EXPECT_EQ(entry->directive_kind, l.kind) << l.text;
    // A line that records no directive must leave no expression behind either, even where the
    // argument itself is well formed, as in "unroll(4) 5".
    if (l.kind == orx_none) {
      EXPECT_EQ(orx_expression(entry), nullptr) << l.text;
    }
  }
}

TEST_F(OrxPragma, IntegerArgumentsAreConstants) {
  // The argument may be any constant expression, not just a literal: 2 * (1 + 1) is recorded with
  // the value 4, and 1 << 20 below with 1048576.
  a_pragma* entry = pragma("unroll(2 * (1 + 1))");
  EXPECT_EQ(parse(entry), "");
  EXPECT_EQ(constant_argument(entry), 4);

  entry = pragma("vwork_max_size(1 << 20)");
  EXPECT_EQ(parse(entry), "");
  EXPECT_EQ(constant_argument(entry), 1 << 20);

  // A floating constant would give the loop no count and stop the compilation when the directive is applied.
  entry = pragma("loop_count(2.5)");
  EXPECT_EQ(parse(entry), "661");
  EXPECT_EQ(entry->directive_kind, orx_none);
}

TEST_F(OrxPragma, ParallelForTakesPrivateAndScheduleClausesInOrder) {
  // Without -mparallel this directive is accepted silently and recorded as orx_none, so none of
  // the clause checks below would have anything to look at.
  begin("-O2 -mparallel");
  a_variable* a = b::variable(il_header().primary_scope, "a", int_type());
  a_variable* c = b::variable(il_header().primary_scope, "c", int_type());

  a_pragma* entry = pragma("parallel for private(a, c) schedule(dynamic, 4)");
  EXPECT_EQ(parse(entry), "");
  EXPECT_EQ(entry->directive_kind, orx_parallel_for);
  const orx_clause* first = orx_clauses(entry);
  // The clauses form a list linked by next, in the order of the text. The ASSERT guards the
  // dereferences of both clauses that follow.
  ASSERT_TRUE(first && first->next);
  EXPECT_EQ(first->kind, orxc_private);
  // The variables of a clause are a linked list too. Comparing pointers shows that the names were
  // resolved to the very variables declared above.
  EXPECT_EQ(first->variables->variable, a);
  EXPECT_EQ(first->variables->next->variable, c);
  // "parallel for " is 13 characters long, so the expected column is 10 + 13 = 23: the clause's
  // position is that of its own word, private, not that of the directive.
  EXPECT_EQ(first->position.column, 10 + strlen("parallel for "));
  const orx_clause* schedule = first->next;
  EXPECT_EQ(schedule->kind, orxc_schedule);
  EXPECT_EQ(schedule->schedule_kind, orx_schedule_dynamic);
  uint64_t chunk = 0;
  EXPECT_TRUE(integer_constant_value(schedule->chunk_size, &chunk) && chunk == 4);
  EXPECT_EQ(schedule->next, nullptr);

  // Which clauses pass depends on the directive: private is fine under parallel for but gives 3139
  // under concurrent, just as lastprivate does under parallel for. A comma, whether between
  // clauses or after the directive, ends in 3134.
  const parsed_line lines[] = {
      {"parallel for private(a), schedule(dynamic)", orx_none, "3134"},
      {"parallel for lastprivate(a)", orx_none, "3139"},
      // A clause that fails leaves the rest of its text to the directive, which then fails too.
      {"parallel for schedule(guided)", orx_none, "3147 3139"},
      {"parallel for schedule(static, 1.5)", orx_none, "31 3134"},
      {"parallel for schedule(1)", orx_none, "40 3134"},
      {"parallel for private()", orx_none, "40 3134"},
      {"concurrent", orx_concurrent, ""},
      {"concurrent schedule(runtime)", orx_concurrent, ""},
      {"concurrent private(a)", orx_none, "3139"},
      {"concurrent ,", orx_none, "3134"},
  };
  for (const parsed_line& l : lines) {
    a_pragma* e = pragma(l.text);
    EXPECT_EQ(parse(e), l.messages) << l.text;
    EXPECT_EQ(e->directive_kind, l.kind) << l.text;
  }

  // The table has already checked this line's messages, so the result of parse is dropped here and
  // only the recorded clause is examined.
  entry = pragma("concurrent schedule(runtime)");
  parse(entry);
  ASSERT_TRUE(orx_clauses(entry));
  EXPECT_EQ(orx_clauses(entry)->schedule_kind, orx_schedule_runtime);
  // With this setting the schedule clause is still read without complaint but not recorded: the
  // directive stays orx_concurrent and its clause list is empty. It is set only now because the
  // runtime check above needs the clause to be kept.
  P1OPT_ignore_schedule_clause = true;
  entry = pragma("concurrent schedule(static)");
  EXPECT_EQ(parse(entry), "");
  EXPECT_EQ(entry->directive_kind, orx_concurrent);
  EXPECT_EQ(orx_clauses(entry), nullptr);
}

TEST_F(OrxPragma, RegisterMarksExcludeEachOther) {
  a_variable* v = b::variable(il_header().primary_scope, "v", int_type());
  a_pragma* entry = pragma("vreg(v)");
  EXPECT_EQ(parse(entry), "");
  // The directive acts on the variable itself as well as on the entry, which is why a later line
  // about the same variable can clash with it.
  EXPECT_TRUE(v->vreg);
  EXPECT_EQ(entry->directive_kind, orx_vreg);
  EXPECT_EQ(orx_expression(entry)->variable, v);

  entry = pragma("pvreg(v)");
  // The whole text is captured here rather than the numbers, to check that it is an error and that
  // it names the variable and the earlier directive.
  const std::string reported = stderr_of([&] { process_orx_pragma(entry); });
  EXPECT_TRUE(contains(reported, "error #3178: \"v\" is already specified by vreg directive"));
  EXPECT_EQ(entry->directive_kind, orx_none);
  EXPECT_TRUE(v->pvreg) << "the mark stays";
}

TEST_F(OrxPragma, IntrinsicNamesARoutine) {
  a_routine* f = b::routine("sqrt", b::routine_type(float_type_of_kind(fk_double), {float_type_of_kind(fk_double)}));
  // This puts the region and the current scope back at file level after the routine is built, as
  // the lines below look up sqrt and n by name there.
  switch_il_region(file_scope_region);
  set_current_scope(il_header().primary_scope);
  b::variable(il_header().primary_scope, "n", int_type());

  struct line {
    const char* text;
    const char* messages;
  } failures[] = {
      {"intrinsic", "3135"}, {"intrinsic nosuch", "20"}, {"intrinsic n", "3155"}, {"intrinsic sqrt x", "3134"}};
  for (const line& l : failures) {
    a_pending_pragma* waiting = pending("_ORX", l.text);
    EXPECT_EQ(message_numbers(stderr_of([&] { process_orx_pragma_next_token(waiting); })), l.messages) << l.text;
    EXPECT_EQ(waiting->il_entry->directive_kind, orx_none) << l.text;
  }

  // The failing line "intrinsic sqrt x" names this routine too. Clearing the flags makes sure that
  // has_intrinsic, checked below, comes from the line that succeeds.
  f->maker_flags = 0;
  a_pending_pragma* waiting = pending("_ORX", "intrinsic sqrt");
  EXPECT_EQ(message_numbers(stderr_of([&] { process_orx_pragma_next_token(waiting); })), "");
  a_pragma* entry = waiting->il_entry;
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->directive_kind, orx_intrinsic);
  EXPECT_EQ(entry->entity_kind, iek_routine);
  EXPECT_EQ(entry->entity, f);
  EXPECT_TRUE(f->maker_flags & has_intrinsic);
  EXPECT_EQ(f->builtin_function_kind, builtin_lookup("__builtin_sqrt")) << "sqrt is a builtin of C";

  // A name longer than any builtin's is no builtin.
  const char* long_name = "a_routine_with_a_rather_long_name_that_goes_on_and_on_for_a_while";
  a_routine* other = b::routine(long_name, b::routine_type(void_type(), {}));
  switch_il_region(file_scope_region);
  set_current_scope(il_header().primary_scope);
  waiting = pending("_ORX", (std::string("intrinsic ") + long_name).c_str());
  EXPECT_EQ(message_numbers(stderr_of([&] { process_orx_pragma_next_token(waiting); })), "");
  // The routine is marked intrinsic all the same; only the builtin kind stays 0, which stands for
  // no builtin.
  EXPECT_TRUE(other->maker_flags & has_intrinsic);
  EXPECT_EQ(other->builtin_function_kind, 0);
}

TEST_F(OrxPragma, IntrinsicDropsAThrowSpecificationUnderFastMathInCPlusPlus) {
  il_header().source_language = sl_Cplusplus;
  a_routine* f = b::routine("f", b::routine_type(void_type(), {}));
  switch_il_region(file_scope_region);
  set_current_scope(il_header().primary_scope);
  // The exception specification hangs on the supplement of the routine type, reached after
  // skipping typedefs; a null pointer there means that there is none.
  a_routine_type_supplement* signature = skip_typedefs(f->type)->routine;
  an_exception_specification* nothrow = il_new<an_exception_specification>();

  // The specification is dropped only when the setting is on and exceptions are enabled; switching
  // off either one keeps it.
  struct when {
    bool ignore_throw, exceptions, dropped;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const when& w : cases) {
    P1OPT_ignore_throw_fast_math = w.ignore_throw;
    il_header().exceptions_enabled = w.exceptions;
    // It is put back in each round, since the first case removes it and the later ones would
    // otherwise find it gone already.
    signature->exception_specification = nothrow;
    a_pending_pragma* waiting = pending("_ORX", "intrinsic f");
    EXPECT_EQ(stderr_of([&] { process_orx_pragma_next_token(waiting); }), "");
    // As w is a reference into the array, &w - cases is the index of the failing case.
    EXPECT_EQ(signature->exception_specification == nullptr, w.dropped) << &w - cases;
    EXPECT_EQ(f->builtin_function_kind, 0) << "C++ names no builtin";
  }
}

TEST_F(OrxPragma, PlainIvdepNeedsItsSetting) {
  // The 7 is the line number that comes back in the expected "t.c:7:1".
  a_pragma* entry = pragma("", pk_ivdep, 7);
  const std::string reported = stderr_of([&] { process_ivdep(entry); });
  EXPECT_TRUE(contains(reported, "t.c:7:1: warning #161: unrecognized #pragma"));
  EXPECT_EQ(entry->directive_kind, orx_none);

  P1OPT_naked_ivdep = true;
  entry = pragma("", pk_ivdep);
  EXPECT_EQ(stderr_of([&] { process_ivdep(entry); }), "");
  EXPECT_EQ(entry->directive_kind, orx_ivdep);
}

TEST_F(OrxPragma, TheOptionsScheduleClause) {
  // Without the second and third flags there is no clause, even though a chunk size of 8 is given.
  // The third flag yields the runtime schedule, and a chunk size of 0 leaves chunk_size null
  // instead of recording a constant 0.
  EXPECT_EQ(make_schedule_directive_clause(false, false, false, 8), nullptr);
  const orx_clause* clause = make_schedule_directive_clause(true, true, false, 8);
  ASSERT_TRUE(clause);
  EXPECT_EQ(clause->kind, orxc_schedule);
  EXPECT_EQ(clause->schedule_kind, orx_schedule_dynamic);
  // The clause is built from flags and not parsed from a line, so its position has sequence number
  // 0.
  EXPECT_EQ(clause->position.seq, 0u);
  uint64_t chunk = 0;
  EXPECT_TRUE(integer_constant_value(clause->chunk_size, &chunk) && chunk == 8);
  EXPECT_EQ(make_schedule_directive_clause(false, true, true, 0)->schedule_kind, orx_schedule_runtime);
  EXPECT_EQ(make_schedule_directive_clause(false, false, true, 0)->chunk_size, nullptr);
}

TEST_F(OrxPragma, ClauseWordsAreToldApart) {
  // The reports are made while a token is being rescanned. The token "x" plays no part in the
  // choice of message, which follows the word passed in: schedule has a number of its own, and
  // reduction gets the one that lastprivate gets under parallel for.
  begin_rescan_of_tokens(tokens_of("x", 9), {9, 1});
  const std::string reported = message_numbers(stderr_of([] {
    report_orx_clause_error("schedule");
    report_orx_clause_error("reduction");
  }));
  end_rescan_of_pragma_tokens(true);
  EXPECT_EQ(reported, "3141 3139");
}

}  // namespace
