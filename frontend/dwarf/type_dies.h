// The DIEs of the front end's types: the one entry through which every collector describes a type, and the DIEs of
// records and enumerations that it reaches.

#pragma once

#include <cstdint>

#include "dwarf/die_store.h"
#include "kit/il.h"

// The DIE made by the last dwarf_type_decl that had no referring DIE; null after one that had. The expression walk
// reads and clears it.
extern die_record* dwarf_last_type_die;

// Switches of the unit collection. From the start of the walk of the unit's file-scope types on, a class's members
// are collected when its DIE is reached; while nested types are placed, typedefs and enumerations found under the unit
// or a routine move into the current scope DIE.
extern bool dwarf_unit_types_started;
extern bool dwarf_placing_nested_types;

// Makes sure the type has a DIE and, when *referrer_ref is a DIE, sets that DIE's DW_AT_type to it. Nothing for a null
// type or the builtin va_list of <cstdarg>.
void dwarf_type_decl(die_record** referrer_ref, const kit::a_type* type);

// The DIE of a class, structure or union type, made when needed; its attributes, bases and members are collected at
// most once. *result stays null for a class that gets no DIE.
void dwarf_class_type(const kit::a_type* type, die_record** result);
// The DIE of an enumeration type with its enumerators, made when needed.
void dwarf_enum_info(const kit::a_type* type, die_record** result);
void dwarf_class_attributes(const kit::a_type* type, die_record** die_ref);
void dwarf_class_bases(const kit::a_type* type, die_record** die_ref);
void dwarf_class_members(const kit::a_type* type, die_record** die_ref);
// The imported-declaration children that the using declarations of a class leave in its DIE.
void dwarf_class_using_declarations(const kit::a_type* type);
// The typedef and enumeration DIEs of a template class instance, placed into its DIE.
void dwarf_class_nested_types(const kit::a_type* type);

// ---------------------------------------------------------------------------------------------------------------
// Small services shared by the type collectors

// The name an entity had in the source: the one kept before lowering, else its name.
const char* dwarf_source_name(const kit::a_source_correspondence* entity);
// The number of the position's file among the .file lines, and its line; both 0 when it has no file.
void dwarf_decl_place(kit::a_source_position position, int64_t* file, int64_t* line);
// DW_AT_decl_file and DW_AT_decl_line when both are non-zero, DW_AT_decl_column when the column is.
void dwarf_set_decl_coordinates(die_record** die_ref, kit::a_source_position position);
// Sets one attribute slot to a number, a text or a DIE.
void dwarf_put_value(die_record** die_ref, int slot, int64_t number);
void dwarf_put_string(die_record** die_ref, int slot, const char* text);
void dwarf_put_reference(die_record* die, int slot, die_record* other);
// The DIE's own name and DW_AT_name.
void dwarf_put_name(die_record** die_ref, const char* name);
// Appends a base-type DIE that the type index made just now to the unit DIE.
die_record* dwarf_base_type_die(const kit::a_type* type);
[[noreturn]] void dwarf_collector_failed(int line, const char* what);
