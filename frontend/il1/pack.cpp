// The back end's packets and variables for the front end's types, variables, fields, string constants and
// parameters. Every symbol made here is found again through the back-end word of its entity.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "const/const.h"
#include "const/ltconst.h"
#include "il1/generate.h"
#include "il1/pack_shapes.h"
#include "il1/support_symbols.h"
#include "il1/symbol_support.h"
#include "il1/temps.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/frame.h"
#include "symtab/names.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

using namespace kit;
using namespace il1_shapes;

// The numbers that make generated names unique.
struct PackCounters {
  // One counter serves unnamed types, pointers and the stems of may-alias templates, so their
  // numbers interleave: a pointer, an unnamed struct and another pointer give "__ptr.0",
  // "__type.1" and "__ptr.2".
  long types = 0;   // "__type.N" and "__ptr.N"
  long arrays = 0;  // "__array.N" and "__vector.N"
  // Shared by variables without a name ("__unnamed.N") and by the internal variables and scalars
  // made here ("__internal.N").
  long unnamed_variables = 0;
  long initializers = 0;
  // Advanced only for packets named after their routine and variable; those that keep their own
  // name and those of `this` take no number.
  long local_packets = 0;
};
PackCounters counters;

// The templates that may alias anything, of types whose own templates do not.
std::map<a_type*, VAR*> may_alias_templates;

// The templates of the module that no type of the front end has, by dtype and whether they are of vectors.
std::map<std::pair<DTYPE, bool>, VAR*> dtype_templates;

// The front end spells types and constants into this buffer. The text only names a symbol in messages, dumps and
// assembly comments, so a longer one, a string literal of 100,000 characters say, keeps its start rather than
// stopping a valid program.
constexpr size_t TEXT_LIMIT = 8192;
// form_type_text and form_constant_text hand their pieces to a callback that gets nothing but the
// text, so the buffer has to live outside it. Each user clears it before it starts.
std::string text_buffer;

void append_text(const char* text) {
  // The buffer never holds more than TEXT_LIMIT - 1 characters, so this subtraction cannot wrap.
  // With 8190 characters held there is room for one more; after that each further piece adds
  // nothing.
  const size_t room = TEXT_LIMIT - 1 - text_buffer.size();
  text_buffer.append(text, std::min(std::strlen(text), room));
}

const char* type_text(const a_type* type) {
  text_buffer.clear();
  form_type_text(type, append_text);
  return SYMTAB_Concat(text_buffer);
}

const char* constant_text(const a_constant* constant) {
  text_buffer.clear();
  form_constant_text(constant, append_text);
  return SYMTAB_Concat(text_buffer);
}

// The counter is read before it is advanced, so the first name of a kind ends in 0.
std::string numbered(const char* stem, long& counter) { return stem + std::to_string(counter++); }

// The value of a character of the string as its element dtype reads it.
int64_t element_value(DTYPE element, uint64_t bits) {
  const int width = DTYPE_Width(element);
  // A shift of a 64-bit value by 64 is undefined, so the full width takes the bits as they are;
  // the same holds for the sign test and the extension below.
  const uint64_t low = width >= 64 ? bits : bits & ((uint64_t{1} << width) - 1);
  const bool negative = DTYPE_Is_Signed(element) && width < 64 && (low >> (width - 1)) & 1;
  // Sign extension fills the bits above the width. The byte 0xE9 in a signed 8-bit element has its
  // top bit set and becomes 0xFFFFFFFFFFFFFFE9, which is -23; in an unsigned element it stays 233.
  return int64_t(negative ? low | ~((uint64_t{1} << width) - 1) : low);
}

a_type* skip(a_type* type) { return skip_typedefs(type); }

const char* routine_name() { return GLOB_routine_name ? GLOB_routine_name : ""; }

// ---------------------------------------------------------------------------------------------------------------
// Type templates

