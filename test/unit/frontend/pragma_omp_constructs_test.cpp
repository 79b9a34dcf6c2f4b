// The clause loop of the OpenMP constructs: which clauses each directive takes, the checks of `if` modifiers and
// reduction modifiers, the default schedule clause, and the directives that stand alone among them.

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>

#include "omp_fixture.h"

namespace {

using Constructs = OmpPragmas;

// Checks what each OpenMP directive does with the clauses written after it, and with those it gets
// by default. Single lines with their expected outcome come first, then a table of directives that
// is compared with the parser's own table and also played through the parser, keyword by keyword.
// Further tests cover the schedule clause added to loops and the threadprivate directive, which
// marks variables and leaves no directive behind. The P1OPT option variables steer the parser and
// are set before the line they are meant for, so statements within a test cannot be reordered
// freely.
struct Case {
  const char* text;
  int version;
  const char* at;  // where the message stands; null when none is expected
  int message;
  std::vector<int> clauses;  // of an accepted directive
};

TEST_F(Constructs, AcceptOnlyTheirClauses) {
  const Case cases[] = {
      {"parallel if(simd: a)", 45, "simd", msg_unexp_directive_name_modifier, {}},
      {"parallel for simd if(simd: a)", 45, nullptr, 0, {ompc_if, ompc_schedule}},
      // A failure drops the clauses read before it, and the rest of the line is not read.
      {"parallel private(a) if(simd: a) frobnicate(b)", 45, "simd", msg_unexp_directive_name_modifier, {}},
      {"for if(a)", 45, "if", msg_unexp_omp_clause, {}},
      {"for frobnicate(a)", 45, "frobnicate", msg_exp_omp_clause, {}},
      {"for 3", 45, "3", msg_exp_omp_clause, {}},
      {"parallel , private(a),, shared(b) ,", 45, nullptr, 0, {ompc_private, ompc_shared}},
      {"loop reduction(task, +: x)", 50, "reduction", msg_unexp_reduction_modifier, {}},
      {"loop reduction(inscan, +: x)", 50, "reduction", msg_unexp_reduction_modifier, {}},
      {"loop reduction(default, +: x) bind(thread)", 50, nullptr, 0, {ompc_reduction, ompc_bind}},
      {"teams reduction(task, +: x)", 99, "reduction", msg_unexp_reduction_modifier, {}},
      {"teams reduction(default, +: x)", 99, nullptr, 0, {ompc_reduction}},
      {"parallel for reduction(task, +: x)", 45, nullptr, 0, {ompc_reduction, ompc_schedule}},
      {"task if(task: c) untied mergeable", 45, nullptr, 0, {ompc_if, ompc_untied, ompc_mergeable}},
      {"task if(taskloop: c)", 45, "taskloop", msg_unexp_directive_name_modifier, {}},
      {"taskloop nogroup grainsize(4)", 45, nullptr, 0, {ompc_nogroup, ompc_grainsize}},
      {"target update to(a) nowait", 99, nullptr, 0, {ompc_to, ompc_nowait}},
      {"teams distribute dist_schedule(static)", 99, nullptr, 0, {ompc_schedule}},
      {"taskwait depend(in: a)", 45, nullptr, 0, {ompc_depend}},
      {"taskwait nowait", 45, "nowait", msg_unexp_omp_clause, {}},
      {"taskyield", 45, nullptr, 0, {}},
      {"taskyield nowait", 45, "nowait", msg_unexp_omp_clause, {}},
  };
  // The default is on for the whole table, so loop directives end in an ompc_schedule that their
  // text does not contain: `parallel for simd if(simd: a)` expects if and schedule. For `teams
  // distribute dist_schedule(static)` the single entry comes from the written clause.
  P1OPT_default_schedule_kind_static = true;
  for (const Case& c : cases) {
    // Set anew for each case, since the rows mix versions and a value would otherwise carry over
    // from the row before.
    P1OPT_openmp_version = c.version;
    kit::a_pragma* pragma = omp(c.text);
    if (c.at) {
      EXPECT_EQ(messages, error_at(c.message, column_of(c.text, c.at))) << c.text;
      EXPECT_EQ(omp_kind(pragma), ompd_none) << c.text;
      // The list must be null even when good clauses came before the bad one, as `private(a)` does
      // in the third row.
      EXPECT_EQ(omp_clauses(pragma), nullptr) << c.text;
    } else {
      EXPECT_EQ(messages, "") << c.text;
      EXPECT_EQ(clause_kinds(pragma), c.clauses) << c.text;
    }
  }
}

// Every clause-list directive, row by row: its kind, the clause keywords it takes, the directive-name modifiers its
// `if` takes besides none, and whether it gets the default schedule clause. Each row is checked against what the
// parser does: a keyword outside the row is unexpected, one inside it is read by its clause's parser.
// The items of a list of the table, separated by ", ".
std::vector<std::string> listed(const std::string& list) {
  std::vector<std::string> items;
  // The strict comparison makes an empty list give no items, which the empty if_modifiers of many
  // rows rely on. The comma_separated helper of the fixture gives one empty item instead.
  for (size_t from = 0; from < list.size();) {
    // When no separator is left, find gives npos and min cuts it down to the length, so the last
    // item runs to the end. For "parallel, simd" the first item ends at 8, the next starts at 10
    // and ends at 14, and 16 stops the loop.
    const size_t comma = std::min(list.find(", ", from), list.size());
    items.push_back(list.substr(from, comma - from));
    from = comma + 2;
  }
  return items;
}

// The single words of a directive's name, split at white space: "target enter data" gives target,
// enter and data.
std::vector<std::string> listed_words(const std::string& name) {
  std::vector<std::string> words;
  std::istringstream in(name);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The clause loop's own table, as pragma_omp_loops.def gives it, for a comparison word for word.
enum : bool { NO_DEFAULT_SCHEDULE = false, DEFAULT_SCHEDULE = true };
// Names for the last argument of a table entry. The enumeration is unscoped, so its values convert
// to the bool member without a cast.
enum : bool { ANY_REDUCTION = false, PLAIN_REDUCTION = true };
// One entry of the parser's table. The texts are std::string so that comparing them with the C
// strings of the test's rows compares characters and not addresses.
struct LoopsRow {
  int kind;
  std::string clauses;
  std::string if_modifiers;
  bool default_schedule;
  bool plain_reduction;
};
// The macro turns each entry of the included file into one initializer, pasting the directive's
// name onto `ompd_`, so the array follows the parser's table without being edited.
const LoopsRow loops_rows[] = {
#define OMP_CLAUSE_LOOP(directive, clauses, if_modifiers, schedule, reduction) \
  {ompd_##directive, clauses, if_modifiers, schedule, reduction},
#include "cfei/pragma_omp_loops.def"
};

// One expected row. The kind is written as a number and later checked against the name, so
// renumbering the directives makes the test fail. Both lists need ", " between items, because the
// listed function splits at exactly that.
struct ClauseLoopRow {
  int kind;
  const char* name;
  const char* clauses;
  const char* if_modifiers;
  bool default_schedule;
};

// Works in two passes. The first compares these rows with the parser's table word for word; the
// second ignores that table and finds out by parsing what each directive accepts. A new directive
// or clause therefore needs its row changed here as well.
TEST_F(Constructs, EveryDirectiveTakesExactlyTheClausesOfItsRow) {
  const ClauseLoopRow rows[] = {
      {9, "distribute", "allocate, collapse, dist_schedule, firstprivate, lastprivate, private", "", false},
      {10, "distribute parallel for",
       "allocate, collapse, copyin, default, dist_schedule, firstprivate, if, lastprivate, linear, nowait, "
       "num_threads, ordered, private, proc_bind, reduction, schedule, shared",
       "parallel", true},
      {11, "distribute parallel for simd",
       "aligned, allocate, collapse, copyin, default, dist_schedule, firstprivate, if, lastprivate, linear, "
       "nontemporal, nowait, num_threads, order, ordered, private, proc_bind, reduction, safelen, schedule, shared, "
       "simdlen",
       "parallel, simd", true},
      {12, "distribute simd",
       "aligned, allocate, collapse, dist_schedule, firstprivate, if, lastprivate, linear, nontemporal, order, "
       "private, reduction, safelen, simdlen",
       "simd", false},
      {14, "for",
       "allocate, collapse, firstprivate, lastprivate, linear, nowait, order, ordered, private, reduction, schedule",
       "", true},
      {15, "for simd",
       "aligned, allocate, collapse, firstprivate, if, lastprivate, linear, nontemporal, nowait, order, ordered, "
       "private, reduction, safelen, schedule, simdlen",
       "simd", true},
      {18, "parallel",
       "allocate, copyin, default, firstprivate, if, num_threads, private, proc_bind, reduction, shared", "parallel",
       false},
      {19, "parallel for",
       "allocate, collapse, copyin, default, firstprivate, if, lastprivate, linear, num_threads, ordered, private, "
       "proc_bind, reduction, schedule, shared",
       "parallel", true},
      {20, "parallel for simd",
       "aligned, allocate, collapse, copyin, default, firstprivate, if, lastprivate, linear, nontemporal, num_threads, "
       "order, ordered, private, proc_bind, reduction, safelen, schedule, shared, simdlen",
       "parallel, simd", true},
      {21, "parallel sections",
       "allocate, copyin, default, firstprivate, if, lastprivate, num_threads, private, proc_bind, reduction, shared",
       "parallel", false},
      {23, "sections", "allocate, firstprivate, lastprivate, nowait, private, reduction", "", false},
      {24, "simd",
       "aligned, collapse, if, lastprivate, linear, nontemporal, order, private, reduction, safelen, simdlen", "simd",
       false},
      {25, "single", "allocate, copyprivate, firstprivate, nowait, private", "", false},
      {26, "target",
       "allocate, defaultmap, depend, device, firstprivate, if, in_reduction, is_device_ptr, map, nowait, private, "
       "uses_allocators",
       "target", false},
      {27, "target data", "device, if, map, use_device_addr, use_device_ptr", "target data", false},
      {28, "target enter data", "depend, device, if, map, nowait", "target enter data", false},
      {29, "target exit data", "depend, device, if, map, nowait", "target exit data", false},
      {30, "target parallel",
       "allocate, copyin, default, defaultmap, depend, device, firstprivate, if, in_reduction, is_device_ptr, map, "
       "nowait, num_threads, private, proc_bind, reduction, shared, uses_allocators",
       "parallel, target", false},
      {31, "target parallel for",
       "allocate, collapse, copyin, default, defaultmap, depend, device, firstprivate, if, in_reduction, "
       "is_device_ptr, lastprivate, linear, map, nowait, num_threads, ordered, private, proc_bind, reduction, "
       "schedule, shared, uses_allocators",
       "parallel, target", true},
      {32, "target parallel for simd",
       "aligned, allocate, collapse, copyin, default, defaultmap, depend, device, firstprivate, if, in_reduction, "
       "is_device_ptr, lastprivate, linear, map, nontemporal, nowait, num_threads, order, ordered, private, proc_bind, "
       "reduction, safelen, schedule, shared, simdlen, uses_allocators",
       "parallel, simd, target", true},
      {33, "target simd",
       "aligned, allocate, collapse, defaultmap, depend, device, firstprivate, if, in_reduction, is_device_ptr, "
       "lastprivate, linear, map, nontemporal, nowait, order, private, reduction, safelen, simdlen, uses_allocators",
       "simd, target", false},
      {34, "target teams",
       "allocate, default, defaultmap, depend, device, firstprivate, if, in_reduction, is_device_ptr, map, nowait, "
       "num_teams, private, reduction, shared, thread_limit, uses_allocators",
       "target", false},
      {35, "target teams distribute",
       "allocate, collapse, default, defaultmap, depend, device, dist_schedule, firstprivate, if, in_reduction, "
       "is_device_ptr, lastprivate, map, nowait, num_teams, private, reduction, shared, thread_limit, uses_allocators",
       "target", false},
      {36, "target teams distribute parallel for",
       "allocate, collapse, copyin, default, defaultmap, depend, device, dist_schedule, firstprivate, if, "
       "in_reduction, is_device_ptr, lastprivate, linear, map, nowait, num_teams, num_threads, ordered, private, "
       "proc_bind, reduction, schedule, shared, thread_limit, uses_allocators",
       "parallel, target", true},
      {37, "target teams distribute parallel for simd",
       "aligned, allocate, collapse, copyin, default, defaultmap, depend, device, dist_schedule, firstprivate, if, "
       "in_reduction, is_device_ptr, lastprivate, linear, map, nontemporal, nowait, num_teams, num_threads, order, "
       "ordered, private, proc_bind, reduction, safelen, schedule, shared, simdlen, thread_limit, uses_allocators",
       "parallel, simd, target", true},
      {58, "loop", "bind, collapse, lastprivate, order, private, reduction", "", false},
      {62, "parallel loop",
       "allocate, bind, collapse, copyin, default, firstprivate, if, lastprivate, num_threads, order, private, "
       "proc_bind, reduction, shared",
       "parallel", false},
      {63, "parallel master",
       "allocate, copyin, default, firstprivate, if, num_threads, private, proc_bind, reduction, shared", "parallel",
       false},
      {64, "master taskloop",
       "allocate, collapse, default, final, firstprivate, grainsize, if, in_reduction, lastprivate, mergeable, "
       "nogroup, num_tasks, priority, private, reduction, shared, untied",
       "taskloop", false},
      {65, "master taskloop simd",
       "aligned, allocate, collapse, default, final, firstprivate, grainsize, if, in_reduction, lastprivate, linear, "
       "mergeable, nogroup, nontemporal, num_tasks, order, priority, private, reduction, safelen, shared, simdlen, "
       "untied",
       "simd, taskloop", false},
      {66, "parallel master taskloop",
       "allocate, collapse, copyin, default, final, firstprivate, grainsize, if, in_reduction, lastprivate, mergeable, "
       "nogroup, num_tasks, num_threads, priority, private, proc_bind, reduction, shared, untied",
       "parallel, taskloop", false},
      {67, "parallel master taskloop simd",
       "aligned, allocate, collapse, copyin, default, final, firstprivate, grainsize, if, in_reduction, lastprivate, "
       "linear, mergeable, nogroup, nontemporal, num_tasks, num_threads, order, priority, private, proc_bind, "
       "reduction, safelen, shared, simdlen, untied",
       "parallel, simd, taskloop", false},
      {69, "target parallel loop",
       "allocate, bind, collapse, copyin, default, defaultmap, depend, device, firstprivate, if, in_reduction, "
       "is_device_ptr, lastprivate, map, nowait, num_threads, order, private, proc_bind, reduction, shared, "
       "uses_allocators",
       "parallel, target", false},
      {38, "target teams distribute simd",
       "aligned, allocate, collapse, default, defaultmap, depend, device, dist_schedule, firstprivate, if, "
       "in_reduction, is_device_ptr, lastprivate, linear, map, nontemporal, nowait, num_teams, order, private, "
       "reduction, safelen, shared, simdlen, thread_limit, uses_allocators",
       "simd, target", false},
      {39, "target update", "depend, device, from, if, nowait, to", "target update", false},
      {40, "task",
       "affinity, allocate, default, depend, detach, final, firstprivate, if, in_reduction, mergeable, priority, "
       "private, shared, untied",
       "task", false},
      {41, "taskgroup", "allocate, task_reduction", "", false},
      {42, "taskloop",
       "allocate, collapse, default, final, firstprivate, grainsize, if, in_reduction, lastprivate, mergeable, "
       "nogroup, num_tasks, priority, private, reduction, shared, untied",
       "taskloop", false},
      {43, "taskloop simd",
       "aligned, allocate, collapse, default, final, firstprivate, grainsize, if, in_reduction, lastprivate, linear, "
       "mergeable, nogroup, nontemporal, num_tasks, order, priority, private, reduction, safelen, shared, simdlen, "
       "untied",
       "simd, taskloop", false},
      {44, "taskwait", "depend", "", false},
      {46, "teams", "allocate, default, firstprivate, num_teams, private, reduction, shared, thread_limit", "", false},
      {47, "teams distribute",
       "allocate, collapse, default, dist_schedule, firstprivate, lastprivate, num_teams, private, reduction, shared, "
       "thread_limit",
       "", false},
      {48, "teams distribute parallel for",
       "allocate, collapse, copyin, default, dist_schedule, firstprivate, if, lastprivate, linear, nowait, num_teams, "
       "num_threads, ordered, private, proc_bind, reduction, schedule, shared, thread_limit",
       "parallel", true},
      {49, "teams distribute parallel for simd",
       "aligned, allocate, collapse, copyin, default, dist_schedule, firstprivate, if, lastprivate, linear, "
       "nontemporal, nowait, num_teams, num_threads, order, ordered, private, proc_bind, reduction, safelen, schedule, "
       "shared, simdlen, thread_limit",
       "parallel, simd", true},
      {50, "teams distribute simd",
       "aligned, allocate, collapse, default, dist_schedule, firstprivate, if, lastprivate, linear, nontemporal, "
       "num_teams, order, private, reduction, safelen, shared, simdlen, thread_limit",
       "simd", false},
      {68, "teams loop",
       "allocate, bind, collapse, default, firstprivate, lastprivate, num_teams, order, private, reduction, shared, "
       "thread_limit",
       "", false},
      {70, "target teams loop",
       "allocate, bind, collapse, default, defaultmap, depend, device, firstprivate, if, in_reduction, is_device_ptr, "
       "lastprivate, map, nowait, num_teams, order, private, reduction, shared, thread_limit, uses_allocators",
       "target", false},
  };
  // No blank may follow the commas here: comma_separated keeps blanks, and the names themselves
  // contain some, as in "target data".
  const std::vector<std::string> all_modifiers = pragma_fixture::comma_separated(
      "parallel,simd,target,target data,target enter data,target exit data,target update,task,taskloop");
  // Collects the words found in directive names, such as `parallel` or `for`. A clause keyword
  // that is also one of them cannot be tested by appending it to a directive.
  std::set<std::string> directive_words;
  for (int kind = ompd_none + 1; kind < ompd_last; ++kind)
    for (const std::string& word : listed_words(omp_directive_name(omp_directive_kind(kind))))
      directive_words.insert(word);
  // The table itself: one row per directive, keywords in the order in which they are tested.
  ASSERT_EQ(std::size(loops_rows), std::size(rows));
  // Rows are matched by kind, so their order may differ from the parser's. As the counts are equal
  // and no kind appears twice here, finding every row means that the parser's table holds nothing
  // else.
  for (const ClauseLoopRow& row : rows) {
    const auto own = std::find_if(std::begin(loops_rows), std::end(loops_rows),
                                  [&](const LoopsRow& table) { return table.kind == row.kind; });
    // Must be fatal, since the checks below dereference the iterator.
    ASSERT_NE(own, std::end(loops_rows)) << row.name;
    EXPECT_EQ(omp_directive_name(omp_directive_kind(row.kind)), std::string(row.name));
    // Compares the whole text, so the order of the keywords counts along with the set.
    EXPECT_EQ(own->clauses, row.clauses) << row.name;
    EXPECT_EQ(own->if_modifiers, row.if_modifiers) << row.name;
    EXPECT_EQ(own->default_schedule, row.default_schedule) << row.name;
    // The rows have no column for this. The flag is expected for `loop` and `teams` alone, the two
    // whose task and inscan modifiers are refused in the cases above; combined directives such as
    // `teams loop` do not have it.
    EXPECT_EQ(own->plain_reduction, row.kind == ompd_loop || row.kind == ompd_teams) << row.name;
  }
  // Raised so that version limits do not hide a clause: `allocate`, for one, is ignored with a
  // warning at the version the fixture starts with.
  P1OPT_openmp_version = 99;
  // Some default kind has to be on, otherwise no directive would get a schedule clause and the
  // default_schedule column could not be seen.
  P1OPT_default_schedule_kind_dynamic = true;
  for (const ClauseLoopRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> taken = listed(row.clauses);
    // Compares whole items, so that `order` is not found in a list that has only `ordered`.
    const auto takes = [&](const std::string& keyword) {
      return std::find(taken.begin(), taken.end(), keyword) != taken.end();
    };
    EXPECT_EQ(omp_kind(omp(row.name)), row.kind);
    EXPECT_EQ(messages, "");
    // The line has no clauses of its own, so a schedule clause found here can only be the default
    // one.
    EXPECT_EQ(first_clause(omp(row.name), ompc_schedule) != nullptr, row.default_schedule);
    for (int kind = ompc_none + 1; kind < ompc_last; ++kind) {
      const std::string keyword = omp_clause_name(omp_clause_kind(kind));
      // A word of a directive's name after a directive names a longer directive, if anything.
      if (keyword.find(' ') != std::string::npos || directive_words.count(keyword)) continue;
      // The keyword is appended without arguments. Clauses that need them fail as well, but with a
      // different message, and that difference is what the check below uses.
      const std::string text = std::string(row.name) + " " + keyword;
      omp(text.c_str());
      const std::string unexpected = error_at(msg_unexp_omp_clause, column_of(text.c_str(), keyword.c_str()));
      // Searching backwards from position 0 can match only at the very start, so the left side is
      // true unless the report begins with the unexpected-clause error. `taskwait nowait` begins
      // with it and counts as refused; any other complaint, or none, counts as taken.
      EXPECT_EQ(messages.rfind(unexpected, 0) != 0, takes(keyword)) << keyword << ": " << messages;
    }
    // Without an `if` clause every modifier would fail for the same reason, which the keyword loop
    // has already covered.
    if (!takes("if")) continue;
    const std::vector<std::string> accepted = listed(row.if_modifiers);
    for (const std::string& modifier : all_modifiers) {
      const std::string text = std::string(row.name) + " if(" + modifier + ": a)";
      omp(text.c_str());
      // This variable hides the function of the same name within the loop body, so the function
      // has to be called before the loop, as it is for accepted.
      const bool listed = std::find(accepted.begin(), accepted.end(), modifier) != accepted.end();
      // The condition `a` is good in itself, so a message here means that the modifier was
      // refused.
      EXPECT_EQ(messages.empty(), listed) << modifier << ": " << messages;
    }
  }
}

// Names that begin with a shorter directive have to be read to their end: `target teams loop` must
// not stop at `target teams` and treat `loop` as a clause.
TEST_F(Constructs, RecordTheirOwnKind) {
  P1OPT_openmp_version = 99;
  EXPECT_EQ(omp_kind(omp("parallel master taskloop simd")), ompd_parallel_master_taskloop_simd);
  EXPECT_EQ(omp_kind(omp("target teams distribute simd")), ompd_target_teams_distribute_simd);
  EXPECT_EQ(omp_kind(omp("target teams loop")), ompd_target_teams_loop);
  EXPECT_EQ(omp_kind(omp("teams distribute parallel for simd")), ompd_teams_distribute_parallel_for_simd);
  EXPECT_EQ(omp_kind(omp("taskyield")), ompd_taskyield);
}

TEST_F(Constructs, LoopDirectivesWithoutScheduleGetTheDefault) {
  P1OPT_default_schedule_kind_dynamic = true;
  P1OPT_default_schedule_kind_static = true;  // dynamic comes first
  P1OPT_default_schedule_chunk_size = 4;
  kit::a_pragma* pragma = omp("parallel for private(a)");
  // The added clause comes after the written ones.
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_private, ompc_schedule}));
  const omp_clause* schedule = first_clause(pragma, ompc_schedule);
  EXPECT_EQ(schedule->schedule.kind, omp_schedule_dynamic);
  EXPECT_EQ(schedule->schedule.modifiers, 0u);
  ASSERT_NE(schedule->schedule.chunk_size, nullptr);
  EXPECT_EQ(schedule->schedule.chunk_size->kind, kit::enk_constant);
  // The chunk size option becomes a constant expression node of type long, as if it had been
  // written in the clause.
  EXPECT_EQ(schedule->schedule.chunk_size->constant->integer.value, 4u);
  EXPECT_EQ(kit::skip_typedefs(schedule->schedule.chunk_size->type), kit::integer_type_of_kind(kit::ik_long));
  const char* text = "parallel for private(a)";
  // The added clause has no text of its own and takes the column of the last character: 23
  // characters put it at first_column + 22. The text must stay the same as the line parsed at the
  // top of the test.
  EXPECT_EQ(schedule->position.column, first_column + strlen(text) - 1) << "where the pragma ends";

