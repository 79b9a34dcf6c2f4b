// The routine, variable and unit collection of the debug information, over IL made by hand: what each routine,
// parameter, local and global becomes, where it says the entity lives, and which DIEs the unit end keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dwarf/collector.h"
#include "dwarf_collection_fixture.h"
#include "dwarf/template_names.h"
#include "intrin/builtin.h"
#include "kit/builder.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "symtab/data_output.h"
#include "symtab/pack.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

using namespace kit::builder;
using dwarf_collection_fixture::DwarfCollectionTest;

// Each parameter and local takes a different route to a place: through the frame map, by its
// register storage class, through written storage, or by none of these. The test then shows what
// each one costs. A parameter without a place keeps its DIE, while a local without one gets no DIE
// at all.
TEST_F(DwarfCollectionTest, RoutineDescribesItsParametersAndTheLocalsThatHaveAPlace) {
  kit::a_type* long_type = kit::integer_type_of_kind(kit::ik_long);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {int_type(), long_type, int_type()}), 10);
  // Set by hand so that the slot_prototyped expectation below does not rest on what routine_type
  // leaves in the flag.
  f->type->routine->prototyped = true;
  kit::a_variable* a = parameter(f, "a", int_type(), kit::sc_auto, 10);
  parameter(f, "b", long_type, kit::sc_register, 10);
  kit::a_variable* c = parameter(f, "c", int_type(), kit::sc_auto, 10);
  // The fixture's map is keyed by the variable's address. a and its offset go in here; c never
  // does, so symbol_of answers null for it when the collector asks.
  in_frame(a, 16);
  (void)c;  // no place

  kit::a_variable* x = local(f, "x", int_type(), kit::sc_auto, 12);
  kit::a_variable* unplaced = local(f, "gone", int_type(), kit::sc_auto, 13);
  kit::a_variable* counter = local(f, "counter", int_type(), kit::sc_static, 14);
  kit::a_variable* unwritten = local(f, "unwritten", int_type(), kit::sc_static, 15);
  kit::a_variable* later = local(f, "later", int_type(), kit::sc_auto, 16);
  // Placements must be in the map before collect runs, because the DIEs checked right afterwards
  // already carry the offsets. The two values differ so that a mix-up between x and later would
  // show in location_operand.
  in_frame(x, -24);
  in_frame(later, -32);
  // written does two things: it gives the variable a symbol with a named pack, and it adds that
  // name to emitted_pack_names. The local named unwritten gets neither, and that is why it is
  // missing from the list of variables below.
  written(counter, "counter.1");
  (void)unplaced;
  (void)unwritten;
  append(body(f), init(x, use(a)));
  append(body(f), return_statement(use(x)));

  die_record* die = collect(f);
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(die->tag, DW_TAG_subprogram);
  EXPECT_EQ(die->parent, dwarf_unit_die);
  EXPECT_STREQ(dwarf_attribute_string(die, slot_name), "f");
  EXPECT_EQ(dwarf_attribute_value(die, slot_decl_file), 1);
  EXPECT_EQ(dwarf_attribute_value(die, slot_decl_line), 10);
  EXPECT_TRUE(dwarf_has_attribute(die, slot_external));
  EXPECT_TRUE(dwarf_has_attribute(die, slot_prototyped));

  EXPECT_EQ(child_names(die, DW_TAG_formal_parameter), (std::vector<std::string>{"a", "b", "c"}));
  die_record* pa = child_named(die, "a");
  EXPECT_EQ(dwarf_attribute_value(pa, slot_location), DW_OP_fbreg);
  EXPECT_EQ(pa->location_operand, 16);
  // b is the second parameter but the first one of register class, so it starts at slot 0. a is
  // automatic and uses up no slot.
  EXPECT_EQ(dwarf_attribute_value(child_named(die, "b"), slot_location), DW_OP_reg0);
  EXPECT_FALSE(dwarf_has_attribute(child_named(die, "c"), slot_location));

  // The unplaced automatic and the static whose storage was never written get nothing; the variables stand together.
  EXPECT_EQ(child_names(die, DW_TAG_variable), (std::vector<std::string>{"x", "counter", "later"}));
  die_record* vx = child_named(die, "x");
  EXPECT_EQ(dwarf_attribute_value(vx, slot_location), DW_OP_fbreg);
  EXPECT_EQ(vx->location_operand, -24);
  EXPECT_EQ(dwarf_attribute_value(vx, slot_decl_line), 12);
  die_record* vcounter = child_named(die, "counter");
  EXPECT_EQ(dwarf_attribute_value(vcounter, slot_location), DW_OP_addr);
  // The storage name is kept as the second string of the name slot, beside the source name. This
  // DIE therefore holds both "counter" and "counter.1", and the DW_OP_addr location refers to the
  // latter.
  EXPECT_STREQ(dwarf_attribute_second_string(vcounter, slot_name), "counter.1");
  EXPECT_EQ(child_named(die, "later")->location_operand, -32);

  // A routine is described once.
  collect(f);
  EXPECT_EQ(child_names(dwarf_unit_die, DW_TAG_subprogram).size(), 1u);
}

// A long long has size class 8 and takes two slots, so p starts at 0, q at 2, r at 4 and s at 6.
// Those four use eight slots, which leaves u, though only an int, without a register.
TEST_F(DwarfCollectionTest, RegisterParametersTakeSlotsBySize) {
  kit::a_type* long_long = kit::integer_type_of_kind(kit::ik_long_long);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 3);
  std::vector<kit::a_variable*> wide;
  for (const char* name : {"p", "q", "r", "s"}) wide.push_back(parameter(f, name, long_long, kit::sc_register, 3));
  kit::a_variable* automatic = parameter(f, "t", int_type(), kit::sc_auto, 3);
  kit::a_variable* last = parameter(f, "u", int_type(), kit::sc_register, 3);
  // A parameter copied below the frame base has a negative offset, which is a place too.
  kit::a_variable* copied = parameter(f, "v", int_type(), kit::sc_auto, 3);
  in_frame(automatic, 40);
  // u has the register storage class but also gets a frame offset here. The location expected
  // below is this offset, so the storage class alone does not decide where a parameter is said to
  // live.
  in_frame(last, 48);
  in_frame(copied, -40);

  die_record* die = collect(f);
  EXPECT_EQ(dwarf_attribute_value(child_named(die, "p"), slot_location), DW_OP_reg0);
  EXPECT_EQ(dwarf_attribute_value(child_named(die, "s"), slot_location), DW_OP_reg0 + 6);
  // An automatic parameter takes no register slot; after four two-slot ones the next register parameter is in the
  // frame.
  EXPECT_EQ(child_named(die, "t")->location_operand, 40);
  EXPECT_EQ(dwarf_attribute_value(child_named(die, "u"), slot_location), DW_OP_fbreg);
  EXPECT_EQ(child_named(die, "u")->location_operand, 48);
  EXPECT_EQ(dwarf_attribute_value(child_named(die, "v"), slot_location), DW_OP_fbreg);
  EXPECT_EQ(child_named(die, "v")->location_operand, -40);
}

// The size classes by which register parameters count their slots, row for row; a 128-bit integer and __float128
// count as the 8-byte kinds rather than end the compilation.
TEST_F(DwarfCollectionTest, EveryKindOfTypeHasItsSizeClass) {
  // Only the kind is filled in for the complex and imaginary types. Their size class has to come
  // from the kind alone, since neither has a size or a component type set here.
  kit::a_type* complex = kit::il_new<kit::a_type>();
  complex->kind = kit::tk_complex;
  kit::a_type* imaginary = kit::il_new<kit::a_type>();
  imaginary->kind = kit::tk_imaginary;
  // These are slot classes and not sizes in bytes: double has class 4 like int and pointers, while
  // a structure has 8 even when it is empty. A typedef is not looked through: T names int, whose
  // class is 4, yet its own row expects -1, so the answer depends on the outermost kind.
  const std::pair<kit::a_type*, int> rows[] = {
      {kit::void_type(), 0},
      {kit::builder::enum_type("E", {}), 4},
      {kit::integer_type_of_kind(kit::ik_char), 1},
      {kit::integer_type_of_kind(kit::ik_signed_char), 1},
      {kit::integer_type_of_kind(kit::ik_unsigned_char), 1},
      {kit::integer_type_of_kind(kit::ik_short), 2},
      {kit::integer_type_of_kind(kit::ik_unsigned_short), 2},
      {int_type(), 4},
      {kit::integer_type_of_kind(kit::ik_unsigned_int), 4},
      {kit::integer_type_of_kind(kit::ik_long), 8},
      {kit::integer_type_of_kind(kit::ik_unsigned_long), 8},
      {kit::integer_type_of_kind(kit::ik_long_long), 8},
      {kit::integer_type_of_kind(kit::ik_unsigned_long_long), 8},
      {kit::integer_type_of_kind(kit::ik_int128), 8},
      {kit::float_type_of_kind(kit::fk_float), 4},
      {kit::float_type_of_kind(kit::fk_double), 4},
      {kit::float_type_of_kind(kit::fk_long_double), 8},
      {kit::float_type_of_kind(kit::fk_float128), 8},
      {imaginary, 8},
      {complex, 8},
      {kit::make_pointer_type(int_type()), 4},
      {routine_type(int_type(), {}), 4},
      {kit::builder::struct_type("S", {}), 8},
      {kit::builder::union_type("U", {}), 8},
      {kit::builder::typedef_type("T", int_type()), -1},
  };
  for (const auto& [type, size_class] : rows) EXPECT_EQ(dwarf_get_type_size(type), size_class) << int(type->kind);
  // An array has no class and ends the process instead of returning a value. EXPECT_DEATH runs the
  // call in a child process, so the test itself carries on.
  EXPECT_DEATH(dwarf_get_type_size(kit::builder::array_type(int_type(), 2)), "dwarf_get_type_size: bad kind");
}

