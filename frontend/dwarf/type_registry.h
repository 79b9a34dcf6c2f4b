// Which DIE describes which front-end type: every type gets at most one, and types that stand for the same source
// type share it. Also the base-type DIEs of the arithmetic types, the text keys of routine types, and the smaller
// registries that the type collector consults.

#pragma once

#include <cstdint>

#include "dwarf/die_store.h"
#include "kit/il.h"

// The qualifier that selects one of the typedef lists of the type index.
enum dwarf_type_qualifier : int {
  dwarf_qualifier_const = 0,
  dwarf_qualifier_volatile = 1,
  dwarf_qualifier_typedef = 2,
  dwarf_qualifier_restrict = 3,
};

struct type_index_entry {
  type_index_entry* next;
  die_record* die;
  const kit::a_type* type;
  const char* key;  // only for a pointer to a routine type: the routine type's key
};

// Whether the type is the record of two words that stands for a 128-bit integer: it is described as that integer.
bool dwarf_is_int128_words(const kit::a_type* type);
// Empties the type index, the base-type cache and the other registries; the store does it when it opens and closes.
void dwarf_clear_type_registry();

// The DIE recorded for the type, or the shared base-type DIE of a kind without a list. *out becomes null for a null
// type and stays unchanged when nothing is recorded.
void dwarf_find_type_pointer(die_record** out, const kit::a_type* type, int qualifier, const char* key);
// The DIE recorded for a const-qualified form of the type, or null.
die_record* dwarf_find_const_of(const kit::a_type* type);
// Records the DIE for the type at the end of its list.
type_index_entry* dwarf_pointer_type_set(die_record* die, const kit::a_type* type, int qualifier, const char* key);
// Whether two front-end types stand for one source type (same declaration place and the same name object).
bool dwarf_types_equal(const kit::a_type* a, const kit::a_type* b);
// The shared DIE of an arithmetic type; *made is 1 only when the DIE is made by this call.
void dwarf_find_base_types(const kit::a_type* type, uint16_t tag, die_record** out, int* made);
// Appends the type's key to *key, which starts as "#" when it is null. The text lives in the store.
void dwarf_get_subroutine_key(const kit::a_type* type, const char** key);
// The type of the first typedef entry that is the given type or equal to it, or null.
const kit::a_type* dwarf_find_equal_typedef(const kit::a_type* type);

// Subroutine types by key.
die_record* dwarf_find_subroutine_type(const char* key);
void dwarf_record_subroutine_type(die_record* die, const char* key);

// Array types by innermost element type and shape key (every dimension, outermost first).
die_record* dwarf_find_array_type(const kit::a_type* element_type, const char* key);
void dwarf_record_array_type(die_record* die, const kit::a_type* element_type, const char* key);

// Member typedefs waiting for their class.
void dwarf_queue_member_typedef(const kit::a_type* type, die_record* die);
// The DIE of the first entry whose type is the given one, or equal to it with its DIE under the same parent as `die`.
die_record* dwarf_find_queued_member_typedef(const kit::a_type* type, const die_record* die);


// The entities the expression walk has described in the current routine.
bool dwarf_is_handled_entity(const void* entity);
void dwarf_mark_handled_entity(const void* entity);
void dwarf_clear_handled_entities();
