// The DIE store: DIEs and attribute records are handed out in order from blocks that are taken as the unit grows and
// released together, so that a DIE pointer stays valid until the unit's sections are written.

#include "dwarf/die_store.h"

#include <cstdlib>
#include <cstring>

#include "dwarf/type_registry.h"
#include "kit/operations.h"

// Hands out zeroed DIE and attribute records by running index and links the DIEs into a parent and
// sibling tree. A value goes in by two steps: dwarf_add_attribute hangs a record on the DIE's
// slot, then a setter writes the number, text or DIE pointer together with the slot's form. The
// form comes from a table that dwarf_store_open fills, so the store must be opened before values
// are stored. The tree functions only relink records and never free one; memory goes back as a
// whole in dwarf_store_release.
die_record* dwarf_unit_die = nullptr;
die_record* dwarf_scope_die = nullptr;

namespace {

enum kit_message_number : int {
// Each entry of messages.def becomes one enumerator with the entry's number; the text is dropped
// here.
#define MESSAGE(number, tag, text) msg_##tag = number,
#include "kit/messages.def"
#undef MESSAGE
};

// Records of one kind, handed out by index from zeroed blocks of `block_size`; a block is taken when the first of its
// records is wanted.
template <typename T, size_t limit, size_t block_size>
struct RecordBlocks {
  // Rounds up so that a last, partly used block is counted: 1000000 DIEs in blocks of 4096 need
  // 245 blocks, since 244 hold only 999424.
  static constexpr size_t block_count = (limit + block_size - 1) / block_size;
  T* blocks[block_count];
  // Records handed out so far, which is also the index of the next one.
  size_t used;
};

constexpr size_t die_block_size = 4096;
constexpr size_t attribute_block_size = 16384;
constexpr size_t text_block_size = 64 * 1024;
constexpr const char* attribute_not_set = "Attribute Not Set";

// A block of the store's own memory for dwarf_alloc; the blocks are chained for their release.
struct TextBlock {
  TextBlock* previous;
  // Usable bytes in `bytes`, without the header fields before it.
  size_t size;
  size_t used;
  // Declared with one element but allocated with `size` bytes. The alignment puts the first byte
  // on a multiple of 8, on which dwarf_alloc relies.
  alignas(8) unsigned char bytes[1];
};

struct Store {
  bool open;
  dwarf_unit_header header;
  RecordBlocks<die_record, dwarf_max_dies, die_block_size> dies;
  RecordBlocks<die_attribute, dwarf_max_attributes, attribute_block_size> attributes;
  TextBlock* texts;
};

// Static storage starts zeroed, so before the first open all block pointers are null and both
// counts are 0.
Store store;
// The form of each attribute slot's values; a slot of form 0 is never written.
uint16_t dwarf_form_table[die_slot_count];

// Does not return, so callers use their record or block without a further check.
[[noreturn]] void store_out_of_memory() {
  kit::pos_diagnostic(kit::es_catastrophe, msg_out_of_memory, kit::a_source_position{});
  kit::end_compilation(kit::CompilationEnd::out_of_memory);
}

template <typename T, size_t limit, size_t block_size>
T* next_record(RecordBlocks<T, limit, block_size>& records) {
  if (records.used >= limit) store_out_of_memory();
  // Index 5000 of the DIEs falls into block 1 (5000 / 4096) at position 904 (5000 % 4096). Blocks
  // never move, so growth leaves earlier pointers valid.
  const size_t block = records.used / block_size;
  if (!records.blocks[block]) {
    records.blocks[block] = static_cast<T*>(calloc(block_size, sizeof(T)));
    if (!records.blocks[block]) store_out_of_memory();
  }
  return &records.blocks[block][records.used++ % block_size];
}

template <typename T, size_t limit, size_t block_size>
void release_records(RecordBlocks<T, limit, block_size>& records) {
  // The loop variable is a reference so that the table entry itself is cleared; next_record takes
  // a new block only where the entry is null, and would otherwise hand out freed memory. Freeing
  // an entry that was never filled does nothing.
  for (T*& block : records.blocks) {
    free(block);
    block = nullptr;
  }
  records.used = 0;
}

die_attribute* slot_record(die_record** die_ref, int slot) {
  if (!die_ref || !*die_ref) return nullptr;
  // The slot is used as an index unchecked, so it must lie between 0 and die_slot_count - 1.
  return (*die_ref)->slots[slot];
}

// The slot's record with the slot number and form written; the collectors add the record before they store into it.
die_attribute* record_for_store(die_record** die_ref, int slot) {
  die_attribute* attribute = slot_record(die_ref, slot);
  if (!attribute) kit::kit_assertion_failed(__FILE__, __LINE__, "dwarf_set_attribute_value");
  attribute->slot = uint64_t(slot);
  // The form is copied into the record, so a later change of the table does not reach values
  // already stored.
  attribute->form = dwarf_form_table[slot];
  return attribute;
}

void unlink_from_parent(die_record* die) {
  die_record* parent = die->parent;
  // The new first child keeps its old previous_sibling link. That does no harm here, because a
  // first child is recognised by this test before its previous link would be read.
  if (parent->first_child == die) {
    parent->first_child = die->next_sibling;
  } else {
    if (die->previous_sibling) die->previous_sibling->next_sibling = die->next_sibling;
    if (die->next_sibling) die->next_sibling->previous_sibling = die->previous_sibling;
  }
  die->next_sibling = nullptr;
  die->previous_sibling = nullptr;
  die->parent = nullptr;
}

bool has_decl_line(const die_record* die) { return die->slots[slot_decl_line] != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Store lifetime

void dwarf_store_open() {
  // Opening twice drops the earlier unit's records first, so their blocks are not leaked and the
  // counts restart at 0.
  if (store.open) dwarf_store_release();
  store.open = true;
  store.header = dwarf_unit_header{};
  dwarf_unit_die = nullptr;
  dwarf_scope_die = nullptr;
  dwarf_clear_type_registry();
  dwarf_init_form_table();
}

void dwarf_store_release() {
  release_records(store.dies);
  release_records(store.attributes);
  while (store.texts) {
    // The link is read before the block that holds it is freed.
    TextBlock* previous = store.texts->previous;
    free(store.texts);
    store.texts = previous;
  }
  dwarf_clear_type_registry();
  store.header = dwarf_unit_header{};
  dwarf_unit_die = nullptr;
  dwarf_scope_die = nullptr;
  store.open = false;
}

void* dwarf_alloc(size_t size) {
  // Rounds up to a multiple of 8: 13 becomes 20, then 16 once the low three bits are cleared.
  // `used` therefore stays a multiple of 8 and every returned address is aligned to 8.
  size = (size + 7) & ~size_t(7);
  TextBlock* block = store.texts;
  // Only the newest block is tried; space left in older ones stays unused until release.
  if (!block || block->size - block->used < size) {
    // A request above 64 KiB gets a block of exactly its size, which is full at once, so the next
    // non-empty request starts another.
    const size_t capacity = size > text_block_size ? size : text_block_size;
    block = static_cast<TextBlock*>(malloc(offsetof(TextBlock, bytes) + capacity));
    if (!block) store_out_of_memory();
    block->previous = store.texts;
    block->size = capacity;
    block->used = 0;
    store.texts = block;
  }
  void* memory = block->bytes + block->used;
  block->used += size;
  return memory;
}

const char* dwarf_copy_text(const char* text) {
  const size_t length = strlen(text);
  // One byte more than the length, for the terminating zero. The text must not be null.
  char* copy = static_cast<char*>(dwarf_alloc(length + 1));
  memcpy(copy, text, length + 1);
  return copy;
}

dwarf_unit_header* dwarf_get_unit_header() { return &store.header; }
size_t dwarf_die_count() { return store.dies.used; }
size_t dwarf_attribute_count() { return store.attributes.used; }

die_record* dwarf_die_at(size_t index) {
  // Tested against the records handed out, not the limit, so an index into a block that was never
  // taken cannot get through.
  if (index >= store.dies.used) return nullptr;
  return &store.dies.blocks[index / die_block_size][index % die_block_size];
}

// ---------------------------------------------------------------------------------------------------------------
// Forms

void dwarf_init_form_table() {
  // Slots that die_slots.def does not list keep 0, which is DW_FORM_none.
  memset(dwarf_form_table, 0, sizeof dwarf_form_table);
#define DIE_SLOT(number, name, attribute, form) dwarf_form_table[number] = DW_FORM_##form;
#include "dwarf/die_slots.def"
}

uint16_t dwarf_slot_form(int slot) { return slot >= 0 && slot < die_slot_count ? dwarf_form_table[slot] : DW_FORM_none; }

uint16_t dwarf_slot_attribute(int slot) {
  // The list expands to one case per entry, so two entries with the same slot number would not
  // compile.
  switch (slot) {
#define DIE_SLOT(number, name, attribute, form) \
  case number:                                 \
    return DW_AT_##attribute;
#include "dwarf/die_slots.def"
  }
  return DW_AT_none;
}

// ---------------------------------------------------------------------------------------------------------------
// DIEs

die_record* dwarf_new_die(uint16_t tag) {
  // Records come zeroed and are never reused, so every link, count, flag and slot is already clear.
  die_record* die = next_record(store.dies);
  die->tag = tag;
  return die;
}

void dwarf_mark_die(die_record* die) {
  // The count only tells written from dropped: it must not wrap round to "not needed".
  if (die && die->needed != UINT16_MAX) ++die->needed;
}

void dwarf_set_die_name(die_record** die_ref, const char* text) {
  // Sets only the record's own `name` field; the name attribute in the slots is separate.
  if (die_ref && *die_ref && text) (*die_ref)->name = text;
}

void dwarf_detach_die(die_record* die) {
  if (die && die->parent) unlink_from_parent(die);
}

// ---------------------------------------------------------------------------------------------------------------
// Attributes

die_attribute* dwarf_new_attribute() { return next_record(store.attributes); }

void dwarf_add_attribute(die_record** die_ref, int slot) {
  // An occupied slot returns early, so a repeated call neither takes a second record nor loses the
  // stored value.
  if (!die_ref || !*die_ref || (*die_ref)->slots[slot]) return;
  die_attribute* attribute = dwarf_new_attribute();
  attribute->owner = *die_ref;
  (*die_ref)->slots[slot] = attribute;
}

void dwarf_set_attribute_value(die_record** die_ref, int slot, int64_t number) {
  if (!die_ref || !*die_ref) return;
  record_for_store(die_ref, slot)->value.number = number;
}

void dwarf_set_attribute_string(die_record** die_ref, int slot, const char* text) {
  // A null text returns before the record is touched: a slot that was just added keeps its zeroed
  // number, form and value.
  if (!die_ref || !*die_ref || !text) return;
  record_for_store(die_ref, slot)->value.text = text;
}

void dwarf_set_attribute_strings(die_record** die_ref, int slot, const char* text, const char* second) {
  if (!die_ref || !*die_ref || !text) return;
  die_attribute* attribute = record_for_store(die_ref, slot);
  attribute->value.text = text;
  attribute->second_string = second;
}

void dwarf_set_attribute_reference(die_record** die_ref, int slot, die_record** other_ref) {
  if (!die_ref || !*die_ref) return;
  // The DIE pointer is stored as it is now; changing the caller's variable later does not redirect
  // the reference. A missing target stores null, with the form still written.
  record_for_store(die_ref, slot)->value.die = other_ref ? *other_ref : nullptr;
}

bool dwarf_has_attribute(const die_record* die, int slot) { return die && die->slots[slot]; }

int64_t dwarf_attribute_value(const die_record* die, int slot) {
  // The value is a union, so the reader must match the setter that was used. A stored -1 looks the
  // same as an empty slot; dwarf_has_attribute tells them apart.
  return dwarf_has_attribute(die, slot) ? die->slots[slot]->value.number : -1;
}

const char* dwarf_attribute_string(const die_record* die, int slot) {
  return dwarf_has_attribute(die, slot) ? die->slots[slot]->value.text : attribute_not_set;
}

die_record* dwarf_attribute_reference(const die_record* die, int slot) {
  return dwarf_has_attribute(die, slot) ? die->slots[slot]->value.die : nullptr;
}

const char* dwarf_attribute_second_string(const die_record* die, int slot) {
  return dwarf_has_attribute(die, slot) ? die->slots[slot]->second_string : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Tree

die_record* dwarf_append_child(die_record** parent_ref, die_record** child_ref) {
  die_record* parent = *parent_ref;
  die_record* child = *child_ref;
  if (!parent || !child || child == parent) return child;
  // This also applies when the parent stays the same, so appending an existing child again moves
  // it to the end. It must precede the test below, because unlinking an only child empties the
  // list.
  if (child->parent) unlink_from_parent(child);
  if (!parent->first_child) {
    parent->first_child = child;
  } else {
    dwarf_append_sibling(&parent->first_child, child_ref);
  }
  child->parent = parent;
  return child;
}

// Walks the whole chain, so the cost grows with the number of siblings. The parent link is left to
// the caller, and an empty chain is not started.
void dwarf_append_sibling(die_record** first_ref, die_record** die_ref) {
  die_record* die = *die_ref;
  die_record* last = *first_ref;
  if (!last || !die) return;
  for (;;) {
    // Stops when the DIE is already linked, which would otherwise close the chain into a ring, and
    // at an entry that points to itself, where the walk would never end.
    if (last == die || last->next_sibling == last) return;
    if (!last->next_sibling) break;
    last = last->next_sibling;
  }
  last->next_sibling = die;
  die->previous_sibling = last;
}

void dwarf_insert_after(die_record* parent, die_record* after, die_record* die) {
  die->parent = parent;
  die->previous_sibling = after;
  // The old successor is read here, before the last line overwrites the link. Neither `after` nor
  // `die` may be null.
  die->next_sibling = after->next_sibling;
  if (after->next_sibling) after->next_sibling->previous_sibling = die;
  after->next_sibling = die;
}

void dwarf_insert_first(die_record* parent, die_record* die) {
  die->parent = parent;
  die->previous_sibling = nullptr;
  die->next_sibling = parent->first_child;
  if (parent->first_child) parent->first_child->previous_sibling = die;
  parent->first_child = die;
}

die_record* dwarf_set_parent(die_record** parent_ref, die_record** child_ref) {
  (*child_ref)->parent = *parent_ref;
  // The child does not appear among the parent's children. A later dwarf_append_child still works:
  // unlinking a DIE without siblings then only clears its own links.
  return *child_ref;
}

void dwarf_attach_in_scope(die_record** target_ref, die_record** die_ref) {
  die_record* target = *target_ref;
  // A routine directly under the unit takes the DIE as its child, while for a class inside a
  // routine the DIE becomes the class's next sibling at the chain's end.
  if (target->tag == DW_TAG_lexical_block || !target->parent || target->parent->tag != DW_TAG_subprogram) {
    dwarf_append_child(target_ref, die_ref);
    return;
  }
  dwarf_append_sibling(target_ref, die_ref);
  (*die_ref)->parent = target->parent;
}

void dwarf_place_namespace(die_record* namespace_die) {
  die_record* top = namespace_die;
  while (top->parent && top->parent->tag != DW_TAG_compile_unit) top = top->parent;
  // Nothing to do when the outermost DIE already hangs under the unit or is no namespace.
  if (top->parent || top->tag != DW_TAG_namespace) return;

  die_record* unit = dwarf_unit_die;
  if (!unit->first_child) {
    dwarf_append_child(&unit, &top);
    return;
  }
  const auto declared_before = [top](const die_record* sibling) {
    // Both lines must exist, since an empty slot reads as -1 and would sort before every real
    // line. The comparison is strict, so namespaces with equal lines keep their order of arrival.
    return has_decl_line(sibling) && has_decl_line(top) &&
           dwarf_attribute_value(top, slot_decl_line) < dwarf_attribute_value(sibling, slot_decl_line);
  };
  if (declared_before(unit->first_child)) {
    top->next_sibling = unit->first_child;
    unit->first_child->previous_sibling = top;
    unit->first_child = top;
    top->parent = unit;
    return;
  }
  die_record* child = unit->first_child;
  while (child->next_sibling && !declared_before(child->next_sibling)) child = child->next_sibling;
  top->next_sibling = child->next_sibling;
  top->previous_sibling = child;
  if (child->next_sibling) child->next_sibling->previous_sibling = top;
  child->next_sibling = top;
  top->parent = unit;
}
