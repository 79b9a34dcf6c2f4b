// The C++ side of the routine and unit collection over IL made by hand: where member and namespace routines land at
// the unit's end, the template parameters of a routine's declaration, imports that wait for their routine, pointers
// to members, and the statics and variables that the file scope keeps for routines and namespaces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>

#include "dwarf/collector.h"
#include "dwarf/output.h"
#include "dwarf/output_internal.h"
#include "dwarf/type_registry.h"
#include "dwarf_collection_fixture.h"
#include "kit/builder.h"
#include "kit/operations.h"
#include "util/streams.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

using namespace kit::builder;

// Shared ground for the tests on member and namespace routines: the unit is marked as C++, and
// small builders make routines inside a scope and template lists, so each test spells out only the
// fields its rule depends on.
class DwarfCplusplusTest : public dwarf_collection_fixture::DwarfCollectionTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, so the language written below stands whatever the base put into
    // the header.
    DwarfCollectionTest::SetUp();
    kit::il_header().source_language = kit::sl_Cplusplus;
  }

  // A routine whose function scope stands in `scope` (a class or namespace scope), named `source` in the source.
  kit::a_routine* routine_in(kit::a_scope* scope, const char* name, const char* source, uint32_t at) {
    kit::a_routine* routine = routine_at(name, routine_type(kit::void_type(), {}), at);
    // This mark tells how the next field is to be read: with it set, the field holds the source
    // name and `name` holds the mangled symbol.
    routine->name_is_mangled = true;
    routine->unmangled_name_or_mangled_encoding = source;
    // Membership is expressed by the parent of the function scope alone. The class in the
    // routine's type is not set here, so a test that needs `this_class` fills it in itself.
    routine->assoc_scope->parent = scope;
    return routine;
  }

  // Names of the routine entries directly under the unit, in sibling order. Routines nested in a
  // class or namespace, and those still without a parent, do not show up, so the result tells both
  // placement and order.
  static std::vector<std::string> unit_routines() {
    std::vector<std::string> names;
    for (die_record* child = dwarf_unit_die->first_child; child; child = child->next_sibling)
      if (child->tag == DW_TAG_subprogram) names.push_back(dwarf_attribute_string(child, slot_name));
    return names;
  }

  // Accepts null, so a type reference that is not there fails the expectation instead of crashing
  // the test. The name is compared by content, not by pointer.
  static bool is_int(const die_record* die) {
    return die && die->tag == DW_TAG_base_type && std::string(dwarf_attribute_string(die, slot_name)) == "int";
  }
  // Argument lists are built from the back, because each node takes its successor when it is made.
  // The kind and the value are left for the caller to fill in.
  static kit::a_template_arg* argument(kit::a_template_arg* next) {
    auto* arg = kit::il_new<kit::a_template_arg>();
    arg->next = next;
    return arg;
  }
  // Built from the back in the same way, which lets nested calls read in source order: the
  // outermost call is the first parameter.
  static kit::a_template_param* template_parameter(const char* name, kit::a_template_param* next) {
    auto* param = kit::il_new<kit::a_template_param>();
    param->name = name;
    param->next = next;
    return param;
  }
};

TEST_F(DwarfCplusplusTest, MemberRoutinesTakeTheirPlacesByLineWhenTheUnitEnds) {
  kit::a_type* s = record_with_scope("S", 1);
  kit::a_scope* class_scope = s->class_info->assoc_scope;
  kit::a_routine* late = routine_in(class_scope, "_ZN1S4lateEv", "late", 40);
  kit::a_routine* plain = routine_at("_Z5plainv", routine_type(kit::void_type(), {}), 30);
  kit::a_routine* early = routine_in(class_scope, "_ZN1S5earlyEv", "early", 10);

  // Compiled in another order than declared: the member routines wait, the file-scope routine does not.
  die_record* late_die = collect(late);
  die_record* plain_die = collect(plain);
  die_record* early_die = collect(early);
  // A null parent means that the entry exists but is held outside the tree. Only the file-scope
  // routine is attached as soon as it is collected.
  EXPECT_EQ(late_die->parent, nullptr);
  EXPECT_EQ(early_die->parent, nullptr);
  EXPECT_EQ(plain_die->parent, dwarf_unit_die);

  dwarf_unit_end();
  // The members appear under their source names, while the file-scope routine shows the name it
  // was made with, since no source name was set for it.
  EXPECT_EQ(unit_routines(), (std::vector<std::string>{"early", "_Z5plainv", "late"}));
  // Being placed late must not leave the members unneeded, so the mark is checked after the unit's
  // end.
  EXPECT_EQ(late_die->needed, 1);
  EXPECT_EQ(early_die->needed, 1);
}

