// The store of one translation unit's debugging information entries: every DIE and every attribute value lives here
// from the unit's start until its sections are written, and all of it goes at once afterwards.
//
// The collectors only create DIEs, fill their attribute slots and link them into the tree under the compile-unit DIE;
// the output walks the finished tree. A DIE whose needed count stays 0 is kept but never written, and neither are its
// children.

#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {
struct a_routine;
}

// DWARF codes, by their standard names: DW_TAG_array_type, DW_AT_name, DW_FORM_strp, DW_OP_fbreg, DW_ATE_signed.
#define DWARF_TAG(name, code) constexpr uint16_t DW_TAG_##name = code;
#define DWARF_AT(name, code) constexpr uint16_t DW_AT_##name = code;
#define DWARF_FORM(name, code) constexpr uint16_t DW_FORM_##name = code;
#define DWARF_OP(name, code) constexpr uint8_t DW_OP_##name = code;
#define DWARF_ATE(name, code) constexpr uint8_t DW_ATE_##name = code;
#include "dwarf/dwarf_codes.def"
constexpr uint16_t DW_AT_none = 0;
constexpr uint16_t DW_FORM_none = 0;

// The attribute slots of a DIE (die_slots.def): slot_name, slot_type, slot_decl_line ...
enum die_slot : uint8_t {
#define DIE_SLOT(number, name, attribute, form) slot_##name = number,
#include "dwarf/die_slots.def"
};
constexpr int die_slot_count = 83;

// Bits of die_record::flags.
enum die_flag : uint8_t {
  die_flag_tail_call = 1 << 0,          // a routine whose body has a call in tail position
  die_flag_visiting = 1 << 1,           // on the path of the needed-marking walk
  die_flag_namespace_queued = 1 << 2,   // a namespace queued for the variables it declares
  die_flag_class_collected = 1 << 3,    // a class whose members, bases and containing type are collected
  die_flag_template_named = 1 << 4,     // a class whose name carries its template arguments
};

// Values the collectors store.
enum die_accessibility : uint8_t {
  access_public = 1,
  access_protected = 2,
  access_private = 3,
};

struct die_record;

struct die_attribute {
  die_record* owner;
  uint64_t slot;
  union {
    int64_t number;
    const char* text;
    die_record* die;
  } value;
  const char* second_string;  // only for an attribute stored with two texts (a name and a linkage or template name)
  uint64_t form;              // the form table's form for the slot when the value was stored
};

struct die_record {
  die_attribute* slots[die_slot_count];  // null where the DIE has no such attribute
  die_record* parent;                    // null for the compile unit and for DIEs not attached yet
  die_record* first_child;
  die_record* next_sibling;
  die_record* previous_sibling;          // kept for children that are not first; never read for a first child
  die_record* defining_die;              // on a routine's declaration: the DIE of its out-of-class definition
  uint64_t new_abbreviation;             // output: this DIE introduced its abbreviation
  uint64_t built_in;                     // the entity has no real source file
  uint64_t info_offset;                  // output: offset within .debug_info
  int64_t location_operand;              // the frame offset of a DW_OP_fbreg location
  int64_t location_indirection;          // 1 when the frame slot holds the object's address; above 1 also an offset
  const char* name;                      // the DIE's own name for lookups; not copied
  uint16_t abbreviation_code;            // output
  uint16_t needed;                       // 0: neither this DIE nor its children are written
  uint16_t location_length;              // output: bytes of the location expression
  uint16_t tag;                          // DW_TAG_*
  uint8_t flags;                         // die_flag
};

struct dwarf_unit_header {
  uint64_t length;  // 0; the output computes the unit's length itself
  uint16_t address_size;
  uint8_t version;
  die_record* root;  // the compile-unit DIE
};

constexpr uint16_t dwarf_version = 4;
constexpr uint16_t dwarf_address_size = 8;

// The most DIEs and attribute records one unit may have; one more is fatal, "out of memory".
constexpr size_t dwarf_max_dies = 1000000;
constexpr size_t dwarf_max_attributes = 10000000;

// The compile-unit DIE (the first DIE of the store), and the DIE under which collectors attach what has no better
// parent: the compile unit, the routine being described, or a class while its nested types are collected.
extern die_record* dwarf_unit_die;
extern die_record* dwarf_scope_die;

// ---------------------------------------------------------------------------------------------------------------
// Store lifetime

