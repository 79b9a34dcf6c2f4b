// A long double in memory lies as in its slot, its first register's word at +8: a load or a store writes that word
// first. More live long doubles than registers. The scheduled generator spills a pair as two words, the first register at
// +8 with the index 0 of the second written out; the direct generator leaves that index out. With the setting, only
// the narrowing of a quad to a float or a double adds the quad to zero first.
// RUN: qx-clang -fsimdgen -O2 -w -S %s -o %t.s
// RUN: FileCheck %s --check-prefix=SCHEDULED --implicit-check-not='{{fadd.q.*,0,%s}}' < %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t && qxsim --strict %t | FileCheck %s --check-prefix=ANSWER
// RUN: qx-clang -fsimdgen -O2 -w -msimdgen-options -mbasic-cg -S %s -o %t-direct.s
// RUN: FileCheck %s --check-prefix=DIRECT < %t-direct.s
// RUN: qx-clang -fsimdgen -O2 -w -msimdgen-options -qP3OPT_insert_fadd_before_convert=true -S %s -o %t-fadd.s
// RUN: FileCheck %s --check-prefix=FADD < %t-fadd.s
// RUN: qx-clang -fsimdgen %t-fadd.s -o %t-fadd && qxsim --strict %t-fadd | FileCheck %s --check-prefix=ANSWER
#include <stdio.h>

long double in[40];

// SCHEDULED:      st [[FIRST:%s[0-9]+]],[[SLOT:-[0-9]+]](8,%fp) # spill{{$}}
// SCHEDULED-NEXT: st %s{{[0-9]+}},[[SLOT]](0,%fp) # spill{{$}}
// SCHEDULED:      ld %s{{[0-9]+}},[[SLOT2:-[0-9]+]](8,%fp) # restore{{$}}
// SCHEDULED:      ld %s{{[0-9]+}},[[SLOT2]](0,%fp) # restore{{$}}
// DIRECT:         st %s{{[0-9]+}},[[SLOT:-[0-9]+]](8,%fp) # spill{{$}}
// DIRECT-NEXT:    st %s{{[0-9]+}},[[SLOT]](,%fp) # spill{{$}}
__attribute__((noinline)) long double many(int n) {
  long double s = 0;
  for (int i = 0; i < n; i++) {
#define L(k) long double v##k = in[k] * i;
#define S(k) s += v##k * v##k;
#define EACH(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) \
  X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25)
    EACH(L)
    s += v0 + v1;
    EACH(S)
  }
  return s;
}

// FADD-LABEL: narrow:
// FADD:       fadd.q [[Q:%s[0-9]+]],0,[[Q]]
// FADD-NEXT:  cvt.d.q %s0,[[Q]]
// FADD-LABEL: narrowf:
// FADD:       fadd.q [[Q:%s[0-9]+]],0,[[Q]]
// FADD-NEXT:  cvt.s.q %s0,[[Q]]
// FADD-LABEL: widen:
// FADD-NOT:   fadd.q
// FADD:       cvt.q.d
__attribute__((noinline)) double narrow(long double x) { return (double)x; }
__attribute__((noinline)) float narrowf(long double x) { return (float)x; }
__attribute__((noinline)) long double widen(double x) { return x; }

// SCHEDULED-LABEL: copy:
// SCHEDULED:       ld [[HIGH:%s[0-9]+]],8(,%s1)
// SCHEDULED-NEXT:  ld [[LOW:%s[0-9]+]],0(,%s1)
// SCHEDULED-NEXT:  st [[HIGH]],8(,%s0)
// SCHEDULED-NEXT:  st [[LOW]],0(,%s0)
__attribute__((noinline)) void copy(long double *to, const long double *from) { *to = *from; }

// ANSWER: 31014 2.5 1.25 0.75 -2.25
int main(void) {
  for (int k = 0; k < 40; k++) in[k] = k + 1;
  long double moved, kept = -2.25L;
  copy(&moved, &kept);
  printf("%.6Lg %g %g %Lg %Lg\n", many(3), narrow(2.5L), narrowf(1.25L), widen(0.75), moved);
  return 0;
}
