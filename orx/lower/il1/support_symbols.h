// The symbols that lowering makes for itself, whichever producer made the IL.
#pragma once

#include <cstdint>
#include <string_view>

struct VAR;

// A read-only array at module level that holds the text and a terminating zero.
VAR* IL1_Pack_String_Literal(std::string_view text);
// The next number for a packet named ".LP.__string.N".
int64_t IL1_Next_String_Number();
// Numbers start again from 0 in each module.
void IL1_Reset_String_Numbers();

// The routine's parameter area of `words` 8-byte words, named for the routine, or with names that the producer gives.
VAR* IL1_Pack_Parameter_Area(int64_t words);
VAR* IL1_Pack_Named_Parameter_Area(int64_t words, const char* pack_name, const char* var_name);

enum F128_HALF : int { F128_UPPER, F128_LOWER };

// One 64-bit half of a 128-bit floating variable, or with no variable a half that stands alone. It has no packet.
VAR* IL1_Pack_F128_Half(const VAR* var, F128_HALF half);