  P1OPT_default_schedule_chunk_size = 0;
  // An option of 0 means no chunk size, so the pointer is null and no constant 0 is made.
  EXPECT_EQ(first_clause(omp("for"), ompc_schedule)->schedule.chunk_size, nullptr);

  // Both must be cleared, because static was hidden behind dynamic until now and would take over.
  P1OPT_default_schedule_kind_dynamic = false;
  P1OPT_default_schedule_kind_static = false;
  EXPECT_EQ(clause_kinds(omp("for")), std::vector<int>{}) << "no default kind, no clause";

  P1OPT_default_schedule_kind_runtime = true;
  EXPECT_EQ(first_clause(omp("for"), ompc_schedule)->schedule.kind, omp_schedule_runtime);
  EXPECT_EQ(clause_kinds(omp("parallel")), std::vector<int>{}) << "not a loop";
  P1OPT_openmp_version = 99;
  // Combined directives that contain a worksharing loop get the default too.
  EXPECT_EQ(clause_kinds(omp("teams distribute parallel for")), std::vector<int>{ompc_schedule});
  EXPECT_EQ(clause_kinds(omp("teams distribute dist_schedule(static, 2)")), std::vector<int>{ompc_schedule})
      << "a distribute schedule is no loop schedule, and the directive takes no default";
  // The written dist_schedule has the same kind as a loop schedule but does not count as one, so
  // the default is added and two ompc_schedule clauses stand side by side. Code that takes the
  // first one gets the distribute schedule.
  EXPECT_EQ(clause_kinds(omp("distribute parallel for dist_schedule(static)")),
            (std::vector<int>{ompc_schedule, ompc_schedule}));
}