TEST_F(DwarfCollectionTest, RoutineOutsideTheFileScopeEndsTheCompilation) {
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // lambdas would have two different types, and the braced list could not be iterated as one type.
  for (void (*misplace)(kit::a_routine*) : {+[](kit::a_routine* r) { r->is_class_member = true; },
                                           +[](kit::a_routine* r) { r->is_local_to_function = true; }}) {
    // A new routine is made for each round, so the flag set in the first round cannot be what
    // makes the second one fail.
    kit::a_routine* f = routine_at("f", routine_type(kit::void_type(), {}), 2);
    misplace(f);
    // The middle of the pattern lets other output stand between the line that names the entity and
    // the message itself, so the test fixes the order of the two but not what is printed in
    // between.
    EXPECT_DEATH(collect(f), "Entity is f\n(.|\n)*check_membership_info: bad membership info");
  }
}

// The flag is checked for calls in different positions. An assignment after the call does not
// clear it, as the third case shows; a body with no call at all leaves it unset.
TEST_F(DwarfCollectionTest, TailCallStateFollowsTheLastStatements) {
  kit::a_routine* g = routine_at("g", routine_type(kit::void_type(), {}), 2);
  struct Case {
    const char* name;
    std::vector<int> statements;  // 0 a call, 1 an assignment, 2 a return
    // Whether die_flag_tail_call must be set in the flags of the collected DIE.
    bool tail_call;
  };
  const Case cases[] = {
      {"call_last", {1, 0}, true},
      {"call_then_return", {0, 2}, true},
      {"call_then_assignment", {0, 1}, true},
      {"no_call", {1, 1}, false},
  };
  uint32_t at = 20;
  for (const Case& c : cases) {
    kit::a_routine* f = routine_at(c.name, routine_type(kit::void_type(), {}), at++);
    kit::a_variable* v = local(f, "v", int_type(), kit::sc_auto, at);
    in_frame(v, -8);
    for (int kind : c.statements) {
      // All the calls go to g, which takes no arguments and returns nothing, so the cases differ
      // only in the order and kind of their statements.
      if (kind == 0) append(body(f), expr_statement(call(g, {})));
      if (kind == 1) append(body(f), expr_statement(assign(use(v), integer(int_type(), 1))));
      if (kind == 2) append(body(f), return_statement());
    }
    die_record* die = collect(f);
    EXPECT_EQ((die->flags & die_flag_tail_call) != 0, c.tail_call) << c.name;
  }
}

// Each global stands for one rule about what the end of the unit keeps. Definitions with external
// linkage stay, a static one stays only if its storage was written, and an extern one stays only
// if it was referenced.
TEST_F(DwarfCollectionTest, UnitEndDescribesTheGlobalsOfAC_Unit) {
  kit::a_scope* file_scope = kit::il_header().primary_scope;
  // The lambda does not place anything, so symbol_of answers null for these globals. g still gets
  // a DW_OP_addr location below, which shows that a defined global needs no symbol from the back
  // end.
  auto global = [&](const char* name, kit::a_storage_class storage, uint32_t at, bool referenced) {
    kit::a_variable* v = kit::builder::variable(file_scope, name, int_type(), storage);
    v->decl_position = line(at);
    v->referenced = referenced;
    return v;
  };
  global("g", kit::sc_unspecified, 1, true);
  // h is static, so it needs written storage to be described. never_written on the next line
  // differs from it only in lacking that call, and is left out although it is marked as
  // referenced.
  written(global("h", kit::sc_static, 2, true), "h");
  global("never_written", kit::sc_static, 3, true);
  global("used_extern", kit::sc_extern, 4, true);
  global("unused_extern", kit::sc_extern, 5, false);
  global("per_thread", kit::sc_unspecified, 6, true)->is_thread_local = true;
  // The qualifiers are hidden behind a typedef, so the collector has to look through the name
  // fixed to find them before it can put them outside the array.
  kit::a_type* fixed =
      kit::builder::typedef_type("fixed", kit::builder::qualified_type(int_type(), kit::tq_const | kit::tq_volatile));
  kit::a_variable* table = global("table", kit::sc_unspecified, 7, true);
  // The builder lambda makes every global an int, so the type is replaced afterwards. This must
  // happen before dwarf_unit_end, which is where the variable and its type are described.
  table->type = kit::builder::array_type(fixed, 4);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 8);
  // f is collected before the unit ends so that the last loop can check a routine's needed mark
  // together with those of the variables.
  collect(f);

  dwarf_unit_end();
  EXPECT_EQ(child_names(dwarf_unit_die, DW_TAG_variable),
            (std::vector<std::string>{"g", "h", "used_extern", "per_thread", "table"}));
  die_record* g = child_named(dwarf_unit_die, "g");
  EXPECT_EQ(dwarf_attribute_value(g, slot_location), DW_OP_addr);
  EXPECT_TRUE(dwarf_has_attribute(g, slot_external));
  EXPECT_EQ(dwarf_attribute_value(g, slot_decl_line), 1);
  EXPECT_FALSE(dwarf_has_attribute(child_named(dwarf_unit_die, "h"), slot_external));
  die_record* e = child_named(dwarf_unit_die, "used_extern");
  // An extern variable that is only referenced gets a declaration DIE. It has no location, because
  // this unit holds no storage for it.
  EXPECT_TRUE(dwarf_has_attribute(e, slot_declaration));
  EXPECT_FALSE(dwarf_has_attribute(e, slot_location));
  // A thread's variable is located by its offset in the thread's block, which its linkage name stands for.
  die_record* t = child_named(dwarf_unit_die, "per_thread");
  EXPECT_EQ(dwarf_attribute_value(t, slot_location), DW_OP_addr);
  EXPECT_STREQ(dwarf_attribute_string(t, slot_linkage_name), "per_thread@dtpoff");
  // An array of qualified elements is typed variable, volatile, const, array; the wrappers follow the variable.
  die_record* table_die = child_named(dwarf_unit_die, "table");
  // The wrappers are checked both as siblings and through slot_type, so their place in the child
  // list and the chain of references must agree: table refers to volatile, and volatile refers to
  // const.
  die_record* volatile_die = table_die->next_sibling;
  ASSERT_NE(volatile_die, nullptr);
  EXPECT_EQ(volatile_die->tag, DW_TAG_volatile_type);
  EXPECT_EQ(dwarf_attribute_reference(table_die, slot_type), volatile_die);
  ASSERT_NE(volatile_die->next_sibling, nullptr);
  EXPECT_EQ(volatile_die->next_sibling->tag, DW_TAG_const_type);
  EXPECT_EQ(dwarf_attribute_reference(volatile_die, slot_type), volatile_die->next_sibling);
  // Everything described is reached from a root; the routine and the variables are written.
  for (const char* name : {"g", "h", "used_extern", "f"})
    EXPECT_EQ(child_named(dwarf_unit_die, name)->needed, 1) << name;
}

