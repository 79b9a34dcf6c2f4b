/*
 * Keeps the records that tie symbols to the producer's entities, one list for each level, and
 * answers questions by following the links between them. A new record comes from the current
 * level's pool, goes to the head of that level's list and is then tied to its symbol in both
 * directions. The unnamed and address-taken attributes of a field are looked up at its outermost
 * record. The way back from an entity to a symbol runs through the hook table, so
 * SYM_Set_Front_End_Hooks must come before the calls that use it.
 */
#include "symtab/sym_info.h"

#include <new>

#include "p2mem/levels.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// Heads of the lists, linked through `next`. The records belong to the level's pool, so clearing a
// list only forgets its head and frees nothing.
sym_info* info_lists[LEVEL_COUNT];
sym_hook_table installed_hooks;

// The record of the variable or type that a field is part of.
template <class Info>
Info* outermost(Info* info) {
  while (info->kind == SYM_FIELD && info->parent) info = info->parent;
  // The climb stops at the first record that is not a field, or at a field without a parent, so
  // the result is never null.
  return info;
}

const sym_info* info_of_kind(const VAR* sym, sym_info_kind kind) {
  return sym->info && sym->info->kind == kind ? sym->info : nullptr;
}

bool has_members(const sym_info* info) {
  return info->kind == SYM_TYPE_STRUCT || info->kind == SYM_STRUCT || info->kind == SYM_INTERNAL_STRUCT ||
         info->kind == SYM_FIELD;
}

// Ties both directions at once; a record that the variable had before is no longer reachable from
// it.
sym_info* attach(sym_info* info, VAR* var) {
  info->var = var;
  return var->info = info;
}

}  // namespace

#define PACKING_NOTICE(entry) \
  void entry() { internal_check("EDG dependent codes found!"); }
#include "symtab/packing_notices.def"
#undef PACKING_NOTICE

void* IL1_Alloc(size_t size) { return pool_alloc_nofree(current_level_pool(), size); }

sym_info* SYM_New_Info(sym_info_kind kind, fe_entity* entity) {
  sym_info* info = new (IL1_Alloc(sizeof(sym_info))) sym_info{};
  info->kind = kind;
  info->entity = entity;
  SYM_Register_Info(info);
  return info;
}

sym_info* SYM_New_Internal_Scalar_Info(fe_entity* entity, VAR* var) {
  return attach(SYM_New_Info(SYM_INTERNAL_SCALAR, entity), var);
}

VAR* SYM_New_Constant_Info(VAR* var) {
  // The hidden mark makes SYM_Front_End_Entity answer null whatever the entity field holds.
  attach(SYM_New_Info(SYM_CONSTANT, nullptr), var)->entity_hidden = true;
  return var;
}

void SYM_Register_Info(sym_info* info) {
  // The scope mark and the list both follow the level that is current now. A record must be
  // registered only once: doing it again while it is the head would link it to itself, and a walk
  // of the list would not end.
  info->file_scope = current_pool_level == MODULE_LEVEL;
  info->next = info_lists[current_pool_level];
  info_lists[current_pool_level] = info;
}

void SYM_Clear_Global_Infos() { info_lists[MODULE_LEVEL] = nullptr; }
void SYM_Clear_Local_Infos() { info_lists[ROUTINE_LEVEL] = nullptr; }
sym_info* SYM_Global_Infos() { return info_lists[MODULE_LEVEL]; }

void SYM_Link_Infos(VAR* pointer, VAR* pointee) {
  sym_info* from = pointer->info;
  const sym_info_kind kind = from->kind;
  // Both symbols must already have records, and only these kinds may act as the pointer.
  require(kind == SYM_TYPE_SCALAR || kind == SYM_TYPE_ARRAY || kind == SYM_SCALAR || kind == SYM_ARRAY ||
          kind == SYM_PARAMETER_STRUCT || kind == SYM_FIELD);
  from->pointed_to = pointee->info;
  // A pointee remembers one pointer, so a later link to the same pointee replaces this one, while
  // the earlier pointer still refers to it.
  pointee->info->pointer = from;
}

void SYM_Set_Front_End_Hooks(const sym_hook_table& hooks) { installed_hooks = hooks; }
VAR* SYM_Hook_Type_Of(fe_entity* type) { return installed_hooks.type_of(type); }
VAR* SYM_Hook_Field_Of(fe_entity* field) { return installed_hooks.field_of(field); }
VAR* SYM_Hook_Symbol_Of(fe_entity* variable) { return installed_hooks.symbol_of(variable); }
fe_entity* SYM_Hook_Entity_For(DTYPE type) { return installed_hooks.entity_for(type); }
bool SYM_Hook_Points_To_Scalar(fe_entity* variable) { return installed_hooks.points_to_scalar(variable); }

fe_entity* SYM_Front_End_Entity(const VAR* sym) {
  return sym->info && !sym->info->entity_hidden ? sym->info->entity : nullptr;
}

fe_entity* SYM_Front_End_Variable(const VAR* sym) {
  return info_of_kind(sym, SYM_SCALAR) ? sym->info->origin : nullptr;
}

