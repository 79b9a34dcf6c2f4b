// Writes the unit's DIE tree as assembler directives. Before any byte is written one sizing walk fixes every DIE's
// offset and abbreviation code, so that references, which may point forward, are known when the DIEs are written;
// the .debug_info and .debug_abbrev walks then only read what it decided.

#include "dwarf/output.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dwarf/output_internal.h"
#include "source_info/position.h"
#include "util/streams.h"
#include "util/text.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

// Past the unit length: version (2), abbreviation offset (4), address size (1).
constexpr uint64_t unit_header_counted_bytes = 7;
// The unit length itself, which precedes the counted bytes.
constexpr uint64_t unit_length_bytes = 4;
constexpr uint16_t tag_list_count = 0x43;
constexpr const char* unit_end_label = ".Le1.0";
constexpr const char* section_flags = "\"\",@progbits";
constexpr const char* string_section_flags = "\"MS\",@progbits,1";

struct abbrev_record {
  abbrev_record* next;
  uint32_t code;
  uint16_t tag;
  const char* key;
};

struct debug_string_record {
  debug_string_record* next;
  const char* label;
  const char* text;
};

struct Output {
  uint64_t unit_size;
  int string_labels;
  uint32_t abbrev_codes;
  abbrev_record* abbrevs[tag_list_count];
  debug_string_record* strings;
  debug_string_record* last_string;
  bool info_mode;
};

Output output;

const char* label_copy(const std::string& text) { return dwarf_copy_text(text.c_str()); }

// Preorder over the tree from the root. `descend` decides whether a DIE's children are visited; `climb` is told of
// every parent that the walk returns to from its last child.
template <typename Visit, typename Descend, typename Climb>
void walk_tree(die_record* root, Visit visit, Descend descend, Climb climb) {
  die_record* die = root;
  while (die) {
    visit(die);
    if (die->first_child && descend(die)) {
      die = die->first_child;
      continue;
    }
    while (die != root && !die->next_sibling) {
      die = die->parent;
      climb(die);
    }
    if (die == root) return;
    die = die->next_sibling;
  }
}

bool is_needed(const die_record* die) { return die->needed != 0; }

bool is_pure_declaration(const die_record* die) {
  return dwarf_has_attribute(die, slot_declaration) && !dwarf_has_attribute(die, slot_specification);
}

void set_text(die_record* die, int slot, const std::string& text) {
  dwarf_add_attribute(&die, slot);
  dwarf_set_attribute_string(&die, slot, label_copy(text));
}

// The unit's code ends at one label; each routine's length is its end label less its start label. A unit whose
// routines do not all lie in the text section has no one range, and says nothing of its code's place.
void close_routine_ranges() {
  if (VOM_Routine_Ranges().empty()) return;
  bool in_text = true;
  routine_range* unit = VOM_Routine_Ranges().head;
  for (routine_range* range = unit->next; range; range = range->next) {
    range->end_label = range->end_label + "-" + range->begin_label;
    in_text = in_text && range->section.empty();
  }
  unit->end_label.clear();
  if (!in_text) return;
  VOM_Text_Section();
  VOM_Local_Label(unit_end_label);
  unit->end_label = std::string(unit_end_label) + "-" + unit->begin_label;
}

// Gives each routine definition of the unit its code range; a definition without code in this unit is not written.
void assign_routine_ranges(die_record* root) {
  if (VOM_Routine_Ranges().empty()) return;
  for (die_record* die = root->first_child; die; die = die->next_sibling) {
    if (die->tag != DW_TAG_subprogram || is_pure_declaration(die)) continue;
    const int name_slot = dwarf_has_attribute(die, slot_linkage_name) ? slot_linkage_name : slot_name;
    const char* name = dwarf_attribute_string(die, name_slot);
    for (const routine_range& range : VOM_Routine_Ranges()) {
      if (!name || range.name != name) continue;
      set_text(die, slot_low_pc, range.begin_label);
      set_text(die, slot_high_pc, range.end_label);
      break;
    }
    if (!dwarf_has_attribute(die, slot_low_pc) && !dwarf_has_attribute(die, slot_declaration)) die->needed = 0;
  }
}

void drop_imports_without_target(die_record* root) {
  walk_tree(
      root,
      [](die_record* die) {
        const bool is_import = die->tag == DW_TAG_imported_module || die->tag == DW_TAG_imported_declaration;
        if (is_import && !dwarf_has_attribute(die, slot_import)) die->needed = 0;
      },
      is_needed, [](die_record*) {});
}

