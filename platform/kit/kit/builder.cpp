/*
 * Builds pieces of the intermediate language directly: types, symbols, expressions and statements.
 * A call to routine() opens a function and makes its region and scope current; the expressions and
 * statements made next are allocated there, while variables, parameters and labels pick their
 * region from their scope. The finished statements are hung into body() with append. Lists are
 * threaded through the entries' own next links, so a node or statement can sit in one place only
 * and has to be made anew for a second use.
 */
#include "kit/builder.h"

#include <algorithm>
#include <cstring>

namespace kit::builder {
namespace {

// Makes `T` in `region` and leaves the current region as it was.
template <typename T>
T* new_in_region(int region) {
  const int saved = current_il_region();
  switch_il_region(region);
  T* entry = il_new<T>();
  switch_il_region(saved);
  return entry;
}

// Walks the links themselves and not the entries, so an empty list needs no special case. The
// entry's own next is left alone: it should be null, or what follows it comes along.
template <typename T>
void append_to(T*& list, T* entry) {
  T** end = &list;
  while (*end) end = &(*end)->next;
  *end = entry;
}

// Links from the back, so that each node is given its successor and the last one null. An earlier
// next is overwritten, which would tear a node out of another list. No nodes give a null list.
an_expr_node* chain(std::initializer_list<an_expr_node*> nodes) {
  an_expr_node* first = nullptr;
  for (auto node = std::rbegin(nodes); node != std::rend(nodes); ++node) {
    (*node)->next = first;
    first = *node;
  }
  return first;
}

template <typename T, typename Kind>
T* new_of_kind(Kind kind) {
  T* entry = il_new<T>();
  entry->kind = kind;
  return entry;
}

an_expr_node* leaf(an_expr_node_kind kind, a_type* type) {
  an_expr_node* node = new_of_kind<an_expr_node>(kind);
  node->type = type;
  return node;
}

// Takes null, so that callers can pass on a missing else branch or initialiser.
void adopt(a_statement* parent, a_statement* child) {
  if (child) child->parent = parent;
}

// What the three kinds of loop share: the condition is the statement's expression, and the body
// hangs under loop.
a_statement* loop_statement(a_statement_kind kind, an_expr_node* condition, a_statement* body) {
  a_statement* result = statement(kind, condition);
  result->loop.statement = body;
  adopt(result, body);
  return result;
}

}  // namespace

a_type* array_type(a_type* element, uint64_t count) {
  a_type* type = il_new<a_type>();
  type->kind = tk_array;
  type->type = element;
  type->array.number_of_elements = count;
  // Typedefs are looked through for the size, but the element type is kept as it was given. Ten
  // elements of 4 bytes make 40. The element's size must be final by now, since it is copied and
  // not looked up later.
  type->size = skip_typedefs(element)->size * count;
  type->alignment = skip_typedefs(element)->alignment;
  return type;
}

a_type* routine_type(a_type* return_type, std::initializer_list<a_type*> parameters, bool has_ellipsis) {
  a_type* type = il_new<a_type>();
  type->kind = tk_routine;
  type->routine = il_new<a_routine_type_supplement>();
  type->routine->return_type = return_type;
  type->routine->prototyped = true;
  type->routine->has_ellipsis = has_ellipsis;
  for (a_type* parameter : parameters) {
    a_param_type* param = il_new<a_param_type>();
    param->declared_type = parameter;
    // Keeps the order in which the parameters were given.
    append_to(type->routine->param_type_list, param);
  }
  return type;
}

// Lays the members out in order, each at the next multiple of its alignment. Members of 1, 4 and 1
// bytes, aligned to their size, get offsets 0, 4 and 8; the end at 9 is rounded up to a size of
// 12, so that the elements of an array stay aligned. No members give size 0 and alignment 1.
a_type* struct_type(const char* name, std::initializer_list<std::pair<const char*, a_type*>> members) {
  a_type* type = il_new<a_type>();
  type->kind = tk_struct;
  type->name = il_string(name);
  type->class_info = il_new<a_class_type_supplement>();
  type->class_info->is_complete = true;
  type->alignment = 1;
  uint64_t offset = 0;
  for (const auto& [member_name, member_type] : members) {
    const a_type* skipped = skip_typedefs(member_type);
    // At least 1, because the rounding below divides by it.
    const uint32_t alignment = std::max<uint32_t>(skipped->alignment, 1);
    a_field* field = il_new<a_field>();
    field->name = il_string(member_name);
    field->type = member_type;
    field->offset = (offset + alignment - 1) / alignment * alignment;
    offset = field->offset + skipped->size;
    type->alignment = std::max(type->alignment, alignment);
    append_to(type->class_info->field_list, field);
  }
  type->size = (offset + type->alignment - 1) / type->alignment * type->alignment;
  return type;
}

// A typedef is a reference to the type with a name and no qualifiers.
a_type* typedef_type(const char* name, a_type* type) {
  a_type* typeref = qualified_type(type, 0);
  typeref->name = il_string(name);
  return typeref;
}

a_type* qualified_type(a_type* type, int qualifiers) {
  a_type* typeref = il_new<a_type>();
  typeref->kind = tk_typeref;
  typeref->type = type;
  typeref->qualifiers = uint8_t(qualifiers);
  // Copied when the reference is made, so the type has to be laid out before it is qualified or
  // named.
  typeref->size = skip_typedefs(type)->size;
  typeref->alignment = skip_typedefs(type)->alignment;
  return typeref;
}

// Starts from an empty struct for its class information, size 0 and alignment 1. The members
// overlap, so the size is that of the largest, rounded up to the strictest alignment: 9 bytes
// beside a member aligned to 4 make 12.
a_type* union_type(const char* name, std::initializer_list<std::pair<const char*, a_type*>> members) {
  a_type* type = struct_type(name, {});
  type->kind = tk_union;
  for (const auto& [member_name, member_type] : members) {
    const a_type* skipped = skip_typedefs(member_type);
    a_field* field = il_new<a_field>();
    field->name = il_string(member_name);
    field->type = member_type;
    type->size = std::max(type->size, skipped->size);
    type->alignment = std::max(type->alignment, std::max<uint32_t>(skipped->alignment, 1));
    append_to(type->class_info->field_list, field);
  }
  type->size = (type->size + type->alignment - 1) / type->alignment * type->alignment;
  return type;
}

a_type* enum_type(const char* name, std::initializer_list<std::pair<const char*, int64_t>> enumerators) {
  // Begins as a copy of int, which supplies the size, alignment and integer kind.
  a_type* type = il_new<a_type>();
  *type = *integer_type_of_kind(ik_int);
  type->name = name ? il_string(name) : nullptr;
  // The copy would otherwise still point to whatever follows int in its list.
  type->next = nullptr;
  type->integer.is_enum = true;
  type->integer.enum_info = il_new<an_enum_supplement>();
  for (const auto& [enumerator_name, value] : enumerators) {
    a_constant* constant = il_new<a_constant>();
    constant->kind = ck_integer;
    constant->name = il_string(enumerator_name);
    constant->type = type;
    // Negative values are kept in two's complement, so -1 is stored with its 64 bits set.
    constant->integer.value = uint64_t(value);
    append_to(type->integer.enum_info->constant_list, constant);
  }
  return type;
}

// Null if no member has the name; unnamed members are passed over and not searched inside. The
// type must be a struct or union once typedefs are skipped, as its class_info is read unchecked.
a_field* field_named(a_type* record, const char* name) {
  for (a_field* field = skip_typedefs(record)->class_info->field_list; field; field = field->next)
    if (field->name && std::strcmp(field->name, name) == 0) return field;
  return nullptr;
}

a_variable* variable(a_scope* scope, const char* name, a_type* type, a_storage_class storage) {
  // A scope's number is also the region for its entries. A scope with number 0 has none of its own
  // and uses the file's.
  auto* variable = new_in_region<a_variable>(scope->number ? scope->number : file_scope_region);
  variable->name = il_string(name);
  variable->type = type;
  variable->storage_class = storage;
  variable->parent_scope = scope;
  variable->is_local_to_function = scope->kind != sck_file;
  variable->name_linkage = scope->kind == sck_file && storage != sc_static ? nlk_external : nlk_none;
  append_to(scope->variables, variable);
  return variable;
}

// Adds a function to the file scope and opens it for building. The function's region and scope are
// still current on return, so its body should be finished before the next call: nodes made after
// that would land in the other function's region.
a_routine* routine(const char* name, a_type* type) {
  an_il_header& header = il_header();
  a_scope* file_scope = header.primary_scope;
  auto* routine = new_in_region<a_routine>(file_scope_region);
  routine->name = il_string(name);
  routine->type = type;
  routine->defined = routine->needed = true;
  routine->name_linkage = nlk_external;
  routine->parent_scope = file_scope;
  append_to(file_scope->routines, routine);
  // The unit's list of every routine is threaded through the same link as the scope's: they are one list here.
  if (!header.routines) header.routines = file_scope->routines;

  // The routine and its scope belong to the file's region, as the file's lists point to them.
  auto* scope = new_in_region<a_scope>(file_scope_region);
  scope->kind = sck_function;
  scope->parent = file_scope;
  scope->routine = routine;
  append_to(file_scope->nested_scopes, scope);
  routine->assoc_scope = scope;
  // From here on, new entries go to the function's own region, starting with the body block below.
  switch_il_region(new_il_region(scope));
  set_current_scope(scope);
  set_current_routine_scope(scope);

  a_statement* body = statement(stmk_block);
  body->block.assoc_scope = scope;
  scope->assoc_block = body;
  return routine;
}

// Goes into the routine's parameter list and not among the scope's variables. The order of the
// calls is the order of the parameters, and should follow that of the routine's type.
a_variable* parameter(a_routine* routine, const char* name, a_type* type) {
  a_scope* scope = routine->assoc_scope;
  auto* parameter = new_in_region<a_variable>(scope->number);
  parameter->name = il_string(name);
  parameter->type = type;
  parameter->is_parameter = true;
  parameter->parent_scope = scope;
  append_to(routine->parameters, parameter);
  return parameter;
}

a_scope* scope(a_scope_kind kind, a_scope* parent) {
  auto* scope = il_new<a_scope>();
  scope->kind = kind;
  scope->parent = parent;
  // Inherits the parent's number, so the variables of an inner block share the region of the
  // function around it.
  scope->number = parent->number;
  append_to(parent->nested_scopes, scope);
  return scope;
}

a_namespace* nspace(const char* name, a_scope* parent) {
  auto* nspace = il_new<a_namespace>();
  nspace->name = il_string(name);
  nspace->parent_scope = parent;
  // Also enters the scope among the parent's nested scopes; the next line completes the link in
  // the other direction.
  nspace->assoc_scope = scope(sck_namespace, parent);
  nspace->assoc_scope->assoc_namespace = nspace;
  append_to(parent->namespaces, nspace);
  return nspace;
}

// The outermost block, which routine() has made; statements are added to it with append.
a_statement* body(a_routine* routine) { return routine->assoc_scope->assoc_block; }

// Makes the label without placing it, so that a goto can name it before label_statement puts it
// into the code.
a_label* label(a_routine* routine, const char* name) {
  a_scope* scope = routine->assoc_scope;
  auto* label = new_in_region<a_label>(scope->number);
  label->name = il_string(name);
  label->parent_scope = scope;
  append_to(scope->labels, label);
  return label;
}

// Every call makes a new constant and a new node, so the result can be put straight into an
// operand list.
an_expr_node* integer(a_type* type, int64_t value) {
  a_constant* constant = il_new<a_constant>();
  constant->kind = ck_integer;
  constant->type = type;
  constant->integer.value = uint64_t(value);
  an_expr_node* node = leaf(enk_constant, type);
  node->constant = constant;
  return node;
}

// A variable names a place in memory, so the node can be assigned to; those for routines and
// fields are not marked that way.
an_expr_node* use(a_variable* variable) {
  an_expr_node* node = leaf(enk_variable, variable->type);
  node->variable = variable;
  node->is_lvalue = true;
  return node;
}

an_expr_node* use(a_routine* routine) {
  an_expr_node* node = leaf(enk_routine, routine->type);
  node->routine = routine;
  return node;
}

an_expr_node* use(a_field* field) {
  an_expr_node* node = leaf(enk_field, field->type);
  node->field = field;
  return node;
}

// The operands are chained in the order given, and type_kind is taken from the first with typedefs
// skipped. Without operands, or when the first has no type, it is left unset.
an_expr_node* operation(an_expr_operator_kind kind, a_type* type, std::initializer_list<an_expr_node*> operands) {
  an_expr_node* node = il_new<an_expr_node>();
  node->kind = enk_operation;
  node->type = type;
  node->operation.kind = kind;
  node->operation.operands = chain(operands);
  if (node->operation.operands && node->operation.operands->type)
    node->operation.type_kind = skip_typedefs(node->operation.operands->type)->kind;
  // These yield a place and not a value, so their result can stand on the left of an assignment.
  node->is_lvalue =
      kind == eok_indirect || kind == eok_subscript || kind == eok_dot_field || kind == eok_points_to_field;
  return node;
}

// The result has the type of the target, and the value is not converted to it.
an_expr_node* assign(an_expr_node* target, an_expr_node* value) {
  return operation(eok_assign, target->type, {target, value});
}

an_expr_node* call(a_routine* routine, std::initializer_list<an_expr_node*> arguments) {
  // The callee is the first operand and the arguments follow it in the same list: f(a, b) becomes
  // f, a, b. The routine's type is read through typedefs to find what the call returns.
  an_expr_node* node = operation(eok_call, skip_typedefs(routine->type)->routine->return_type, {use(routine)});
  node->operation.operands->next = chain(arguments);
  return node;
}

a_statement* statement(a_statement_kind kind, an_expr_node* expr) {
  a_statement* statement = new_of_kind<a_statement>(kind);
  statement->expr = expr;
  return statement;
}

a_statement* expr_statement(an_expr_node* expr) { return statement(stmk_expr, expr); }

a_statement* block(std::initializer_list<a_statement*> statements, a_scope* scope) {
  a_statement* result = statement(stmk_block);
  result->block.assoc_scope = scope;
  for (a_statement* inner : statements) append(result, inner);
  return result;
}

// Adds at the end and sets the parent, which linking a statement into the list by hand would leave
// out.
void append(a_statement* block, a_statement* statement) {
  append_to(block->block.statements, statement);
  adopt(block, statement);
}

// The else branch may be null.
a_statement* if_statement(an_expr_node* condition, a_statement* then_statement, a_statement* else_statement) {
  a_statement* result = statement(stmk_if, condition);
  result->if_stmt.then_statement = then_statement;
  result->if_stmt.else_statement = else_statement;
  adopt(result, then_statement);
  adopt(result, else_statement);
  return result;
}

a_statement* while_statement(an_expr_node* condition, a_statement* body) {
  return loop_statement(stmk_while, condition, body);
}

// The body comes first here, as it does in the source, but second in loop_statement.
a_statement* do_while_statement(a_statement* body, an_expr_node* condition) {
  return loop_statement(stmk_end_test_while, condition, body);
}

a_statement* for_statement(a_statement* init, an_expr_node* condition, an_expr_node* increment, a_statement* body) {
  a_statement* result = loop_statement(stmk_for, condition, body);
  result->loop.init = init;
  result->loop.increment = increment;
  // The initialiser is a statement and needs a parent like the body; the increment is a plain
  // expression and has none.
  adopt(result, init);
  return result;
}

a_statement* return_statement(an_expr_node* value) { return statement(stmk_return, value); }

a_statement* goto_statement(a_label* target) {
  a_statement* result = statement(stmk_goto);
  result->label = target;
  return result;
}

a_statement* label_statement(a_label* target) {
  a_statement* result = statement(stmk_label);
  result->label = target;
  // Links the label back to its place, so a goto made earlier leads there through the shared
  // label. Placing a label twice would leave it pointing to the second statement.
  target->statement = result;
  return result;
}

}  // namespace kit::builder
