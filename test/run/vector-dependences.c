// Loops whose accesses overlap. The word at the end of a line is its loop's fate: see test/lit/vectorize/verdicts.test.
#include "Inputs/loops.h"

// The pointer itself is volatile, not what it points to, so a loop that loads it cannot assume at
// compile time that it leads into a.
double grid[40][40], *volatile somewhere = a;
volatile long two = 2;
void* untyped = ix;
struct Pair { double first, second; } pairs[SIZE];
// The pad shifts rest by one double: rest[i] is the same storage as all[i + 1].
union Overlay { double all[SIZE]; struct { double pad, rest[SIZE - 1]; }; } overlay;

// At most 38 for a nonnegative n, which keeps subscripts such as j + 1 and i + 2 inside the 40
// rows and columns of grid.
static long side(long n) { return n % 39; }
static double sum_of(const void* data, size_t bytes) { return digest(0, data, bytes) >> 20; }
// Needs the array or union itself, since sizeof a pointer would cover only the pointer's own
// bytes.
#define SUM(object) sum_of(&object, sizeof object)

// ---- Distances and directions

LOOP(forward) { L a[i + 3] = b[i], c[i] = a[i] + 1; return 0; }  // vector
// Iteration 3 reads the a[3] that iteration 0 stored, although the store stands second. Whole
// strips give the same result only if the store to a goes first, which is possible because it
// needs nothing from c.
LOOP(exchanged) { L c[i] = a[i] + 1, a[i + 3] = b[i]; return 0; }  // vector
// Here the load has to go first: c[0] needs the old a[2], which iteration 2 overwrites.
LOOP(exchanged_anti) { L a[i] = b[i] + 1, c[i] = a[i + 2] * 2; return 0; }  // vector
// a[2] gets c[0] and then, two iterations later, b[2]. The second store must therefore go first in
// a strip, so that b wins.
LOOP(exchanged_output) { L a[i] = b[i], a[i + 2] = c[i]; return 0; }  // vector
// The later store to a[i + 1] would have to precede the store to a[i], but it needs the new b[i]
// while the first store needs the old one, which closes a cycle.
LOOP(exchanged_past_counter) { L a[i] = b[i], b[i] += c[i], a[i + 1] = b[i] + a[i + 1] * c[i]; return 0; }  // dependent
LOOP(cycle) { L c[i] = a[i] + 1, a[i + 2] = c[i] + b[i]; return 0; }  // dependent
// Counting down, a[i] is read before iteration i - 2 stores to it, so every load sees an old
// value. In the next loop a[i + 2] has already been stored.
LOOP(downwards_ahead) { for (long i = n; i > 0; i--) a[i + 2] = a[i] + 1; return 0; }  // vector
LOOP(downwards_behind) { for (long i = n; i > 0; i--) a[i] = a[i + 2] + 1; return 0; }  // dependent
// In a strip of 256, the last lane would read the element that the first lane stores. One element
// further, loads and stores of a strip no longer meet.
LOOP(just_within_strip) { L a[i + 255] = a[i] + 1; return 0; }  // dependent
LOOP(one_strip_apart) { L a[i + 256] = a[i] + 1; return 0; }  // vector
LOOP(beyond_the_end) { for (int i = 0; i < 100; i++) a[i + 100] = a[i] + n; return 0; }  // vector
// The store of iteration 0 goes to a[99], which iteration 99 reads. With 100 as the distance,
// loads end at 99 and stores begin at 100.
LOOP(at_the_end) { for (int i = 0; i < 100; i++) a[i + 99] = a[i] + n; return 0; }  // dependent
LOOP(unknown_distance) { long k = n % 5; L a[i + k] = a[i] + 1; return 0; }  // dependent
// k equals 2 * i throughout, so each iteration reads the element that the next one stores, and the
// loads come first.
LOOP(two_counters) { long k = 0; L a[k] = a[2 * i + 2] + 1, k += 2; return 0; }  // vector

// ---- Strides

