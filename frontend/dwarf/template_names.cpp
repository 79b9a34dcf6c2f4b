// Spells types, values and template arguments as C++ source text, for the names of template instances. Blanks and
// punctuation are exact: a nested instance reads "A<B<int>, int>" but "A<int, B<int> >".

#include "dwarf/template_names.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dwarf/collector.h"
#include "dwarf/namespaces.h"
#include "dwarf/type_dies.h"
#include "dwarf/type_registry.h"
#include "kit/operations.h"

using namespace kit;

// Builds the source spelling of a template instance by appending to one growing string.
// concatenate_name is both entry and point of recursion: it hands over to value_text or type_text,
// whose helpers call it again for their parts. A class instance starts in
// dwarf_name_class_template, which completes an enclosing class first; dwarf_class_template_name
// then writes the text and hangs the parameter DIEs in the same walk over the arguments. A class
// instance spelled as a part ends in "> ", and the next step drops or keeps that blank. This flag
// and the address list are shared state, reset by dwarf_clear_template_names.
bool dwarf_template_naming_started;

namespace {

// Ties a routine or variable to the parameter DIE of the argument that takes its address.
// parameter is null when the address was met in the argument list of a routine that is itself an
// argument, as those get text but no DIE.
struct AddressParam {
  const void* entity;
  die_record* parameter;
  bool from_text;
};
std::vector<AddressParam> address_params;

[[noreturn]] void bad_kind() { dwarf_collector_failed(__LINE__, "concatenate_name: find_base_types: bad kind"); }

// The result can still be null for an entity without a name, so callers test it before they append
// it.
const char* source_name_or_name(const a_source_correspondence* entity) {
  if (entity->unmangled_name_or_mangled_encoding && entity->name_is_mangled)
    return entity->unmangled_name_or_mangled_encoding;
  return entity->name;
}

// Touches a blank only when ">" stands before it, so the blank that ends "const " survives.
// "A<int> " becomes "A<int>", ready for a "*" or a comma.
void drop_blank_after_angle(std::string& text) {
  if (text.size() >= 2 && text.back() == ' ' && text[text.size() - 2] == '>') text.pop_back();
}

const char* integer_text(const a_type* type) {
  // Must come before the switch: bool is kept with an integer kind of its own and would otherwise
  // be spelled as that kind.
  if (type->integer.is_bool) return "bool";
  switch (type->integer.int_kind) {
    case ik_char: return "char";
    case ik_signed_char: return "signed char";
    case ik_unsigned_char: return "unsigned char";
    case ik_short: return "short int";
    case ik_unsigned_short: return "short unsigned int";
    case ik_int: return type->integer.is_wchar_t ? "wchar_t" : "int";
    case ik_unsigned_int: return "unsigned int";
    case ik_long: return "long int";
    case ik_unsigned_long: return "long unsigned int";
    case ik_long_long: return "long long int";
    case ik_unsigned_long_long: return "long long unsigned int";
    default: bad_kind();
  }
}

const char* float_text(const a_type* type) {
  switch (type->float_kind) {
    case fk_float: return "float";
    case fk_double: return "double";
    case fk_long_double:
    case fk_float128: return "long double";
    default: bad_kind();
  }
}

const char* integer_suffix(const a_type* type) {
  switch (type->integer.int_kind) {
    case ik_unsigned_int: return "u";
    case ik_long: return "l";
    case ik_unsigned_long: return "ul";
    case ik_long_long: return "ll";
    default: return "";
  }
}

// The kind whose values read "true" and "false": plain char, and bool, which this front end keeps as unsigned char.
// An enumeration of either kind keeps its numbers.
bool reads_as_truth(const a_type* plain) {
  return plain && plain->kind == tk_integer && !plain->integer.is_enum &&
         (plain->integer.int_kind == ik_char || plain->integer.is_bool);
}

// Three forms come out of here: 1 of type bool gives "true", 2 of an enumeration Color kept as int
// gives "(Color)2", and 5 of type unsigned long gives "5ul". A null type is allowed and gives the
// bare number.
void value_text(std::string& text, const a_type* type, int64_t value, bool no_suffix) {
  const a_type* plain = type ? skip_typedefs(type) : nullptr;
  if (reads_as_truth(plain)) {
    text += value ? "true" : "false";
    return;
  }
  // A typedef is left out of the cast, while the suffix below looks through it: 5 of a typedef for
  // unsigned long reads "5ul", with no "(...)" before it.
  if (type && type->name && type->kind != tk_typeref) {
    text += "(";
    concatenate_name(text, type, 0, false, false);
    text += ")";
  }
  text += std::to_string(value);
  if (!no_suffix && plain && plain->kind == tk_integer) text += integer_suffix(plain);
}

// The scope components of a mangled name ("_ZN3foo3barE" gives "foo::" before the source name "bar").
void mangled_scope(std::string& text, const char* mangled, const char* source_name) {
  // For "_ZN3foo3barE" with source name "bar", the walk starts after "_ZN", reads length 3 and
  // appends "foo::", reads length 3 again and skips "bar", then stops at "E" because it is no
  // digit. A name that starts with neither the prefix nor a digit adds nothing.
  const char* cursor = mangled;
  if (std::strncmp(cursor, "_ZN", 3) == 0) cursor += 3;
  while (std::isdigit(static_cast<unsigned char>(*cursor))) {
    size_t length = 0;
    while (std::isdigit(static_cast<unsigned char>(*cursor))) length = length * 10 + size_t(*cursor++ - '0');
    // A length that runs past the end of the string ends the walk, so the component below is not
    // read beyond the terminator.
    if (std::strlen(cursor) < length) break;
    const std::string component(cursor, length);
    cursor += length;
    // rfind with position 0 tests for a prefix, so whatever follows it in the component is
    // ignored.
    if (component.rfind("_GLOBAL__N__", 0) == 0)
      text += "(anonymous namespace)::";
    else if (!source_name || component != source_name)
      text += component + "::";
  }
}

bool is_pack_placeholder(const a_template_arg* arg) { return arg && arg->is_pack_expansion_placeholder; }

// ", " between two arguments, with one blank after a closing ">" dropped first.
void separate(std::string& text, const a_template_arg* current, const a_template_arg* next, bool first) {
  // The last argument returns here with its blank still in place. That is how "B<int> " in front
  // of the closing ">" becomes "B<int> >", while the same text before a further argument becomes
  // "B<int>, ".
  if (!next || (!first && is_pack_placeholder(current)) || is_pack_placeholder(next)) return;
  drop_blank_after_angle(text);
  text += ", ";
}

// Spells an argument that gets no parameter DIE of its own. A template argument gives its bare
// name without parameters, and a constant that is no integer is represented by the text of its
// type.
void argument_text(std::string& text, const a_template_arg* arg) {
  if (arg->kind == tak_template && arg->templ) {
    text += source_name_or_name(arg->templ) ? source_name_or_name(arg->templ) : "";
  } else if (arg->kind == tak_type) {
    concatenate_name(text, arg->type, 0, false, false);
  } else if (const a_constant* constant = arg->constant) {
    const a_type* type = constant->type ? skip_typedefs(constant->type) : nullptr;
    // Plain char has to be picked out before value_text sees it, because reads_as_truth would turn
    // 'a' into "true".
    const bool plain_char = type && type->kind == tk_integer && type->integer.int_kind == ik_char && !type->integer.is_bool;
    if (constant->kind == ck_integer && plain_char) {
      text += "'" + std::string(1, char(constant->integer.value)) + "'";
    } else if (constant->kind == ck_integer) {
      value_text(text, constant->type, int64_t(constant->integer.value), false);
    } else {
      concatenate_name(text, constant->type, 0, false, false);
    }
  }
}

// Appends nothing for a class without arguments. The trailing blank after ">" is part of the
// contract with separate and drop_blank_after_angle, which remove it where it does not belong.
void class_arguments(std::string& text, const a_type* type) {
  const a_template_arg* args = type->class_info ? type->class_info->template_arg_list : nullptr;
  if (!args) return;
  text += "<";
  for (const a_template_arg* arg = args; arg; arg = arg->next) {
    argument_text(text, arg);
    separate(text, arg, arg->next, arg == args);
  }
  text += "> ";
}

void record_text(std::string& text, const a_type* type, const a_type* remembered) {
  die_record* die = nullptr;
  dwarf_find_type_pointer(&die, type, 0, nullptr);
  // A DIE that has been through template naming already carries its arguments in its name, so the
  // finished name is reused behind its scope prefix instead of being built again.
  if (die && (die->flags & die_flag_template_named)) {
    dwarf_qualifier_prefix(die->parent, text);
    text += die->name ? die->name : "";
    // The stored name ends in ">" without a blank. Adding one here makes this path end as
    // class_arguments does, so the callers can treat both alike.
    text += " ";
    return;
  }
  // The qualifiers sit on the typeref that type_text stripped, not on the record. They are written
  // in front, and const wins when both are present: a const volatile record reads "const ".
  const int qualifiers = remembered ? type_qualifiers_through_typedefs(remembered) : 0;
  if (qualifiers & tq_const) text += "const ";
  else if (qualifiers & tq_volatile) text += "volatile ";
  // Here the source name is the unmangled one, and the mangled name serves just to recover the
  // scopes in front of it.
  if (type->name_is_mangled && type->unmangled_name_or_mangled_encoding) {
    mangled_scope(text, type->name ? type->name : "", type->unmangled_name_or_mangled_encoding);
    text += type->unmangled_name_or_mangled_encoding;
  } else if (!type->name || type->originally_unnamed) {
    if (type->kind == tk_struct) text += "<anonymous struct>";
  } else {
    text += type->name;
  }
  class_arguments(text, type);
}

// Tells whether type_text still has to append "*" or "&" after the pointee. An array reached
// directly needs none, since array_text has already written "(*)" for it.
bool takes_pointer_mark(const a_type* pointed) {
  switch (pointed->kind) {
    case tk_typeref: return skip_typedefs(pointed)->kind != tk_routine;
    case tk_integer:
    case tk_float:
    case tk_class:
    case tk_struct:
    case tk_void:
    case tk_pointer: return true;
    default: return false;
  }
}

// A parameter in the text of a pointer to routine.
void pointer_parameter_text(std::string& text, const a_type* parameter) {
  // A parameter that is no pointer to a typeref takes the ordinary route. The rest handles a
  // qualified or named pointee: with an unnamed target, a reference to const int builds "int ",
  // then "int const ", and ends as "int const&"; with a named target Foo it reads "const Foo&".
  const a_type* pointed = parameter->kind == tk_pointer ? parameter->type : nullptr;
  if (!pointed || pointed->kind != tk_typeref) {
    concatenate_name(text, parameter, 0, false, false);
    return;
  }
  const a_type* target = pointed->type;
  if (target && !target->name) {
    concatenate_name(text, target, 0, false, false);
    text += " ";
  }
  if (pointed->qualifiers & tq_const) text += "const ";
  if (target && target->name) text += target->name;
  if (parameter->is_reference) {
    // The blank left by the steps above would otherwise stand between the type and its "&".
    if (!text.empty() && text.back() == ' ') text.pop_back();
    text += "&";
  }
}

// Writes the mark inside the parentheses, as in "int (*)(char, int)", which is why type_text sends
// a pointer to a routine here before its general pointer path.
void routine_pointer_text(std::string& text, const a_type* pointer, const a_type* routine) {
  const a_routine_type_supplement* info = routine->routine;
  concatenate_name(text, info ? info->return_type : nullptr, 0, false, false);
  // The rvalue test comes first because such a type may also have is_reference set and would then
  // read "(&)".
  text += pointer->is_rvalue_reference ? " (&&)(" : pointer->is_reference ? " (&)(" : " (*)(";
  for (const a_param_type* param = info ? info->param_type_list : nullptr; param; param = param->next) {
    pointer_parameter_text(text, param->declared_type);
    if (param->next) text += ", ";
  }
  text += ")";
}

void routine_text(std::string& text, const a_type* type, bool no_suffix) {
  const a_routine_type_supplement* info = type->routine;
  concatenate_name(text, info ? info->return_type : nullptr, 0, false, false);
  // For a routine type no_suffix has nothing to do with suffixes: it asks for the spelling of a
  // reference to the routine, with "(&)" between return type and parameters.
  if (no_suffix) text += " (&)";
  text += "(";
  for (const a_param_type* param = info ? info->param_type_list : nullptr; param; param = param->next) {
    const a_type* plain = param->declared_type ? skip_typedefs(param->declared_type) : nullptr;
    if (plain && (plain->kind == tk_float || plain->kind == tk_struct || plain->kind == tk_integer))
      concatenate_name(text, param->declared_type, 0, false, false);
  }
  text += ")";
  if (info && info->is_const_qualified) text += "__attribute__((const))";
  if (info && info->is_lvalue_ref_qualified) text += " &";
  if (info && info->is_rvalue_ref_qualified) text += " &&";
}

void array_text(std::string& text, const a_type* type, bool pointed_to) {
  concatenate_name(text, type->type, 0, false, false);
  if (pointed_to) text += "(*)";
  if (type->type && skip_typedefs(type->type)->kind == tk_pointer) text += "*";
  // A blank separates element and bound in a plain array, "int [3]", but not after the pointer
  // mark, "int(*)[3]".
  text += pointed_to ? "[" : " [";
  if (const a_constant* bound = type->array.bound_constants) {
    for (; bound; bound = bound->next) {
      // Bounds are written without a suffix, so a bound of type unsigned long reads "[3]" and not
      // "[3ul]".
      value_text(text, bound->type, int64_t(bound->integer.value), true);
      if (bound->next) text += ",";
    }
  } else {
    value_text(text, nullptr, int64_t(type->array.number_of_elements), true);
  }
  text += "]";
}

void type_text(std::string& text, const a_type* type, bool no_suffix, bool pointed_to) {
  const a_type* remembered = nullptr;
  // Typedefs are looked through before the switch, so a typedef of int reads "int". The typeref is
  // kept in remembered, as it is the place where const and volatile can still be found.
  if (type->kind == tk_typeref) {
    remembered = type;
    type = skip_typedefs(type);
  }
  switch (type->kind) {
    case tk_void:
      text += "void";
      return;
    case tk_integer:
      // An enumeration kept as int is spelled by its own name; other integer types, enumerations
      // of another kind among them, are spelled by integer_text.
      if (type->integer.is_enum && type->integer.int_kind == ik_int && !type->integer.is_wchar_t && type->name) {
        const bool has_source_name = type->name_is_mangled && type->unmangled_name_or_mangled_encoding;
        text += has_source_name            ? type->unmangled_name_or_mangled_encoding
                : type->originally_unnamed ? "<anonymous enum>"
                                           : type->name;
      } else {
        text += integer_text(type);
      }
      // For arithmetic types const follows the name, "int const", whereas record_text puts it in
      // front.
      if (remembered && (type_qualifiers_through_typedefs(remembered) & tq_const)) text += " const";
      return;
    case tk_float:
      text += float_text(type);
      if (remembered && (type_qualifiers_through_typedefs(remembered) & tq_const)) text += " const";
      return;
    case tk_pointer: {
      const a_type* pointed = type->type;
      if (pointed && skip_typedefs(pointed)->kind == tk_routine) {
        routine_pointer_text(text, type, skip_typedefs(pointed));
        return;
      }
      // Passing true for pointed_to lets an array pointee place "(*)" before its bound, which
      // could not be added once the text is complete.
      if (pointed) type_text(text, pointed, false, true);
      // A class instance pointee ends in "> "; without this step "A<int>*" would read "A<int> *".
      drop_blank_after_angle(text);
      if (type->is_rvalue_reference) text += "&&";
      else if (pointed && takes_pointer_mark(pointed)) text += type->is_reference ? "&" : "*";
      return;
    }
    case tk_routine:
      routine_text(text, type, no_suffix);
      return;
    case tk_array:
      array_text(text, type, pointed_to);
      return;
    case tk_class:
    case tk_struct:
    case tk_union:
      record_text(text, type, remembered);
      return;
    case tk_ptr_to_member: {
      const a_type* member = type->type;
      const a_type* owner = type->class_of_which_a_member;
      const char* owner_name = owner && owner->name ? owner->name : "";
      if (member && skip_typedefs(member)->kind == tk_routine) {
        const a_routine_type_supplement* info = skip_typedefs(member)->routine;
        concatenate_name(text, info ? info->return_type : nullptr, 0, false, false);
        text += std::string(" (") + owner_name + "::*)(";
        if (info && info->param_type_list)
          concatenate_name(text, info->param_type_list->declared_type, 0, false, false);
        text += ")";
      } else {
        concatenate_name(text, member, 0, false, false);
        // Leaves text such as "int A", which dwarf_value_argument_text completes with "::" and the
        // field name, or with "::*" when there is no field.
        text += std::string(" ") + owner_name;
      }
      return;
    }
    default:
      if (type->name) text += type->name;
  }
}

}  // namespace

