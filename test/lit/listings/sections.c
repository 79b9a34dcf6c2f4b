double a[100], b[100];
double ext(double);

void work(int n) {
  for (int i = 0; i < n; i++)
    a[i] = b[i] * 2.0;
  for (int i = 0; i < n; i++)
    a[i] = ext(b[i]);
}

double total(int n) { double s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }

int main(void) {
  work(10);
  return total(10) > 0;
}

// Every section of the listing through qxc, for a vectorised loop, a loop left scalar with its reason, and calls
// that were not inlined.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: env -u __ORX_COMPILER_OPTIONS__ -u __ORX_COMPILER_OPTIONS_DIRECTIVE__ qxc -O2 -finline-functions \
// RUN:   -fdiag-vector=2 -report-all -listing-file-name all.L %s -o t.s 2>&1 | FileCheck %s --check-prefix=STREAM
// RUN: FileCheck %s < all.L

// STREAM: vec( 103): {{.*}}sections.c, line 7: Unvectorized loop.
// STREAM: vec( 110): {{.*}}sections.c, line 7: Vectorization obstructive function reference.: ext

// CHECK:      FILE NAME : {{.*}}sections.c
// CHECK-EMPTY:
// CHECK-NEXT:   PARAMETER :

// CHECK:      FILE NAME: {{.*}}sections.c
// CHECK-EMPTY:
// CHECK-NEXT: FUNCTION NAME: work
// CHECK-NEXT: DIAGNOSTIC LIST
// CHECK:           5: vec( 101): Vectorized loop.
// CHECK:           7: vec( 103): Unvectorized loop.
// CHECK-NEXT:      7: vec( 110): Vectorization obstructive function reference.: ext
// CHECK:      FUNCTION NAME: work
// CHECK-NEXT: FORMAT LIST
// CHECK:           4:            void work(int n) {
// CHECK-NEXT:      5: V------>     for (int i = 0; i < n; i++)
// CHECK:           7: +------>     for (int i = 0; i < n; i++)
// CHECK:           9:            }
// CHECK-EMPTY:
// CHECK-NEXT:  Loop Mark
// CHECK:      FUNCTION NAME: work
// CHECK-NEXT: INLINE LIST
// CHECK-EMPTY:
// CHECK-NEXT:   No message.
// CHECK:      FUNCTION NAME: work
// CHECK-NEXT: VECTORIZATION LIST
// CHECK:        LOOP BEGIN: (sections.c:5)
// CHECK-NEXT:     <Vectorized loop.>
// CHECK:        LOOP BEGIN: (sections.c:7)
// CHECK-NEXT:     <Unvectorized loop.>
// CHECK-NEXT:     *** Vectorization obstructive function reference. : ext (sections.c:7)
// CHECK-NEXT:   LOOP END
// CHECK:      FUNCTION NAME: work
// CHECK-NEXT: CODE GENERATION LIST

// A place on the routine's last line is written without its number.
// CHECK:      FUNCTION NAME: total
// CHECK:      VECTORIZATION LIST
// CHECK:        LOOP BEGIN: (sections.c:){{$}}
// CHECK-NEXT:     <Vectorized loop.>

// CHECK:      FUNCTION NAME: main
// CHECK-NEXT: DIAGNOSTIC LIST
// CHECK-EMPTY:
// CHECK-NEXT:  LINE              DIAGNOSTIC MESSAGE
// CHECK-EMPTY:
// CHECK-NEXT:   No diagnostic message.
// CHECK:      FUNCTION NAME: main
// CHECK-NEXT: FORMAT LIST
// CHECK:          13:            int main(void) {
// CHECK-NEXT:     14:              work(10);
// CHECK-NEXT:     15:              return total(10) > 0;
// CHECK-NEXT:     16:            }
// CHECK-EMPTY:
// CHECK:      FUNCTION NAME: main
// CHECK-NEXT: INLINE LIST
// CHECK-EMPTY:
// CHECK-NEXT:   No message.
// CHECK:      FUNCTION NAME: main
// CHECK-NEXT: VECTORIZATION LIST
// CHECK-EMPTY:
// CHECK-NEXT:   No message.
