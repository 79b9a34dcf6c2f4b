// A frame is its locals rounded up to 16 bytes; a routine that calls also keeps the saved registers, the reserved and
// preserved ones rounded up to an even number, 8 bytes each, and 16 bytes of linkage: 176 bytes with 4 and 16 of them.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s && FileCheck %s --check-prefixes=CHECK,SIXTEEN < %t.s
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.17.s -msimdgen-options -qGLOB_preserved_scalar_regs=17
// RUN: FileCheck %s --check-prefixes=CHECK,SEVENTEEN < %t.17.s

// CHECK: .set .L.1.2auto_size, 0xffffffffffffffe0 # 32 Bytes
// CHECK-NEXT: .size leaf,
int leaf(int i) {
  volatile char a[20];
  a[i] = 1;
  return a[0];
}

// SIXTEEN: .set .L.2.2auto_size, 0xffffffffffffff50 # 176 Bytes
// SEVENTEEN: .set .L.2.2auto_size, 0xffffffffffffff40 # 192 Bytes
void g(void);
void caller(void) { g(); }

// CHECK: .set .L.3.2auto_size, 0x0 # 0 Bytes
int empty(void) { return 0; }