std::string type_name(a_type* type) {
  // The result is only a stem: the callers put "W." and "T." before it. Types without a name get
  // their spelling from the tables, and what the tables do not cover falls through to a numbered
  // name.
  if (type->name) return IL1_Source_Name(type);
  static constexpr const char* integer_names[] = {"char",           "signed_char", "unsigned_char",     "short",
                                                  "unsigned_short", "int",         "unsigned_int",      "long",
                                                  "unsigned_long",  "long_long",   "unsigned_long_long"};
  static constexpr const char* float_names[] = {"float", "double", "long_double"};
  switch (type->kind) {
    case tk_integer:
      // An enum, a bool and a wchar_t are integers too, so they are asked about before int_kind
      // would name them after their underlying type.
      if (type->integer.is_enum) return "enum";
      if (type->integer.is_bool) return "bool";
      if (type->integer.is_wchar_t) return "wchar_t";
      if (type->integer.int_kind < std::size(integer_names)) return integer_names[type->integer.int_kind];
      break;
    case tk_float:
      if (type->float_kind == fk_float128) return "__float128";
      [[fallthrough]];
    case tk_imaginary:
    case tk_complex:
      // Real, imaginary and complex types share the table and differ in the suffix: index 1 gives
      // "double", "double_Imaginary" or "double_Complex".
      if (type->float_kind < std::size(float_names)) {
        const char* suffix = type->kind == tk_imaginary ? "_Imaginary" : type->kind == tk_complex ? "_Complex" : "";
        return std::string(float_names[type->float_kind]) + suffix;
      }
      break;
    case tk_pointer: return numbered("__ptr.", counters.types);
    case tk_array: return numbered("__array.", counters.arrays);
    case tk_vector: return numbered("__vector.", counters.arrays);
    default: break;
  }
  return numbered("__type.", counters.types);
}

// Expects a type without typedefs that has no template yet, as IL1_Pack_Type ensures; called twice
// for one type it would make two templates. Null means that the type has no template, and since
// nothing is recorded then, the next request comes through here again.
VAR* pack_type(a_type* type) {
  switch (type->kind) {
    case tk_routine:
    case tk_ptr_to_member:
    case tk_template_param:
    case tk_nullptr: return nullptr;
    case tk_void:
    case tk_integer:
    case tk_float:
    case tk_imaginary:
    case tk_pointer:
    case tk_complex:
    case tk_array:
    case tk_class:
    case tk_struct:
    case tk_union:
    case tk_vector: break;
    default: internal_error("Unknown type kind.");
  }
  // An array with a level whose bound is known only at run time has no constant size for a packet
  // to carry.
  if (type->kind == tk_array && has_variable_level(type)) return nullptr;

  const std::string name = type_name(type);
  VAR* var = new_shaped_var(type, SYMTAB_Concat("W.", name), 0);
  if (!var) return nullptr;
  // rfind with position 0 can match only at the very start, so this tests for the prefix "__".
  // Generated names such as "__array.3" are shown as they are; other types are shown as the front
  // end spells them.
  var->user_defined_name = name.rfind("__", 0) == 0 ? SYMTAB_Concat(name) : type_text(type);
  PACK* pack =
      PACK_Create(SYMTAB_Concat("T.", name), type_alignment(type), type_size(type), ALLOC_TEMPLATE, LINFO_INTERN);
  VAR_Set_Pack(pack, var);
  var->address_directly_taken = false;
  var->address_taken = true;
  attach_info(var, info_kind_of(var, true), type, nullptr);
  // The template is recorded before its members are added, so a request for the same type made
  // meanwhile, as a struct that holds a pointer to itself may cause, finds this one instead of
  // starting another.
  type->be_info = var;
  add_members(var, type, true);
  if (type->may_alias) mark_may_alias(var);
  SYM_Type_Packed();
  return var;
}

// A template of the type's shape that says that what it reaches may be of any type, stored in `known`. A typedef that
// may alias anything has such a template of its own, and so has any type that a member of such a record is accessed
// as; the type's own template stays as it is.
VAR* pack_may_alias_template(a_type* named, VAR*& known) {
  // `known` is the caller's cache slot, read here and filled on the last line. It is left
  // untouched when the type has no template of its own.
  if (known) return known;
  a_type* type = skip(named);
  // The type's own template is made first if need be, because the packet below takes its alignment
  // and size from it; the two templates then agree on both.
  VAR* shape = IL1_Pack_Type(type);
  if (!shape) return nullptr;
  // Only a typedef lends its name. A type reached directly gets a numbered stem, which keeps its
  // symbol apart from that of its ordinary template.
  const char* name = named->kind == tk_typeref ? IL1_Source_Name(named) : nullptr;
  const std::string stem = (name ? std::string(name) : numbered("__type.", counters.types)) + ".may_alias";
  VAR* var = new_shaped_var(type, SYMTAB_Concat("W.", stem), 0);
  var->user_defined_name = SYMTAB_Concat(stem);
  VAR_Set_Pack(
      PACK_Create(SYMTAB_Concat("T.", stem), shape->pack->align, shape->pack->size, ALLOC_TEMPLATE, LINFO_INTERN), var);
  var->address_directly_taken = false;
  var->address_taken = true;
  attach_info(var, info_kind_of(var, true), named, nullptr);
  add_members(var, type, false);
  mark_may_alias(var);
  return known = var;
}

