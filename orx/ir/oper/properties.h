// What is known about each operation group: its slots and its properties.
#pragma once

#include "oper/operation_word.h"

enum slot_id : uint8_t {
#define SLOT(name, type, word) SLOT_##name,
#define ARRAY(name, element, word, count_word) SLOT_##name,
#include "oper/slots.def"
};

struct slot_place {
  uint8_t word;
  uint8_t count_word;  // of an array; 0 otherwise

  constexpr bool is_array() const { return count_word != 0; }
};

inline constexpr slot_place slot_places[] = {
#define SLOT(name, type, word) {word, 0},
#define ARRAY(name, element, word, count_word) {word, count_word},
#include "oper/slots.def"
};
static_assert(std::size(slot_places) <= 64, "a group's slots are kept as the bits of one word");

enum OPER_layout : uint8_t {
#define LAYOUT(name, ...) LAYOUT_##name,
#include "oper/layouts.def"
};

// The arrays that a record owns, which is all that copying and deleting it must know of its layout.
enum OPER_layout_class : uint8_t {
  CLASS_NO_ARRAYS,     // none
  CLASS_SUBSCRIPTED,   // strides, indexes and lower bounds
  CLASS_ENTRY,         // parameters with their types and homes, result types
  CLASS_FINAL_ENTRY,   // as an entry, and the preserved registers
  CLASS_CALL,          // arguments with their types and slots, results with their types
  CLASS_RETURN,        // returned values
  CLASS_FINAL_RETURN,  // as a return, and the preserved registers
  CLASS_FLAGGED_NARY,  // operands with a flag each
  CLASS_NARY,          // operands
  CLASS_EXTENDED_ASM,  // inputs, outputs and both, with their flags, and the clobbers
  CLASS_MASK_WORDS,    // the results of SVM
  OPER_LAYOUT_CLASS_COUNT
};

// The low 32 bits are the group's property word as the table gives it; the bits above follow from the group's layout
// and modifiers.
enum OPER_property : uint64_t {
  OPER_PROP_LINKAGE = 1u << 0,   // a call, or an entry past level 1
  OPER_PROP_VARIABLE = 1u << 1,  // a memory reference, an address computation or a bit-field operation
  OPER_PROP_MEMREF = 1u << 2,    // reads or writes memory
  OPER_PROP_TEMPLATE = 1u << 3,  // applies a type template to a base address
  OPER_PROP_LOAD = 1u << 4,
  OPER_PROP_STORE = 1u << 5,
  OPER_PROP_ENTRY = 1u << 6,
  OPER_PROP_CALL = 1u << 7,
  OPER_PROP_DIRECT = 1u << 8,        // a call that names its routine()
  OPER_PROP_POINTER_CALL = 1u << 9,  // a call through a pointer at level 1
  OPER_PROP_RETURN = 1u << 10,
  OPER_PROP_TRANSFER = 1u << 11,  // a call, a return or a conditional branch
  OPER_PROP_SELECT = 1u << 12,    // a select or a conditional move
  OPER_PROP_EQUALITY = 1u << 13,  // may compare for equality
  OPER_PROP_RELATION = 1u << 14,  // may compare for order
  OPER_PROP_XOR = 1u << 15,
  OPER_PROP_CBRANCH = 1u << 16,
  OPER_PROP_CHOOSES = 1u << 17,  // yields one of two operands as a comparison says
  OPER_PROP_LOGICAL = 1u << 18,
  OPER_PROP_BITWISE = 1u << 19,
  OPER_PROP_PSEUDO = 1u << 20,  // generates no code
  OPER_PROP_QLOOP = 1u << 21,   // marks an edge of a loop
  OPER_PROP_ASSERTION = 1u << 22,
  OPER_PROP_IL1 = 1u << 23,  // legal at that level
  OPER_PROP_IL2 = 1u << 24,
  OPER_PROP_IL3 = 1u << 25,
  OPER_PROP_VECTOR = 1u << 27,
  OPER_PROP_MASK = 1u << 28,  // computes a mask, or computes from masks alone
  OPER_PROP_VECTOR_REDUCTION = 1u << 29,
  OPER_PROP_PACKED = 1u << 30,  // a packed vector or mask operation

  OPER_PROP_TYPED = uint64_t{1} << 32,         // computes in its type(); not said of loads and stores
  OPER_PROP_WRITES_DEST = uint64_t{1} << 33,   // sets its dest() without reading it
  OPER_PROP_UPDATES_DEST = uint64_t{1} << 34,  // reads its dest() as well
  OPER_PROP_DERIVED = uint64_t{1} << 35,       // carries a derivation() that disambiguation may read
};
constexpr uint64_t OPER_PROP_TABLE_WORD = 0xffffffffu;

struct operand_slot_list {
  uint8_t count = 0;
  slot_id slots[15] = {};

  constexpr const slot_id* begin() const { return slots; }
  constexpr const slot_id* end() const { return slots + count; }
  constexpr void push_back(slot_id slot) { slots[count++] = slot; }
};

struct OPER_properties {
  uint64_t slot_set = 0;  // one bit for each slot_id
  uint64_t flags = 0;     // OPER_property
  uint8_t size = 0;       // in words
  bool updates = false;   // some operand slot is both read and written
  OPER_layout layout = {};
  OPER_layout_class layout_class = OPER_LAYOUT_CLASS_COUNT;
  operand_slot_list values, used, defined;
  operand_slot_list arrays;  // those that the operation owns
  operand_slot_list printed;
  uint32_t words[4] = {};  // the property words 1 to 4 (property_words.def)

  constexpr bool has(slot_id slot) const { return slot_set >> slot & 1; }
};

extern const OPER_properties OPER_property_table[operation_group_count];

// The property word of the table that the OPER_PROP_ flags name.
constexpr int OPER_PROP_FLAG_WORD = 5;
constexpr int OPER_PROP_WORD_COUNT = 6;

inline uint32_t OPER_property_flags(operation_group group) {
  return uint32_t(OPER_property_table[group].flags & OPER_PROP_TABLE_WORD);
}
// Property word `word`, from 1 to OPER_PROP_WORD_COUNT; the last is zero for every group.
uint32_t OPER_property_word(operation_group group, int word);
