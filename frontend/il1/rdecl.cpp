// The back end's routine declarations for the front end's routines, with the attributes that the assembly writer
// turns into directives. A routine's declaration hangs on the back-end word of its entry.

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cfei/front_end_services.h"
#include "il1/generate.h"
#include "il1/symbol_support.h"
#include "intrin/intrin.h"
#include "kit/macros.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "symtab/sym_info.h"
#include "util/fatal.h"

namespace {

using namespace kit;

// Gives the front end's routines their back-end declarations and copies onto them the properties
// and attributes that matter later. The module's walk enters through IL1_Pack_Routine_Entry, which
// joins a builtin to the user's routine of the plain name where there is one; the others go to
// IL1_Routine_Symbol, which takes an intrinsic's declaration or creates a new one. Later uses go
// through IL1_Rdecl_Symbol, which creates on demand. The shared state is `be_info`: once set, it
// is the routine's single declaration, and it must be set before attributes are copied, since
// aliases lead back into creation.
constexpr std::string_view STATIC_INIT_PREFIX = "__sti__";

// Null text gives false, and a text shorter than the prefix simply compares unequal, since
// `substr` stops at its end.
bool begins_with(const char* text, std::string_view prefix) {
  return text && std::string_view(text).substr(0, prefix.size()) == prefix;
}

bool is_record_type(a_type* type) {
  type = skip_typedefs(type);
  return type && (type->kind == tk_class || type->kind == tk_struct || type->kind == tk_union);
}

a_type* return_type_of(const a_routine* routine) {
  const a_type* type = skip_typedefs(routine->type);
  return type && type->routine ? type->routine->return_type : nullptr;
}

// Returns the first match in list order and considers GNU attributes only; the same name in
// another attribute syntax is not found.
const an_attribute* find_attribute(const a_routine* routine, std::string_view name) {
  for (const an_attribute* attribute = routine->attributes; attribute; attribute = attribute->next)
    if (attribute->kind == atk_gnu && attribute->name && attribute->name == name) return attribute;
  return nullptr;
}

// The info is made once for each declaration, so a declaration that already has one keeps its
// first origin.
void remember(a_routine* routine, RDECL* rdecl) {
  routine->be_info = rdecl;
  if (rdecl->info) return;
  sym_info* info = SYM_New_Info(SYM_ROUTINE, FE_Entity(routine->type));
  info->origin = FE_Entity(routine);
  info->rdecl = rdecl;
  info->intrinsic = uint16_t(rdecl->intrinsic);
  rdecl->info = info;
}

// In GNU mode a declaration of `__builtin_f` stands for the user's own `f` when the unit declares one, unless C leaves
// the name `f` to the program (a `powi` of its own is not the builtin's).
a_routine* user_routine_for_builtin(const a_routine* builtin) {
  // The prefix test also guards the pointer arithmetic below, which skips that many characters of
  // the name.
  if (!predefinition_mode().gnu_mode || P1OPT_ignore_hidden_builtin || builtin->special_kind != sfk_none ||
      !builtin->builtin_function_kind || !begins_with(builtin->name, kBuiltinPrefix) ||
      INTRIN_Leaves_Plain_Name(builtin_kind(builtin->builtin_function_kind)))
    return nullptr;
  const char* plain = builtin->name + kBuiltinPrefix.size();
  // For `__builtin_f` this looks for a routine named `f`. A candidate that is itself a plain
  // builtin is refused, because it would not be the user's own.
  for (a_routine* routine = il_header().routines; routine; routine = routine->next)
    if (routine != builtin && routine->name && std::strcmp(routine->name, plain) == 0 &&
        (routine->special_kind != sfk_none || !routine->builtin_function_kind))
      return routine;
  return nullptr;
}

// A thread-local variable's initialisation alias names the unit's one initialisation routine.
void alias_tls_initialization(a_routine* routine, RDECL* rdecl) {
  // An `aliased` that is already set ends the call, which makes it harmless to repeat.
  if (!routine->is_tls_init_alias || rdecl->aliased) return;
  for (a_routine* other = il_header().routines; other; other = other->next)
    if (other->is_tls_init_routine) {
      rdecl->aliased = IL1_Create_Routine_Symbol(other);
      return;
    }
}

}  // namespace