VAR* pack_may_alias_typedef(a_type* typeref) {
  // be_info is an untyped pointer and cannot bind to the reference parameter, so it goes through a
  // local and is written back. The template hangs on the typedef itself, not on the type below it.
  VAR* known = static_cast<VAR*>(typeref->be_info);
  VAR* var = pack_may_alias_template(typeref, known);
  typeref->be_info = var;
  return var;
}

// ---------------------------------------------------------------------------------------------------------------
// Variables

// Parameters belong to their routine as its block-scope entities do.
bool is_local(const a_variable* variable) { return variable->is_local_to_function || variable->is_parameter; }

// Yields only ALLOC_AUTO or ALLOC_STATIC. An unspecified class depends on the scope: `int x;` is
// static at file scope and automatic inside a routine, while an extern declaration is static
// storage in either place.
ALLOC_TYPE allocation_of(const a_variable* variable) {
  switch (variable->storage_class) {
    case sc_unspecified: return is_local(variable) ? ALLOC_AUTO : ALLOC_STATIC;
    case sc_extern:
    case sc_static: return ALLOC_STATIC;
    case sc_auto:
    case sc_register: return ALLOC_AUTO;
    default: internal_error("Unknown storage class.");
  }
}

LINFO_TYPE linkage_of(const a_variable* variable) {
  // Tested before the storage class, so a parameter is internal whatever its class says.
  if (variable->is_parameter) return LINFO_INTERN;
  switch (variable->storage_class) {
    case sc_unspecified:
      if (is_local(variable)) return LINFO_INTERN;
      // A variable copied from another translation unit is only referred to here, so it must not
      // be emitted as a second definition.
      if (variable->copied_from_secondary_trans_unit) return LINFO_EXTERN;
      // Without an initializer, or with a zero one, a file-scope variable becomes common; any
      // other kind of initializer makes it a definition.
      return variable->init_kind == initk_none || variable->init_kind == initk_zero ? LINFO_COMMON : LINFO_DEFINED;
    case sc_extern: return LINFO_EXTERN;
    case sc_static:
    case sc_auto:
    case sc_register: return LINFO_INTERN;
    default: internal_error("Unknown storage class.");
  }
}

// True for names with linkage and for named file-scope statics. A static inside a routine is not
// among them, since two routines may each have one of the same name; its symbols carry the
// routine's name instead.
bool keeps_own_name(const a_variable* variable) {
  return variable->name_linkage != nlk_none ||
         (variable->name && variable->storage_class == sc_static && !is_local(variable));
}

int32_t variable_alignment(a_variable* variable) {
  constexpr uint16_t ALIGN_8_MARK = 0x40;
  constexpr int32_t MARKED_ALIGNMENT = 8;
  // The mark wins over everything else: a marked variable with a declared alignment of 32 still
  // gets 8. Without the mark a declared alignment counts, and 0 means that none was declared.
  if (variable->maker_flags & ALIGN_8_MARK) return MARKED_ALIGNMENT;
  return variable->alignment ? int32_t(variable->alignment) : type_alignment(variable->type);
}

// Reads the allocation and linkage with which new_variable_pack has just created the packet, so it
// has to run after PACK_Create.
void set_packet_flags(PACK* pack, const a_variable* variable) {
  if (pack->alloc == ALLOC_AUTO) {
    if (variable->is_parameter) {
      const a_type_kind kind = skip(variable->type)->kind;
      // Only records and complex values have a packet as parameters, as pack_variable decides;
      // another kind here means that the two places disagree.
      if (!is_record_kind(kind) && kind != tk_complex) internal_error("Unexpected variable kind.");
      pack->local_parg_copy = kind != tk_complex;
    }
    if (variable->storage_class == sc_register) pack->is_register = true;
  } else {
    switch (pack->linfo) {
      case LINFO_COMMON: pack->common = true; break;
      case LINFO_INTERN:
        pack->address_taken = true;
        // Only a static or function-local initializer keeps the packet out of bss. A variable
        // initialized by code at run time stays in it, as its storage holds no data beforehand.
        pack->bss = variable->init_kind != initk_static && variable->init_kind != initk_function_local;
        break;
      case LINFO_EXTERN:
      case LINFO_DEFINED: break;
      default: internal_error(nullptr);
    }
    pack->thread = variable->is_thread_local;
    pack->weak = variable->is_weak;
  }
  if (variable->is_common) pack->common = true;
  if (variable->is_not_common) pack->nocommon = true;
  if (variable->has_gnu_used_attribute) PACK_Mark_Seen(pack, false);
  if (variable->elf_visibility != evk_unspecified) pack->visibility = IL1_Visibility_Of(variable->elf_visibility);
}

