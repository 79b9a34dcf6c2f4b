// `-o -` writes the preprocessed source, the assembly or the object to the standard output, as clang does, and leaves
// no file named "-".
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qx-clang -fsimdgen -E %s -o - | FileCheck %s --check-prefix=SOURCE
// RUN: qx-clang -fsimdgen -S %s -o - | FileCheck %s --check-prefix=ASSEMBLY
// RUN: qx-clang -fsimdgen -c %s -o - > object.o
// RUN: echo nop | qxas -o - | od -An -c -N4 | FileCheck %s --check-prefix=ELF
// RUN: not test -e -
// RUN: qx-clang -fsimdgen object.o -o program && qxsim program | FileCheck %s

// SOURCE: int main(void)
// ASSEMBLY: main:
// ELF: 177 E L F
// CHECK: written to the standard output

#include <stdio.h>

int main(void) {
  puts("written to the standard output");
  return 0;
}