TEST_F(DwarfCplusplusTest, DeclarationOfATemplateInstanceHasItsParameters) {
  kit::a_type* s = record_with_scope("S", 1);
  kit::a_routine* target = routine_at("_Z6targetv", routine_type(kit::void_type(), {}), 20);

  // S::pick<int, 7, &target>, whose template names its parameters T, N and F.
  kit::a_routine* pick = routine_in(s->class_info->assoc_scope, "_ZN1S4pickIiLi7EXadL_Z6targetvEEEEvv", "pick", 3);
  // Parameter names come from the template and their values from the routine's argument list. The
  // two lists are matched by position, so both need the same order and length here.
  pick->is_template_function = true;
  pick->assoc_template = kit::il_new<kit::a_template>();
  pick->assoc_template->parameters =
      template_parameter("T", template_parameter("N", template_parameter("F", nullptr)));
  auto* seven = kit::il_new<kit::a_constant>();
  seven->kind = kit::ck_integer;
  seven->type = int_type();
  seven->integer.value = 7;
  // A constant that is an address: its type is a pointer to the routine's type, and the routine
  // itself is held in the address part, with no number to write.
  auto* address = kit::il_new<kit::a_constant>();
  address->kind = kit::ck_address;
  address->type = kit::make_pointer_type(target->type);
  address->address.kind = kit::abk_routine;
  address->address.routine = target;
  // The chain is made backwards, F then N then T, so that the list starting at `t_arg` runs T, N,
  // F like the parameters above.
  kit::a_template_arg* f_arg = argument(nullptr);
  f_arg->kind = kit::tak_nontype;
  f_arg->constant = address;
  kit::a_template_arg* n_arg = argument(f_arg);
  n_arg->kind = kit::tak_nontype;
  n_arg->constant = seven;
  kit::a_template_arg* t_arg = argument(n_arg);
  t_arg->kind = kit::tak_type;
  t_arg->type = int_type();
  pick->template_arg_list = t_arg;

  // The target is collected after the routine that has its address as an argument, so the entry
  // for F is made before the target's own entry.
  die_record* definition = collect(pick);
  collect(target);
  dwarf_unit_end();

  // The parameters are looked for on the declaration that the definition refers to, not on the
  // definition itself.
  die_record* declaration = dwarf_attribute_reference(definition, slot_specification);
  ASSERT_NE(declaration, nullptr);
  std::vector<die_record*> parameters;
  for (die_record* child = declaration->first_child; child; child = child->next_sibling)
    if (child->tag == DW_TAG_template_type_param || child->tag == DW_TAG_template_value_param)
      parameters.push_back(child);
  // This has to be an assertion, because the lines below index the vector up to 2.
  ASSERT_EQ(parameters.size(), 3u);
  EXPECT_EQ(parameters[0]->tag, DW_TAG_template_type_param);
  EXPECT_STREQ(dwarf_attribute_string(parameters[0], slot_name), "T");
  EXPECT_TRUE(is_int(dwarf_attribute_reference(parameters[0], slot_type)));
  EXPECT_STREQ(dwarf_attribute_string(parameters[1], slot_name), "N");
  // An integer argument is held directly as a constant value, here the 7 from the argument list.
  EXPECT_EQ(dwarf_attribute_value(parameters[1], slot_const_value), 7);
  // The address of a routine is its symbol, known once the unit ends.
  EXPECT_STREQ(dwarf_attribute_string(parameters[2], slot_name), "F");
  EXPECT_FALSE(dwarf_has_attribute(parameters[2], slot_const_value));
  // The location slot gives the operation, an address. The symbol it applies to is read back as
  // the second string of the name slot, beside the parameter's name F.
  EXPECT_EQ(dwarf_attribute_value(parameters[2], slot_location), DW_OP_addr);
  EXPECT_STREQ(dwarf_attribute_second_string(parameters[2], slot_name), "_Z6targetv");
}

TEST_F(DwarfCplusplusTest, RoutineTemplateNameSkipsTheSeparatorOfAnUnexpandedPack) {
  // f<int, ..., double>: the placeholder between the two writes no separator of its own.
  kit::a_routine* f = routine_at("_Z1fIJidEEvv", routine_type(kit::void_type(), {}), 4);
  f->name_is_mangled = true;
  f->unmangled_name_or_mangled_encoding = "f";
  f->is_template_function = true;
  f->assoc_template = kit::il_new<kit::a_template>();
  f->assoc_template->parameters = template_parameter("T", nullptr);
  // The finished list is int, placeholder, double. A separator written for the placeholder as well
  // would give two between the types, where the expected name has one.
  kit::a_template_arg* last = argument(nullptr);
  last->kind = kit::tak_type, last->type = kit::float_type_of_kind(kit::fk_double);
  kit::a_template_arg* placeholder = argument(last);
  // The placeholder has the kind of a type argument but no type is set for it here. The mark is
  // what tells it apart from a real argument.
  placeholder->kind = kit::tak_type, placeholder->is_pack_expansion_placeholder = true;
  kit::a_template_arg* first = argument(placeholder);
  first->kind = kit::tak_type, first->type = int_type();
  f->template_arg_list = first;
  EXPECT_STREQ(dwarf_attribute_string(collect(f), slot_name), "f<int, double>");

  // Without the mark of a function template instance the routine keeps its source name.
  kit::a_routine* g = routine_at("_Z1gIiEvv", routine_type(kit::void_type(), {}), 5);
  g->name_is_mangled = true;
  g->unmangled_name_or_mangled_encoding = "g";
  // The template and the argument list are shared with `f`, so the missing `is_template_function`
  // is what makes the name come out as plain `g`.
  g->assoc_template = f->assoc_template;
  g->template_arg_list = first;
  EXPECT_STREQ(dwarf_attribute_string(collect(g), slot_name), "g");
}

