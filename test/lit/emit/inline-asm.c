// In the scheduled code the operands of an asm statement go in one number after the other, a tied one as the one it
// is tied to, and then "%%" becomes "%" unless a digit follows; no cycle is noted, even under the setting. The text
// stands after a tab and is followed by a tab, which the next line starts with; the direct generator writes it
// between marker lines.
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_cycle=true -S %s -o %t.s
// RUN: FileCheck %s --check-prefix=SCHEDULED --implicit-check-not=APP < %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t && qxsim --strict %t | FileCheck %s --check-prefix=ANSWER
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -mbasic-cg -S %s -o %t-direct.s
// RUN: FileCheck %s --check-prefix=DIRECT < %t-direct.s
// RUN: qx-clang -fsimdgen %t-direct.s -o %t-direct && qxsim --strict %t-direct | FileCheck %s --check-prefix=ANSWER
#include <stdio.h>

// SCHEDULED-LABEL: tied:
// SCHEDULED:       {{^}}	adds.l [[R:%s[0-9]+]],[[R]],%s{{[0-9]+}} # %x %%9{{$}}
// SCHEDULED-NEXT:  {{^}}		{{[^	]}}
// DIRECT-LABEL:    tied:
// DIRECT:          #APP
// DIRECT-NEXT:     adds.l
// DIRECT-NEXT:     #NO_APP
__attribute__((noinline)) long tied(long a, long b) {
  __asm__("adds.l %0,%0,%2 # %%%%x %%9" : "=r"(a) : "0"(a), "r"(b));
  return a;
}

// SCHEDULED-LABEL: immediate:
// SCHEDULED:       adds.l [[R:%s[0-9]+]],5,[[R]]{{$}}
__attribute__((noinline)) long immediate(long a) {
  __asm__("adds.l %0,%1,%0" : "+r"(a) : "i"(5));
  return a;
}

// SCHEDULED-LABEL: main:
// SCHEDULED:       {{^}}	nop{{$}}
// SCHEDULED-NEXT:  {{^}}	{{[^	]}}
// SCHEDULED:       {{^}}	nop # first{{$}}
// SCHEDULED-NEXT:  {{^}}nop # second{{$}}
// SCHEDULED-NEXT:  {{^}}	{{[^	]}}
// DIRECT-LABEL:    main:
// DIRECT:          # APP
// DIRECT-NEXT:     nop
// DIRECT-NEXT:     # NO_APP
// ANSWER: 14 12
int main(void) {
  __asm__ volatile("nop");
  __asm__ volatile("nop # first\nnop # second");
  printf("%ld %ld\n", tied(10, 4), immediate(7));
  return 0;
}
