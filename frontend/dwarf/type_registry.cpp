// The type index and the registries beside it. Every list is searched from its head, so that the first DIE recorded
// for a type is the one every later lookup finds.

#include "dwarf/type_registry.h"

#include <cstring>
#include <string>

#include "kit/operations.h"

namespace {

using kit::a_type;

// The lists of the type index.
enum type_list : int {
  list_integer,
  list_pointer,
  list_class,
  list_union,
  // The four typedef lists stand in the order of dwarf_type_qualifier, because list_of adds the
  // qualifier to list_const. For restrict that is 4 + 3 = 7, which is list_restrict; moving one of
  // the four without the other enum would file types under the wrong qualifier.
  list_const,
  list_volatile,
  list_typedef,
  list_restrict,
  list_ptr_to_member,
  type_list_count,
  // One past the last list, so it must be tested for before registry.lists is indexed.
  list_none = type_list_count,
};

// Indexes into base_type_rows and the base-type cache. The rows are filled in file order while
// these values come from the index column, so base_types.def has to number its rows 0, 1, 2 and so
// on without gaps.
enum base_type_index : int {
#define BASE_TYPE(index, tag, name, encoding) base_##tag = index,
#include "dwarf/base_types.def"
  base_type_count
};

struct BaseTypeRow {
  const char* name;
  uint8_t encoding;
};

// Gives DW_ATE_##encoding something to name when a row's encoding is written as none.
constexpr uint8_t DW_ATE_none = 0;

constexpr BaseTypeRow base_type_rows[] = {
#define BASE_TYPE(index, tag, name, encoding) {name, DW_ATE_##encoding},
#include "dwarf/base_types.def"
};

struct TypeList {
  type_index_entry* first;
  type_index_entry* last;
};

// One node for three registries, each using a part of it: subroutine types leave the type null,
// member typedefs leave the key null, array types use both. The key's text is not copied, so it
// has to live as long as the entry.
struct KeyedEntry {
  KeyedEntry* next;
  die_record* die;
  const a_type* type;
  const char* key;
};

struct KeyedList {
  KeyedEntry* first;
  KeyedEntry* last;
};

struct EntityEntry {
  EntityEntry* next;
  const void* entity;
  die_record* die;
};

// All state of the type index. Zero-initialised means empty, which is what lets one assignment
// clear it.
struct Registry {
  TypeList lists[type_list_count];
  die_record* base_types[base_type_count];
  KeyedList subroutine_types;
  KeyedList array_types;
  KeyedList member_typedefs;
  EntityEntry* handled_entities;
};

Registry registry;

// The memory comes from dwarf_alloc and is not freed in this code. Value-initialising it sets next
// to null, and the appending code relies on that to end the list.
template <typename T>
T* new_entry() {
  T* entry = static_cast<T*>(dwarf_alloc(sizeof(T)));
  *entry = T{};
  return entry;
}

bool is_cplusplus() { return kit::il_header().source_language == kit::sl_Cplusplus; }

// Typedefs are skipped on the pointed-to type only. A typedef that names such a pointer has kind
// tk_typeref and gives false.
bool is_pointer_to_routine(const a_type* type) {
  if (type->kind != kit::tk_pointer || !type->type) return false;
  return kit::skip_typedefs(type->type)->kind == kit::tk_routine;
}

// The list of a type, or list_none for kinds found through the base-type cache; -1 for a typedef with a bad qualifier.
int list_of(const a_type* type, int qualifier) {
  // Has to come before the switch: the two-word record is a tk_struct and would otherwise land in
  // the class list instead of sharing the 128-bit base type.
  if (dwarf_is_int128_words(type)) return list_none;
  switch (type->kind) {
    case kit::tk_integer: return list_integer;
    case kit::tk_pointer: return list_pointer;
    case kit::tk_class:
    case kit::tk_struct: return list_class;
    case kit::tk_union: return list_union;
    case kit::tk_ptr_to_member: return list_ptr_to_member;
    case kit::tk_typeref:
      if (qualifier < dwarf_qualifier_const || qualifier > dwarf_qualifier_restrict) return -1;
      return list_const + qualifier;
    default: return list_none;
  }
}

bool is_record(const a_type* type) {
  return type->kind == kit::tk_class || type->kind == kit::tk_struct || type->kind == kit::tk_union;
}

// A DIE that has no parent yet gives false, as does one inside a class or namespace.
bool hangs_under_unit_or_routine(const die_record* die) {
  return die->parent && (die->parent->tag == DW_TAG_compile_unit || die->parent->tag == DW_TAG_subprogram);
}

// Decides whether a recorded entry may serve for the type. Identity is enough in any list;
// pointers to routines also match by key, so that separately built but alike pointer types share a
// DIE. Looser matching through dwarf_types_equal is for C++ and only for the const and typedef
// qualifiers; volatile and restrict forms need the same type object.
bool entry_matches(const type_index_entry* entry, const a_type* type, int qualifier, const char* key) {
  if (key && entry->key && is_pointer_to_routine(type) && strcmp(entry->key, key) == 0) return true;
  if (entry->type == type) return true;
  if (!is_cplusplus()) return false;
  if (qualifier == dwarf_qualifier_const) return dwarf_types_equal(entry->type, type);
  // A typedef inside a class is not shared by equality, only by identity, because its DIE belongs
  // to that class.
  if (qualifier == dwarf_qualifier_typedef && hangs_under_unit_or_routine(entry->die))
    return dwarf_types_equal(entry->type, type);
  return false;
}

// Maps a type to its row in base_type_rows, or -1 when it has none. The bool and wchar_t tests
// precede the general range, since those types are stored with an ordinary char or int kind and
// would be described as such.
int base_type_index_of(const a_type* type) {
  switch (type->kind) {
    case kit::tk_integer: {
      const int kind = type->integer.int_kind;
      if (type->integer.is_bool && (kind == kit::ik_char || kind == kit::ik_unsigned_char)) return base_bool;
      if (type->integer.is_wchar_t && kind == kit::ik_int) return base_wchar_t;
      if (kind == kit::ik_int128) return base_int128;
      // Needs the rows from char to unsigned long long to follow the order of the int_kind values.
      // A kind three above ik_char, for example, takes row base_char + 3.
      if (kind >= kit::ik_char && kind <= kit::ik_unsigned_long_long) return base_char + kind - kit::ik_char;
      return -1;
    }
    case kit::tk_float:
      switch (type->float_kind) {
        case kit::fk_float: return base_float;
        case kit::fk_double: return base_double;
        case kit::fk_long_double:
        case kit::fk_float128: return base_long_double;
      }
      return -1;
    case kit::tk_complex:
      switch (type->float_kind) {
        case kit::fk_float: return base_complex_float;
        case kit::fk_double: return base_complex_double;
        case kit::fk_long_double: return base_complex_long_double;
      }
      return -1;
    case kit::tk_imaginary: return base_imaginary;
    case kit::tk_struct: {
      if (!dwarf_is_int128_words(type)) return -1;
      // The second word tells the sign: a long long there means signed, anything else, a missing
      // field included, means unsigned.
      const kit::a_field* high = type->class_info->field_list ? type->class_info->field_list->next : nullptr;
      const bool is_signed = high && kit::skip_typedefs(high->type)->integer.int_kind == kit::ik_long_long;
      return is_signed ? base_int128 : base_unsigned_int128;
    }
    default: return -1;
  }
}

// A null key equals nothing, not even another null key.
bool keys_equal(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Adding at the tail keeps an earlier entry ahead of a later one with the same key, so lookups go
// on returning the first DIE.
void append_keyed(KeyedList& list, die_record* die, const a_type* type, const char* key) {
  KeyedEntry* entry = new_entry<KeyedEntry>();
  entry->die = die;
  entry->type = type;
  entry->key = key;
  if (list.last) {
    list.last->next = entry;
  } else {
    list.first = entry;
  }
  list.last = entry;
}

// Routine-type keys. Every code begins with '#', and what a code is built from is closed again, so that the keys of
// two different types never meet: a pointer carries its pointed-to type, an array its bound, a record its name.
void append_key(const a_type* type, std::string& key);

// An enumeration is tested first because it too is a tk_integer with an int_kind. One named Color
// gives "#eColor;", so it stays apart from its underlying integer type. The codes table follows
// the int_kind order from ik_char on.
void append_integer_key(const a_type* type, std::string& key) {
  static const char* const codes[] = {"#c", "#sc", "#uc", "#s", "#us", "#i", "#ui", "#l", "#ul", "#ll", "#ull"};
  const int kind = type->integer.int_kind;
  if (type->integer.is_enum) {
    key += "#e";
    if (type->name) key += type->name;
    key += ';';
  } else if (kind == kit::ik_int128) {
    key += "#i128";
  } else if (kind >= kit::ik_char && kind <= kit::ik_unsigned_long_long) {
    key += codes[kind - kit::ik_char];
  } else {
    kit::kit_assertion_failed(
        __FILE__, __LINE__, "dwarf_get_subroutine_key:                                                                bad kind");
  }
}

void append_float_key(int float_kind, std::string& key) {
  switch (float_kind) {
    case kit::fk_float: key += "#f"; return;
    case kit::fk_double: key += "#d"; return;
    case kit::fk_long_double: key += "#ld"; return;
    case kit::fk_float128: key += "#f128"; return;
  }
  kit::kit_assertion_failed(
      __FILE__, __LINE__, "dwarf_get_subroutine_key:                                                               bad kind");
}

// Adds the code of one type to the key, recursing into what it is built from. A pointer to a
// routine that takes a char and an ellipsis and returns int becomes "#p<#(#i#c#...#)>": the return
// type comes first, then the parameters in order.
void append_key(const a_type* type, std::string& key) {
  switch (type->kind) {
    case kit::tk_void: key += "#v"; return;
    case kit::tk_integer: append_integer_key(type, key); return;
    case kit::tk_float: append_float_key(type->float_kind, key); return;
    case kit::tk_imaginary:
      key += "#IM";
      append_float_key(type->float_kind, key);
      return;
    case kit::tk_complex:
      key += "#CO";
      append_float_key(type->float_kind, key);
      return;
    case kit::tk_pointer:
      key += "#p<";
      if (type->type) append_key(type->type, key);
      key += '>';
      return;
    case kit::tk_array:
      // The bound goes before the bracket: int[3] gives "#a3<#i>", an unknown bound "#a<#i>" and a
      // variable length "#a*<#i>".
      key += "#a";
      if (type->array.is_variable_length) {
        key += '*';
      } else if (!type->array.bound_unknown) {
        key += std::to_string(type->array.number_of_elements);
      }
      key += '<';
      if (type->type) append_key(type->type, key);
      key += '>';
      return;
    case kit::tk_vector:
      key += "#V" + std::to_string(type->vector.number_of_elements) + (type->vector.is_mask ? "m<" : "<");
      if (type->type) append_key(type->type, key);
      key += '>';
      return;
    case kit::tk_routine:
      key += "#(";
      if (type->routine) {
        if (type->routine->return_type) append_key(type->routine->return_type, key);
        for (const kit::a_param_type* param = type->routine->param_type_list; param; param = param->next)
          append_key(param->declared_type, key);
        if (type->routine->has_ellipsis) key += "#...";
        // Keeps an unprototyped routine apart from one with an empty parameter list: returning
        // int, they give "#(#i#?#)" and "#(#i#)".
        if (!type->routine->prototyped) key += "#?";
      }
      key += "#)";
      return;
    case kit::tk_class:
    case kit::tk_struct:
    case kit::tk_union:
      // Only the name is written and the members are not entered, so a record that points to
      // itself cannot make the recursion endless.
      key += "#r";
      if (type->name) key += type->name;
      key += ';';
      return;
    case kit::tk_typeref:
      key += "#t";
      if (type->name) key += type->name;
      key += ';';
      // The qualifiers are written here because the recursion below goes on with the type behind
      // the typedefs, where they would be lost. A typedef T of const int gives "#tT;#tc#i".
      if (kit::type_qualifiers_through_typedefs(type) & kit::tq_const) key += "#tc";
      if (kit::type_qualifiers_through_typedefs(type) & kit::tq_volatile) key += "#tv";
      append_key(kit::skip_typedefs(type), key);
      return;
    case kit::tk_ptr_to_member:
      key += "#m<";
      if (type->type) append_key(type->type, key);
      key += '>';
      return;
    case kit::tk_template_param: key += "#tpm"; return;
    default: kit::kit_assertion_failed(__FILE__, __LINE__, "dwarf_get_subroutine_key: bad kind");
  }
}

}  // namespace

bool dwarf_is_int128_words(const a_type* type) {
  return type->kind == kit::tk_struct && type->class_info && type->class_info->words_of_int128;
}

// Drops the pointers without freeing anything. The cached base-type DIEs go as well, so the next
// lookup of int makes a new one rather than returning a DIE of the previous store.
void dwarf_clear_type_registry() { registry = Registry{}; }

void dwarf_find_type_pointer(die_record** out, const a_type* type, int qualifier, const char* key) {
  if (!type) {
    *out = nullptr;
    return;
  }
  const int list = list_of(type, qualifier);
  if (list < 0) kit::kit_assertion_failed(__FILE__, __LINE__, "dwarf_find_type_pointer: bad qualifier");
  // For these kinds the lookup can itself make the DIE. Kinds that have neither a list nor a base
  // type, such as void, arrays and routines, end in the assertion of dwarf_find_base_types, so
  // callers must handle them beforehand.
  if (list == list_none) {
    int made = 0;
    dwarf_find_base_types(type, DW_TAG_base_type, out, &made);
    return;
  }
  // Stops at an entry without a DIE, since entry_matches reads the DIE's parent. Entries behind
  // such a one would not be found.
  for (const type_index_entry* entry = registry.lists[list].first; entry && entry->die; entry = entry->next) {
    if (entry_matches(entry, type, qualifier, key)) {
      *out = entry->die;
      return;
    }
  }
}

// Looks one step down and by identity: the recorded type must be const itself and refer directly
// to the given type object, with no typedef in between.
die_record* dwarf_find_const_of(const a_type* type) {
  for (const type_index_entry* entry = registry.lists[list_const].first; entry && entry->die; entry = entry->next)
    if ((entry->type->qualifiers & kit::tq_const) && entry->type->type == type) return entry->die;
  return nullptr;
}

// Does not look for an existing entry. A second DIE recorded for the same type is stored but stays
// hidden behind the first, so callers should look the type up before recording.
type_index_entry* dwarf_pointer_type_set(die_record* die, const a_type* type, int qualifier, const char* key) {
  const int list = list_of(type, qualifier);
  if (list < 0) kit::kit_assertion_failed(__FILE__, __LINE__, "dwarf_pointer_type_set: bad qualifier");
  if (list == list_none) kit::kit_assertion_failed(__FILE__, __LINE__, "dwarf_pointer_type_set: bad type");
  type_index_entry* entry = new_entry<type_index_entry>();
  entry->die = die;
  entry->type = type;
  // The key is kept only where entry_matches uses it; for other types it is dropped even when the
  // caller passes one.
  entry->key = is_pointer_to_routine(type) ? key : nullptr;
  TypeList& chain = registry.lists[list];
  if (chain.last) {
    chain.last->next = entry;
  } else {
    chain.first = entry;
  }
  chain.last = entry;
  return entry;
}

// Not symmetric, and not a test of identity: a type compared with itself can give false, which is
// why callers compare the pointers first. They pass the recorded type as a and the sought one as
// b. The place has to agree before the names are looked at.
bool dwarf_types_equal(const a_type* a, const a_type* b) {
  if (!a || !b) return false;
  // Without a source file the place becomes file -1 and the largest line number, so two types that
  // both lack one agree here and the names decide.
  const auto place = [](kit::a_source_position position, int& file, uint32_t& line) {
    kit::a_source_file* source = nullptr;
    kit::conv_seq_to_file_and_line(position.seq, &source, &line);
    file = source ? source->fileno : -1;
    if (!source) line = uint32_t(-1);
  };
  int file_a, file_b;
  uint32_t line_a, line_b;
  place(a->decl_position, file_a, line_a);
  place(b->decl_position, file_b, line_b);
  // A template's instance is declared where its template is.
  const kit::a_class_type_supplement* info = is_record(a) ? a->class_info : nullptr;
  if (line_a != line_b && info && info->is_template_class && info->assoc_template && info->assoc_template->prototype)
    place(info->assoc_template->prototype->decl_position, file_a, line_a);
  if (file_a != file_b || line_a != line_b) return false;

  // Names are compared by address, not by text. A match usually pairs a type that kept its source
  // name with one whose current name is that same string object, so two types with equal spelling
  // in different strings do not match.
  const char* name_a = a->name;
  const char* source_a = a->unmangled_name_or_mangled_encoding;
  const char* name_b = b->name;
  const char* source_b = b->unmangled_name_or_mangled_encoding;
  if (b->kind == kit::tk_typeref) {
    if (source_b) return source_b == name_a;
    return name_b && name_b == source_a;
  }
  // Here a has kept a source name, so b must have none and carry that name itself. The last return
  // handles the opposite case.
  if (source_a) return !source_b && name_b == source_a;
  // An unnamed union matches a named one declared at the same place, provided that b has no kept
  // source name.
  if (!name_a && name_b && !source_b && a->kind == kit::tk_union && b->kind == kit::tk_union) return true;
  return source_b && source_b == name_a;
}

// Each row gets one DIE, made on first request and returned from the cache afterwards; the tag and
// the type's size therefore matter only on that first call. The new DIE is not attached to a
// parent here, and *made tells the caller that this remains to be done.
void dwarf_find_base_types(const a_type* type, uint16_t tag, die_record** out, int* made) {
  *made = 0;
  const int index = base_type_index_of(type);
  if (index < 0) kit::kit_assertion_failed(__FILE__, __LINE__, "find_base_types: bad kind");
  die_record*& slot = registry.base_types[index];
  if (!slot) {
    die_record* die = dwarf_new_die(tag);
    const BaseTypeRow& row = base_type_rows[index];
    dwarf_set_die_name(&die, row.name);
    dwarf_add_attribute(&die, slot_name);
    dwarf_set_attribute_string(&die, slot_name, row.name);
    // int and unsigned int are written as 4 bytes whatever type->size holds. The encoding test
    // leaves out types that merely share those kinds but whose row has another encoding.
    const bool four_bytes = type->kind == kit::tk_integer &&
                            (type->integer.int_kind == kit::ik_int || type->integer.int_kind == kit::ik_unsigned_int) &&
                            (row.encoding == DW_ATE_signed || row.encoding == DW_ATE_unsigned);
    dwarf_add_attribute(&die, slot_byte_size);
    dwarf_set_attribute_value(&die, slot_byte_size, four_bytes ? 4 : int64_t(type->size));
    dwarf_add_attribute(&die, slot_encoding);
    // Plain char is encoded as the signedness that the options gave it.
    const bool unsigned_char = index == base_char && !kit::plain_char_is_signed();
    dwarf_set_attribute_value(&die, slot_encoding, unsigned_char ? DW_ATE_unsigned_char : row.encoding);
    slot = die;
    *made = 1;
  }
  *out = slot;
}

// Calls can be chained to build one key from several types: from null, int gives "##i", and a
// further call with char gives "##i#c". The earlier text is left as it was and a new copy is
// stored.
void dwarf_get_subroutine_key(const a_type* type, const char** key) {
  std::string text = *key ? *key : "#";
  append_key(type, text);
  *key = dwarf_copy_text(text.c_str());
}

// Wider than the search through entry_matches: equality counts in C too, and wherever the
// typedef's DIE hangs. Identity is tested first because dwarf_types_equal may deny it.
const a_type* dwarf_find_equal_typedef(const a_type* type) {
  for (const type_index_entry* entry = registry.lists[list_typedef].first; entry; entry = entry->next) {
    if (entry->type == type || dwarf_types_equal(entry->type, type)) return entry->type;
  }
  return nullptr;
}

die_record* dwarf_find_subroutine_type(const char* key) {
  for (const KeyedEntry* entry = registry.subroutine_types.first; entry && entry->die; entry = entry->next) {
    if (keys_equal(entry->key, key)) return entry->die;
  }
  return nullptr;
}

void dwarf_record_subroutine_type(die_record* die, const char* key) {
  append_keyed(registry.subroutine_types, die, nullptr, key);
}

// The element type is compared by identity and the shape by text, so int[2][3] and int[3][2] share
// the element type but differ in key.
die_record* dwarf_find_array_type(const a_type* element_type, const char* key) {
  for (const KeyedEntry* entry = registry.array_types.first; entry && entry->die; entry = entry->next) {
    if (entry->type == element_type && keys_equal(entry->key, key)) return entry->die;
  }
  return nullptr;
}

void dwarf_record_array_type(die_record* die, const a_type* element_type, const char* key) {
  append_keyed(registry.array_types, die, element_type, key);
}

void dwarf_queue_member_typedef(const a_type* type, die_record* die) {
  append_keyed(registry.member_typedefs, die, type, nullptr);
}

// Identity wins whatever the parent; an equal type counts only when both DIEs have the same
// parent, so like typedefs of two classes stay apart. With a null die only identity can match.
// Entries remain queued after being found.
die_record* dwarf_find_queued_member_typedef(const a_type* type, const die_record* die) {
  for (const KeyedEntry* entry = registry.member_typedefs.first; entry; entry = entry->next) {
    if (entry->type == type) return entry->die;
    if (entry->die && die && entry->die->parent == die->parent && dwarf_types_equal(entry->type, type))
      return entry->die;
  }
  return nullptr;
}

bool dwarf_is_handled_entity(const void* entity) {
  for (const EntityEntry* entry = registry.handled_entities; entry; entry = entry->next) {
    if (entry->entity == entity) return true;
  }
  return false;
}

// Marking twice adds nothing. New entries go to the head, unlike in the other lists, because only
// membership is asked and the order has no effect.
void dwarf_mark_handled_entity(const void* entity) {
  if (dwarf_is_handled_entity(entity)) return;
  EntityEntry* entry = new_entry<EntityEntry>();
  entry->entity = entity;
  entry->next = registry.handled_entities;
  registry.handled_entities = entry;
}

// Forgets the entities alone; the type index and the base-type cache stay filled for the rest of
// the unit.
void dwarf_clear_handled_entities() { registry.handled_entities = nullptr; }
