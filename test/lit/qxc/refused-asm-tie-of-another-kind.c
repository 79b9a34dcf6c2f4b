// An input tied to an output of the other kind, a float to an integer or back, is refused: the two do not sit alike in
// a register, and the text would see another number. Ties of two integers of other widths are taken.
// RUN: %exits 1 qxc -O2 -DTO_INTEGER %s -o %t.s 2>&1 | FileCheck %s --check-prefix=REFUSED
// RUN: %exits 1 qxc -O0 -mbasic-cg -DTO_FLOAT %s -o %t.s 2>&1 | FileCheck %s --check-prefix=REFUSED
// RUN: qxc -O2 %s -o %t.s && qxas %t.s -o %t.o

// REFUSED: Restriction: An asm input tied to an output of another kind (a floating value and an integer) is not supported.
#if defined(TO_INTEGER)
typedef float from;
typedef unsigned to;
#elif defined(TO_FLOAT)
typedef unsigned from;
typedef float to;
#else
typedef short from;
typedef long to;
#endif

to tied(from value) {
  to result;
  __asm__("" : "=r"(result) : "0"(value));
  return result;
}
