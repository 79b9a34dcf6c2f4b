// The front end's IL: the records that the parser leaves for the back end, in the lowered form that the back end
// reads. Every record is allocated zeroed in an IL region (il_memory.h) and lives until the translation unit ends.
//
// The kinds keep the front end's numbers: they are printed by the IL display and written to IL files. The field names
// are those that the IL display prints.

#pragma once

#include <cstdint>

#include "kit/directive_carriers.h"
#include "kit/floats.h"
#include "kit/startup.h"

struct orx_pragma_data;  // the program's, behind a `#pragma _ORX` entry
struct omp_pragma_data;  // the program's, behind an OpenMP entry

namespace kit {

struct a_type;
struct a_variable;
struct a_field;
struct a_routine;
struct a_constant;
struct a_label;
struct a_scope;
struct a_statement;
struct an_expr_node;
struct a_pragma;
struct a_dynamic_init;
struct an_attribute;
struct a_switch_case_entry;
struct a_namespace;
struct a_template;
struct a_template_arg;
struct an_asm_entry;
struct an_exception_specification;

// ---------------------------------------------------------------------------------------------------------------
// Positions

// A source sequence number counts lines across all files of the translation unit, in the order in which the
// preprocessor met them; source_file_for_seq and conv_seq_to_file_and_line turn it back into a file and a line.
struct a_source_position {
  uint32_t seq = 0;  // 0: no position
  uint16_t column = 0;
};

struct a_source_file {
  const char* file_name;  // as written on the command line or in the #include
  const char* full_name;  // absolute
  int fileno;             // 1 for the primary file, then in order of first inclusion
  a_source_file* next;
  uint32_t first_seq;     // the sequence number of its line 1 at its first inclusion
  bool from_system_include_dir;
  // The text as the parser read it, so that nothing reads the file a second time: a pipe gives its text only once.
  const char* text;
  size_t text_size;
};

// ---------------------------------------------------------------------------------------------------------------
// Entries in general

// The kinds of IL entries, as the walks of the file scope and of a routine's scope report them.
enum an_il_entry_kind : uint8_t {
  iek_none = 0,
  iek_source_file = 1,
  iek_constant = 2,
  iek_param_type = 3,
  iek_routine_type_supplement = 4,
  iek_type = 6,
  iek_variable = 7,
  iek_field = 8,
  iek_exception_specification = 9,
  iek_param_type_list = 10,
  iek_routine = 11,
  iek_label = 12,
  iek_expr_node = 13,
  iek_switch_case_entry = 16,
  iek_switch_info = 17,
  iek_statement = 20,
  iek_dynamic_init = 22,
  iek_scope = 23,
  iek_pragma = 29,
  iek_asm_entry = 30,
  iek_local_static_variable_init = 31,
  iek_orphaned_scope_list = 52,
  iek_il_entity_list_entry = 53,
  // The program's own entries: a loop's directives and the clauses of its pragmas.
  iek_orx_directive = 78,
  iek_orx_clause = 79,
  iek_omp_clause = 80,
  iek_last = 81,
};

enum a_storage_class : uint8_t {
  sc_unspecified = 0,
  sc_extern = 1,
  sc_static = 2,
  sc_auto = 3,
  sc_typedef = 4,
  sc_register = 5,
  sc_asm = 6,
};

// Named registers of an `asm` register variable, each bank numbered from its first code.
constexpr uint16_t first_scalar_register_code = 7, first_vector_register_code = 71, first_mask_register_code = 135;

enum an_elf_visibility_kind : uint8_t {
  evk_unspecified = 0,
  evk_hidden = 1,
  evk_protected = 2,
  evk_internal = 3,
  evk_default = 4,
};

// Name linkage of a variable or routine: 0 none.
enum a_name_linkage_kind : uint8_t {
  nlk_none = 0,
  nlk_internal = 1,
  nlk_external = 2,
};

// C++: the access of a class member.
enum an_access_kind : uint8_t {
  as_public = 0,
  as_protected = 1,
  as_private = 2,
};

// What every named entry has. `be_info` is the back end's word: a label_record of a label, the IL-1 symbol of a
// variable or type, and so on; the front end never reads it.
struct a_source_correspondence {
  const char* name = nullptr;                                  // null for an unnamed entity
  const char* unmangled_name_or_mangled_encoding = nullptr;    // used when `name_is_mangled` is set
  bool name_is_mangled = false;                                // the flag (bit 2 of the second header flag byte)
  a_source_position decl_position;
  a_name_linkage_kind name_linkage = nlk_none;
  an_elf_visibility_kind elf_visibility = evk_unspecified;
  a_scope* parent_scope = nullptr;
  void* be_info = nullptr;
  // C++: a member of the class of `parent_scope`, with its access.
  bool is_class_member = false;
  an_access_kind access = as_public;
};

// ---------------------------------------------------------------------------------------------------------------
// Types

enum a_type_kind : uint8_t {
  tk_error = 0,
  tk_void = 1,
  tk_integer = 2,
  tk_float = 3,
  tk_imaginary = 4,
  tk_complex = 5,
  tk_pointer = 6,
  tk_routine = 7,
  tk_array = 8,
  tk_class = 9,
  tk_struct = 10,
  tk_union = 11,
  tk_typeref = 12,
  tk_ptr_to_member = 13,
  tk_template_param = 14,
  tk_vector = 15,
  tk_nullptr = 16,
  tk_unknown = 17,
};

// The integer kinds are those of startup.h (ik_char ... ik_unsigned_long_long); one further kind follows them.
constexpr int ik_int128 = integer_kind_count;

enum a_float_kind : uint8_t {
  fk_float = 0,
  fk_double = 1,
  fk_long_double = 2,
  fk_float128 = 4,
};

enum a_type_qualifier : uint8_t {
  tq_const = 1,
  tq_volatile = 2,
  tq_restrict = 4,
};

// One parameter of a routine type.
struct a_param_type {
  a_type* declared_type;
  a_param_type* next;
  const char* name;
  uint32_t param_num;  // its position, from 1; 0 where the maker does not count
};

// C++: what a routine may throw: the listed types of throw(...), or nothing at all for noexcept and throw().
struct an_exception_specification {
  a_type* types;  // linked through their `next`
  bool is_noexcept;
};

struct a_routine_type_supplement {
  a_type* return_type;
  a_param_type* param_type_list;
  bool prototyped;
  bool has_ellipsis;
  bool does_not_return;     // C++: [[noreturn]] on the routine type
  a_type* this_class;       // C++: the class of a member function's implicit object; null for other routines
  bool is_const_qualified;  // C++: a member function type declared const
  bool is_lvalue_ref_qualified;                         // C++: declared with `&` after its parameters
  bool is_rvalue_ref_qualified;                         // C++: declared with `&&`
  an_exception_specification* exception_specification;  // C++: throw(...) or noexcept; null when none is given
};

// C++: one base class of a class, in the preorder of all its bases.
struct a_base_class {
  a_type* type;
  a_base_class* next;
  uint64_t offset;          // of the base's subobject in the derived class
  an_access_kind access;
  bool direct;              // named in the class's own base list
  bool is_virtual;
};

// C++: an argument of a template instance, in order.
enum a_template_arg_kind : uint8_t {
  tak_type = 0,
  tak_nontype = 1,          // `constant`
  tak_template = 2,         // `templ`
};

struct a_template_arg {
  a_template_arg_kind kind;
  a_template_arg* next;
  a_type* type;
  a_constant* constant;
  a_template* templ;
  bool is_pack_element;
  bool is_pack_expansion_placeholder;  // stands for a pack that is not yet expanded
};

struct a_template_param {
  const char* name;         // null for an unnamed parameter
  a_template_param* next;
};

// C++: a class, routine or variable template.
struct a_template : a_source_correspondence {
  a_template_param* parameters;
  a_type* prototype;        // the class template's own class
  a_routine* prototype_routine;  // the function template's own routine
};

// A record's (class, struct, union) members.
struct a_class_type_supplement {
  a_field* field_list;
  bool is_complete;
  bool is_packed;           // __attribute__((packed)): members need not be aligned
  bool words_of_int128;     // stands for a 128-bit integer: its low word, then its high word of the integer's sign
  // C++ only from here.
  a_base_class* preorder_base_classes;
  a_scope* assoc_scope;     // the class's own scope: nested types, static data members, using declarations
  a_template* assoc_template;      // of a template instance
  a_template_arg* template_arg_list;
  bool created_as_class;    // a tk_struct declared with the keyword class
  bool compiler_generated;
  bool any_virtual_functions;
  bool any_virtual_base_classes;
  bool any_virtual_functions_including_in_base_classes;
  bool any_mutable_member;  // a member declared mutable, here or in a member's class
  bool is_lambda_closure_class;
  bool is_template_class;
  bool is_prototype_instantiation;
  bool is_specialized;
};

struct an_enum_supplement {
  a_constant* constant_list;  // the enumerators, in order
  bool values_are_unsigned;   // every value fits the unsigned type and some does not fit the signed one
  bool is_scoped_enum;        // C++: enum class
};

struct a_type : a_source_correspondence {
  a_type_kind kind;
  uint64_t size;            // in bytes; 0 for an incomplete type
  uint32_t alignment;       // in bytes
  a_type* next;             // in the file scope's type list
  uint8_t qualifiers;       // of a typeref (tq_*); other kinds carry none
  bool is_incomplete;
  bool may_alias;           // __attribute__((may_alias)) of a typedef or a record: its objects alias any other