// A static local whose storage is written only with the module's, after its routine, is described at the end of the
// unit among its routine's variables; one whose storage is never written is not described.
TEST_F(DwarfCollectionTest, StaticLocalsWrittenAfterTheirRoutineAreDescribedAtTheUnitEnd) {
  // Two routines are collected before the unit ends, so the late static has to find its way back
  // to f by its own owner and not by whichever routine was collected last.
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 1);
  kit::a_variable* first = local(f, "first", int_type(), kit::sc_auto, 2);
  kit::a_variable* late = local(f, "late", int_type(), kit::sc_static, 3);
  kit::a_variable* second = local(f, "second", int_type(), kit::sc_auto, 4);
  kit::a_variable* dropped = local(f, "dropped", int_type(), kit::sc_static, 5);
  // Both marks are cleared on purpose: the variable is still expected at the end of the unit, so
  // written storage decides there and not the reference marks.
  late->referenced = late->needed = false;
  in_frame(first, -8);
  // in_area gives late a symbol with a storage name but does not report that name as written.
  // During collect(f) it is therefore in the same state as dropped.
  in_area(late, ".LP.f.0.late");
  in_frame(second, -16);
  in_area(dropped, ".LP.f.1.dropped");
  kit::a_routine* g = routine_at("g", routine_type(int_type(), {}), 7);

  die_record* f_die = collect(f);
  ASSERT_NE(f_die, nullptr);
  EXPECT_EQ(child_names(f_die, DW_TAG_variable), (std::vector<std::string>{"first", "second"}));
  collect(g);
  // This stands for the module's data being written after the routines. It has to come after both
  // collect calls and before dwarf_unit_end; any earlier and late would already be described with
  // f.
  emitted_pack_names.push_back(".LP.f.0.late");
  dwarf_unit_end();
  // late is declared between first and second but comes last, because it is added to a list of
  // variables that was already built.
  EXPECT_EQ(child_names(f_die, DW_TAG_variable), (std::vector<std::string>{"first", "second", "late"}));
  die_record* late_die = child_named(f_die, "late");
  EXPECT_EQ(dwarf_attribute_value(late_die, slot_location), DW_OP_addr);
  EXPECT_STREQ(dwarf_attribute_second_string(late_die, slot_name), ".LP.f.0.late");
  EXPECT_EQ(late_die->needed, 1);
  // dropped has a symbol and a storage name just as late has, but the name never reached
  // emitted_pack_names, so no DIE is ever made for it.
  EXPECT_EQ(dwarf_variable_die_of(dropped), nullptr);
  EXPECT_TRUE(child_names(dwarf_routine_die_of(g), DW_TAG_variable).empty());
}

// A static local that cannot change has the value it starts with; one that can is only found in its storage.
TEST_F(DwarfCollectionTest, ConstantValuesKeepAllSixtyFourBitsAndOnlyConstantsHaveThem) {
  // The optimisation level is a global setting. TearDown puts it back to 0, so it does not leak
  // into the tests that run after this one.
  GLOB_opt_level = 2;
  kit::a_type* long_type = kit::integer_type_of_kind(kit::ik_long);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 2);
  // The three statics share the same initialiser and all have written storage. They differ only in
  // their qualifiers, so a difference in slot_const_value can come from nothing else.
  auto initialised = [&](const char* name, const char* pack_name, kit::a_type* type, uint32_t at) {
    kit::a_variable* v = local(f, name, type, kit::sc_static, at);
    auto* value = kit::il_new<kit::a_constant>();
    value->kind = kit::ck_integer;
    value->type = long_type;
    // The value needs 33 bits. Cut to 32 bits it would become 0x23456789, so the check on n below
    // would notice any narrowing on the way to the DIE.
    value->integer.value = 0x123456789ull;
    v->init_kind = kit::initk_static;
    v->initializer = value;
    written(v, pack_name);
    return v;
  };
  kit::a_variable* n = initialised("n", "n.0", kit::builder::qualified_type(long_type, kit::tq_const), 3);
  kit::a_variable* counter = initialised("counter", "counter.1", long_type, 4);
  // const alone is not enough: a volatile object may change by means the program does not show, so
  // shared must not be given a fixed value.
  kit::a_variable* shared =
      initialised("shared", "shared.2", kit::builder::qualified_type(long_type, kit::tq_const | kit::tq_volatile), 5);
  append(body(f), expr_statement(use(counter)));
  append(body(f), expr_statement(use(shared)));
  append(body(f), return_statement(use(n)));

  die_record* routine = collect(f);
  die_record* die = child_named(routine, "n");
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(dwarf_attribute_value(die, slot_const_value), 0x123456789);
  // The constant value is added to the location and does not replace it. n can be read either way.
  EXPECT_EQ(dwarf_attribute_value(die, slot_location), DW_OP_addr);
  for (const char* name : {"counter", "shared"}) {
    die_record* changing = child_named(routine, name);
    ASSERT_NE(changing, nullptr) << name;
    EXPECT_FALSE(dwarf_has_attribute(changing, slot_const_value)) << name;
    EXPECT_EQ(dwarf_attribute_value(changing, slot_location), DW_OP_addr) << name;
  }
}

// In C only a scope that holds the initialisers of local statics gives constant values, and then only for an
// initialisation that no statement of the block can jump past.
TEST_F(DwarfCollectionTest, ConstantInitialisersOfAutomaticLocalsComeFromScopesWithLocalStatics) {
  GLOB_opt_level = 2;
  kit::a_type* constant_int = kit::builder::qualified_type(int_type(), kit::tq_const);
  // Builds a const automatic local together with the statement that initialises it, and appends
  // that statement at once. The order of the calls is therefore the order of the body, which is
  // what decides whether an initialisation can be jumped past.
  auto constant_local = [&](kit::a_routine* routine, const char* name, int64_t value, uint32_t at) {
    kit::a_variable* v = local(routine, name, constant_int, kit::sc_auto, at);
    in_frame(v, 8 * at);
    // init is called without an expression and its result is then turned into a constant
    // initialisation. The variable's own init_kind stays initk_dynamic, which matters: the routine
    // h below shows that an automatic variable with initk_static ends the compilation.
    kit::a_statement* statement = init(v, nullptr);
    statement->init->kind = kit::dik_constant;
    // integer makes a whole expression node; only the constant inside it is wanted here.
    statement->init->constant = integer(int_type(), value)->constant;
    append(body(routine), statement);
    return v;
  };
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 2);
  kit::a_variable* kept = local(f, "kept", constant_int, kit::sc_static, 3);
  kept->init_kind = kit::initk_static;
  kept->initializer = integer(int_type(), 4)->constant;
  written(kept, "kept.0");
  constant_local(f, "early", 5, 4);
  // This ordinary statement separates early from late. early is initialised before it and keeps
  // its value 5; late comes after it and loses its value 6, although both were built in the same
  // way.
  append(body(f), expr_statement(use(kept)));
  constant_local(f, "late", 6, 6);
  kit::a_routine* g = routine_at("g", routine_type(int_type(), {}), 10);
  // alone is the first statement of g, so nothing could jump past it. It still gets no constant
  // value, because g has no local static whose initialiser its scope would hold.
  constant_local(g, "alone", 7, 11);

  die_record* f_die = collect(f);
  die_record* g_die = collect(g);
  // The value -1 means that no slot_const_value may be present. Only the first row spells out
  // std::tuple: the element type is deduced from it, and the other braced rows are converted to
  // that type.
  for (auto [routine, name, value] :
       {std::tuple{f_die, "kept", 4}, {f_die, "early", 5}, {f_die, "late", -1}, {g_die, "alone", -1}}) {
    SCOPED_TRACE(name);
    die_record* die = child_named(routine, name);
    ASSERT_NE(die, nullptr);
    if (value < 0)
      EXPECT_FALSE(dwarf_has_attribute(die, slot_const_value));
    else
      EXPECT_EQ(dwarf_attribute_value(die, slot_const_value), value);
  }

  // In a nested block the question goes to the routine's scope, which has no local static of its own here.
  kit::a_routine* k = routine_at("k", routine_type(int_type(), {}), 30);
  // The nested scope holds a local static of its own, while k's outer scope holds none. If the
  // collector asked the inner scope, nested would get the value 9.
  kit::a_scope* inner = kit::builder::scope(kit::sck_block, k->assoc_scope);
  kit::a_variable* inner_static = kit::builder::variable(inner, "inner_static", constant_int, kit::sc_static);
  inner_static->is_local_to_function = true;
  inner_static->init_kind = kit::initk_static;
  inner_static->initializer = integer(int_type(), 8)->constant;
  written(inner_static, "inner_static.2");
  kit::a_variable* nested = kit::builder::variable(inner, "nested", constant_int, kit::sc_auto);
  nested->decl_position = line(32);
  nested->referenced = nested->needed = true;
  in_frame(nested, 8);
  kit::a_statement* nested_init = init(nested, nullptr);
  nested_init->init->kind = kit::dik_constant;
  nested_init->init->constant = integer(int_type(), 9)->constant;
  kit::a_statement* nested_block = block({nested_init, expr_statement(use(inner_static))}, inner);
  // Scope and block have to refer to each other: the block received the scope when it was built,
  // and this sets the link back.
  inner->assoc_block = nested_block;
  append(body(k), nested_block);
  die_record* k_die = collect(k);
  die_record* nested_die = nullptr;
  // The search accepts nested either inside a lexical block DIE or directly under the routine, so
  // the test does not depend on whether the block gets a DIE of its own.
  for (die_record* die = k_die->first_child; die && !nested_die; die = die->next_sibling)
    nested_die = die->tag == DW_TAG_lexical_block ? child_named(die, "nested") : child_named(k_die, "nested");
  ASSERT_NE(nested_die, nullptr);
  EXPECT_FALSE(dwarf_has_attribute(nested_die, slot_const_value));

  kit::a_routine* h = routine_at("h", routine_type(int_type(), {}), 20);
  kit::a_variable* other = local(h, "other", constant_int, kit::sc_static, 21);
  other->init_kind = kit::initk_static;
  other->initializer = integer(int_type(), 1)->constant;
  written(other, "other.1");
  // wrong has the right type and a valid constant, but its init_kind is the one for static
  // storage. The static named other gives h a scope whose automatic locals are asked for constant
  // values, so that the check is reached.
  kit::a_variable* wrong = local(h, "wrong", constant_int, kit::sc_auto, 22);
  wrong->init_kind = kit::initk_static;
  wrong->initializer = integer(int_type(), 2)->constant;
  in_frame(wrong, 8);
  EXPECT_DEATH(collect(h), "constant_initializer: auto variable uses initk_static");
}