PACK* new_variable_pack(a_variable* variable, const char* source_name) {
  const ALLOC_TYPE alloc = allocation_of(variable);
  const char* name;
  // An asm name replaces the source name only where the variable keeps its own name. Otherwise a
  // variable `buf` of routine f becomes something like ".LP.f.3.buf", and the number keeps apart
  // two blocks that each declare a `buf`. A routine has at most one `this`, which needs no number.
  if (keeps_own_name(variable))
    name = SYMTAB_Concat(variable->asm_name ? variable->asm_name : source_name);
  else if (variable->is_this_parameter)
    name = SYMTAB_Concat(".LP.", routine_name(), ".this");
  else
    name = SYMTAB_Concat(".LP.", routine_name(), ".", std::to_string(counters.local_packets++), ".", source_name);
  const int32_t align = variable_alignment(variable);
  PACK* pack = PACK_Create(name, align, type_size(variable->type), alloc, linkage_of(variable));
  if (variable->section) pack->section = SYMTAB_Concat(variable->section);
  set_packet_flags(pack, variable);
  return pack;
}

void set_variable_flags(VAR* var, a_variable* variable) {
  // Qualifiers sit on the typeref nodes above the real type, so the whole chain is walked and each
  // node adds its own. The walk stops at the first other kind, so the const of `const int *p`,
  // which belongs to the pointed-to type, does not mark p.
  for (const a_type* type = variable->type; type && type->kind == tk_typeref; type = type->type) {
    if (type->qualifiers & tq_const)
      var->has_const = true;
    else if (type->qualifiers & tq_restrict)
      var->has_restrict = true;
    else if (type->qualifiers & tq_volatile)
      var->has_volatile = true;
  }
  constexpr uint16_t VREG_MARK = 0x10, PVREG_MARK = 0x20;
  var->is_this_parameter = variable->is_this_parameter;
  var->is_unnamed = !variable->name;
  var->is_vla_base = variable->is_vla;
  // Either source is enough: a bit in maker_flags or the variable's own flag.
  var->is_vreg = (variable->maker_flags & VREG_MARK) || variable->vreg;
  var->is_pvreg = (variable->maker_flags & PVREG_MARK) || variable->pvreg;
  var->rvd_safe = variable->storage_class == sc_register;
  if (may_alias_through(variable->type)) mark_may_alias(var);
}

// Named registers of `asm` register variables: scalar, vector and mask registers in turn.
struct register_range {
  uint16_t first;
  uint16_t count;
  REG_BANK bank;
};
constexpr register_range register_ranges[] = {{kit::first_scalar_register_code, 64, REG_BANK_SCALAR},
                                              {kit::first_vector_register_code, 64, REG_BANK_VECTOR},
                                              {kit::first_mask_register_code, 16, REG_BANK_MASK}};

// A variable that names a register keeps its storage, and is kept in a temp like any other register variable: the
// register matters only at the asm statements whose operand it is (IL1_Named_Register). Bound to the register itself
// it would live there only from the IL-3 expansion on, while earlier phases, the vectoriser's reductions among them,
// still read and write its memory.
void bind_register(VAR* var, a_variable* variable) {
  // Only vectors declared `register` are kept in a temp here. The variable has to have its storage
  // class and type only; which register it names plays no part.
  if (skip(variable->type)->kind == tk_vector && variable->storage_class == sc_register) {
    VAR_Keep_In_Temp(var, VALUE_As_Temp(IL1_New_Temp_For_Type(variable->type)));
  }
}

// An alias names the storage of its target: it lives in the target's packet, which gets the alias's name as well.
void name_other_variable(VAR* var, a_variable* variable, const char* source_name) {
  // Packs the target first if nothing has needed it yet. If the target is itself an alias, its
  // packet is already that of the variable at the end of the chain, so the new name joins the same
  // list.
  VAR* target = IL1_Pack_Var_Type(variable->aliased_variable);
  require(target && target->pack, "An alias of a variable without storage.");
  PACK* pack = target->pack;
  name_node* name = SYMTAB_New_Name_Node(SYMTAB_Concat(variable->asm_name ? variable->asm_name : source_name));
  name->global = variable->storage_class == sc_unspecified || variable->storage_class == sc_extern;
  name->visibility = IL1_Visibility_Of(variable->elf_visibility);
  name->weak = variable->is_weak;
  // New names go to the front, so the list runs from the latest alias to the earliest.
  name->next = pack->aliases;
  pack->aliases = name;
  // The section belongs to the packet, so one given on the alias moves the target's storage as
  // well.
  if (variable->section) pack->section = SYMTAB_Concat(variable->section);
  VAR_Set_Pack(pack, var);
  var->offset = target->offset;
  var->is_gnu_alias = true;
  var->user_defined_name = name->name;
  var->address_directly_taken = false;
  var->address_taken = true;
}

