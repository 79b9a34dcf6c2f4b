// The attribute recipe of every tag, row for row: which attributes a DIE writes and in which order, in the
// abbreviation and in .debug_info, when every slot it could use is present and when the conditions of a row fail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwarf/die_store.h"
#include "dwarf/output_internal.h"
#include "dwarf_fixture.h"

namespace {

using Slots = std::vector<int>;

// A DIE of `tag` whose slots are all filled but `absent`; `first_child` gives it a written first child and
// `tail_call` sets its tail-call flag.
struct RecipeRow {
  const char* what;
  uint16_t tag;
  // Slots that build() leaves unset, to make a row's conditions fail or to pick another variant of
  // the tag.
  Slots absent;
  Slots abbreviation;  // the recipe in abbreviation order
  Slots comments;      // in .debug_info order where it differs, else empty
  // Opcode stored in slot_location. A template value parameter writes its location with DW_OP_addr
  // but leaves it out with DW_OP_fbreg, so the rows for it need both.
  int64_t location = DW_OP_fbreg;
  bool first_child = false;
  // Swaps the derived DW_AT_GNU_all_call_sites of a definition for DW_AT_GNU_all_tail_call_sites.
  bool tail_call = false;
  bool unnamed = false;  // the name slot is present but holds no text
};

// Short names that let a row read as a list of attributes. They convert to int, so a brace list of
// them initialises Slots directly.
enum : int {
  S_sibling = slot_sibling, S_location = slot_location, S_name = slot_name, S_ordering = slot_ordering,
  S_byte_size = slot_byte_size, S_bit_offset = slot_bit_offset, S_bit_size = slot_bit_size,
  S_stmt_list = slot_stmt_list, S_low_pc = slot_low_pc, S_high_pc = slot_high_pc, S_language = slot_language,
  S_comp_dir = slot_comp_dir, S_const_value = slot_const_value, S_containing_type = slot_containing_type,
  S_upper_bound = slot_upper_bound, S_producer = slot_producer, S_prototyped = slot_prototyped,
  S_accessibility = slot_accessibility, S_artificial = slot_artificial,
  S_calling_convention = slot_calling_convention, S_data_member_location = slot_data_member_location,
  S_decl_file = slot_decl_file, S_decl_line = slot_decl_line, S_decl_column = slot_decl_column,
  S_declaration = slot_declaration, S_encoding = slot_encoding, S_external = slot_external,
  S_frame_base = slot_frame_base, S_identifier_case = slot_identifier_case, S_import = slot_import,
  S_specification = slot_specification, S_type = slot_type, S_virtuality = slot_virtuality,
  S_vtable_elem_location = slot_vtable_elem_location, S_allocated = slot_allocated,
  S_associated = slot_associated, S_data_location = slot_data_location, S_explicit = slot_explicit,
  S_object_pointer = slot_object_pointer, S_main_subprogram = slot_main_subprogram, S_enum_class = slot_enum_class,
  S_linkage_name = slot_linkage_name, S_tail_calls = slot_GNU_all_tail_call_sites,
  S_calls = slot_GNU_all_call_sites,
};

// Expands to three neighbouring list elements. The rows of a variable with a specification can't
// use it: there the line moves behind the specification, or is left out when no linkage name is
// present.
#define DECL S_decl_file, S_decl_line, S_decl_column

// A filled slot that a row does not list must be left out: the base type gets its slots filled
// like any other tag, yet only size, encoding and name may come out. Comparing rows of one tag
// shows a condition; a variable without the external slot, for example, also loses its linkage
// name. The union and the enumeration have two orders, as the abbreviation puts the declaration
// flag at another place than .debug_info does.
const RecipeRow recipe_rows[] = {
    {"unit", DW_TAG_compile_unit, {},
     {S_producer, S_language, S_identifier_case, S_name, S_comp_dir, S_low_pc, S_high_pc, S_stmt_list}, {}},
    {"unit without line slot", DW_TAG_compile_unit, {S_stmt_list, S_low_pc, S_high_pc, S_comp_dir},
     {S_producer, S_language, S_identifier_case, S_name, S_stmt_list}, {}},
    {"base type", DW_TAG_base_type, {}, {S_byte_size, S_encoding, S_name}, {}},
    {"pointer", DW_TAG_pointer_type, {}, {S_byte_size, S_type}, {}},
    {"reference", DW_TAG_reference_type, {}, {S_byte_size, S_type}, {}},
    {"rvalue reference", DW_TAG_rvalue_reference_type, {}, {S_byte_size, S_type}, {}},
    {"const", DW_TAG_const_type, {}, {S_type}, {}},
    {"volatile", DW_TAG_volatile_type, {}, {S_type}, {}},
    {"restrict", DW_TAG_restrict_type, {}, {S_type}, {}},
    {"pointer to member", DW_TAG_ptr_to_member_type, {}, {S_containing_type, S_type}, {}},
    {"unspecified type", DW_TAG_unspecified_type, {}, {S_name}, {}},
    {"unspecified parameters", DW_TAG_unspecified_parameters, {}, {}, {}},
    {"typedef", DW_TAG_typedef, {}, {S_name, DECL, S_type, S_accessibility}, {}},
    {"array", DW_TAG_array_type, {},
     {S_ordering, S_data_location, S_allocated, S_associated, S_type, S_sibling}, {}},
    {"subrange", DW_TAG_subrange_type, {}, {S_type, S_upper_bound}, {}},
    {"subroutine type", DW_TAG_subroutine_type, {}, {S_prototyped, S_type, S_sibling}, {}},
    {"class declaration", DW_TAG_class_type, {},
     {S_name, S_declaration, S_byte_size, S_containing_type, S_accessibility, S_sibling}, {}},
    {"class", DW_TAG_class_type, {S_declaration},
     {S_name, S_byte_size, DECL, S_containing_type, S_accessibility, S_sibling}, {}},
    {"structure", DW_TAG_structure_type, {S_declaration},
     {S_name, S_byte_size, DECL, S_containing_type, S_accessibility, S_sibling}, {}},
    {"union", DW_TAG_union_type, {},
     {S_name, S_byte_size, DECL, S_accessibility, S_sibling, S_declaration},
     {S_name, S_byte_size, S_declaration, DECL, S_accessibility, S_sibling}},
    {"enumeration", DW_TAG_enumeration_type, {},
     {S_name, S_encoding, S_byte_size, S_type, S_enum_class, S_declaration, DECL, S_accessibility, S_sibling},
     {S_name, S_encoding, S_enum_class, S_declaration, S_byte_size, S_type, DECL, S_accessibility, S_sibling}},
    {"enumerator", DW_TAG_enumerator, {}, {S_name, S_const_value}, {}},
    {"member", DW_TAG_member, {},
     {S_name, DECL, S_type, S_byte_size, S_bit_size, S_bit_offset, S_data_member_location, S_artificial, S_external,
      S_accessibility, S_declaration, S_const_value},
     {}},
    {"inheritance", DW_TAG_inheritance, {}, {S_type, S_data_member_location, S_virtuality, S_accessibility}, {}},
    {"template type parameter", DW_TAG_template_type_param, {}, {S_name, S_type}, {}},
    {"template value parameter", DW_TAG_template_value_param, {}, {S_name, S_type, S_const_value, S_location}, {},
     DW_OP_addr},
    {"template value parameter without a name text", DW_TAG_template_value_param, {},
     {S_type, S_const_value, S_location}, {}, DW_OP_addr, false, false, true},
    {"template value parameter in a frame", DW_TAG_template_value_param, {}, {S_name, S_type, S_const_value}, {}},
    {"parameter", DW_TAG_formal_parameter, {}, {S_name, DECL, S_type, S_artificial, S_location}, {}},
    {"variable", DW_TAG_variable, {S_specification},
     {S_name, DECL, S_linkage_name, S_type, S_external, S_declaration, S_const_value, S_artificial, S_location}, {}},
    {"variable without external", DW_TAG_variable, {S_specification, S_external},
     {S_name, DECL, S_type, S_declaration, S_const_value, S_artificial, S_location}, {}},
    {"variable with specification", DW_TAG_variable, {},
     {S_name, S_decl_file, S_decl_column, S_type, S_external, S_declaration, S_const_value, S_artificial,
      S_specification, S_decl_line, S_linkage_name, S_location},
     {}},
    {"variable with specification, no linkage name", DW_TAG_variable, {S_linkage_name},
     {S_name, S_decl_file, S_decl_column, S_type, S_external, S_declaration, S_const_value, S_artificial,
      S_specification, S_location},
     {}},
    {"routine definition", DW_TAG_subprogram, {S_specification, S_declaration},
     {S_external, S_name, DECL, S_main_subprogram, S_calling_convention, S_linkage_name, S_prototyped, S_type,
      S_artificial, S_virtuality, S_vtable_elem_location, S_containing_type, S_accessibility, S_explicit,
      S_object_pointer, S_low_pc, S_high_pc, S_frame_base, S_calls, S_sibling},
     {}, DW_OP_fbreg, true},
    {"routine definition of a declaration", DW_TAG_subprogram, {S_declaration},
     {S_external, S_specification, DECL, S_main_subprogram, S_calling_convention, S_prototyped, S_type,
      S_artificial, S_virtuality, S_vtable_elem_location, S_containing_type, S_accessibility, S_explicit, S_low_pc,
      S_high_pc, S_frame_base, S_object_pointer, S_tail_calls, S_sibling},
     {}, DW_OP_fbreg, true, true},
    {"routine declaration", DW_TAG_subprogram, {S_specification, S_calling_convention, S_virtuality},
     {S_external, S_name, DECL, S_linkage_name, S_prototyped, S_type, S_artificial, S_vtable_elem_location,
      S_containing_type, S_accessibility, S_declaration, S_explicit, S_object_pointer, S_low_pc, S_high_pc,
      S_sibling},
     {}, DW_OP_fbreg, true},
    {"routine without external or object parameter", DW_TAG_subprogram,
     {S_specification, S_declaration, S_external},
     {S_name, DECL, S_main_subprogram, S_calling_convention, S_prototyped, S_type, S_artificial, S_virtuality,
      S_vtable_elem_location, S_containing_type, S_accessibility, S_explicit, S_low_pc, S_high_pc, S_frame_base,
      S_calls, S_sibling},
     {}},
    {"namespace", DW_TAG_namespace, {}, {S_name, DECL, S_sibling}, {}},
    {"anonymous namespace", DW_TAG_namespace, {S_name}, {S_sibling}, {}},
    {"using directive", DW_TAG_imported_module, {}, {DECL, S_import}, {}},
    {"using declaration", DW_TAG_imported_declaration, {}, {S_name, DECL, S_import}, {}},
};

#undef DECL

// Slots whose value is a text, and those that name a DIE; every other slot holds a number.
bool is_text_slot(int slot) {
  // The form can't tell the text slots: name, producer, directory and linkage name have
  // DW_FORM_strp, but the two pc slots hold text under DW_FORM_addr and DW_FORM_data8, so the
  // slots are listed.
  return slot == slot_name || slot == slot_producer || slot == slot_comp_dir || slot == slot_linkage_name ||
         slot == slot_low_pc || slot == slot_high_pc;
}

// DW_FORM_ref4 is an offset within the unit, so it picks out sibling, type, specification and the
// like.
bool is_reference_slot(int slot) { return dwarf_slot_form(slot) == DW_FORM_ref4; }

// build() makes a DIE for a row, dwarf_die_recipe() gives the attributes it would write, and
// recipe_of() and names() turn them into a string to compare.
class DwarfRecipeTest : public DwarfStoreTest {
 protected:
  // The base fixture leaves the unit unmarked, so it is marked here. `target` comes from child()
  // and so is marked too; otherwise the recipes would leave out the references that build() makes
  // to it.
  void SetUp() override {
    DwarfStoreTest::SetUp();
    dwarf_get_unit_header()->root = unit;
    dwarf_mark_die(unit);
    target = child(unit, DW_TAG_base_type);
  }

