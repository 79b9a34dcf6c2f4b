// Expressions written in pragmas: the arguments of `#pragma _ORX` directives and the items and operands of OpenMP
// clauses, scanned from the tokens of the pragma being rescanned into the front end's expression nodes.
#pragma once

#include <cstdint>

#include "kit/il.h"

// The expression that starts at the current token, up to the first token that cannot continue it (a "," outside
// parentheses among them). Scanning errors are reported; the result is then a node of kind enk_error.
kit::an_expr_node* scan_expression_in_pragma();

// While array sections are accepted, base[lower : length : stride] is a subscript whose index is a tree of
// eok_array_section: lower (length, stride).
bool array_sections_accepted();
void accept_array_sections(bool accepted);

// A constant node of an integer type, the value cut to the type.
kit::an_expr_node* make_integer_constant_expression(uint64_t value, kit::a_type* type,
                                                    kit::a_source_position position = {});
// Nodes as the scanner makes them: operands converted to the usual arithmetic type, integer constants folded.
kit::an_expr_node* make_binary_expression(kit::an_expr_operator_kind op, kit::an_expr_node* left,
                                          kit::an_expr_node* right);
kit::an_expr_node* make_conversion(kit::an_expr_node* operand, kit::a_type* type);
kit::an_expr_node* make_question_expression(kit::an_expr_node* condition, kit::an_expr_node* first,
                                            kit::an_expr_node* second);
kit::an_expr_node* make_variable_expression(kit::a_variable* variable, kit::a_source_position position = {});
// A copy of an expression tree, for a second use of it.
kit::an_expr_node* copy_expression(const kit::an_expr_node* expression);

// The value of a constant node of integral type, sign-extended by its type.
bool integer_constant_value(const kit::an_expr_node* node, uint64_t* value);