VAR* pack_variable(a_variable* variable) {
  const packing_notices<SYM_Begin_Variable_Packing, SYM_End_Variable_Packing> notices;
  // From here on `type` is the shape that is stored, while variable->type keeps the typedefs,
  // which the flags and the info still need.
  a_type* type = skip(variable->type);
  // An array parameter arrives as the address of its first element, and is kept as that pointer.
  if (variable->is_parameter && type->kind == tk_array) type = make_pointer_type(type->type);
  const bool is_template = false;
  const char* source_name =
      variable->name ? IL1_Source_Name(variable) : SYMTAB_Concat(numbered("__unnamed.", counters.unnamed_variables));
  // These names carry no number: two variables `i` in different blocks of f are both "V.f.i", and
  // only their packets' names differ.
  const char* var_name = keeps_own_name(variable)      ? SYMTAB_Concat("V.", source_name)
                         : variable->is_this_parameter ? SYMTAB_Concat("V.", routine_name(), ".this")
                                                       : SYMTAB_Concat("V.", routine_name(), ".", source_name);
  VAR* var = new_shaped_var(type, var_name, 0);
  if (!var) return nullptr;
  var->user_defined_name = SYMTAB_Concat(source_name);

  // A complex parameter arrives as its two parts, which the routine keeps together in a variable of its own.
  const bool has_pack = !variable->is_parameter || is_record_kind(type->kind) || type->kind == tk_complex;
  // A scalar or pointer parameter that is not an alias takes neither branch and is left without a
  // packet.
  if (variable->aliased_variable) {
    name_other_variable(var, variable, source_name);
  } else if (has_pack) {
    PACK* pack = new_variable_pack(variable, source_name);
    VAR_Set_Pack(pack, var);
    if (pack->alloc == ALLOC_KSTATIC) internal_error("Unknown allocate kind.");
    var->address_directly_taken = false;
    // Static storage counts as having its address taken from the start; automatic storage does
    // not.
    var->address_taken = pack->alloc == ALLOC_STATIC || pack->alloc == ALLOC_TEMPLATE;
  }
  set_variable_flags(var, variable);
  bind_register(var, variable);
  attach_info(var, info_kind_of(var, is_template), variable->type, variable);
  // Recorded before members and pointees are added, so that a request for this variable made
  // meanwhile gets this symbol. The info is attached first, because whoever finds the symbol may
  // go on to its info.
  variable->be_info = var;

  add_members(var, type, is_template);
  if (type->kind == tk_pointer) add_pointees(var, type, 0);
  // Two parameters may point to one object, so what a parameter points to is exempt from the rule for distinct names.
  // A restricted one keeps its own promise, and -fargument-noalias makes one for all of them.
  if (variable->is_parameter && type->kind == tk_pointer && !var->has_restrict && P2OPT_dis_argument_alias)
    if (VAR* pointee = SYM_Pointee_Symbol(var)) pointee->info->unnamed = true;
  // For `int *a[3][4]` the innermost element is the pointer, and one set of pointees stands for
  // what all twelve elements point to.
  if (type->kind == tk_array && innermost_element(type)->kind == tk_pointer)
    add_pointees(var, innermost_element(type), 0);
  return var;
}

}  // namespace

// An empty result means that no register is named: there is none, an asm name is given, or the
// type is not an integer, float or pointer.
IL1_named_register IL1_Named_Register(const kit::a_variable* variable) {
  const a_type_kind kind = skip(variable->type)->kind;
  const bool is_scalar = kind == tk_integer || kind == tk_float || kind == tk_pointer;
  if (!variable->asm_register || variable->asm_name || !is_scalar) return {};
  // The code is turned into an index within its bank: the first vector register code plus 5 yields
  // the vector bank and 5. A code outside the three ranges yields the empty result.
  for (const register_range& range : register_ranges)
    if (variable->asm_register >= range.first && variable->asm_register < range.first + range.count)
      return {range.bank, variable->asm_register - range.first};
  return {};
}

