// __builtin_va_arg_pack passes a routine's unnamed arguments on, in the slots after the arguments of the call that it
// ends: anywhere else, or in a routine that has no unnamed arguments, qxc refuses it.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s
int printf(const char* format, ...);

// CHECK: refused-argument-packs.c:[[@LINE+1]]:55: error: the variable arguments of a routine that has none are passed on
int fixed(const char* format) { return printf(format, __builtin_va_arg_pack()); }

// CHECK: refused-argument-packs.c:[[@LINE+1]]:60: error: '__builtin_va_arg_pack' stands anywhere but as the last argument of a call
int early(const char* format, ...) { return printf(format, __builtin_va_arg_pack(), 1); }
