// The directives of a loop, as the dumps show them.
#pragma once

#include <string>

#include "directive/loop_directives.h"

// Appends only under DGOPT_show_directive.
void format_loop_directives(std::string& text, const loop_directive_set* set);
// The same into a bounded buffer: returns the new end, or `limit` when the buffer filled up.
char* format_loop_directives(char* end, char* limit, const loop_directive_set* set);
// One line to the information stream, whatever that setting.
void dump_loop_directives(const loop_directive_set* set);

// For loops without a set of their own; null until the producer has installed one.
inline loop_directive_set* get_default_loop_directives() { return get_current_directive(); }
