// The OpenMP clause parsers: what each records, and the messages of clauses that are wrong.

#include "omp_fixture.h"

namespace {

class Clauses : public OmpPragmas {
 protected:
  // The only clause of `kind` in "#pragma omp <text>", which must be read without messages.
  const omp_clause* clause_of(const char* text, omp_clause_kind kind) {
    kit::a_pragma* pragma = omp(text);
    EXPECT_EQ(messages, "") << text;
    const omp_clause* clause = first_clause(pragma, kind);
    // A fatal ASSERT_NE needs a function that returns void, so a missing clause is recorded as a
    // failure here and the null still goes to the caller.
    EXPECT_NE(clause, nullptr) << text;
    return clause;
  }

  // The directive of `text` is dropped after `message` where `at` stands (severity error unless `warning`).
  void expect_dropped(const char* text, const char* at, int message, bool warning = false) {
    kit::a_pragma* pragma = omp(text);
    const int column = column_of(text, at);
    // The whole text is compared, so a second message after the expected one also fails the test.
    EXPECT_EQ(messages, warning ? warning_at(message, column) : error_at(message, column)) << text;
    EXPECT_EQ(omp_kind(pragma), ompd_none) << text;
    EXPECT_EQ(omp_clauses(pragma), nullptr) << text;
  }

  // The same without a message.
  void expect_dropped_quietly(const char* text) {
    kit::a_pragma* pragma = omp(text);
    EXPECT_EQ(messages, "") << text;
    EXPECT_EQ(omp_kind(pragma), ompd_none) << text;
  }

