// The DIEs of types, records, enumerations and namespaces, and the names of template instances, read back from the
// store as the output would write them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwarf/die_store.h"
#include "dwarf/namespaces.h"
#include "dwarf/template_names.h"
#include "dwarf/type_dies.h"
#include "kit/builder.h"
#include "kit/operations.h"
#include "source_info/position.h"

using namespace kit;
namespace build = kit::builder;

namespace {

// Fixture that gives each test a fresh front end, an open DIE store and one compile unit DIE,
// which is both the unit's DIE and the current scope. Much of the state under test is global: the
// language in the IL header, the scope DIE and the two flags that say which phase the unit is in.
// A test that changes the scope DIE for a while has to set it back to the unit before it describes
// further types at unit level.
class DwarfTypesTest : public testing::Test {
 protected:
  void SetUp() override {
    start_front_end();
    begin_translation_unit();
    // The store has to be open before the first dwarf_new_die below. The namespace lists and the
    // template names are kept apart from it and are cleared by their own calls, so that no entry
    // from an earlier test can be found again.
    dwarf_store_open();
    dwarf_clear_namespace_lists();
    dwarf_clear_template_names();
    // Both phase flags start off, so a test begins as if the walk over the unit's types had not
    // yet started. Tests that need the later behaviour set them by hand.
    dwarf_unit_types_started = dwarf_placing_nested_types = false;
    unit = dwarf_new_die(DW_TAG_compile_unit);
    dwarf_unit_die = dwarf_scope_die = unit;
    file = add_source_file("t.c", "/src/t.c", false);
    first_seq = add_source_lines(file, 1, 100);
  }
  // The language is set in the IL header, outside the fixture, so it is put back to C for the
  // tests that never call cplusplus().
  void TearDown() override {
    il_header().source_language = sl_c;
    dwarf_store_release();
  }

  void cplusplus() { il_header().source_language = sl_Cplusplus; }
  a_source_position line(uint32_t number) { return {first_seq + number - 1, 0}; }

  // The DIE that a variable of the type would refer to.
  die_record* type_of(const a_type* type) {
    // Each call makes a new variable DIE, even when the type already has its own, so a test that
    // counts DIEs must allow one for every type_of. The variable has no location and is not hung
    // under any parent.
    die_record* variable = dwarf_new_die(DW_TAG_variable);
    dwarf_type_decl(&variable, type);
    return dwarf_attribute_reference(variable, slot_type);
  }

  // Copies the sibling chain into a vector, in order. The result is a snapshot: it does not follow
  // later insertions, so a test calls this again after it changes the tree.
  static std::vector<die_record*> children(const die_record* parent) {
    std::vector<die_record*> list;
    for (die_record* child = parent->first_child; child; child = child->next_sibling) list.push_back(child);
    return list;
  }
  static std::vector<uint16_t> tags(const std::vector<die_record*>& dies) {
    std::vector<uint16_t> list;
    list.reserve(dies.size());
    for (const die_record* die : dies) list.push_back(die->tag);
    return list;
  }
  static int64_t value(const die_record* die, int slot) { return dwarf_attribute_value(die, slot); }
  static std::string name(const die_record* die) { return dwarf_attribute_string(die, slot_name); }

  a_type* int_type() { return integer_type_of_kind(ik_int); }
  // The arguments <int, value> of a template instance.
  a_template_arg* int_and_value_arguments(uint64_t value) {
    // Chains the type argument before the value argument and returns the head, the order in which
    // the arguments are spelled: a value of 5 on Pair gives "Pair<int, 5>".
    a_template_arg* type_arg = il_new<a_template_arg>();
    type_arg->kind = tak_type, type_arg->type = int_type();
    a_template_arg* value_arg = il_new<a_template_arg>();
    value_arg->kind = tak_nontype, value_arg->constant = il_new<a_constant>();
    a_constant* constant = value_arg->constant;
    constant->kind = ck_integer, constant->type = int_type(), constant->integer.value = value;
    type_arg->next = value_arg;
    return type_arg;
  }

  // Box<int>, an instance of a template whose prototype is complete, with a class scope of its own.
  a_type* box_instance() {
    a_template* templ = il_new<a_template>();
    // The prototype is a record separate from the instance. Its is_incomplete flag is what a test
    // sets to act as if the template were still being defined.
    templ->prototype = build::struct_type("Box", {});
    a_type* box = build::struct_type("Box", {{"item", int_type()}});
    box->class_info->is_template_class = true;
    box->class_info->assoc_template = templ;
    // The scope starts without types; a test hangs its typedefs on box_scope->types. The scope and
    // the class refer to each other, and both links are set here.
    a_scope* box_scope = il_new<a_scope>();
    box_scope->kind = sck_class, box_scope->assoc_class = box;
    box->class_info->assoc_scope = box_scope;
    return box;
  }

