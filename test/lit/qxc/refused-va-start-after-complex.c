// The parts of a complex parameter arrive in slots of their own, and the parameter lives apart from them: qxc refuses
// to start a list of variable arguments after one rather than start it in the wrong place, naming the source.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s
#include <stdarg.h>

long after(double _Complex z, ...) {
  va_list list;
  va_start(list, z);
  long first = va_arg(list, long);
  va_end(list);
  return first + (long)__real__ z;
}

// CHECK: refused-va-start-after-complex.c: qxc: Restriction: Not supported yet: va_start after a complex parameter.
