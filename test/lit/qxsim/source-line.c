// A fault names the source line when the program has a line table.
// RUN: qxc -g -O0 %s -o %t.s && qx-clang -fsimdgen %t.s -o %t
// RUN: %exits 139 qxsim %t 2>&1 | FileCheck %s
// RUN: qxc -O0 %s -o %t-bare.s && qx-clang -fsimdgen %t-bare.s -o %t-bare
// RUN: %exits 139 qxsim %t-bare 2>&1 | FileCheck %s --check-prefix=BARE
// Through qx-clang the object has a line table under -traceback; -g does not reach simdgen.
// RUN: qx-clang -fsimdgen -O2 -traceback %s -o %t-traceback
// RUN: %exits 139 qxsim --strict %t-traceback 2>&1 | FileCheck %s
// RUN: qx-clang -fsimdgen -O2 -g %s -o %t-g
// RUN: %exits 139 qxsim --strict %t-g 2>&1 | FileCheck %s --check-prefix=BARE

// CHECK: qxsim: error: cannot write 4 bytes at 0x10 (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}}, {{.*}}source-line.c:[[@LINE+5]])
// BARE:  qxsim: error: cannot write 4 bytes at 0x10 (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})

int main(void) {
  volatile int *wild = (int *)16;
  *wild = 1;
  return 0;
}
