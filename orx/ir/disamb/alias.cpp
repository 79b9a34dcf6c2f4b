#include "disamb/alias.h"

#include <iterator>
#include <string_view>

#include "const/const.h"
#include "disamb/alias_group.h"
#include "il/fe_hooks.h"
#include "oper/oper.h"
#include "option/settings.h"
#include "symtab/var.h"
#include "util/streams.h"

namespace {

// The property words and bits of the groups that the rules tell apart.
constexpr int GROUP_FLAG_WORD = 1, ADDRESS_FLAG_WORD = 2;
constexpr int GATHER_OR_SCATTER_BIT = 27;                     // of the group flag word
constexpr int BASE_OPERAND_BIT = 26, FIELD_REFERENCE_BIT = 31;  // of the address flag word

bool has_property(const OPER* op, int word, int bit) { return OPER_property_word(op->group(), word) >> bit & 1; }

// The name of the rule that decided, and its answer.
struct Verdict {
  const char* reason;
  DIS_ANSWER answer;
};

DIS_ANSWER DIS_Alias_Trace(const char* reason, const char* name_a, const char* name_b, DIS_ANSWER answer) {
  static constexpr const char* answers[] = {"no conflict      ", "possible conflict", "definite conflict"};
  require(size_t(answer) < std::size(answers));
  if (P2OPT_dis_show_alias_result)
    fprintf(info_output_file, "%s : %-11s : %s - %s\n", answers[answer], reason, name_a, name_b);
  return answer;
}

DIS_ANSWER trace(Verdict verdict, const VAR* a, const VAR* b) {
  return DIS_Alias_Trace(verdict.reason, a->name.c_str(), b->name.c_str(), verdict.answer);
}

const alias_group* group_of(const VAR* var) { return var->info ? SYM_Alias_Group(var->info) : nullptr; }

fe_entity* element_type(fe_entity* type) {
  type = FEHOOK_Skip_Type_References(type);
  return FEHOOK_Is_Array_Type(type) ? FEHOOK_Skip_Type_References(FEHOOK_Underlying_Array_Element_Type(type)) : type;
}

fe_entity* innermost_pointee(fe_entity* type) {
  while (FEHOOK_Is_Pointer_Type(type)) type = element_type(FEHOOK_Type_Pointed_To(type));
  return type;
}

// A pointer to characters may point at its own bytes.
bool points_to(const VAR* pointer, const VAR* pointee) {
  if (DTYPE_Width(pointee->dtype) == 8) return false;
  return pointer->pointer && pointee->pointed_to_by && SYM_Pointee_Symbol(pointer) == pointee;
}

// The parts of a complex number alias as the whole does.
const VAR* whole_of(const VAR* var) { return var->parent && var->parent->is_complex ? var->parent : var; }

bool is_restricted(const VAR* var) { return var->restricted || VAR_Outermost(var)->restricted; }
bool is_work_area(const VAR* var) { return std::string_view(var->name).substr(0, 2) == "W."; }
bool is_named_variable(const VAR* var) { return !SYM_Info_Flag1_Of(var) && !is_work_area(var); }

// The rules that look at the operations and their packets; no reason if none applies.
Verdict by_storage(const OPER* op_a, const OPER* op_b) {
  const VAR *a = op_a->var(), *b = op_b->var();
  auto may_be_reordered = [](const OPER* op) {
    return has_property(op, GROUP_FLAG_WORD, GATHER_OR_SCATTER_BIT) && !op->no_reorder();
  };
  auto unless_apart = [&](DIS_ANSWER answer) {
    return DIS_Same_Address_Disjoint(op_a, op_b) ? DIS_NO_CONFLICT : answer;
  };

  if (P2OPT_dis_alias_always_possible_conflict) return {"Always", DIS_POSSIBLE_CONFLICT};
  if (P2OPT_dis_alias_force_noconflict) return {"Force", DIS_NO_CONFLICT};
  if (a->definite_conflict || b->definite_conflict) return {"Definite conflict", DIS_DEFINITE_CONFLICT};
  if (may_be_reordered(op_a) && may_be_reordered(op_b)) return {"Gather reorder", DIS_NO_CONFLICT};
  if (a->pack && b->pack && a->pack->parg_block && b->pack->parg_block)
    return {"Argument", unless_apart(DIS_DEFINITE_CONFLICT)};
  if (a->pack == b->pack) return {"Unique pack", unless_apart(DIS_POSSIBLE_CONFLICT)};
  return {nullptr, DIS_POSSIBLE_CONFLICT};
}

Verdict by_symbols(const VAR* a, const VAR* b, bool same_base) {
  const bool unknown_alias = a->has_unknown_alias || b->has_unknown_alias;

  // A pointer's own storage is not what it points to. This is no field-and-record test: a field lies inside its
  // record, and the two always conflict.
  if (points_to(a, b) || points_to(b, a)) return {"Pointed-to-by", DIS_NO_CONFLICT};
  if ((a->is_vla && b->is_vla_base) || (b->is_vla && a->is_vla_base)) return {"VLA base", DIS_NO_CONFLICT};
  if (same_base && unknown_alias) return {"Same base", DIS_POSSIBLE_CONFLICT};
  if (ALIAS_Same_Group(a, b) == DIS_DEFINITE_CONFLICT) return {"Alias Group", DIS_DEFINITE_CONFLICT};
  if (P2OPT_dis_strict_aliasing && !ALIAS_Types_May_Alias(a, b)) return {"Strict Aliasing", DIS_NO_CONFLICT};
  if (PHASE2_in_vectorizer && !P2OPT_dis_argument_alias) {
    if (ALIAS_Symbol_Base(a) && SYM_Info_Flag1_Of(b)) return {"Argument#1", DIS_NO_CONFLICT};
    if (SYM_Info_Flag1_Of(a) && ALIAS_Symbol_Base(b)) return {"Argument#2", DIS_NO_CONFLICT};
  }
  if (PHASE2_in_vectorizer && !P2OPT_dis_named_alias && is_named_variable(a) && is_named_variable(b))
    return {"Vector", DIS_NO_CONFLICT};
  if (unknown_alias) return {"Unknown Alias", DIS_POSSIBLE_CONFLICT};
  if (is_restricted(a) || is_restricted(b)) return {"Restrict", DIS_NO_CONFLICT};
  return {"Final", DIS_POSSIBLE_CONFLICT};
}

// The groups whose field reference takes part in the same-address test, as their property word says; the field
// reference of the others does not bound the memory that they reach.
bool compares_field_reference(const OPER* op) { return has_property(op, ADDRESS_FLAG_WORD, FIELD_REFERENCE_BIT); }

bool addresses_through_base(const OPER* op) { return has_property(op, ADDRESS_FLAG_WORD, BASE_OPERAND_BIT); }

}  // namespace

