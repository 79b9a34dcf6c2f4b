// The constant with which a variable is initialised, for DW_AT_const_value, and the walk of the initialisation
// statements of a body: their expressions are walked so that what they refer to is described, and their aggregate
// constants are checked for the shape of their type.

#include "dwarf/collector.h"
#include "kit/operations.h"

namespace {

// One aggregate level being walked: its type and the element or field it stands at.
struct Designator {
  Designator* parent;
  Designator* child;
  kit::a_type* type;
  uint64_t index;
  kit::a_field* field;
};

struct init_state {
  bool announced = false;
  bool initializer_fetched = false;
};

void dump_var_for_init(const Designator* entry) {
  for (; entry; entry = entry->child)
    if (kit::skip_typedefs(entry->type)->kind == kit::tk_vector) dwarf_collector_failed(__LINE__, "dump_var_for_init");
}

const Designator* outermost(const Designator* entry) {
  while (entry && entry->parent) entry = entry->parent;
  return entry;
}

kit::a_constant* last_constant(kit::a_constant* aggregate) {
  kit::a_constant* last = aggregate->first_constant;
  while (last && last->next) last = last->next;
  return last;
}

void dump_initializer_part(kit::a_variable* variable, kit::a_type* declared, kit::a_constant* constant,
                           Designator* parent, init_state& state) {
  kit::a_type* type = kit::skip_typedefs(declared);
  const bool vector = type && type->kind == kit::tk_vector;
  const bool aggregate =
      !vector && (constant ? constant->kind == kit::ck_aggregate
                           : type && (type->kind == kit::tk_array || kit::is_class_struct_union_type(type)));
  const bool complex = type && type->kind == kit::tk_complex;
  // A complex value given as a pair is one scalar: its real and its imaginary part, nothing more.
  if (aggregate && complex &&
      !(constant->first_constant && constant->first_constant->next && !constant->first_constant->next->next))
    dwarf_collector_failed(__LINE__, "dump_initializer_part");
  if (!aggregate || complex) {
    if (!variable) dwarf_collector_failed(__LINE__, "dump_initializer_part");
    if (constant) dump_var_for_init(outermost(parent));
    return;
  }

  Designator entry{parent, nullptr, type, 0, nullptr};
  if (parent) parent->child = &entry;
  if (constant && !constant->type)
    dwarf_collector_failed(__LINE__, "dump_initializer_part: ck_aggregate with null type");
  kit::a_type* element = nullptr;
  if (type->kind == kit::tk_array) {
    element = type->type;
  } else if (kit::is_class_struct_union_type(type)) {
    entry.field = type->class_info ? type->class_info->field_list : nullptr;
    element = entry.field ? entry.field->type : nullptr;
  } else {
    dwarf_collector_failed(__LINE__, "dump_initializer_part: bad entity type");
  }
  kit::a_constant* sub = constant ? constant->first_constant : nullptr;
  if (!element) {
    if (sub) dwarf_collector_failed(__LINE__, "dump_initializer_part: constant, but no field");
    if (parent) parent->child = nullptr;
    return;
  }

  int visited = 0;
  do {
    if (sub && sub->kind == kit::ck_designator) {
      if (type->kind != kit::tk_union) dwarf_collector_failed(__LINE__, "designator was missed by lowering");
      entry.field = sub->field;
      sub = sub->first_constant;
      if (!sub || sub->kind == kit::ck_designator) dwarf_collector_failed(__LINE__, "dump_initializer_part");
    }
    if (kit::is_class_struct_union_type(type)) {
      if (!entry.field) dwarf_collector_failed(__LINE__, "dump_initializer_part: ran out of fields");
      element = entry.field->type;
    }
    if (type->kind == kit::tk_union && ++visited > 1)
      dwarf_collector_failed(__LINE__, "dump_initializer_part: > 1 constant for union");
    if (sub && sub->kind == kit::ck_init_repeat) {
      if (type->kind != kit::tk_array) dwarf_collector_failed(__LINE__, "dump_initializer_part");
      // A repeated constant stands for as many elements as it counts: each of them is visited in turn.
      for (uint64_t remaining = sub->count; remaining > 0; --remaining) {
        dump_initializer_part(variable, element, sub->first_constant, &entry, state);
        if (remaining > 1) ++entry.index;
      }
    } else {
      dump_initializer_part(variable, element, sub, &entry, state);
    }
    if (sub && !sub->next && constant && sub != last_constant(constant))
      dwarf_collector_failed(__LINE__, "dump_initializer_part: bad aggregate last_constant");
    sub = sub ? sub->next : nullptr;
    if (!sub) break;
    // The next constant belongs to the next element or field; a union holds one, which the next pass checks.
    if (type->kind == kit::tk_array || type->kind == kit::tk_vector)
      ++entry.index;
    else if (type->kind == kit::tk_struct)
      entry.field = entry.field ? entry.field->next : nullptr;
    else if (type->kind != kit::tk_union)
      dwarf_collector_failed(__LINE__, "dump_initializer_part: bad entity kind (2)");
  } while (sub);
  if (parent) parent->child = nullptr;
}

void dump_dynamic_init(kit::a_statement* statement, init_state& state) {
  kit::a_dynamic_init* init = statement->init;
  switch (init->kind) {
    case kit::dik_constant:
    case kit::dik_nonconstant_aggregate: {
      kit::a_constant* constant = init->constant;
      if (!constant) return;
      const bool vector = constant->kind == kit::ck_aggregate && constant->type &&
                          kit::skip_typedefs(constant->type)->kind == kit::tk_vector;
      if (vector)
        validate_type(constant->type);
      else if (constant->kind == kit::ck_aggregate || constant->kind == kit::ck_string)
        dump_initializer_part(init->variable, init->variable ? init->variable->type : constant->type, constant, nullptr,
                              state);
      return;
    }
    case kit::dik_expression:
      if (init->expression) dump_expr(init->expression, false);
      return;
    default: dwarf_collector_failed(__LINE__, "dump_dynamic_init: bad kind");
  }
}

}  // namespace

kit::a_constant* constant_initializer(kit::a_variable* variable, kit::an_init_kind* kind) {
  // In C only the statics of a routine have initialisers that a scope of the walk holds.
  if (kit::il_header().source_language == kit::sl_c && !variable->is_local_to_function) return nullptr;
  const kit::an_init_kind found = variable->init_kind;
  if (kind) *kind = found;
  if (found == kit::initk_static) {
    if (variable->storage_class == kit::sc_auto)
      dwarf_collector_failed(__LINE__, "constant_initializer: auto variable uses initk_static");
    return variable->initializer;
  }
  if (found == kit::initk_dynamic && variable->dynamic_init && variable->dynamic_init->kind == kit::dik_constant)
    return variable->dynamic_init->constant;
  return nullptr;
}

void dwarf_init_statement(kit::a_statement* statement) {
  kit::a_dynamic_init* init = statement->init;
  if (!init || init->kind == kit::dik_none) return;
  if (init->variable && constant_initializer(init->variable, nullptr)) return;
  init_state state;
  state.announced = true;
  if (init->variable) {
    const kit::a_storage_class storage = init->variable->storage_class;
    state.initializer_fetched =
        storage != kit::sc_static && storage != kit::sc_extern && storage != kit::sc_unspecified;
  }
  dump_dynamic_init(statement, state);
  state.announced = false;
}
