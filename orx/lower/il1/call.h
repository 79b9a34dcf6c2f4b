// Calls that IL-1 code makes for itself. They are returned for the caller to place.
#pragma once

struct OPER;
struct VALUE;
struct VAR;

OPER* IL1_Gen_Alloca_Call(VALUE* dest, VALUE* size);
OPER* IL1_Gen_Memcpy_Call(VALUE* destination, VALUE* source, VALUE* size);
OPER* IL1_Gen_Memset_Call(VALUE* destination, VALUE* value, VALUE* size);
// The stack pointer, and its return to a value taken before: what a scope's allocations give back.
OPER* IL1_Gen_Stack_Save_Call(VALUE* dest);
OPER* IL1_Gen_Stack_Restore_Call(VALUE* saved);

// The hidden parameter that tells a routine how many arguments it was given. The producer sets it for a routine that
// has one, and IL1_Inline_Intrinsics forgets it.
inline VAR* il1_argument_count_var = nullptr;
