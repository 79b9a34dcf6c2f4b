// A file outside the folder of the compilation is named by its whole path, in the messages and in the line table, and
// once: clang names it relative to the start that the two paths share.
// RUN: rm -rf %t && mkdir -p %t/sources %t/work && cp %s %t/sources/kernel.c
// RUN: cd %t/work && qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %t/sources/kernel.c -o %t/kernel.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=MESSAGE -DDIR=%t
// RUN: FileCheck %s --check-prefix=FILES -DDIR=%t --implicit-check-not=".file 2" < %t/kernel.s

// MESSAGE: simdgen: vec( 101): [[DIR]]/sources/kernel.c, line [[@LINE+3]]: Vectorized loop.
// FILES: .file 1 "[[DIR]]/sources/kernel.c"
void scale(double* restrict a, const double* restrict b, int n) {
  for (int i = 0; i < n; i++) a[i] = b[i] * 2.0;
}