// An access attribute is expected only where the access differs from the class default, which is
// private here. For a member of an explicitly instantiated class, the access of the template's
// prototype routine counts instead of the member's own.
TEST_F(DwarfCplusplusTest, ExplicitlyInstantiatedMemberTakesTheAccessOfItsTemplatesMember) {
  kit::a_type* s = record_with_scope("S", 1);
  s->class_info->created_as_class = true;  // members default to private
  struct Case {
    const char* what;
    kit::an_access_kind own, prototype;
    bool instantiated;
    kit::a_special_function_kind kind;
    int64_t accessibility;  // 0: none
  };
  // In the second row the member itself is public but its prototype is protected, and protected is
  // expected. In the last row the prototype is private, which equals the default, so nothing is
  // written. The constructor row gets nothing although both accesses are public.
  const Case cases[] = {
      {"own public access in a class", kit::as_public, kit::as_private, false, kit::sfk_none, access_public},
      {"protected in the template", kit::as_public, kit::as_protected, true, kit::sfk_none, access_protected},
      {"public in the template", kit::as_private, kit::as_public, true, kit::sfk_none, access_public},
      {"a public constructor", kit::as_public, kit::as_public, true, kit::sfk_constructor, 0},
      {"private in the template", kit::as_public, kit::as_private, true, kit::sfk_none, 0},
  };
  uint32_t at = 10;
  for (const Case& c : cases) {
    // All the members carry the same name and symbol, so each gets a line of its own, 10 to 14.
    kit::a_routine* member = routine_in(s->class_info->assoc_scope, "_ZN1S1mIiEEvv", "m", at++);
    // The scope alone does not say whose object the routine works on, so the class is also put
    // into the routine's type, reached past any typedefs.
    kit::skip_typedefs(member->type)->routine->this_class = s;
    member->access = c.own;
    member->special_kind = c.kind;
    member->is_template_function = true;
    member->class_explicitly_instantiated = c.instantiated;
    member->assoc_template = kit::il_new<kit::a_template>();
    // The prototype stands for the member as the class template declares it. It carries its own
    // access, so the test can tell which of the two was used.
    member->assoc_template->prototype_routine = kit::il_new<kit::a_routine>();
    member->assoc_template->prototype_routine->is_class_member = true;
    member->assoc_template->prototype_routine->access = c.prototype;
    die_record* declaration = dwarf_attribute_reference(collect(member), slot_specification);
    ASSERT_NE(declaration, nullptr) << c.what;
    // A missing attribute is turned into 0, which is no DWARF access code, so "none" and a real
    // code can be compared in one expectation.
    EXPECT_EQ(dwarf_has_attribute(declaration, slot_accessibility) ? dwarf_attribute_value(declaration, slot_accessibility) : 0,
              c.accessibility)
        << c.what;
  }
}

TEST_F(DwarfCplusplusTest, RoutineWithoutDeclarationPlaceTakesTheLineOfItsFirstAttribute) {
  kit::a_type* s = record_with_scope("S", 1);
  kit::a_routine* member = routine_in(s->class_info->assoc_scope, "_ZN1S1mEv", "m", 10);
  member->attributes = kit::il_new<kit::an_attribute>();
  member->attributes->name = "used";
  member->attributes->position = member->decl_position;
  member->decl_position = {};
  member->assoc_scope->assoc_block->position = line(30);  // the body's place finds the file
  die_record* definition = collect(member);
  die_record* declaration = dwarf_attribute_reference(definition, slot_specification);
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_decl_line), 10);
  EXPECT_EQ(dwarf_attribute_value(definition, slot_decl_line), 10);
}

TEST_F(DwarfCplusplusTest, UsingDeclarationInANamespaceWaitsForItsRoutine) {
  kit::a_namespace* space = file_scope_namespace("N", 1);
  kit::a_routine* f = routine_in(space->assoc_scope, "_ZN1N1fEv", "f", 8);
  space->assoc_scope->using_declarations = using_routine(f, 4);
  // The unit is begun anew once the IL is complete, so that the namespace and its
  // using-declaration are already there when the unit starts.
  restart_unit();

  die_record* space_die = dwarf_find_namespace_die(space);
  ASSERT_NE(space_die, nullptr);
  die_record* import = last_child_tagged(space_die, DW_TAG_imported_declaration);
  ASSERT_NE(import, nullptr);
  // The import entry is made at once with an empty reference. Collecting the routine fills it in.
  EXPECT_EQ(dwarf_attribute_reference(import, slot_import), nullptr);

  die_record* definition = collect(f);
  // The link between a declaration and its definition may be recorded on either side. The
  // definition's own link is tried first, and the loop looks for a child of the namespace that
  // points at the definition only if that gives nothing.
  die_record* declaration = definition ? definition->defining_die : nullptr;
  for (die_record* child = space_die->first_child; child && !declaration; child = child->next_sibling)
    if (child->tag == DW_TAG_subprogram && child->defining_die == definition) declaration = child;
  ASSERT_NE(declaration, nullptr);
  // The chain is definition, redeclaration, declaration. The import must point at the last of
  // these, the entry that was made for it, and not at the one the definition refers to directly.
  EXPECT_EQ(dwarf_attribute_reference(import, slot_import), declaration);
  EXPECT_TRUE(dwarf_has_attribute(declaration, slot_declaration));
  // The definition refers to a further declaration in the namespace, which refers to the imported one.
  die_record* redeclaration = dwarf_attribute_reference(definition, slot_specification);
  ASSERT_NE(redeclaration, nullptr);
  EXPECT_NE(redeclaration, declaration);
  EXPECT_EQ(redeclaration->parent, space_die);
  EXPECT_EQ(dwarf_attribute_reference(redeclaration, slot_specification), declaration);
  EXPECT_TRUE(dwarf_has_attribute(redeclaration, slot_declaration));
  // Collecting a routine of the namespace must also leave the namespace itself attached to the
  // unit.
  EXPECT_TRUE(dwarf_is_unit_child(space_die));

  dwarf_unit_end();
  // The definition ends up directly under the unit although its function scope lies in the
  // namespace. The specification reference is what ties it to `N`.
  EXPECT_EQ(definition->parent, dwarf_unit_die);
  EXPECT_EQ(import->needed, 1);
}

