// Lookup, sources, token replay and diagnostics.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/builder.h"
#include "kit/pragmas.h"

namespace kit {
namespace {

namespace b = builder;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class FrontEnd : public testing::Test {
 protected:
  void SetUp() override {
    start_front_end();
    begin_translation_unit();
    file = add_source_file("t.c", "/src/t.c", false);
    add_source_lines(file, 1, 10);
  }
  // The first value is a sequence number, not a line of a file. The two agree here only because
  // t.c was given the first ten numbers.
  static a_source_position at(uint32_t line, uint16_t column) { return {line, column}; }
  a_source_file* file = nullptr;
};

a_token* tokens(std::initializer_list<std::pair<a_token_kind, const char*>> list) {
  a_token* first = nullptr;
  // Points at the slot the next token goes into: first `first`, then the `next` of the token
  // before. An empty list therefore returns null, and no case is needed for the first token.
  a_token** end = &first;
  uint16_t column = 20;
  for (const auto& [kind, spelling] : list) {
    a_token* token = il_new<a_token>();
    token->kind = kind;
    token->text = spelling;
    token->position = {3, column++};
    *end = token;
    end = &token->next;
  }
  return first;
}

TEST_F(FrontEnd, LookupSearchesOutwardsAndSkipsTags) {
  a_type* i = integer_type_of_kind(ik_int);
  a_scope* file_scope = il_header().primary_scope;
  a_variable* global_n = b::variable(file_scope, "n", i);
  a_type* tag = b::struct_type("s", {});
  // Puts the tag in the scope's type list by hand, so that the failed lookup of "s" below shows a
  // tag being skipped and not a type that was never there.
  file_scope->types = tag;
  // Making the routine also makes its scope the current one. The lookups below start there without
  // a call to set_current_scope.
  a_routine* f = b::routine("f", b::routine_type(i, {i}));
  a_variable* x = b::parameter(f, "x", i);
  a_variable* local_n = b::variable(f->assoc_scope, "n", i);

  auto found = [](const char* name) { return lookup_identifier(name); };
  EXPECT_EQ(found("n").kind, sk_variable);
  EXPECT_EQ(found("n").variable, local_n) << "the inner declaration hides the outer";
  EXPECT_EQ(found("x").variable, x) << "parameters are found in the routine's scope";
  EXPECT_EQ(found("f").kind, sk_routine);
  EXPECT_EQ(found("s").kind, sk_none) << "a struct tag is no ordinary identifier";
  EXPECT_EQ(found("nothing").kind, sk_none);
  // This lookup stays in the one scope it is given: it finds the outer "n" although f's own hides
  // it, and misses "x", which belongs to f.
  EXPECT_EQ(lookup_identifier_in_scope("n", file_scope).variable, global_n);
  EXPECT_EQ(lookup_identifier_in_scope("x", file_scope).kind, sk_none);
  a_scope* inner = il_new<a_scope>();
  inner->kind = sck_block;
  // The search goes outwards through `parent`; without this link the block would not lead to the
  // parameter.
  inner->parent = f->assoc_scope;
  set_current_scope(inner);
  EXPECT_EQ(found("x").variable, x) << "a block's scope is searched, then its routine's";
  set_current_scope(file_scope);

  // An enumerator is found through its type: the lookup goes from the scope's type list to an
  // enumeration's constant_list. The constant is not entered in the scope itself.
  a_type* color = il_new<a_type>();
  color->kind = tk_integer;
  color->integer.is_enum = true;
  color->integer.enum_info = il_new<an_enum_supplement>();
  a_constant* red = il_new<a_constant>();
  red->name = "red";
  color->integer.enum_info->constant_list = red;
  // The list is now s, color, count_t. Both names looked up next lie behind the tag, so skipping a
  // tag must not end the search.
  tag->next = color;
  tag->next->next = b::typedef_type("count_t", i);
  EXPECT_EQ(found("red").constant, red);
  EXPECT_EQ(found("count_t").kind, sk_type);
}

TEST_F(FrontEnd, SequenceNumbersAcrossIncludes) {
  // Lines 1-10 of t.c took 1-10; t.c includes h.h at its line 4, whose 5 lines follow, and t.c goes on at line 5.
  begin_translation_unit();
  // With no full name given, the short name serves as both, as the check of full_name at the end
  // shows.
  a_source_file* t = add_source_file("t.c", nullptr, false);
  // The return value is the sequence number of the first line added. Four lines take 1 to 4, so
  // the header starts at 5 and its five lines push the rest of t.c to 10.
  EXPECT_EQ(add_source_lines(t, 1, 4), 1u);
  a_source_file* h = add_source_file("h.h", "/usr/include/h.h", true);
  EXPECT_EQ(add_source_lines(h, 1, 5), 5u);
  EXPECT_EQ(add_source_lines(t, 5, 100), 10u);
  const struct {
    uint32_t seq;
    a_source_file* file;
    uint32_t line;
  } cases[] = {{1, t, 1},  {4, t, 4},     {5, h, 1},         {9, h, 5},
               {10, t, 5}, {109, t, 104}, {110, nullptr, 0}, {0, nullptr, 0}};
  for (const auto& c : cases) {
    a_source_file* file = nullptr;
    uint32_t line = 99;
    conv_seq_to_file_and_line(c.seq, &file, &line);
    EXPECT_EQ(file, c.file) << c.seq;
    EXPECT_EQ(line, c.line) << c.seq;
    EXPECT_EQ(source_file_for_seq(c.seq), c.file);
  }
  EXPECT_EQ(il_header().primary_source_file, t);
  EXPECT_EQ(t->fileno, 1);
  EXPECT_EQ(h->fileno, 2);
  EXPECT_EQ(t->next, h);
  EXPECT_STREQ(t->full_name, "t.c");
}

TEST_F(FrontEnd, DirectoryNamesAndTheModuleIdentifier) {
  // The relative name is joined to the directory first; ".." then takes away "build" and "."
  // disappears.
  EXPECT_EQ(normalize_dir_name("../src/./a.c", "/work/build"), "/work/src/a.c");
  EXPECT_EQ(normalize_dir_name("/abs//x/../y.c", "/work"), "/abs/y.c") << "an absolute path keeps its root";
  // A new unit makes the file added next the first one in it, ahead of the fixture's t.c.
  begin_translation_unit();
  add_source_file("dir/my-file.2.c", nullptr, false);
  // The directory is dropped but the extension stays, and characters that cannot stand in an
  // identifier become underscores.
  EXPECT_STREQ(make_module_id(), "my_file_2_c");
}

TEST_F(FrontEnd, TokenReplay) {
  a_pragma* pragma = il_new<a_pragma>();
  pragma->position = at(3, 9);
  pragma->tokens =
      tokens({{tok_identifier, "unroll"}, {tok_punctuator, "("}, {tok_integer_constant, "4"}, {tok_punctuator, ")"}});
  begin_rescan_of_pragma_tokens(pragma);
  EXPECT_STREQ(il_string_for_curr_token(), "unroll");
  EXPECT_EQ(next_token_full()->kind, tok_punctuator) << "a look ahead does not move";
  EXPECT_STREQ(curr_token().text, "unroll");
  get_token();
  EXPECT_TRUE(curr_token_is("("));
  // The string is given for an identifier only; at a punctuator such as "(" the result is null.
  EXPECT_EQ(il_string_for_curr_token(), nullptr);
  // The mark remembers the place of "(". Two steps forward reach ")", and one step back returns to
  // "4".
  const int mark = token_replay_mark();
  get_token();
  get_token();
  unget_token();
  EXPECT_EQ(curr_token().kind, tok_integer_constant);
  get_token();
  EXPECT_TRUE(curr_token_is(")"));
  get_token();
  EXPECT_EQ(curr_token().kind, tok_end_of_pragma);
  get_token();
  EXPECT_EQ(curr_token().kind, tok_end_of_pragma) << "the end stays";
  // Rewinding also works after the end has been reached.
  rewind_token_replay(mark);
  EXPECT_TRUE(curr_token_is("("));

  // Another replay inside this one, then back.
  a_token* inner = tokens({{tok_identifier, "nested"}});
  // Replays nest: ending this one resumes the outer replay at the token where it was interrupted.
  begin_rescan_of_tokens(inner, at(4, 1));
  EXPECT_STREQ(il_string_for_curr_token(), "nested");
  // With true, the unread "nested" is passed over without an error. The count of 1 checked further
  // down comes from the outer replay alone.
  end_rescan_of_pragma_tokens(true);
  EXPECT_TRUE(curr_token_is("("));

  CaptureStderr();
  // With false, unread tokens are an error, placed at the current token. That is "(", the second
  // of the list, hence column 21.
  end_rescan_of_pragma_tokens(false);
  EXPECT_EQ(GetCapturedStderr(), "t.c:3:21: error #14: extra text after expected end of preprocessing directive\n");
  EXPECT_EQ(error_count(), 1);
  EXPECT_EQ(curr_token().kind, tok_end_of_pragma);

  begin_rescan_of_pragma_tokens(pragma);
  while (curr_token().kind != tok_end_of_pragma) get_token();
  CaptureStderr();
  end_rescan_of_pragma_tokens(false);
  EXPECT_EQ(GetCapturedStderr(), "") << "nothing is left over";
}

TEST_F(FrontEnd, Diagnostics) {
  const a_message program[] = {{3134, "exp_end_of_pragma", "expected end of pragma"},
                               {3163, "omp_has_no_effect", "%sq has no effect"}};
  register_messages(program, 2);
  CaptureStderr();
  // The four calls cover the forms of a position: line and column, line alone when the column is
  // 0, and no place at all when the sequence number is 0. The string argument fills %sq, which
  // adds the quotes.
  pos_diagnostic(es_warning, 3163, at(2, 5), "nowait");
  pos_diagnostic(es_error, 20, at(7, 0), "k");
  pos_diagnostic(es_remark, 3134, at(0, 0));
  pos_diagnostic(es_catastrophe, 18, at(10, 1));
  EXPECT_EQ(GetCapturedStderr(),
            "t.c:2:5: warning #3163: \"nowait\" has no effect\n"
            "t.c:7: error #20: identifier \"k\" is undefined\n"
            "remark #3134: expected end of pragma\n"
            "t.c:10:1: error #18: expected a \")\"\n");
  // The error and the catastrophe count; the warning and the remark do not.
  EXPECT_EQ(error_count(), 2);

  // Below the lowest shown severity a message is neither shown nor counted.
  const a_diag_severity shown = set_lowest_shown_severity(es_error);
  CaptureStderr();
  pos_diagnostic(es_warning, 3163, at(2, 5), "nowait");
  pos_diagnostic(es_error, 20, at(7, 0), "k");
  EXPECT_EQ(GetCapturedStderr(), "t.c:7: error #20: identifier \"k\" is undefined\n");
  // The setter returns the level it replaces, which serves both to check the level in force and to
  // put the old one back.
  EXPECT_EQ(set_lowest_shown_severity(shown), es_error);
  EXPECT_EQ(error_count(), 3);
  EXPECT_STREQ(find_message(3134)->tag, "exp_end_of_pragma");
  EXPECT_STREQ(find_message(661)->text, "expected an integer constant");
  EXPECT_EQ(find_message(9999), nullptr);
  begin_translation_unit();
  EXPECT_EQ(error_count(), 0);
}

TEST_F(FrontEnd, PendingPragmasBecomeEntries) {
  EXPECT_EQ(pragma_descriptor_for("_ORX")->kind, pk_orx);
  EXPECT_EQ(pragma_descriptor_for("omp")->kind, pk_omp);
  EXPECT_EQ(pragma_descriptor_for("ivdep")->flags & pdf_declaration_only, 0);
  EXPECT_EQ(pragma_descriptor_for("once"), nullptr);

  // The position and the tokens are handed on to the entry when it is made; the pending record
  // then keeps the entry in il_entry, which is how a second call can return the same one.
  a_pending_pragma first{
      pragma_descriptor_for("_ORX"), tokens({{tok_identifier, "novector"}}), at(2, 1), 0, nullptr, nullptr};
  a_pending_pragma second{pragma_descriptor_for("ivdep"), nullptr, at(3, 1), 0, nullptr, nullptr};
  a_statement* loop = b::while_statement(b::integer(integer_type_of_kind(ik_int), 1), b::statement(stmk_empty));
  a_pragma* entry = create_il_entry_for_pending_pragma(&first, loop);
  EXPECT_EQ(create_il_entry_for_pending_pragma(&first, loop), entry) << "made once";
  create_il_entry_for_pending_pragma(&second, loop);
  EXPECT_EQ(loop->pragmas, entry);
  EXPECT_EQ(entry->next, second.il_entry) << "in source order";
  EXPECT_EQ(entry->kind, pk_orx);
  EXPECT_EQ(entry->statement, loop);
  EXPECT_STREQ(entry->tokens->text, "novector");

  a_pending_pragma unbound{pragma_descriptor_for("omp"), nullptr, at(4, 1), 0, nullptr, nullptr};
  EXPECT_EQ(create_il_entry_for_pending_pragma(&unbound, nullptr), il_header().primary_scope->pragmas);
}

// Turns the reason into an exit status a test can tell apart from the default of 1: a fatal
// diagnostic gives 11 and a failed assertion 12.
void exit_with_reason(CompilationEnd reason) { std::exit(10 + int(reason)); }

TEST_F(FrontEnd, FatalEnds) {
  // The statement runs in a child process, so the test goes on after the exit. With no handler
  // set, the status is 1.
  EXPECT_EXIT(pos_diagnostic(es_catastrophe, 4, at(1, 1)), testing::ExitedWithCode(1),
              "t.c:1:1: error #4: out of memory");
  set_compilation_end_handler(exit_with_reason);
  EXPECT_EXIT(pos_diagnostic(es_catastrophe, 4, at(1, 1)), testing::ExitedWithCode(11), "out of memory");
  EXPECT_EXIT(kit_assertion_failed("cfei/source_lines", 179, "CFEI_Gen_Source_Line_Information"),
              testing::ExitedWithCode(12),
              "assertion failed at \"cfei/source_lines\", line 179 in CFEI_Gen_Source_Line_Information");
  // Asking a type that is no pointer for its target fails an assertion that names the function.
  EXPECT_EXIT(type_pointed_to(integer_type_of_kind(ik_int)), testing::ExitedWithCode(12), "type_pointed_to");
  set_compilation_end_handler(nullptr);
}

}  // namespace
}  // namespace kit