TEST_F(DwarfCollectionTest, VariableLengthArraysAndWideIntegersAreDescribedAndCompilationGoesOn) {
  // The 128-bit integer is put together field by field. Its size class is 8, so w takes register
  // slots like a long long and starts at the first one.
  kit::a_type* wide = kit::il_new<kit::a_type>();
  wide->kind = kit::tk_integer;
  wide->size = 16;
  wide->integer.int_kind = kit::ik_int128;
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 2);
  kit::a_variable* w = parameter(f, "w", wide, kit::sc_register, 2);
  (void)w;
  // The element count of 0 is no real length; is_variable_length is what marks the bound as known
  // only at run time. The variable carries a mark of its own, is_vla, as well.
  kit::a_type* vla = array_type(int_type(), 0);
  vla->array.is_variable_length = true;
  kit::a_variable* buffer = local(f, "buffer", vla, kit::sc_auto, 4);
  buffer->is_vla = true;
  // A variable-length array is declared by a statement in the body, since its storage exists only
  // from that point on. It is never placed in the frame here, so it is described with its line but
  // without a location.
  kit::a_statement* declaration = kit::builder::statement(kit::stmk_vla_decl);
  declaration->vla_variable = buffer;
  append(body(f), declaration);

  die_record* die = collect(f);
  EXPECT_EQ(dwarf_attribute_value(child_named(die, "w"), slot_location), DW_OP_reg0);
  die_record* described = child_named(die, "buffer");
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(dwarf_attribute_value(described, slot_decl_line), 4);
  EXPECT_FALSE(dwarf_has_attribute(described, slot_location));
}

}  // namespace

namespace {

// One member function yields two DIEs. The declaration sits in the class and carries name, access
// and virtual slot; the definition sits at unit level, carries the place of the object parameter
// and refers to the declaration through slot_specification.
TEST_F(DwarfCollectionTest, MemberFunctionIsDeclaredInItsClassAndDefinedAtUnitLevel) {
  kit::il_header().source_language = kit::sl_Cplusplus;
  kit::a_type* s = record_with_scope("S", 1);
  kit::a_scope* class_scope = s->class_info->assoc_scope;

  kit::a_type* self = kit::make_pointer_type(s);
  kit::a_routine* get = routine_at("_ZN1S3getEv", routine_type(int_type(), {self}), 3);
  // With this flag set the routine's name is the mangled one, and the field set next holds the
  // readable one. The declaration shows both: "get" as its name and "_ZN1S3getEv" as its linkage
  // name.
  get->name_is_mangled = true;
  get->unmangled_name_or_mangled_encoding = "get";
  get->type->routine->this_class = s;
  get->is_virtual = true;
  // The number must come out unchanged as slot_vtable_elem_location in the declaration, and is set
  // apart from the value 1 that slot_virtuality has, so the two cannot be confused.
  get->virtual_function_number = 2;
  get->access = kit::as_private;
  // The function scope is hung under the class scope, so the scope chain agrees with this_class
  // about which class the routine belongs to.
  get->assoc_scope->parent = class_scope;
  // The object parameter has no name in the IL. The definition must supply "this" by itself, which
  // is how child_named finds it below.
  kit::a_variable* object = parameter(get, nullptr, self, kit::sc_auto, 3);
  object->is_this_parameter = true;
  object->referenced = true;
  in_frame(object, 16);

  die_record* definition = collect(get);
  ASSERT_NE(definition, nullptr);
  // The definition waits for the unit's end to take its place among the unit's children.
  EXPECT_EQ(definition->parent, nullptr);
  dwarf_unit_end();
  EXPECT_EQ(definition->parent, dwarf_unit_die);
  die_record* declaration = dwarf_attribute_reference(definition, slot_specification);
  ASSERT_NE(declaration, nullptr);
  die_record* class_die = nullptr;
  // Asking for the class type again hands out the DIE that already stands for S, so the parent of
  // the declaration can be compared with it.
  dwarf_class_type(s, &class_die);
  EXPECT_EQ(declaration->parent, class_die);
  // The two DIEs are linked both ways: the definition refers to the declaration through
  // slot_specification, and defining_die leads back.
  EXPECT_EQ(declaration->defining_die, definition);
  EXPECT_STREQ(dwarf_attribute_string(declaration, slot_name), "get");
  EXPECT_STREQ(dwarf_attribute_string(declaration, slot_linkage_name), "_ZN1S3getEv");
  EXPECT_STREQ(dwarf_attribute_string(definition, slot_linkage_name), "_ZN1S3getEv");
  EXPECT_TRUE(dwarf_has_attribute(declaration, slot_declaration));
  EXPECT_TRUE(dwarf_has_attribute(declaration, slot_external));
  // In DWARF the value 1 means virtual but not pure virtual, which fits a member function that has
  // a definition.
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_virtuality), 1);
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_vtable_elem_location), 2);
  EXPECT_EQ(dwarf_attribute_reference(declaration, slot_containing_type), class_die);
  // Private in a struct is said; the implicit object parameter is artificial in the declaration and named "this" in
  // the definition.
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_accessibility), access_private);
  ASSERT_NE(declaration->first_child, nullptr);
  EXPECT_TRUE(dwarf_has_attribute(declaration->first_child, slot_artificial));
  EXPECT_TRUE(dwarf_has_attribute(definition, slot_object_pointer));
  die_record* self_parameter = child_named(definition, "this");
  ASSERT_NE(self_parameter, nullptr);
  EXPECT_EQ(self_parameter->location_operand, 16);
}

}  // namespace

namespace {

TEST_F(DwarfCollectionTest, NamespaceVariableIsDeclaredInItsNamespaceAndDefinedAtUnitLevel) {
  kit::il_header().source_language = kit::sl_Cplusplus;
  kit::a_namespace* space = file_scope_namespace("N", 1);
  kit::a_scope* space_scope = space->assoc_scope;

  // The variable belongs to the namespace scope and not to the file scope. That is why the unit
  // end has to make a declaration inside N's DIE besides the definition at unit level.
  kit::a_variable* v = kit::builder::variable(space_scope, "_ZN1N1vE", int_type(), kit::sc_unspecified);
  v->name_is_mangled = true;
  v->unmangled_name_or_mangled_encoding = "v";
  v->decl_position = line(2);
  auto* value = kit::il_new<kit::a_constant>();
  value->kind = kit::ck_integer;
  value->type = int_type();
  value->integer.value = 4;
  v->init_kind = kit::initk_static;
  v->initializer = value;
  // No symbol is placed for the variable; only its mangled name is reported as written. The
  // definition's location and linkage name both go by that name and not by "v".
  emitted_pack_names.push_back("_ZN1N1vE");

  // SetUp started the unit before N existed, and the start of the unit is what reads the
  // namespaces. The restart also releases the old store, so DIE pointers taken earlier must not be
  // used afterwards.
  restart_unit();
  dwarf_unit_end();

  die_record* space_die = dwarf_find_namespace_die(space);
  ASSERT_NE(space_die, nullptr);
  die_record* declaration = child_named(space_die, "v");
  ASSERT_NE(declaration, nullptr);
  EXPECT_TRUE(dwarf_has_attribute(declaration, slot_declaration));
  EXPECT_TRUE(dwarf_has_attribute(declaration, slot_external));
  EXPECT_FALSE(dwarf_has_attribute(declaration, slot_location));
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_decl_line), 2);

  die_record* definition = nullptr;
  // The definition is looked up by its reference to the declaration, since name and line are held
  // by the declaration.
  for (die_record* child = dwarf_unit_die->first_child; child; child = child->next_sibling)
    if (dwarf_attribute_reference(child, slot_specification) == declaration) definition = child;
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(dwarf_attribute_value(definition, slot_location), DW_OP_addr);
  EXPECT_STREQ(dwarf_attribute_string(definition, slot_linkage_name), "_ZN1N1vE");
  EXPECT_EQ(definition->needed, 1);
  EXPECT_EQ(declaration->needed, 1);
}

}  // namespace

