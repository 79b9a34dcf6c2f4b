/*
 * Fills routine entries in the IL and checks the RDECL made for them: whether there is one, which
 * flags the entry's marks and attributes set, and how aliases and builtins lead to another
 * routine's symbol. declared() makes a bare entry, the test then marks it as used and adds what it
 * wants to check, and only after that asks IL1_Routine_Symbol(). Setjmp also touches the
 * optimiser's state for the current routine, which is reset around that check.
 */
#include <gtest/gtest.h>

#include "intrin/intrin.h"
#include "kit/macros.h"
#include "symbols_fixture.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"

namespace {

using namespace kit;

class RoutineSymbols : public SymbolTest {
 protected:
  // Makes a prototyped routine without parameters, returning int unless told otherwise, and puts
  // it at the head of the header's list. It is neither called nor defined, so a test must set one
  // of these before it can expect a symbol.
  static a_routine* declared(const char* name, a_type* result = nullptr) {
    a_routine* routine = il_new<a_routine>();
    routine->name = il_string(name);
    routine->type = builder::routine_type(result ? result : integer(), {});
    routine->type->routine->prototyped = true;
    routine->next = il_header().routines;
    il_header().routines = routine;
    return routine;
  }
};

TEST_F(RoutineSymbols, OnlyRoutinesInUseGetOne) {
  a_routine* unused = declared("unused");
  EXPECT_FALSE(IL1_Routine_Needs_Symbol(unused));
  // An unused routine gives null, which a caller has to allow for.
  EXPECT_EQ(IL1_Routine_Symbol(unused), nullptr);

  a_routine* called = declared("g");
  // A call is enough; the routine needs no definition here.
  called->called = true;
  RDECL* rdecl = IL1_Routine_Symbol(called);
  ASSERT_TRUE(rdecl);
  EXPECT_STREQ(rdecl->name, "g");
  EXPECT_TRUE(rdecl->al);
  EXPECT_TRUE(rdecl->ex);
  // Both ways of asking must lead to the same record, or a routine would have two symbols.
  EXPECT_EQ(IL1_Rdecl_Symbol(called), rdecl);
  EXPECT_EQ(rdecl->info->kind, SYM_ROUTINE);
}

TEST_F(RoutineSymbols, AttributesBecomeFlags) {
  a_type* record = builder::struct_type("big", {{"a", integer()}});
  a_routine* routine = declared("h", record);
  routine->defined = true;
  routine->storage_class = sc_static;
  routine->is_pure = true;
  routine->is_weak = true;
  routine->elf_visibility = evk_hidden;
  an_attribute* aligned = il_new<an_attribute>();
  aligned->kind = atk_gnu;
  aligned->name = "aligned";
  // The argument is kept as text and has to arrive in the symbol as the number 32.
  aligned->argument = "32";
  an_attribute* leaf = il_new<an_attribute>();
  leaf->kind = atk_gnu;
  leaf->name = "leaf";
  aligned->next = leaf;
  // Only GNU attributes are read by name.
  an_attribute* standard = il_new<an_attribute>();
  standard->kind = atk_other;
  // The name is one that means something among GNU attributes, so the kind alone has to keep it
  // from taking effect.
  standard->name = "const";
  leaf->next = standard;
  routine->attributes = aligned;

  RDECL* rdecl = IL1_Routine_Symbol(routine);
  EXPECT_FALSE(rdecl->ex);
  EXPECT_TRUE(rdecl->returns_aggregate);
  EXPECT_FALSE(rdecl->nse) << "a pure routine that returns a record still writes it";
  EXPECT_TRUE(rdecl->we);
  EXPECT_EQ(rdecl->visibility, VISIBILITY_HIDDEN);
  EXPECT_EQ(rdecl->alignment, 32);
  EXPECT_TRUE(rdecl->le);
  EXPECT_FALSE(rdecl->co);

  // Both routines are defined and compiler generated, so the name decides: "__sti__unit" has text
  // after the prefix and sets ini, the bare prefix does not.
  a_routine* init = declared("__sti__unit");
  init->defined = init->compiler_generated = true;
  EXPECT_TRUE(IL1_Routine_Symbol(init)->ini);
  a_routine* bare = declared("__sti__");
  bare->defined = bare->compiler_generated = true;
  EXPECT_FALSE(IL1_Routine_Symbol(bare)->ini);
}

// Each mark of the routine entry sets its own flag of the declaration and no other of these.
TEST_F(RoutineSymbols, EachMarkSetsItsOwnFlag) {
  struct mark_case {
    const char* name;
    void (*mark)(a_routine*);
    // A pointer to member lets the inner loop read any case's flag from the same declaration.
    bool RDECL::*flag;
  };
  const mark_case cases[] = {
      {"allocates", [](a_routine* r) { r->allocates_memory = true; }, &RDECL::am},
      {"untraced", [](a_routine* r) { r->maker_flags |= kit::no_cprobe; }, &RDECL::no_cprobe},
      {"uninstrumented", [](a_routine* r) { r->no_instrument_function = true; }, &RDECL::no_instrument},
      {"marked", [](a_routine* r) { r->maker_flags |= kit::front_end_mark; }, &RDECL::front_end_mark},
  };
  for (const mark_case& marked : cases) {
    a_routine* routine = declared(marked.name);
    // Without a use the routine would get no symbol, and the loop below would read through null.
    routine->called = true;
    marked.mark(routine);
    const RDECL* rdecl = IL1_Routine_Symbol(routine);
    // Four routines times four flags make sixteen checks. The cases are told apart by address, so
    // both loops must go by reference; with a copy the comparison would never hold.
    for (const mark_case& other : cases)
      EXPECT_EQ(rdecl->*other.flag, &other == &marked) << marked.name << " and the flag of " << other.name;
  }
}

TEST_F(RoutineSymbols, ATlsInitialisationAliasNamesTheInitialisationRoutine) {
  a_routine* init = declared("__tls_init");
  init->defined = init->is_tls_init_routine = true;
  a_routine* alias = declared("_ZTH1x");
  // Nothing set here points from the alias to the initialisation routine: the two share only their
  // marks and the header's list, and the symbol maker has to connect them.
  alias->is_gnu_alias = alias->is_tls_init_alias = true;
  EXPECT_EQ(IL1_Routine_Symbol(alias)->aliased, IL1_Routine_Symbol(init));
}

TEST_F(RoutineSymbols, SetjmpStopsTheOptimiserForItsRoutineAndBuiltinsMapToUserRoutines) {
  constexpr uint16_t setjmp_builtin = 907;
  a_routine* setjmp_routine = declared("__builtin_setjmp");
  setjmp_routine->builtin_function_kind = setjmp_builtin;
  setjmp_routine->called = true;
  // Starts from a clear state, so the flag found below was set by the request for the symbol.
  PHASE2_Reset_Routine_State();
  // A builtin answers with the intrinsic's own declaration. Asking for setjmp has a side effect as
  // well: optimisation is off until the state is reset.
  EXPECT_EQ(IL1_Rdecl_Symbol(setjmp_routine), INTRIN_Routine(builtin_kind(setjmp_builtin)));
  EXPECT_TRUE(PHASE2_routine_no_optimize);
  PHASE2_Reset_Routine_State();
  EXPECT_FALSE(PHASE2_routine_no_optimize);

  // The defined fabs is what __builtin_fabs can be mapped onto: the same name without the prefix.
  a_routine* user = declared("fabs");
  user->defined = true;
  a_routine* builtin = declared("__builtin_fabs");
  builtin->builtin_function_kind = setjmp_builtin;  // any builtin number
  builtin->called = true;
  predefinition_mode().gnu_mode = false;
  IL1_Pack_Routine_Entry(builtin, iek_routine);
  EXPECT_EQ(builtin->builtin_function_kind, setjmp_builtin) << "only GNU mode maps builtins onto user routines";
  // Drops the result of the first packing, so that the second starts from an entry without a
  // symbol.
  builtin->be_info = nullptr;
  predefinition_mode().gnu_mode = true;
  IL1_Pack_Routine_Entry(builtin, iek_routine);
  // Once mapped, the routine is no builtin any more and shares the user routine's symbol.
  EXPECT_EQ(builtin->builtin_function_kind, 0);
  EXPECT_EQ(IL1_Rdecl_Symbol(builtin), IL1_Rdecl_Symbol(user));
}

}  // namespace