TEST_F(DwarfCplusplusTest, PointersToMembersTypeResultsParametersAndLocals) {
  kit::a_type* s = record_with_scope("S", 1);
  // The type of an `int S::*`: `type` is what the member is, and `class_of_which_a_member` is the
  // class it belongs to. The entry needs a reference to each of them.
  auto* member_pointer = kit::il_new<kit::a_type>();
  member_pointer->kind = kit::tk_ptr_to_member;
  member_pointer->size = 8;
  member_pointer->type = int_type();
  member_pointer->class_of_which_a_member = s;

  kit::a_routine* select = routine_at("_Z6selecti", routine_type(member_pointer, {int_type()}), 5);
  select->needed = true;
  // The same type is used as a result, a local and a parameter, to show that these three uses end
  // in one shared entry.
  kit::a_variable* choice = local(select, "choice", member_pointer, kit::sc_auto, 6);
  in_frame(choice, -8);
  kit::a_variable* fallback = parameter(select, "fallback", member_pointer, kit::sc_auto, 5);
  in_frame(fallback, 16);
  restart_unit();

  die_record* die = collect(select);
  ASSERT_NE(die, nullptr);
  // The result type is reached through the routine's own type slot.
  die_record* pointer_die = dwarf_attribute_reference(die, slot_type);
  ASSERT_NE(pointer_die, nullptr);
  EXPECT_EQ(pointer_die->tag, DW_TAG_ptr_to_member_type);
  EXPECT_EQ(pointer_die->parent, dwarf_unit_die);
  // The lookup fills in the pointer and leaves it null when the type has no entry, so it starts
  // out as null.
  die_record* class_die = nullptr;
  dwarf_find_type_pointer(&class_die, s, dwarf_qualifier_const, nullptr);
  EXPECT_EQ(dwarf_attribute_reference(pointer_die, slot_containing_type), class_die);
  EXPECT_TRUE(is_int(dwarf_attribute_reference(pointer_die, slot_type)));

  die_record* choice_die = child_named(die, "choice");
  die_record* fallback_die = child_named(die, "fallback");
  ASSERT_NE(choice_die, nullptr);
  ASSERT_NE(fallback_die, nullptr);
  // Entries are compared by address: a second entry for the same type, even with equal attributes,
  // would fail here.
  EXPECT_EQ(dwarf_attribute_reference(choice_die, slot_type), pointer_die);
  EXPECT_EQ(dwarf_attribute_reference(fallback_die, slot_type), pointer_die);
}

TEST_F(DwarfCplusplusTest, FriendDefinedInItsClassIsDeclaredAtUnitLevel) {
  kit::a_routine* peek = routine_at("_Z4peekv", routine_type(kit::void_type(), {}), 3);
  // The routine's function scope is not placed under a class, yet it is marked as defined inside
  // one. That combination is how a friend defined in its class looks in the IL.
  peek->inline_in_class_definition = true;
  // Unlike for a member, the entry that `collect` returns here already has the unit as its parent,
  // with no need to wait for the unit's end.
  die_record* die = collect(peek);
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(die->parent, dwarf_unit_die);
  EXPECT_TRUE(dwarf_has_attribute(die, slot_external));
  EXPECT_TRUE(dwarf_has_attribute(die, slot_declaration));
}

