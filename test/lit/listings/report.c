// The listing that the -report options ask for, on the road through LLVM IR.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: env __ORX_COMPILER_OPTIONS__="-O2 -x" qx-clang -fsimdgen -O2 -S %s -o t.s -msimdgen-options -report-all \
// RUN:   -msimdgen-options -no-report-format -msimdgen-options -listing-file-name -msimdgen-options all.L 2>&1 \
// RUN:   | FileCheck %s --check-prefix=STREAM
// RUN: FileCheck %s < all.L
// RUN: FileCheck %s --check-prefix=ONCE < all.L

// Without a -report option no listing is written; one that asks for a section names the file after the input.
// RUN: mkdir none && cd none && qx-clang -fsimdgen -O2 -S %s -o t.s && ls | FileCheck %s --check-prefix=NONE
// RUN: qx-clang -fsimdgen -O2 -S -emit-llvm %s -o report.ll && simdgen -O2 -report-cg report.ll -o t.s
// RUN: ls | FileCheck %s --check-prefix=NAMED
// RUN: FileCheck %s --check-prefix=CG < report.L
// NONE-NOT: .L{{$}}
// NONE:     t.s
// NAMED: report.L
// CG-NOT: LIST
// CG: CODE GENERATION LIST
// CG-NOT: DIAGNOSTIC LIST

// The FORMAT LIST shows the routine's lines from its source file, each with its marks.
// RUN: simdgen -O2 -report-format -listing-file-name format.L report.ll -o t.s
// RUN: FileCheck %s --check-prefix=FORMAT < format.L
// FORMAT:      FUNCTION NAME: scale
// FORMAT-NEXT: FORMAT LIST
// FORMAT:      {{^}}    [[#@LINE+48]]:            void scale(long n) {
// FORMAT-NEXT: {{^}}    [[#@LINE+48]]: V            for (long i = 0; i < n; i++) a[i] = 2 * b[i];
// FORMAT-NEXT: {{^}}    [[#@LINE+48]]:            }
// FORMAT:      V - Vectorized
// FORMAT:      FUNCTION NAME: total

// qxc writes the same sections, with the rows of the C compiler among the options.
// RUN: qxc -O2 %s -o t.s -report-vector -report-option -listing-file-name qxc.L && FileCheck %s --check-prefix=QXC < qxc.L
// QXC:      Language Options :
// QXC-NEXT:   -fallow-keyword-macros
// QXC:      FUNCTION NAME: scale
// QXC-NEXT: VECTORIZATION LIST
// QXC:        <Vectorized loop.>

// The diagnostics still go to the information stream.
// STREAM: vec( 101): {{.*}}report.c, line [[@LINE+34]]: Vectorized loop.

// CHECK:      ORX C/C++ Compiler (3.2.1) for QX
// CHECK:      COMPILER OPTIONS : -O2 -x
// CHECK:      Optimization Options :
// CHECK-NEXT:   -On                                      : 2
// CHECK:        -report-vector                           : enable
// CHECK:      FUNCTION NAME: scale
// CHECK-NEXT: DIAGNOSTIC LIST
// CHECK:      [[@LINE+25]]: vec( 101): Vectorized loop.
// CHECK-NOT:  FORMAT LIST
// CHECK:      FUNCTION NAME: scale
// CHECK-NEXT: VECTORIZATION LIST
// CHECK:        LOOP BEGIN: (report.c:[[@LINE+21]])
// CHECK-NEXT:     <Vectorized loop.>
// CHECK:        LOOP END
// CHECK:      FUNCTION NAME: scale
// CHECK-NEXT: CODE GENERATION LIST
// CHECK:          Vector registers         : {{ *[1-9]}}
// CHECK:      FUNCTION NAME: total
// CHECK-NEXT: DIAGNOSTIC LIST
// CHECK:      [[@LINE+15]]: vec( 126): Idiom detected.: Sum
// CHECK:      FUNCTION NAME: total
// CHECK-NEXT: VECTORIZATION LIST
// A place on the routine's last line, where code without a place of its own goes, shows no number.
// CHECK:        LOOP BEGIN: (report.c:){{$}}
// CHECK:      FUNCTION NAME: total
// CHECK-NEXT: CODE GENERATION LIST

// The options are listed once in a compilation.
// ONCE-COUNT-1: Optimization Options :
// ONCE-NOT:     Optimization Options :
double a[1000], b[1000];
void scale(long n) {
  for (long i = 0; i < n; i++) a[i] = 2 * b[i];
}
double total(long n) { double s = 0; for (long i = 0; i < n; i++) s += a[i]; return s; }