  struct {
    uint8_t int_kind;       // ik_*
    bool is_enum;
    bool is_bool;
    bool is_wchar_t;
    bool is_template_enum;  // C++: an enumeration declared in a class template
    an_enum_supplement* enum_info;
  } integer;

  uint8_t float_kind;       // fk_* of floating, imaginary and complex types

  // Pointer: the pointed-to type. Array, vector: the element type. Typeref: the type referred to. Template
  // parameter: the argument it stands for, once one is known.
  a_type* type;

  struct {
    uint64_t number_of_elements;  // 0 when the bound is unknown or variable
    bool is_variable_length;      // this level's bound is computed at run time
    bool bound_unknown;           // `extern int a[]`, flexible members
    a_variable* vla_size_variable;  // the variable that holds the bound of a variable-length level, if any
    a_constant* bound_constants;    // C++: the bound as the source wrote it (a template's constant arguments),
                                    // linked through their `next`; null for a bound that is only counted
  } array;

  struct {
    uint32_t number_of_elements;
    bool is_mask;           // vm256: one bit an element
  } vector;

  a_routine_type_supplement* routine;
  a_class_type_supplement* class_info;

  // C++ and the debug information's view of a type.
  bool originally_unnamed;    // a class or enumeration that got a name only for linkage
  bool is_template_dependent;  // depends on a template parameter, so that it has no layout of its own
  bool copied_from_secondary_trans_unit;
  bool is_reference;          // a pointer that is an lvalue or rvalue reference
  bool is_rvalue_reference;
  bool is_template_alias;     // a typedef of an alias template
  bool is_decltype;           // a typedef standing for decltype(expression)
  bool is_typeof;             // a typeref for typeof
  bool predeclared;           // a typeref the front end made itself
  bool is_builtin_va_list_from_cstdarg;
  a_type* class_of_which_a_member;  // of a pointer to member; its member type is `type`
};

// ---------------------------------------------------------------------------------------------------------------
// Constants

enum a_constant_kind : uint8_t {
  ck_error = 0,
  ck_integer = 1,
  ck_string = 2,
  ck_float = 3,
  ck_complex = 4,
  ck_imaginary = 5,
  ck_address = 6,
  ck_ptr_to_member = 7,
  ck_label_difference = 8,
  ck_aggregate = 10,
  ck_init_repeat = 11,
  ck_dynamic_init = 12,     // no static initializer: the value is computed at run time
  ck_designator = 13,
  ck_void = 14,
};

// What an address constant points at.
enum an_address_base_kind : uint8_t {
  abk_routine = 0,
  abk_variable = 1,
  abk_constant = 2,          // the variable that holds a constant (a string literal, a compound literal)
  abk_label = 6,
};

struct a_constant : a_source_correspondence {
  a_constant_kind kind;
  a_type* type;
  a_constant* next;          // in an aggregate's list, an enumeration's list or a scope's list
  bool referenced;           // an enumerator that the program names

