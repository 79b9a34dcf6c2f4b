// The link between a back-end symbol and the entity of the IL's producer that it stands for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "const/dtype.h"

struct RDECL;
struct VALUE;
struct VAR;
struct alias_group;

// A type, variable, field or routine of the producer. The back end only stores it and hands it back.
struct fe_entity;

enum sym_info_kind : uint8_t {
  SYM_TYPE_SCALAR,
  SYM_TYPE_ARRAY,
  SYM_TYPE_STRUCT,
  SYM_SCALAR,
  SYM_ARRAY,
  SYM_STRUCT,
  SYM_INTERNAL_SCALAR,
  SYM_INTERNAL_STRUCT,
  SYM_PARAMETER_STRUCT,
  SYM_FIELD,
  SYM_CONSTANT,
  SYM_ROUTINE,
  SYM_UNKNOWN,
};

struct sym_info {
  sym_info_kind kind;
  bool restricted;
  bool unnamed;  // lives in unnamed_value instead of memory
  bool address_taken;
  bool desc_addr;
  bool entity_hidden;
  bool file_scope;     // made at module level
  uint16_t intrinsic;  // of a routine
  sym_info* next;      // in the list of its level

  // A pointer and its pointee refer to each other.
  sym_info* pointer;
  sym_info* pointed_to;
  alias_group* aliases;

  fe_entity* entity;  // the type; of a variable, field or routine its type
  fe_entity* origin;  // the variable, parameter, field or routine itself
  VAR* var;
  RDECL* rdecl;  // of a routine, in place of var

  // The tree of the members.
  sym_info* first_member;
  sym_info* parent;
  sym_info* next_member;

  VALUE* size;       // of a type
  VAR* initializer;  // of a variable
  VAR* local_copy;   // of a record parameter
  VALUE* unnamed_value;

  bool is_type() const { return kind <= SYM_TYPE_STRUCT; }
  bool is_user_variable() const { return kind >= SYM_SCALAR && kind <= SYM_STRUCT; }
  bool is_internal_variable() const { return kind == SYM_INTERNAL_SCALAR || kind == SYM_INTERNAL_STRUCT; }
};

// Memory that goes with the current level.
void* IL1_Alloc(size_t size);

// A new record has all else zero, and is registered on the list of the current level.
sym_info* SYM_New_Info(sym_info_kind kind, fe_entity* entity);
sym_info* SYM_New_Internal_Scalar_Info(fe_entity* entity, VAR* var);
VAR* SYM_New_Constant_Info(VAR* var);
void SYM_Register_Info(sym_info* info);
void SYM_Clear_Global_Infos();
void SYM_Clear_Local_Infos();
sym_info* SYM_Global_Infos();  // the newest record of the module's list

void SYM_Link_Infos(VAR* pointer, VAR* pointee);

// How the producer maps its entities back to symbols.
struct sym_hook_table {
  VAR* (*type_of)(fe_entity* type);
  VAR* (*field_of)(fe_entity* field);
  VAR* (*symbol_of)(fe_entity* variable);
  fe_entity* (*entity_for)(DTYPE type);
  bool (*points_to_scalar)(fe_entity* variable);
};

void SYM_Set_Front_End_Hooks(const sym_hook_table& hooks);
VAR* SYM_Hook_Type_Of(fe_entity* type);
VAR* SYM_Hook_Field_Of(fe_entity* field);
VAR* SYM_Hook_Symbol_Of(fe_entity* variable);
fe_entity* SYM_Hook_Entity_For(DTYPE type);
bool SYM_Hook_Points_To_Scalar(fe_entity* variable);

// Questions about a symbol. Without a record the answer is null or false.
fe_entity* SYM_Front_End_Entity(const VAR* sym);
fe_entity* SYM_Front_End_Variable(const VAR* sym);  // of scalars only
fe_entity* SYM_Front_End_Field(const VAR* sym);
fe_entity* SYM_Pointee_Entity(const VAR* sym);
VAR* SYM_Type_Record(const VAR* sym);
VAR* SYM_Pointee_Symbol(const VAR* sym);
VAR* SYM_Base_Symbol(const VAR* sym);  // the pointer through which sym, or the record around it, is reached
bool SYM_Base_Is_Flagged(const VAR* sym);
VAR* SYM_Param_Copy_Var(const VAR* sym);
VALUE* SYM_Unnamed_Value(const VAR* sym);

// Questions about a variable and the records around or in it.
VAR* SYM_Outermost(VAR* sym);
bool SYM_Has_Dimensions(const VAR* var);
bool SYM_In_Union(const VAR* var);
bool SYM_Var_Is_Plain(const VAR* var);  // a scalar of 4 to 8 bytes, or a record without bit-fields and unions
// The member of `record` that corresponds to `sym`, a member of the record's type.
VAR* SYM_Find_Member(const VAR* record, const VAR* sym);

// Questions about a record.
VAR* SYM_Info_Symbol_Of(const sym_info* info);  // a routine's record is an error
VAR* SYM_Info_Var(const sym_info* info);        // of types, user variables and fields; else null
inline sym_info* SYM_Pointed_To_Info(const sym_info* info) { return info->pointed_to; }
inline alias_group* SYM_Alias_Group(const sym_info* info) { return info->aliases; }
inline void SYM_Set_Alias_Group(sym_info* info, alias_group* group) { info->aliases = group; }
sym_info* SYM_Member_Info(const sym_info* info);  // of records and fields; else null
void SYM_Set_Member_Info(sym_info* info, sym_info* member);

// A field has these attributes from its outermost record.
bool SYM_Info_Flag1(const sym_info* info);  // unnamed
bool SYM_Address_Taken(const sym_info* info);
void SYM_Set_Address_Taken(sym_info* info, bool taken);
void SYM_Clear_Address_Taken();

// The front end's packing calls these at its fixed places. The records take nothing from that front end there, so
// each only passes the non-fatal consistency check.
#define PACKING_NOTICE(entry) void entry();
#include "symtab/packing_notices.def"
#undef PACKING_NOTICE

// The notices before and after the packing of one symbol, whichever way it returns.
template <void (*Begin)(), void (*End)()>
struct packing_notices {
  packing_notices() { Begin(); }
  ~packing_notices() { End(); }
  packing_notices(const packing_notices&) = delete;
  packing_notices& operator=(const packing_notices&) = delete;
};

// Dumps to standard output: one record, and under -Zshow_sym_info those of the current level's symbols.
void SYM_Dump_Info(const sym_info* info);
void SYM_Show_Sym_Info();
