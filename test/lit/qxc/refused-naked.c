// A naked function's body expects to run without the entry and exit code that qxc gives every routine: qxc refuses
// it, as qx-clang does, rather than wrap an assembly body that returns by itself.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s

// CHECK: refused-naked.c:[[@LINE+1]]:39: error: a naked function is not supported
__attribute__((naked, noinline)) long twice(long a) { __asm__("adds.l %s0,%s0,%s0\n\tb.l (,%lr)"); }

int main(void) { return (int)twice(2) - 4; }