  die_record* unit = nullptr;
  a_source_file* file = nullptr;
  uint32_t first_seq = 0;
};

TEST_F(DwarfTypesTest, ArraysOfDifferentShapesGetTheirOwnDies) {
  struct Shape {
    std::vector<uint64_t> dimensions;
    std::vector<int64_t> upper_bounds;
  };
  // The first two shapes both hold 12 elements, so a DIE reused on element count or total size
  // alone would give the second the bounds of the first. Each upper bound is the dimension less
  // one, outermost first.
  const std::vector<Shape> shapes = {{{3, 4}, {2, 3}}, {{4, 3}, {3, 2}}, {{2, 104}, {1, 103}}, {{1214}, {1213}}};
  std::vector<die_record*> arrays;
  for (const Shape& shape : shapes) {
    a_type* type = int_type();
    // The type is built from the inside out, hence the reverse walk: for {3, 4} the array of 4
    // ints comes first and then the array of 3 of those.
    for (auto it = shape.dimensions.rbegin(); it != shape.dimensions.rend(); ++it) type = build::array_type(type, *it);
    die_record* array = type_of(type);
    ASSERT_EQ(array->tag, DW_TAG_array_type);
    std::vector<int64_t> bounds;
    // Nested arrays are flattened into one array DIE with a subrange for each dimension, so the
    // bounds are read from its children and the DIE's own type is the element type int, not an
    // inner array.
    for (die_record* subrange : children(array)) bounds.push_back(value(subrange, slot_upper_bound));
    EXPECT_EQ(bounds, shape.upper_bounds);
    EXPECT_EQ(name(dwarf_attribute_reference(array, slot_type)), "int");
    EXPECT_EQ(type_of(type), array) << "the same shape reuses its DIE";
    for (die_record* other : arrays) EXPECT_NE(other, array);
    arrays.push_back(array);
  }
}

TEST_F(DwarfTypesTest, ArrayBoundsOfUnknownAndEmptyArrays) {
  a_type* unknown = build::array_type(int_type(), 0);
  unknown->array.bound_unknown = true;
  // The referrer matters here: the same kind of array is described differently for a member and
  // for a variable, so this DIE is made by hand instead of through type_of.
  die_record* member = dwarf_new_die(DW_TAG_member);
  dwarf_type_decl(&member, unknown);
  die_record* subrange = dwarf_attribute_reference(member, slot_type)->first_child;
  EXPECT_FALSE(dwarf_has_attribute(subrange, slot_upper_bound));
  EXPECT_TRUE(dwarf_has_attribute(subrange, slot_type)) << "a member's flexible array keeps its index type";

  a_type* empty = build::array_type(int_type(), 0);
  die_record* global = dwarf_new_die(DW_TAG_variable);
  // The location is what sets this variable apart from the one type_of makes. With it, an empty
  // array gets an upper bound of 0; without it, as for the local below, the subrange has no upper
  // bound at all.
  dwarf_put_value(&global, slot_location, DW_OP_addr);
  dwarf_type_decl(&global, empty);
  EXPECT_EQ(value(dwarf_attribute_reference(global, slot_type)->first_child, slot_upper_bound), 0);
  die_record* local = type_of(build::array_type(int_type(), 0));
  EXPECT_FALSE(dwarf_has_attribute(local->first_child, slot_upper_bound));

  // 5000000000 elements give the bound 4999999999, which is above 4294967295, the largest value 32
  // bits can hold. A bound cut to 32 bits would fail here.
  a_type* huge = build::array_type(integer_type_of_kind(ik_char), 5000000000ull);
  EXPECT_EQ(value(type_of(huge)->first_child, slot_upper_bound), 4999999999) << "a bound past 32 bits is kept";
}

TEST_F(DwarfTypesTest, PointersAreSharedAndMadeOnlyForAReferrer) {
  a_type* pointer = make_pointer_type(int_type());
  die_record* first = type_of(pointer);
  EXPECT_EQ(first->tag, DW_TAG_pointer_type);
  EXPECT_EQ(value(first, slot_byte_size), 8);
  EXPECT_EQ(type_of(pointer), first);

  // With no DIE to receive the reference nothing may be made, neither the pointer nor its target.
  // long is used because nothing earlier in this test has described it, so a stray DIE for either
  // would show in the count.
  const size_t before = dwarf_die_count();
  dwarf_type_decl(nullptr, make_pointer_type(integer_type_of_kind(ik_long)));
  EXPECT_EQ(dwarf_die_count(), before);
  EXPECT_EQ(dwarf_last_type_die, nullptr);

  // The two routine types agree in their result and in the number of parameters and differ only in
  // what the parameter points to. Sharing has to compare that deeply, or a pointer to one would be
  // described as a pointer to the other.
  a_type* takes_char = build::routine_type(void_type(), {make_pointer_type(integer_type_of_kind(ik_char))});
  a_type* takes_double = build::routine_type(void_type(), {make_pointer_type(float_type_of_kind(fk_double))});
  die_record* to_char = type_of(make_pointer_type(takes_char));
  die_record* to_double = type_of(make_pointer_type(takes_double));
  EXPECT_NE(to_char, to_double);
  die_record* routine = dwarf_attribute_reference(to_double, slot_type);
  ASSERT_EQ(routine->tag, DW_TAG_subroutine_type);
  EXPECT_TRUE(dwarf_has_attribute(routine, slot_prototyped));
  EXPECT_FALSE(dwarf_has_attribute(routine, slot_type)) << "a void result has no type";
  ASSERT_EQ(tags(children(routine)), std::vector<uint16_t>{DW_TAG_formal_parameter});
  // Two steps lead to the name: the parameter's type is the pointer, and the pointer's type is
  // double.
  EXPECT_EQ(name(dwarf_attribute_reference(dwarf_attribute_reference(routine->first_child, slot_type), slot_type)),
            "double");
}

TEST_F(DwarfTypesTest, QualifiersAndTypedefs) {
  // One qualified type becomes a chain of DIEs, volatile outside const outside int. The order is
  // fixed by the test, so a reader of the chain can rely on volatile coming first.
  a_type* cv = build::qualified_type(int_type(), tq_const | tq_volatile);
  die_record* outer = type_of(cv);
  ASSERT_EQ(outer->tag, DW_TAG_volatile_type);
  die_record* inner = dwarf_attribute_reference(outer, slot_type);
  ASSERT_EQ(inner->tag, DW_TAG_const_type);
  EXPECT_EQ(name(dwarf_attribute_reference(inner, slot_type)), "int");
  // Asking for the type again must find the whole chain. The count grows by one only because
  // type_of makes its own variable.
  const size_t count = dwarf_die_count();
  EXPECT_EQ(type_of(cv), outer);
  EXPECT_EQ(dwarf_die_count(), count + 1) << "only the referring variable is new";

  a_type* size = build::typedef_type("size", integer_type_of_kind(ik_unsigned_long));
  size->decl_position = line(7);
  die_record* typedef_die = type_of(size);
  EXPECT_EQ(typedef_die->tag, DW_TAG_typedef);
  EXPECT_EQ(name(typedef_die), "size");
  EXPECT_EQ(value(typedef_die, slot_decl_line), 7);
  EXPECT_EQ(value(typedef_die, slot_decl_file), int64_t(POSITION_Find_Or_Add_File("/src/t.c")->id));
  EXPECT_EQ(name(dwarf_attribute_reference(typedef_die, slot_type)), "long unsigned int");
  EXPECT_EQ(type_of(size), typedef_die);

  // The const belongs to the elements, so the array DIE stays plain and its type leads to a const
  // DIE.
  a_type* const_elements = build::array_type(build::qualified_type(int_type(), tq_const), 2);
  die_record* array = type_of(const_elements);
  EXPECT_EQ(dwarf_attribute_reference(array, slot_type)->tag, DW_TAG_const_type);
}

TEST_F(DwarfTypesTest, StructureMembersCarryTheirOffsetsAndUnionsNone) {
  // The layout follows alignment: c takes byte 0, x moves up to 4, d starts at 8 and ends the
  // record at 16 bytes. The member DIEs have to repeat these offsets in declaration order.
  a_type* record = build::struct_type("point", {{"c", integer_type_of_kind(ik_char)}, {"x", int_type()},
                                                {"d", float_type_of_kind(fk_double)}});
  record->decl_position = line(3);
  die_record* die = type_of(record);
  ASSERT_EQ(die->tag, DW_TAG_structure_type);
  EXPECT_EQ(name(die), "point");
  EXPECT_EQ(value(die, slot_byte_size), 16);
  EXPECT_EQ(value(die, slot_decl_line), 3);
  std::vector<std::pair<std::string, int64_t>> members;
  for (die_record* member : children(die)) members.push_back({name(member), value(member, slot_data_member_location)});
  EXPECT_EQ(members, (std::vector<std::pair<std::string, int64_t>>{{"c", 0}, {"x", 4}, {"d", 8}}));
  EXPECT_EQ(type_of(record), die);

  a_type* node = build::struct_type("node", {{"value", int_type()}});
  // The second field is added after the record exists, because its type is a pointer to that same
  // record.
  a_field* next = il_new<a_field>();
  next->name = il_string("next"), next->type = make_pointer_type(node), next->offset = 8;
  build::field_named(node, "value")->next = next;
  die_record* node_die = type_of(node);
  // The record's DIE must already be findable while its members are being described. The pointer
  // inside it then refers back to the one DIE instead of starting another description of node.
  die_record* pointer = dwarf_attribute_reference(node_die->first_child->next_sibling, slot_type);
  EXPECT_EQ(dwarf_attribute_reference(pointer, slot_type), node_die) << "a record may point to itself";

  // Members of a union all start at the beginning, so no offset is written for them, not even a 0.
  die_record* both = type_of(build::union_type("both", {{"i", int_type()}, {"f", float_type_of_kind(fk_float)}}));
  ASSERT_EQ(both->tag, DW_TAG_union_type);
  for (die_record* member : children(both)) EXPECT_FALSE(dwarf_has_attribute(member, slot_data_member_location));
}

TEST_F(DwarfTypesTest, BitFieldsAreDescribedWithinTheirStorageUnit) {
  // Packed: struct { int a : 3 at byte 4 bit 2; char b : 3 at byte 9 bit 1; int : 4;
  // unsigned long long c : 62 at byte 13 bit 4, across an 8-byte word } of 21 bytes.
  a_type* record = build::struct_type("bits", {{"a", int_type()},
                                               {"b", integer_type_of_kind(ik_char)},
                                               {"c", integer_type_of_kind(ik_unsigned_long_long)}});
  // The fields are given their packed places by hand: offset is the byte in which the field
  // starts, and offset_bit_remainder is the bit within that byte, counted from the low end.
  a_field* a = build::field_named(record, "a");
  a->is_bit_field = true, a->offset = 4, a->offset_bit_remainder = 2, a->bit_size = 3;
  a_field* b = build::field_named(record, "b");
  b->is_bit_field = true, b->offset = 9, b->offset_bit_remainder = 1, b->bit_size = 3;
  a_field* c = build::field_named(record, "c");
  c->is_bit_field = true, c->offset = 13, c->offset_bit_remainder = 4, c->bit_size = 62;
  // The padding field has no name and is put between b and c. Only its DIE is left out; the fields
  // after it must still be reached, so c is the third member and not the fourth.
  a_field* padding = il_new<a_field>();
  padding->type = int_type(), padding->is_bit_field = true, padding->bit_size = 4, padding->offset = 10;
  padding->next = c;
  b->next = padding;
  record->size = 21;

  const std::vector<die_record*> members = children(type_of(record));
  ASSERT_EQ(members.size(), 3u) << "an unnamed bit-field is not described";
  // bit_offset counts from the top bit of the unit down to the top bit of the field: unit bits -
  // low bit - field bits. For a that is 32 - 2 - 3 = 27, for b 8 - 1 - 3 = 4. Field c needs 4 + 62
  // = 66 bits from byte 13, more than 8 bytes hold, so its unit is 16 bytes and the offset 128 - 4
  // - 62 = 62.
  struct Expected {
    int64_t location, byte_size, bit_size, bit_offset;
  };
  // A field that no aligned word of its type holds is described in a unit that starts at its first byte.
  const Expected expected[] = {{4, 4, 3, 27}, {9, 1, 3, 4}, {13, 16, 62, 62}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(value(members[i], slot_data_member_location), expected[i].location) << i;
    EXPECT_EQ(value(members[i], slot_byte_size), expected[i].byte_size) << i;
    EXPECT_EQ(value(members[i], slot_bit_size), expected[i].bit_size) << i;
    EXPECT_EQ(value(members[i], slot_bit_offset), expected[i].bit_offset) << i;
  }
}

TEST_F(DwarfTypesTest, RecordsThatStandForWideIntegersAreDescribedAsTheIntegers) {
  // The two words of a 128-bit integer, low first; the high word carries the sign.
  auto words = [](const char* name, int high_kind) {
    a_type* record = build::struct_type(
        name, {{"low", integer_type_of_kind(ik_unsigned_long_long)}, {"high", integer_type_of_kind(high_kind)}});
    // This flag, not the record's name or shape, makes the record count as an integer: the last
    // check of the test builds the same two words without it and still gets a structure.
    record->class_info->words_of_int128 = true;
    return record;
  };
  const struct {
    a_type* type;
    const char* name;
    int64_t encoding;
  } cases[] = {{words("__int128_words", ik_long_long), "__int128", DW_ATE_signed},
               {words("__uint128_words", ik_unsigned_long_long), "unsigned __int128", DW_ATE_unsigned}};
  // The two cases differ in the kind of the high word, which decides between "__int128" with a
  // signed encoding and "unsigned __int128" with an unsigned one. The record's own name must not
  // appear in the DIE.
  for (const auto& c : cases) {
    die_record* die = type_of(c.type);
    ASSERT_NE(die, nullptr) << c.name;
    EXPECT_EQ(die->tag, DW_TAG_base_type) << c.name;
    EXPECT_EQ(name(die), c.name);
    EXPECT_EQ(value(die, slot_byte_size), 16) << c.name;
    EXPECT_EQ(value(die, slot_encoding), c.encoding) << c.name;
    // A typedef of the record must refer to the same base type DIE, so the replacement has to hold
    // for indirect uses as well.
    die_record* named = type_of(build::typedef_type("wide", c.type));
    ASSERT_NE(named, nullptr) << c.name;
    EXPECT_EQ(dwarf_attribute_reference(named, slot_type), die) << c.name;
  }
  // An ordinary record of the same shape stays a record.
  EXPECT_EQ(type_of(build::struct_type("pair", {{"low", integer_type_of_kind(ik_unsigned_long_long)},
                                                {"high", integer_type_of_kind(ik_long_long)}}))->tag,
            DW_TAG_structure_type);
}

TEST_F(DwarfTypesTest, EnumerationsGetOneDieWithTheirEnumerators) {
  a_type* colour = build::enum_type("colour", {{"red", 0}, {"green", 5}, {"far", -3}});
  colour->decl_position = line(9);
  die_record* die = type_of(colour);
  ASSERT_EQ(die->tag, DW_TAG_enumeration_type);
  EXPECT_EQ(name(die), "colour");
  EXPECT_EQ(value(die, slot_byte_size), 4);
  // The encoding and the type are separate attributes: the DIE is marked unsigned while its type
  // refers to int, and the enumerator -3 keeps its sign in its constant value.
  EXPECT_EQ(value(die, slot_encoding), DW_ATE_unsigned);
  EXPECT_EQ(name(dwarf_attribute_reference(die, slot_type)), "int");
  std::vector<std::pair<std::string, int64_t>> enumerators;
  for (die_record* child : children(die)) enumerators.push_back({name(child), value(child, slot_const_value)});
  EXPECT_EQ(enumerators, (std::vector<std::pair<std::string, int64_t>>{{"red", 0}, {"green", 5}, {"far", -3}}));
  // Starts from a null DIE to show that the type alone finds the existing one. The count of
  // children is checked too, since a second description would append red, green and far again.
  die_record* again = nullptr;
  dwarf_enum_info(colour, &again);
  EXPECT_EQ(again, die);
  EXPECT_EQ(children(die).size(), 3u);
}

// C++ records: bases, access and the virtual table's containing type.
TEST_F(DwarfTypesTest, ClassesListTheirBasesFirstAndTheirAccessAgainstTheKey) {
  cplusplus();
  // With this flag set, the code behaves as it does during the walk over the unit's types, where a
  // second request for a class collects its members.
  dwarf_unit_types_started = true;
  a_type* a = build::struct_type("A", {});
  a_type* b = build::struct_type("B", {});
  a_type* derived = build::struct_type("D", {{"pub", int_type()}, {"priv", int_type()}, {"prot", int_type()}});
  // struct_type makes a structure; changing the kind makes private the default access. That turns
  // round which members need the attribute: the public and protected ones carry it, the private
  // one does not.
  derived->kind = tk_class;
  derived->class_info->any_virtual_functions = true;
  build::field_named(derived, "priv")->access = as_private;
  build::field_named(derived, "prot")->access = as_protected;
  a_base_class* base_b = il_new<a_base_class>();
  *base_b = {b, nullptr, 4, as_public, true, false};
  a_base_class* base_a = il_new<a_base_class>();
  *base_a = {a, base_b, 0, as_private, true, true};
  // The base list runs A, then B, while the DIEs are expected as B, then A. Only A's initializer
  // ends in true, and only A's DIE is checked for virtuality; B is found by its offset of 4.
  derived->class_info->preorder_base_classes = base_a;

  // A class reached first gets its DIE; its members are collected when it is reached again in the unit's walk.
  die_record* die = nullptr;
  dwarf_class_type(derived, &die);
  EXPECT_EQ(die->first_child, nullptr);
  dwarf_class_type(derived, &die);
  ASSERT_EQ(die->tag, DW_TAG_class_type);
  const std::vector<die_record*> list = children(die);
  ASSERT_EQ(tags(list), (std::vector<uint16_t>{DW_TAG_inheritance, DW_TAG_inheritance, DW_TAG_member,
                                               DW_TAG_member, DW_TAG_member}));
  EXPECT_EQ(name(dwarf_attribute_reference(list[0], slot_type)), "B");
  EXPECT_EQ(value(list[0], slot_data_member_location), 4);
  EXPECT_EQ(value(list[0], slot_accessibility), access_public);
  EXPECT_EQ(name(dwarf_attribute_reference(list[1], slot_type)), "A");
  EXPECT_EQ(value(list[1], slot_virtuality), 1);
  EXPECT_FALSE(dwarf_has_attribute(list[1], slot_accessibility)) << "private is a class's default";
  EXPECT_EQ(value(list[2], slot_accessibility), access_public);
  EXPECT_FALSE(dwarf_has_attribute(list[3], slot_accessibility));
  EXPECT_EQ(value(list[4], slot_accessibility), access_protected);
  // The class has virtual functions and is expected to name itself as the type that contains its
  // virtual table, even though it has bases.
  EXPECT_EQ(dwarf_attribute_reference(die, slot_containing_type), die);

  // The same rule seen from the other side: in a structure public is the default, so the public
  // member carries no access and the private one does.
  a_type* plain = build::struct_type("S", {{"pub", int_type()}, {"priv", int_type()}});
  build::field_named(plain, "priv")->access = as_private;
  die_record* structure = nullptr;
  dwarf_class_type(plain, &structure);
  dwarf_class_type(plain, &structure);
  EXPECT_FALSE(dwarf_has_attribute(structure->first_child, slot_accessibility));
  EXPECT_EQ(value(structure->first_child->next_sibling, slot_accessibility), access_private);
}

TEST_F(DwarfTypesTest, NestedTypedefsLocalClassesAndUsingDeclarations) {
  cplusplus();
  a_type* outer = build::struct_type("Outer", {{"base_field", int_type()}});
  outer->kind = tk_class;
  a_scope* class_scope = il_new<a_scope>();
  class_scope->kind = sck_class, class_scope->assoc_class = outer;
  outer->class_info->assoc_scope = class_scope;
  a_type* count = build::typedef_type("count", int_type());
  // The parent scope ties the typedef to Outer. Through it the typedef's DIE can find its class
  // even when the typedef is described before anything has asked for the class.
  count->parent_scope = class_scope, count->is_class_member = true, count->access = as_private;
  die_record* typedef_die = type_of(count);
  die_record* outer_die = nullptr;
  dwarf_class_type(outer, &outer_die);
  EXPECT_EQ(typedef_die->parent, outer_die) << "met before the unit's walk, it goes into its class";
  // The access is written although Outer is a class and private is its default. Typedefs differ in
  // this from data members, which leave the default out.
  EXPECT_EQ(value(typedef_die, slot_accessibility), access_private);

  // A class local to a routine hangs under the routine and has its members at once.
  die_record* routine = dwarf_new_die(DW_TAG_subprogram);
  dwarf_append_child(&unit, &routine);
  // The current scope DIE decides where a local class goes, so it points at the routine for this
  // one call and is then set back. Left on the routine, it would be the scope for the classes
  // described below as well.
  dwarf_scope_die = routine;
  die_record* local = nullptr;
  dwarf_class_type(build::struct_type("Local", {{"x", int_type()}}), &local);
  dwarf_scope_die = unit;
  EXPECT_EQ(local->parent, routine);
  EXPECT_EQ(tags(children(local)), std::vector<uint16_t>{DW_TAG_member});

  // `using Outer::base_field;` in a derived class imports the member's DIE.
  dwarf_unit_types_started = true;
  // A second request, now with the walk started, collects Outer's members, so that base_field has
  // a DIE for the import to refer to.
  dwarf_class_type(outer, &outer_die);
  a_type* derived = build::struct_type("Derived", {});
  a_scope* derived_scope = il_new<a_scope>();
  derived_scope->kind = sck_class, derived_scope->assoc_class = derived;
  derived->class_info->assoc_scope = derived_scope;
  // The entry names the field through its kind and entity and gives the class the name was
  // qualified with. It hangs on the scope of the deriving class, not on that of Outer.
  a_using_entry* entry = il_new<a_using_entry>();
  entry->entity_kind = iek_field, entry->entity = build::field_named(outer, "base_field");
  entry->qualifier_class = outer;
  derived_scope->using_declarations = entry;
  die_record* derived_die = nullptr;
  dwarf_class_type(derived, &derived_die);
  // Runs after Derived has its DIE, since the import is added as a child of it. Derived has no
  // fields of its own, so the import is the first child.
  dwarf_class_using_declarations(derived);
  die_record* import = derived_die->first_child;
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->tag, DW_TAG_imported_declaration);
  EXPECT_EQ(name(dwarf_attribute_reference(import, slot_import)), "base_field");
}