bool IL1_Routine_Needs_Symbol(a_routine* routine) {
  return routine->address_taken || routine->called || routine->defined || routine->definition_needed ||
         routine->instance_required || routine->is_gnu_alias;
}

RDECL* IL1_Routine_Symbol(a_routine* routine) {
  if (!IL1_Routine_Needs_Symbol(routine)) return nullptr;
  // The intrinsic's declaration comes from the intrinsic table rather than from this routine, so
  // `be_info` stays unset. An asm name on the declaration replaces the intrinsic's name.
  if (RDECL* intrinsic = INTRIN_Routine_Of(routine)) {
    if (routine->supplement && routine->supplement->asm_name)
      intrinsic->name = SYMTAB_Concat(routine->supplement->asm_name);
    IL1_Rdecl_Set_Attributes(routine, intrinsic);
    return intrinsic;
  }
  return IL1_Create_Routine_Symbol(routine);
}

RDECL* INTRIN_Routine_Of(const a_routine* routine) {
  return routine->builtin_function_kind ? INTRIN_Routine(builtin_kind(routine->builtin_function_kind)) : nullptr;
}

RDECL* IL1_Create_Routine_Symbol(a_routine* routine) {
  // The alias is tried again for a known declaration, since no initialisation routine may have
  // been found when it was created.
  if (routine->be_info) {
    RDECL* known = static_cast<RDECL*>(routine->be_info);
    alias_tls_initialization(routine, known);
    return known;
  }
  // Both objects last until the return, so they also cover the alias targets that are created from
  // within this call.
  const packing_notices<SYM_Begin_Routine_Packing, SYM_End_Routine_Packing> notices;
  const module_level_scope module_level;
  RDECL* rdecl = RDECL_Create(SYMTAB_Concat(CFEI_Routine_Symbol_Name(routine)));
  const char* source_name = IL1_Source_Name(routine);
  rdecl->user_defined_name = source_name ? SYMTAB_Concat(source_name) : nullptr;
  rdecl->intrinsic = 0;
  // Must come before the attributes: an alias target is created from there, and a chain that leads
  // back to this routine then finds `be_info` instead of recursing without end.
  remember(routine, rdecl);
  IL1_Rdecl_Set_Attributes(routine, rdecl);
  alias_tls_initialization(routine, rdecl);
  return rdecl;
}

RDECL* IL1_Rdecl_Symbol(a_routine* routine) {
  // The flow graph does not show that setjmp may return a second time.
  if (routine->builtin_function_kind == BFK_setjmp) PHASE2_routine_no_optimize = true;
  // Unlike IL1_Routine_Symbol, this does not ask whether a symbol is needed: the caller is using
  // the routine, so one is created if there is none.
  if (RDECL* intrinsic = INTRIN_Routine_Of(routine)) return intrinsic;
  if (routine->be_info) return static_cast<RDECL*>(routine->be_info);
  return IL1_Create_Routine_Symbol(routine);
}