// In type mode value is ignored and a null type adds nothing, so callers may pass a missing return
// type without testing it.
void concatenate_name(std::string& text, const a_type* type, int64_t value, bool value_mode, bool no_suffix) {
  if (value_mode) {
    value_text(text, type, value, no_suffix);
    return;
  }
  if (type) type_text(text, type, no_suffix, false);
}

// parameter may be null, and then text is written without touching a DIE. Nested argument lists
// rely on that.
void dwarf_value_argument_text(std::string& text, die_record* parameter, const a_constant* constant) {
  switch (constant->kind) {
    case ck_integer: {
      const a_type* type = constant->type ? skip_typedefs(constant->type) : nullptr;
      const int64_t value = int64_t(constant->integer.value);
      if (type && type->kind == tk_integer && type->integer.int_kind == ik_char && !type->integer.is_bool) {
        // Eight bytes hold the longest form: value 10 gives '\012', which is six characters and
        // the terminator. Masking with 0xff keeps the octal form at three digits, so -1 gives
        // '\377'.
        char buffer[8];
        if (std::isprint(int(value & 0xff))) std::snprintf(buffer, sizeof buffer, "'%c'", int(value & 0xff));
        else std::snprintf(buffer, sizeof buffer, "'\\%03o'", unsigned(value & 0xff));
        text += buffer;
      } else if (type && type->kind == tk_nullptr) {
        text += "nullptr";
      } else {
        value_text(text, constant->type, value, false);
      }
      // The DIE gets the plain number whatever the text looks like: 'A' in the name goes with 65
      // here.
      if (parameter) dwarf_put_value(&parameter, slot_const_value, value);
      return;
    }
    case ck_address: {
      if (parameter) dwarf_add_attribute(&parameter, slot_name);
      if (constant->address.kind == abk_routine && constant->address.routine) {
        const a_routine* routine = constant->address.routine;
        if (routine->is_class_member && routine->parent_scope && routine->parent_scope->assoc_class) {
          const a_type* owner = routine->parent_scope->assoc_class;
          text += std::string("&") + (source_name_or_name(owner) ? source_name_or_name(owner) : "") + "::";
        }
        const a_type* type = constant->type;
        // A reference to a routine is spelled as a dereference, "(* f)", and the closing
        // parenthesis has to wait until the routine's own arguments are written.
        const bool through_reference = type && type->kind == tk_pointer && type->is_reference && type->type &&
                                       skip_typedefs(type->type)->kind == tk_routine;
        if (through_reference) text += "(* ";
        text += source_name_or_name(routine) ? source_name_or_name(routine) : "";
        // Recorded even when parameter is null; the lookup by entity passes over such entries.
        dwarf_record_address_param(routine, parameter, true);
        if (const a_template_arg* args = routine->template_arg_list) {
          text += "<";
          for (const a_template_arg* arg = args; arg; arg = arg->next) {
            // The nested argument gets a null parameter, as its value would otherwise be put on
            // the DIE that describes the routine.
            if (arg->kind == tak_nontype && arg->constant) dwarf_value_argument_text(text, nullptr, arg->constant);
            else argument_text(text, arg);
            separate(text, arg, arg->next, arg == args);
          }
          text += "> ";
        }
        if (through_reference) text += ")";
        // The location is given for a routine that is defined here and has its address taken. The
        // linkage name is the mangled one, which is why name_is_mangled is required.
        if (routine->defined && routine->address_taken && routine->name_is_mangled && parameter) {
          dwarf_put_value(&parameter, slot_location, DW_OP_addr);
          dwarf_put_string(&parameter, slot_linkage_name, routine->name);
        }
      } else if (constant->address.kind == abk_variable && constant->address.variable) {
        const a_variable* variable = constant->address.variable;
        const a_type* type = constant->type;
        const a_type* pointed = type && type->kind == tk_pointer ? type->type : nullptr;
        if (pointed && pointed->kind == tk_typeref && pointed->name) {
          text += "((";
          concatenate_name(text, pointed->type, 0, false, false);
          if (pointed->qualifiers & tq_const) text += " const";
          if (!type->is_reference) text += "*";
          text += ")";
        }
        const a_type* referred = type && type->is_reference && type->type ? skip_typedefs(type->type) : nullptr;
        if (variable->address_taken) text += referred && referred->kind == tk_routine ? "(* & " : "(& ";
        text += source_name_or_name(variable) ? source_name_or_name(variable) : "";
        dwarf_record_address_param(variable, parameter, true);
        text += ")";
      }
      return;
    }
    case ck_ptr_to_member:
      concatenate_name(text, constant->type, 0, false, false);
      // A pointer to a member routine has its complete text from type_text; a pointer to data
      // still lacks the part after the class name.
      if (constant->type && constant->type->type && skip_typedefs(constant->type->type)->kind != tk_routine) {
        if (constant->field) text += std::string("::") + (source_name_or_name(constant->field) ? source_name_or_name(constant->field) : "");
        else text += "::*";
      }
      return;
    case ck_aggregate:
      if (constant->first_constant) dwarf_value_argument_text(text, parameter, constant->first_constant);
      return;
    default:
      concatenate_name(text, constant->type, 0, false, false);
  }
}

