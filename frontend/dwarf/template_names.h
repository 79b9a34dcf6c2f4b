// The names of C++ template instances as their source text would spell them (Pair<int, 5>, max<double>), and the
// template parameter DIEs of class template instances.

#pragma once

#include <cstdint>
#include <string>

#include "dwarf/die_store.h"
#include "kit/il.h"

// Set by the first class template naming; from then on a class DIE reached incomplete is renamed at once.
extern bool dwarf_template_naming_started;

// Appends the text of `type` (type mode) or of `value`, of type `type` when given (value mode). With `no_suffix` an
// integer value gets no suffix such as "ul", and a routine type reads as a reference to it.
void concatenate_name(std::string& text, const kit::a_type* type, int64_t value, bool value_mode, bool no_suffix);
// Appends the text of a constant template argument; gives the parameter DIE, when given, its value or address.
void dwarf_value_argument_text(std::string& text, die_record* parameter, const kit::a_constant* constant);
// Appends the scope prefix of a DIE: its enclosing names, each followed by "::".
void dwarf_qualifier_prefix(const die_record* die, std::string& text);
// The name of a class template instance followed by its arguments; makes the DIE's template parameter children.
std::string dwarf_class_template_name(const kit::a_type* type, die_record* die,
                                      const kit::a_class_type_supplement* info);
// Completes the name of a class template instance's DIE once (the DIE is looked up when null).
void dwarf_name_class_template(const kit::a_type* type, die_record* die);

// Entities whose address a template argument is, with the parameter DIE that names them, for the unit end.
void dwarf_record_address_param(const void* entity, die_record* parameter, bool from_text);
void dwarf_address_param_dies_of(const void* entity, die_record** from_text, die_record** other);
void dwarf_clear_template_names();