// Types and variables of static storage outlive the routine that first needs them, and so must their symbols.
VAR* IL1_Pack_May_Alias_Type(a_type* type) {
  if (!type) return nullptr;
  const module_level_scope module_level;
  VAR* own = IL1_Pack_Type(type);
  // A template that may alias anything already serves as it is, so no second one is made.
  if (!own || own->may_alias) return own;
  // The map creates an empty slot on first use and pack_may_alias_template fills it. References
  // into a std::map stay valid when other entries are added, so the slot survives further
  // insertions while the template is built.
  return pack_may_alias_template(skip(type), may_alias_templates[skip(type)]);
}

VISIBILITY IL1_Visibility_Of(an_elf_visibility_kind kind) {
  switch (kind) {
    case evk_hidden: return VISIBILITY_HIDDEN;
    case evk_protected: return VISIBILITY_PROTECTED;
    case evk_internal: return VISIBILITY_INTERNAL;
    case evk_unspecified:
    case evk_default: return VISIBILITY_DEFAULT;
  }
  internal_error("Unknown visivility kind.");
}

// Typedefs are skipped first. Kinds other than the three below stop with the caller's own message.
DTYPE IL1_Complex_Part_Dtype(a_type* complex_type, const char* unknown) {
  switch (skip(complex_type)->float_kind) {
    case fk_float: return DTYPE_F32;
    case fk_double: return DTYPE_F64;
    case fk_long_double: return DTYPE_F128;
    default: internal_error(unknown);
  }
}

VAR* IL1_Pack_Type(a_type* type) {
  if (!type) return nullptr;
  const module_level_scope module_level;
  // The typedefs have to be searched before they are skipped, as the may-alias mark sits on them.
  // The outermost marked one decides: with A marked and B a plain typedef of A, a request for B
  // returns A's template.
  for (a_type* name = type; name->kind == tk_typeref; name = name->type)
    if (name->may_alias) return pack_may_alias_typedef(name);
  type = skip(type);
  // The template is kept on the type below the typedefs, so all unmarked typedefs of one type
  // share it.
  if (type->be_info) return static_cast<VAR*>(type->be_info);
  return pack_type(type);
}

VAR* IL1_Pack_Var_Type(a_variable* variable) {
  if (variable->be_info) return static_cast<VAR*>(variable->be_info);
  // A binding has no storage of its own and so no symbol; callers must expect null.
  if (variable->init_kind == initk_binding) return nullptr;
  // Parameters and automatic variables are made at the current pool level, since they are of use
  // only within their routine. Static ones, including those declared inside it, are made at module
  // level below.
  if (variable->is_parameter || allocation_of(variable) != ALLOC_STATIC) return pack_variable(variable);
  const module_level_scope module_level;
  return pack_variable(variable);
}

VAR* IL1_Pack_Void_Pointee(VAR* pointer) {
  // Gives the pointer a pointee as if it had been declared `void *`, then returns that pointee's
  // symbol.
  add_pointees(pointer, make_pointer_type(void_type()), 0);
  return SYM_Pointee_Symbol(pointer);
}

VAR* IL1_Pack_Variable(a_constant* string_constant) {
  if (string_constant->be_info) return static_cast<VAR*>(string_constant->be_info);
  DTYPE element;
  switch (string_constant->string.char_size) {
    case 1: element = DTYPE_SI8; break;
    case 2: element = DTYPE_I16; break;
    case 4: {
      // Both wchar_t and other four-byte characters arrive with size 4, so the element type has to
      // be looked at: wchar_t is read as signed, the rest as unsigned.
      const a_type* character = skip(array_element_type(skip(string_constant->type)));
      element = character && character->integer.is_wchar_t ? DTYPE_SI32 : DTYPE_I32;
      break;
    }
    default: internal_error("Unknown string literal kind.");
  }
  const module_level_scope module_level;
  const int width = DTYPE_Bytes(element);
  const uint64_t length = string_constant->string.length;
  // The length is in bytes. Twelve bytes of four-byte characters give a count of 3, items at
  // offsets 0, 4 and 8, and inclusive bounds 0 to 2 below.
  const uint64_t count = length / width;
  const std::string name = "__string." + std::to_string(IL1_Next_String_Number());

  constexpr int STRING_ALIGN = 8;
  PACK* pack = PACK_Create(SYMTAB_Concat(".LP.", name), STRING_ALIGN, length, ALLOC_STATIC, LINFO_INTERN, count);
  pack->rodata = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(string_constant->string.value);
  for (uint64_t i = 0; i < count; ++i) {
    // Wider characters are assembled by bytes_to_target_integer, as the bytes are laid out in the
    // target's order; a single byte needs no such step.
    const uint64_t bits = width == 1 ? bytes[i] : bytes_to_target_integer(bytes + i * width, width);
    pack->init_items[i] = {int64_t(i * width), 1, CONST_Int(element, element_value(element, bits))};
  }

  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("C.V.", name), length, 0, width, 1, element);
  var->user_defined_name = constant_text(string_constant);
  var->dinfo[0] = {CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, int64_t(count) - 1)};
  VAR_Set_Pack(pack, var);
  string_constant->be_info = var;
  return SYM_New_Constant_Info(var);
}