// One attribute's piece of the abbreviation key: its slot and its form, in decimal.
void dwarf_abbrev_key_add(std::string& key, const die_record* die, recipe_item item) {
  key += std::to_string(item.slot) + std::to_string(dwarf_item_form(die, item));
}

void dwarf_assign_abbrev(die_record* die, const std::string& key) {
  abbrev_record** link = &output.abbrevs[die->tag < tag_list_count ? die->tag : 0];
  for (; *link; link = &(*link)->next) {
    if ((*link)->tag == die->tag && key == (*link)->key) {
      die->abbreviation_code = uint16_t((*link)->code);
      die->new_abbreviation = 0;
      return;
    }
  }
  abbrev_record* record = static_cast<abbrev_record*>(dwarf_alloc(sizeof(abbrev_record)));
  *record = abbrev_record{nullptr, ++output.abbrev_codes, die->tag, label_copy(key)};
  *link = record;
  die->abbreviation_code = uint16_t(record->code);
  die->new_abbreviation = 1;
}

void dwarf_size_die(die_record* die) {
  die->info_offset = output.unit_size + unit_length_bytes - 1;
  const routine_range* unit = VOM_Routine_Ranges().head;
  if (die->tag == DW_TAG_compile_unit && unit && !unit->end_label.empty()) {
    set_text(die, slot_low_pc, unit->begin_label);
    set_text(die, slot_high_pc, unit->end_label);
  }
  // Equal keys mean an equal children flag and equal lists of attributes and forms.
  std::string key(1, die->first_child ? '1' : '0');
  die_recipe recipe;
  dwarf_die_recipe(die, false, &recipe);
  for (int i = 0; i < recipe.count; ++i) {
    output.unit_size += dwarf_size_attribute(die, recipe.items[i]);
    dwarf_abbrev_key_add(key, die, recipe.items[i]);
  }
  dwarf_assign_abbrev(die, key);
  // The code byte is counted before the DIE; a longer code takes more.
  output.unit_size += dwarf_uleb128_size(die->abbreviation_code) - 1;
}

void dwarf_prepare_output(dwarf_unit_header* header) {
  die_record* root = header->root;
  output.unit_size = unit_header_counted_bytes;
  // The unit's own DIE holds everything else.
  if (!root->needed) root->needed = 1;
  assign_routine_ranges(root);
  drop_imports_without_target(root);
  walk_tree(
      root,
      [](die_record* die) {
        if (!is_needed(die)) return;
        output.unit_size += 1;
        dwarf_size_die(die);
      },
      is_needed, [](die_record*) { output.unit_size += 1; });
}

void dwarf_write_unit_header(const dwarf_unit_header* header) {
  VOM_Data4(output.unit_size);
  dwarf_join_comment("# Length of Compilation Unit Info\n");
  VOM_Data2(header->version);
  dwarf_join_comment("# DWARF version number\n");
  VOM_Data4_Symbol(".Ldebug_abbrev0");
  dwarf_join_comment("# Offset Into Abbrev. Section\n");
  VOM_Data1(header->address_size);
  dwarf_join_comment("# Pointer Size (in bytes)\n");
}

void dwarf_write_die(die_record* die) {
  VOM_Uleb128(die->abbreviation_code);
  dwarf_die_comment(die);
  dwarf_write_die_values(die);
}

void dwarf_write_debug_info(die_record* root) {
  output.string_labels = 0;
  walk_tree(
      root,
      [](die_record* die) {
        if (is_needed(die)) dwarf_write_die(die);
      },
      is_needed,
      [](die_record* parent) {
        if (!is_needed(parent)) return;
        VOM_Byte(0);
        const unsigned long offset = static_cast<unsigned long>(parent->info_offset);
        dwarf_join_comment(format_text("# end of children of DIE 0x%lx\n", offset).c_str());
      });
}

void dwarf_write_abbrev_specs(die_record* die) {
  die_recipe recipe;
  dwarf_die_recipe(die, false, &recipe);
  for (int i = 0; i < recipe.count; ++i) {
    VOM_Uleb128(dwarf_slot_attribute(recipe.items[i].slot));
    dwarf_attribute_comment(die, recipe.items[i].slot);
    dwarf_write_form(die, recipe.items[i]);
  }
}

