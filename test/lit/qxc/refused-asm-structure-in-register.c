// A structure given to a register constraint is refused under both code generators, rather than handed to one as a
// value that no register holds; in memory it is taken.
// RUN: %exits 1 qxc -O0 -DINPUT %s -o %t.s 2>&1 | FileCheck %s
// RUN: %exits 1 qxc -O2 -mbasic-cg -DOUTPUT %s -o %t.s 2>&1 | FileCheck %s
// RUN: qxc -O2 %s -o %t.s && qxas %t.s -o %t.o

// CHECK: Restriction: An asm operand in a register is not a number or an address.
struct small { int a; };
struct big { long a[100]; };

void in_memory(struct big* p) { __asm__("" : "+m"(*p)); }
#ifdef INPUT
void input(struct small* p) { __asm__("" ::"r"(*p)); }
#endif
#ifdef OUTPUT
struct small output(void) {
  struct small r;
  __asm__("" : "=r"(r));
  return r;
}
#endif