TEST_F(DwarfTypesTest, TheNestedTypesOfATemplateMoveIntoItsInstance) {
  cplusplus();
  a_type* prototype = build::struct_type("Box", {});
  a_scope* prototype_scope = il_new<a_scope>();
  prototype_scope->kind = sck_class, prototype_scope->assoc_class = prototype;
  prototype->class_info->assoc_scope = prototype_scope;
  // The typedef is listed in the prototype's scope but has no parent scope set, and its DIE first
  // lands under the unit. The move tested below starts from there.
  a_type* value_type = build::typedef_type("value_type", int_type());
  value_type->decl_position = line(4);
  prototype_scope->types = value_type;
  die_record* typedef_die = type_of(value_type);
  ASSERT_EQ(typedef_die->parent, unit);

  a_template* templ = il_new<a_template>();
  // The instance reaches the typedef by way of its template: assoc_template leads to the
  // prototype, and the prototype's scope lists the types. The test sets no class scope on the
  // instance itself.
  templ->prototype = prototype;
  a_type* instance = build::struct_type("Box", {{"item", int_type()}});
  instance->class_info->is_template_class = true;
  instance->class_info->assoc_template = templ;
  dwarf_unit_types_started = true;
  die_record* instance_die = nullptr;
  dwarf_class_type(instance, &instance_die);
  ASSERT_NE(instance_die, nullptr);
  // The flag announces the placing phase and is set once the instance has its DIE, because the
  // nested types need that DIE as their new parent.
  dwarf_placing_nested_types = true;
  dwarf_class_nested_types(instance);
  EXPECT_EQ(typedef_die->parent, instance_die);
  // Placing may change the current scope DIE while it works but has to leave it as it was, or
  // whatever is described next would land inside the instance.
  EXPECT_EQ(dwarf_scope_die, unit);
  // The moved typedef comes after the member, and nothing else may be added or left out.
  EXPECT_EQ(tags(children(instance_die)), (std::vector<uint16_t>{DW_TAG_member, DW_TAG_typedef}));
}