  struct {
    uint64_t value;          // the bits, sign-extended to 64 for signed types
    uint64_t high;           // the upper 64 bits of a 128-bit integer
  } integer;

  FloatValue float_value;    // of a floating or imaginary constant; the real part of a complex one
  FloatValue imag_value;     // the imaginary part of a complex constant

  struct {
    const char* value;       // the bytes, with the terminating zeros that the array has room for
    uint64_t length;         // in bytes, the terminators included
    uint8_t char_size;       // 1, 2 or 4
  } string;

  struct {
    an_address_base_kind kind;
    union {
      a_routine* routine;
      a_variable* variable;
      a_constant* constant;
      a_label* label;
    };
    int64_t offset;          // in bytes
  } address;

  struct {
    a_label* minuend;
    a_label* subtrahend;
  } label_difference;

  // Aggregate: the elements or members in order; holes are zero. Repeat: `first_constant` repeated `count` times.
  // Designator: `first_constant` is the value of the member `field` or of the element `index`.
  a_constant* first_constant;
  uint64_t count;
  a_field* field;
  uint64_t index;
};

// ---------------------------------------------------------------------------------------------------------------
// Variables, fields, routines, labels

enum an_init_kind : uint8_t {
  initk_none = 0,
  initk_static = 1,
  initk_dynamic = 2,
  initk_zero = 3,
  initk_function_local = 4,
  initk_binding = 5,
};

enum a_dynamic_init_kind : uint8_t {
  dik_none = 0,
  dik_zero = 1,
  dik_constant = 2,
  dik_expression = 3,
  dik_constructor = 4,
  dik_nonconstant_aggregate = 6,
};

struct a_dynamic_init {
  a_dynamic_init_kind kind;
  a_variable* variable;
  a_constant* constant;        // dik_constant
  an_expr_node* expression;    // dik_expression
  a_dynamic_init* next;
};

struct a_variable : a_source_correspondence, variable_base {
  a_type* type;
  a_variable* next;            // in its scope's variable list, or the routine's parameter list
  a_storage_class storage_class;
  an_init_kind init_kind;
  a_constant* initializer;     // initk_static
  a_dynamic_init* dynamic_init;  // initk_dynamic
  uint32_t alignment;          // 0: the type's
  const char* section;
  const char* asm_name;
  uint16_t asm_register;       // named register of an `asm` register variable, 0 for none
  uint16_t maker_flags;        // bits 4 and 5 the vector-register marks, bit 6 8-byte alignment
  bool is_parameter;
  bool is_this_parameter;
  bool is_local_to_function;   // a block-scope entity (local static, local extern)
  bool is_vla;                 // its type has a variable-length level
  bool address_taken;
  bool referenced;
  bool needed;  // used where its value or address counts (not only under sizeof), so it has storage
  bool referenced_non_locally;  // named by a routine other than the one that declares it
  bool is_handler_param;        // C++: the parameter of a catch clause
  bool initialization_rewritten_as_assignment;  // its initialiser became an assignment in the body
  an_attribute* attributes;     // as written, in order
  bool is_weak;
  bool is_thread_local;
  bool lowering_generated;  // made by the lowering, not declared in the source
  bool copied_from_secondary_trans_unit;
  bool has_gnu_used_attribute;
  bool is_common;              // a tentative definition that may be merged with others
  bool is_not_common;          // -fno-common, or __attribute__((nocommon))
  a_variable* aliased_variable;  // __attribute__((alias)): the variable whose storage this one names too
  bool is_anonymous_parent_object;  // C++: the unnamed object of an anonymous union, whose members name its parts
  // C++: a static data member.
  bool constant_valued;        // its value is a constant known at compile time
  bool initializer_in_class;
  bool is_template_variable;
  a_template* assoc_template;
};

struct a_field : a_source_correspondence {
  a_type* type;
  a_field* next;
  uint64_t offset;             // bytes from the start of the record to the byte that holds the field's first bit
  uint8_t offset_bit_remainder;  // of a bit field: bits from that byte's least significant bit
  uint8_t bit_size;            // of a bit field
  bool is_bit_field;
  bool is_signed_bit_field;    // declared `signed` (plain int bit fields are signed too)
  bool is_packed;              // of a packed record, or itself declared packed
  bool compiler_generated;     // C++: a member the front end added (the virtual table pointer)
};

enum a_special_function_kind : uint8_t {
  sfk_none = 0,
  sfk_constructor = 1,
  sfk_destructor = 2,
  sfk_conversion = 3,
  sfk_operator = 4,
  sfk_lambda_entry_point = 5,
};

// One __attribute__ that the back end reads.
// How an attribute was written: the back end reads the GNU ones by name.
enum an_attribute_kind : uint8_t {
  atk_other = 0,  // standard [[...]] attributes, keywords and declspecs
  atk_gnu = 2,    // __attribute__((...)) and [[gnu::...]]
};

struct an_attribute {
  an_attribute_kind kind;
  const char* name;
  const char* argument;
  an_attribute* next;
  a_source_position position;  // where the attribute is written
};

struct a_routine_supplement {
  const char* section;
  a_routine* alias_target;
  int32_t ctor_priority;
  int32_t dtor_priority;
  const char* asm_name;
  a_routine* inline_partner;  // C++: the other of the two routines made from one inline definition
  bool overloaded;            // C under `overloadable`: asm_name is its mangled name, which the C output calls it by
};

enum routine_maker_flag : uint8_t {
  has_intrinsic = 0x01,   // named by `#pragma _ORX intrinsic`
  no_cprobe = 0x08,       // left out of the function trace that -cprobe turns on
  has_omp_pragma = 0x10,  // holds an OpenMP directive
  front_end_mark = 0x20,  // carried over to the routine's declaration as it stands
  bs_inline = 0x40,       // `#pragma _ORX always_inline`
};

struct a_routine : a_source_correspondence {
  a_type* type;                // tk_routine
  a_routine* next;
  a_storage_class storage_class;
  a_special_function_kind special_kind;
  uint16_t builtin_function_kind;   // 0 for an ordinary routine
  a_scope* assoc_scope;        // the function scope of a defined routine
  a_variable* parameters;      // of a definition, in order
  // C: where a call declared the routine implicitly, before any declaration of it; no position otherwise.
  a_source_position implicit_declaration_position;
  an_attribute* attributes;
  a_routine_supplement* supplement;
  uint8_t maker_flags;         // the back end's marks (has_intrinsic, inlining failed, ...): routine_maker_flag
  uint32_t alignment;
  bool address_taken;
  bool called;
  bool defined;
  bool definition_needed;
  bool instance_required;
  bool is_gnu_alias;
  bool is_ifunc;
  bool use_comdat;
  bool compiler_generated;
  bool is_prototype_instantiation;
  bool is_pure;
  bool is_const;
  bool is_inline;
  bool is_noreturn;
  bool is_initialization_routine;
  bool is_finalization_routine;
  bool is_weak;
  bool allocates_memory;
  bool no_instrument_function;
  bool is_tls_init_alias;
  bool is_tls_init_routine;
  bool has_ctor_priority;
  bool has_dtor_priority;
  bool never_inline;           // `#pragma _ORX never_inline`
  bool takes_argument_count;   // a variadic routine that forwards its variable arguments: its callers pass their count
  // What decides whether the routine takes part in the per-routine reports.
  bool needed;                 // its definition is emitted
  bool referenced;
  bool always_inline;
  bool inlining_failed;        // an always_inline or inline routine that could not be inlined somewhere
  bool is_consteval;
  bool is_lambda_body;
  bool copied_from_secondary_trans_unit;
  a_routine* primary_ctor_or_dtor;  // the constructor or destructor that this variant was made from
  // The routine whose result an `enk_routine_result` expression in this routine's body stands for.
  a_routine* referred_routine;
  a_template_arg* template_arg_list;  // C++: of a function template instance
  // C++: a member function.
  bool is_virtual;
  uint32_t virtual_function_number;  // its slot in the virtual function table
  bool is_explicit_constructor;
  bool inline_in_class_definition;   // defined in its class's body
  a_template* assoc_template;        // of a function template instance: the template with its parameters
  bool is_template_function;         // an instance of a function template
  bool class_explicitly_instantiated;  // a member made by an explicit instantiation of its class template
  bool is_local_to_function;         // declared in a block: `extern void f(void);` inside a body
  bool is_specialized;               // an explicit specialisation of a template
  bool can_be_instantiated;          // a member of a class template, instantiated on use
  bool defined_outside_of_parent;    // a member defined after its class, or a namespace member after its namespace
  bool overrides_base_member;        // a virtual member that overrides one of a base class
  a_source_position specifiers_position;  // where its declaration's specifiers (`virtual` ...) begin, if written
  bool superseded_external;          // an external definition that a later static one replaced
  bool suppress_inline_body;         // an inline definition whose body is not emitted in this unit
};

struct a_label : a_source_correspondence {
  a_label* next;
  a_statement* statement;      // the label statement
  uint8_t flags;               // label_address_taken
  a_label* referenced_by;      // the reference link of an address-taken label
};

constexpr uint8_t label_address_taken = 0x10;

// ---------------------------------------------------------------------------------------------------------------
// Scopes

enum a_scope_kind : uint8_t {
  sck_file = 0,
  sck_namespace = 1,
  sck_function = 3,
  sck_block = 4,
  sck_function_prototype = 5,
  sck_class = 6,
  sck_template_declaration = 7,  // C++: a template as declared; its IL comes from each instantiation
};

// C++: a using declaration or directive of a namespace or class scope.
struct a_using_entry {
  a_using_entry* next;
  a_source_position position;
  an_il_entry_kind entity_kind;  // iek_type, iek_routine, iek_variable, iek_field; a directive: its namespace
  void* entity;
  a_namespace* nspace;           // of a directive
  a_type* qualifier_class;       // the class named before the member's name, if any
  bool is_using_directive;
};

// C++: a namespace or namespace alias.
struct a_namespace : a_source_correspondence {
  a_namespace* next;             // in its scope's list
  a_scope* assoc_scope;          // a namespace's own scope
  a_namespace* aliased;          // of an alias
  bool is_namespace_alias;
  bool is_inline;
  bool copied_from_secondary_trans_unit;
};

// What a block-scope declaration names of the file scope: a routine, or a variable declared extern. The routine is
// the file scope's own; the variable is the block's entry for the declaration, apart from the file scope's.
struct a_block_declaration {
  a_routine* routine;
  a_variable* variable;
  a_block_declaration* next;
};

struct a_scope {
  a_scope_kind kind;
  int number;                  // the IL region: 1 the file scope, then one a routine
  a_scope* parent;
  a_scope* next;               // sibling
  a_scope* nested_scopes;
  a_routine* routine;          // the routine of a function scope
  a_statement* assoc_block;    // the body block of a function scope, or the block of a block scope
  a_variable* variables;
  a_routine* routines;         // declared in this scope
  a_block_declaration* block_declarations;  // of a block: what its declarations name of the file scope, in order
  a_type* types;
  a_label* labels;
  a_constant* constants;
  a_pragma* pragmas;           // not bound to any construct
  bool suppress_il;            // parsed for its diagnostics only: no IL entry is made in it, for pragmas neither
  a_dynamic_init* dynamic_inits;
  an_asm_entry* asm_entries;   // file-scope asm
  // C++.
  a_type* assoc_class;         // of a class scope
  a_namespace* assoc_namespace;  // of a namespace scope
  a_namespace* namespaces;
  a_variable* nonstatic_variables;
  a_using_entry* using_declarations;
  a_using_entry* using_directives;
};

// ---------------------------------------------------------------------------------------------------------------
// Expressions

enum an_expr_node_kind : uint8_t {
  enk_error = 0,
  enk_operation = 1,
  enk_constant = 2,
  enk_variable = 3,
  enk_field = 4,
  enk_sizeof = 12,
  enk_statement = 16,
  enk_routine_result = 18,   // result of the overridden routine
  enk_routine = 19,
  enk_vla_dealloc = 20,
  enk_builtin_operation = 22,
  enk_builtin_choose = 26,
  enk_initializer = 30,
};

// The operators. The gaps belong to operators of C++ that this front end never makes.
enum an_expr_operator_kind : uint8_t {
  eok_address_of = 0,
  eok_indirect = 3,
  eok_cast = 5,
  eok_lvalue_cast = 6,
  eok_lvalue_adjust = 8,
  eok_array_to_pointer = 21,
  eok_negate = 26,
  eok_unary_plus = 27,
  eok_complement = 28,
  eok_not = 29,
  eok_vector_not = 30,
  eok_vector_broadcast = 31,
  eok_xconj = 32,
  eok_real_part = 33,
  eok_imag_part = 34,
  eok_post_incr = 35,
  eok_post_decr = 36,
  eok_pre_incr = 37,
  eok_pre_decr = 38,
  eok_add = 39,
  eok_subtract = 40,
  eok_multiply = 41,
  eok_divide = 42,
  eok_remainder = 43,
  eok_jmultiply = 44,
  eok_jdivide = 45,
  eok_fjadd = 46,
  eok_jfadd = 47,
  eok_fjsubtract = 48,
  eok_jfsubtract = 49,
  eok_padd = 50,
  eok_psubtract = 51,
  eok_pdiff = 52,
  eok_shiftl = 53,
  eok_shiftr = 54,
  eok_and = 55,
  eok_or = 56,
  eok_xor = 57,
  eok_eq = 58,
  eok_ne = 59,
  eok_gt = 60,
  eok_lt = 61,
  eok_ge = 62,
  eok_le = 63,
  eok_vector_eq = 65,
  eok_vector_ne = 66,
  eok_vector_gt = 67,
  eok_vector_lt = 68,
  eok_vector_ge = 69,
  eok_vector_le = 70,
  eok_assign = 73,
  eok_add_assign = 74,
  eok_subtract_assign = 75,
  eok_multiply_assign = 76,
  eok_divide_assign = 77,
  eok_remainder_assign = 78,
  eok_shiftl_assign = 79,
  eok_shiftr_assign = 80,
  eok_and_assign = 81,
  eok_or_assign = 82,
  eok_xor_assign = 83,
  eok_padd_assign = 84,
  eok_psubtract_assign = 85,
  eok_bassign = 86,
  eok_land = 87,
  eok_lor = 88,
  eok_vector_land = 89,
  eok_vector_lor = 90,
  eok_comma = 91,
  eok_subscript = 92,
  eok_vector_subscript = 93,
  eok_dot_field = 94,
  eok_points_to_field = 95,
  eok_array_section = 100,
  eok_question = 103,
  eok_vector_question = 104,
  eok_call = 105,
  eok_va_start = 111,
  eok_va_arg = 112,
  eok_va_end = 113,
  eok_va_copy = 114,
  eok_va_start_single_operand = 115,
  eok_error = 120,
};

// Of builtin operation nodes: the one that makes a complex value of two parts.
constexpr uint8_t bok_make_complex = 48;

struct an_expr_node {
  an_expr_node_kind kind;
  a_type* type;
  a_type* orig_lvalue_type;    // the type of the object before an lvalue cast; null when none
  an_expr_node* next;          // the next operand of the same operation
  a_source_position position;
  a_source_position end_position;  // just after its last token, where the scanner knows it
  bool is_lvalue;
  bool result_is_not_used;
  bool is_parenthesized;
  bool compiler_generated;
  // The controlling expression of an if, while or for whose value is tested against zero, not normalised to 0 or 1.
  bool is_non_normalized_boolean_controlling_expr;