// Opens the store, clears the base-type cache, fills the form table and starts the compile unit (dwarf_unit_start).
void dwarf_store_init();
// Writes the unit's DWARF sections into the assembly output and releases the store; every DIE, attribute and text
// taken from it is gone afterwards.
void dwarf_store_finish();
// The part of dwarf_store_init that belongs to the store itself: memory, counters, base-type cache, form table.
void dwarf_store_open();
// Releases the store without writing anything.
void dwarf_store_release();
// `size` bytes raised to a multiple of 8, from the store's memory; not zeroed. Freed with the store.
void* dwarf_alloc(size_t size);
// A copy of `text` in the store's memory.
const char* dwarf_copy_text(const char* text);
dwarf_unit_header* dwarf_get_unit_header();
// Numbers of DIEs and attribute records handed out so far.
size_t dwarf_die_count();
size_t dwarf_attribute_count();
// The DIE handed out at `index` (0 is the compile unit).
die_record* dwarf_die_at(size_t index);

// Defined by the unit and routine collection. dwarf_unit_start fills the unit header, makes the compile-unit DIE and
// collects the file-scope entities; dwarf_collect_unit describes dwarf_current_routine once its code is written;
// dwarf_unit_end closes the unit after its last routine.
void dwarf_unit_start();
void dwarf_collect_unit();
void dwarf_unit_end();
extern kit::a_routine* dwarf_current_routine;

// ---------------------------------------------------------------------------------------------------------------
// Forms

void dwarf_init_form_table();
// The form the table gives the slot (DW_FORM_none for a slot that is never written).
uint16_t dwarf_slot_form(int slot);
// The DW_AT code of the slot, DW_AT_none for a slot without attribute.
uint16_t dwarf_slot_attribute(int slot);

// ---------------------------------------------------------------------------------------------------------------
// DIEs

// The next DIE of the store with `tag`, attached to nothing.
die_record* dwarf_new_die(uint16_t tag);
// Counts one more use of the DIE.
void dwarf_mark_die(die_record* die);
// Sets the DIE's own name; nothing when either is null. The text is not copied.
void dwarf_set_die_name(die_record** die_ref, const char* text);
// Unlinks a DIE from its parent's children and clears its parent and sibling links.
void dwarf_detach_die(die_record* die);

// ---------------------------------------------------------------------------------------------------------------
// Attributes. The DIE is passed by reference; a null reference or a null DIE makes the setters do nothing.

die_attribute* dwarf_new_attribute();
// Gives the slot a record when it has none; an existing record stays as it is. Call it before storing a value.
void dwarf_add_attribute(die_record** die_ref, int slot);
// These write the slot number, the value and the slot's form into the slot's record, which must exist.
void dwarf_set_attribute_value(die_record** die_ref, int slot, int64_t number);
void dwarf_set_attribute_string(die_record** die_ref, int slot, const char* text);
void dwarf_set_attribute_strings(die_record** die_ref, int slot, const char* text, const char* second);
void dwarf_set_attribute_reference(die_record** die_ref, int slot, die_record** other_ref);

bool dwarf_has_attribute(const die_record* die, int slot);
// -1 when the slot is empty.
int64_t dwarf_attribute_value(const die_record* die, int slot);
// "Attribute Not Set" when the slot is empty.
const char* dwarf_attribute_string(const die_record* die, int slot);
die_record* dwarf_attribute_reference(const die_record* die, int slot);
const char* dwarf_attribute_second_string(const die_record* die, int slot);

// ---------------------------------------------------------------------------------------------------------------
// Tree

// Makes the child the parent's last child, unlinking it from a parent it had; returns it. Nothing when the child is
// the parent.
die_record* dwarf_append_child(die_record** parent_ref, die_record** child_ref);
// Appends the DIE to the sibling chain that starts at *first_ref, unless it is in the chain already.
void dwarf_append_sibling(die_record** first_ref, die_record** die_ref);
// Links a DIE that has no place yet into the parent's children: directly after `after`, one of them, or first.
void dwarf_insert_after(die_record* parent, die_record* after, die_record* die);
void dwarf_insert_first(die_record* parent, die_record* die);
// Sets only the child's parent link; returns the child.
die_record* dwarf_set_parent(die_record** parent_ref, die_record** child_ref);
// Under a lexical block, or a target whose parent is no routine: the DIE becomes the target's child. Otherwise it
// follows the target among the routine's children.
void dwarf_attach_in_scope(die_record** target_ref, die_record** die_ref);
// Keeps a top-level namespace that has just received a child among the unit's children in order of declaration line.
void dwarf_place_namespace(die_record* namespace_die);