// An instance of a template of the file scope that a routine's body meets first hangs under that routine, as any
// class would; one of a template declared in a class waits under the unit to move into that class.
TEST_F(DwarfTypesTest, TemplateInstanceHangsWhereItsTemplateIsDeclared) {
  cplusplus();
  dwarf_unit_types_started = true;
  a_type* outer = build::struct_type("Outer", {});
  a_scope* outer_scope = il_new<a_scope>();
  outer_scope->kind = sck_class, outer_scope->assoc_class = outer;
  // The scope in which the template is declared is what the two cases are about. The instances are
  // alike apart from that and their names, so a different parent can only come from declared_in.
  auto instance = [&](const char* name, a_scope* declared_in) {
    a_template* templ = il_new<a_template>();
    templ->parent_scope = declared_in;
    a_type* type = build::struct_type(name, {{"item", int_type()}});
    type->class_info->is_template_class = true;
    type->class_info->assoc_template = templ;
    return type;
  };
  die_record* routine = dwarf_new_die(DW_TAG_subprogram);
  dwarf_append_child(&unit, &routine);
  // The routine is the current scope for both instances. Box follows it, while Inner must go under
  // the unit in spite of it, because its template is declared in Outer.
  dwarf_scope_die = routine;
  for (const auto& [type, parent] :
       {std::pair<a_type*, die_record*>{instance("Box", il_header().primary_scope), routine},
        {instance("Inner", outer_scope), unit}}) {
    die_record* die = nullptr;
    dwarf_class_type(type, &die);
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(die->parent, parent) << die->name;
  }
  dwarf_scope_die = unit;
}

