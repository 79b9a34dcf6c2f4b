// The texts of types and constants as the front end prints them: C's declarator syntax without a name, such as
// "unsigned int", "struct s *", "int (*)[10]" or "void (*)(int, ...)". The back end names unnamed types by them.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/operations.h"

namespace kit {
namespace {

const char* integer_name(const a_type* type) {
  if (type->integer.is_bool) return "_Bool";
  static const char* const names[] = {"char",           "signed char", "unsigned char",      "short",
                                      "unsigned short", "int",         "unsigned int",       "long",
                                      "unsigned long",  "long long",   "unsigned long long", "__int128"};
  return type->integer.int_kind <= ik_int128 ? names[type->integer.int_kind] : "<integer>";
}

const char* float_name(int float_kind) {
  switch (float_kind) {
    case fk_float: return "float";
    case fk_double: return "double";
    case fk_long_double: return "long double";
    default: return "__float128";
  }
}

void append_qualifiers(std::string& text, int qualifiers, bool space_after) {
  for (auto [bit, word] : {std::pair{tq_const, "const"}, {tq_volatile, "volatile"}, {tq_restrict, "restrict"}}) {
    if (!(qualifiers & bit)) continue;
    if (!space_after && !text.empty() && text.back() != '*') text += ' ';
    text += word;
    if (space_after) text += ' ';
  }
}

std::string type_text(const a_type* type);

std::string parameter_text(const a_routine_type_supplement* routine) {
  std::string text = "(";
  if (!routine) return text + ")";
  for (const a_param_type* param = routine->param_type_list; param; param = param->next) {
    if (param != routine->param_type_list) text += ", ";
    text += type_text(param->declared_type);
  }
  if (routine->has_ellipsis) text += routine->param_type_list ? ", ..." : "...";
  if (!routine->param_type_list && !routine->has_ellipsis && routine->prototyped) text += "void";
  return text + ")";
}

std::string record_text(const a_type* type) {
  const char* keyword = type->kind == tk_union ? "union " : type->kind == tk_class ? "class " : "struct ";
  return keyword + std::string(type->name ? type->name : "<unnamed>");
}

// The base type's text, with the qualifiers that stand before it.
std::string base_text(const a_type* type, int qualifiers) {
  std::string text;
  append_qualifiers(text, qualifiers, true);
  switch (type->kind) {
    case tk_typeref: return text + (type->name ? type->name : "<typedef>");
    case tk_void: return text + "void";
    case tk_integer:
      if (type->integer.is_enum) return text + "enum " + (type->name ? type->name : "<unnamed>");
      return text + integer_name(type);
    case tk_float: return text + float_name(type->float_kind);
    case tk_complex: return text + float_name(type->float_kind) + " _Complex";
    case tk_imaginary: return text + float_name(type->float_kind) + " _Imaginary";
    case tk_class:
    case tk_struct:
    case tk_union: return text + record_text(type);
    case tk_vector:
      if (type->name) return text + type->name;
      return text + type_text(type->type) + " __attribute__((vector_size(" + std::to_string(type->size) + ")))";
    case tk_nullptr: return text + "nullptr_t";
    default: return text + "<error-type>";
  }
}

// Builds the declarator from the outside in: a pointer goes before what it points at, an array or routine after, in
// parentheses when a pointer to it stands inside.
std::string type_text(const a_type* type) {
  std::string declarator;
  int qualifiers = 0;
  for (;;) {
    if (!type) return "<null-type>";
    if (type->kind == tk_typeref && !type->name) {
      qualifiers |= type->qualifiers;
      type = type->type;
      continue;
    }
    if (type->kind == tk_pointer) {
      std::string pointer = "*";
      append_qualifiers(pointer, qualifiers, false);
      declarator = pointer + (qualifiers && !declarator.empty() ? " " : "") + declarator;
      qualifiers = 0;
      type = type->type;
      continue;
    }
    if (type->kind == tk_array || type->kind == tk_routine) {
      if (!declarator.empty() && declarator.front() == '*') declarator = "(" + declarator + ")";
      if (type->kind == tk_array) {
        declarator += "[";
        if (!type->array.bound_unknown && !type->array.is_variable_length)
          declarator += std::to_string(type->array.number_of_elements);
        else if (type->array.is_variable_length)
          declarator += "*";
        declarator += "]";
        type = type->type;  // an array's qualifiers stay with its element
      } else {
        declarator += parameter_text(type->routine);
        qualifiers = 0;
        type = type->routine ? type->routine->return_type : nullptr;
      }
      continue;
    }
    std::string text = base_text(type, qualifiers);
    if (!declarator.empty()) text += " " + declarator;
    return text;
  }
}

void append_escaped(std::string& text, const char* bytes, uint64_t length) {
  for (uint64_t index = 0; index < length; ++index) {
    const unsigned char c = bytes[index];
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          text += char(c);
        } else {
          char octal[8];
          snprintf(octal, sizeof octal, "\\%03o", c);
          text += octal;
        }
    }
  }
}

