// The routine attributes that reach the assembly: an alignment written in bytes, and a GNU noreturn that the parser
// keeps on the routine's type, after whose call nothing of the caller follows.
// RUN: qxc -O2 %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t && qxsim --strict %t

// CHECK-LABEL: # ============ Begin  aligned_entry
// CHECK:       .balign 64
// CHECK-NEXT:  # line
// CHECK-NEXT:  .globl aligned_entry
__attribute__((aligned(64))) int aligned_entry(int x) { return x + 1; }

__attribute__((noreturn)) void stop(int code);

// CHECK-LABEL: # ============ Begin  check
// CHECK:       bsic %lr,(,%s12) # stop
// CHECK-NEXT:  .L_{{[0-9]+}}.EoE:
int check(int x) {
  if (x != 3) stop(x);
  return 0;
}

void stop(int code) {
  extern void exit(int);
  exit(code);
}

int main(void) { return check(aligned_entry(2)); }
