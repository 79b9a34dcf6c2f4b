// Which pending pragmas bind to the construct that follows, which wait for the next token, and where each goes.

#include "cfei/pragma_routing.h"

#include "cfei/pragma_orx.h"
#include "pragma_fixture.h"

namespace {

using namespace kit;
using namespace pragma_fixture;
namespace b = kit::builder;

// The OpenMP parser's entries, as the routing calls them.
struct omp_calls {
  int bound = 0;
  int next_token = 0;
};
// Lives at namespace scope because the two handlers that count in it are lambdas without captures.
// SetUp() clears it, so no count passes from one test to the next.
omp_calls omp;

class PragmaRouting : public PragmaTest {
 protected:
  // The ORX and ivdep entries are the program's own functions, while the OpenMP ones do nothing
  // but count, so no OpenMP text is parsed in these tests.
  void SetUp() override {
    PragmaTest::SetUp();
    omp = {};
    a_pragma_handler_table& handlers = pragma_handlers();
    handlers.orx = process_orx_pragma;
    handlers.ivdep = process_ivdep;
    handlers.orx_next_token = process_orx_pragma_next_token;
    handlers.omp = [](a_pragma*) { ++omp.bound; };
    handlers.omp_next_token = [](a_pending_pragma*) { ++omp.next_token; };
    pending_pragmas() = nullptr;
    curr_construct_pragmas() = nullptr;
  }

