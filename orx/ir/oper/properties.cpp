// Derives the property table from the tables of groups, layouts and slots.

#include "oper/properties.h"

#include <algorithm>
#include <initializer_list>

namespace {

enum class Role { use, def, update, data, room };

struct Part {
  slot_id slot;
  Role role;
};

constexpr uint8_t header_words = 2;

// The class of a layout, told by the words of the arrays that it owns.
constexpr OPER_layout_class class_of_arrays(const operand_slot_list& arrays) {
  constexpr auto words = [](std::initializer_list<int> numbers) {
    uint32_t set = 0;
    for (int number : numbers) set |= 1u << number;
    return set;
  };
  uint32_t owned = 0;
  for (slot_id slot : arrays) owned |= 1u << slot_places[slot].word;
  const struct {
    uint32_t words;
    OPER_layout_class layout_class;
  } classes[] = {
      {0, CLASS_NO_ARRAYS},
      {words({12, 13, 14}), CLASS_SUBSCRIPTED},
      {words({7, 8, 9, 11}), CLASS_ENTRY},
      {words({7, 8, 9, 11, 13}), CLASS_FINAL_ENTRY},
      {words({7, 8, 9, 11, 12}), CLASS_CALL},
      {words({11}), CLASS_RETURN},
      {words({11, 13}), CLASS_FINAL_RETURN},
      {words({4, 5}), CLASS_FLAGGED_NARY},
      {words({4}), CLASS_NARY},
      {words({4, 5, 7, 8, 10, 11, 13}), CLASS_EXTENDED_ASM},
      {words({7}), CLASS_MASK_WORDS},
  };
  for (const auto& row : classes)
    if (row.words == owned) return row.layout_class;
  return OPER_LAYOUT_CLASS_COUNT;
}

constexpr OPER_properties make_layout(OPER_layout layout, std::initializer_list<Part> parts) {
  OPER_properties row;
  row.layout = layout;
  row.size = header_words;
  for (auto [slot, role] : parts) {
    const bool used = role == Role::use || role == Role::update;
    const bool defined = role == Role::def || role == Role::update;
    row.slot_set |= uint64_t{1} << slot;
    row.size = std::max<uint8_t>(row.size, slot_places[slot].word + 1);
    if (used || defined) row.values.push_back(slot);
    if (used) row.used.push_back(slot);
    if (defined) row.defined.push_back(slot);
    if (slot_places[slot].is_array()) row.arrays.push_back(slot);
    if (role != Role::room) row.printed.push_back(slot);
    if (slot == SLOT_dest) row.flags |= used ? OPER_PROP_UPDATES_DEST : OPER_PROP_WRITES_DEST;
    if (slot == SLOT_derivation && role == Role::data) row.flags |= OPER_PROP_DERIVED;
  }
  for (slot_id used : row.used)
    for (slot_id defined : row.defined) row.updates |= slot_places[used].word == slot_places[defined].word;
  row.layout_class = class_of_arrays(row.arrays);
  return row;
}

#define USE(name) \
  { SLOT_##name, Role::use }
#define DEF(name) \
  { SLOT_##name, Role::def }
#define UPDATE(name) \
  { SLOT_##name, Role::update }
#define DATA(name) \
  { SLOT_##name, Role::data }
#define ROOM(name) \
  { SLOT_##name, Role::room }
constexpr OPER_properties layouts[] = {
#define LAYOUT(name, ...) make_layout(LAYOUT_##name, {__VA_ARGS__}),
#include "oper/layouts.def"
};

// The groups of a row of property_words.def, one bit each.
struct group_set {
  uint64_t bits[(operation_group_count + 63) / 64] = {};

  constexpr bool has(operation_group group) const { return bits[group / 64] >> group % 64 & 1; }
};

constexpr group_set groups_of(std::initializer_list<operation_group> groups, bool except) {
  group_set set;
  for (operation_group group : groups) set.bits[group / 64] |= uint64_t{1} << group % 64;
  if (except)
    for (int group = 0; group < operation_group_count; group++) set.bits[group / 64] ^= uint64_t{1} << group % 64;
  return set;
}

struct property_bits {
  int word, bit;
  group_set groups;
};

#define EVERY_GROUP groups_of({}, true)
#define GROUPS(...) groups_of({__VA_ARGS__}, false)
#define EVERY_GROUP_EXCEPT(...) groups_of({__VA_ARGS__}, true)
#define PROPERTY_BITS(word, bit, groups) {word, bit, groups},
constexpr property_bits property_rows[] = {
#include "oper/property_words.def"
};
#undef EVERY_GROUP
#undef GROUPS
#undef EVERY_GROUP_EXCEPT

constexpr bool every_layout_has_a_class() {
  for (const OPER_properties& layout : layouts)
    if (layout.layout_class == OPER_LAYOUT_CLASS_COUNT) return false;
  return true;
}
static_assert(every_layout_has_a_class(), "a layout owns arrays that no class describes");

constexpr OPER_properties make_row(operation_group group, OPER_layout layout, uint64_t flags) {
  OPER_properties row = layouts[layout];
  row.flags |= flags;
  for (const property_bits& bits : property_rows)
    if (bits.groups.has(group)) row.words[bits.word - 1] |= uint32_t{1} << bits.bit;
  if (operation_word(group).has(MOD_type) && !(flags & OPER_PROP_MEMREF)) row.flags |= OPER_PROP_TYPED;
  return row;
}

// The short names that groups.def uses.
constexpr uint64_t LINKAGE = OPER_PROP_LINKAGE, VARIABLE = OPER_PROP_VARIABLE, MEMREF = OPER_PROP_MEMREF,
                   TEMPLATE = OPER_PROP_TEMPLATE, LOAD = OPER_PROP_LOAD, STORE = OPER_PROP_STORE,
                   ENTRY = OPER_PROP_ENTRY, CALL = OPER_PROP_CALL, DIRECT = OPER_PROP_DIRECT,
                   POINTER_CALL = OPER_PROP_POINTER_CALL, RETURN = OPER_PROP_RETURN, CHOOSES = OPER_PROP_CHOOSES,
                   TRANSFER = OPER_PROP_TRANSFER, SELECT = OPER_PROP_SELECT, EQUALITY = OPER_PROP_EQUALITY,
                   RELATION = OPER_PROP_RELATION, XOR = OPER_PROP_XOR, CBRANCH = OPER_PROP_CBRANCH,
                   LOGICAL = OPER_PROP_LOGICAL, BITWISE = OPER_PROP_BITWISE, PSEUDO = OPER_PROP_PSEUDO,
                   QLOOP = OPER_PROP_QLOOP, ASSERTION = OPER_PROP_ASSERTION, IL1 = OPER_PROP_IL1, IL2 = OPER_PROP_IL2,
                   IL3 = OPER_PROP_IL3, VECTOR = OPER_PROP_VECTOR, MASK = OPER_PROP_MASK,
                   VECTOR_REDUCTION = OPER_PROP_VECTOR_REDUCTION, PACKED = OPER_PROP_PACKED;

}  // namespace

constexpr OPER_properties OPER_property_table[operation_group_count] = {
#define GROUP(name, layout, modifiers, properties) make_row(OP_##name, LAYOUT_##layout, properties),
#include "oper/groups.def"
};

uint32_t OPER_property_word(operation_group group, int word) {
  const OPER_properties& row = OPER_property_table[group];
  if (word == OPER_PROP_FLAG_WORD) return OPER_property_flags(group);
  return word >= 1 && word < OPER_PROP_FLAG_WORD ? row.words[word - 1] : 0;
}