TEST_F(DwarfTypesTest, CplusplusReferencesMemberPointersAndNullptr) {
  cplusplus();
  a_type* reference = make_pointer_type(int_type());
  // The IL has no separate kind for references: a reference is a pointer type with this flag set,
  // so code that tests the kind alone would take it for a pointer.
  reference->is_reference = true;
  die_record* parameter = dwarf_new_die(DW_TAG_formal_parameter);
  dwarf_type_decl(&parameter, reference);
  die_record* wrapper = dwarf_attribute_reference(parameter, slot_type);
  // For a parameter the chain is const, reference, int. The const wrapper depends on the referrer,
  // not on the type, as the routine below shows with the same reference type.
  ASSERT_EQ(wrapper->tag, DW_TAG_const_type);
  die_record* reference_die = dwarf_attribute_reference(wrapper, slot_type);
  EXPECT_EQ(reference_die->tag, DW_TAG_reference_type);
  EXPECT_EQ(name(dwarf_attribute_reference(reference_die, slot_type)), "int");

  die_record* routine = dwarf_new_die(DW_TAG_subprogram);
  dwarf_put_name(&routine, "get");
  dwarf_type_decl(&routine, reference);
  EXPECT_EQ(dwarf_attribute_reference(routine, slot_type), reference_die) << "a result has no const wrapper";

  a_type* owner = build::struct_type("C", {{"m", int_type()}});
  a_type* member_pointer = il_new<a_type>();
  member_pointer->kind = tk_ptr_to_member, member_pointer->type = int_type(), member_pointer->size = 8;
  member_pointer->class_of_which_a_member = owner;
  die_record* first = type_of(member_pointer);
  EXPECT_EQ(first->tag, DW_TAG_ptr_to_member_type);
  // Pointers to members are not shared: the same type asked for twice gives two DIEs, unlike the
  // ordinary pointers tested above.
  EXPECT_NE(type_of(member_pointer), first);

  a_type* null_type = il_new<a_type>();
  null_type->kind = tk_nullptr, null_type->size = 8;
  EXPECT_EQ(name(type_of(null_type)), "decltype(nullptr)");
}

TEST_F(DwarfTypesTest, NamespacesKeepLineOrderAndAliasesImportTheirTarget) {
  cplusplus();
  // Makes a namespace with a scope that points back to it, as the walk needs both directions. A
  // null name makes an unnamed namespace, whose DIE must then have no name attribute.
  auto make = [&](const char* space_name, uint32_t on_line) {
    a_namespace* space = il_new<a_namespace>();
    space->name = space_name ? il_string(space_name) : nullptr;
    space->decl_position = line(on_line);
    space->assoc_scope = il_new<a_scope>();
    space->assoc_scope->kind = sck_namespace;
    space->assoc_scope->assoc_namespace = space;
    return space;
  };
  a_namespace* outer = make("outer", 1);
  a_namespace* late = make("late", 40);
  a_namespace* early = make("early", 12);
  // The front end lists namespaces in the order of their first declarations; an empty one is appended in turn.
  outer->assoc_scope->namespaces = early;
  early->next = late;
  a_namespace* lost = make("lost", 50);
  lost->is_namespace_alias = true;
  // The target is in no list and is never described. The alias still gets its own DIE under outer,
  // but without an import, since there is nothing to refer to.
  lost->aliased = make("never", 60);
  late->next = lost;
  die_record* outer_die = dwarf_namespace_die(unit, outer);
  std::vector<std::string> names;
  for (die_record* child : children(outer_die)) names.push_back(dwarf_attribute_string(child, slot_name));
  EXPECT_EQ(names, (std::vector<std::string>{"early", "late", "lost"}));
  die_record* lost_die = children(outer_die).back();
  EXPECT_EQ(lost_die->tag, DW_TAG_imported_declaration);
  EXPECT_FALSE(dwarf_has_attribute(lost_die, slot_import)) << "its namespace has no DIE to import";

  die_record* anonymous = dwarf_namespace_die(unit, make(nullptr, 70));
  EXPECT_FALSE(dwarf_has_attribute(anonymous, slot_name));
  // A namespace is marked as built in on the strength of its name, std; nothing else about it
  // differs from the ones above.
  EXPECT_EQ(dwarf_namespace_die(unit, make("std", 80))->built_in, 1u);
  a_namespace* alias = make("o", 90);
  alias->is_namespace_alias = true;
  // Here the target was described earlier in the test, so the import must lead to that same DIE
  // and not to a second one for outer.
  alias->aliased = outer;
  die_record* alias_die = dwarf_namespace_die(unit, alias);
  EXPECT_EQ(alias_die->tag, DW_TAG_imported_declaration);
  EXPECT_EQ(dwarf_attribute_reference(alias_die, slot_import), outer_die);
}

TEST_F(DwarfTypesTest, NamespaceScopeTypesGetDiesOnlyWhereNeeded) {
  // The count taken here is also the index of the next DIE to be made, which is why
  // dwarf_die_at(before) finds the first new one further down.
  const size_t before = dwarf_die_count();
  dwarf_global_var_type_match(make_pointer_type(int_type()));
  dwarf_global_var_type_match(build::array_type(float_type_of_kind(fk_double), 4));
  EXPECT_EQ(dwarf_die_count(), before) << "int and double need no DIE of their own";
  // The call looks through the pointer and describes what it points to. short has no exemption as
  // int and double have, so exactly one DIE appears and it is the base type.
  dwarf_global_var_type_match(make_pointer_type(integer_type_of_kind(ik_short)));
  ASSERT_EQ(dwarf_die_count(), before + 1) << "a pointer's target is declared, not the pointer";
  EXPECT_EQ(name(dwarf_die_at(before)), "short int");
  EXPECT_EQ(dwarf_die_at(before)->parent, unit);
}

// The namespace-scope pass queues the typedefs of a class template instance for its DIE, each with its access, and
// gives the constant arguments of a template's own instance that point to members their DIEs.
TEST_F(DwarfTypesTest, NamespaceScopePassQueuesTemplateTypedefsAndMemberPointerArguments) {
  cplusplus();
  dwarf_unit_types_started = true;
  a_type* box = box_instance();
  box->kind = tk_class;
  a_scope* box_scope = box->class_info->assoc_scope;
  a_type* shown = build::typedef_type("value_type", int_type());
  // This typedef is marked as a member and keeps the access it was built with, which must come out
  // as public. The other one is made private, so the two DIEs show that access is kept for each
  // typedef and not once for the class.
  shown->is_class_member = true;
  shown->decl_position = line(3);
  a_type* hidden = build::typedef_type("size_type", int_type());
  hidden->access = as_private;
  hidden->decl_position = line(4);
  box_scope->types = shown;
  shown->next = hidden;

  a_type* owner = build::struct_type("C", {{"m", int_type()}});
  a_type* member_pointer = il_new<a_type>();
  member_pointer->kind = tk_ptr_to_member, member_pointer->type = int_type(), member_pointer->size = 8;
  member_pointer->class_of_which_a_member = owner;
  a_type* holder = build::struct_type("Holder", {});
  // The second flag marks the instance as the template's own. Its constant argument of
  // pointer-to-member type is what the pass has to give a DIE.
  holder->class_info->is_template_class = holder->class_info->is_prototype_instantiation = true;
  holder->class_info->assoc_template = il_new<a_template>();
  a_template_arg* argument = il_new<a_template_arg>();
  argument->kind = tak_nontype;
  argument->constant = il_new<a_constant>();
  argument->constant->type = member_pointer;
  holder->class_info->template_arg_list = argument;

  a_scope* scope = il_new<a_scope>();
  scope->kind = sck_namespace;
  scope->types = box;
  // Both records go through a single pass: Box for its typedefs, Holder for its argument.
  box->next = holder;
  dwarf_namespace_scope_pass(scope);
  // The DIE is looked up by the argument's constant, so the pass must have recorded it under that
  // constant and not just created it.
  die_record* argument_die = dwarf_find_member_pointer_typedef(argument->constant);
  ASSERT_NE(argument_die, nullptr);
  EXPECT_EQ(argument_die->tag, DW_TAG_ptr_to_member_type);

  die_record* box_die = nullptr;
  dwarf_class_type(box, &box_die);
  ASSERT_NE(box_die, nullptr);
  // The DIEs of the typedefs and of the class are all requested before the placing, which then
  // moves the queued typedefs under the class. Queueing in the pass and placing here are separate
  // steps.
  die_record* shown_die = type_of(shown);
  die_record* hidden_die = type_of(hidden);
  dwarf_place_nested_typedefs();
  EXPECT_EQ(shown_die->parent, box_die);
  EXPECT_EQ(hidden_die->parent, box_die);
  EXPECT_EQ(value(shown_die, slot_accessibility), access_public);
  // Private is written out although Box is a class, the same rule for typedefs as in the test of
  // nested typedefs.
  EXPECT_EQ(value(hidden_die, slot_accessibility), access_private);
}

