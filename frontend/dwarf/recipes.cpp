// Which attributes a DIE of each tag writes, in which order and under which conditions, and how each value becomes
// bytes. The sizing walk, the abbreviation and the DIE all follow the one recipe, so that they agree attribute by
// attribute.

#include <cstring>
#include <string>

#include "dwarf/output_internal.h"
#include "util/text.h"
#include "vom/directives.h"

namespace {

constexpr int64_t data1_limit = 255;
constexpr int64_t data2_limit = 65535;
constexpr int64_t data4_limit = 2147483647;
constexpr size_t inline_text_limit = 3;  // longer texts go to the string table
constexpr size_t address_bytes = 8;
constexpr size_t reference_bytes = 4;
constexpr size_t line_table_offset_bytes = 4;

// Builds one recipe; each `add` names an attribute that is written when its slot is present and its value usable.
struct RecipeBuilder {
  const die_record* die;
  die_recipe* recipe;

  bool has(int slot) const { return dwarf_has_attribute(die, slot); }

  void always(int slot, recipe_value kind) {
    if (recipe->count < max_recipe_items) recipe->items[recipe->count++] = {uint8_t(slot), kind};
  }

  void add(int slot, recipe_value kind, bool condition = true) {
    if (!condition || !has(slot)) return;
    if (kind == value_text && !die->slots[slot]->value.text) return;
    // A reference to a DIE that is not written would name an offset that holds something else.
    if (kind == value_reference && !dwarf_die_is_written(die->slots[slot]->value.die)) return;
    always(slot, kind);
  }

