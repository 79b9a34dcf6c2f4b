// The two streams that the back end writes.
#pragma once

#include <cstdio>

// Diagnostics, traces and dumps: standard error unless a setting names a file.
inline FILE* info_output_file = stderr;

// The assembly output; null while none is open.
inline FILE* asm_output_file = nullptr;