// The walk meets the DIEs that introduced an abbreviation in the order of the sizing walk, so counting them again
// gives each its code.
void dwarf_write_debug_abbrev(die_record* root) {
  output.abbrev_codes = 0;
  walk_tree(
      root,
      [](die_record* die) {
        if (!is_needed(die) || !die->new_abbreviation) return;
        dwarf_write_abbrev_code(++output.abbrev_codes);
        VOM_Uleb128(die->tag);
        dwarf_tag_comment(die);
        if (die->first_child) {
          VOM_Data1(1);
          dwarf_join_comment("# DW_children_yes\n");
        } else {
          VOM_Byte(0);
          dwarf_join_comment("# DW_children_no\n");
        }
        dwarf_write_abbrev_specs(die);
        VOM_Byte(0);
        VOM_Byte(0);
      },
      [](die_record*) { return true; }, [](die_record*) {});
  VOM_Byte(0);
}

void write_debug_strings() {
  VOM_Section(".debug_str", string_section_flags);
  for (const debug_string_record* record = output.strings; record; record = record->next) {
    VOM_Local_Label(record->label);
    VOM_String(record->text, strlen(record->text) + 1);
  }
}

}  // namespace

void dwarf_write_sections(dwarf_unit_header* header) {
  if (!header || !header->root) return;
  output = Output{};
  close_routine_ranges();

  VOM_Section(".debug_info", section_flags);
  VOM_Local_Label(".Ldebug_info0");
  dwarf_prepare_output(header);
  dwarf_write_unit_header(header);
  dwarf_set_info_mode(true);
  dwarf_write_debug_info(header->root);
  dwarf_set_info_mode(false);

  VOM_Section(".debug_abbrev", section_flags);
  VOM_Local_Label(".Ldebug_abbrev0");
  dwarf_write_debug_abbrev(header->root);

  // The assembler fills the line table from the .file and .loc lines.
  VOM_Section(".debug_line", section_flags);
  VOM_Local_Label(".Ldebug_line0");

  write_debug_strings();
  output = Output{};
  VOM_Routine_Ranges().clear();
}

bool dwarf_die_is_written(const die_record* die) {
  const die_record* unit = dwarf_get_unit_header()->root;
  for (; die; die = die->parent) {
    if (!is_needed(die) && die != unit) return false;
    if (die == unit) return true;
  }
  return false;
}

int& dwarf_string_label_counter() { return output.string_labels; }