// A parameter of a class that a namespace declares brings that namespace among the unit's children.
TEST_F(DwarfCplusplusTest, ParameterOfANamespaceClassPlacesTheNamespace) {
  kit::a_type* box = record_with_scope("_ZN1N3BoxE", 2);
  box->unmangled_name_or_mangled_encoding = "Box";
  // The namespace and class entries are made by hand and the namespace is attached to nothing. A
  // unit parent later on can therefore only come from collecting the routine.
  die_record* space = dwarf_new_die(DW_TAG_namespace);
  die_record* box_die = dwarf_new_die(DW_TAG_structure_type);
  dwarf_append_child(&space, &box_die);
  // Registers the hand-made entry as the description of the class. The parameter then has to find
  // this one, which the last expectation checks by address.
  dwarf_pointer_type_set(box_die, box, dwarf_qualifier_const, nullptr);

  kit::a_routine* open = routine_at("_Z4openN1N3BoxE", routine_type(kit::void_type(), {box}), 5);
  in_frame(parameter(open, "b", box, kit::sc_auto, 5), 16);
  die_record* die = collect(open);
  ASSERT_NE(die, nullptr);
  // The parameter leads to the class and the class to its namespace, so it is the outer entry that
  // is placed under the unit.
  EXPECT_EQ(space->parent, dwarf_unit_die);
  die_record* b = child_named(die, "b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dwarf_attribute_reference(b, slot_type), box_die);
}

TEST_F(DwarfCplusplusTest, FileScopeKeepsALocalStaticForItsRoutineAndItsNonstaticVariables) {
  kit::a_routine* counter = routine_at("_Z7counterv", routine_type(int_type(), {}), 3);
  // The front end moved the routine's local static to the file scope's list.
  kit::a_scope* file_scope = kit::il_header().primary_scope;
  kit::a_variable* count = kit::builder::variable(file_scope, "_ZZ7countervE5count", int_type(), kit::sc_static);
  // The variable sits in the file scope's list, and this back link is what still ties it to its
  // routine. It decides that the entry goes under `counter` and not under the unit.
  count->parent_scope = counter->assoc_scope;
  count->decl_position = line(4);
  count->referenced = true;
  written(count, "_ZZ7countervE5count");

  // Made field by field, because it belongs in the file scope's separate list of nonstatic
  // variables. With no storage class and a zero initialiser it must come out as an external
  // definition, not as a declaration.
  kit::a_variable* shared = kit::il_new<kit::a_variable>();
  shared->name = "shared";
  shared->type = int_type();
  shared->storage_class = kit::sc_unspecified;
  shared->init_kind = kit::initk_zero;
  shared->decl_position = line(9);
  // A column is set on purpose, so that its absence from the entry below is a decision of the
  // collector and not just a lack of input.
  shared->decl_position.column = 5;
  shared->parent_scope = file_scope;
  file_scope->nonstatic_variables = shared;
  restart_unit();

  die_record* routine_die = collect(counter);
  // The file scope's variables are checked only after the unit has ended, with the routine's entry
  // already there to hold the local static.
  dwarf_unit_end();

  die_record* count_die = dwarf_variable_die_of(count);
  ASSERT_NE(count_die, nullptr);
  EXPECT_EQ(count_die->parent, routine_die);
  EXPECT_EQ(dwarf_attribute_value(count_die, slot_location), DW_OP_addr);
  EXPECT_EQ(dwarf_attribute_value(count_die, slot_decl_line), 4);

  die_record* shared_die = dwarf_variable_die_of(shared);
  ASSERT_NE(shared_die, nullptr);
  EXPECT_EQ(shared_die->parent, dwarf_unit_die);
  EXPECT_STREQ(dwarf_attribute_string(shared_die, slot_name), "shared");
  EXPECT_EQ(dwarf_attribute_value(shared_die, slot_location), DW_OP_addr);
  EXPECT_TRUE(dwarf_has_attribute(shared_die, slot_external));
  EXPECT_FALSE(dwarf_has_attribute(shared_die, slot_declaration));
  EXPECT_EQ(dwarf_attribute_value(shared_die, slot_decl_line), 9);
  EXPECT_FALSE(dwarf_has_attribute(shared_die, slot_decl_column));  // its file and line only
  EXPECT_EQ(shared_die->needed, 1);
}

// The object of a file-scope anonymous union is described by the area that holds it, without a name, a place or a
// separate definition; one whose area was never written is not described.
TEST_F(DwarfCplusplusTest, FileScopeAnonymousUnionObjectIsItsArea) {
  kit::a_scope* file_scope = kit::il_header().primary_scope;
  kit::a_type* either = record_with_scope("", 2);
  either->kind = kit::tk_union;
  // Both objects share the union type and the file scope and differ only in line, so what
  // separates them is how their areas are set up below.
  auto object = [&](uint32_t at) {
    kit::a_variable* v = kit::builder::variable(file_scope, nullptr, either, kit::sc_static);
    v->is_anonymous_parent_object = true;
    v->name_linkage = kit::nlk_internal;
    v->decl_position = line(at);
    return v;
  };
  // `held` has an area that is written out, while `dropped` is only assigned to one. That
  // difference alone decides which of them gets an entry.
  kit::a_variable* held = object(3);
  written(held, "_ZL7_anon_1");
  kit::a_variable* dropped = object(4);
  in_area(dropped, "_ZL7_anon_2");
  restart_unit();
  dwarf_unit_end();

  die_record* die = dwarf_variable_die_of(held);
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(die->parent, dwarf_unit_die);
  EXPECT_FALSE(dwarf_has_attribute(die, slot_name));
  EXPECT_FALSE(dwarf_has_attribute(die, slot_decl_line));
  EXPECT_EQ(dwarf_attribute_value(die, slot_location), DW_OP_addr);
  // The entry has no name of its own, but the symbol of the area is kept as its linkage name.
  EXPECT_STREQ(dwarf_attribute_string(die, slot_linkage_name), "_ZL7_anon_1");
  EXPECT_EQ(dwarf_attribute_reference(die, slot_type)->tag, DW_TAG_union_type);
  // A separate definition would be another child of the unit referring to this entry as its
  // specification, so each child is tried.
  for (die_record* child = dwarf_unit_die->first_child; child; child = child->next_sibling)
    EXPECT_NE(dwarf_attribute_reference(child, slot_specification), die);
  // The lookup gives null for a variable that was never described.
  EXPECT_EQ(dwarf_variable_die_of(dropped), nullptr);
}

TEST_F(DwarfCplusplusTest, MemberDefinitionRepeatsTheCoordinatesOfItsDeclaration) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to plain function pointers, which lets each row of the
    // table carry the one change it makes to the routine.
    void (*mark)(kit::a_routine*);
    bool has_line, has_file;
  };
  // The definition repeats line and file when it stands in the class, only the line when it stands
  // after the class, and neither for a specialisation or a member of a class template.
  const Case cases[] = {
      {"defined in its class", [](kit::a_routine*) {}, true, true},
      {"defined after its class", [](kit::a_routine* r) { r->defined_outside_of_parent = true; }, true, false},
      {"an explicit specialisation", [](kit::a_routine* r) { r->is_specialized = true; }, false, false},
      {"a member of a class template", [](kit::a_routine* r) { r->can_be_instantiated = true; }, false, false},
  };
  kit::a_type* s = record_with_scope("S", 1);
  uint32_t at = 10;
  for (const Case& c : cases) {
    // `at` is raised at the end of the loop and not here, because the expectations below compare
    // against the same line.
    kit::a_routine* member = routine_in(s->class_info->assoc_scope, "_ZN1S1mEv", "m", at);
    c.mark(member);
    die_record* definition = collect(member);
    die_record* declaration = dwarf_attribute_reference(definition, slot_specification);
    ASSERT_NE(declaration, nullptr) << c.what;
    // The declaration has its line in all four cases. Only what the definition repeats varies.
    EXPECT_EQ(dwarf_attribute_value(declaration, slot_decl_line), at) << c.what;
    EXPECT_EQ(dwarf_has_attribute(definition, slot_decl_line), c.has_line) << c.what;
    EXPECT_EQ(dwarf_has_attribute(definition, slot_decl_file), c.has_file) << c.what;
    // The value is read only where the attribute is expected, since in the other rows there is
    // nothing to compare.
    if (c.has_line) {
      EXPECT_EQ(dwarf_attribute_value(definition, slot_decl_line), at) << c.what;
    }
    ++at;
  }
}

