// The constant with which a variable is initialised, for DW_AT_const_value, and the walk of the initialisation
// statements of a body: their expressions are walked so that what they refer to is described, and their aggregate
// constants are checked for the shape of their type.

#include "dwarf/collector.h"
#include "kit/operations.h"

namespace {

// One aggregate level being walked: its type and the element or field it stands at. A repeated constant that does
// not fill the element it stands for runs on into the next elements of the levels below, which count it down.
struct Designator {
  Designator* parent;
  Designator* child;
  kit::a_type* type;
  uint64_t index;
  kit::a_field* field;
  uint64_t* repeat_count;
};

struct init_state {
  bool announced = false;
  bool initializer_fetched = false;
};

bool is_aggregate_type(const kit::a_type* type) {
  return type && (type->kind == kit::tk_array || kit::is_class_struct_union_type(type));
}

kit::a_field* first_field(const kit::a_type* type) { return type->class_info ? type->class_info->field_list : nullptr; }

// The elements or fields that an aggregate constant lists, a repeated one counted as often as it stands.
uint64_t listed_elements(const kit::a_constant* aggregate) {
  uint64_t listed = 0;
  for (const kit::a_constant* part = aggregate->first_constant; part; part = part->next)
    listed += part->kind == kit::ck_init_repeat ? part->count : 1;
  return listed;
}

// The front end leaves out the zero elements at the end of an aggregate constant: one that lists fewer elements or
// fields than its type has is partial, and only code that zeroes the variable first can give its value.
bool is_partial_aggregate(const kit::a_constant* constant) {
  if (!constant || constant->kind != kit::ck_aggregate || !constant->type) return false;
  const kit::a_type* type = kit::skip_typedefs(constant->type);
  if (type->kind == kit::tk_array) return listed_elements(constant) < type->array.number_of_elements;
  if (type->kind != kit::tk_struct && type->kind != kit::tk_class) return false;
  uint64_t fields = 0;
  for (const kit::a_field* field = first_field(type); field; field = field->next) ++fields;
  return listed_elements(constant) < fields;
}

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
  const bool aggregate = !vector && (constant ? constant->kind == kit::ck_aggregate : is_aggregate_type(type));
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