namespace {

TEST_F(DwarfCollectionTest, UsingEntriesOfARoutineImportWhatTheyName) {
  kit::il_header().source_language = kit::sl_Cplusplus;
  kit::a_namespace* space = file_scope_namespace("N", 1);
  // N must have its DIE before f is collected, because the using directive in f refers to that
  // DIE.
  restart_unit();

  kit::a_routine* f = routine_at("f", routine_type(kit::void_type(), {}), 5);
  auto* directive = kit::il_new<kit::a_using_entry>();
  directive->is_using_directive = true;
  directive->nspace = space;
  directive->position = line(6);
  // The directive hangs on the routine's own scope, so its import becomes a child of f and not of
  // the unit.
  f->assoc_scope->using_directives = directive;

  kit::a_routine* g = routine_at("g", routine_type(kit::void_type(), {}), 20);
  kit::a_routine* h = routine_at("h", routine_type(kit::void_type(), {}), 9);
  h->assoc_scope->using_declarations = using_routine(g, 10);

  die_record* f_die = collect(f);
  ASSERT_NE(f_die->first_child, nullptr);
  EXPECT_EQ(f_die->first_child->tag, DW_TAG_imported_module);
  EXPECT_EQ(dwarf_attribute_reference(f_die->first_child, slot_import), dwarf_find_namespace_die(space));
  EXPECT_EQ(dwarf_attribute_value(f_die->first_child, slot_decl_line), 6);

  // A using declaration met before its routine is described waits for the routine's DIE.
  die_record* import = collect(h)->first_child;
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->tag, DW_TAG_imported_declaration);
  EXPECT_EQ(dwarf_attribute_reference(import, slot_import), nullptr);
  // Collecting g fills in the reference of the import made for h. The same import DIE is checked
  // before and after, so it is completed in place and not replaced.
  die_record* g_die = collect(g);
  EXPECT_EQ(dwarf_attribute_reference(import, slot_import), g_die);
}

}  // namespace

namespace {

TEST_F(DwarfCollectionTest, FileScopeUsingDirectiveKeepsItsNamespace) {
  kit::il_header().source_language = kit::sl_Cplusplus;
  kit::a_namespace* space = file_scope_namespace("N", 1);
  auto* directive = kit::il_new<kit::a_using_entry>();
  directive->is_using_directive = true;
  directive->nspace = space;
  directive->position = line(3);
  // The directive has to hang on the file scope before the unit is restarted, because the start of
  // the unit reads the file scope's using entries. Added later it would not be seen.
  kit::il_header().primary_scope->using_directives = directive;
  restart_unit();
  dwarf_unit_end();

  die_record* space_die = dwarf_find_namespace_die(space);
  ASSERT_NE(space_die, nullptr);
  die_record* import = last_child_tagged(dwarf_unit_die, DW_TAG_imported_module);
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(dwarf_attribute_reference(import, slot_import), space_die);
  EXPECT_EQ(dwarf_attribute_value(import, slot_decl_line), 3);
  EXPECT_EQ(space_die->parent, dwarf_unit_die);
  // Nothing but the using directive refers to N, which has no members here. The mark shows that an
  // import is enough to keep the namespace in the output.
  EXPECT_EQ(space_die->needed, 1);
  EXPECT_EQ(import->needed, 1);
}

}  // namespace

namespace {

TEST_F(DwarfCollectionTest, FunctionTemplateInstanceIsNamedWithItsArguments) {
  kit::il_header().source_language = kit::sl_Cplusplus;
  // The mangled name spells the same instance as the lists built below: f with the arguments int
  // and 3, no parameters and a void result. It must come through unchanged as the linkage name.
  kit::a_routine* f = routine_at("_Z1fIiLi3EEvv", routine_type(kit::void_type(), {}), 4);
  f->name_is_mangled = true;
  f->unmangled_name_or_mangled_encoding = "f";
  // Both lists are linked from the back, so each second entry exists before the first one points
  // to it. Parameters and arguments are paired by position: T with int, and N with 3.
  auto* second_param = kit::il_new<kit::a_template_param>();
  second_param->name = "N";
  auto* first_param = kit::il_new<kit::a_template_param>();
  first_param->name = "T";
  first_param->next = second_param;
  f->is_template_function = true;
  // The template supplies the parameter names T and N, while template_arg_list on the routine
  // supplies the values. Both are needed to name the children of the DIE.
  f->assoc_template = kit::il_new<kit::a_template>();
  f->assoc_template->parameters = first_param;
  auto* three = kit::il_new<kit::a_constant>();
  three->kind = kit::ck_integer;
  three->type = int_type();
  three->integer.value = 3;
  auto* value_arg = kit::il_new<kit::a_template_arg>();
  value_arg->kind = kit::tak_nontype;
  value_arg->constant = three;
  auto* type_arg = kit::il_new<kit::a_template_arg>();
  type_arg->kind = kit::tak_type;
  type_arg->type = int_type();
  type_arg->next = value_arg;
  f->template_arg_list = type_arg;

  die_record* die = collect(f);
  // The readable name is put together from the plain name and the argument list; "f<int, 3>" is
  // stored nowhere in the IL.
  EXPECT_STREQ(dwarf_attribute_string(die, slot_name), "f<int, 3>");
  EXPECT_STREQ(dwarf_attribute_string(die, slot_linkage_name), "_Z1fIiLi3EEvv");
  ASSERT_NE(die->first_child, nullptr);
  EXPECT_EQ(die->first_child->tag, DW_TAG_template_type_param);
  EXPECT_STREQ(dwarf_attribute_string(die->first_child, slot_name), "T");
  EXPECT_NE(dwarf_attribute_reference(die->first_child, slot_type), nullptr);
  die_record* value = die->first_child->next_sibling;
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->tag, DW_TAG_template_value_param);
  EXPECT_STREQ(dwarf_attribute_string(value, slot_name), "N");
}

}  // namespace

namespace {

// The shape checks of the expression walk: each case is built once as the lowering leaves it, when the walk must stay
// quiet, and once broken, when the compilation must end with the case's message.
struct ExpressionCheck {
  // Names the case in the output if it fails.
  const char* what;
  // Used as a regular expression against what the ending process prints, so characters with a
  // special meaning there would need escaping.
  std::string message;
  // Called with false and then with true. A builder that changes a shared variable has to set the
  // state for both values, since the variable outlives the call.
  std::function<kit::an_expr_node*(bool broken)> build;
};

// Some messages hold a long run of blanks in the middle. Giving the number of blanks keeps the
// expected text exact while the table stays readable.
std::string spaced(const char* head, size_t spaces, const char* tail) {
  return std::string(head) + std::string(spaces, ' ') + tail;
}

TEST_F(DwarfCollectionTest, ExpressionWalkChecksTheShapeOfLoweredExpressions) {
  kit::a_type* int_pointer = kit::make_pointer_type(int_type());
  kit::a_type* char_type = kit::integer_type_of_kind(kit::ik_char);
  kit::a_type* float_type = kit::float_type_of_kind(kit::fk_float);
  kit::a_type* double_type = kit::float_type_of_kind(kit::fk_double);
  kit::a_type* long_type = kit::integer_type_of_kind(kit::ik_long);
  kit::a_type* four_ints = array_type(int_type(), 4);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 10);
  kit::a_routine* takes_pointer = routine_at("takes_pointer", routine_type(int_type(), {int_pointer}), 1);
  kit::a_type* unprototyped = routine_type(int_type(), {});
  // The flag belongs to the underlying routine type, so any typedef around it is skipped first.
  // Arguments must already be widened only when there is no prototype, which the two last cases
  // rely on.
  kit::skip_typedefs(unprototyped)->routine->prototyped = false;
  kit::a_routine* old_style = routine_at("old_style", unprototyped, 2);
  kit::a_variable* x = local(f, "x", int_type(), kit::sc_auto, 11);
  kit::a_variable* a = local(f, "a", four_ints, kit::sc_auto, 12);
  in_frame(x, 8);
  in_frame(a, 16);
  kit::a_type* flags = struct_type("flags", {{"bits", int_type()}});
  kit::builder::field_named(flags, "bits")->is_bit_field = true;
  kit::builder::field_named(flags, "bits")->bit_size = 3;
  kit::a_routine* makes_flags = routine_at("makes_flags", routine_type(flags, {}), 3);
  kit::a_variable* flag_word = local(f, "flag_word", flags, kit::sc_auto, 13);
  in_frame(flag_word, 24);
  // Each call gives a new node. Nodes are linked into the operand list of their parent, so one
  // node must not serve in two expressions.
  auto decayed = [&] { return operation(kit::eok_array_to_pointer, int_pointer, {use(a)}); };
  auto one = [&] { return integer(int_type(), 1); };