// Makes the pointer through which a parameter is reached, distinct from the variable the routine
// works on. With null it stands for the return value, which has neither a local copy nor pointees.
VAR* IL1_Pack_Parameter_Variable(a_variable* parameter) {
  const packing_notices<SYM_Begin_Parameter_Packing, SYM_End_Parameter_Packing> notices;
  constexpr int POINTER_BYTES = 8;
  const char* stem = parameter ? IL1_Source_Name(parameter) : "_rv_";
  // The stem may be null for a parameter without a name, which then gives "V.P.f." in routine f.
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("V.P.", routine_name(), ".", stem ? stem : ""), POINTER_BYTES, 0,
                               POINTER_BYTES, 0, DTYPE_P64);
  var->pointer = true;
  if (!parameter) {
    var->user_defined_name = "(return value)";
    SYM_New_Internal_Scalar_Info(nullptr, var);
    return var;
  }
  var->user_defined_name = SYMTAB_Concat(routine_name(), ".", stem ? stem : "");
  sym_info* info = attach_info(var, SYM_PARAMETER_STRUCT, parameter->type, parameter);
  // Ties the arriving parameter to the routine's own variable, and makes that variable now if
  // nothing has yet. Its packing notices then nest inside those of the parameter.
  info->local_copy = IL1_Pack_Var_Type(parameter);
  add_pointees(var, make_pointer_type(parameter->type), 0);
  return var;
}

VAR* IL1_Pack_Parameter_Name(DTYPE dtype) {
  // internal_check takes the message of the failure, and null means that the condition holds.
  internal_check(dtype == DTYPE_I64 ? nullptr : "The hidden parameter is not unsigned 64-bit.");
  constexpr int BYTES = 8;
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("V.P.", routine_name(), ".", "_IP_.I64"), BYTES, 0, BYTES, 0, DTYPE_SI64);
  var->user_defined_name = "Parameter.I64";
  return var;
}

VAR* IL1_Pack_Initializer_Symbol(a_variable* variable) {
  // Only an aggregate constant that initializes an array or a record gets a copy to be used as its
  // image; for anything else the answer is null.
  if (variable->init_kind != initk_dynamic || !variable->dynamic_init) return nullptr;
  const a_dynamic_init* init = variable->dynamic_init;
  if (init->kind != dik_constant || !init->constant || init->constant->kind != ck_aggregate) return nullptr;
  const a_type_kind kind = skip(variable->type)->kind;
  if (kind != tk_array && !is_record_kind(kind)) return nullptr;
  VAR* symbol = IL1_Pack_Var_Type(variable);
  if (!symbol || !symbol->info) return nullptr;
  // One copy serves each variable, however often it is asked for.
  if (symbol->info->initializer) return symbol->info->initializer;

  // Read before the module-level scope opens below, because the level of the caller decides
  // whether the name needs a number. Two variables `a` in routine f get "f.a.__initializer.0" and
  // "f.a.__initializer.1".
  const bool in_routine = current_pool_level == ROUTINE_LEVEL;
  const std::string suffix =
      in_routine ? ".__initializer." + std::to_string(counters.initializers++) : std::string(".__initializer");
  const char* source_name = variable->name ? IL1_Source_Name(variable) : "";
  const module_level_scope module_level;
  const std::string stem = std::string(routine_name()) + "." + source_name + suffix;

  VAR* copy = new_shaped_var(variable->type, SYMTAB_Concat("C.V.", stem), 0);
  copy->user_defined_name = SYMTAB_Concat(stem);
  PACK* pack = PACK_Create(SYMTAB_Concat(".LP.", stem), variable_alignment(variable), type_size(variable->type),
                           ALLOC_STATIC, LINFO_INTERN);
  VAR_Set_Pack(pack, copy);
  copy->address_directly_taken = false;
  copy->address_taken = true;
  attach_info(copy, info_kind_of(copy, false), variable->type, nullptr);
  add_members(copy, variable->type, false);
  // Recorded before the constant is written out, so a request for the same variable during that
  // work returns this copy.
  symbol->info->initializer = copy;

  IL1_Gen_Static_Init(pack, variable->type, init->constant);
  pack->rodata = true;
  // Runs after IL1_Gen_Static_Init, which supplies the items. A single Ltconst among them is
  // enough to keep the whole packet out of read-only data.
  for (uint64_t i = 0; i < pack->init_count; ++i)
    if (VALUE_Is_Ltconst(pack->init_items[i].data)) pack->rodata = false;
  return copy;
}

