// What the user is told about each kind of loop. The messages come in the order of their lines.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not="vec( 1"
#include <math.h>

double a[2000], b[2000], c[2000];
int x[2000], ix[2000];
short h[2000];
volatile int port;
void other(long);
#define L for (long i = 0; i < n; i++)

// CHECK: simdgen: vec( 101): {{.*}}diagnostics.c, line [[@LINE+1]]: Vectorized loop.
void add(long n) { L a[i] = b[i] + c[i]; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void strided(long n) { L a[2 * i] = b[i] + 1; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void reads_ahead(long n) { L a[i] = a[i + 1] + b[i]; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void stencil(long n) { L a[i] = b[i] + b[i + 1]; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void root(long n) { L a[i] = sqrt(b[i]); }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void gather(long n) { L a[i] = b[ix[i]]; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void scatter(long n) { L a[ix[i]] = b[i]; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void masked(long n) { L if (b[i] > 0) a[i] = b[i]; }
// The guard that runs the inner loop's first iteration makes the outer loop branch round the inner one.
void nest(long n, double m[restrict][2000]) {
  // CHECK: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
  // CHECK: vec( 113): {{.*}} line [[@LINE+1]]: Overhead of loop division is too large.
  for (long j = 0; j < n; j++)
    // CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
    L m[j][i] = b[i] + 1;
}
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 128): {{.*}} line [[@LINE+1]]:
void multiply_add(long n) { L a[i] = b[i] * c[i] + 1; }

// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: Idiom detected.{{.*}}Sum
double sum(long n) { double s = 0; L s += a[i]; return s; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Sum
double masked_sum(long n) { double s = 0; L if (a[i] > 0) s += a[i]; return s; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Product
double product(long n) { double p = 1; L p *= a[i]; return p; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Bit-op
int exclusive_or(long n) { int s = 0; L s ^= x[i]; return s; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Max/Min
double maximum(long n) { double m = 0; L m = fmax(m, a[i]); return m; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Max/Min
int where_maximum(long n) { int m = 0, k = -1; L if (x[i] > m) m = x[i], k = i; return k; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Iteration
void recurrence(long n) { L a[i + 1] = a[i] + b[i]; }
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}Search
long search(long n) { long i; for (i = 0; i < n; i++) if (a[i] > 0) break; return i; }

// CHECK-DAG: vec( 102): {{.*}} line [[@LINE+3]]: Partially vectorized loop.
// CHECK-DAG: vec( 120): {{.*}} line [[@LINE+2]]: Unvectorizable dependency.: x
// CHECK-DAG: vec( 128): {{.*}} line [[@LINE+1]]:
double divided(long n) { L { a[i] = b[i] * c[i] + 1, x[i + 1] = x[i] * x[i] + 1; } return 0; }
// The value that the scalar part carries round the loop passes the head of the loop, where the vector part begins: it
// would have to cross to the vector part before the scalar part had made it.
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
// CHECK-DAG: vec( 121): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.
double carried(long n, double t) { L { a[i] = b[i] * c[i] + 1; t = t * t + 1; } return t; }

void few(void) {
#pragma nounroll
  // CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]: Unvectorized loop.
  // CHECK-DAG: vec( 107): {{.*}} line [[@LINE+1]]: Iteration count is too small.
  for (int i = 0; i < 4; i++) a[i] = b[i] + 1;
}
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 108): {{.*}} line [[@LINE+1]]: Unvectorizable loop structure.
void doubling(long n) { for (long i = 1; i < n; i *= 2) a[i] = b[i]; }
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 108): {{.*}} line [[@LINE+1]]:
long indirect_search(long n) { long i; for (i = 0; i < n; i++) if (a[ix[i]] > 0) break; return i; }
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 109): {{.*}} line [[@LINE+1]]: Vectorization obstructive statement.
void assembly(long n) { L { a[i] = b[i]; __asm__ volatile("nop"); } }
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 109): {{.*}} line [[@LINE+1]]:
void volatile_store(long n) { L port = x[i]; }
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 110): {{.*}} line [[@LINE+1]]: Vectorization obstructive function reference.{{.*}} other{{$}}
void call(long n) { L other(i); }
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 118): {{.*}} line [[@LINE+1]]: Unvectorizable data type.{{.*}} h{{$}}
void narrow(long n) { L h[i] += 1; }
// CHECK-DAG: vec( 103): {{.*}} line [[@LINE+3]]:
// CHECK-DAG: vec( 113): {{.*}} line [[@LINE+2]]: Overhead of loop division is too large.
// CHECK-DAG: vec( 120): {{.*}} line [[@LINE+1]]: Unvectorizable dependency.{{.*}} a{{$}}
void dependent(long n) { L a[i + 2] = a[i] + b[i]; }

// The array's bound is taken for the length, unless only some iterations access it. The guard in front of each loop
// runs its first iteration, so the loop itself runs one less.
double table[100];
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 124): {{.*}} line [[@LINE+1]]: Iteration count is assumed.{{.*}} 99{{$}}
void bounded(long n) { L table[i] = b[i] + 1; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void not_bounded(long n) { L { a[i] = b[i] + 1; if (i < 100) table[i] = b[i]; } }
// The count by a bound: the remaining elements of the dimension, by the step, each way; the smallest of all the
// subscripts wins. A dimension whose stride passes that many elements tells nothing.
double grid[40][100];
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+3]]:
// CHECK-DAG: vec( 124): {{.*}} line [[@LINE+2]]: Iteration count is assumed.{{.*}} 33{{$}}
void by_threes(long n) {
  for (long i = 0; i < n; i += 3) table[i] = b[i] + 1;
}
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+3]]:
// CHECK-DAG: vec( 124): {{.*}} line [[@LINE+2]]: Iteration count is assumed.{{.*}} 89{{$}}
void from_ten(long n) {
  for (long i = 10; i < n; i++) table[i] = b[i] + 1;
}
// An index that runs down through a declared array takes no count from it: the default count is over a strip.
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
void downwards(long n) {
  for (long i = 59; i > 59 - n; i--) table[i] = b[i] + 1;
}
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// CHECK-DAG: vec( 124): {{.*}} line [[@LINE+1]]: Iteration count is assumed.{{.*}} 99{{$}}
void along_a_row(long n) { L grid[3][i] = b[i] + 1; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void down_a_column(long n) { L grid[i][3] = b[i] + 1; }
// No bound counts where a program may go past it: the first row of an array that it walks whole, a parameter, which
// is only a pointer, or an array that a search leaves early.
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void through_first_row(long n) { L grid[0][i] = b[i] + 1; }
// CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
void through_parameter(double p[restrict 10], long n) { L p[i] = b[i] + 1; }
// CHECK: vec( 101): {{.*}} line [[@LINE+4]]:
// CHECK: vec( 126): {{.*}} line [[@LINE+4]]: Idiom detected.: Search
long search_bounded(long n) {
  long i;
  for (i = 0; i < n; i++)
    if (table[i] > 0) break;
  return i;
}