  const std::vector<ExpressionCheck> cases = {
      {"variable node of another type", "check_type_of_variable_node: enk_variable has wrong type",
       [&](bool broken) {
         kit::an_expr_node* node = use(x);
         if (broken) node->type = long_type;
         return node;
       }},
      {"address of an unmarked variable", "check_address_taken_flag: address_taken is FALSE",
       [&](bool broken) {
         // x is shared by several cases, so the flag is written on every call: true for the quiet
         // build and false for the broken one.
         x->address_taken = !broken;
         return operation(kit::eok_address_of, int_pointer, {use(x)});
       }},
      {"address of an unmarked routine", "check_address_taken_flag: address_taken is FALSE",
       [&](bool broken) {
         takes_pointer->address_taken = !broken;
         return operation(kit::eok_address_of, kit::make_pointer_type(takes_pointer->type), {use(takes_pointer)});
       }},
      {"decay of an unmarked array", "check_address_taken_flag: address_taken is FALSE",
       [&](bool broken) {
         a->address_taken = !broken;
         return decayed();
       }},
      {"unary operator with two operands", spaced("dump_expr: unary operator has wrong", 57, "# of operands"),
       [&](bool broken) {
         if (broken) return operation(kit::eok_negate, int_type(), {one(), one()});
         return operation(kit::eok_negate, int_type(), {one()});
       }},
      {"binary operator with three operands", spaced("dump_expr: binary operator has wrong", 60, "# of operands"),
       [&](bool broken) {
         if (broken) return operation(kit::eok_add, int_type(), {one(), one(), one()});
         return operation(kit::eok_add, int_type(), {one(), one()});
       }},
      {"comma of another type", "dump_expr: bad type on eok_comma",
       [&](bool broken) {
         return operation(kit::eok_comma, broken ? long_type : int_type(), {one(), one()});
       }},
      {"conditional of another type", "dump_expr: bad type on eok_question",
       [&](bool broken) {
         // Only the third operand changes its type. The conditional is int, so a long in one
         // branch contradicts it even though the other branch fits.
         return operation(kit::eok_question, int_type(), {one(), one(), integer(broken ? long_type : int_type(), 2)});
       }},
      {"compound assignment as an lvalue", "dump_expr: lvalue assignment operator",
       [&](bool broken) {
         kit::an_expr_node* node = operation(kit::eok_add_assign, int_type(), {use(x), one()});
         node->is_lvalue = broken;
         return node;
       }},
      {"array meeting a pointer parameter", spaced("dump_expr: missing array", 53, "to pointer decay"),
       [&](bool broken) {
         // The decay case further up leaves this flag false after its broken build. Without
         // setting it again, even the quiet build would end the process in the address_taken
         // check.
         a->address_taken = true;
         if (broken) return call(takes_pointer, {use(a)});
         return call(takes_pointer, {decayed()});
       }},
      {"subscript of an array that did not decay", "in dump_expr\n",
       [&](bool broken) {
         a->address_taken = true;
         return operation(kit::eok_subscript, int_type(), {broken ? use(a) : decayed(), one()});
       }},
      {"va_arg of an array whose size is not its elements'", "validate_type: incorrect array size",
       [&](bool broken) {
         kit::a_type* array = array_type(int_type(), 4);
         // Four ints take 16 bytes, so a size of 12 disagrees with the element count.
         if (broken) array->size = 12;
         return operation(kit::eok_va_arg, array, {decayed()});
       }},
      {"lvalue cast of a bit-field selected from an rvalue", "in dump_lvalue_cast\n",
       [&](bool broken) {
         kit::a_field* bits = kit::builder::field_named(flags, "bits");
         // A call that returns a structure gives an rvalue, while the use of a variable gives an
         // lvalue. is_lvalue on the selection is set to match, so the broken tree agrees with
         // itself and only the cast has no object to refer to.
         kit::an_expr_node* object = broken ? call(makes_flags, {}) : use(flag_word);
         kit::an_expr_node* selection = operation(kit::eok_dot_field, int_type(), {object, kit::builder::use(bits)});
         selection->is_lvalue = !broken;
         return operation(kit::eok_lvalue_cast, int_type(), {selection});
       }},
      {"selection of something that is no field", "in dump_field_selection\n",
       [&](bool broken) {
         kit::an_expr_node* member = broken ? one() : kit::builder::use(kit::builder::field_named(flags, "bits"));
         return operation(kit::eok_dot_field, int_type(), {use(flag_word), member});
       }},
      {"operation without operands", "in check_operation_node_consistency\n",
       [&](bool broken) {
         return broken ? operation(kit::eok_negate, int_type(), {}) : operation(kit::eok_negate, int_type(), {one()});
       }},
      {"unprototyped call with a char", spaced("dump_expr: unwidened", 57, "integer argument"),
       [&](bool broken) { return call(old_style, {integer(broken ? char_type : int_type(), 1)}); }},
      {"unprototyped call with a float", spaced("dump_expr: unwidened", 59, "float argument"),
       [&](bool broken) {
         kit::an_expr_node* argument = operation(kit::eok_cast, broken ? float_type : double_type, {one()});
         return call(old_style, {argument});
       }},
  };
  for (const ExpressionCheck& check : cases) {
    SCOPED_TRACE(check.what);
    // The quiet build runs in the test's own process: if a check fired wrongly, the whole test
    // program would end here.
    dump_expr(check.build(false), false);
    // The broken expression is built outside EXPECT_DEATH, so changes it makes to shared variables
    // stay in force for the cases that follow. Only the walk itself happens in the child process.
    kit::an_expr_node* broken = check.build(true);
    EXPECT_DEATH(dump_expr(broken, false), check.message);
  }
  // An internal error about an expression shows the expression first, its operands indented under it.
  EXPECT_DEATH(dump_expr(operation(kit::eok_comma, long_type, {one(), use(x)}), false),
               "node kind 1, operator [0-9]+, type kind [0-9]+, at sequence [0-9]+\n"
               "  node kind 2, type kind [0-9]+, at sequence [0-9]+\n"
               "  node kind 3, variable x, type kind [0-9]+, lvalue, at sequence [0-9]+\n"
               "internal error: dump_expr: bad type on eok_comma");
}

// A call names a routine that it declares (the reference stands on the routine's declaration line): the routine gets
// a declaration DIE once, a builtin with the types of the arguments that name objects, and a string literal's element
// type its const form.
TEST_F(DwarfCollectionTest, CallsDeclareTheRoutinesTheyDeclareImplicitly) {
  kit::a_type* char_type = kit::integer_type_of_kind(kit::ik_char);
  kit::a_type* char_pointer = kit::make_pointer_type(char_type);
  kit::a_type* unprototyped = routine_type(int_type(), {});
  kit::skip_typedefs(unprototyped)->routine->prototyped = false;
  kit::a_routine* later = routine_at("later", unprototyped, 20);
  later->implicit_declaration_position = line(12);
  kit::a_routine* copy = routine_at("memcpy", routine_type(char_pointer, {char_pointer, int_type()}), 20);
  copy->implicit_declaration_position = line(14);
  // Declared on the line of its call, by a declaration of its own.
  kit::a_routine* prototyped = routine_at("prototyped", routine_type(int_type(), {}), 13);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 10);
  kit::a_variable* n = local(f, "n", int_type(), kit::sc_auto, 11);
  in_frame(n, 8);
  auto call_on = [&](kit::a_routine* routine, uint32_t at, std::initializer_list<kit::an_expr_node*> arguments) {
    kit::an_expr_node* node = call(routine, arguments);
    // The first operand of a call is the reference to the routine. Its position, and not that of
    // the call node, is compared with the declaration position, so this is where the line is set.
    node->operation.operands->position = line(at);
    return node;
  };
  auto literal = [&] {
    // An integer constant with the type char[3] plays the part of a string literal; its decay to
    // char* completes the shape in which a literal is passed.
    kit::an_expr_node* text = integer(array_type(char_type, 3), 0);
    return operation(kit::eok_array_to_pointer, char_pointer, {text});
  };
  die_record* unit = dwarf_unit_die;

  dump_expr(call_on(later, 13, {}), false);
  dump_expr(call_on(prototyped, 13, {}), false);
  EXPECT_TRUE(child_names(unit, DW_TAG_subprogram).empty());
  dump_expr(call_on(later, 12, {}), false);
  // The same call is walked a second time to show that the declaration is not added twice.
  dump_expr(call_on(later, 12, {}), false);
  EXPECT_EQ(child_names(unit, DW_TAG_subprogram), (std::vector<std::string>{"later"}));
  die_record* declared = child_named(unit, "later");
  EXPECT_TRUE(dwarf_has_attribute(declared, slot_declaration));
  EXPECT_EQ(dwarf_attribute_value(declared, slot_decl_line), 12) << "the place of the call that declared it";
  ASSERT_NE(declared->first_child, nullptr);
  EXPECT_EQ(declared->first_child->tag, DW_TAG_unspecified_parameters);
  EXPECT_EQ(declared->first_child->next_sibling, nullptr);

  // The two arguments bring their own types: the literal gives a pointer to const char although
  // the IL says char*, and n gives int. An unspecified parameter entry closes the list.
  dump_expr(call_on(copy, 14, {literal(), use(n)}), false);
  die_record* builtin = child_named(unit, "memcpy");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->built_in, 1u);
  std::vector<uint16_t> tags;
  for (die_record* child = builtin->first_child; child; child = child->next_sibling) tags.push_back(child->tag);
  EXPECT_EQ(tags, (std::vector<uint16_t>{DW_TAG_formal_parameter, DW_TAG_formal_parameter,
                                         DW_TAG_unspecified_parameters}));
  EXPECT_EQ(dwarf_attribute_reference(builtin->first_child, slot_type)->tag, DW_TAG_pointer_type);
  EXPECT_STREQ(dwarf_attribute_reference(builtin->first_child->next_sibling, slot_type)->name, "int");
  die_record* const_char = last_child_tagged(unit, DW_TAG_const_type);
  ASSERT_NE(const_char, nullptr);
  EXPECT_STREQ(dwarf_attribute_reference(const_char, slot_type)->name, "char");
  kit::a_routine* other = routine_at("strcpy", routine_type(char_pointer, {char_pointer, char_pointer}), 20);
  other->implicit_declaration_position = line(15);
  dump_expr(call_on(other, 15, {literal(), literal()}), false);
  // strcpy is given two more literals, yet the last const type in the unit is still the one made
  // for memcpy. The const form of char is made once and used again.
  EXPECT_EQ(last_child_tagged(unit, DW_TAG_const_type), const_char);
  EXPECT_EQ(child_names(unit, DW_TAG_subprogram), (std::vector<std::string>{"later", "memcpy", "strcpy"}));
}