  void decl_coordinates(bool condition = true) {
    add(slot_decl_file, value_number, condition);
    add(slot_decl_line, value_number, condition);
    add(slot_decl_column, value_number, condition);
  }
};

void subprogram_recipe(RecipeBuilder& r) {
  const bool specification = r.has(slot_specification);
  const bool declaration = r.has(slot_declaration);
  const bool object_parameter = r.die->first_child && dwarf_die_is_written(r.die->first_child);
  r.add(slot_external, value_flag);
  r.add(slot_specification, value_reference);
  r.add(slot_name, value_text, !specification);
  r.decl_coordinates();
  if (r.has(slot_calling_convention)) {
    r.add(slot_main_subprogram, value_flag);
    r.add(slot_calling_convention, value_data1);
  }
  r.add(slot_linkage_name, value_text, !specification && r.has(slot_external));
  r.add(slot_prototyped, value_flag);
  r.add(slot_type, value_reference);
  r.add(slot_artificial, value_flag);
  r.add(slot_virtuality, value_data1);
  r.add(slot_vtable_elem_location, value_expression);
  r.add(slot_containing_type, value_reference);
  r.add(slot_accessibility, value_data1);
  r.add(slot_declaration, value_flag);
  r.add(slot_explicit, value_flag);
  if (!specification && object_parameter && r.has(slot_object_pointer)) r.always(slot_object_pointer, value_reference);
  r.add(slot_low_pc, value_address);
  r.add(slot_high_pc, value_length);
  if (!declaration) {
    r.add(slot_frame_base, value_expression);
    if (specification && object_parameter && r.has(slot_object_pointer)) r.always(slot_object_pointer, value_reference);
    r.always((r.die->flags & die_flag_tail_call) ? slot_GNU_all_tail_call_sites : slot_GNU_all_call_sites, value_flag);
  }
  r.add(slot_sibling, value_reference);
}

void variable_recipe(RecipeBuilder& r) {
  const bool specification = r.has(slot_specification);
  r.add(slot_name, value_text);
  r.add(slot_decl_file, value_number);
  r.add(slot_decl_line, value_number, !specification);
  r.add(slot_decl_column, value_number);
  r.add(slot_linkage_name, value_text,
        !specification && r.has(slot_name) && r.has(slot_decl_file) && r.has(slot_external));
  r.add(slot_type, value_reference);
  r.add(slot_external, value_flag);
  r.add(slot_declaration, value_flag);
  r.add(slot_const_value, value_constant);
  r.add(slot_artificial, value_flag);
  r.add(slot_specification, value_reference);
  if (specification && r.has(slot_decl_line) && r.has(slot_linkage_name)) {
    r.add(slot_decl_line, value_number);
    r.add(slot_linkage_name, value_text);
  }
  r.add(slot_location, value_expression);
}

void build_recipe(RecipeBuilder& r, bool comment_order) {
  const die_record* die = r.die;
  switch (die->tag) {
    case DW_TAG_compile_unit:
      r.add(slot_producer, value_text);
      r.add(slot_language, value_data1);
      r.add(slot_identifier_case, value_data1);
      r.add(slot_name, value_text);
      r.add(slot_comp_dir, value_text);
      r.add(slot_low_pc, value_address);
      r.add(slot_high_pc, value_length);
      r.always(slot_stmt_list, value_line_table);
      return;
    case DW_TAG_base_type:
      r.add(slot_byte_size, value_byte_size);
      r.add(slot_encoding, value_data1);
      r.add(slot_name, value_text);
      return;
    case DW_TAG_pointer_type:
    case DW_TAG_reference_type:
    case DW_TAG_rvalue_reference_type:
      r.add(slot_byte_size, value_byte_size);
      r.add(slot_type, value_reference);
      return;
    case DW_TAG_const_type:
    case DW_TAG_volatile_type:
    case DW_TAG_restrict_type: r.add(slot_type, value_reference); return;
    case DW_TAG_ptr_to_member_type:
      r.add(slot_containing_type, value_reference);
      r.add(slot_type, value_reference);
      return;
    case DW_TAG_unspecified_type: r.add(slot_name, value_text); return;
    case DW_TAG_typedef:
      r.add(slot_name, value_text);
      r.decl_coordinates();
      r.add(slot_type, value_reference);
      r.add(slot_accessibility, value_data1);
      return;
    case DW_TAG_array_type:
      r.add(slot_ordering, value_data1);
      r.add(slot_data_location, value_expression);
      r.add(slot_allocated, value_expression);
      r.add(slot_associated, value_expression);
      r.add(slot_type, value_reference);
      r.add(slot_sibling, value_reference);
      return;
    case DW_TAG_subrange_type:
      r.add(slot_type, value_reference);
      r.add(slot_upper_bound, value_number);
      return;
    case DW_TAG_subroutine_type:
      r.add(slot_prototyped, value_flag);
      r.add(slot_type, value_reference);
      r.add(slot_sibling, value_reference);
      return;
    case DW_TAG_class_type:
    case DW_TAG_structure_type: {
      const bool declaration = r.has(slot_declaration);
      r.add(slot_name, value_text);
      r.add(slot_declaration, value_flag);
      r.add(slot_byte_size, value_byte_size);
      r.decl_coordinates(!declaration);
      r.add(slot_containing_type, value_reference);
      r.add(slot_accessibility, value_data1);
      r.add(slot_sibling, value_reference);
      return;
    }
    case DW_TAG_union_type:
      r.add(slot_name, value_text);
      r.add(slot_byte_size, value_byte_size);
      if (comment_order) r.add(slot_declaration, value_flag);
      r.decl_coordinates();
      r.add(slot_accessibility, value_data1);
      r.add(slot_sibling, value_reference);
      if (!comment_order) r.add(slot_declaration, value_flag);
      return;
    case DW_TAG_enumeration_type:
      r.add(slot_name, value_text);
      r.add(slot_encoding, value_data1);
      if (comment_order) {
        r.add(slot_enum_class, value_flag);
        r.add(slot_declaration, value_flag);
      }
      r.add(slot_byte_size, value_byte_size);
      r.add(slot_type, value_reference);
      if (!comment_order) {
        r.add(slot_enum_class, value_flag);
        r.add(slot_declaration, value_flag);
      }
      r.decl_coordinates();
      r.add(slot_accessibility, value_data1);
      r.add(slot_sibling, value_reference);
      return;
    case DW_TAG_enumerator:
      r.add(slot_name, value_text);
      r.add(slot_const_value, value_sdata);
      return;
    case DW_TAG_member:
      r.add(slot_name, value_text);
      r.decl_coordinates();
      r.add(slot_type, value_reference);
      r.add(slot_byte_size, value_byte_size);
      r.add(slot_bit_size, value_data1);
      r.add(slot_bit_offset, value_data1);
      r.add(slot_data_member_location, value_number);
      r.add(slot_artificial, value_flag);
      r.add(slot_external, value_flag);
      r.add(slot_accessibility, value_data1);
      r.add(slot_declaration, value_flag);
      r.add(slot_const_value, value_constant);
      return;
    case DW_TAG_inheritance:
      r.add(slot_type, value_reference);
      r.add(slot_data_member_location, value_number);
      r.add(slot_virtuality, value_data1);
      r.add(slot_accessibility, value_data1);
      return;
    case DW_TAG_template_type_param:
      r.add(slot_name, value_text);
      r.add(slot_type, value_reference);
      return;
    case DW_TAG_template_value_param:
      r.add(slot_name, value_text);
      r.add(slot_type, value_reference);
      r.add(slot_const_value, value_constant);
      r.add(slot_location, value_expression, dwarf_attribute_value(die, slot_location) == DW_OP_addr);
      return;
    case DW_TAG_formal_parameter:
      r.add(slot_name, value_text);
      r.decl_coordinates();
      r.add(slot_type, value_reference);
      r.add(slot_artificial, value_flag);
      r.add(slot_location, value_expression);
      return;
    case DW_TAG_variable: variable_recipe(r); return;
    case DW_TAG_subprogram: subprogram_recipe(r); return;
    case DW_TAG_namespace:
      r.add(slot_name, value_text);
      r.decl_coordinates(r.has(slot_name));
      r.add(slot_sibling, value_reference);
      return;
    case DW_TAG_imported_module:
      r.decl_coordinates();
      r.add(slot_import, value_reference);
      return;
    case DW_TAG_imported_declaration:
      r.add(slot_name, value_text);
      r.decl_coordinates();
      r.add(slot_import, value_reference);
      return;
    default: return;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Expressions

enum operand_kind : uint8_t { operand_none, operand_sleb, operand_uleb, operand_symbol };

struct Operation {
  uint8_t op;
  operand_kind operand;
  int64_t value;
  std::string symbol;
};

struct Expression {
  Operation operations[6];
  int count = 0;

  void add(uint8_t op, operand_kind operand = operand_none, int64_t value = 0, std::string symbol = {}) {
    operations[count++] = {op, operand, value, std::move(symbol)};
  }

  size_t length() const {
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
      const Operation& o = operations[i];
      bytes += 1;
      if (o.operand == operand_sleb) bytes += dwarf_sleb128_size(o.value);
      if (o.operand == operand_uleb) bytes += dwarf_uleb128_size(uint64_t(o.value));
      if (o.operand == operand_symbol) bytes += address_bytes;
    }
    return bytes;
  }
};

const char* text_or_null(const die_record* die, int slot) {
  return dwarf_has_attribute(die, slot) ? die->slots[slot]->value.text : nullptr;
}

// The symbol of a variable's static storage.
std::string variable_symbol(const die_record* die) {
  const char* linkage = text_or_null(die, slot_linkage_name);
  const char* name = text_or_null(die, slot_name);
  const char* base = linkage ? linkage : name ? name : "";
  if (dwarf_has_attribute(die, slot_data_member_location)) {
    const int64_t offset = dwarf_attribute_value(die, slot_data_member_location);
    return offset != 0 ? format_text("%s+%lu", base, static_cast<unsigned long>(offset)) : std::string(base);
  }
  if (const char* second = dwarf_attribute_second_string(die, slot_name)) return second;
  return base;
}

void frame_location(const die_record* die, Expression& e, bool with_offset) {
  e.add(DW_OP_fbreg, operand_sleb, die->location_operand);
  if (die->location_indirection != 0) e.add(DW_OP_deref);
  if (with_offset && die->location_indirection > 1) e.add(DW_OP_plus_uconst, operand_uleb, die->location_indirection);
}

void location_expression(const die_record* die, Expression& e) {
  const int64_t op = dwarf_attribute_value(die, slot_location);
  if (op >= DW_OP_reg0 && op <= DW_OP_reg7) {
    e.add(uint8_t(op));
  } else if (op == DW_OP_fbreg) {
    frame_location(die, e, die->tag == DW_TAG_variable);
  } else if (op == DW_OP_addr) {
    std::string symbol;
    if (die->tag == DW_TAG_formal_parameter) {
      symbol = text_or_null(die, slot_name) ? text_or_null(die, slot_name) : "";
    } else if (die->tag == DW_TAG_template_value_param) {
      const char* linkage = text_or_null(die, slot_linkage_name);
      const char* second = dwarf_attribute_second_string(die, slot_name);
      symbol = linkage ? linkage : second ? second : "";
    } else {
      symbol = variable_symbol(die);
    }
    e.add(DW_OP_addr, operand_symbol, 0, symbol);
  }
}

void build_expression(const die_record* die, int slot, Expression& e) {
  switch (slot) {
    case slot_location: location_expression(die, e); return;
    case slot_frame_base: e.add(DW_OP_call_frame_cfa); return;
    case slot_vtable_elem_location:
      e.add(DW_OP_constu, operand_uleb, dwarf_attribute_value(die, slot_vtable_elem_location));
      return;
    case slot_data_location:
      if (dwarf_attribute_value(die, slot_data_location) == DW_OP_fbreg) {
        e.add(DW_OP_fbreg, operand_sleb, die->location_operand);
      } else {
        e.add(DW_OP_push_object_address);
      }
      e.add(DW_OP_deref);
      return;
    case slot_allocated:
    case slot_associated:
      e.add(DW_OP_push_object_address);
      e.add(DW_OP_deref);
      e.add(DW_OP_lit0);
      e.add(DW_OP_ne);
      return;
    default: return;
  }
}

bool has_location_length(int slot) { return slot == slot_location || slot == slot_data_location; }

// ---------------------------------------------------------------------------------------------------------------
// Values

int integer_width(int64_t value, int64_t fits_data4_limit) {
  if (value >= 0 && value <= data1_limit) return 1;
  if (value >= 0 && value <= data2_limit) return 2;
  if (value >= 0 && value <= fits_data4_limit) return 4;
  return 0;  // beyond data4
}

uint16_t width_form(int width) {
  switch (width) {
    case 1: return DW_FORM_data1;
    case 2: return DW_FORM_data2;
    default: return DW_FORM_data4;
  }
}

void write_width(int width, int64_t value) {
  switch (width) {
    case 1: VOM_Data1(uint64_t(value)); return;
    case 2: VOM_Data2(uint64_t(value)); return;
    case 4: VOM_Data4(uint64_t(value)); return;
    default: VOM_Data8(uint64_t(value)); return;
  }
}

const char* text_of(const die_record* die, int slot) { return die->slots[slot]->value.text; }

void write_expression(die_record* die, recipe_item item) {
  Expression e;
  build_expression(die, item.slot, e);
  const size_t length = has_location_length(item.slot) ? die->location_length : e.length();
  VOM_Uleb128(length);
  dwarf_attribute_comment(die, item.slot);
  for (int i = 0; i < e.count; ++i) {
    const Operation& o = e.operations[i];
    VOM_Data1(o.op);
    dwarf_op_comment(o.op);
    if (o.operand == operand_sleb) VOM_Sleb128(o.value);
    if (o.operand == operand_uleb) VOM_Uleb128(uint64_t(o.value));
    if (o.operand == operand_symbol) VOM_Data8_Symbol(o.symbol.c_str());
  }
}

}  // namespace

void dwarf_die_recipe(const die_record* die, bool comment_order, die_recipe* recipe) {
  recipe->count = 0;
  RecipeBuilder builder{die, recipe};
  build_recipe(builder, comment_order);
}

uint16_t dwarf_item_form(const die_record* die, recipe_item item) {
  const int64_t value = dwarf_attribute_value(die, item.slot);
  switch (item.kind) {
    case value_text: return strlen(text_of(die, item.slot)) <= inline_text_limit ? DW_FORM_string : DW_FORM_strp;
    case value_byte_size: return width_form(integer_width(value, data4_limit));
    case value_constant: {
      const int width = integer_width(value, data4_limit);
      return width ? width_form(width) : DW_FORM_sdata;
    }
    case value_number: {
      const int width = integer_width(value, data4_limit);
      return width ? width_form(width) : DW_FORM_data8;
    }
    case value_sdata: return DW_FORM_sdata;
    case value_data1: return DW_FORM_data1;
    case value_reference: return DW_FORM_ref4;
    case value_address: return DW_FORM_addr;
    case value_length: return DW_FORM_data8;
    case value_line_table: return DW_FORM_sec_offset;
    case value_flag: return DW_FORM_flag_present;
    case value_expression: return DW_FORM_exprloc;
  }
  return DW_FORM_none;
}

size_t dwarf_size_attribute(die_record* die, recipe_item item) {
  const int64_t value = dwarf_attribute_value(die, item.slot);
  switch (dwarf_item_form(die, item)) {
    case DW_FORM_string: return strlen(text_of(die, item.slot)) + 1;
    case DW_FORM_strp: return reference_bytes;
    case DW_FORM_data1: return 1;
    case DW_FORM_data2: return 2;
    case DW_FORM_data4: return 4;
    case DW_FORM_data8: return 8;
    case DW_FORM_sdata: return dwarf_sleb128_size(value);
    case DW_FORM_ref4: return reference_bytes;
    case DW_FORM_addr: return address_bytes;
    case DW_FORM_sec_offset: return line_table_offset_bytes;
    case DW_FORM_flag_present: return 0;
    case DW_FORM_exprloc: {
      Expression e;
      build_expression(die, item.slot, e);
      const size_t length = e.length();
      if (has_location_length(item.slot)) die->location_length = uint16_t(length);
      return dwarf_uleb128_size(length) + length;
    }
  }
  return 0;
}

void dwarf_write_form(const die_record* die, recipe_item item) {
  const uint16_t form = dwarf_item_form(die, item);
  VOM_Uleb128(form);
  dwarf_form_comment(form);
}

void dwarf_write_integer_value(const die_record* die, recipe_item item) {
  const int64_t value = dwarf_attribute_value(die, item.slot);
  switch (dwarf_item_form(die, item)) {
    case DW_FORM_sdata: VOM_Sleb128(value); break;
    case DW_FORM_data1: write_width(1, value); break;
    case DW_FORM_data2: write_width(2, value); break;
    case DW_FORM_data4: write_width(4, value); break;
    case DW_FORM_data8: write_width(8, value); break;
    default: break;
  }
  dwarf_attribute_comment(die, item.slot);
}

namespace {

void write_value(die_record* die, recipe_item item) {
  switch (item.kind) {
    case value_text:
      if (dwarf_item_form(die, item) == DW_FORM_string) {
        const char* text = text_of(die, item.slot);
        VOM_String(text, strlen(text) + 1);
      } else {
        if (dwarf_string_label(die, item.slot, dwarf_string_label_counter())) ++dwarf_string_label_counter();
      }
      break;
    case value_byte_size:
    case value_constant:
    case value_number:
    case value_sdata: dwarf_write_integer_value(die, item); return;
    case value_data1: VOM_Data1(uint64_t(dwarf_attribute_value(die, item.slot))); break;
    case value_reference: {
      // The object pointer is the routine's first child, the object parameter, whatever the slot names.
      const die_record* target = item.slot == slot_object_pointer ? die->first_child : die->slots[item.slot]->value.die;
      VOM_Data4(target->info_offset);
      break;
    }
    case value_address:
    case value_length: VOM_Data8_Symbol(text_of(die, item.slot)); break;
    case value_line_table: VOM_Data4_Symbol(".Ldebug_line0"); break;
    case value_flag: break;
    case value_expression: write_expression(die, item); return;
  }
  dwarf_attribute_comment(die, item.slot);
}

}  // namespace

void dwarf_write_die_values(die_record* die) {
  die_recipe recipe;
  dwarf_die_recipe(die, true, &recipe);
  for (int i = 0; i < recipe.count; ++i) write_value(die, recipe.items[i]);
}
