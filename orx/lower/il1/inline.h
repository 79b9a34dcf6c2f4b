// The expansions of builtins that take a sequence of operations. Those that are given only a call statement replace
// it, or leave it alone when their conditions do not hold.
#pragma once

#include <cstdint>

#include "const/dtype.h"

struct OPER;
struct STAT;
struct VALUE;
struct VAR;

void IL1_Inline_Intrinsic_Call(STAT* call);

void IL1_Inline_Memcpy(STAT* call);
void IL1_Inline_Memset(STAT* call);
void IL1_Inline_Bswap16(STAT* call);
void IL1_Inline_Fmod(STAT* call);
void IL1_Inline_Pow(STAT* call);

// These emit all but the last operation before the call, and return that one.
OPER* IL1_Inline_Trunc(VALUE* result, VALUE* x, STAT* call);
OPER* IL1_Inline_Floor(VALUE* result, VALUE* x, STAT* call);
OPER* IL1_Inline_Nint(VALUE* result, VALUE* x, STAT* call);

// Whether the value is a floating constant that is a natural number.
bool IL1_Pow_Exponent(VALUE* value, int64_t* n);

// The routine's template for unsigned integers that conflict with every other access.
VAR* IL1_Conflict_Template(DTYPE dtype);
void IL1_Forget_Conflict_Templates();

void IL1_Mark_Block_Copied(VAR* var);
