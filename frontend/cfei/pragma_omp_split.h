// OpenMP directives follow their loop when a `for` statement whose initialisation declares variables is wrapped in a
// block that holds the declarations: a loop directive moves to the new inner `for`, and a combined parallel loop
// directive is split into its `parallel` part, which stays on the block, and its loop part, which goes to the loop.
#pragma once

#include "kit/il.h"

// The loop part or the parallel part of a combined parallel loop directive, made new (kind pk_omp, bound to nothing,
// in no list); the given entry becomes the other part, the parallel one when `given_is_parallel`. Null, and nothing
// changed, for any other directive.
kit::a_pragma* separate_combined_pragma(kit::a_pragma* pragma, bool given_is_parallel);

// Gives a `for` statement that declares its variables the directives written before it. `statement` is either
// - a `for` statement whose `loop.init` declares variables: it becomes a block that holds the initialisation and,
//   after it, a new `for` statement with the loop's condition, increment, body and directive record, and the block
//   gets a directive record of its own; or
// - the block that the parser has already made around such a loop, holding the loop's declarations and the loop (the
//   first `for` among its statements), with the directives bound to the block.
// Either way the directives bound to the block that govern the loop move to the loop, and combined parallel loop
// directives are split between the two. Nothing happens to a `for` statement that declares nothing.
// The C form keeps the entry of a split directive that was written as the loop part, in the order of the source; the
// C++ form keeps it on the block as the parallel part and pushes the loop's entries at the head of the loop's list.
void lower_c99_for_statement(kit::a_statement* statement);
void lower_for_statement(kit::a_statement* statement);