// A stored constant names no type; anything else that an assignment stores is walked.
TEST_F(DwarfCollectionTest, AssignmentsWalkTheirTargetAndAStoredValueThatIsNoConstant) {
  kit::a_type* float_type = kit::float_type_of_kind(kit::fk_float);
  kit::a_type* double_type = kit::float_type_of_kind(kit::fk_double);
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 10);
  // x and the sums are float, and double appears only as the type of the constants. A base type
  // named "double" can therefore only come from walking one of those constants.
  kit::a_variable* x = local(f, "x", float_type, kit::sc_auto, 11);
  in_frame(x, 8);
  die_record* unit = dwarf_unit_die;
  const auto base_types = [&] { return child_names(unit, DW_TAG_base_type); };
  const auto has_base_type = [&](const char* name) {
    const std::vector<std::string> names = base_types();
    return std::find(names.begin(), names.end(), name) != names.end();
  };

  dump_expr(assign(use(x), integer(double_type, 1)), false);
  dump_expr(operation(kit::eok_multiply_assign, float_type, {use(x), integer(double_type, 2)}), false);
  EXPECT_FALSE(has_base_type("double"));
  // What is stored now is an addition, so its operands are walked, the constant among them. That
  // same constant left no trace when it was stored directly.
  dump_expr(assign(use(x), operation(kit::eok_add, float_type, {use(x), integer(double_type, 1)})), false);
  EXPECT_TRUE(has_base_type("double"));
}

// A routine with OpenMP directives has its variables described where an expression uses them; another routine's wait
// for their declaration.
TEST_F(DwarfCollectionTest, VariablesOfARoutineWithOpenMPDirectivesAreDescribedWhereUsed) {
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 10);
  kit::a_routine* g = routine_at("g", routine_type(int_type(), {}), 20);
  f->maker_flags |= kit::has_omp_pragma;
  // Both routines are collected while they have no locals. The variables are added afterwards, so
  // the scope walk cannot have described them and any DIE must come from dump_expr.
  die_record* f_die = collect(f);
  die_record* g_die = collect(g);
  kit::a_variable* moved = local(f, "moved", int_type(), kit::sc_auto, 11);
  kit::a_variable* kept = local(g, "kept", int_type(), kit::sc_auto, 21);
  in_frame(moved, 8);
  in_frame(kept, 8);
  dump_expr(use(moved), false);
  dump_expr(use(kept), false);
  // Uses moved a second time; the list below must still hold it once.
  dump_expr(use(moved), false);
  EXPECT_EQ(child_names(f_die, DW_TAG_variable), (std::vector<std::string>{"moved"}));
  EXPECT_TRUE(child_names(g_die, DW_TAG_variable).empty());
}

// Variables that the scope walk does not reach are described where an expression uses them.
TEST_F(DwarfCollectionTest, VariablesOutsideTheScopeWalkAreDescribedWhereUsed) {
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 10);
  // f is collected before the locals exist, so each DIE found at the end was made by the use of
  // its variable.
  die_record* f_die = collect(f);
  kit::a_variable* handler = local(f, "handler", int_type(), kit::sc_auto, 11);
  handler->is_handler_param = true;
  kit::a_variable* rewritten = local(f, "rewritten", int_type(), kit::sc_auto, 12);
  rewritten->initialization_rewritten_as_assignment = true;
  kit::a_variable* linked = local(f, "linked", int_type(), kit::sc_auto, 13);
  linked->initialization_rewritten_as_assignment = true;
  // linked has the same rewritten initialisation as rewritten but external linkage as well, and
  // that keeps it from being described here.
  linked->name_linkage = kit::nlk_external;
  kit::a_variable* shared = local(f, "shared", int_type(), kit::sc_unspecified, 14);
  shared->referenced_non_locally = true;
  kit::a_variable* plain = local(f, "plain", int_type(), kit::sc_auto, 15);
  // plain is placed in the frame like the others, so a missing place is not the reason it gets no
  // DIE. shared is the one left without a frame offset, and it is described all the same.
  for (kit::a_variable* variable : {handler, rewritten, linked, plain}) in_frame(variable, 8);
  for (kit::a_variable* variable : {handler, rewritten, linked, shared, plain, handler})
    dump_expr(use(variable), false);
  EXPECT_EQ(child_names(f_die, DW_TAG_variable), (std::vector<std::string>{"handler", "rewritten", "shared"}));
}

// The initialiser walk checks each aggregate level against its type, the repeated elements included.
TEST_F(DwarfCollectionTest, InitializerWalkChecksAggregatesAgainstTheirType) {
  kit::a_type* pair = struct_type("pair", {{"first", int_type()}, {"second", int_type()}});
  kit::a_type* number = union_type("number", {{"i", int_type()}, {"l", kit::integer_type_of_kind(kit::ik_long)}});
  kit::a_routine* f = routine_at("f", routine_type(int_type(), {}), 10);
  // The parts are chained through their own next fields, so a constant can belong to one aggregate
  // only. With an empty list the loop does nothing and first_constant stays as il_new made it.
  auto constant = [](kit::a_constant_kind kind, kit::a_type* type, std::initializer_list<kit::a_constant*> parts) {
    auto* made = kit::il_new<kit::a_constant>();
    made->kind = kind;
    made->type = type;
    kit::a_constant** link = &made->first_constant;
    for (kit::a_constant* part : parts) {
      *link = part;
      link = &part->next;
    }
    return made;
  };
  auto value = [&](int64_t v) { return integer(int_type(), v)->constant; };
  auto aggregate_init = [&](const char* name, kit::a_type* type, kit::a_constant* initializer) {
    kit::a_variable* variable = local(f, name, type, kit::sc_auto, 11);
    kit::a_statement* statement = init(variable, nullptr);
    statement->init->kind = kit::dik_nonconstant_aggregate;
    statement->init->constant = initializer;
    return statement;
  };

  // Eight pairs, all alike, given as one repeated pair; then one pair too many for the struct.
  auto repeated_pairs = [&](int fields) {
    kit::a_constant* one_pair = fields == 2 ? constant(kit::ck_aggregate, pair, {value(1), value(2)})
                                            : constant(kit::ck_aggregate, pair, {value(1), value(2), value(3)});
    kit::a_constant* repeat = constant(kit::ck_init_repeat, nullptr, {one_pair});
    repeat->count = 8;
    kit::a_type* pairs = array_type(pair, 8);
    return aggregate_init("pairs", pairs, constant(kit::ck_aggregate, pairs, {repeat}));
  };
  dwarf_init_statement(repeated_pairs(2));
  EXPECT_DEATH(dwarf_init_statement(repeated_pairs(3)), "dump_initializer_part: ran out of fields");

  // A union takes a single constant, whichever of its members is larger. The second value in the
  // next check is one too many.
  dwarf_init_statement(aggregate_init("n", number, constant(kit::ck_aggregate, number, {value(1)})));
  EXPECT_DEATH(dwarf_init_statement(aggregate_init("n2", number, constant(kit::ck_aggregate, number,
                                                                          {value(1), value(2)}))),
               "dump_initializer_part: > 1 constant for union");

  // A class that the lowering did not turn into a structure cannot take its members one after another.
  kit::a_type* unlowered = struct_type("unlowered", {{"first", int_type()}, {"second", int_type()}});
  unlowered->kind = kit::tk_class;
  // One value passes even for the unlowered class; the check fires only when the walk has to step
  // on to a second member.
  dwarf_init_statement(aggregate_init("c1", unlowered, constant(kit::ck_aggregate, unlowered, {value(1)})));
  EXPECT_DEATH(dwarf_init_statement(aggregate_init("c2", unlowered, constant(kit::ck_aggregate, unlowered,
                                                                            {value(1), value(2)}))),
               "dump_initializer_part: bad entity kind \\(2\\)");

  // An aggregate that leaves its last elements out needs the variable zeroed first: a static one cannot have that.
  kit::a_type* pairs = array_type(pair, 8);
  // The aggregate falls short at two levels: one pair is given out of eight, and that pair has
  // only its first field.
  auto partial = [&] { return constant(kit::ck_aggregate, pairs, {constant(kit::ck_aggregate, pair, {value(1)})}); };
  dwarf_init_statement(aggregate_init("zeroed_first", pairs, partial()));
  kit::a_statement* kept = aggregate_init("kept", pairs, partial());
  // The storage class is changed after the statement is built, so this initialiser differs from
  // the automatic one that just passed in nothing but the storage.
  kept->init->variable->storage_class = kit::sc_static;
  EXPECT_DEATH(dwarf_init_statement(kept), "dump_initializer_part: can't generate code for partial aggregate");

  // A scalar repeated over a matrix runs on through its rows; the rows below count it down.
  kit::a_type* matrix = array_type(array_type(int_type(), 3), 4);
  kit::a_constant* zeros = constant(kit::ck_init_repeat, nullptr, {value(0)});
  // Four rows of three ints take 12 values. The count has to be used up across the rows, since the
  // repeat entry stands at the top level and no row has an aggregate of its own.
  zeros->count = 12;
  dwarf_init_statement(aggregate_init("m", matrix, constant(kit::ck_aggregate, matrix, {zeros})));

  struct Filling {
    const char* what;
    kit::a_constant* constant;
    kit::a_type* type;
    // Whether the constant covers the whole type, so that nothing has to be zeroed before it is
    // stored.
    bool fills;
  };
  kit::a_type* chars = array_type(kit::integer_type_of_kind(kit::ik_char), 4);
  auto text = [&](uint64_t length) {
    kit::a_constant* made = constant(kit::ck_string, chars, {});
    // The length counts the terminator: 4 fills char[4], while 2 leaves two elements over.
    made->string.length = length;
    return made;
  };
  kit::a_constant* eight =
      constant(kit::ck_init_repeat, nullptr, {constant(kit::ck_aggregate, pair, {value(1), value(2)})});
  eight->count = 8;
  // A type is filled only when each level is. One value of a pair, one pair of eight, or an int in
  // a union that also holds a long all leave bytes without a value. A repeat entry counts as all
  // of its copies.
  const Filling fillings[] = {
      {"scalar", value(1), int_type(), true},
      {"scalar for a structure", value(1), pair, false},
      {"whole structure", constant(kit::ck_aggregate, pair, {value(1), value(2)}), pair, true},
      {"structure without its last field", constant(kit::ck_aggregate, pair, {value(1)}), pair, false},
      {"repeated whole elements", constant(kit::ck_aggregate, pairs, {eight}), pairs, true},
      {"array without its last elements", partial(), pairs, false},
      {"string with its terminator", text(4), chars, true},
      {"short string", text(2), chars, false},
      {"member narrower than its union", constant(kit::ck_aggregate, number, {value(1)}), number, false},
  };
  for (const Filling& filling : fillings)
    EXPECT_EQ(constant_fully_initializes_type(filling.constant, filling.type), filling.fills) << filling.what;
}