LOOP(odd_from_even) { L a[2 * i + 3] = a[2 * i] + 1; return 0; }  // vector
LOOP(compacting) { L a[i] = a[2 * i] + 1; return 0; }  // dependent
// The distance grows with i: iteration 1 stores a[2] for iteration 2, and iteration 2 stores a[4]
// for iteration 4.
LOOP(spreading) { L a[2 * i] = a[i] + 1; return 0; }  // dependent
LOOP(compacting_downwards) { L a[1300 - i] = a[1300 - 2 * i] + 1; return 0; }  // dependent
LOOP(spreading_downwards) { L a[1300 - 2 * i] = a[1300 - i] + 1; return 0; }  // dependent
// Up to i = 300 the loads see old values. From then on they meet earlier stores, as i = 301 reads
// the a[299] stored two iterations before.
LOOP(crossing) { L a[i] = a[600 - i] + 1; return 0; }  // dependent
LOOP(parting) { L a[600 + i] = a[599 - i] + 1; return 0; }  // vector
LOOP(below_the_range) { L a[i + 1] = a[0] + b[i]; return 0; }  // vector
LOOP(within_the_range) { L a[i] = a[7] + b[i]; return 0; }  // dependent
LOOP(stride_may_be_zero) { long step = n % 2; L a[i * step] += b[i]; return 0; }  // dependent
LOOP(stride_of_the_counter) { for (long i = 0, step = n % 2 + 1; i < n; i += step) a[i] += b[i]; return 0; }  // dependent
LOOP(step_apart) { for (long i = 0, step = two; i < n; i += step) a[i + 2] = a[i] + 1; return 0; }  // dependent
// With m = 2, iteration 0 stores the a[100] that iteration 50 reads. With m = 1 the two ranges
// would not meet, so the answer hangs on a value known only at run time.
LOOP(strided_row_ahead) { long m = two; for (long i = 0; i < 100; i++) a[i * m + 100] = a[i * m] + 1; return 0; }  // dependent

// ---- Rows, members and sizes

LOOP(other_row) { long j = n % 9; for (long i = 0; i < side(n); i++) grid[j + 1][i] = grid[j][i] + b[i]; return SUM(grid); }  // vector
LOOP(down_a_column) { long j = n % 9; for (long i = 2; i < side(n); i++) grid[i][j] = grid[i - 2][j] + b[i]; return SUM(grid); }  // dependent
LOOP(any_two_rows) { long j = n % 9, k = n % 8; for (long i = 0; i < side(n); i++) grid[j][i] = grid[k][i] + b[i]; return SUM(grid); }  // dependent
// The inner loop starts above j, so a[j] stays fixed while it runs. The outer loop has to keep its
// order, since a[j] was changed by the rows before.
LOOP(triangle) {
  for (long j = 0; j < side(n); j++)
    for (long i = j + 1; i < 39; i++) a[i] -= (y[i] & 1) * a[j];  // vector
  return 0;
}
// The pointers' forms end at the addresses taken of the two arrays, which say nothing of how far apart they lie.
LOOP(walking_pointers) { double *p = a, *q = b; L *p++ = *q++ + 1; return 0; }  // scalar
LOOP(subscripts_from_void) { int* subscripts = untyped; L a[i] = b[subscripts[i]]; return 0; }  // vector
LOOP(past_the_row) { double* flat = grid[0]; L flat[i + 40] = flat[i] + b[i]; return SUM(grid); }  // dependent
// Counted in doubles, the stores fall on even places and the loads on odd ones, so they never
// meet.
LOOP(other_member) { L pairs[i + 1].first = pairs[i].second + b[i]; return SUM(pairs); }  // vector
LOOP(union_members) { L overlay.rest[i + 1] = overlay.all[i] + b[i]; return SUM(overlay); }  // dependent

typedef int __attribute__((may_alias)) any_int;
struct __attribute__((may_alias)) Left { double first, second; };
struct __attribute__((may_alias)) Right { double first, second; };
// The int view reads one half of the element that the previous iteration stored, so the loop
// carries a value through accesses of different widths.
LOOP(upper_halves) { L w[i + 1] = ((any_int*)w)[2 * i + 1] + (1l << 40); return 0; }  // dependent

// Called with p three doubles past q, p[i].first is a[2 * i + 3] and q[i + 1].second is that same
// double. Different member names prove nothing here, because both types may alias.
__attribute__((noinline)) void other_record(struct Left* p, struct Right* q, long n) { L p[i].first = q[i].second + 1; }  // dependent
LOOP(records_out_of_step) { other_record((void*)(a + 3), (void*)a, n); return 0; }
__attribute__((noinline)) void same_rows(double (*p)[2], double (*q)[2], long n) { L p[i][0] = q[i][1] + 1; }  // dependent
LOOP(rows_out_of_step) { same_rows((void*)(a + 3), (void*)a, n); return 0; }

// ---- Conditions, indirect subscripts and fixed places

