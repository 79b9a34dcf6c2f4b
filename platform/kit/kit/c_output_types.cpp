// The C generator's declarators and constants: a type wrapped around a name, and a constant as an expression.

#include <cinttypes>
#include <cstring>
#include <map>

#include "kit/c_output.h"
#include "kit/c_output_internal.h"
#include "kit/operations.h"
#include "kit/startup.h"

namespace kit {
namespace {

const char* integer_type_name(const a_type* type) {
  if (type->integer.is_bool) return "_Bool";
  switch (type->integer.int_kind) {
    case ik_char: return "char";
    case ik_signed_char: return "signed char";
    case ik_unsigned_char: return "unsigned char";
    case ik_short: return "short";
    case ik_unsigned_short: return "unsigned short";
    case ik_int: return "int";
    case ik_unsigned_int: return "unsigned int";
    case ik_long: return "long";
    case ik_unsigned_long: return "unsigned long";
    case ik_long_long: return "long long";
    case ik_unsigned_long_long: return "unsigned long long";
    case ik_int128: return "__int128";
    default: return "int";
  }
}

const char* float_type_name(int float_kind) {
  switch (float_kind) {
    case fk_float: return "float";
    case fk_long_double: return "long double";
    case fk_float128: return "__float128";
    default: return "double";
  }
}

std::string qualifier_text(int qualifiers) {
  std::string text;
  if (qualifiers & tq_const) text += "const ";
  if (qualifiers & tq_volatile) text += "volatile ";
  return text;
}

const a_type* skip_typedef_levels(const a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  return type;
}

bool binds_tighter(const std::string& inner) { return !inner.empty() && inner[0] == '*'; }

// `unspecified_bounds`: the declarator stands in a prototype, where `[*]` takes the place of a run-time bound.
std::string declarator(const a_type* type, std::string inner, int qualifiers, const a_variable* parameters,
                       bool keep_qualifiers = true, bool unspecified_bounds = false);

std::string parameter_list(const a_type* routine_type, const a_variable* parameters) {
  const a_routine_type_supplement* routine = routine_type->routine;
  if (!routine) return "()";
  // A routine type without a prototype declares no parameters, whatever its calls were promoted to.
  if (!routine->prototyped && !parameters) return "()";
  std::string text;
  if (parameters) {
    for (const a_variable* p = parameters; p; p = p->next)
      text += (text.empty() ? "" : ", ") + c_declarator(p->type, c_output_variable_name(p));
  } else {
    // Nothing names a bound here: a variable-length level of a parameter's type is left unspecified.
    for (const a_param_type* p = routine->param_type_list; p; p = p->next)
      text += (text.empty() ? "" : ", ") + declarator(p->declared_type, "", 0, nullptr, true, true);
  }
  if (routine->has_ellipsis) text += text.empty() ? "..." : ", ...";
  if (text.empty() && routine->prototyped) text = "void";
  return "(" + text + ")";
}

// A parameter's bound in a routine's definition is the value it is computed from, since the variable that holds it
// is declared only inside the body.
std::string variable_bound(const a_variable* bound, bool unspecified) {
  if (unspecified) return "*";
  if (!bound) return "";
  auto value = c_parameter_bounds().find(bound);
  return value != c_parameter_bounds().end() ? value->second : c_output_variable_name(bound);
}

// The host compiler's own type for the list of a routine's variable arguments, which no other type stands for.
constexpr const char* va_list_name = "__builtin_va_list";

std::string declarator(const a_type* type, std::string inner, int qualifiers, const a_variable* parameters,
                       bool keep_qualifiers, bool unspecified_bounds) {
  // Declarators nest from the name outward; a pointer inside an array or a routine needs its parentheses.
  while (type && type->kind == tk_typeref) {
    if (type->name && strcmp(type->name, va_list_name) == 0)
      return qualifier_text(keep_qualifiers ? qualifiers | type->qualifiers : 0) + va_list_name +
             (inner.empty() ? "" : " " + inner);
    qualifiers |= type->qualifiers;
    type = type->type;
  }
  if (!keep_qualifiers) qualifiers = 0;
  if (!type) return "int " + inner;
  const auto base = [&](const std::string& name) {
    return qualifier_text(qualifiers) + name + (inner.empty() ? "" : " " + inner);
  };
  switch (type->kind) {
    case tk_void: return base("void");
    case tk_integer: return base(integer_type_name(type));
    case tk_float: return base(float_type_name(type->float_kind));
    case tk_complex: return base(std::string("_Complex ") + float_type_name(type->float_kind));
    case tk_imaginary: return base(float_type_name(type->float_kind));
    case tk_struct:
    case tk_class: return base("struct " + c_record_tag(type));
    case tk_union: return base("union " + c_record_tag(type));
    case tk_vector: {
      const uint64_t size = type->size ? type->size : 32;
      // C has no vectors of pointers: those of addresses are of the unsigned integer of their size.
      a_type* element = skip_typedefs(type->type);
      if (element && element->kind == tk_pointer) element = integer_type_of_kind(ik_unsigned_long);
      return declarator(element, "__attribute__((vector_size(" + std::to_string(size) + "))) " + inner, qualifiers,
                        nullptr, true, unspecified_bounds);
    }
    case tk_pointer: {
      std::string pointer = "*";
      if (qualifiers & tq_const) pointer += "const ";
      if (qualifiers & tq_volatile) pointer += "volatile ";
      if (qualifiers & tq_restrict) pointer += "restrict ";
      return declarator(type->type, pointer + inner, 0, nullptr, true, unspecified_bounds);
    }
    case tk_array: {
      if (binds_tighter(inner)) inner = "(" + inner + ")";
      const bool sized = type->array.number_of_elements != 0 || !type->array.bound_unknown;
      std::string bound = sized ? std::to_string(type->array.number_of_elements) : "";
      if (type->array.is_variable_length) bound = variable_bound(type->array.vla_size_variable, unspecified_bounds);
      return declarator(type->type, inner + "[" + bound + "]", qualifiers, nullptr, keep_qualifiers,
                        unspecified_bounds);
    }
    case tk_routine: {
      if (binds_tighter(inner)) inner = "(" + inner + ")";
      const a_type* result = type->routine ? type->routine->return_type : nullptr;
      return declarator(result, inner + parameter_list(type, parameters), 0, nullptr);
    }
    default: return base("int");
  }
}

std::map<const a_type*, std::string>& record_tags() {
  static std::map<const a_type*, std::string> tags;
  return tags;
}

FloatKind format_of(int float_kind) {
  if (float_kind == fk_float) return FloatKind::Single;
  return float_kind == fk_double ? FloatKind::Double : FloatKind::Quad;
}

void write_float(FloatValue value, int float_kind) {
  const FloatKind kind = format_of(float_kind);
  const char* suffix = kind == FloatKind::Single ? "f" : kind == FloatKind::Double ? "" : "l";
  const std::string sign = float_sign_bit(kind, value) ? "-" : "";
  if (float_is_nan(kind, value)) {
    c_output_text(sign + "__builtin_nan" + suffix + "(\"\")");
    return;
  }
  if (float_is_infinite(kind, value)) {
    c_output_text("(" + sign + "__builtin_inf" + suffix + "())");
    return;
  }
  // Single and double values keep every bit in hexadecimal; a quad value is written in enough decimal digits.
  char text[96];
  if (kind == FloatKind::Single) {
    float f;
    const uint32_t bits = uint32_t(value.low);
    memcpy(&f, &bits, sizeof f);
    snprintf(text, sizeof text, "%af", double(f));
  } else if (kind == FloatKind::Double) {
    double d;
    memcpy(&d, &value.low, sizeof d);
    snprintf(text, sizeof text, "%a", d);
  } else {
    // A whole number in decimal would read as an integer literal.
    std::string digits = float_to_decimal(kind, value);
    if (digits.find_first_of(".eE") == std::string::npos) digits += ".0";
    snprintf(text, sizeof text, "%sL", digits.c_str());
  }
  c_output_text(std::string("(") + text + ")");
}

const char* integer_suffix(int kind) {
  switch (kind) {
    case ik_int: return "";
    case ik_unsigned_int: return "U";
    case ik_long: return "L";
    case ik_unsigned_long: return "UL";
    case ik_long_long: return "LL";
    case ik_unsigned_long_long: return "ULL";
    default: return nullptr;  // no literal has the type: a cast gives it
  }
}

void write_integer(const a_constant* constant) {
  const a_type* type = skip_typedef_levels(constant->type);
  const bool is_integer = type && type->kind == tk_integer && !type->integer.is_bool;
  const int kind = is_integer ? type->integer.int_kind : int{ik_int};
  const uint64_t value = constant->integer.value;
  const bool is_signed = is_integer && (kind == ik_int128 || target_types().integers[kind].is_signed);
  const char* suffix = is_integer ? integer_suffix(kind) : nullptr;
  if (type && type->size > sizeof(uint64_t)) {
    // No literal is that wide: the value is put together from its halves.
    c_output_text("((" + c_declarator(constant->type, "") + ")(((unsigned __int128)" +
                  std::to_string(constant->integer.high) + "ULL << 64) | " + std::to_string(value) + "ULL))");
    return;
  }
  if (suffix && !(is_signed && int64_t(value) < 0)) {
    c_output_text(std::to_string(value) + suffix);
    return;
  }
  // The most negative value has no literal of its own.
  const std::string digits = !is_signed                    ? std::to_string(value) + "ULL"
                             : int64_t(value) == INT64_MIN ? "(-9223372036854775807LL - 1)"
                                                           : std::to_string(int64_t(value)) + "LL";
  c_output_text("((" + c_declarator(constant->type, "") + ")" + digits + ")");
}

// A wide literal's units as escapes, in the prefix that gives its element type.
void write_wide_string(const a_constant* constant) {
  const int size = constant->string.char_size;
  const a_type* element = skip_typedef_levels(skip_typedef_levels(constant->type)->type);
  const bool is_signed =
      element && element->kind == tk_integer && target_types().integers[element->integer.int_kind].is_signed;
  c_output_text(size == 2 ? "u\"" : is_signed ? "L\"" : "U\"");
  const uint64_t units = constant->string.length / size;
  const auto* bytes = reinterpret_cast<const unsigned char*>(constant->string.value);
  for (uint64_t unit = 0; unit + 1 < units; ++unit) {
    uint32_t value = 0;
    for (int byte = size - 1; byte >= 0; --byte) value = value << 8 | bytes[unit * size + byte];
    char text[16];
    snprintf(text, sizeof text, "\\x%x", value);
    c_output_raw(text);
  }
  c_output_raw("\"");
}

void write_string(const a_constant* constant) {
  if (constant->string.char_size > 1) {
    write_wide_string(constant);
    return;
  }
  c_output_text("\"");
  const uint64_t length = constant->string.length;
  // The array's terminating zero is the literal's own.
  const uint64_t written = length > 0 ? length - 1 : 0;
  a_c_output_state& state = c_output_state();
  if (c_output_hooks().write_string_chars)
    c_output_hooks().write_string_chars(state.file, constant->string.value, written);
  state.column += int(written);
  c_output_raw("\"");
}

// An aggregate has no element for a member of no size, but C wants braces for it where its elements are positional.
bool is_empty_member(const a_field* field) {
  const a_type* type = skip_typedef_levels(field->type);
  // A flexible array member has no size either, but its elements may be initialised.
  if (type && type->kind == tk_array && type->array.bound_unknown) return false;
  return !field->is_bit_field && type && type->size == 0 && (type->kind == tk_struct || type->kind == tk_union ||
                                                              type->kind == tk_array);
}

void write_record_aggregate(const a_constant* constant, const a_field* field) {
  c_output_text("{");
  for (const a_constant* element = constant->first_constant; element; element = element->next) {
    if (element->kind == ck_designator && element->field) {
      field = element->field;
    } else {
      for (; field && (is_empty_member(field) || (field->is_bit_field && !(field->name && *field->name)));
           field = field->next)
        if (is_empty_member(field)) c_output_text("{}, ");
    }
    c_output_constant(element);
    if (field) field = field->next;
    if (element->next) c_output_text(", ");
  }
  c_output_text("}");
}

}  // namespace

std::string c_declarator(const a_type* type, const std::string& name) { return declarator(type, name, 0, nullptr); }

std::string c_unqualified_declarator(const a_type* type, const std::string& name) {
  return declarator(type, name, 0, nullptr, false);
}

std::string c_routine_declarator(const a_routine* routine, const std::string& name, bool with_parameter_names) {
  const a_type* type = skip_typedef_levels(routine->type);
  // A definition that promotes its arguments: no prototype, or parameters of other types than the routine's.
  bool old_style = type && type->routine && routine->parameters && !type->routine->prototyped;
  const a_param_type* declared = type && type->routine ? type->routine->param_type_list : nullptr;
  for (const a_variable* p = routine->parameters; p && declared; p = p->next, declared = declared->next)
    old_style = old_style || !f_identical_types(p->type, declared->declared_type, 0);
  if (!with_parameter_names || !old_style)
    return declarator(routine->type, name, 0, with_parameter_names ? routine->parameters : nullptr);
  // A definition without a prototype keeps its form, so that its arguments are promoted as before.
  std::string names, declarations;
  for (const a_variable* p = routine->parameters; p; p = p->next) {
    names += (names.empty() ? "" : ", ") + c_output_variable_name(p);
    declarations += " " + declarator(p->type, c_output_variable_name(p), 0, nullptr) + ";";
  }
  return declarator(type->routine->return_type, name + "(" + names + ")", 0, nullptr) + declarations;
}

std::string c_record_tag(const a_type* type) {
  auto& tags = record_tags();
  auto found = tags.find(type);
  if (found != tags.end()) return found->second;
  const std::string tag = type->name ? type->name : "__tag_" + std::to_string(tags.size() + 1);
  return tags.emplace(type, tag).first->second;
}

void c_forget_names() { record_tags().clear(); }

void c_output_constant(const a_constant* constant) {
  switch (constant->kind) {
    case ck_integer: write_integer(constant); break;
    case ck_float:
    case ck_imaginary: write_float(constant->float_value, skip_typedef_levels(constant->type)->float_kind); break;
    case ck_complex: {
      const int kind = skip_typedef_levels(constant->type)->float_kind;
      c_output_text("__builtin_complex(");
      write_float(constant->float_value, kind);
      c_output_text(", ");
      write_float(constant->imag_value, kind);
      c_output_text(")");
      break;
    }
    case ck_string: write_string(constant); break;
    case ck_address: {
      c_output_text("((" + c_declarator(constant->type, "") + ")((char*)");
      switch (constant->address.kind) {
        case abk_routine: c_output_text(c_output_routine_name(constant->address.routine)); break;
        case abk_variable: c_output_text("&" + c_output_variable_name(constant->address.variable)); break;
        case abk_constant: c_output_constant(constant->address.constant); break;
        case abk_label: c_output_text("&&" + c_label_name(constant->address.label)); break;
      }
      c_output_text(" + " + std::to_string(constant->address.offset) + "))");
      break;
    }
    case ck_aggregate: {
      const a_type* record = skip_typedef_levels(constant->type);
      if (record && record->kind == tk_struct && record->class_info) {
        write_record_aggregate(constant, record->class_info->field_list);
        break;
      }
      c_output_text("{");
      for (const a_constant* element = constant->first_constant; element; element = element->next) {
        c_output_constant(element);
        if (element->next) c_output_text(", ");
      }
      c_output_text("}");
      break;
    }
    case ck_init_repeat:
      for (uint64_t i = 0; i < constant->count; ++i) {
        if (i) c_output_text(", ");
        c_output_constant(constant->first_constant);
      }
      break;
    case ck_designator:
      if (constant->field)
        c_output_text("." + c_field_name(constant->field) + " = ");
      else
        c_output_text("[" + std::to_string(constant->index) + "] = ");
      c_output_constant(constant->first_constant);
      break;
    default: c_output_text("0"); break;
  }
}

}  // namespace kit