// May run more than once on one declaration, as when a builtin shares the user's. Most flags are
// only ever set, so they add up over the calls, while `al` and `ex` take the value of the latest
// one.
void IL1_Rdecl_Set_Attributes(a_routine* routine, RDECL* rdecl) {
  const a_type* type = skip_typedefs(routine->type);
  rdecl->al = type && type->routine && type->routine->prototyped;
  switch (routine->storage_class) {
    case sc_unspecified:
      rdecl->ex = true;
      if (routine->use_comdat && !routine->is_ifunc) rdecl->we = true;
      // Something must follow the prefix: `__sti__` alone, 7 characters long, does not count as an
      // initialisation routine.
      if (routine->compiler_generated && begins_with(routine->name, STATIC_INIT_PREFIX) &&
          std::strlen(routine->name) > STATIC_INIT_PREFIX.size())
        rdecl->ini = true;
      break;
    case sc_extern: rdecl->ex = true; break;
    default: rdecl->ex = false; break;
  }
  const bool returns_record = is_record_type(return_type_of(routine));
  if (returns_record) rdecl->returns_aggregate = true;
  if (routine->maker_flags & kit::front_end_mark) rdecl->front_end_mark = true;
  if (routine->takes_argument_count) rdecl->takes_argument_count = true;
  if (routine->is_initialization_routine) {
    rdecl->ini = true;
    rdecl->hc = routine->has_ctor_priority;
  }
  if (routine->is_finalization_routine) {
    rdecl->fin = true;
    rdecl->hd = routine->has_dtor_priority;
  }
  if (routine->allocates_memory) rdecl->am = true;
  if (routine->maker_flags & kit::no_cprobe) rdecl->no_cprobe = true;
  if (routine->no_instrument_function) rdecl->no_instrument = true;
  // A routine that returns a record gets neither flag, even when it is declared pure.
  if (!returns_record && routine->is_pure) rdecl->nse = rdecl->ar = true;
  if (routine->elf_visibility != evk_unspecified) rdecl->visibility = IL1_Visibility_Of(routine->elf_visibility);
  if (routine->is_weak) rdecl->we = true;

  if (const an_attribute* aligned = find_attribute(routine, "aligned"); aligned && aligned->argument) {
    char* end = nullptr;
    // Base 0 accepts decimal, hexadecimal and octal, so "16", "0x10" and "020" all give 16. The
    // number must fill the whole argument: "16x" and an empty argument leave the alignment as it
    // was.
    const long value = std::strtol(aligned->argument, &end, 0);
    if (end != aligned->argument && *end == '\0') rdecl->alignment = int32_t(value);
  }
  if (find_attribute(routine, "const")) rdecl->co = true;
  if (find_attribute(routine, "leaf")) rdecl->le = true;
  if (find_attribute(routine, "noreturn")) rdecl->nr = true;

  if (const a_routine_supplement* supplement = routine->supplement) {
    if (supplement->section) rdecl->section = SYMTAB_Concat(supplement->section);
    // Creates the target's declaration if it has none yet, so the order in which alias and target
    // are walked does not matter.
    if (routine->is_gnu_alias && supplement->alias_target)
      rdecl->aliased = IL1_Create_Routine_Symbol(supplement->alias_target);
    if (routine->has_ctor_priority) rdecl->ctor_priority = uint16_t(supplement->ctor_priority);
    if (routine->has_dtor_priority) rdecl->dtor_priority = uint16_t(supplement->dtor_priority);
  }
}

// The `be_info` test keeps the second walk from handling a routine twice, including a builtin that
// was joined to a user's routine.
void IL1_Pack_Routine_Entry_Plain(void* entry, an_il_entry_kind kind) {
  if (kind != iek_routine) return;
  auto* routine = static_cast<a_routine*>(entry);
  if (routine->is_prototype_instantiation || routine->be_info) return;
  IL1_Routine_Symbol(routine);
}

void IL1_Pack_Routine_Entry(void* entry, an_il_entry_kind kind) {
  if (kind != iek_routine) return;
  auto* routine = static_cast<a_routine*>(entry);
  if (a_routine* user = user_routine_for_builtin(routine)) {
    RDECL* rdecl = IL1_Create_Routine_Symbol(user);
    // With the kind cleared, INTRIN_Routine_Of returns null for this entry, so later lookups reach
    // the user's declaration through `be_info` instead of the intrinsic's.
    routine->builtin_function_kind = 0;
    IL1_Rdecl_Set_Attributes(routine, rdecl);
    routine->be_info = rdecl;
    return;
  }
  IL1_Pack_Routine_Entry_Plain(entry, kind);
}
