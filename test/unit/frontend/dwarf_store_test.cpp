// The DIE store's records and tree, and the type registry's lookups, base types and routine-type keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwarf/die_store.h"
#include "dwarf_fixture.h"
#include "dwarf/type_registry.h"
#include "kit/builder.h"
#include "kit/operations.h"

namespace {

class DieStoreTest : public DwarfStoreTest {
 protected:
  // Follows next_sibling only, so the tests that change links check previous_sibling and parent by
  // themselves.
  static std::vector<die_record*> children(const die_record* parent) {
    std::vector<die_record*> list;
    for (die_record* child = parent->first_child; child; child = child->next_sibling) list.push_back(child);
    return list;
  }

  static die_record* namespace_on_line(int64_t line) {
    die_record* die = dwarf_new_die(DW_TAG_namespace);
    number(die, slot_decl_line, line);
    return die;
  }
};

TEST_F(DieStoreTest, TheFirstDieIsTheUnitAndSlotsKeepTheirRecord) {
  EXPECT_EQ(dwarf_die_at(0), unit);
  die_record* die = dwarf_new_die(DW_TAG_variable);
  EXPECT_EQ(dwarf_die_count(), 2u);

  // Reading a slot that was never added gives a marker rather than an error: -1, a fixed text or
  // null. A caller can't tell this -1 from a stored one.
  EXPECT_EQ(dwarf_attribute_value(die, slot_byte_size), -1);
  EXPECT_STREQ(dwarf_attribute_string(die, slot_name), "Attribute Not Set");
  EXPECT_EQ(dwarf_attribute_reference(die, slot_type), nullptr);

  dwarf_add_attribute(&die, slot_byte_size);
  die_attribute* record = die->slots[slot_byte_size];
  dwarf_set_attribute_value(&die, slot_byte_size, 4);
  // Adding the slot a second time must neither replace the record nor change its owner and slot
  // number; `record`, taken before, is compared with what is there now.
  dwarf_add_attribute(&die, slot_byte_size);
  dwarf_set_attribute_value(&die, slot_byte_size, 300);
  EXPECT_EQ(die->slots[slot_byte_size], record);
  EXPECT_EQ(record->owner, die);
  EXPECT_EQ(record->slot, uint64_t(slot_byte_size));
  // 300 does not fit in a byte, yet the record keeps the form of its slot. The form that is
  // written follows the value at output, where an upper bound of 300 becomes a two-byte constant.
  EXPECT_EQ(record->form, DW_FORM_data1);
  EXPECT_EQ(dwarf_attribute_value(die, slot_byte_size), 300);

  // The setters ignore a missing text, and a null DIE reference altogether.
  dwarf_add_attribute(&die, slot_name);
  dwarf_set_attribute_strings(&die, slot_name, "x", "x_linkage");
  dwarf_set_attribute_string(&die, slot_name, nullptr);
  EXPECT_STREQ(dwarf_attribute_string(die, slot_name), "x");
  EXPECT_STREQ(dwarf_attribute_second_string(die, slot_name), "x_linkage");
  die_record* none = nullptr;
  dwarf_add_attribute(&none, slot_name);
  dwarf_set_attribute_value(&none, slot_name, 1);

  // A DIE referred to more often than the count can hold stays needed.
  for (int i = 0; i < 70000; ++i) dwarf_mark_die(die);
  // The 16-bit count stops at 65535. If it wrapped, 70000 marks would leave 70000 - 65536 = 4464,
  // and exactly 65536 marks would leave 0, which reads as not needed.
  EXPECT_EQ(die->needed, UINT16_MAX);

  // Slots with a form but no attribute, and the never-written stride.
  EXPECT_EQ(dwarf_slot_form(16), DW_FORM_data1);
  // Attribute and form both have to be looked at before a slot is used: slot 16 has a form without
  // an attribute, the stride an attribute without a form, and slot 11 neither.
  EXPECT_EQ(dwarf_slot_attribute(16), DW_AT_none);
  EXPECT_EQ(dwarf_slot_form(slot_byte_stride), DW_FORM_none);
  EXPECT_EQ(dwarf_slot_form(11), DW_FORM_none);
}

// The slot table row for row: every slot's attribute and form; a slot not in the table has neither, but the stride,
// which has a comment name and no form.
TEST_F(DieStoreTest, EverySlotHasTheAttributeAndFormOfItsRow) {
  struct Row {
    int slot;
    uint16_t attribute;
    uint16_t form;
  };
  // Slots are given as plain numbers, not by their slot constants, so that renumbering a constant
  // can't change the expected table along with the code.
  const Row rows[] = {
      {0, DW_AT_sibling, DW_FORM_ref4},
      {1, DW_AT_location, DW_FORM_exprloc},
      {2, DW_AT_name, DW_FORM_strp},
      {3, DW_AT_ordering, DW_FORM_data1},
      {4, DW_AT_byte_size, DW_FORM_data1},
      {5, DW_AT_bit_offset, DW_FORM_data1},
      {6, DW_AT_bit_size, DW_FORM_data1},
      {7, DW_AT_stmt_list, DW_FORM_sec_offset},
      {8, DW_AT_low_pc, DW_FORM_addr},
      {9, DW_AT_high_pc, DW_FORM_data8},
      {10, DW_AT_language, DW_FORM_data1},
      {12, DW_AT_comp_dir, DW_FORM_strp},
      {13, DW_AT_const_value, DW_FORM_sdata},
      {14, DW_AT_containing_type, DW_FORM_ref4},
      {16, DW_AT_none, DW_FORM_data1},
      {18, DW_AT_lower_bound, DW_FORM_data1},
      {19, DW_AT_producer, DW_FORM_strp},
      {20, DW_AT_prototyped, DW_FORM_flag_present},
      {24, DW_AT_upper_bound, DW_FORM_data1},
      {25, DW_AT_none, DW_FORM_ref4},
      {26, DW_AT_accessibility, DW_FORM_data1},
      {28, DW_AT_artificial, DW_FORM_flag_present},
      {30, DW_AT_calling_convention, DW_FORM_data1},
      {32, DW_AT_data_member_location, DW_FORM_data1},
      {33, DW_AT_decl_file, DW_FORM_data1},
      {34, DW_AT_decl_line, DW_FORM_data1},
      {35, DW_AT_decl_column, DW_FORM_data1},
      {36, DW_AT_declaration, DW_FORM_flag_present},
      {37, DW_AT_encoding, DW_FORM_data1},
      {38, DW_AT_external, DW_FORM_flag_present},
      {39, DW_AT_frame_base, DW_FORM_exprloc},
      {40, DW_AT_identifier_case, DW_FORM_data1},
      {41, DW_AT_import, DW_FORM_ref4},
      {42, DW_AT_string_length, DW_FORM_exprloc},
      {44, DW_AT_namelist_items, DW_FORM_ref4},
      {46, DW_AT_specification, DW_FORM_ref4},
      {48, DW_AT_type, DW_FORM_ref4},
      {51, DW_AT_virtuality, DW_FORM_data1},
      {52, DW_AT_vtable_elem_location, DW_FORM_exprloc},
      {53, DW_AT_allocated, DW_FORM_exprloc},
      {54, DW_AT_associated, DW_FORM_exprloc},
      {55, DW_AT_data_location, DW_FORM_exprloc},
      {59, DW_AT_none, DW_FORM_sec_offset},
      {70, DW_AT_explicit, DW_FORM_flag_present},
      {71, DW_AT_object_pointer, DW_FORM_ref4},
      {76, DW_AT_main_subprogram, DW_FORM_flag_present},
      {79, DW_AT_enum_class, DW_FORM_flag_present},
      {80, DW_AT_linkage_name, DW_FORM_strp},
      {81, DW_AT_GNU_all_tail_call_sites, DW_FORM_flag_present},
      {82, DW_AT_GNU_all_call_sites, DW_FORM_flag_present},
  };
  std::vector<const Row*> by_slot(die_slot_count, nullptr);
  for (const Row& row : rows) by_slot[row.slot] = &row;
  for (int slot = 0; slot < die_slot_count; ++slot) {
    SCOPED_TRACE(slot);
    if (const Row* row = by_slot[slot]) {
      EXPECT_EQ(dwarf_slot_attribute(slot), row->attribute);
      EXPECT_EQ(dwarf_slot_form(slot), row->form);
    } else {
      EXPECT_EQ(dwarf_slot_attribute(slot), slot == slot_byte_stride ? DW_AT_byte_stride : DW_AT_none);
      EXPECT_EQ(dwarf_slot_form(slot), DW_FORM_none);
    }
  }
  EXPECT_EQ(die_slot_count, 83);
}

TEST_F(DieStoreTest, ChildrenMoveAndKeepTheirOrder) {
  die_record* a = child(unit, DW_TAG_variable);
  die_record* b = child(unit, DW_TAG_variable);
  die_record* c = child(unit, DW_TAG_variable);

  dwarf_append_child(&unit, &unit);
  EXPECT_EQ(unit->parent, nullptr);

  // Appending a child again moves it to the end.
  dwarf_append_child(&unit, &a);
  EXPECT_EQ(children(unit), (std::vector<die_record*>{b, c, a}));
  // `a` was first and is now last, so its back link has to change from null to c.
  EXPECT_EQ(a->previous_sibling, c);

  // The old parent's first child moves to a new parent; the rest stay in order.
  die_record* routine = child(unit, DW_TAG_subprogram);
  // Before this the unit holds b, c, a, routine, so b is its first child and the unit's
  // first_child has to move on to c.
  dwarf_append_child(&routine, &b);
  EXPECT_EQ(children(unit), (std::vector<die_record*>{c, a, routine}));
  EXPECT_EQ(children(routine), (std::vector<die_record*>{b}));
  EXPECT_EQ(b->parent, routine);
  // b was followed by c. A link left over from the old list would make the routine's children run
  // on into the unit's.
  EXPECT_EQ(b->next_sibling, nullptr);

  // A middle child leaves its neighbours joined.
  dwarf_detach_die(a);
  EXPECT_EQ(children(unit), (std::vector<die_record*>{c, routine}));
  EXPECT_EQ(routine->previous_sibling, c);
  EXPECT_EQ(a->parent, nullptr);

  // Under a routine's child, a new DIE follows it among the routine's children; under a block it is a child.
  die_record* next = dwarf_new_die(DW_TAG_variable);
  // b is a variable, which opens no scope here, so the new DIE goes to b's parent, the routine.
  dwarf_attach_in_scope(&b, &next);
  EXPECT_EQ(children(routine), (std::vector<die_record*>{b, next}));
  EXPECT_EQ(next->parent, routine);
  die_record* block = child(routine, DW_TAG_lexical_block);
  die_record* inner = dwarf_new_die(DW_TAG_variable);
  dwarf_attach_in_scope(&block, &inner);
  EXPECT_EQ(children(block), (std::vector<die_record*>{inner}));
}

TEST_F(DieStoreTest, TopLevelNamespacesStayInOrderOfTheirLines) {
  die_record* early = child(unit, DW_TAG_variable);
  number(early, slot_decl_line, 5);
  die_record* unlined = child(unit, DW_TAG_base_type);
  die_record* late = child(unit, DW_TAG_variable);
  number(late, slot_decl_line, 20);

  die_record* on_30 = namespace_on_line(30);
  dwarf_place_namespace(on_30);
  die_record* on_10 = namespace_on_line(10);
  dwarf_place_namespace(on_10);
  die_record* on_1 = namespace_on_line(1);
  dwarf_place_namespace(on_1);
  EXPECT_EQ(children(unit), (std::vector<die_record*>{on_1, early, unlined, on_10, late, on_30}));
  for (die_record* child : children(unit)) EXPECT_EQ(child->parent, unit);
  EXPECT_EQ(late->previous_sibling, on_10);

  // A namespace that is already placed, or a nested one, does not move.
  die_record* nested = namespace_on_line(2);
  dwarf_append_child(&on_10, &nested);
  dwarf_place_namespace(nested);
  dwarf_place_namespace(on_30);
  // The count stays at six, since `nested` remains under on_10 and on_30 is not linked twice.
  EXPECT_EQ(children(unit).size(), 6u);
}

TEST_F(DieStoreTest, BaseTypesAreSharedAndNamedByKind) {
  die_record* first = nullptr;
  die_record* again = nullptr;
  int made = 0;
  // `made` tells the caller whether the DIE is new, 1, or was found in the registry, 0.
  dwarf_find_base_types(kit::integer_type_of_kind(kit::ik_int), DW_TAG_base_type, &first, &made);
  EXPECT_EQ(made, 1);
  dwarf_find_type_pointer(&again, kit::integer_type_of_kind(kit::ik_int), 0, nullptr);
  EXPECT_EQ(again, nullptr) << "an integer type has its own list";
  dwarf_find_base_types(kit::integer_type_of_kind(kit::ik_int), DW_TAG_base_type, &again, &made);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(again, first);

  // Copies take the changes, so that the types integer_type_of_kind() and float_type_of_kind()
  // hand out keep their meaning for other users.
  kit::a_type bool_type = *kit::integer_type_of_kind(kit::ik_unsigned_char);
  bool_type.integer.is_bool = true;
  kit::a_type wchar_type = *kit::integer_type_of_kind(kit::ik_int);
  wchar_type.integer.is_wchar_t = true;
  kit::a_type float128 = *kit::float_type_of_kind(kit::fk_long_double);
  float128.float_kind = kit::fk_float128;
  float128.size = 16;
  struct Case {
    const kit::a_type* type;
    const char* name;
    int64_t size;
    int64_t encoding;
  } cases[] = {
      {&bool_type, "bool", 1, DW_ATE_boolean},
      {&wchar_type, "wchar_t", 4, DW_ATE_signed},
      {kit::integer_type_of_kind(kit::ik_unsigned_long), "long unsigned int", 8, DW_ATE_unsigned},
      {kit::integer_type_of_kind(kit::ik_char), "char", 1, DW_ATE_signed_char},
      {&float128, "long double", 16, DW_ATE_float},
      // A 128-bit integer is described, not refused.
      {kit::integer_type_of_kind(kit::ik_int128), "__int128", 16, DW_ATE_signed},
  };
  for (const Case& c : cases) {
    die_record* die = nullptr;
    dwarf_find_base_types(c.type, DW_TAG_base_type, &die, &made);
    // Stops the test on a null, because the next line reads through `die`.
    ASSERT_NE(die, nullptr) << c.name;
    EXPECT_STREQ(die->name, c.name);
    EXPECT_STREQ(dwarf_attribute_string(die, slot_name), c.name);
    EXPECT_EQ(dwarf_attribute_value(die, slot_byte_size), c.size) << c.name;
    EXPECT_EQ(dwarf_attribute_value(die, slot_encoding), c.encoding) << c.name;
  }
}

// Every integer kind, every floating kind and its complex form, and an imaginary type, with its name and encoding;
// the byte size is the type's own but for int and unsigned int, which are 4 bytes.
TEST_F(DieStoreTest, EachArithmeticKindHasItsBaseType) {
  // Indexed by kind minus ik_char, so the order must be that of the kit's integer kinds from
  // ik_char to ik_unsigned_long_long.
  const std::pair<const char*, int64_t> integers[] = {
      {"char", DW_ATE_signed_char},         {"signed char", DW_ATE_signed_char},
      {"unsigned char", DW_ATE_unsigned_char}, {"short int", DW_ATE_signed},
      {"unsigned short", DW_ATE_unsigned},  {"int", DW_ATE_signed},
      {"unsigned int", DW_ATE_unsigned},    {"long int", DW_ATE_signed},
      {"long unsigned int", DW_ATE_unsigned}, {"long long int", DW_ATE_signed},
      {"unsigned long long int", DW_ATE_unsigned},
  };
  // Indexed by the floating kind itself, which relies on fk_float, fk_double and fk_long_double
  // being 0, 1 and 2. The second column names the complex form.
  const char* const floats[][2] = {
      {"float", "complex float"}, {"double", "complex double"}, {"long double", "complex long double"}};
  // Holds the type by value, since the complex and imaginary types are changed copies that live
  // nowhere else.
  struct Case {
    kit::a_type type;
    const char* name;
    int64_t encoding;
  };
  std::vector<Case> cases;
  for (int kind = kit::ik_char; kind <= kit::ik_unsigned_long_long; kind++)
    cases.push_back({*kit::integer_type_of_kind(kind), integers[kind - kit::ik_char].first,
                     integers[kind - kit::ik_char].second});
  for (int kind = kit::fk_float; kind <= kit::fk_long_double; kind++) {
    cases.push_back({*kit::float_type_of_kind(kind), floats[kind][0], DW_ATE_float});
    kit::a_type complex = *kit::float_type_of_kind(kind), imaginary = complex;
    complex.kind = kit::tk_complex;
    // A complex value is two parts of the plain type, so complex float is expected to take 2 * 4 =
    // 8 bytes.
    complex.size *= 2;
    // `imaginary` was copied before the kind and size of `complex` changed, so it keeps the plain
    // size. Only the float's, 4 bytes, is tested: a double's would get the same DIE and fail
    // against its own 8.
    imaginary.kind = kit::tk_imaginary;
    cases.push_back({complex, floats[kind][1], DW_ATE_complex_float});
    // Every imaginary type shares the one DIE, made for the first of them.
    if (kind == kit::fk_float) cases.push_back({imaginary, "imaginary", DW_ATE_imaginary_float});
  }
  for (const Case& c : cases) {
    die_record* die = nullptr;
    int made = 0;
    dwarf_find_base_types(&c.type, DW_TAG_base_type, &die, &made);
    ASSERT_NE(die, nullptr) << c.name;
    EXPECT_STREQ(dwarf_attribute_string(die, slot_name), c.name);
    EXPECT_EQ(dwarf_attribute_value(die, slot_encoding), c.encoding) << c.name;
    const bool four_bytes = std::string(c.name) == "int" || std::string(c.name) == "unsigned int";
    EXPECT_EQ(dwarf_attribute_value(die, slot_byte_size), four_bytes ? 4 : int64_t(c.type.size)) << c.name;
  }
}

TEST_F(DieStoreTest, InCEachTypeHasItsOwnEntry) {
  kit::a_type* first = kit::builder::struct_type("s", {{"a", kit::integer_type_of_kind(kit::ik_int)}});
  kit::a_type* second = kit::builder::struct_type("s", {{"a", kit::integer_type_of_kind(kit::ik_int)}});
  die_record* die = dwarf_new_die(DW_TAG_structure_type);
  dwarf_pointer_type_set(die, first, 0, nullptr);
  die_record* found = nullptr;
  dwarf_find_type_pointer(&found, first, 0, nullptr);
  EXPECT_EQ(found, die);
  // Cleared so that a miss shows as null, whatever the lookup does to its output when it finds
  // nothing.
  found = nullptr;
  dwarf_find_type_pointer(&found, second, 0, nullptr);
  EXPECT_EQ(found, nullptr);
  dwarf_find_type_pointer(&found, nullptr, 0, nullptr);
  EXPECT_EQ(found, nullptr);

  // Typedefs go by qualifier list.
  kit::a_type* name = kit::builder::typedef_type("t", first);
  die_record* typedef_die = dwarf_new_die(DW_TAG_typedef);
  // The DIE is filed under the typedef qualifier, so the same type asked for with const must miss
  // and with typedef must hit.
  dwarf_pointer_type_set(typedef_die, name, dwarf_qualifier_typedef, nullptr);
  dwarf_find_type_pointer(&found, name, dwarf_qualifier_const, nullptr);
  EXPECT_EQ(found, nullptr);
  dwarf_find_type_pointer(&found, name, dwarf_qualifier_typedef, nullptr);
  EXPECT_EQ(found, typedef_die);
  EXPECT_EQ(dwarf_find_equal_typedef(name), name);
}

TEST_F(DieStoreTest, UnnamedUnionsOnOneLineAreEqualAndStructuresNot) {
  kit::a_source_file* file = kit::add_source_file("t.c", "/t.c", false);
  // Positions are sequence numbers that go up line by line, so seq + 3 and seq + 4 below are on
  // neighbouring lines.
  const uint32_t seq = kit::add_source_lines(file, 1, 10);
  kit::a_type* types[4];
  for (int i = 0; i < 4; ++i) {
    types[i] = kit::builder::struct_type(nullptr, {{"a", kit::integer_type_of_kind(kit::ik_int)}});
    types[i]->name = nullptr;
    types[i]->kind = i < 2 ? kit::tk_union : kit::tk_struct;
    types[i]->decl_position.seq = seq + 3;
  }
  types[1]->name = "u";  // the name that the second declaration gave itself for linkage
  EXPECT_TRUE(dwarf_types_equal(types[0], types[1]));
  types[3]->name = "s";
  // Same line and a name on one side, as with the unions; only the kind makes the answer differ.
  EXPECT_FALSE(dwarf_types_equal(types[2], types[3]));
  types[1]->decl_position.seq = seq + 4;
  EXPECT_FALSE(dwarf_types_equal(types[0], types[1]));

  // A template's instance counts as declared where its template's own class is.
  kit::a_type* prototype = kit::builder::struct_type("box", {});
  // The prototype is at seq + 6 and the instance at seq + 8. `other` is put at seq + 6, so it can
  // equal the instance only if the prototype's position is used.
  prototype->decl_position.seq = seq + 6;
  kit::a_template templ;
  templ.prototype = prototype;
  kit::a_type* instance = kit::builder::struct_type("box<int>", {});
  instance->decl_position.seq = seq + 8;
  instance->class_info->is_template_class = true;
  instance->class_info->assoc_template = &templ;
  kit::a_type* other = kit::builder::struct_type(nullptr, {});
  other->decl_position.seq = seq + 6;
  // Gives both the same name text, which leaves the position to decide.
  other->unmangled_name_or_mangled_encoding = instance->name;
  EXPECT_TRUE(dwarf_types_equal(instance, other));
  templ.prototype = nullptr;
  // Without a prototype there is only the instance's own seq + 8, which is not `other`'s seq + 6.
  EXPECT_FALSE(dwarf_types_equal(instance, other));
}

// Copies the key, so that a test can hold several at once without depending on how long the
// registry keeps its text.
std::string key_of(const kit::a_type* type) {
  const char* key = nullptr;
  dwarf_get_subroutine_key(type, &key);
  return key;
}

TEST_F(DieStoreTest, RoutineKeysTellApartWhatTheyPointAt) {
  using kit::builder::routine_type;
  kit::a_type* void_type = kit::void_type();
  kit::a_type* char_type = kit::integer_type_of_kind(kit::ik_char);
  kit::a_type* double_type = kit::float_type_of_kind(kit::fk_double);
  kit::a_type* int_type = kit::integer_type_of_kind(kit::ik_int);
  kit::a_type* vla = kit::builder::array_type(int_type, 0);
  // A length of 0 with this flag stands for a variable-length array; a pointer to it must get
  // another key than a pointer to int[5].
  vla->array.is_variable_length = true;

  // The return type comes first and the parameters follow: void without parameters here, then int
  // with a pointer to char and a double. The pointed-at type is set in angle brackets, so its end
  // is known.
  EXPECT_EQ(key_of(routine_type(void_type, {})), "##(#v#)");
  EXPECT_EQ(key_of(routine_type(int_type, {kit::make_pointer_type(char_type), double_type})), "##(#i#p<#c>#d#)");
  // A typedef adds its name, ended by a semicolon, and then the type behind it, here a const int.
  EXPECT_EQ(key_of(routine_type(int_type, {kit::builder::typedef_type("ci", kit::builder::qualified_type(
                                                                            int_type, kit::tq_const))})),
            "##(#i#tci;#tc#i#)");

  // Keys that the registry compares: each pair must differ.
  kit::a_type* pairs[][2] = {
      {routine_type(void_type, {kit::make_pointer_type(char_type)}),
       routine_type(void_type, {kit::make_pointer_type(double_type)})},
      {routine_type(void_type, {kit::builder::array_type(int_type, 12)}),
       routine_type(void_type, {kit::builder::array_type(kit::builder::array_type(int_type, 4), 3)})},
      {routine_type(void_type, {int_type}), routine_type(void_type, {int_type}, /*has_ellipsis=*/true)},
      {routine_type(void_type, {kit::make_pointer_type(vla)}),
       routine_type(void_type, {kit::make_pointer_type(kit::builder::array_type(int_type, 5))})},
      {routine_type(void_type, {kit::make_pointer_type(routine_type(int_type, {int_type})), int_type}),
       routine_type(void_type, {kit::make_pointer_type(routine_type(int_type, {int_type, int_type}))})},
  };
  // The second pair has 12 ints on either side, int[12] and int[3][4]. In the last pair both
  // routines list the same types in the same order, and only the end of the inner parameter list
  // tells whether the final int belongs to the pointed-at routine or to the outer one.
  for (auto& pair : pairs) EXPECT_NE(key_of(pair[0]), key_of(pair[1]));

  // The pointer list tells two pointers to routines apart by their keys.
  kit::a_type* to_char = kit::make_pointer_type(pairs[0][0]);
  kit::a_type* to_double = kit::make_pointer_type(pairs[0][1]);
  const std::string char_key = key_of(pairs[0][0]);
  const std::string double_key = key_of(pairs[0][1]);
  die_record* die = dwarf_new_die(DW_TAG_pointer_type);
  // The entry is given a copy of the key, so it does not depend on `char_key`, a local string.
  dwarf_pointer_type_set(die, to_char, 0, dwarf_copy_text(char_key.c_str()));
  die_record* found = nullptr;
  // Both types are unqualified pointers to routines, so the key is what keeps them apart; without
  // it, a pointer to the other routine could get this DIE.
  dwarf_find_type_pointer(&found, to_double, 0, double_key.c_str());
  EXPECT_EQ(found, nullptr);
  // A pointer type from another call still finds the DIE, as it points at the same routine type
  // and brings the same key.
  dwarf_find_type_pointer(&found, kit::make_pointer_type(pairs[0][0]), 0, char_key.c_str());
  EXPECT_EQ(found, die);
}

TEST_F(DieStoreTest, ArrayAndSubroutineListsMatchWholeKeys) {
  kit::a_type* int_type = kit::integer_type_of_kind(kit::ik_int);
  die_record* three_by_four = dwarf_new_die(DW_TAG_array_type);
  // An entry is found by element type and bounds text together; the misses below change one of
  // them at a time.
  dwarf_record_array_type(three_by_four, int_type, "3,4");
  EXPECT_EQ(dwarf_find_array_type(int_type, "3,4"), three_by_four);
  EXPECT_EQ(dwarf_find_array_type(int_type, "2,104"), nullptr);
  EXPECT_EQ(dwarf_find_array_type(kit::integer_type_of_kind(kit::ik_long), "3,4"), nullptr);

  die_record* routine = dwarf_new_die(DW_TAG_subroutine_type);
  dwarf_record_subroutine_type(routine, "##(#v#)");
  EXPECT_EQ(dwarf_find_subroutine_type("##(#v#)"), routine);
  EXPECT_EQ(dwarf_find_subroutine_type("##(#i#)"), nullptr);

  // Entities are told apart by address, so a local int will do.
  int entity = 0;
  EXPECT_FALSE(dwarf_is_handled_entity(&entity));
  dwarf_mark_handled_entity(&entity);
  EXPECT_TRUE(dwarf_is_handled_entity(&entity));
  // Clearing forgets the marks, so the same entity counts as new again.
  dwarf_clear_handled_entities();
  EXPECT_FALSE(dwarf_is_handled_entity(&entity));
}

}  // namespace
