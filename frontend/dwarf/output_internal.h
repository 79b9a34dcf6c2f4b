// What the section writer and the attribute recipes share: the recipe of a DIE, the value rules that decide each
// attribute's form and bytes, and the comment writers.

#pragma once

#include <cstddef>
#include <cstdint>

#include "dwarf/die_store.h"

// How an attribute's value is encoded.
enum recipe_value : uint8_t {
  value_text,         // inline when short, else a string-table label
  value_byte_size,    // data1, data2 or data4
  value_constant,     // data1, data2, data4, or sdata when negative or large
  value_number,       // data1, data2, data4, or data8 when negative or large
  value_sdata,        // always sdata (an enumerator's value)
  value_data1,
  value_reference,    // the offset of a written DIE
  value_address,      // an 8-byte label
  value_length,       // an 8-byte label difference
  value_line_table,   // the unit's line table, always
  value_flag,         // no bytes
  value_expression,   // a length and the operations
};

struct recipe_item {
  uint8_t slot;
  recipe_value kind;
};

// The most attributes one recipe writes.
constexpr int max_recipe_items = 32;

struct die_recipe {
  recipe_item items[max_recipe_items];
  int count;
};

// The attributes the DIE writes, in writing order. With `comment_order`, the order in which .debug_info shows them:
// flags take no bytes, and two tags show theirs elsewhere than in the abbreviation.
void dwarf_die_recipe(const die_record* die, bool comment_order, die_recipe* recipe);
// The form that the value of the item takes; the size, the abbreviation and the bytes follow the same rule.
uint16_t dwarf_item_form(const die_record* die, recipe_item item);
// The bytes of the value in .debug_info; for an expression it also fixes the DIE's location length.
size_t dwarf_size_attribute(die_record* die, recipe_item item);
// The attribute's form in the abbreviation, with its comment.
void dwarf_write_form(const die_record* die, recipe_item item);
// The value lines of every attribute of the DIE's recipe, with their comments.
void dwarf_write_die_values(die_record* die);
// An integer attribute (sizes, constants, bounds, member offsets, declaration coordinates) in the width of its form.
void dwarf_write_integer_value(const die_record* die, recipe_item item);

// Whether the DIE is written: it and all that holds it are needed, up to the compile unit.
bool dwarf_die_is_written(const die_record* die);

// The string table, filled while .debug_info is written: the label of the slot's text, a new one numbered
// `label_number` when the text is new (then true). The caller counts the labels made.
bool dwarf_string_label(const die_record* die, int slot, int label_number);
int& dwarf_string_label_counter();

// Comments. A value line's comment is joined to it; in .debug_info mode attribute comments name the attribute, in
// .debug_abbrev mode they put it in parentheses.
void dwarf_set_info_mode(bool info);
void dwarf_join_comment(const char* comment);
void dwarf_attribute_comment(const die_record* die, int slot);
void dwarf_tag_comment(const die_record* die);
void dwarf_die_comment(const die_record* die);
void dwarf_op_comment(int op);
void dwarf_form_comment(int form);
void dwarf_write_abbrev_code(uint32_t code);

size_t dwarf_uleb128_size(uint64_t value);
size_t dwarf_sleb128_size(int64_t value);
