// A switch on a 128-bit integer is refused, and the compilation ends with the message, even where a case does not fit
// in 64 bits.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not=error: --implicit-check-not=Assertion

int choose(__int128 value) {
// CHECK: refused-wide-switch.c:[[@LINE+1]]:11: error: a switch on a 128-bit integer is not supported
  switch (value) {
    case (__int128)1 << 64: return 1;
    case -1: return 2;
    default: return 0;
  }
}