TEST_F(Constructs, WrittenScheduleClausesMayBeDropped) {
  P1OPT_default_schedule_kind_static = true;
  kit::a_pragma* pragma = omp("for schedule(dynamic, 8) nowait");
  // A written schedule suppresses the default: there is one schedule clause, in its written place.
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_schedule, ompc_nowait}));
  EXPECT_EQ(first_clause(pragma, ompc_schedule)->schedule.kind, omp_schedule_dynamic);

  P1OPT_ignore_schedule_clause = true;
  pragma = omp("for schedule(dynamic, 8) nowait");
  // The written clause is gone and the default takes over. It is added at the end, so the order of
  // the two kinds is the reverse of the check above, and the kind is now static where dynamic was
  // written.
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_nowait, ompc_schedule}));
  EXPECT_EQ(first_clause(pragma, ompc_schedule)->schedule.kind, omp_schedule_static);

  // A schedule clause that fails keeps its message but no longer drops the directive.
  const char* text = "for schedule(sometimes) nowait";
  pragma = omp(text);
  EXPECT_EQ(messages, error_at(msg_exp_schedule_kind, column_of(text, "sometimes")));
  // Without the option, a bad schedule kind leaves ompd_none. Here the clause would have been
  // discarded anyway, so the loop directive survives.
  EXPECT_EQ(omp_kind(pragma), ompd_for);
}

