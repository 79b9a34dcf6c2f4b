// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s --implicit-check-not=cycle: --implicit-check-not=fxhf_p3 < %t.s
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_inline=true -msimdgen-options -qP3OPT_cycle=true -S %s -o %t.s
// RUN: FileCheck %s --check-prefix=INLINE --implicit-check-not=bsic < %t.s
// RUN: FileCheck %s --check-prefix=LOG --strict-whitespace < %t.s
// RUN: qx-clang -c %t.s -o %t.o
// Without fast math the library's own logarithm is called, never the inline one.
// RUN: qx-clang -fsimdgen -O2 -fno-fast-math -msimdgen-options -qP3OPT_inline=true -S %s -o %t.exact.s
// RUN: FileCheck %s --check-prefix=EXACT < %t.exact.s

int counter;

// A leaf without a frame saves little and checks nothing. Its section comes before its alignment. An index of 0
// is left out of an address.
// CHECK:      .section .text.apart
// CHECK-NEXT: .balign 16
// CHECK:      leaf:
// CHECK-NOT:  {{%got|%sl}}
// CHECK:      # End of prologue codes
// CHECK:      ldl.sx %s0,0(,%s{{[0-9]+}}) # counter{{$}}
// INLINE:     ldl.sx %s0,0(,%s{{[0-9]+}}) # counter cycle:{{[0-9]+$}}
__attribute__((section(".text.apart"))) int leaf(void) { return counter; }

// CHECK:      .text{{$}}
// CHECK:      both:
// CHECK:      st %got,0x18(,%sp)
// CHECK:      brge.l.t %sp,%sl,
// CHECK:      __fast_sqrt@CALL_LO
// INLINE:     br.l .L.1.0__fast_sqrt
// INLINE:     .int 0x3fe61c0a
// INLINE:     br.l .L.1.1__fast_log
// INLINE:     b.l.t (,%lr)
// The logarithm stores nothing below its frame, and one of its products is written with blanks.
// LOG:        {{^}}	lea	%s39,0-16{{$}}
// LOG-NEXT:   {{^}}	ble.d	%s0,
// LOG:        {{^}}	fmul.d   %s0,%s0,%s22{{$}}
// INLINE-NEXT: # inline sqrt
// EXACT-LABEL: both:
// EXACT-NOT:   .L.1.{{[0-9]+}}__fast
// EXACT:       bsic %lr,(,%s12) # log
double both(double x) { return __builtin_log(__builtin_sqrt(x) + 1); }

// A constant that is loaded whole tells no cycle.
// INLINE-LABEL: big:
// INLINE:       lea %s{{[0-9]+}},100000{{$}}
long big(long x) { return x * 100000; }
