// IL made by hand, for tests of the code that reads it: types, variables, routines with their scopes, expressions
// and statements, linked as the parser links them. Call begin_translation_unit() first. Nothing is checked.
#pragma once

#include <initializer_list>
#include <utility>

#include "kit/operations.h"

namespace kit::builder {

// Types. A struct's members are laid out in order, each at its alignment.
a_type* array_type(a_type* element, uint64_t count);
a_type* routine_type(a_type* return_type, std::initializer_list<a_type*> parameters, bool has_ellipsis = false);
a_type* struct_type(const char* name, std::initializer_list<std::pair<const char*, a_type*>> members);
a_type* typedef_type(const char* name, a_type* type);
a_type* qualified_type(a_type* type, int qualifiers);  // tq_*
a_field* field_named(a_type* record, const char* name);
// A union of the members, each at offset 0; an enumeration of int with its enumerators in order.
a_type* union_type(const char* name, std::initializer_list<std::pair<const char*, a_type*>> members);
a_type* enum_type(const char* name, std::initializer_list<std::pair<const char*, int64_t>> enumerators);

// Entities. A variable joins the scope's list, in the scope's region.
a_variable* variable(a_scope* scope, const char* name, a_type* type, a_storage_class storage = sc_unspecified);
// A defined routine of the file scope with its function scope, a new region and an empty body block. The routine's
// region, scope and routine scope are current afterwards.
a_routine* routine(const char* name, a_type* type);
a_variable* parameter(a_routine* routine, const char* name, a_type* type);
a_statement* body(a_routine* routine);
a_label* label(a_routine* routine, const char* name);
// A scope of the kind inside `parent`, without entities; C++: a namespace of `parent` with its own scope.
a_scope* scope(a_scope_kind kind, a_scope* parent);
a_namespace* nspace(const char* name, a_scope* parent);

// Expressions. Variable, field, indirection and subscript nodes are lvalues.
an_expr_node* integer(a_type* type, int64_t value);
an_expr_node* use(a_variable* variable);
an_expr_node* use(a_routine* routine);
an_expr_node* use(a_field* field);
an_expr_node* operation(an_expr_operator_kind kind, a_type* type, std::initializer_list<an_expr_node*> operands);
an_expr_node* assign(an_expr_node* target, an_expr_node* value);
an_expr_node* call(a_routine* routine, std::initializer_list<an_expr_node*> arguments);

// Statements. Each sets the parent of the statements it contains.
a_statement* statement(a_statement_kind kind, an_expr_node* expr = nullptr);
a_statement* expr_statement(an_expr_node* expr);
a_statement* block(std::initializer_list<a_statement*> statements, a_scope* scope = nullptr);
void append(a_statement* block, a_statement* statement);
a_statement* if_statement(an_expr_node* condition, a_statement* then_statement, a_statement* else_statement = nullptr);
a_statement* while_statement(an_expr_node* condition, a_statement* body);
a_statement* do_while_statement(a_statement* body, an_expr_node* condition);
a_statement* for_statement(a_statement* init, an_expr_node* condition, an_expr_node* increment, a_statement* body);
a_statement* return_statement(an_expr_node* value = nullptr);
a_statement* goto_statement(a_label* target);
a_statement* label_statement(a_label* target);

}  // namespace kit::builder