class Threadprivate : public OmpPragmas {
 protected:
  // "#pragma omp <text>" read where it stands among the pending pragmas, without an IL entry yet.
  kit::a_pending_pragma* pending(const char* text, bool cplusplus = false) {
    kit::a_pending_pragma* pragma = kit::il_new<kit::a_pending_pragma>();
    pragma->descriptor = kit::pragma_descriptor_for("omp");
    // With cplusplus set, `::` is cut as one token, which qualified names need; otherwise it comes
    // out as two colons.
    pragma->tokens = pragma_fixture::tokens_of(text, line, cplusplus);
    pragma->position = {line, 2};
    // Names are looked up from the current scope, so it is put back to file scope on each call. A
    // test that needs another scope cannot use this helper, as its own setting would be lost.
    kit::set_current_scope(kit::il_header().primary_scope);
    // Only this call is captured, so messages holds what the directive itself reported.
    messages = reported([&] { process_omp_pragma_next_token(pragma); });
    return pragma;
  }
};

TEST_F(Threadprivate, MarksItsVariablesAndLeavesNoPragma) {
  kit::a_pending_pragma* pragma = pending("threadprivate(g, h)");
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(global->threadprivate);
  EXPECT_TRUE(global->is_thread_local);
  EXPECT_TRUE(file_static->threadprivate);
  EXPECT_TRUE(file_static->is_thread_local);
  ASSERT_NE(pragma->il_entry, nullptr) << "made for the first variable";
  EXPECT_EQ(pragma->il_entry->kind, kit::pk_unknown);
  EXPECT_EQ(omp_kind(pragma->il_entry), ompd_none);
  EXPECT_EQ(pragma->il_entry->tokens, nullptr);
  EXPECT_EQ(pragma->il_entry->omp->variant.threadprivate, nullptr);
}

