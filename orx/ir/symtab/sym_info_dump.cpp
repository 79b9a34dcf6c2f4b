// Prints symbol information records, for -Zshow_sym_info and the conversion's dumps.

#include <cstdio>
#include <string>

#include "const/value_text.h"
#include "disamb/alias_group.h"
#include "option/settings.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// Indexed by sym_info_kind, so the order must match the enumeration. The last entry also serves
// for a value beyond it, because dump_common limits the index to SYM_UNKNOWN.
constexpr const char* kind_names[] = {"type scalar", "type array",      "type struct",     "scalar",           "array",
                                      "struct",      "internal scalar", "internal struct", "parameter struct", "field",
                                      "constant",    "routine",         "unknown"};

void line(const char* label, const std::string& text = "") { std::printf("%-25s%s\n", label, text.c_str()); }

// The scope word comes from `in_scope_of`, not from the thing referred to: for a variable it tells
// where the record that names it was made. The address lets a reader match a reference with the
// heading of another record in the same dump.
std::string reference(const sym_info* in_scope_of, const char* what, const void* record) {
  return format_text("%s %s@%lx", in_scope_of->file_scope ? "file-scope" : "func-scope", what,
                     reinterpret_cast<unsigned long>(record));
}

std::string info_text(const sym_info* info) { return info ? reference(info, "sym-info", info) : "NULL"; }

// Serves both VAR and RDECL, whose names differ in type; the cast brings either to a plain C
// string. A null symbol prints as NULL, one without a name as <unnamed>.
template <class Symbol>
std::string symbol_text(const sym_info* info, const char* what, const Symbol* symbol) {
  return symbol ? reference(info, what, symbol) + ": " + (symbol->name ? static_cast<const char*>(symbol->name) : "<unnamed>") : "NULL";
}

std::string value_text(const VALUE* value) {
  if (!value) return "none";
  if (!VALUE_Is_Temp(value)) return "const";
  // The text of a type is asked for only for basic types up to BTYPE_J and for records. The
  // temporary string behind c_str() lives until format_text has returned.
  const bool known = DTYPE_Btype(value->dtype) <= BTYPE_J || DTYPE_Is_Record(value->dtype);
  return format_text("t%d%s)", VALUE_As_Temp(value)->number,
                     known ? ("(" + DTYPE_Text(value->dtype)).c_str() : "unknown");
}

void dump_common(const sym_info* info) {
  std::puts(info_text(info).c_str());
  line("kind:", kind_names[info->kind < SYM_UNKNOWN ? info->kind : SYM_UNKNOWN]);

  std::string attributes;
  if (info->restricted) attributes += " restrict";
  if (info->unnamed) attributes += " unnamed";
  if (info->address_taken) attributes += " address_taken";
  if (info->desc_addr) attributes += " desc_addr";
  // One column narrower than line(), because each attribute brings its own leading space; the
  // words still start in the same column as the other values. A record whose only mark is
  // entity_hidden shows an empty list instead of "none".
  std::printf("%-24s%s\n", "attribute:", attributes.empty() && !info->entity_hidden ? " none" : attributes.c_str());

  if (info->pointer) line("pointer:", info_text(info->pointer));
  if (info->pointed_to) line("pointed_to:", info_text(info->pointed_to));
  line("aliases:", info->aliases ? format_text("GROUP#%d", info->aliases->id) : "none");
}

// The entity is the producer's, so only its label is printed.
void dump_heading(const sym_info* info, const char* heading, const char* entity_label) {
  std::puts(heading);
  if (entity_label) line(entity_label);
  // A routine has its declaration in `rdecl` instead, which SYM_Dump_Info prints.
  if (info->kind != SYM_ROUTINE) line("  var:", symbol_text(info, "var", info->var));
}

void dump_unnamed_value(const sym_info* info) {
  if (info->unnamed_value) line("  unnamed value:", value_text(info->unnamed_value));
}

void dump_first_member(const sym_info* info, sym_info_kind record_kind) {
  // The caller names the one kind of its group that has members, so a scalar or an array gets no
  // field line.
  if (info->kind == record_kind) line("  field:", info_text(info->first_member));
}

}  // namespace

void SYM_Dump_Info(const sym_info* info) {
  if (!info) return;
  // The part common to all kinds comes first, then the block for the group that the kind belongs
  // to. Links are printed as references and not followed, so records that refer to each other
  // cause no endless recursion.
  dump_common(info);
  if (info->is_type()) {
    dump_heading(info, "type:", "  type:");
    line("  size:", value_text(info->size));
    dump_first_member(info, SYM_TYPE_STRUCT);
    std::puts("");
  } else if (info->is_user_variable()) {
    dump_heading(info, "variable:", "  variable:");
    line("  initializer:", symbol_text(info, "var", info->initializer));
    dump_unnamed_value(info);
    dump_first_member(info, SYM_STRUCT);
  } else if (info->is_internal_variable()) {
    dump_heading(info, "internal_variable:", nullptr);
    dump_first_member(info, SYM_INTERNAL_STRUCT);
  } else if (info->kind == SYM_PARAMETER_STRUCT) {
    dump_heading(info, "parameter:", "  variable:");
    line("  local_parg_copy_var:", symbol_text(info, "var", info->local_copy));
  } else if (info->kind == SYM_FIELD) {
    dump_heading(info, "field:", "  type:");
    dump_unnamed_value(info);
    line("  parent:", info_text(info->parent));
    line("  child:", info_text(info->first_member));
    line("  next:", info_text(info->next_member));
  } else if (info->kind == SYM_CONSTANT) {
    dump_heading(info, "constant:", "  constant:");
  } else {
    // Only SYM_ROUTINE and SYM_UNKNOWN get this far, so an unknown kind fails here, after its
    // common part has been printed.
    require(info->kind == SYM_ROUTINE);
    dump_heading(info, "routine:", "  routine:");
    line("  rdecl:", symbol_text(info, "rdecl", info->rdecl));
    if (info->intrinsic) line("  intrinsic:", std::to_string(info->intrinsic));
  }
  std::puts("");
}

void SYM_Show_Sym_Info() {
  if (!P1OPT_show_sym_info) return;
  // Goes by the symbols of the current level, routines before variables, and not by the lists of
  // records. A symbol without a record is passed over, since SYM_Dump_Info returns at once on
  // null.
  for (const RDECL* routine : current_symbol_level().rdecls) SYM_Dump_Info(routine->info);
  for (const PACK* pack : current_symbol_level().packs)
    for (const VAR* var : PACK_All_Vars(pack)) SYM_Dump_Info(var->info);
}