bool dwarf_string_label(const die_record* die, int slot, int label_number) {
  const char* text = dwarf_attribute_string(die, slot);
  for (const debug_string_record* record = output.strings; record; record = record->next) {
    if (strcmp(record->text, text) == 0) {
      VOM_Data4_Symbol(record->label);
      return false;
    }
  }
  debug_string_record* record = static_cast<debug_string_record*>(dwarf_alloc(sizeof(debug_string_record)));
  *record = debug_string_record{nullptr, label_copy(format_text(".LASF%d", label_number)), text};
  if (output.last_string) {
    output.last_string->next = record;
  } else {
    output.strings = record;
  }
  output.last_string = record;
  VOM_Data4_Symbol(record->label);
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Comments

namespace {

const char* tag_name(int tag) {
  switch (tag) {
#define DWARF_TAG(name, code) \
  case code:                  \
    return "DW_TAG_" #name;
#define DWARF_TAG_UNNAMED(name, code)
#include "dwarf/dwarf_codes.def"
  }
  return nullptr;
}

const char* attribute_name(int attribute) {
  switch (attribute) {
#define DWARF_AT(name, code) \
  case code:                 \
    return "DW_AT_" #name;
#include "dwarf/dwarf_codes.def"
  }
  return nullptr;
}

const char* form_name(int form) {
  switch (form) {
#define DWARF_FORM(name, code) \
  case code:                   \
    return "DW_FORM_" #name;
#include "dwarf/dwarf_codes.def"
  }
  return nullptr;
}

const char* op_name(int op) {
  switch (op) {
#define DWARF_OP(name, code) \
  case code:                 \
    return "DW_OP_" #name;
#include "dwarf/dwarf_codes.def"
  }
  return nullptr;
}

bool is_flag_slot(int slot) { return dwarf_slot_form(slot) == DW_FORM_flag_present; }

bool is_shown_text_slot(int slot) {
  return slot == slot_name || slot == slot_comp_dir || slot == slot_producer || slot == slot_linkage_name;
}

// A text from the source shown in a comment: a line break in it would end the comment and start a directive.
std::string comment_text(const char* text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ' || c == '"') c = '?';
  return shown;
}

// The name of a .file number, or null.
const char* dwarf_file_name_for_number(int64_t number) {
  if (number < 1 || uint64_t(number) > POSITION_File_Count()) return nullptr;
  const POSITION_FILE* file = POSITION_Get_File(uint32_t(number));
  return file ? file->name : nullptr;
}

std::string info_attribute_comment(const die_record* die, int slot, const char* name) {
  if (is_shown_text_slot(slot) && dwarf_has_attribute(die, slot)) {
    const char* text = die->slots[slot]->value.text;
    if (text && strlen(text) > 3) return format_text("# %s: \"%s\"\n", name, comment_text(text).c_str());
  }
  if (slot == slot_decl_file) {
    if (die->built_in) return "# DW_AT_decl_file (<built-in>)\n";
    const char* file = dwarf_file_name_for_number(dwarf_attribute_value(die, slot));
    return file ? format_text("# DW_AT_decl_file (%s)\n", comment_text(file).c_str()) : std::string("\n");
  }
  if (slot == slot_vtable_elem_location) return "# DW_AT_vtable_elem_location \n";
  return format_text("# %s\n", name);
}

}  // namespace

void dwarf_set_info_mode(bool info) { output.info_mode = info; }

void dwarf_join_comment(const char* comment) {
  if (!asm_output_is_open()) return;
  // Back over the newline of the line just written; where the stream cannot move, the comment takes a line.
  if (!asm_capture_text) {
    asm_flush();
    fseek(asm_output_file, -1, SEEK_CUR);
  }
  else if (!asm_capture_text->empty())
    asm_capture_text->pop_back();
  VOM_Text("\t");
  VOM_Text(comment);
}

void dwarf_attribute_comment(const die_record* die, int slot) {
  const uint16_t attribute = dwarf_slot_attribute(slot);
  const char* name = attribute == DW_AT_none ? nullptr : attribute_name(attribute);
  if (!name) {
    dwarf_join_comment("# default\n");
    return;
  }
  if (!output.info_mode) {
    dwarf_join_comment(format_text("# (%s)\n", name).c_str());
    return;
  }
  if (is_flag_slot(slot)) {
    VOM_Text(format_text("\t\t\t# %s\n", name));
    return;
  }
  dwarf_join_comment(info_attribute_comment(die, slot, name).c_str());
}

void dwarf_tag_comment(const die_record* die) {
  const char* name = tag_name(die->tag);
  dwarf_join_comment(name ? format_text("# (TAG: %s)\n", name).c_str() : "# default\n");
}

void dwarf_die_comment(const die_record* die) {
  const char* name = tag_name(die->tag);
  const unsigned long offset = static_cast<unsigned long>(die->info_offset);
  dwarf_join_comment(name ? format_text("# (DIE (0x%lx) %s)\n", offset, name).c_str() : "# default\n");
}

void dwarf_op_comment(int op) {
  if (op == 0) return;
  if (op >= DW_OP_lit0 && op <= DW_OP_lit31) {
    dwarf_join_comment(format_text("# DW_OP_lit%d\n", op - DW_OP_lit0).c_str());
  } else if (op >= DW_OP_reg0 && op <= DW_OP_reg7) {
    dwarf_join_comment(format_text("# DW_OP_reg%d\n", op - DW_OP_reg0).c_str());
  } else if (const char* name = op_name(op)) {
    dwarf_join_comment(format_text("# %s\n", name).c_str());
  } else {
    dwarf_join_comment("# default\n");
  }
}

void dwarf_write_abbrev_code(uint32_t code) {
  VOM_Uleb128(code);
  dwarf_join_comment("# (abbrev code)\n");
}

void dwarf_form_comment(int form) {
  const char* name = form_name(form);
  dwarf_join_comment(name ? format_text("# (%s)\n", name).c_str() : "# default\n");
}

size_t dwarf_uleb128_size(uint64_t value) {
  size_t bytes = 1;
  while (value >>= 7) ++bytes;
  return bytes;
}

size_t dwarf_sleb128_size(int64_t value) {
  // Seven bits a byte, until what is left is the sign alone.
  size_t bytes = 1;
  for (;;) {
    const bool sign = (value & 0x40) != 0;
    value >>= 7;
    if ((value == 0 && !sign) || (value == -1 && sign)) return bytes;
    ++bytes;
  }
}