// Types that depend on a template parameter, that another unit brought or that a template declares get no DIE from
// the pass; a template parameter that stands for its template's own instance queues that instance's typedefs.
TEST_F(DwarfTypesTest, NamespaceScopePassLeavesTemplateDependentTypesAlone) {
  cplusplus();
  dwarf_unit_types_started = true;
  // The four enumerations are built alike, and each of the first three then gets a single flag, so
  // a surplus DIE shows that one of those flags was ignored.
  auto short_enum = [&](const char* name) {
    a_type* type = build::enum_type(name, {});
    type->integer.int_kind = ik_short;
    return type;
  };
  a_type* dependent = short_enum("Dependent");
  dependent->is_template_dependent = true;
  a_type* copied = short_enum("Copied");
  copied->copied_from_secondary_trans_unit = true;
  a_type* in_template = short_enum("InTemplate");
  in_template->integer.is_template_enum = true;
  a_type* plain = short_enum("Plain");
  a_scope* scope = il_new<a_scope>();
  scope->kind = sck_namespace;
  // The one enumeration that does get a DIE stands last, so the pass must step over the three
  // before it and not stop at the first one it leaves out.
  scope->types = dependent, dependent->next = copied, copied->next = in_template, in_template->next = plain;
  const size_t before = dwarf_die_count();
  dwarf_namespace_scope_pass(scope);
  ASSERT_EQ(dwarf_die_count(), before + 1);
  EXPECT_EQ(name(dwarf_die_at(before)), "Plain");

  // Box<T> while its template is still being defined: only through the parameter T are its typedefs known.
  a_type* box = box_instance();
  // Set on the prototype, not on the instance: together with is_prototype_instantiation this is
  // the state of Box<T> inside its own unfinished template.
  box->class_info->assoc_template->prototype->is_incomplete = true;
  box->class_info->is_prototype_instantiation = true;
  a_scope* box_scope = box->class_info->assoc_scope;
  a_type* nested = build::typedef_type("value_type", int_type());
  nested->is_class_member = true;
  box_scope->types = nested;
  a_type* parameter = il_new<a_type>();
  parameter->kind = tk_template_param, parameter->type = box;
  // The instance goes first on purpose. Its pass must queue nothing, so the typedef stays outside
  // Box; the pass through the parameter then queues it and the placing moves it. In the other
  // order the typedef would already be in Box when the instance was checked.
  for (const auto& [through, queued] : {std::pair<a_type*, bool>{box, false}, {parameter, true}}) {
    // The scope's list is cut to a single type, so that each round tests one way of reaching Box.
    through->next = nullptr;
    scope->types = through;
    dwarf_namespace_scope_pass(scope);
    die_record* box_die = nullptr;
    dwarf_class_type(box, &box_die);
    die_record* nested_die = type_of(nested);
    dwarf_place_nested_typedefs();
    // Compares the parent with the DIE of Box instead of naming the other parent, since only
    // membership in the class is at issue.
    EXPECT_EQ(nested_die->parent == box_die, queued) << (through == box ? "the instance" : "the parameter");
  }
}

TEST_F(DwarfTypesTest, InsertionByLineStaysBeforeTemplateParameters) {
  auto on_line = [&](uint16_t tag, int64_t number) {
    die_record* die = dwarf_new_die(tag);
    // A number of 0 means no line attribute at all, which is not the same as a line of 0.
    if (number) dwarf_put_value(&die, slot_decl_line, number);
    return die;
  };
  die_record* parent = on_line(DW_TAG_structure_type, 1);
  die_record* parameter = on_line(DW_TAG_template_type_param, 0);
  dwarf_append_child(&parent, &parameter);
  die_record* late = on_line(DW_TAG_member, 30);
  dwarf_insert_child_by_line(parent, late);
  die_record* early = on_line(DW_TAG_member, 10);
  dwarf_insert_child_by_line(parent, early);
  die_record* unlined = on_line(DW_TAG_typedef, 0);
  dwarf_insert_child_by_line(parent, unlined);
  EXPECT_EQ(children(parent), (std::vector<die_record*>{early, late, unlined, parameter}));
  for (die_record* child : children(parent)) EXPECT_EQ(child->parent, parent);
}

TEST_F(DwarfTypesTest, StaticMembersKeepTheirConstantAndAccess) {
  cplusplus();
  a_type* holder = build::struct_type("H", {});
  holder->kind = tk_class;
  die_record* class_die = nullptr;
  // The class needs its DIE before the static member is recorded and placed, because the member's
  // DIE is to become its child.
  dwarf_class_type(holder, &class_die);
  a_variable* limit = il_new<a_variable>();
  limit->name = il_string("limit");
  limit->type = build::qualified_type(int_type(), tq_const);
  limit->constant_valued = limit->initializer_in_class = true;
  limit->initializer = il_new<a_constant>();
  // 1 << 40 needs more than 32 bits, so the constant is lost if it is narrowed anywhere between
  // the initializer and the attribute.
  limit->initializer->kind = ck_integer, limit->initializer->integer.value = uint64_t(int64_t(1) << 40);
  // Recording only notes the variable together with its class and access. The DIE is placed by the
  // later walk over a scope's variables, which is why limit also has to be listed in unit_scope.
  dwarf_record_promoted_static(limit, nullptr, holder, access_public);
  a_scope* unit_scope = il_new<a_scope>();
  unit_scope->variables = limit;
  dwarf_place_static_members(unit_scope);

  die_record* member = dwarf_member_die_of(limit);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->parent, class_die);
  EXPECT_EQ(value(member, slot_const_value), int64_t(1) << 40);
  // Public is written because H is a class, where private would be the default.
  EXPECT_EQ(value(member, slot_accessibility), access_public);
  EXPECT_TRUE(dwarf_has_attribute(member, slot_external));
  EXPECT_TRUE(dwarf_has_attribute(member, slot_declaration));
}