  struct {
    an_expr_operator_kind kind;
    a_type_kind type_kind;      // the kind of the operands' type (pointer for pointer arithmetic)
    bool pointer_operand_is_second;
    an_expr_node* operands;     // the first; the rest through `next`
  } operation;

  union {
    a_constant* constant;       // enk_constant
    a_variable* variable;       // enk_variable
    a_routine* routine;         // enk_routine
    a_field* field;             // enk_field
    a_statement* statement;     // enk_statement
    a_type* sizeof_type;        // enk_sizeof
  };

  // enk_builtin_operation: its kind (bok_*) and operands; enk_builtin_choose: the condition, the two alternatives
  // through `operation.operands`, and which one was chosen.
  uint8_t builtin_operation_kind;
  bool choose_first;
};

// ---------------------------------------------------------------------------------------------------------------
// Statements

struct a_switch_case_entry {
  a_constant* case_value;
  a_constant* case_value_range_end;  // the upper value of a `case lo ... hi`, null otherwise
  a_statement* assoc_statement;      // the switch_case statement
  a_switch_case_entry* next;
  void* be_block;                    // the back end's block of this case
  bool control_falls_into;           // control reaches the case from the preceding statement
};

struct a_switch_stmt_entry {
  a_switch_case_entry* case_list;
  a_switch_case_entry* default_case;
};

// The operands of an asm statement, or of a file-scope asm (which has only `asm_string`).
enum an_asm_operand_kind : uint8_t {
  aok_output = 0,
  aok_input = 1,
  aok_in_out = 2,
};

struct an_asm_operand {
  an_asm_operand_kind kind;
  const char* constraint;
  const char* name;            // [name], null without one
  an_expr_node* expression;
  an_asm_operand* next;
};

struct an_asm_clobber {
  const char* name;
  an_asm_clobber* next;
};

struct an_asm_entry {
  const char* asm_string;
  bool gnu_asm_form;           // has operands, clobbers or labels
  bool is_volatile;
  an_asm_operand* operands;
  an_asm_clobber* clobbers;
  an_asm_entry* next;
  a_source_position position;
  // Where it stands: a file-scope entry belongs to no class, namespace or routine.
  a_scope* parent_scope = nullptr;
  bool is_class_member = false;
  bool is_local_to_function = false;
};

struct a_statement : statement_base {
  a_statement* next;
  a_source_position position;
  a_source_position end_position;
  an_expr_node* expr;          // expr, if, while, end_test_while, for, switch, return, stmt_expr_result
  a_pragma* pragmas;           // associated pragmas, in source order