FloatKind float_format(const a_type* type) {
  const a_type* skipped = skip_typedefs(type);
  const int kind = skipped ? skipped->float_kind : int{fk_double};
  return kind == fk_float ? FloatKind::Single : kind == fk_double ? FloatKind::Double : FloatKind::Quad;
}

std::string integer_text(const a_constant* constant) {
  const a_type* type = skip_typedefs(constant->type);
  const bool is_signed = !type || type->kind != tk_integer || integer_kind_is_signed(type->integer.int_kind);
  char text[32];
  if (is_signed)
    snprintf(text, sizeof text, "%" PRId64, int64_t(constant->integer.value));
  else
    snprintf(text, sizeof text, "%" PRIu64 "U", constant->integer.value);
  return text;
}

std::string address_text(const a_constant* constant) {
  const auto& address = constant->address;
  std::string text;
  switch (address.kind) {
    case abk_routine: text = address.routine && address.routine->name ? address.routine->name : "<routine>"; break;
    case abk_variable:
      text = std::string("&") + (address.variable && address.variable->name ? address.variable->name : "<variable>");
      break;
    case abk_label:
      text = std::string("&&") + (address.label && address.label->name ? address.label->name : "<label>");
      break;
    default: text = "&<constant>"; break;
  }
  if (address.offset) text += (address.offset > 0 ? " + " : " - ") + std::to_string(std::abs(address.offset));
  return text;
}

std::string constant_text(const a_constant* constant);

std::string list_text(const a_constant* first) {
  std::string text = "{";
  for (const a_constant* element = first; element; element = element->next) {
    if (element != first) text += ", ";
    text += constant_text(element);
  }
  return text + "}";
}

std::string constant_text(const a_constant* constant) {
  switch (constant->kind) {
    case ck_integer: return integer_text(constant);
    case ck_float: return float_to_decimal(float_format(constant->type), constant->float_value);
    case ck_imaginary: return float_to_decimal(float_format(constant->type), constant->float_value) + "i";
    case ck_complex: {
      const FloatKind kind = float_format(constant->type);
      return "(" + float_to_decimal(kind, constant->float_value) + ", " + float_to_decimal(kind, constant->imag_value) +
             ")";
    }
    case ck_string: {
      // The terminator that the literal itself ends with is not shown.
      uint64_t length = constant->string.length;
      const uint64_t unit = constant->string.char_size ? constant->string.char_size : 1;
      if (length >= unit) length -= unit;
      std::string text = "\"";
      append_escaped(text, constant->string.value, length);
      return text + "\"";
    }
    case ck_address: return address_text(constant);
    case ck_aggregate: return list_text(constant->first_constant);
    case ck_init_repeat:
      return "{" + std::to_string(constant->count) + " * " +
             (constant->first_constant ? constant_text(constant->first_constant) : "0") + "}";
    case ck_designator:
      return (constant->field && constant->field->name ? "." + std::string(constant->field->name)
                                                       : "[" + std::to_string(constant->index) + "]") +
             " = " + (constant->first_constant ? constant_text(constant->first_constant) : "0");
    case ck_dynamic_init: return "<dynamic>";
    case ck_void: return "void";
    default: return "<error-constant>";
  }
}

}  // namespace

void form_type_text(const a_type* type, a_text_appender append) { append(type_text(type).c_str()); }

void form_constant_text(const a_constant* constant, a_text_appender append) { append(constant_text(constant).c_str()); }

}  // namespace kit