TEST_F(DwarfCplusplusTest, OverridingDestructorNamesItsClassAndASupersededDefinitionIsNotExternal) {
  kit::a_type* s = record_with_scope("S", 1);
  kit::a_routine* destructor = routine_in(s->class_info->assoc_scope, "_ZN1SD1Ev", "~S", 4);
  destructor->special_kind = kit::sfk_destructor;
  destructor->type->routine->this_class = s;
  destructor->is_virtual = true;
  // Overriding a base's member is enough for the destructor to name its class, even though no
  // position of a written `virtual` is set here.
  destructor->overrides_base_member = true;
  // The storage class set below is extern, which would by itself speak for an external entry. This
  // mark has to win, as the last expectation checks.
  destructor->superseded_external = true;
  destructor->storage_class = kit::sc_extern;

  die_record* declaration = dwarf_attribute_reference(collect(destructor), slot_specification);
  ASSERT_NE(declaration, nullptr);
  die_record* class_die = nullptr;
  dwarf_find_type_pointer(&class_die, s, dwarf_qualifier_const, nullptr);
  EXPECT_EQ(dwarf_attribute_value(declaration, slot_virtuality), 1);
  EXPECT_FALSE(dwarf_has_attribute(declaration, slot_vtable_elem_location)) << "a destructor has no slot number";
  EXPECT_EQ(dwarf_attribute_reference(declaration, slot_containing_type), class_die);
  EXPECT_FALSE(dwarf_has_attribute(declaration, slot_external));
}

// A virtual destructor names its class only when it is written virtual there, is called through the table or
// overrides a base's.
TEST_F(DwarfCplusplusTest, VirtualDestructorNamesItsClassWhereItIsDeclaredVirtual) {
  // One counter numbers the classes and the destructors, 1 and 2 in the first round, 3 and 4 in
  // the second, so the two classes named S do not share a place.
  uint32_t at = 1;
  for (const bool written_virtual : {false, true}) {
    kit::a_type* s = record_with_scope("S", at++);
    kit::a_routine* destructor = routine_in(s->class_info->assoc_scope, "_ZN1SD1Ev", "~S", at++);
    destructor->special_kind = kit::sfk_destructor;
    destructor->type->routine->this_class = s;
    destructor->is_virtual = true;
    // A recorded position of the specifiers is the sign that `virtual` was written at this
    // declaration. `is_virtual` is set in both rounds and so does not tell them apart.
    if (written_virtual) destructor->specifiers_position = destructor->decl_position;
    die_record* declaration = dwarf_attribute_reference(collect(destructor), slot_specification);
    ASSERT_NE(declaration, nullptr);
    // The flag is itself the expected answer: without a written `virtual` the attribute has to be
    // missing.
    EXPECT_EQ(dwarf_has_attribute(declaration, slot_containing_type), written_virtual);
  }
}

TEST_F(DwarfCplusplusTest, ComdatRoutineWithAStorageClassEndsTheCompilation) {
  kit::a_routine* f = routine_at("_Z1fv", routine_type(kit::void_type(), {}), 3);
  f->use_comdat = true;
  f->storage_class = kit::sc_static;
  // The statement runs in a child process that is expected to die, so the state of the collection
  // in this process is not changed by it. The text is matched against what the child writes to its
  // error stream.
  EXPECT_DEATH(collect(f), "rout without defn in comdat");
}