TEST_F(Threadprivate, NamesAreLookedUpInTheNamespaceBeforeThem) {
  kit::a_scope* file_scope = kit::il_header().primary_scope;
  kit::a_namespace* space = kit::builder::nspace("space", file_scope);
  // Shares its name with the file-scope `h` on purpose: only the qualifier tells which of the two
  // is meant.
  kit::a_variable* inner = kit::builder::variable(space->assoc_scope, "h", int_type, kit::sc_static);
  kit::a_variable* other = kit::builder::variable(space->assoc_scope, "k", int_type);
  // An alias has to be followed to the namespace it stands for, since `k` is declared in `space`
  // and not in the alias.
  kit::a_namespace* alias = kit::builder::nspace("alias", file_scope);
  alias->is_namespace_alias = true;
  alias->aliased = space;

  kit::a_pending_pragma* pragma = pending("threadprivate(space::h, alias::k, h)", true);
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(inner->threadprivate);
  EXPECT_TRUE(other->threadprivate);
  EXPECT_TRUE(file_static->threadprivate) << "the qualifier covers one name only";
  ASSERT_NE(pragma->il_entry, nullptr);
  EXPECT_EQ(pragma->il_entry->kind, kit::pk_unknown);

  // The namespace's enclosing scopes are not searched, nor is a namespace a variable.
  const char* text = "threadprivate(space::g)";
  pending(text, true);
  // `g` does exist at file scope, so a lookup that went on outwards from `space` would find it and
  // report nothing. The message stands at the name and not at its qualifier.
  EXPECT_EQ(messages, error_at(msg_undefined_identifier, column_of(text, "g")));
  EXPECT_FALSE(global->threadprivate);
  text = "threadprivate(space::alias)";
  pending(text, true);
  EXPECT_EQ(messages, error_at(msg_undefined_identifier, column_of(text, "alias")));
}