// Every row of the spelling of types in template names, with its blanks and punctuation.
TEST_F(DwarfTypesTest, EveryKindOfTypeIsSpelledByItsRow) {
  cplusplus();
  auto copy_of = [](const a_type* type) {
    a_type* copy = il_new<a_type>();
    *copy = *type;
    return copy;
  };
  // A copy is changed, not the type that integer_type_of_kind returned, because the rows below
  // also ask for that kind and expect it to read "char".
  a_type* boolean = copy_of(integer_type_of_kind(ik_char));
  boolean->integer.is_bool = true;
  a_type* wide = copy_of(int_type());
  wide->integer.is_wchar_t = true;
  a_type* lowered = build::enum_type("__E1", {});
  // The type's name is mangled, so the spelling must come from the unmangled name: "Colour", not
  // "__E1".
  lowered->name_is_mangled = true, lowered->unmangled_name_or_mangled_encoding = "Colour";
  a_type* unnamed_enum = build::enum_type("__E2", {});
  unnamed_enum->originally_unnamed = true;
  // The spelling looks through the typedef, so cint reads "int const" with the qualifier after the
  // type. For the record typedef CR the qualifier comes first: "const Plain".
  a_type* constant = build::typedef_type("cint", build::qualified_type(int_type(), tq_const));
  a_type* dbl = float_type_of_kind(fk_double);
  // Used for several rows, as a routine reads differently by context: behind a pointer it is "int
  // (*)(double, int)", on its own "int(doubleint)" with nothing between the parameters.
  a_type* to_routine = build::routine_type(int_type(), {dbl, int_type()});
  // Builds pointers, references and rvalue references from one kind of type. An rvalue reference
  // needs both flags set, as the rows with true, true show.
  auto pointer = [&](a_type* to, bool reference, bool rvalue) {
    a_type* type = make_pointer_type(to);
    type->is_reference = reference, type->is_rvalue_reference = rvalue;
    return type;
  };
  a_type* qualified_routine = build::routine_type(int_type(), {dbl});
  qualified_routine->routine->is_const_qualified = qualified_routine->routine->is_rvalue_ref_qualified = true;
  a_type* lvalue_routine = build::routine_type(void_type(), {});
  lvalue_routine->routine->is_lvalue_ref_qualified = true;
  a_type* four_ints = build::array_type(int_type(), 4);
  a_type* named = build::struct_type("Plain", {});
  a_type* instance = build::struct_type("Pair", {});
  // On its own the instance ends in a blank, "Pair<int, 5> ", while a pointer to it closes up to
  // "Pair<int, 5>*". The blank keeps a following '>' from touching this one.
  instance->class_info->template_arg_list = int_and_value_arguments(5);
  a_type* owner = build::struct_type("C", {});
  auto member_pointer = [&](a_type* member) {
    a_type* type = il_new<a_type>();
    type->kind = tk_ptr_to_member, type->type = member, type->class_of_which_a_member = owner, type->size = 8;
    return type;
  };
  a_type* const_record = build::typedef_type("CR", build::qualified_type(named, tq_const));
  // int [N] and int [N,M] as a template wrote them: the bound constants, without suffixes, in place of the count.
  auto bound_constant = [&](const a_type* type, uint64_t value, a_constant* next) {
    a_constant* constant = il_new<a_constant>();
    constant->kind = ck_integer, constant->type = const_cast<a_type*>(type), constant->integer.value = value;
    constant->next = next;
    return constant;
  };
  a_type* written_bound = build::array_type(int_type(), 6);
  // The bound constant is an unsigned long, which would read 6ul as a value; inside the brackets
  // it must read "int [6]".
  written_bound->array.bound_constants = bound_constant(integer_type_of_kind(ik_unsigned_long), 6, nullptr);
  a_type* two_bounds = build::array_type(int_type(), 6);
  // The constants take the place of the element count: the array holds 6 elements but reads "int
  // [2,(Dim)3]". The second bound has an enumeration type and keeps its cast even though suffixes
  // are left out.
  two_bounds->array.bound_constants =
      bound_constant(integer_type_of_kind(ik_unsigned_long), 2, bound_constant(build::enum_type("Dim", {}), 3, nullptr));

  const std::pair<const a_type*, const char*> rows[] = {
      {void_type(), "void"},
      {integer_type_of_kind(ik_char), "char"},
      {boolean, "bool"},
      {integer_type_of_kind(ik_signed_char), "signed char"},
      {integer_type_of_kind(ik_unsigned_char), "unsigned char"},
      {integer_type_of_kind(ik_short), "short int"},
      {integer_type_of_kind(ik_unsigned_short), "short unsigned int"},
      {int_type(), "int"},
      {wide, "wchar_t"},
      {lowered, "Colour"},
      {unnamed_enum, "<anonymous enum>"},
      {build::enum_type("Flag", {}), "Flag"},
      {integer_type_of_kind(ik_unsigned_int), "unsigned int"},
      {integer_type_of_kind(ik_long), "long int"},
      {integer_type_of_kind(ik_unsigned_long), "long unsigned int"},
      {integer_type_of_kind(ik_long_long), "long long int"},
      {integer_type_of_kind(ik_unsigned_long_long), "long long unsigned int"},
      {float_type_of_kind(fk_float), "float"},
      {dbl, "double"},
      {float_type_of_kind(fk_long_double), "long double"},
      {float_type_of_kind(fk_float128), "long double"},
      {constant, "int const"},
      {build::typedef_type("cdouble", build::qualified_type(dbl, tq_const)), "double const"},
      {pointer(to_routine, false, false), "int (*)(double, int)"},
      {pointer(to_routine, true, false), "int (&)(double, int)"},
      {pointer(to_routine, true, true), "int (&&)(double, int)"},
      {pointer(build::routine_type(int_type(), {}), false, false), "int (*)()"},
      {pointer(int_type(), false, false), "int*"},
      {pointer(int_type(), true, false), "int&"},
      {pointer(int_type(), true, true), "int&&"},
      {pointer(constant, false, false), "int const*"},
      {pointer(void_type(), false, false), "void*"},
      {pointer(pointer(int_type(), false, false), false, false), "int**"},
      {pointer(build::union_type("U", {}), false, false), "U"},
      {pointer(four_ints, false, false), "int(*)[4]"},
      {pointer(instance, false, false), "Pair<int, 5>*"},
      {to_routine, "int(doubleint)"},
      {qualified_routine, "int(double)__attribute__((const)) &&"},
      {lvalue_routine, "void() &"},
      {four_ints, "int [4]"},
      {written_bound, "int [6]"},
      {two_bounds, "int [2,(Dim)3]"},
      {pointer(two_bounds, false, false), "int(*)[2,(Dim)3]"},
      {build::array_type(pointer(int_type(), false, false), 2), "int** [2]"},
      {named, "Plain"},
      {const_record, "const Plain"},
      {instance, "Pair<int, 5> "},
      {build::struct_type(nullptr, {}), "<anonymous struct>"},
      {build::union_type(nullptr, {}), ""},
      {member_pointer(to_routine), "int (C::*)(double)"},
      {member_pointer(int_type()), "int C"},
  };
  // The fourth argument is false here, which asks for the type; the tests of values pass true and
  // a number. The text is compared whole, so blanks count.
  for (const auto& [type, expected] : rows) {
    std::string text;
    concatenate_name(text, type, 0, false, false);
    EXPECT_EQ(text, expected);
  }
  std::string bound;
  concatenate_name(bound, to_routine, 0, false, true);
  EXPECT_EQ(bound, "int (&)(doubleint)") << "with the no-suffix flag a routine reads as a reference";

  // The address of a variable: through a reference to a routine it reads "(* & ", else "(& ".
  a_variable* handler = il_new<a_variable>();
  handler->name = il_string("handler");
  handler->address_taken = true;
  for (const auto& [type, expected] :
       {std::pair<a_type*, const char*>{pointer(to_routine, true, false), "(* & handler)"},
        {pointer(int_type(), false, false), "(& handler)"}}) {
    // The same variable is named in both rounds and only the type of the address changes, so the
    // extra "* " can come only from the reference to a routine.
    a_constant* address = il_new<a_constant>();
    address->kind = ck_address, address->type = type;
    address->address.kind = abk_variable, address->address.variable = handler;
    std::string text;
    // No parameter DIE is passed, so only the text is produced. The character test further down
    // passes one and finds the value stored on it as well.
    dwarf_value_argument_text(text, nullptr, address);
    EXPECT_EQ(text, expected);
  }
}