// Builds a unit with a namespace routine, a member and a plain routine, writes it as assembly into
// memory and then checks the references of each written entry. A reference to an entry that is not
// written would lead nowhere.
TEST_F(DwarfCplusplusTest, WrittenUnitRefersOnlyToEntriesItWrites) {
  kit::a_namespace* space = file_scope_namespace("N", 1);
  kit::a_routine* in_space = routine_in(space->assoc_scope, "_ZN1N1fEv", "f", 8);
  space->assoc_scope->using_declarations = using_routine(in_space, 4);
  kit::a_type* s = record_with_scope("S", 12);
  kit::a_routine* member = routine_in(s->class_info->assoc_scope, "_ZN1S1mEv", "m", 14);
  member->type->routine->this_class = s;
  kit::a_variable* self = parameter(member, nullptr, kit::make_pointer_type(s), kit::sc_auto, 14);
  self->is_this_parameter = true;
  self->referenced = true;
  in_frame(self, 16);
  kit::a_routine* plain = routine_at("_Z5plainv", routine_type(kit::void_type(), {}), 30);
  restart_unit();
  // The routines are collected out of line order, with the namespace's routine last, so its import
  // is still waiting while the others are described.
  for (kit::a_routine* routine : {member, plain, in_space}) collect(routine);
  dwarf_unit_end();

  // Every routine has code in this unit.
  VOM_Routine_Ranges().append(".L_1.0", ".L_1.0", "", "");
  int number = 1;
  // The labels count up with the names: the member gets `.L_1.0` to `.L_1.EoE`, the plain routine
  // `.L_2.0` to `.L_2.EoE` and the namespace's routine `.L_3.0` to `.L_3.EoE`.
  for (const char* name : {"_ZN1S1mEv", "_Z5plainv", "_ZN1N1fEv"}) {
    const std::string label = ".L_" + std::to_string(number++);
    VOM_Routine_Ranges().append(name, label + ".0", label + ".EoE", "");
  }
  char* text = nullptr;
  size_t length = 0;
  // The stream writes into memory. `text` and `length` are reliable only after a flush or a close,
  // so the string is built after `fclose`.
  asm_output_file = open_memstream(&text, &length);
  VOM_Forget_Section();
  dwarf_write_sections(dwarf_get_unit_header());
  asm_flush();
  fclose(asm_output_file);
  // Cleared so that nothing later writes to the closed stream.
  asm_output_file = nullptr;
  const std::string assembly(text, length);
  // The buffer of a memory stream belongs to the caller, also after the stream is closed. The
  // string above holds its own copy.
  free(text);

  size_t routines = 0;
  // Goes over the entries by index and not through the tree, so entries that hang nowhere are seen
  // too. Those that are not written may refer to anything and are skipped.
  for (size_t i = 0; i < dwarf_die_count(); ++i) {
    const die_record* die = dwarf_die_at(i);
    if (!dwarf_die_is_written(die)) continue;
    // A start address tells a definition from a declaration, which has the same tag.
    if (die->tag == DW_TAG_subprogram && dwarf_has_attribute(die, slot_low_pc)) ++routines;
    for (int slot : {slot_type, slot_specification, slot_containing_type, slot_import, slot_sibling}) {
      const die_record* target = dwarf_attribute_reference(die, slot);
      if (target) {
        EXPECT_TRUE(dwarf_die_is_written(target)) << die->tag << " refers through slot " << slot;
      }
    }
  }
  // Guards against an empty success: if no entry had been written, the loop above would have found
  // nothing to object to.
  EXPECT_EQ(routines, 3u) << assembly;
  EXPECT_NE(assembly.find("DW_AT_specification"), std::string::npos);
}

TEST_F(DwarfCplusplusTest, InlinePartnerSharesTheDescriptionOfItsRoutine) {
  kit::a_routine* made = routine_at("_Z1gv", routine_type(kit::void_type(), {}), 3);
  kit::a_routine* partner = routine_at("_Z1gv.partner", routine_type(kit::void_type(), {}), 3);
  made->supplement = kit::il_new<kit::a_routine_supplement>();
  // The link goes from the routine to its partner only. Describing the first must therefore
  // register the entry for the second as well.
  made->supplement->inline_partner = partner;
  die_record* die = collect(made);
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(dwarf_routine_die_of(partner), die);
  EXPECT_EQ(collect(partner), die) << "the partner is not described again";
  // The partner has a name of its own, so a second description would show up as another routine
  // under the unit.
  EXPECT_EQ(child_names(dwarf_unit_die, DW_TAG_subprogram).size(), 1u);
}

TEST_F(DwarfCplusplusTest, FirstRoutineDeclaresTheFileScopeTemplateClasses) {
  kit::a_type* box = record_with_scope("Box<int>", 2);
  box->class_info->is_template_class = true;
  // The class is put into the file scope's type list, which is where it has to be found, as the
  // routine collected below does not mention it.
  kit::il_header().primary_scope->types = box;
  restart_unit();
  die_record* before = nullptr;
  dwarf_find_type_pointer(&before, box, dwarf_qualifier_const, nullptr);
  EXPECT_EQ(before, nullptr) << "a template instance waits for the unit's types to be declared";

  // The routine has nothing to do with the class. Being the first one collected is what causes the
  // waiting types to be declared.
  collect(routine_at("_Z1hv", routine_type(kit::void_type(), {}), 9));
  die_record* box_die = nullptr;
  dwarf_find_type_pointer(&box_die, box, dwarf_qualifier_const, nullptr);
  ASSERT_NE(box_die, nullptr);
  EXPECT_EQ(box_die->tag, DW_TAG_structure_type);
  // The class must be described in full, with its member, and not merely declared.
  EXPECT_EQ(child_names(box_die, DW_TAG_member), (std::vector<std::string>{"x"}));
}

}  // namespace

