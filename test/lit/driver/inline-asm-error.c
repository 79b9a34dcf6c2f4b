// An error that the assembler finds in an asm statement names the source file and the statement's line, not the
// temporary assembly file, which is gone by then; an assembly file of the user's own keeps its name and line.
// RUN: rm -rf %t && mkdir %t && cd %t && cp %s t.c
// RUN: %exits 1 qx-clang -fsimdgen -O2 -c t.c -o t.o 2>&1 | FileCheck %s --check-prefix=SOURCE
// RUN: %exits 1 qx-clang -fsimdgen -O0 -c t.c -o t.o 2>&1 | FileCheck %s --check-prefix=SOURCE
// SOURCE: t.c:[[#@LINE+10]]: error: unknown instruction 'bogus_instruction'
// SOURCE: t.c:[[#@LINE+10]]: error: unknown instruction 'other_bogus'
// SOURCE-NOT: error: unknown
// SOURCE: qx-clang: error: assembler command failed
// RUN: qx-clang -fsimdgen -O2 -S t.c -o kept.s && %exits 1 qx-clang -c kept.s -o t.o 2>&1 | FileCheck %s --check-prefix=OWN
// OWN: kept.s:{{[0-9]+}}: error: unknown instruction 'bogus_instruction'

int main(void) {
  int x = 1;
  __asm__ volatile("nop");
  __asm__ volatile("bogus_instruction %0" : : "r"(x));
  __asm__ volatile("nop\n\tother_bogus");
  return 0;
}