LOOP(arm_feeds_arm) { L if (x[i] > 0) a[i + 1] = b[i]; else c[i] = a[i]; return 0; }
LOOP(arm_feeds_other_arm) { L if (x[i] > 0) c[i] = a[i]; else a[i + 1] = b[i]; return 0; }
LOOP(counted_update) { long k = 0; L if (x[i] > 0) a[k] += b[i], k++; return k; }  // vector
LOOP(counter_under_inner_condition) { long k = 0; L if (x[i] > 0) { k++; if (y[i] > 3) a[i] = k; } return k; }  // vector
// k stands still where x[i] <= 0, so consecutive iterations can add to the same element. In
// counted_update, each update moves k on.
LOOP(lingering_update) { long k = 0; L { a[k] += b[i]; if (x[i] > 0) k++; } return k; }  // dependent
// The store can run ahead of the load: if the first three elements are all kept, iteration 0
// stores a[2] before iteration 2 reads it.
LOOP(compress_in_place) { long k = 0; L if (x[i] > 0) a[k + 2] = a[i], k++; return k; }  // dependent
LOOP(scatter_then_gather) { L a[ix[i]] = b[i], c[i] = a[y[i]]; return 0; }  // dependent
LOOP(gathers_advanced) { L a[i] = b[i] + 1, c[y[i] + 700] = a[i] * b[ix[i]], w[i] = x[ix[i]] + y[ix[i + 1]]; return 0; }  // vector
// Iteration 5 replaces ix[5] after using it, so later iterations update a[y[5]] instead.
LOOP(moving_subscript) { L a[ix[5]] += b[i], ix[i] = y[i]; return 0; }  // dependent
LOOP(carried_in_memory) { double* p = somewhere; L c[i] = *p, *p = b[i]; return 0; }
// The two places may be one: each is carried, and through the other as well.
LOOP(two_fixed_places) { double *p = somewhere, *q = somewhere + (n & 1); L c[i] = *p + *q, *q = b[i], *p = c[i] * 2; return 0; }  // dependent
// The promise is about other iterations: within one, the load still reads what the store has just written.
LOOP(promised_scatter_then_gather) {
  static int perm[SIZE];
  // The subscripts are distinct as long as n is not a multiple of 7, and the promise below rests
  // on that. For n = 10 they run 0, 7, 4, 1, 8, 5, 2, 9, 6, 3.
  L perm[i] = i * 7 % n;
#pragma _ORX ivdep
  L { if (x[i] > 0) a[perm[i]] = b[i]; c[i] = a[perm[i]] * 2; }  // dependent
  return 0;
}
LOOP(promised_strided_update) {
  // k is 1 or 2 and never 0, so no two iterations share an element and the promise holds.
  long k = n % 2 + 1;
#pragma _ORX ivdep
  L { if (x[i] > 0) a[i * k] = b[i]; c[i] = a[i * k] * 2; }  // dependent
  return 0;
}
// a[i] gets c[i - 1] + b[i], with 0 in place of c for the first element. The last c[i] is
// returned, or 0 if the loop does not run.
LOOP(previous_value) { double t = 0; L a[i] = t + b[i], t = c[i]; return t; }
LOOP(sometimes_previous) { double t = 0; L { if (x[i] > 0) t = b[i]; a[i] = t; } return t; }
// Each row moves k on by 20 plus a gap of 0 to 7, so the inner loop has stride 1 but a start known
// only at run time.
LOOP(inner_counter_runs_on) { long k = 0; for (long j = 0; j < side(n); j++) { for (long i = 0; i < 20; i++) a[k++] = b[i]; k += y[j] & 7; } return k; }
LOOP(inner_counter_started_early) {
  for (long j = 0; j < side(n); j++) {
    a[ix[j]] = b[j] * c[j] + f[j] * g[j] + 2 * j;
    // From j = 2 on, column j and row j cross at grid[j][j], which is stored at i = j - 2 and read
    // one iteration later.
    for (long i = 0; i < 38 && x[i] != 5000; i++) grid[i + 2][j] = grid[j][i + 1] + 1;
    a[j + 2] = b[j] * c[j] + f[j] * g[j + 1];
  }
  return SUM(grid);
}

int main(void) {
  RUN(forward); RUN(exchanged); RUN(exchanged_anti); RUN(exchanged_output); RUN(cycle); RUN(downwards_ahead);
  RUN(downwards_behind); RUN(just_within_strip); RUN(one_strip_apart); RUN(beyond_the_end); RUN(at_the_end);
  RUN(unknown_distance); RUN(two_counters); RUN(odd_from_even); RUN(compacting); RUN(spreading); RUN(compacting_downwards); RUN(spreading_downwards);
  RUN(crossing);
  RUN(parting); RUN(below_the_range); RUN(within_the_range); RUN(stride_may_be_zero); RUN(stride_of_the_counter);
  RUN(step_apart); RUN(strided_row_ahead);
  RUN(other_row); RUN(down_a_column); RUN(any_two_rows); RUN(past_the_row); RUN(other_member); RUN(union_members);
  RUN(upper_halves); RUN(records_out_of_step); RUN(rows_out_of_step); RUN(arm_feeds_arm); RUN(arm_feeds_other_arm);
  RUN(counted_update); RUN(counter_under_inner_condition); RUN(lingering_update); RUN(compress_in_place); RUN(scatter_then_gather); RUN(gathers_advanced);
  RUN(moving_subscript); RUN(carried_in_memory); RUN(two_fixed_places); RUN(promised_scatter_then_gather);
  RUN(promised_strided_update); RUN(previous_value); RUN(sometimes_previous);
  RUN(inner_counter_runs_on); RUN(exchanged_past_counter); RUN(triangle); RUN(walking_pointers);
  RUN(subscripts_from_void); RUN(inner_counter_started_early);
}
