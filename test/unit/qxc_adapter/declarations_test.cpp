// Types, variables, routines and static initialisers as the adapter leaves them in the IL.

#include "kit/macros.h"
#include "parse_fixture.h"

namespace {

using namespace kit;

using Declarations = ParseTest;

// The offsets follow the layout of a 64-bit target with 4-byte ints and 8-byte longs, doubles and
// pointers. A bit field's position is split into a byte offset and the bits left over within that
// byte.
TEST_F(Declarations, RecordLayoutIsClangs) {
  ASSERT_TRUE(parse(R"(
    struct s { char c; int i : 3; int j : 5; unsigned u : 20; short h; double d; struct s *next; };
    struct s value;
    union u { char c[3]; long l; } either;
  )"));
  a_type* s = type_named("s");
  ASSERT_EQ(s->kind, tk_struct);
  // The last member ends at 24 + 8 = 32, already a multiple of the alignment of 8, so no padding
  // follows it.
  EXPECT_EQ(s->size, 32u);
  EXPECT_EQ(s->alignment, 8u);
  struct Expected {
    const char* name;
    uint64_t offset;
    // As an example, j comes after the 8 bits of c and the 3 of i, at bit 11, which is byte 1 with
    // 3 bits over. Adding the 20 bits of u at bit 16 would reach 36, past the int's 32, so u moves
    // to byte 4. It ends within byte 6, and h goes to the next even offset that is free, 8.
    uint8_t bit_offset, bit_size;
    bool is_bit_field, is_signed;
  };
  // u does not fit in the int that holds i and j, and starts the next.
  const Expected expected[] = {
      {"c", 0, 0, 0, false, false},  {"i", 1, 0, 3, true, true},  {"j", 1, 3, 5, true, true},
      {"u", 4, 0, 20, true, false},  {"h", 8, 0, 0, false, false}, {"d", 16, 0, 0, false, false},
      {"next", 24, 0, 0, false, false},
  };
  // The list is linked in declaration order, so walking it beside the expected rows checks the
  // order of the members too.
  a_field* field = s->class_info->field_list;
  for (const Expected& want : expected) {
    ASSERT_NE(field, nullptr) << want.name;
    EXPECT_STREQ(field->name, want.name);
    EXPECT_EQ(field->offset, want.offset) << want.name;
    EXPECT_EQ(field->offset_bit_remainder, want.bit_offset) << want.name;
    EXPECT_EQ(field->is_bit_field, want.is_bit_field) << want.name;
    // Width and signedness are compared for bit fields only; in the other rows those columns are
    // just filled in.
    if (want.is_bit_field) {
      EXPECT_EQ(field->bit_size, want.bit_size) << want.name;
      EXPECT_EQ(field->is_signed_bit_field, want.is_signed) << want.name;
    }
    field = field->next;
  }
  // The walk has to end exactly after the seventh member, so an extra field at the end fails here.
  EXPECT_EQ(field, nullptr);
  // Six steps lead from c to the seventh member, next.
  a_type* pointer = skip_typedefs(s->class_info->field_list->next->next->next->next->next->next->type);
  ASSERT_EQ(pointer->kind, tk_pointer);
  EXPECT_EQ(pointer->type, s) << "a record that points to itself is one type";

  a_type* u = type_named("u");
  EXPECT_EQ(u->kind, tk_union);
  // The long decides the size: its 8 bytes cover the 3 of the array.
  EXPECT_EQ(u->size, 8u);
  EXPECT_EQ(variable("either")->type, u);
}

// A typedef name and a set of qualifiers each become a typeref node over the type they apply to,
// so a declared type is a chain that ends in the underlying type.
TEST_F(Declarations, TypedefsAndQualifiersAreTyperefs) {
  ASSERT_TRUE(parse(R"(
    typedef unsigned long size;
    const volatile size limit = 3;
    typedef short __attribute__((may_alias)) any_short;
    any_short *view;

    int table[4][5];
    extern int open[];
    enum colour { red, green = 5 } paint = green;
  )"));
  // The chain for limit is a typeref with the qualifiers, then one named size, then unsigned long.
  // The last is compared by address, so an equal copy of the type would not do.
  a_type* limit = variable("limit")->type;
  ASSERT_EQ(limit->kind, tk_typeref);
  EXPECT_EQ(limit->qualifiers, tq_const | tq_volatile);
  ASSERT_EQ(limit->type->kind, tk_typeref);
  EXPECT_STREQ(limit->type->name, "size");
  EXPECT_EQ(limit->type->type, integer_type_of_kind(ik_unsigned_long)) << "the kit's own arithmetic types";
  EXPECT_FALSE(limit->type->may_alias);
  // Only the pointer's own typedefs are skipped. The flag sits on the typeref any_short that it
  // points to, and skipping that as well would lose it.
  EXPECT_TRUE(skip_typedefs(variable("view")->type)->type->may_alias);

  a_type* table = variable("table")->type;
  ASSERT_EQ(table->kind, tk_array);
  // 4 rows of 5 ints of 4 bytes make 80 bytes. The outer array has the 4, and its element type is
  // the array of 5.
  EXPECT_EQ(table->size, 80u);
  EXPECT_EQ(table->array.number_of_elements, 4u);
  EXPECT_EQ(table->type->array.number_of_elements, 5u);
  EXPECT_TRUE(skip_typedefs(variable("open")->type)->array.bound_unknown);

  a_type* colour = variable("paint")->type;
  EXPECT_TRUE(colour->integer.is_enum);
  a_constant* enumerators = colour->integer.enum_info->constant_list;
  ASSERT_NE(enumerators, nullptr);
  // The enumerators are linked in the order written: red is first with value 0, and green is next
  // with the 5 given to it.
  EXPECT_STREQ(enumerators->next->name, "green");
  EXPECT_EQ(enumerators->next->integer.value, 5u);
}

// Covers definitions, declarations, an alias, a static local and an inline function, since each is
// told apart by a different mix of storage class, linkage and initialisation.
TEST_F(Declarations, StorageAndLinkage) {
  ASSERT_TRUE(parse(R"(
    int tentative;
    int defined = 1;
    static int hidden;
    extern int other_name __attribute__((alias("hidden")));
    extern int elsewhere;
    int elsewhere_used(void) { return elsewhere; }
    static int helper(int x) { static int calls; return x + calls++; }
    inline int inline_only(void) { return 2; }
    int declared_only(int);
  )"));
  struct Expected {
    const char* name;
    a_storage_class storage;
    an_init_kind init;
    a_name_linkage_kind linkage;
  };
  // A tentative definition differs from elsewhere, which is only declared, by its storage class
  // alone: neither has an initialiser and both have external linkage.
  const Expected expected[] = {{"tentative", sc_unspecified, initk_none, nlk_external},
                               {"defined", sc_unspecified, initk_static, nlk_external},
                               {"hidden", sc_static, initk_none, nlk_internal},
                               {"elsewhere", sc_extern, initk_none, nlk_external}};
  for (const Expected& want : expected) {
    a_variable* v = variable(want.name);
    ASSERT_NE(v, nullptr) << want.name;
    EXPECT_EQ(v->storage_class, want.storage) << want.name;
    EXPECT_EQ(v->init_kind, want.init) << want.name;
    EXPECT_EQ(v->name_linkage, want.linkage) << want.name;
  }
  // The alias is resolved to the variable itself, not kept as a name, and its target may be
  // static.
  EXPECT_EQ(variable("other_name")->aliased_variable, variable("hidden"));
  a_routine* helper = routine("helper");
  EXPECT_EQ(helper->storage_class, sc_static);
  EXPECT_TRUE(helper->defined);
  ASSERT_NE(helper->parameters, nullptr);
  EXPECT_STREQ(helper->parameters->name, "x");
  EXPECT_TRUE(helper->parameters->is_parameter);
  // A static local belongs to its routine's scope, so it is looked up there. It keeps static
  // storage but has no linkage, as C has it for block-scope names without extern.
  a_variable* calls = variable("calls", helper->assoc_scope);
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls->storage_class, sc_static);
  EXPECT_TRUE(calls->is_local_to_function);
  EXPECT_EQ(calls->name_linkage, nlk_none);

  EXPECT_EQ(routine("inline_only")->storage_class, sc_static) << "an inline definition is kept as a local one";
  EXPECT_FALSE(routine("declared_only")->defined);
  // The three routines with bodies are elsewhere_used, helper and inline_only; with the file scope
  // that makes 4. declared_only has no body and adds none.
  EXPECT_EQ(kit::il_header().region_count, 4) << "the file scope's region and one a defined routine";
  // A scope's number is its index in the table of regions, and the entry must lead back to the
  // same scope.
  EXPECT_EQ(kit::il_header().region_scopes[helper->assoc_scope->number], helper->assoc_scope);
}

// How each attribute of a routine was written: the back end reads the GNU ones by name.
TEST_F(Declarations, AttributesKeepHowTheyWereWritten) {
  // The double-bracket form belongs to C23, hence the language option. The kind follows the
  // namespace and not the brackets: gnu::leaf counts as a GNU attribute just as the __attribute__
  // form does, while the standard deprecated does not.
  ASSERT_TRUE(parse(R"(
    int twice(int) __attribute__((const));
    [[gnu::leaf]] int leaf(int);
    [[deprecated]] int old(int);
  )", ".c", {"-std=c2x"}));
  const struct {
    const char* routine;
    const char* attribute;
    an_attribute_kind kind;
  } expected[] = {{"twice", "const", atk_gnu}, {"leaf", "leaf", atk_gnu}, {"old", "deprecated", atk_other}};
  for (const auto& want : expected) {
    const an_attribute* attribute = routine(want.routine)->attributes;
    ASSERT_NE(attribute, nullptr) << want.routine;
    EXPECT_STREQ(attribute->name, want.attribute);
    EXPECT_EQ(attribute->kind, want.kind) << want.routine;
  }
}

// The elements of an aggregate constant, in order.
std::vector<a_constant*> elements(const a_constant* aggregate) {
  std::vector<a_constant*> list;
  // An aggregate without elements has a null first constant and gives an empty list.
  for (a_constant* element = aggregate->first_constant; element; element = element->next) list.push_back(element);
  return list;
}

// An initialiser keeps its values in order, with repeats folded together and trailing zeros left
// out, so the number of elements can be far below that of the array.
TEST_F(Declarations, StaticInitialisersAreFlattened) {
  ASSERT_TRUE(parse(R"(
    int x;
    struct pair { char c; int i; } p = {1, 2};
    int zeros[100] = {7};
    int runs[8] = {1, 1, 1, 1, 2, 0, 0, 0};
    union u { int i; float f; } second = {.f = 1.0f};
    int *address = &x + 2;
    char *text = "hi";
    char name[6] = "ab";
    double d = 1.5;
    struct pair all_zero = {0};
  )"));
  a_constant* pair = variable("p")->initializer;
  ASSERT_EQ(pair->kind, ck_aggregate);
  auto members = elements(pair);
  // The padding between the char and the int is not an element.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0]->integer.value, 1u);
  EXPECT_EQ(members[1]->integer.value, 2u);

  auto zeros = elements(variable("zeros")->initializer);
  ASSERT_EQ(zeros.size(), 1u) << "the zeros after the last element are left to the filling";
  EXPECT_EQ(zeros[0]->integer.value, 7u);

  auto runs = elements(variable("runs")->initializer);
  // The eight ints become two entries: a repeat of 1 with count 4, and the single 2. The three
  // zeros at the end are dropped.
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(runs[0]->kind, ck_init_repeat);
  EXPECT_EQ(runs[0]->count, 4u);
  EXPECT_EQ(runs[0]->first_constant->integer.value, 1u);
  EXPECT_EQ(runs[1]->integer.value, 2u);

  auto second = elements(variable("second")->initializer);
  ASSERT_EQ(second.size(), 2u) << "the designator and the member's value";
  ASSERT_EQ(second[0]->kind, ck_designator);
  EXPECT_STREQ(second[0]->field->name, "f");
  // The designator points at the value that also follows it in the list, so the value is one node
  // reached in two ways and not a copy.
  EXPECT_EQ(second[0]->first_constant, second[1]);
  // The bits of 1.0f in IEEE single precision, held in the low part.
  EXPECT_EQ(second[1]->float_value.low, 0x3f800000u);

  a_constant* address = variable("address")->initializer;
  ASSERT_EQ(address->kind, ck_address);
  EXPECT_EQ(address->address.kind, abk_variable);
  EXPECT_EQ(address->address.variable, variable("x"));
  // The offset is in bytes: 2 elements of 4 bytes each.
  EXPECT_EQ(address->address.offset, 8);

  a_constant* text = variable("text")->initializer;
  ASSERT_EQ(text->kind, ck_address);
  // A pointer initialised with a literal holds the address of a string constant, while the array
  // name further down holds the string itself.
  ASSERT_EQ(text->address.kind, abk_constant);
  EXPECT_EQ(text->address.constant->kind, ck_string);
  EXPECT_EQ(text->address.constant->string.length, 3u);
  // The length counts the terminating zero, and both strings are built with an explicit length so
  // that this zero is compared too.
  EXPECT_EQ(std::string(text->address.constant->string.value, 3), std::string("hi\0", 3));

  a_constant* name = variable("name")->initializer;
  ASSERT_EQ(name->kind, ck_string);
  EXPECT_EQ(name->string.length, 3u) << "the array's zero filling follows";

  EXPECT_EQ(variable("d")->initializer->float_value.low, 0x3ff8000000000000u);
  // With every member zero nothing is left to list, and the aggregate is empty.
  EXPECT_EQ(variable("all_zero")->initializer->first_constant, nullptr);
}

TEST_F(Declarations, CplusplusIsRefused) {
  // Capturing has to start before the parse, because the message is read back from the standard
  // error stream.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse("int f() { return 0; }", ".cpp"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("C only"), std::string::npos);
}

// A construct that the IL has no form for must make the parse fail with a message that says which
// one it is, not be translated into something else.
TEST_F(Declarations, WhatTheIlCannotHoldIsReported) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"typedef int four __attribute__((vector_size(16)));\nfour x;",
       ":1:13: error: the vector type '__attribute__((__vector_size__(4 * sizeof(int)))) int' is not one of the "
       "processor's vector types"},
      {"extern int b __attribute__((alias(\"nothing\")));", "must name a variable of this unit"},
      {"_Bool b; void f(void) { b++; }", "incrementing or decrementing a _Bool is not supported"},
      {"_Bool b; void f(int x) { b |= x; }", "a compound assignment to a _Bool is not supported"},
      {"struct P { int x, y; }; struct Q { struct P in; };\n"
       "int f(struct P p) { struct Q q = {.in = p, .in.x = 1}; return q.in.y; }",
       "DesignatedInitUpdateExpr is not supported"},
      {"int f(__int128 a) { switch (a) { case 1: return 2; } return 0; }", "a switch on a 128-bit integer"},
      {"struct s { int b : 5; } g; __int128 x; void f(void) { g.b += x; }", "of a 128-bit value to a bit field"},
      {"double f(unsigned __int128 a) { return a; }", "converting a 128-bit integer from or to anything but"},
  };
  for (const auto& refused : cases) {
    // Each source gets a capture of its own, so a message from an earlier one cannot satisfy a
    // later check.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parse(refused.source)) << refused.source;
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(refused.message), std::string::npos) << messages;
  }
}

// The table shows the macros as they stand at the end of the unit, whether they come from the
// source, the command line or the compiler itself.
TEST_F(Declarations, MacrosReachTheKitsTable) {
  ASSERT_TRUE(parse("#define TWICE(x, ...) ((x) * 2)\n#define GONE 1\n#undef GONE\nint v = TWICE(3);\n", ".c",
                    {"-DFROM_COMMAND_LINE=7"}));
  const a_macro* twice = find_macro("TWICE");
  ASSERT_NE(twice, nullptr);
  // The parameter list is stored as one string without the space that the source has after the
  // comma, while the body keeps its spacing.
  EXPECT_STREQ(twice->parameters, "(x,...)");
  EXPECT_STREQ(twice->body, "((x) * 2)");
  // A macro defined in the source has a position, which a zero sequence number would deny.
  EXPECT_NE(twice->position.seq, 0u);
  EXPECT_FALSE(twice->is_predefined);
  EXPECT_EQ(find_macro("GONE"), nullptr) << "undefined again";
  const a_macro* command_line = find_macro("FROM_COMMAND_LINE");
  ASSERT_NE(command_line, nullptr);
  EXPECT_STREQ(command_line->body, "7");
  ASSERT_NE(find_macro("__ORX__"), nullptr);
  EXPECT_TRUE(find_macro("__ORX__")->is_predefined);
  // The expansion ((3) * 2) reaches the initialiser already folded to 6.
  EXPECT_EQ(variable("v")->initializer->integer.value, 6u);
}

}  // namespace