namespace {

using namespace kit::builder;

// The same C++ set-up for the tests on a routine's local variables: which of them get an entry,
// and what that entry says.
class DwarfCplusplusLocals : public dwarf_collection_fixture::DwarfCollectionTest {
 protected:
  void SetUp() override {
    DwarfCollectionTest::SetUp();
    kit::il_header().source_language = kit::sl_Cplusplus;
  }
  // Gives the entries themselves in sibling order. Variables without a name cannot be looked up by
  // name, so a test has to pick them out by position.
  static std::vector<die_record*> variables_of(const die_record* parent) {
    std::vector<die_record*> found;
    for (die_record* child = parent->first_child; child; child = child->next_sibling)
      if (child->tag == DW_TAG_variable) found.push_back(child);
    return found;
  }
};

// An object of a class template's instance that is only mentioned, not used, is left out. The object of an anonymous
// union is described without a name or a place, which its members have; a static one is also the DIE of its members.
TEST_F(DwarfCplusplusLocals, TemplateInstancesOnlyWhenUsedAndAnonymousUnionsWithoutNames) {
  kit::a_type* box = record_with_scope("Box<int>", 2);
  box->class_info->is_template_class = true;
  kit::a_type* either = record_with_scope("", 3);
  either->kind = kit::tk_union;

  kit::a_routine* f = routine_at("_Z1fv", routine_type(kit::void_type(), {}), 5);
  kit::a_variable* unused = local(f, "unused", box, kit::sc_auto, 6);
  unused->needed = false;  // named under sizeof only
  kit::a_variable* used = local(f, "used", box, kit::sc_auto, 7);
  // Of the three objects without a name, this one and the static below are marked as the objects
  // of anonymous unions. The mark is what earns them an entry.
  kit::a_variable* parts = local(f, nullptr, either, kit::sc_auto, 8);
  parts->is_anonymous_parent_object = true;
  // A column is given so that the test can see it kept, while the line is left out.
  parts->decl_position.column = 9;
  kit::a_variable* shared = local(f, nullptr, either, kit::sc_static, 9);
  shared->is_anonymous_parent_object = true;
  // An ordinary variable without a name and without the mark. It has a place in the frame like the
  // others but must not be described.
  kit::a_variable* nameless = local(f, nullptr, int_type(), kit::sc_auto, 10);
  in_frame(unused, -8);
  in_frame(used, -16);
  in_frame(parts, -24);
  written(shared, "_ZZ1fvE1shared");
  in_frame(nameless, -32);
  restart_unit();

  die_record* die = collect(f);
  ASSERT_NE(die, nullptr);
  // Five variables go in and three come out, in the order of their declaration: `used`, the
  // automatic union object and the static one.
  EXPECT_EQ(child_names(die, DW_TAG_variable), (std::vector<std::string>{"used", "", ""}));
  const std::vector<die_record*> variables = variables_of(die);
  ASSERT_EQ(variables.size(), 3u);
  die_record* automatic = variables[1];
  EXPECT_FALSE(dwarf_has_attribute(automatic, slot_name));
  EXPECT_FALSE(dwarf_has_attribute(automatic, slot_decl_line));
  EXPECT_EQ(dwarf_attribute_value(automatic, slot_decl_column), 9);
  EXPECT_EQ(dwarf_attribute_value(automatic, slot_location), DW_OP_fbreg);
  // The location is relative to the frame base, and its operand is the very offset given to
  // `in_frame` above.
  EXPECT_EQ(automatic->location_operand, -24);
  EXPECT_NE(dwarf_attribute_reference(automatic, slot_type), nullptr);
  // The static union object is found through the lookup for members, the automatic one below
  // through the lookup for variables.
  EXPECT_EQ(dwarf_member_die_of(shared), variables[2]);
  EXPECT_EQ(dwarf_attribute_value(variables[2], slot_location), DW_OP_addr);
  EXPECT_EQ(dwarf_variable_die_of(parts), automatic);
}

// An extern that another routine names is kept in the variable map and located at its address; the first attribute
// being `artificial`, or membership of a class, makes a variable artificial, a later `artificial` does not.
TEST_F(DwarfCplusplusLocals, NonLocallyReferencedExternsHaveAnAddressAndTheFirstAttributeMarksArtificial) {
  kit::a_routine* f = routine_at("_Z1fv", routine_type(kit::void_type(), {}), 5);
  kit::a_variable* shared = local(f, "shared", int_type(), kit::sc_extern, 6);
  // This flag is the one difference between the two externs: `shared` gets an address and a place
  // in the variable map, while `plain` stays an external declaration.
  shared->referenced_non_locally = true;
  kit::a_variable* plain = local(f, "plain", int_type(), kit::sc_extern, 7);
  // Takes the successor as its second argument, so nested calls give the attributes in written
  // order, the outermost first.
  auto attribute = [](const char* name, kit::an_attribute* next) {
    auto* entry = kit::il_new<kit::an_attribute>();
    entry->kind = kit::atk_gnu;
    entry->name = name;
    entry->next = next;
    return entry;
  };
  kit::a_variable* made = local(f, "made", int_type(), kit::sc_auto, 8);
  // Both variables carry the same two attributes in opposite order, so a search through the whole
  // list would mark both of them.
  made->attributes = attribute("artificial", attribute("used", nullptr));
  kit::a_variable* later = local(f, "later", int_type(), kit::sc_auto, 9);
  later->attributes = attribute("used", attribute("artificial", nullptr));
  in_frame(made, -8);
  in_frame(later, -16);
  restart_unit();

  die_record* die = collect(f);
  ASSERT_NE(die, nullptr);
  die_record* shared_die = child_named(die, "shared");
  ASSERT_NE(shared_die, nullptr);
  EXPECT_EQ(dwarf_variable_die_of(shared), shared_die);
  EXPECT_EQ(dwarf_attribute_value(shared_die, slot_location), DW_OP_addr);
  EXPECT_FALSE(dwarf_has_attribute(shared_die, slot_external));
  EXPECT_FALSE(dwarf_has_attribute(shared_die, slot_declaration));
  die_record* plain_die = child_named(die, "plain");
  ASSERT_NE(plain_die, nullptr);
  // The entry exists, as found by name just above, but the map does not know it. An entry for such
  // an extern can be reached only through its parent.
  EXPECT_EQ(dwarf_variable_die_of(plain), nullptr);
  EXPECT_TRUE(dwarf_has_attribute(plain_die, slot_external));
  EXPECT_TRUE(dwarf_has_attribute(plain_die, slot_declaration));
  EXPECT_TRUE(dwarf_has_attribute(child_named(die, "made"), slot_artificial));
  EXPECT_FALSE(dwarf_has_attribute(child_named(die, "later"), slot_artificial));
}

}  // namespace
