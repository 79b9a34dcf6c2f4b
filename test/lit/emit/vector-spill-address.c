// More live vectors than registers. Without the merging of a vector spill's address with its data, the address line
// is an operation of its own, written with the setting of the length before it. The lines and the answer stay.
// RUN: qx-clang -fsimdgen -O2 -w -msimdgen-options -qP3OPT_cycle=true -S %s -o %t.s
// RUN: FileCheck %s --check-prefix=MERGED --implicit-check-not='(,%%fp) # cycle' < %t.s
// RUN: qx-clang -fsimdgen -O2 -w -msimdgen-options -qP3OPT_cycle=true -msimdgen-options -qP3OPT_nomer_smvl_lvl=false \
// RUN:   -S %s -o %t-apart.s
// RUN: FileCheck %s --check-prefix=APART < %t-apart.s
// RUN: qx-clang -fsimdgen %t-apart.s -o %t && qxsim %t | FileCheck %s --check-prefix=ANSWER
// RUN: qx-clang -fsimdgen -O2 -w -msimdgen-options -qP3OPT_nomer_smvl_lvl=false \
// RUN:   -msimdgen-options -qP3OPT_remove_smvl=false %s -o %t && qxsim %t | FileCheck %s --check-prefix=ANSWER
#include <stdio.h>

#define TIMES8(X, n) X(n##0) X(n##1) X(n##2) X(n##3) X(n##4) X(n##5) X(n##6) X(n##7)
#define TIMES72(X) \
  TIMES8(X, 1) TIMES8(X, 2) TIMES8(X, 3) TIMES8(X, 4) TIMES8(X, 5) TIMES8(X, 6) TIMES8(X, 7) TIMES8(X, 8) TIMES8(X, 9)

enum { N = 300 };
long in[N], out[N];

// MERGED:      lvl %s13
// MERGED-NEXT: lea %s13,{{-[0-9]+}}(,%fp) # spill cycle:{{[0-9]+$}}
// MERGED-NEXT: vst %v{{[0-9]+}},8,%s13 # spill cycle:
// APART:       lea %s13,{{-[0-9]+}}(,%fp) # spill cycle:[[CYCLE:[0-9]+]]{{$}}
// APART-NEXT:  vst %v{{[0-9]+}},8,%s13 # spill cycle:[[CYCLE]]{{$}}
__attribute__((noinline)) void many(int n) {
  for (int i = 0; i < n; i++) {
    long sum = 0, mixed = 0;
#define FIRST(k) long v##k = in[i] * k; sum += v##k;
#define SECOND(k) mixed += v##k ^ sum;
    TIMES72(FIRST)
    TIMES72(SECOND)
    out[i] = mixed;
  }
}

// ANSWER: 11455394233936
int main(void) {
  for (int i = 0; i < N; i++) in[i] = i * 7 - 500;
  many(N);
  long total = 0;
  for (int i = 0; i < N; i++) total += out[i] * (i + 1);
  printf("%ld\n", total);
  return 0;
}