void dwarf_qualifier_prefix(const die_record* die, std::string& text) {
  // The unit DIE and a null DIE both end the climb without text, so a type directly under the unit
  // gets no prefix.
  if (!die || die == dwarf_unit_die) return;
  // The parent is written before the DIE's own name, which puts the outer scope first, as in
  // "Outer<int>::".
  if (die->flags & die_flag_template_named) dwarf_qualifier_prefix(die->parent, text);
  if (die->name) text += die->name;
  else if (die->tag == DW_TAG_namespace) text += "(anonymous namespace)";
  text += "::";
}

// Expects a template with parameters, which dwarf_name_class_template has checked. Arguments and
// parameters are walked in step; once a pack has more elements than there are parameters left,
// param is null and the element is described without a name.
std::string dwarf_class_template_name(const a_type* type, die_record* die, const a_class_type_supplement* info) {
  std::string text = source_name_or_name(type) ? source_name_or_name(type) : "";
  text += "<";
  const a_template_param* param = info && info->assoc_template ? info->assoc_template->parameters : nullptr;
  // A DIE that is a mere declaration gets the full text in its name but no parameter children.
  const bool declaration = dwarf_has_attribute(die, slot_declaration);
  const a_template_arg* args = info ? info->template_arg_list : nullptr;
  for (const a_template_arg* arg = args; arg; arg = arg->next) {
    const bool named = (param && param->name) || arg->is_pack_element;
    die_record* parameter = nullptr;
    if (arg->kind == tak_nontype && arg->constant) {
      if (!declaration && named) {
        parameter = dwarf_new_die(DW_TAG_template_value_param);
        dwarf_append_child(&die, &parameter);
        const a_type* prototype = info->assoc_template->prototype;
        if (!prototype || !dwarf_type_member_pointer(&parameter, prototype))
          dwarf_type_decl(&parameter, arg->constant->type);
      }
      dwarf_value_argument_text(text, parameter, arg->constant);
    } else if (arg->kind == tak_template && arg->templ) {
      text += source_name_or_name(arg->templ) ? source_name_or_name(arg->templ) : "";
    } else if (arg->kind == tak_type) {
      const a_type* argument = arg->type;
      const bool is_void = argument && argument->kind == tk_void;
      // A void argument needs a named parameter to get a DIE, even as a pack element, and it gets
      // no type reference because void has no DIE.
      if (!declaration && (is_void ? param && param->name : named)) {
        parameter = dwarf_new_die(DW_TAG_template_type_param);
        dwarf_append_child(&die, &parameter);
        if (argument && argument->kind == tk_typeref && argument->is_decltype && argument->type &&
            skip_typedefs(argument->type)->kind == tk_nullptr) {
          die_record* nullptr_die = dwarf_new_die(DW_TAG_unspecified_type);
          dwarf_append_child(&dwarf_unit_die, &nullptr_die);
          dwarf_put_string(&nullptr_die, slot_name, "decltype(nullptr)");
          dwarf_put_reference(parameter, slot_type, nullptr_die);
          text += "nullptr_t";
          // The text has been written above; clearing argument keeps the common line below from
          // adding the type a second time.
          argument = nullptr;
        } else if (!is_void) {
          dwarf_type_decl(&parameter, argument);
        }
      }
      if (argument) concatenate_name(text, argument, 0, false, false);
    }
    separate(text, arg, arg->next, arg == args);
    if (parameter && param && param->name) dwarf_put_string(&parameter, slot_name, param->name);
    if (param) param = param->next;
  }
  // No blank follows this ">", unlike in class_arguments. record_text adds it when the finished
  // name is used inside another one.
  text += ">";
  return text;
}