  die_record* build(const RecipeRow& row) {
    die_record* die = child(unit, row.tag);
    // Fills by slot number instead of from the row's expected list, so that a recipe gets the
    // chance to write an attribute it should not.
    for (int slot = 0; slot < die_slot_count; ++slot) {
      // The call-site flags are never stored: the recipe derives them from the tail-call flag.
      if (dwarf_slot_attribute(slot) == DW_AT_none || dwarf_slot_form(slot) == DW_FORM_none) continue;
      if (slot == slot_GNU_all_tail_call_sites || slot == slot_GNU_all_call_sites) continue;
      bool skip = false;
      for (int absent : row.absent) skip |= absent == slot;
      if (skip) continue;
      // The record exists but no text is set, which is a different case from an absent slot: the
      // recipe has to look at the text, not only at the record.
      if (slot == slot_name && row.unnamed) {
        dwarf_add_attribute(&die, slot);
      } else if (is_text_slot(slot)) {
        text(die, slot, "text");
      } else if (is_reference_slot(slot)) {
        reference(die, slot, target);
      } else if (slot == slot_location) {
        number(die, slot, row.location);
      } else if (slot == slot_data_location) {
        number(die, slot, DW_OP_fbreg);
      } else {
        // Flags take the 4 as well. The tests compare which attributes come out and in what order,
        // not their values.
        number(die, slot, 4);
      }
    }
    // child() marks the parameter, which lets the recipe give the routine an object pointer.
    // Without it the pointer is left out although its slot is filled, as in the row without an
    // object parameter.
    if (row.first_child) child(die, DW_TAG_formal_parameter);
    if (row.tail_call) die->flags |= die_flag_tail_call;
    return die;
  }