DIS_ANSWER DIS_Alias_Conflict(const OPER* a, const OPER* b) {
  if (Verdict verdict = by_storage(a, b); verdict.reason) return trace(verdict, a->var(), b->var());
  const VAR *whole_a = whole_of(a->var()), *whole_b = whole_of(b->var());
  const bool same_base = addresses_through_base(a) && addresses_through_base(b) && a->base() == b->base();
  return trace(by_symbols(whole_a, whole_b, same_base), whole_a, whole_b);
}

bool DIS_Same_Address_Disjoint(const OPER* a, const OPER* b) {
  if (a->value_in(SLOT_base) != b->value_in(SLOT_base)) return false;

  const VALUE *offset_a = a->value_in(SLOT_offset), *offset_b = b->value_in(SLOT_offset);
  if (offset_a != offset_b && !(offset_a && offset_b && CONST_Equal(offset_a, offset_b) == 1)) return false;

  // Displacements that are no temps are the offsets of the fields, which are compared below.
  const VALUE *place_a = a->value_in(SLOT_array_displacement), *place_b = b->value_in(SLOT_array_displacement);
  // Without them, equal offsets mean one address: a constant may have moved there from the base of either.
  if (offset_a && !place_a) return false;
  if (place_a != place_b &&
      !(place_a && place_b && place_a->VALUE_type == place_b->VALUE_type && !VALUE_Is_Temp(place_a)))
    return false;

  for (const OPER* op : {a, b})
    if (!compares_field_reference(op) || !op->has(SLOT_derivation) || !op->derivation()) return false;
  return DIS_Fields_Disjoint(a->var()->pack, b->var()->pack, a->var(), b->var(), DIS_Access_Size(a),
                             DIS_Access_Size(b));
}

int ALIAS_Group_Id(const VAR* var) { return group_of(var) ? group_of(var)->id : ALIAS_NO_GROUP; }

DIS_ANSWER ALIAS_Same_Group(const VAR* a, const VAR* b) {
  if (PHASE2_in_phase3) return DIS_DEFINITE_CONFLICT;
  if (a->has_unknown_alias || b->has_unknown_alias) return DIS_POSSIBLE_CONFLICT;
  for (; a && b && a->info && b->info; a = a->parent, b = b->parent) {
    if (!group_of(a) || !group_of(b)) continue;
    const bool shared = group_of(a) == group_of(b) && !(a->restricted && b->restricted);
    return shared ? DIS_DEFINITE_CONFLICT : DIS_POSSIBLE_CONFLICT;
  }
  return DIS_POSSIBLE_CONFLICT;
}

bool ALIAS_Types_May_Alias(const VAR* var_a, const VAR* var_b) {
  fe_entity *a = SYM_Front_End_Entity(var_a), *b = SYM_Front_End_Entity(var_b);
  if (!a || !b || var_a->may_alias || var_b->may_alias) return true;
  a = element_type(a);
  b = element_type(b);
  // Characters may be the bytes of anything, of a pointer too.
  if (FEHOOK_Is_Character_Type(a) || FEHOOK_Is_Character_Type(b)) return true;
  if (FEHOOK_Is_Pointer_Type(a) != FEHOOK_Is_Pointer_Type(b)) return false;

  a = innermost_pointee(a);
  b = innermost_pointee(b);
  if (FEHOOK_Is_Character_Type(a) || FEHOOK_Is_Character_Type(b)) return true;
  if (FEHOOK_Is_Integer_Type(a) && FEHOOK_Is_Integer_Type(b) && FEHOOK_Integral_Types_Same_Except_Signedness(a, b))
    return true;
  return FEHOOK_Same_Type(a, b);
}

bool ALIAS_Is_Parent_Field(const VAR* a, const VAR* b) {
  auto is_field_of = [](const VAR* field, const VAR* record) {
    return field->info && record->info && field->info->kind == SYM_FIELD && field->info->parent == record->info;
  };
  return is_field_of(a, b) || is_field_of(b, a);
}

fe_entity* ALIAS_Symbol_Base(const VAR* var) {
  if (!var->info) return nullptr;
  const bool is_pointee = var->info->kind == SYM_TYPE_SCALAR || var->info->kind == SYM_TYPE_STRUCT;
  const VAR* base = is_pointee ? SYM_Base_Symbol(var) : var;
  return base ? SYM_Front_End_Variable(base) : nullptr;
}

bool SYM_Info_Flag1_Of(const VAR* var) { return var->info && SYM_Info_Flag1(var->info); }