TEST_F(Threadprivate, MarksEvenWhenDirectivesAreDisabled) {
  run_with("-O0 -fopenmp -fdisable-openmp-directive");
  kit::a_pragma* pragma = omp("threadprivate(g)");
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(global->threadprivate);
  EXPECT_EQ(pragma->kind, kit::pk_unknown);

  // Uses `h`, because `g` was marked by the first half. With OpenMP off the directive is not acted
  // on at all, and no entry is made for it.
  run_with("-O0");
  kit::a_pending_pragma* unread = pending("threadprivate(h)");
  EXPECT_FALSE(file_static->threadprivate) << "without -fopenmp";
  EXPECT_EQ(unread->il_entry, nullptr);
}

TEST_F(Threadprivate, LocalsKeepTheirStorage) {
  kit::a_variable* local = kit::builder::variable(routine->assoc_scope, "counter", int_type, kit::sc_auto);
  // The local can be found only from the routine's scope. The line then goes through omp, because
  // the pending helper would switch back to file scope.
  kit::set_current_scope(routine->assoc_scope);
  kit::a_pragma* pragma = omp("threadprivate(counter)");
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(local->threadprivate);
  // The automatic variable is marked as named by the directive but is not turned into thread-local
  // storage, unlike `g` and `h` in the first test.
  EXPECT_FALSE(local->is_thread_local);
  EXPECT_EQ(pragma->kind, kit::pk_unknown);
}

