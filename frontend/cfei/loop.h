// What the front end's IL tells of a for loop's induction: its constant trip count, which decides complete
// unrolling, and the rewrite of a 32-bit unsigned index compared with a 64-bit limit.
#pragma once

#include <cstdint>

#include "kit/il.h"

// Zero when the loop is not a for loop with a body, or its count is not a constant.
uint64_t compute_constant_trip_count(kit::a_statement* statement);
void recover_unroll_completely(kit::a_statement* statement);

// For iv + c, c + iv and iv - c, the constant c; null otherwise.
kit::an_expr_node* get_increment_const(kit::an_expr_node* operation);

// Gives each for loop whose unsigned int index is compared with a 64-bit limit a 32-bit limit variable.
void normalize_unsigned_loop_limits_in_all_routines();
// new = the limit in the index's range, as the statement before `loop`; the loop moves to a statement after it.
kit::a_statement* make_statement_to_assign_new_limit(kit::an_expr_node* comparison, kit::an_expr_node* limit,
                                                     kit::a_variable* new_limit, kit::a_statement* loop);
