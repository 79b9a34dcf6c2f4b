// The front end's lowering of C++ initialisation: a constructor initialisation of an object becomes its constructor
// call, and an object that needs destruction gets its destructor call, each at a place in the lowered code. An
// optional component may be told of both; the program hooks in here.
#pragma once

#include "kit/il.h"

namespace kit {

// Where lowered code goes: the link that receives the next statement. The statement that was there follows it.
using an_insertion_location = a_statement**;

struct an_init_lowering_hook_table {
  // Before the constructor call of a single object goes in; `variable` is null for an object without a name.
  void (*dynamic_init)(an_insertion_location location, a_variable* variable);
  // Before the destructor call goes in; `variable` is null when the destruction belongs to no variable.
  void (*destructor_dynamic_init)(an_insertion_location location, a_variable* variable);
};
an_init_lowering_hook_table& init_lowering_hooks();

// Puts the constructor call of a dik_constructor initialisation (its expression) at `location` as an expression
// statement and answers that statement; other kinds are not this routine's and answer null. The initialisation must
// belong to `variable` when there is one.
a_statement* lower_dynamic_init(a_dynamic_init* init, a_variable* variable, an_insertion_location location);
// Puts the destructor call of `variable` (null for an object without a name) at `location`, the same way.
a_statement* lower_destructor_dynamic_init(a_dynamic_init* init, a_variable* variable, an_expr_node* destructor_call,
                                           an_insertion_location location);

}  // namespace kit