  // List items are expression nodes chained by next. A null item or one of another kind gives
  // null.
  static const kit::a_variable* variable_of(const kit::an_expr_node* item) {
    return item && item->kind == kit::enk_variable ? item->variable : nullptr;
  }
};

TEST_F(Clauses, IfReadsDirectiveNameModifiers) {
  const omp_clause* clause = clause_of("parallel if(parallel: n > 1)", ompc_if);
  EXPECT_EQ(clause->if_.kind, omp_if_parallel);
  ASSERT_EQ(clause->if_.expr->kind, kit::enk_operation);
  // The modifier and its colon are no part of the condition: the recorded expression is `n > 1`
  // alone, with the comparison at its top.
  EXPECT_EQ(clause->if_.expr->operation.kind, kit::eok_gt);

  clause = clause_of("parallel if(parallel)", ompc_if);
  EXPECT_EQ(clause->if_.kind, omp_if_none) << "without a colon the word is the expression";
  EXPECT_STREQ(variable_of(clause->if_.expr)->name, "parallel");

  P1OPT_openmp_version = 99;
  EXPECT_EQ(clause_of("target data if(target data: c) map(a)", ompc_if)->if_.kind, omp_if_target_data);
  EXPECT_EQ(clause_of("target enter data if(target enter data: c) map(to: a)", ompc_if)->if_.kind,
            omp_if_target_enter_data);
  // Three ways to fail, told apart by how far the name gets. `target enter` lacks its `data` and
  // names no directive, `target data` is complete but is followed by `c` where the colon belongs,
  // and `target exit data:` is well formed but belongs to another directive.
  expect_dropped("target data if(target enter c)", "target enter", msg_exp_directive_name_modifier);
  expect_dropped("target data if(target data c)", "c)", msg_exp_colon);
  expect_dropped("target data if(target exit data: c)", "target exit", msg_unexp_directive_name_modifier);
}

TEST_F(Clauses, ScheduleKindsModifiersAndChunks) {
  const struct {
    const char* text;
    // The modifier bits joined by OR, 0 when none is written: `monotonic, simd` expects both bits.
    uint32_t modifiers;
    omp_schedule_kind kind;
    // Whether a chunk size is written; without one the record holds a null chunk_size.
    bool chunk;
  } accepted[] = {
      {"for schedule(static)", 0, omp_schedule_static, false},
      {"for schedule(dynamic, 4)", 0, omp_schedule_dynamic, true},
      {"for schedule(monotonic: static)", omp_schedule_monotonic, omp_schedule_static, false},
      {"for schedule(monotonic, simd: dynamic, 8)", omp_schedule_monotonic | omp_schedule_simd, omp_schedule_dynamic,
       true},
      {"for schedule(nonmonotonic: guided)", omp_schedule_nonmonotonic, omp_schedule_guided, false},
      {"for schedule(auto)", 0, omp_schedule_auto, false},
  };
  for (const auto& c : accepted) {
    const omp_clause* clause = clause_of(c.text, ompc_schedule);
    EXPECT_EQ(clause->schedule.modifiers, c.modifiers) << c.text;
    EXPECT_EQ(clause->schedule.kind, c.kind) << c.text;
    EXPECT_EQ(clause->schedule.chunk_size != nullptr, c.chunk) << c.text;
  }
  // Here each word is valid and only the combination is wrong, so the message stands at the clause
  // keyword and not at a word inside the parentheses.
  expect_dropped("for schedule(nonmonotonic: static)", "schedule", msg_unsuitable_schedule_kind);
  expect_dropped("for schedule(auto, 4)", "schedule", msg_unexp_chunk_size);
  // What follows the word decides how it is judged: `3` is no word at all and could have been
  // either, `steady` before the closing parenthesis is taken for a kind, and `often` before a
  // colon for a modifier.
  expect_dropped("for schedule(3)", "3", msg_exp_schedule_kind_or_modifier);
  expect_dropped("for schedule(steady)", "steady", msg_exp_schedule_kind);
  expect_dropped("for schedule(often: static)", "often", msg_exp_schedule_modifier);
  expect_dropped("for schedule(dynamic, p)", "p", msg_expr_not_integral);
}

// Unlike the errors above, wrong punctuation between modifiers does not cost the clause: each line
// gives one message and its record is still there with the modifiers read. That is why these lines
// go through omp and not through the helpers.
TEST_F(Clauses, MisplacedScheduleModifierPunctuationIsReportedAndPassed) {
  const char* text = "for schedule(simd,: static)";
  kit::a_pragma* pragma = omp(text);
  EXPECT_EQ(messages, error_at(msg_unexp_colon, column_of(text, ":")));
  EXPECT_EQ(first_clause(pragma, ompc_schedule)->schedule.modifiers, omp_schedule_simd);

  text = "for schedule(monotonic,, simd: static)";
  pragma = omp(text);
  // The first of the two commas is the proper separator, so the message belongs to the second, one
  // column further on.
  EXPECT_EQ(messages, error_at(msg_unexp_comma, column_of(text, ",,") + 1));
  EXPECT_EQ(first_clause(pragma, ompc_schedule)->schedule.modifiers, omp_schedule_monotonic | omp_schedule_simd);

  // A stray token among the modifiers is stepped over after its message, so the modifiers after it are read.
  text = "for schedule(monotonic, + simd: static)";
  pragma = omp(text);
  EXPECT_EQ(messages, error_at(msg_exp_comma_or_colon, column_of(text, "+")));
  const omp_clause* clause = first_clause(pragma, ompc_schedule);
  ASSERT_NE(clause, nullptr);
  EXPECT_EQ(clause->schedule.modifiers, omp_schedule_monotonic | omp_schedule_simd);
  EXPECT_EQ(clause->schedule.kind, omp_schedule_static);
}

TEST_F(Clauses, DistScheduleIsRecordedAsASchedule) {
  P1OPT_openmp_version = 99;
  // The clause is looked up as ompc_schedule, so code that walks a clause list cannot tell by the
  // kind alone whether `schedule` or `dist_schedule` was written.
  const omp_clause* clause = clause_of("distribute dist_schedule(static, 2)", ompc_schedule);
  EXPECT_EQ(clause->schedule.kind, omp_schedule_static);
  EXPECT_EQ(clause->schedule.chunk_size->kind, kit::enk_constant);
  // `dynamic` is a known schedule kind that does not fit here, while `2` is no kind. The second
  // message names only a kind, where `schedule(3)` above also allows for a modifier.
  expect_dropped("distribute dist_schedule(dynamic)", "dynamic", msg_unsuitable_schedule_kind);
  expect_dropped("distribute dist_schedule(2)", "2", msg_exp_schedule_kind);
}

TEST_F(Clauses, MapTypesAndTheAlwaysModifier) {
  P1OPT_openmp_version = 99;
  const omp_clause* clause = clause_of("target map(a)", ompc_map);
  // With no type written the map is tofrom and its flags stay 0.
  EXPECT_EQ(clause->map.type, omp_map_tofrom);
  EXPECT_EQ(clause->map.flags, 0);
  EXPECT_EQ(variable_of(clause->map.list)->name, std::string("a"));

  clause = clause_of("target map(always, to: a, b)", ompc_map);
  // `always` is kept as a flag beside the type, so it does not displace `to`.
  EXPECT_EQ(clause->map.flags, omp_map_always);
  EXPECT_EQ(clause->map.type, omp_map_to);
  EXPECT_STREQ(variable_of(clause->map.list->next)->name, "b");

  EXPECT_EQ(clause_of("target map(delete: a)", ompc_map)->map.type, omp_map_delete);
  expect_dropped("target map(always to: a)", "to", msg_exp_comma);
  expect_dropped("target map(sideways: a)", "sideways", msg_exp_map_type);
  expect_dropped("target map(3)", "3", msg_exp_identifier);
  // An empty list after a valid type drops the directive without a message, where `private()`
  // below is an error.
  expect_dropped_quietly("target map(to:)");
}

TEST_F(Clauses, NewerFormsNeedTheirVersion) {
  // These run at the version the fixture starts with. A form that is too new costs the whole
  // directive but is only a warning, hence the last argument.
  expect_dropped("parallel allocate(a)", "allocate", msg_omp_ignored, true);
  expect_dropped("task depend(mutexinoutset: a)", "depend", msg_omp_ignored, true);
  // At this version `iterator` gets no special treatment: it is tried as a dependence type and
  // fails as an unknown one.
  expect_dropped("task depend(iterator(it), in: a)", "iterator", msg_unknown_dependence_type);
  // Before 5.0 "conditional" is only a variable named so; the colon then ends the list too early.
  expect_dropped("for lastprivate(conditional: x)", ":", msg_exp_rparen);

  // From here the same `iterator` and `conditional` lines are parsed again and accepted, so the
  // version is the only difference. Moving this line up would break the checks above.
  P1OPT_openmp_version = 50;
  const omp_clause* depend = clause_of("task depend(iterator(it), in: a)", ompc_depend);
  EXPECT_EQ(depend->depend.type, omp_depend_in);
  EXPECT_STREQ(variable_of(depend->depend.iterator)->name, "it");
  EXPECT_STREQ(variable_of(depend->depend.list)->name, "a");
  const omp_clause* last = clause_of("for lastprivate(conditional: x)", ompc_lastprivate);
  // The word is now a flag of the clause, and `x` is the first item of the list.
  EXPECT_EQ(last->lastprivate.conditional, 1);
  EXPECT_STREQ(variable_of(last->lastprivate.variables)->name, "x");
  EXPECT_EQ(clause_of("loop bind(thread)", ompc_bind)->bind, omp_bind_thread);
  expect_dropped("loop bind(warp)", "warp", msg_exp_bind_kind);
}

TEST_F(Clauses, DependenceTypesAndListItems) {
  // `sink` is recognized but not supported and is reported at the colon after it; an unknown word
  // is reported at the word itself.
  expect_dropped("task depend(sink: i)", ":", msg_unsupported_dependence_type);
  expect_dropped("task depend(sometime: i)", "sometime", msg_unknown_dependence_type);
  expect_dropped("task depend(in a)", "a", msg_exp_colon);
  expect_dropped("task depend(in: arr)", "arr", msg_array_section_unsupported, true);
  expect_dropped("task depend(in: rec)", "rec", msg_array_section_unsupported, true);
  // An item must name storage: `a + 1` is refused with a warning, while `*p` in the next check is
  // accepted.
  expect_dropped("task depend(in: a + 1)", "a", msg_unexp_expression, true);
  EXPECT_EQ(clause_of("task depend(out: *p)", ompc_depend)->depend.type, omp_depend_out);

  // The option admits `arr` but not `rec`, which gives the same warning as before.
  P1OPT_allow_array_section = true;
  EXPECT_EQ(clause_of("task depend(inout: arr)", ompc_depend)->depend.type, omp_depend_inout);
  expect_dropped("task depend(in: rec)", "rec", msg_array_section_unsupported, true);
}

TEST_F(Clauses, ReductionIdentifiersAndModifiers) {
  const omp_clause* clause = clause_of("parallel reduction(+: x)", ompc_reduction);
  EXPECT_EQ(clause->reduction.identifier, omp_reduction_plus);
  EXPECT_EQ(clause->reduction.modifier, omp_reduction_modifier_none);
  // The comma separates the modifier from the identifier: `task, max: m` records task as the
  // modifier and max as the identifier.
  clause = clause_of("parallel reduction(task, max: m)", ompc_reduction);
  EXPECT_EQ(clause->reduction.identifier, omp_reduction_max);
  EXPECT_EQ(clause->reduction.modifier, omp_reduction_modifier_task);
  EXPECT_EQ(clause_of("parallel reduction(&&: x)", ompc_reduction)->reduction.identifier, omp_reduction_and);
  EXPECT_EQ(clause_of("parallel reduction(^: x)", ompc_reduction)->reduction.identifier, omp_reduction_bit_xor);
  expect_dropped("parallel reduction(foo: x)", "foo", msg_unexp_reduction_identifier);
  expect_dropped("parallel reduction(+ x)", "x", msg_exp_colon);
  P1OPT_openmp_version = 50;
  clause = clause_of("taskgroup task_reduction(min: m)", ompc_task_reduction);
  // A task_reduction clause is stored in the plain variable list record, with the identifier
  // beside the list, and not in the reduction record read above.
  EXPECT_EQ(clause->variables.reduction_identifier, omp_reduction_min);
  EXPECT_STREQ(variable_of(clause->variables.list)->name, "m");
}

TEST_F(Clauses, ListsAndTheirEmptyForms) {
  const omp_clause* clause = clause_of("parallel private(a, b) firstprivate(c)", ompc_private);
  EXPECT_STREQ(variable_of(clause->variables.list)->name, "a");
  EXPECT_STREQ(variable_of(clause->variables.list->next)->name, "b");
  expect_dropped("parallel private()", ")", msg_exp_identifier);
  expect_dropped("parallel shared(3)", "3", msg_exp_identifier);
  P1OPT_openmp_version = 99;
  // With these clauses an empty list drops the directive silently; the two checks before show the
  // clauses that ask for an identifier.
  expect_dropped_quietly("target update to()");
  expect_dropped_quietly("target data use_device_ptr() map(a)");

  clause = clause_of("simd aligned(p: 16) linear(i: 2)", ompc_aligned);
  EXPECT_STREQ(variable_of(clause->aligned.list)->name, "p");
  EXPECT_EQ(clause->aligned.alignment->kind, kit::enk_constant);
  // A linear clause without a step leaves step_expr null; no constant 1 is put in its place.
  EXPECT_EQ(clause_of("simd linear(i)", ompc_linear)->linear.step_expr, nullptr);
  expect_dropped("simd linear(: 2)", ":", msg_exp_identifier);
}

TEST_F(Clauses, ExpressionClausesNeedIntegers) {
  EXPECT_EQ(clause_of("parallel num_threads(n + 1)", ompc_num_threads)->expr->operation.kind, kit::eok_add);
  // The parentheses of `ordered` are optional, and a null expression tells the bare form from
  // `ordered(2)`.
  EXPECT_EQ(clause_of("for ordered", ompc_ordered)->expr, nullptr);
  EXPECT_EQ(clause_of("for ordered(2) collapse(2)", ompc_ordered)->expr->kind, kit::enk_constant);
  expect_dropped("parallel num_threads(p)", "p", msg_expr_not_integral);
  expect_dropped("parallel num_threads n", "n", msg_exp_lparen);
  // The line ends before the parenthesis is closed, so there is no offending token and the message
  // stands at the last one, `n`.
  expect_dropped("parallel num_threads(n", "n", msg_exp_rparen);
}

TEST_F(Clauses, KeywordClauses) {
  EXPECT_EQ(clause_of("parallel default(none)", ompc_default)->default_shared.kind, omp_default_none);
  EXPECT_EQ(clause_of("parallel default(shared)", ompc_default)->default_shared.kind, omp_default_shared);
  expect_dropped("parallel default(private)", "private)", msg_exp_default_shared_kind);

  const char* text = "parallel proc_bind(close)";
  kit::a_pragma* pragma = omp(text);
  // The clause is recorded even though it brings a warning, so clause_of, which demands silence,
  // cannot be used for it.
  EXPECT_EQ(messages, warning_at(msg_omp_has_no_effect, column_of(text, "proc_bind")));
  EXPECT_EQ(first_clause(pragma, ompc_proc_bind)->proc_bind, omp_proc_bind_close);
  omp("parallel proc_bind(near)");
  // raw_messages is searched here for the wording of the message, with the rejected word quoted in
  // it.
  EXPECT_TRUE(contains(raw_messages, "expected binding policy for \"near\""));
  EXPECT_EQ(omp_kind(omp("parallel proc_bind(near)")), ompd_none);

  P1OPT_openmp_version = 99;
  const omp_clause* clause = clause_of("target defaultmap(tofrom: scalar)", ompc_defaultmap);
  EXPECT_EQ(clause->defaultmap.behavior, omp_behavior_tofrom);
  EXPECT_EQ(clause->defaultmap.category, omp_category_scalar);
  // Leaving out the category is allowed and recorded as omp_category_none; an unknown one, as in
  // the next check, is an error.
  EXPECT_EQ(clause_of("target defaultmap(tofrom)", ompc_defaultmap)->defaultmap.category, omp_category_none);
  expect_dropped("target defaultmap(tofrom: vector)", "vector", msg_exp_variable_category);
  expect_dropped("target defaultmap(sometimes)", "sometimes", msg_exp_implicit_behavior);

  EXPECT_EQ(clause_of("simd order(concurrent)", ompc_order)->clause, ompc_order);
  expect_dropped("simd order(serial)", "serial", msg_exp_concurrent);

  const omp_clause* device = clause_of("target device(ancestor: 1)", ompc_device);
  EXPECT_EQ(device->device.modifier, omp_device_ancestor);
  EXPECT_EQ(clause_of("target device(n)", ompc_device)->device.modifier, omp_device_none);
  expect_dropped("target device(nearest: 1)", "nearest", msg_exp_device_modifier);
}

TEST_F(Clauses, AllocatorsNeedVersion50) {
  P1OPT_openmp_version = 50;
  EXPECT_EQ(clause_of("parallel allocate(omp_high_bw_mem_alloc: x)", ompc_allocate)->allocate.allocator,
            omp_allocator_high_bw);
  const omp_clause* clause = clause_of("parallel allocate(x)", ompc_allocate);
  EXPECT_EQ(clause->allocate.allocator, omp_allocator_last) << "none named";
  EXPECT_STREQ(variable_of(clause->allocate.list)->name, "x");
  expect_dropped("parallel allocate(my_alloc: x)", "my_alloc", msg_exp_allocater_name);
  // Naming an allocator does not excuse an empty list: the error stands where the first name
  // should be.
  expect_dropped("parallel allocate(omp_const_mem_alloc:)", ")", msg_exp_identifier);
}

TEST_F(Clauses, ClausesWithoutEffect) {
  const char* text = "task affinity(iterator(i=0:n): arr[i]) untied";
  kit::a_pragma* pragma = omp(text);
  EXPECT_EQ(messages, warning_at(msg_omp_has_no_effect, column_of(text, "affinity")));
  // The arguments, with their nested parentheses and the `0:n` range, are passed over, and reading
  // goes on at `untied`. The clause without effect still takes a place in the list, as an
  // ompc_none entry.
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_none, ompc_untied}));
  EXPECT_TRUE(contains(raw_messages, "\"affinity\" has no effect"));
  // Without the closing parenthesis the end of the arguments cannot be found, and the directive is
  // dropped after all.
  expect_dropped("task affinity(arr", "arr", msg_unexp_end_of_pragma);
  EXPECT_EQ(clause_kinds(omp("task detach")), std::vector<int>{ompc_none});
}

}  // namespace