// Each call makes a fresh automatic variable and nothing is cached, so the caller has to hold on
// to the result. A type without storage stops here instead of returning null.
VAR* IL1_Pack_Internal_Variable(a_type* type) {
  const std::string name = numbered("__internal.", counters.unnamed_variables);
  VAR* var = new_shaped_var(type, SYMTAB_Concat("V.", routine_name(), ".", name), 0);
  require(var, "An internal variable of a type without storage.");
  var->user_defined_name = SYMTAB_Concat(name);
  var->is_unnamed = true;
  PACK* pack = PACK_Create(SYMTAB_Concat(".LP.", routine_name(), ".", name), type_alignment(type), type_size(type),
                           ALLOC_AUTO, LINFO_INTERN);
  VAR_Set_Pack(pack, var);
  var->address_directly_taken = var->address_taken = false;
  attach_info(var, VAR_Is_Record(var) ? SYM_INTERNAL_STRUCT : SYM_INTERNAL_SCALAR, type, nullptr);
  add_members(var, type, false);
  return var;
}

// The counterpart for a bare dtype, which needs no front-end type: the element's byte count serves
// as both size and alignment.
VAR* IL1_Pack_Internal_Scalar(DTYPE dtype) {
  const std::string name = numbered("__internal.", counters.unnamed_variables);
  const int bytes = DTYPE_Bytes(dtype);
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("V.", routine_name(), ".", name), bytes, 0, bytes, 0, dtype);
  var->user_defined_name = SYMTAB_Concat(name);
  var->is_unnamed = true;
  VAR_Set_Pack(PACK_Create(SYMTAB_Concat(".LP.", routine_name(), ".", name), bytes, bytes, ALLOC_AUTO, LINFO_INTERN),
               var);
  var->address_directly_taken = var->address_taken = false;
  SYM_New_Internal_Scalar_Info(nullptr, var);
  return var;
}

VAR* IL1_Pack_Dtype_Template(DTYPE element, bool vector) {
  // A reference to the map's slot, so the assignment in the return statement is what caches the
  // template.
  VAR*& known = dtype_templates[{element, vector}];
  if (known) return known;

  constexpr int LANES = 256;
  const module_level_scope module_level;
  const int bytes = DTYPE_Bytes(element);
  const int lanes = vector ? LANES : 1;
  const std::string name = (vector ? "__vector_of." : "__dtype.") + std::to_string(unsigned(element));
  // A vector template spans 256 lanes but is aligned only as one element: with 8-byte elements it
  // has 2048 bytes, alignment 8 and bounds 0 to 255.
  PACK* pack = PACK_Create(SYMTAB_Concat("T.", name), bytes, uint64_t(lanes) * bytes, ALLOC_TEMPLATE, LINFO_INTERN);
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("W.", name), uint64_t(lanes) * bytes, 0, bytes, vector ? 1 : 0, element);
  if (vector) var->dinfo[0] = {CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, LANES - 1)};
  VAR_Set_Pack(pack, var);
  var->address_directly_taken = false;
  var->address_taken = true;
  return known = var;
}

// Only looks: unlike IL1_Pack_Initializer_Symbol it makes nothing, and gives null for a variable
// that has no symbol or no copy yet.
VAR* IL1_Initializer_Symbol_Of(a_variable* variable) {
  const VAR* symbol = static_cast<VAR*>(variable->be_info);
  return symbol && symbol->info ? symbol->info->initializer : nullptr;
}

// The counters run on across routines: a name made in one routine never meets one made in another, which keeps
// the symbols of a module apart wherever they are listed together.
void IL1_Pack_Reset(int scope) {
  // Only a scope of 0 or less resets anything. The counters and both maps go together, so the next
  // request for such a template builds a new one with names counted from the start.
  if (scope > 0) return;
  counters = PackCounters{};
  dtype_templates.clear();
  may_alias_templates.clear();
  IL1_Reset_String_Numbers();
  text_buffer.clear();
}