  Designator entry{parent, nullptr, type, 0, nullptr, nullptr};
  if (parent) parent->child = &entry;
  if (is_partial_aggregate(constant) && !state.initializer_fetched)
    dwarf_collector_failed(__LINE__, "dump_initializer_part: can't generate code for partial aggregate");
  if (constant && !constant->type)
    dwarf_collector_failed(__LINE__, "dump_initializer_part: ck_aggregate with null type");
  kit::a_type* element = nullptr;
  uint64_t element_count = 0;
  kit::a_constant* sub = constant ? constant->first_constant : nullptr;
  if (type->kind == kit::tk_array) {
    element = type->type;
    element_count = type->array.number_of_elements;
    if (parent && parent->repeat_count) {
      entry.repeat_count = parent->repeat_count;
      if (!constant || !constant->type || kit::skip_typedefs(constant->type)->kind != kit::tk_array) sub = constant;
    }
  } else if (kit::is_class_struct_union_type(type)) {
    entry.field = first_field(type);
    element = entry.field ? entry.field->type : nullptr;
  } else {
    dwarf_collector_failed(__LINE__, "dump_initializer_part: bad entity type");
  }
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
    if (sub && sub->kind == kit::ck_init_repeat && sub != constant) {
      if (type->kind != kit::tk_array) dwarf_collector_failed(__LINE__, "dump_initializer_part");
      kit::a_constant* repeated = sub->first_constant;
      // A repeated constant that fills its element stands for as many elements as it counts. One that does not
      // (a scalar repeated over the rows of a matrix) runs on through the elements of the array below, which count
      // it down; only an array below can do that, so any other element is visited as often as the count says.
      const kit::a_type* plain_element = kit::skip_typedefs(element);
      if (!constant_fully_initializes_type(repeated, element) && plain_element &&
          plain_element->kind == kit::tk_array) {
        uint64_t shared = sub->count;
        entry.repeat_count = &shared;
        while (shared > 0) {
          const uint64_t before = shared;
          dump_initializer_part(variable, element, repeated, &entry, state);
          if (shared == before) --shared;  // an element that takes none of the count still stands for one
          if (shared > 0) ++entry.index;
        }
        entry.repeat_count = nullptr;
      } else {
        for (uint64_t remaining = sub->count; remaining > 0; --remaining) {
          dump_initializer_part(variable, element, repeated, &entry, state);
          if (remaining > 1) ++entry.index;
        }
      }
    } else {
      dump_initializer_part(variable, element, sub, &entry, state);
    }
    if (sub && sub != constant && !sub->next && constant && sub != last_constant(constant))
      dwarf_collector_failed(__LINE__, "dump_initializer_part: bad aggregate last_constant");
    if (type->kind == kit::tk_array && entry.repeat_count) {
      const kit::a_type* plain_element = kit::skip_typedefs(element);
      if (!plain_element || plain_element->kind != kit::tk_array) --*entry.repeat_count;
      if (element_count > 0) --element_count;
      if (*entry.repeat_count == 0 || element_count == 0) sub = sub && sub != constant ? sub->next : nullptr;
    } else {
      sub = sub ? sub->next : nullptr;
    }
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

bool constant_fully_initializes_type(const kit::a_constant* constant, const kit::a_type* declared) {
  const kit::a_type* type = kit::skip_typedefs(declared);
  if (!constant || !type) return false;
  if (constant->kind == kit::ck_string)
    return type->kind != kit::tk_array || constant->string.length >= type->array.number_of_elements;
  if (!is_aggregate_type(type)) return constant->kind != kit::ck_aggregate && constant->kind != kit::ck_init_repeat;
  if (constant->kind != kit::ck_aggregate) return false;
  const kit::a_constant* part = constant->first_constant;
  if (type->kind == kit::tk_array) {
    if (listed_elements(constant) < type->array.number_of_elements) return false;
    for (; part; part = part->next) {
      const kit::a_constant* element = part->kind == kit::ck_init_repeat ? part->first_constant : part;
      if (!constant_fully_initializes_type(element, type->type)) return false;
    }
    return true;
  }
  if (type->kind == kit::tk_union) {
    // One member, which has to cover the whole union.
    const kit::a_field* field = first_field(type);
    if (part && part->kind == kit::ck_designator) {
      field = part->field;
      part = part->first_constant;
    }
    return field && part && field->type && kit::skip_typedefs(field->type)->size == type->size &&
           constant_fully_initializes_type(part, field->type);
  }
  for (const kit::a_field* field = first_field(type); field; field = field->next, part = part->next)
    if (!part || !constant_fully_initializes_type(part, field->type)) return false;
  return true;
}

bool local_static_variable_inits(const kit::a_scope* scope) {
  if (!scope) return false;
  for (const kit::a_variable* variable = scope->variables; variable; variable = variable->next)
    if (variable->is_local_to_function && variable->storage_class == kit::sc_static &&
        variable->init_kind == kit::initk_static && variable->initializer)
      return true;
  return false;
}

bool follows_an_exec_statement(const kit::a_dynamic_init* init) {
  const kit::a_scope* scope = init->variable ? init->variable->parent_scope : nullptr;
  const kit::a_statement* block = scope ? scope->assoc_block : nullptr;
  if (!block || block->kind != kit::stmk_block) return false;
  for (const kit::a_statement* statement = block->block.statements; statement; statement = statement->next) {
    if (statement->kind == kit::stmk_init && statement->init == init) return false;
    if (statement->kind != kit::stmk_init && statement->kind != kit::stmk_decl) return true;
  }
  return false;
}

kit::a_constant* constant_initializer(kit::a_variable* variable, kit::an_init_kind* kind) {
  // The variable's initialiser is its own whichever block the walk stands in; whether a C unit's constants count at
  // all is asked of the scope the walk stands in, not of the nested block.
  if (kit::il_header().source_language == kit::sl_c && !local_static_variable_inits(dwarf_current_fe_scope()))
    return nullptr;
  const kit::an_init_kind found = variable->init_kind;
  if (kind) *kind = found;
  if (found == kit::initk_static) {
    if (variable->storage_class == kit::sc_auto)
      dwarf_collector_failed(__LINE__, "constant_initializer: auto variable uses initk_static");
    return variable->initializer;
  }
  const kit::a_dynamic_init* init = variable->dynamic_init;
  if (found == kit::initk_dynamic && init && init->kind == kit::dik_constant && !follows_an_exec_statement(init))
    return init->constant;
  return nullptr;
}

kit::a_constant* constant_initializer(kit::a_variable* variable) { return constant_initializer(variable, nullptr); }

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