  union {
    struct {
      a_statement* then_statement;
      a_statement* else_statement;
    } if_stmt;

    struct {
      a_statement* statement;  // the body
      a_statement* init;       // for: the initialisation, itself a statement (or null)
      an_expr_node* increment; // for
    } loop;

    struct {
      a_statement* statements;  // the first; the rest through `next`
      a_scope* assoc_scope;     // null when the block opens no scope of its own
      a_statement* final_statement;
    } block;

    struct {
      a_statement* body;
      a_switch_stmt_entry* info;
    } switch_stmt;

    a_switch_case_entry* case_entry;  // switch_case
    a_label* label;                   // goto, label
    an_asm_entry* asm_entry;          // asm
    a_dynamic_init* init;             // init
    a_variable* vla_variable;         // vla_decl, set_vla_size

    struct {
      a_variable* variables;  // the entities that the declaration declares, through `decl_next`
      uint32_t count;
    } decl;
  };
  // decl: the declared variables, as an array
  a_variable** decl_entities;
  // set_vla_size: the dimension expression; the array type whose last dimension it sizes
  a_type* vla_type;
};

// ---------------------------------------------------------------------------------------------------------------
// Pragmas and their tokens

enum a_pragma_kind : uint8_t {
  pk_unknown = 0,
  pk_ivdep = 31,
  pk_orx = 32,
  pk_omp = 33,
};

enum a_token_kind : uint8_t {
  tok_end_of_pragma = 0,
  tok_identifier = 1,
  tok_integer_constant = 2,
  tok_floating_constant = 3,
  tok_string_literal = 4,
  tok_char_constant = 5,
  tok_punctuator = 6,  // `text` holds it: ( ) [ ] , : ; + - * / % & | ^ ! ~ < > = . -> and their pairs
};

struct a_token {
  a_token_kind kind;
  const char* text;
  a_source_position position;
  uint64_t integer_value;  // of an integer or character constant
  a_token* next;
};

struct a_pragma {
  a_pragma_kind kind;
  bool ignore_in_back_end;     // the back end passes over it
  a_source_position position;
  a_token* tokens;             // after the pragma's name, up to the end of its line
  a_pragma* next;
  a_statement* statement;      // the construct it is bound to, null while unbound
  an_il_entry_kind entity_kind;  // the declaration it is bound to: iek_routine, iek_variable, or iek_none
  void* entity;
  uint16_t directive_kind;     // 0 after a failed parse
  orx_pragma_data* orx;        // pk_orx, pk_ivdep
  omp_pragma_data* omp;        // pk_omp
};

// ---------------------------------------------------------------------------------------------------------------
// The translation unit

enum a_source_language : uint8_t {
  sl_c = 0,
  sl_Cplusplus = 1,
};

struct an_il_header {
  a_source_file* primary_source_file;
  a_scope* primary_scope;      // the file scope
  a_source_language source_language;
  a_source_file* source_files;
  a_routine* routines;         // every routine of the unit, in order of declaration
  int region_count;            // 1 + the number of routine scopes
  a_scope** region_scopes;     // by region number, 1 to region_count; [0] is unused
  bool exceptions_enabled;     // C++: throws are compiled, so a new-expression cleans up after its constructor
};

// The unit being compiled.
an_il_header& il_header();

}  // namespace kit