  // `comment_order` false asks for the order of the abbreviation, true for that of .debug_info.
  // Only the first `count` items of the recipe are read.
  static Slots recipe_of(const die_record* die, bool comment_order) {
    die_recipe recipe;
    dwarf_die_recipe(die, comment_order, &recipe);
    Slots slots;
    for (int i = 0; i < recipe.count; ++i) slots.push_back(recipe.items[i].slot);
    return slots;
  }

  // Compares as text, so that a failure prints the attribute codes in order: the base type row
  // gives "11 62 3 " for byte size, encoding and name. No two slots share a written attribute,
  // hence equal strings mean equal slots.
  static std::string names(const Slots& slots) {
    std::string text;
    for (int slot : slots) text += std::to_string(dwarf_slot_attribute(slot)) + " ";
    return text;
  }

  die_record* target = nullptr;
};

TEST_F(DwarfRecipeTest, EveryTagWritesItsRecipeInOrder) {
  // DIEs of earlier rows stay under the unit, but each row gets one of its own, so no slot carries
  // over.
  for (const RecipeRow& row : recipe_rows) {
    SCOPED_TRACE(row.what);
    die_record* die = build(row);
    // An empty `comments` means the same order as the abbreviation, not an empty recipe.
    const Slots comments = row.comments.empty() ? row.abbreviation : row.comments;
    EXPECT_EQ(names(recipe_of(die, false)), names(row.abbreviation));
    EXPECT_EQ(names(recipe_of(die, true)), names(comments));
  }
}

// A reference to a DIE that is not written would give the offset of whatever is written there instead: the
// attribute is left out, and so is the object pointer of a routine whose object parameter is not written.
TEST_F(DwarfRecipeTest, ReferencesToDiesNotWrittenAreLeftOut) {
  // Made without child() and never marked, so it counts as not written even though the next line
  // links it into the tree.
  die_record* dropped = dwarf_new_die(DW_TAG_base_type);
  dwarf_append_child(&unit, &dropped);
  die_record* pointer = child(unit, DW_TAG_pointer_type);
  number(pointer, slot_byte_size, 8);
  reference(pointer, slot_type, dropped);
  EXPECT_EQ(recipe_of(pointer, false), (Slots{slot_byte_size}));

  die_record* routine = child(unit, DW_TAG_subprogram);
  text(routine, slot_name, "m");
  // The slot names a DIE that is written, so a check of the reference alone would keep the
  // attribute. What counts is the routine's first child, `self`, which has no mark.
  reference(routine, slot_object_pointer, target);
  die_record* self = dwarf_new_die(DW_TAG_formal_parameter);
  dwarf_append_child(&routine, &self);
  // The call-site flag comes from the recipe itself, as the routine has no declaration slot and no
  // tail-call flag.
  EXPECT_EQ(recipe_of(routine, false), (Slots{slot_name, slot_GNU_all_call_sites}));
}

}  // namespace
