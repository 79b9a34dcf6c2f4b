// A routine that passes its unnamed arguments on finds them past one slot for each argument that it was called with:
// qxc refuses a long double or complex argument, which takes two, rather than pass the wrong slots on.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s
int printf(const char* format, ...);

static int say(const char* format, ...) { return printf(format, __builtin_va_arg_pack()); }

int main(void) { return say("%Lg\n", 1.5L) < 0; }

// CHECK: qxc: Restriction: Not supported yet: a long double or complex argument of a routine that forwards its variable arguments.