void dwarf_name_class_template(const a_type* type, die_record* die) {
  if (!type->class_info || !type->class_info->is_template_class) return;
  if (!die) dwarf_find_type_pointer(&die, type, 0, nullptr);
  // The flag makes a second call harmless: without it the parameter children would be appended
  // again.
  if (!die || (die->flags & die_flag_template_named)) return;
  die_record* parent = die->parent;
  if (parent && (parent->tag == DW_TAG_class_type || parent->tag == DW_TAG_structure_type ||
                 parent->tag == DW_TAG_union_type) && !(parent->flags & die_flag_template_named)) {
    // The enclosing class is completed first, so that its name already has its arguments when a
    // prefix is built from it.
    if (const a_type* outer = dwarf_class_type_of_die(parent)) dwarf_name_class_template(outer, parent);
  }
  const a_template* templ = type->class_info->assoc_template;
  if (il_header().source_language == sl_Cplusplus && templ && templ->parameters) {
    // Set before the text is built, because spelling the arguments can itself reach further class
    // DIEs.
    dwarf_template_naming_started = true;
    // The string is a temporary that ends with this statement, so its text has to be copied before
    // the DIE can keep it.
    const char* name = dwarf_copy_text(dwarf_class_template_name(type, die, type->class_info).c_str());
    dwarf_set_die_name(&die, name);
    dwarf_add_attribute(&die, slot_name);
    dwarf_set_attribute_strings(&die, slot_name, name, source_name_or_name(type));
  }
  // Set in other languages and for templates without parameters too, so that such a DIE is not
  // considered again.
  die->flags |= die_flag_template_named;
}

void dwarf_record_address_param(const void* entity, die_record* parameter, bool from_text) {
  address_params.push_back({entity, parameter, from_text});
}

// Scans the whole list, and for both results the first entry with a DIE wins. An entry whose
// parameter is null leaves the result open for a later one; a result without an entry stays null.
void dwarf_address_param_dies_of(const void* entity, die_record** from_text, die_record** other) {
  *from_text = *other = nullptr;
  for (const AddressParam& entry : address_params) {
    if (entry.entity != entity) continue;
    die_record** slot = entry.from_text ? from_text : other;
    if (!*slot) *slot = entry.parameter;
  }
}

// The list holds bare DIE pointers, so it has to be emptied before the DIEs behind them are gone.
void dwarf_clear_template_names() {
  address_params.clear();
  dwarf_template_naming_started = false;
}
