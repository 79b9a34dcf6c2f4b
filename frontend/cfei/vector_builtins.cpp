// The processor's vector builtins as C sees them: a prototype for each "__builtin_qx_" name of the catalogue, made
// from its stem and its element suffixes.

#include "cfei/vector_builtins.h"

#include <cstring>
#include <string_view>

#include "util/fatal.h"

namespace {

// Cut off before parsing, so the stems in the table are written without it.
constexpr std::string_view VECTOR_PREFIX = "__builtin_qx_";

// The first letter of `types` is the result and the others are the parameters, each spelled out by
// c_type. With "VP.", stem vld and suffix si give vr256si, const int * and "...".
struct stem_prototype {
  std::string_view stem;
  const char* types;
};

constexpr stem_prototype stems[] = {
#define VECTOR_BUILTIN(stem, types) {#stem, types},
#include "cfei/vector_builtins.def"
};

struct element_suffix {
  std::string_view suffix;
  const char* scalar;
  const char* vector;
};

// No suffix is the ending of another, so at most one can match and the order of the rows does not
// matter.
constexpr element_suffix suffixes[] = {
    {"si", "int", "vr256si"},           {"sl", "long", "vr256sl"},  {"ui", "unsigned int", "vr256ui"},
    {"ul", "unsigned long", "vr256ul"}, {"sf", "float", "vr256sf"}, {"df", "double", "vr256df"},
    {"p", "void *", "vr256p"},
};

// On a match the suffix is cut from the caller's view: "vldsi" becomes "vld". At least one
// character must remain for the stem; without a match the view is unchanged.
const element_suffix* suffix_at_end(std::string_view& name) {
  for (const element_suffix& element : suffixes)
    if (name.size() > element.suffix.size() && name.substr(name.size() - element.suffix.size()) == element.suffix) {
      name.remove_suffix(element.suffix.size());
      return &element;
    }
  return nullptr;
}

// An exact row wins over the shortened stem, so a half that needs a different prototype can have
// its own row.
const stem_prototype* stem_named(std::string_view stem) {
  for (const stem_prototype& row : stems)
    if (row.stem == stem) return &row;
  // A packed one may work on one half.
  const std::string_view half = stem.size() > 2 ? stem.substr(stem.size() - 2) : std::string_view();
  if (stem.substr(0, 2) == "pv" && (half == "lo" || half == "up")) return stem_named(stem.substr(0, stem.size() - 2));
  return nullptr;
}

// D marks a row whose result and source have separate element types, and so a name with two
// suffixes.
bool is_conversion(const stem_prototype& row) { return std::strchr(row.types, 'D') != nullptr; }

// A null row means that the name could not be parsed.
struct parsed_name {
  const stem_prototype* row = nullptr;
  const element_suffix* element = nullptr;  // the only one, or the first of a conversion
  const element_suffix* source = nullptr;   // the second of a conversion
};

// A whole name first; then one suffix; then, for a conversion, two.
parsed_name parse(std::string_view name) {
  parsed_name parsed;
  // Accepted only if no letter needs an element type. This comes first so that a stem that happens
  // to end like a suffix, in "p" for instance, is not split.
  if ((parsed.row = stem_named(name)) && !std::strpbrk(parsed.row->types, "VSPWDE")) return parsed;
  std::string_view rest = name;
  const element_suffix* last = suffix_at_end(rest);
  if (!last) return {};
  if ((parsed.row = stem_named(rest)) && !is_conversion(*parsed.row)) {
    parsed.element = last;
    return parsed;
  }
  // Suffixes come off from the end, so the second one found stands first in the name. A name
  // ending in "dfsi" gives df for the result and si for the source.
  const element_suffix* first = suffix_at_end(rest);
  if (!first || !(parsed.row = stem_named(rest)) || !is_conversion(*parsed.row)) return {};
  parsed.element = first;
  parsed.source = last;
  return parsed;
}

std::string pointer_to(const element_suffix& element, bool to_const) {
  const std::string scalar = element.scalar;
  // For a pointer element the const must follow the star: "void * const *" points to constant
  // pointers, while a leading const would apply to what they point to.
  if (scalar.back() == '*') return scalar + (to_const ? " const *" : "*");
  return (to_const ? "const " : "") + scalar + " *";
}

// E reads `source`, which parse sets only for rows that hold D, so a row with E must have D too.
std::string c_type(char letter, const parsed_name& name) {
  switch (letter) {
    case 'V': return name.element->vector;
    case 'S': return name.element->scalar;
    case 'P': return pointer_to(*name.element, true);
    case 'W': return pointer_to(*name.element, false);
    case 'D': return name.element->vector;
    case 'E': return name.source->vector;
    case 'A': return "vr256p";
    case 'M': return "vm256";
    case 'i': return "int";
    case 'l': return "long";
    case 'c': return "const void *";
    case 'w': return "void *";
    case 'v': return "void";
    case '.': return "...";
    default: require(false, "A vector builtin's prototype has an unknown type."); return "";
  }
}

}  // namespace

// Both ends count. The test relies on the vector builtins being numbered without a gap between
// these two.
bool CFEI_Is_Vector_Builtin(builtin_kind builtin) { return builtin >= BFK_qx_get_vlength && builtin <= BFK_qx_vst2ddf; }

std::string CFEI_Vector_Builtin_Declaration(builtin_kind builtin) {
  if (!CFEI_Is_Vector_Builtin(builtin)) return "";
  const std::string_view name = builtin_name(builtin);
  require(name.substr(0, VECTOR_PREFIX.size()) == VECTOR_PREFIX, "A vector builtin without its prefix.");
  const parsed_name parsed = parse(name.substr(VECTOR_PREFIX.size()));
  require(parsed.row, "A vector builtin whose stem has no prototype.");
  const char* types = parsed.row->types;
  std::string text = c_type(types[0], parsed) + ' ' + std::string(name) + '(';
  for (const char* letter = types + 1; *letter; ++letter)
    text += (letter > types + 1 ? ", " : "") + c_type(*letter, parsed);
  // In C, empty parentheses would leave the parameters unspecified instead of declaring none.
  if (!types[1]) text += "void";
  return text + ");";
}

// Every number in the range must have a prefixed name and a known stem, since the requirements in
// CFEI_Vector_Builtin_Declaration apply to each.
std::string CFEI_Vector_Builtin_Declarations() {
  std::string text;
  for (int builtin = BFK_qx_get_vlength; builtin <= BFK_qx_vst2ddf; ++builtin)
    text += CFEI_Vector_Builtin_Declaration(builtin_kind(builtin)) + '\n';
  return text;
}