fe_entity* SYM_Front_End_Field(const VAR* sym) { return info_of_kind(sym, SYM_FIELD) ? sym->info->origin : nullptr; }

fe_entity* SYM_Pointee_Entity(const VAR* sym) {
  return sym->info && sym->info->pointed_to ? sym->info->pointed_to->entity : nullptr;
}

VAR* SYM_Type_Record(const VAR* sym) {
  fe_entity* type = SYM_Front_End_Entity(sym);
  return type ? SYM_Hook_Type_Of(type) : nullptr;
}

VAR* SYM_Pointee_Symbol(const VAR* sym) {
  return sym->info && sym->info->pointed_to ? SYM_Info_Symbol_Of(sym->info->pointed_to) : nullptr;
}

VAR* SYM_Base_Symbol(const VAR* sym) {
  // The link to the pointer sits on the outermost record. For the field b in p->a.b the climb
  // passes a and ends at the record of the whole type, whose pointer is p.
  const sym_info* pointer = sym->info ? outermost(sym->info)->pointer : nullptr;
  return pointer ? SYM_Info_Symbol_Of(pointer) : nullptr;
}

bool SYM_Base_Is_Flagged(const VAR* sym) {
  const VAR* base = SYM_Base_Symbol(sym);
  fe_entity* variable = base ? SYM_Front_End_Variable(base) : nullptr;
  return variable && SYM_Hook_Points_To_Scalar(variable);
}

VAR* SYM_Param_Copy_Var(const VAR* sym) {
  return info_of_kind(sym, SYM_PARAMETER_STRUCT) ? sym->info->local_copy : nullptr;
}

// Only a record that stands for no name of the source has one.
VALUE* SYM_Unnamed_Value(const VAR* sym) {
  const sym_info* info = sym->info;
  if (!info || !info->unnamed) internal_check("symbol without an unnamed value");
  // The check above is not fatal, so a symbol without a record still has to be turned away before
  // its kind is read.
  if (!info) return nullptr;
  switch (info->kind) {
    case SYM_SCALAR:
    case SYM_STRUCT:
    case SYM_INTERNAL_SCALAR:
    case SYM_INTERNAL_STRUCT:
    case SYM_FIELD: return info->unnamed_value;
    default: return nullptr;
  }
}

VAR* SYM_Outermost(VAR* sym) { return VAR_Outermost(sym); }
bool SYM_Has_Dimensions(const VAR* var) { return VAR_Is_In_Array(var); }

bool SYM_In_Union(const VAR* var) {
  // The walk starts at the variable itself, so a union counts as being in one.
  for (; var; var = var->parent)
    if (var->is_union) return true;
  return false;
}

bool SYM_Var_Is_Plain(const VAR* var) {
  if (VAR_Is_Scalar(var)) return var->esize >= 4 && var->esize <= 8;
  // Sizes are not tested inside a record: one made of single bytes is plain, though a lone byte is
  // not.
  for (const VAR* member : VarTree(var->members, var))
    if (VAR_Is_Scalar(member) && (member->is_bit_field || member->is_union)) return false;
  return true;
}

VAR* SYM_Find_Member(const VAR* record, const VAR* sym) {
  // Offsets within the type count from its start and those of `record` from its packet. With the
  // record at 32, a `sym` at 8 corresponds to the member at 40. The entity is compared too, since
  // different members may share an offset and a VAR_type.
  for (VAR* member : VarTree(record->members, record))
    if (member->VAR_type == sym->VAR_type && member->offset == record->offset + sym->offset &&
        SYM_Front_End_Entity(member) == SYM_Front_End_Entity(sym))
      return member;
  return nullptr;
}

VAR* SYM_Info_Symbol_Of(const sym_info* info) {
  // This relies on the order of the enumeration, where SYM_ROUTINE and SYM_UNKNOWN come last.
  require(info->kind < SYM_ROUTINE);
  return info->var;
}

VAR* SYM_Info_Var(const sym_info* info) {
  return info->is_type() || info->is_user_variable() || info->kind == SYM_FIELD ? info->var : nullptr;
}

sym_info* SYM_Member_Info(const sym_info* info) { return has_members(info) ? info->first_member : nullptr; }

// For a kind without members the call is silently ignored.
void SYM_Set_Member_Info(sym_info* info, sym_info* member) {
  if (has_members(info)) info->first_member = member;
}

bool SYM_Info_Flag1(const sym_info* info) { return outermost(info)->unnamed; }
bool SYM_Address_Taken(const sym_info* info) { return outermost(info)->address_taken; }
void SYM_Set_Address_Taken(sym_info* info, bool taken) { outermost(info)->address_taken = taken; }

void SYM_Clear_Address_Taken() {
  // Between routines the routine list names records that have been released.
  const bool routine_is_open =
      current_pool_level == ROUTINE_LEVEL || PHASE2_compilation_stage == STAGE_ESCAPED_TO_MODULE;
  // Dropping the head keeps the loop below from writing into released memory.
  if (!routine_is_open) SYM_Clear_Local_Infos();
  for (sym_info* list : info_lists)
    for (sym_info* info = list; info; info = info->next) info->address_taken = false;
}