  static void wait(a_pending_pragma* pragma) {
    a_pending_pragma** tail = &pending_pragmas();
    while (*tail) tail = &(*tail)->next;
    *tail = pragma;
  }
};

TEST_F(PragmaRouting, IntrinsicWaitsForTheNextTokenAndOthersBind) {
  a_routine* f = b::routine("f", b::routine_type(void_type(), {}));
  switch_il_region(file_scope_region);
  set_current_scope(il_header().primary_scope);
  a_pending_pragma* intrinsic = pending("_ORX", "intrinsic f");
  a_pending_pragma* vector = pending("_ORX", "vector");
  a_pending_pragma* parallel = pending("omp", "parallel");
  wait(intrinsic);
  wait(vector);
  wait(parallel);

  EXPECT_EQ(stderr_of(select_curr_construct_pragmas), "");
  // The intrinsic pragma was kept and then processed at once, naming its routine whatever follows.
  EXPECT_EQ(pending_pragmas(), nullptr);
  EXPECT_TRUE(intrinsic->status & pending_kept_for_next_token);
  EXPECT_TRUE(f->maker_flags & has_intrinsic);
  ASSERT_TRUE(intrinsic->il_entry);
  EXPECT_EQ(intrinsic->il_entry->entity, f);
  // The other two are chained again without the intrinsic that stood ahead of them: vector, then
  // parallel, then null.
  EXPECT_EQ(curr_construct_pragmas(), vector);
  EXPECT_EQ(vector->next, parallel);
  EXPECT_EQ(parallel->next, nullptr);
  EXPECT_EQ(omp.next_token, 0);
}

TEST_F(PragmaRouting, ATemplateKeepsItsPragmasForItsInstantiations) {
  a_routine* f = b::routine("f", b::routine_type(void_type(), {}));
  switch_il_region(file_scope_region);
  set_current_scope(b::scope(sck_template_declaration, il_header().primary_scope));
  a_pending_pragma* intrinsic = pending("_ORX", "intrinsic f");
  // The parenthesis is left open, so reading this text would report an error. Silence therefore
  // shows that it was not read.
  a_pending_pragma* broken = pending("_ORX", "loop_count(");
  wait(intrinsic);
  wait(broken);

  select_curr_construct_pragmas();
  EXPECT_EQ(curr_construct_pragmas(), intrinsic) << "not read for its first word here";
  EXPECT_FALSE(intrinsic->status & pending_kept_for_next_token);
  EXPECT_EQ(stderr_of([] { cannot_bind_to_curr_construct(); }), "");
  EXPECT_FALSE(f->maker_flags & has_intrinsic);
  ASSERT_TRUE(broken->il_entry);
  EXPECT_EQ(broken->il_entry->directive_kind, orx_none);
  EXPECT_EQ(broken->il_entry->orx, nullptr);
  // Even with this option on, process_ivdep() reports nothing in the template's scope and leaves
  // the kind at orx_none.
  P1OPT_naked_ivdep = true;
  a_pragma* ivdep = create_il_entry_for_pending_pragma(pending("ivdep", ""), nullptr);
  EXPECT_EQ(stderr_of([&] { process_ivdep(ivdep); }), "");
  EXPECT_EQ(ivdep->directive_kind, orx_none);

  set_current_scope(il_header().primary_scope);
  // The same broken text in the file's scope does give a message, which proves that the silence
  // above came from the scope.
  broken = pending("_ORX", "loop_count(");
  wait(broken);
  select_curr_construct_pragmas();
  EXPECT_NE(stderr_of([] { cannot_bind_to_curr_construct(); }), "") << "read where IL is made";
}

TEST_F(PragmaRouting, AScopeWithoutIlTakesNoPragmaEntry) {
  a_routine* f = b::routine("f", b::routine_type(void_type(), {}));
  a_scope* checked_only = b::scope(sck_block, f->assoc_scope);
  checked_only->suppress_il = true;
  set_current_scope(checked_only);
  a_statement* loop = b::statement(stmk_empty);
  a_pending_pragma* on_statement = pending("_ORX", "novector");
  a_pending_pragma* in_scope = pending("_ORX", "novector");
  EXPECT_TRUE(create_il_entry_for_pending_pragma(on_statement, loop));
  EXPECT_TRUE(create_il_entry_for_pending_pragma(in_scope, nullptr));
  EXPECT_EQ(loop->pragmas, nullptr);
  EXPECT_EQ(checked_only->pragmas, nullptr);

  set_current_scope(f->assoc_scope);
  // The counterpart: in the routine's own scope the returned entry heads the statement's list, so
  // the null lists above are due to suppress_il.
  EXPECT_EQ(create_il_entry_for_pending_pragma(pending("_ORX", "novector"), loop), loop->pragmas);
}

TEST_F(PragmaRouting, PragmasThatPrecedeNothing) {
  a_pending_pragma* threadprivate = pending("omp", "threadprivate(x)");
  // The last argument is the source line; 4 comes back in the message as t.c:4:1.
  a_pending_pragma* loose = pending("_ORX", "vector", 4);
  a_pending_pragma* ivdep = pending("ivdep", "", 6);
  wait(threadprivate);
  wait(loose);
  wait(ivdep);
  const std::string reported = stderr_of(process_curr_token_pragmas);
  EXPECT_EQ(omp.next_token, 1) << "threadprivate is processed at the next token";
  EXPECT_TRUE(contains(reported, "t.c:4:1: warning #608: this pragma must immediately precede a declaration or"));
  EXPECT_TRUE(contains(reported, "t.c:6:1: warning #607: this pragma must immediately precede a statement"));
  EXPECT_EQ(message_numbers(reported), "608 607");
  EXPECT_EQ(pending_pragmas(), nullptr);
}

TEST_F(PragmaRouting, ConstructsThatCannotTakeThePragma) {
  a_routine* f = b::routine("f", b::routine_type(void_type(), {}));
  a_statement* empty = b::statement(stmk_empty);
  b::append(b::body(f), empty);
  a_pending_pragma* vector = pending("_ORX", "novector");
  a_pending_pragma* parallel = pending("omp", "parallel");
  a_pending_pragma* ivdep = pending("ivdep", "", 8);
  curr_construct_pragmas() = vector;
  vector->next = parallel;
  parallel->next = ivdep;

  const std::string reported = stderr_of([&] { cannot_bind_to_curr_construct(empty); });
  EXPECT_EQ(message_numbers(reported), "609");
  EXPECT_TRUE(contains(reported, "t.c:8:1: error #609"));
  EXPECT_EQ(curr_construct_pragmas(), nullptr);
  ASSERT_TRUE(vector->il_entry && parallel->il_entry);
  // The link must hold in both directions: the entry names the statement, and the statement's list
  // starts with the entry.
  EXPECT_EQ(vector->il_entry->statement, empty);
  EXPECT_EQ(vector->il_entry->directive_kind, orx_novector);
  EXPECT_EQ(empty->pragmas, vector->il_entry);
  EXPECT_EQ(omp.bound, 1);

  // Without an empty statement the entry stays in the scope, bound to nothing.
  a_pending_pragma* unroll = pending("_ORX", "unroll(2)");
  curr_construct_pragmas() = unroll;
  EXPECT_EQ(stderr_of([] { cannot_bind_to_curr_construct(); }), "");
  EXPECT_EQ(unroll->il_entry->statement, nullptr);
  EXPECT_EQ(current_scope()->pragmas, unroll->il_entry);
  EXPECT_EQ(unroll->il_entry->directive_kind, orx_unroll);
}

}  // namespace