TEST_F(Threadprivate, RejectsWhatNamesNoVariable) {
  // Gives the lookup something to find that is not a variable: `fn` is reported as unsuitable,
  // while `nowhere` is undefined.
  kit::builder::routine("fn", kit::builder::routine_type(int_type, {}));
  const struct {
    const char* text;
    // Null when no token is to blame; the message is then expected at the last character of the
    // line.
    const char* at;
    int message;
  } cases[] = {
      {"threadprivate(g h)", "h", msg_exp_comma},
      {"threadprivate(g,)", ")", msg_exp_identifier},
      {"threadprivate(,g)", ",", msg_exp_identifier},
      {"threadprivate(fn)", "fn", msg_unsuitable_threadprivate_variable},
      {"threadprivate(nowhere)", "nowhere", msg_undefined_identifier},
      {"threadprivate(g) x", "x", msg_exp_end_of_pragma},
      {"threadprivate g", "g", msg_exp_lparen},
      {"threadprivate(g", nullptr, msg_exp_rparen},
  };
  for (const auto& c : cases) {
    kit::a_pending_pragma* pragma = pending(c.text);
    // For "threadprivate(g", which has 15 characters, this gives first_column + 14.
    const int column = c.at ? column_of(c.text, c.at) : first_column + int(strlen(c.text)) - 1;
    EXPECT_EQ(messages, error_at(c.message, column)) << c.text;
    // No variable may be marked unless the whole directive is right, even when `g` was read before
    // the error, as in `threadprivate(g) x`. The cases also depend on this, since they share one
    // `g`.
    EXPECT_FALSE(global->threadprivate) << c.text;
    // An entry is made only once a variable has been read, so a directive that fails earlier may
    // have none; both outcomes are accepted here.
    if (kit::a_pragma* entry = pragma->il_entry) {
      EXPECT_EQ(entry->kind, kit::pk_omp) << "a failed directive stays an OpenMP pragma: " << c.text;
      EXPECT_EQ(omp_kind(entry), ompd_none) << c.text;
      EXPECT_EQ(entry->omp->variant.threadprivate, nullptr) << c.text;
    }
  }
}

}  // namespace
