// OpenMP directives follow their loop when a `for` statement whose initialisation declares variables is wrapped in a
// block that holds the declarations: a loop directive moves to the new inner `for`, and a combined parallel loop
// directive is split into its `parallel` part, which stays on the block, and its loop part, which goes to the loop.
#pragma once

#include "kit/il.h"

// The loop part or the parallel part of a combined parallel loop directive, made new (kind pk_omp, bound to nothing,
// in no list); the given entry becomes the other part, the parallel one when `given_is_parallel`. Null, and nothing
// changed, for any other directive.
kit::a_pragma* separate_combined_pragma(kit::a_pragma* pragma, bool given_is_parallel);

// A `for` statement whose `loop.init` declares variables becomes a block that holds the initialisation and, after
// it, a new `for` statement with the loop's condition, increment, body and directive record; the block gets a
// directive record of its own. Nothing happens to any other statement. The C form keeps the entry of a split
// directive that was written as the loop part, in the order of the source; the C++ form keeps it on the block as the
// parallel part and pushes the loop's entries at the head of the loop's list.
void lower_c99_for_statement(kit::a_statement* statement);
void lower_for_statement(kit::a_statement* statement);
