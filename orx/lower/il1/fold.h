// Constant folding and algebraic identities on IL-1 operations of two operands.
#pragma once

struct OPER;

// A new assignment or negation that computes what `op` does, or null.
OPER* IL1_Fold(const OPER* op);
