// What the parts of the C generator share.
#pragma once

#include <map>
#include <string>

#include "kit/il.h"

namespace kit {

// `type` wrapped around `name` ("int (*p)[4]"); an empty name gives the type's name alone.
std::string c_declarator(const a_type* type, const std::string& name);
std::string c_routine_declarator(const a_routine* routine, const std::string& name, bool with_parameter_names);
// The same without the qualifiers of the outermost type and of array elements: for a variable that is assigned.
std::string c_unqualified_declarator(const a_type* type, const std::string& name);
// The tag of a structure or union; an unnamed one gets a made-up tag, the same every time.
std::string c_record_tag(const a_type* type);
std::string c_output_routine_name(const a_routine* routine);
std::string c_label_name(const a_label* label);
// A member's name; an unnamed one that is not a bit field gets one, the same every time.
std::string c_field_name(const a_field* field);
// Starts a new output: made-up names are numbered afresh.
void c_forget_names();
// The names of the routine's locals, each its own.
std::map<const a_variable*, std::string>& c_local_names();
// While a routine's definition opens: the bound variables of its parameters' types, each with the text of the value
// it is set to.
std::map<const a_variable*, std::string>& c_parameter_bounds();
// The expression as c_output_expression would write it, on one line.
std::string c_expression_text(const an_expr_node* expression);
// `address`: the value's address, taken inside.
void c_write_statement_expression(const a_statement* statement, bool address);
// Escaped as in a string literal, without the quotes.
void c_output_escaped(const char* text);
// Stops the compilation: the file named for `what` could not be opened or written.
[[noreturn]] void fatal_file_error(const char* what, const char* name);

}  // namespace kit