// A namespace variable whose value is known keeps all of it; a file-scope variable that says it belongs to a routine
// ends the compilation.
TEST_F(DwarfCollectionTest, NamespaceConstantKeepsSixtyFourBitsAndFileScopeMembershipIsChecked) {
  kit::il_header().source_language = kit::sl_Cplusplus;
  kit::a_namespace* space = file_scope_namespace("N", 1);
  kit::a_type* long_type = kit::integer_type_of_kind(kit::ik_long);
  kit::a_variable* v = kit::builder::variable(space->assoc_scope, "_ZN1N1vE", long_type, kit::sc_unspecified);
  v->name_is_mangled = true;
  v->unmangled_name_or_mangled_encoding = "v";
  v->decl_position = line(2);
  // This mark says that the value is known. The optimisation level stays at 0 in this test, so the
  // constant does not depend on raising it.
  v->constant_valued = true;
  v->init_kind = kit::initk_static;
  // The value needs 37 bits; cut to 32 bits it would read 0x34567890.
  v->initializer = integer(long_type, 0x1234567890)->constant;
  emitted_pack_names.push_back("_ZN1N1vE");
  restart_unit();
  dwarf_unit_end();
  die_record* declaration = child_named(dwarf_find_namespace_die(space), "v");
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_const_value), 0x1234567890);

  kit::il_header().source_language = kit::sl_c;
  restart_unit();
  kit::a_variable* g = kit::builder::variable(kit::il_header().primary_scope, "g", int_type(), kit::sc_unspecified);
  g->decl_position = line(3);
  // The same variable goes through a complete unit before it is flagged, so the failure that
  // follows can be put down to the flag alone.
  dwarf_unit_end();
  // A new unit is started before each attempt, because dwarf_unit_end has already closed the one
  // before.
  restart_unit();
  g->is_local_to_function = true;
  EXPECT_DEATH(dwarf_unit_end(), "check_membership_info: bad membership info");

  // The file scope's asm entries are checked as well, before the variables that follow them and after the last one.
  g->is_local_to_function = false;
  auto* entry = kit::il_new<kit::an_asm_entry>();
  entry->asm_string = "nop";
  entry->position = line(7);
  kit::il_header().primary_scope->asm_entries = entry;
  restart_unit();
  // The entry passes while it claims no owner. The two failing attempts after it each change one
  // thing: first the class member flag, then the parent scope.
  dwarf_unit_end();
  restart_unit();
  entry->is_class_member = true;
  EXPECT_DEATH(dwarf_unit_end(), "Entity is nop\n(.|\n)*check_membership_info: bad membership info");
  restart_unit();
  entry->is_class_member = false;
  // The flag is clear again, but the parent is now a namespace scope. An entry found in the file
  // scope's list may not name another scope as its own.
  entry->parent_scope = kit::il_new<kit::a_scope>();
  entry->parent_scope->kind = kit::sck_namespace;
  EXPECT_DEATH(dwarf_unit_end(), "check_membership_info: bad membership info");
}

}  // namespace

namespace {

// A template value parameter standing for a variable's address gets that address where the variable has storage;
// for a variable only declared here it is not written.
TEST_F(DwarfCollectionTest, AddressParametersOfVariablesGetTheirAddress) {
  kit::a_scope* file_scope = kit::il_header().primary_scope;
  kit::a_variable* defined = kit::builder::variable(file_scope, "defined", int_type(), kit::sc_unspecified);
  defined->decl_position = line(1);
  kit::a_variable* declared = kit::builder::variable(file_scope, "declared", int_type(), kit::sc_extern);
  declared->decl_position = line(2);
  declared->referenced = true;
  // The two parameter DIEs are made by hand and only recorded against their variables. Their
  // addresses are settled at the end of the unit, once it is known which variables have storage.
  die_record* for_defined = dwarf_new_die(DW_TAG_template_value_param);
  die_record* for_declared = dwarf_new_die(DW_TAG_template_value_param);
  // The DIE is marked first so that the 0 expected below proves that the end of the unit takes the
  // mark away, and not merely that nobody set it.
  dwarf_mark_die(for_declared);
  dwarf_record_address_param(defined, for_defined, false);
  dwarf_record_address_param(declared, for_declared, false);
  dwarf_unit_end();

  EXPECT_EQ(dwarf_attribute_value(for_defined, slot_location), DW_OP_addr);
  EXPECT_STREQ(dwarf_attribute_second_string(for_defined, slot_name), "defined");
  EXPECT_EQ(for_declared->needed, 0);
  EXPECT_FALSE(dwarf_has_attribute(for_declared, slot_location));
}

}  // namespace

namespace {

// Every name of the standard builtin table is a builtin routine, alone or after a prefix; the first row and the rows
// at the table's end as much as the others.
TEST_F(DwarfCollectionTest, EveryStandardBuiltinNameIsABuiltinRoutine) {
  kit::a_type* type = routine_type(int_type(), {});
  // A deque does not move its elements when it grows at the end. The routines are given c_str()
  // pointers into these strings, which a growing vector could leave dangling.
  std::deque<std::string> names;
  const auto is_builtin = [&](const std::string& name) {
    return dwarf_is_builtin_routine(kit::builder::routine(names.emplace_back(name).c_str(), type));
  };
  for (const builtin_name_row& row : builtin_name_table()) EXPECT_TRUE(is_builtin(row.name)) << row.name;
  // The names are also checked by hand, so the test does not depend only on what the table itself
  // lists. memcpy_chk differs from memcpy by its ending, and both must be found.
  for (const char* name : {"wcslen", "ynl", "memcpy", "memcpy_chk"}) EXPECT_TRUE(is_builtin(name)) << name;
  EXPECT_FALSE(is_builtin("not_a_builtin"));
  // A long name that is no builtin has to be refused as well; it starts with the same letter as
  // ynl, so a match on the beginning alone is not enough.
  EXPECT_FALSE(is_builtin(std::string(52, 'y')));
}

}  // namespace
