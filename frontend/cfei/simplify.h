// Rewrites of the front end's IL, in place, before it becomes IL-1.
#pragma once

#include "kit/il.h"

// (p + a) + b as p + (a + b), the inner sum in signed 64 bits; a pointer written second is put first. Returns `e`.
kit::an_expr_node* simplify_padd_expression(kit::an_expr_node* e);
// lo < x && x < hi of an unsigned x, in any of its < and <= forms, as ((x - lo') & MAX) <= hi' - lo'. The walk that
// calls it ignores the answer.
int simplify_in_range_expression(kit::an_expr_node* e, void* walk_data);

// Over the bodies of all routines: the pointer additions, and indirections through them that become subscripts.
void CFEI_Walk_Routine_Scopes();
// Over the bodies of all routines: the range tests.
void CFEI_Walk_Range_Tests();