TEST_F(DwarfTypesTest, ValuesAndTypesAreSpelledAsSource) {
  cplusplus();
  a_type* colour = build::enum_type("E", {});
  a_type* boolean = il_new<a_type>();
  *boolean = *integer_type_of_kind(ik_unsigned_char);
  boolean->integer.is_bool = true;
  const a_type* ul = integer_type_of_kind(ik_unsigned_long);
  struct Case {
    const a_type* type;
    int64_t value;
    bool no_suffix;
    const char* text;
  };
  // The suffix follows the type: an unsigned long 5 reads "5ul", or "5" when suffixes are off. An
  // enumeration gives a cast, "(E)-3", a short has no suffix, a typedef is looked through, and
  // without a type the bare number is written.
  const Case values[] = {{ul, 5, false, "5ul"},
                         {ul, 5, true, "5"},
                         {colour, -3, false, "(E)-3"},
                         {integer_type_of_kind(ik_char), 1, false, "true"},
                         {boolean, 0, false, "false"},
                         {boolean, 1, false, "true"},
                         {integer_type_of_kind(ik_long_long), -2, false, "-2ll"},
                         {integer_type_of_kind(ik_unsigned_int), 2, false, "2u"},
                         {integer_type_of_kind(ik_long), 2, false, "2l"},
                         {integer_type_of_kind(ik_short), 2, false, "2"},
                         {build::typedef_type("size", integer_type_of_kind(ik_unsigned_long)), 7, false, "7ul"},
                         {nullptr, 42, false, "42"}};
  for (const Case& c : values) {
    std::string text;
    concatenate_name(text, c.type, c.value, true, c.no_suffix);
    EXPECT_EQ(text, c.text);
  }
  const std::pair<const a_type*, const char*> types[] = {
      {boolean, "bool"},
      {make_pointer_type(integer_type_of_kind(ik_short)), "short int*"},
      {make_pointer_type(build::routine_type(int_type(), {float_type_of_kind(fk_double)})), "int (*)(double)"},
      {build::struct_type(nullptr, {}), "<anonymous struct>"},
  };
  for (const auto& [type, expected] : types) {
    std::string text;
    concatenate_name(text, type, 0, false, false);
    EXPECT_EQ(text, expected);
  }

  a_type* hidden = build::struct_type("_ZN12_GLOBAL__N__6HiddenE", {});
  // The unmangled name is only "Hidden"; that it lives in an unnamed namespace can be seen from
  // the mangled name alone, which is where the prefix of the result comes from.
  hidden->name_is_mangled = true, hidden->unmangled_name_or_mangled_encoding = "Hidden";
  std::string text;
  concatenate_name(text, hidden, 0, false, false);
  EXPECT_EQ(text, "(anonymous namespace)::Hidden");

  // &twice<int, 3>, the address of a function template instance.
  a_routine* twice = il_new<a_routine>();
  twice->name = il_string("twice");
  twice->template_arg_list = int_and_value_arguments(3);
  a_constant* address = il_new<a_constant>();
  // The address has no type yet, so the routine's name and its template arguments make up the
  // whole text, with the blank that follows a closing '>'.
  address->kind = ck_address, address->address.kind = abk_routine, address->address.routine = twice;
  std::string address_text;
  dwarf_value_argument_text(address_text, nullptr, address);
  EXPECT_EQ(address_text, "twice<int, 3> ");
  // Only a reference to a routine reads through "(* ".
  twice->template_arg_list = nullptr;
  a_type* routine_reference = make_pointer_type(build::routine_type(int_type(), {}));
  routine_reference->is_reference = true;
  a_type* int_reference = make_pointer_type(int_type());
  int_reference->is_reference = true;
  // The arguments have been removed and only the type changes from round to round. Both are
  // references, so the form with "(* " must depend on what is referred to.
  for (const auto& [type, expected] :
       {std::pair<a_type*, const char*>{routine_reference, "(* twice)"}, {int_reference, "twice"}}) {
    address->type = type;
    std::string through;
    dwarf_value_argument_text(through, nullptr, address);
    EXPECT_EQ(through, expected);
  }

  a_type* plain_char = integer_type_of_kind(ik_char);
  // A printable character is written as itself, while 7 becomes a three-digit octal escape,
  // '\007'. The attribute on the parameter keeps the plain number in both cases.
  for (const auto& [code, expected] : {std::pair<int, const char*>{'A', "'A'"}, {7, "'\\007'"}}) {
    a_constant* constant = il_new<a_constant>();
    constant->kind = ck_integer, constant->type = plain_char, constant->integer.value = uint64_t(code);
    die_record* parameter = dwarf_new_die(DW_TAG_template_value_param);
    std::string argument;
    dwarf_value_argument_text(argument, parameter, constant);
    EXPECT_EQ(argument, expected);
    EXPECT_EQ(value(parameter, slot_const_value), code);
  }
}

TEST_F(DwarfTypesTest, ClassTemplateInstancesAreNamedWithTheirArguments) {
  cplusplus();
  dwarf_unit_types_started = true;
  auto instance = [&](const char* template_name, std::initializer_list<a_type*> arguments) {
    a_template* templ = il_new<a_template>();
    templ->name = il_string(template_name);
    a_type* type = build::struct_type(template_name, {});
    type->class_info->is_template_class = true;
    type->class_info->assoc_template = templ;
    // Only two names are provided, so an instance made here can have at most two arguments.
    const char* parameter_names[] = {"T", "U"};
    // The parameters of the template and the arguments of the instance are built side by side.
    // Each end pointer addresses the link to fill next, so the first entry needs no special case
    // and the two lists stay in step.
    a_template_param** param_end = &templ->parameters;
    a_template_arg** arg_end = &type->class_info->template_arg_list;
    int index = 0;
    for (a_type* argument : arguments) {
      *param_end = il_new<a_template_param>();
      (*param_end)->name = parameter_names[index++];
      param_end = &(*param_end)->next;
      *arg_end = il_new<a_template_arg>();
      (*arg_end)->kind = tak_type, (*arg_end)->type = argument;
      arg_end = &(*arg_end)->next;
    }
    return type;
  };
  a_type* inner = instance("B", {int_type()});
  a_type* first = instance("A", {inner, int_type()});
  a_type* last = instance("A", {int_type(), inner});
  // The inner instance is tried in both places. In the middle it reads "A<B<int>, int>"; at the
  // end a blank keeps the two closing brackets apart, "A<int, B<int> >".
  for (const auto& [type, expected] : {std::pair<a_type*, const char*>{first, "A<B<int>, int>"},
                                       {last, "A<int, B<int> >"}}) {
    die_record* die = nullptr;
    dwarf_class_type(type, &die);
    ASSERT_NE(die, nullptr);
    // The class DIE is made first and named afterwards. Naming replaces the DIE's own name and the
    // name attribute with the full text and adds the template parameters as children.
    dwarf_name_class_template(type, die);
    EXPECT_EQ(std::string(die->name), expected);
    EXPECT_EQ(name(die), expected);
    // The attribute has a second string, which keeps the bare template name next to the full one.
    EXPECT_STREQ(dwarf_attribute_second_string(die, slot_name), "A");
    // The record has no members, so its children are exactly the two parameters, named after the
    // template's T and U and in that order.
    const std::vector<die_record*> parameters = children(die);
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->tag, DW_TAG_template_type_param);
    EXPECT_EQ(name(parameters[0]), "T");
    EXPECT_EQ(name(parameters[1]), "U");
  }
}

}  // namespace
