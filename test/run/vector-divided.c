// Loops of which only a part is vectorised, or nothing.
#include "Inputs/loops.h"

double grid[600][8];
volatile int port;

LOOP(independent_parts) { unsigned t = 2; L { a[i] = b[i] * c[i] + 1; t = t * t + 1; } return t; }
LOOP(vector_feeds_scalar) { unsigned t = 2; L { int v = x[i] * y[i] + ix[i] * 3; t = t * t + v; } return t; }
LOOP(scalar_feeds_vector) { unsigned t = 2; L { t = t * t + 1; w[i] = t + w[i] * x[i] + y[i]; } return t; }
LOOP(both_ways) {
  unsigned t = 2;
  double last = 0;
  L {
    int v = x[i] * y[i] + ix[i] * 3;
    t = t * t + v;
    a[i] = last = (t & 15) + b[i] * c[i] + v + f[i] * g[i];
  }
  return t + last;
}
LOOP(narrow_part) { L { a[i] = b[i] * c[i] + f[i]; h[i] += 1; } return 0; }
LOOP(conditional_part) { L { a[i] = b[i] * c[i] + f[i]; if (x[i] > 0) h[i] = y[i]; } return 0; }
LOOP(counted_in_one_part) { long k = 0; L { if (x[i] > 0) a[k++] = b[i] * c[i] + f[i]; h[k] += 1; } return k; }
LOOP(far_apart) { unsigned t = 2; L { int v = x[i] * y[i] + ix[i]; t = t * t + v; x[i + 300] = t; } return t; }

// Values that the vector piece does not keep but makes again where the other piece reads them: a copy of an invariant
// and a sum of the index; and the same kinds of value where an inner loop or a branch changes them afterwards, so that
// the other piece needs what was kept.
LOOP(made_again) {
  const long k = n / 3;
  L {
    long offset = i + 7, copy = k;
    a[ix[i]] += b[i] * c[i] + offset + copy;
  }
  return a[5];
}
LOOP(changed_after_copy) {
  const long k = n / 3;
  L {
    long copy = k, offset = i + 2;
    for (int j = 0; j < (y[i] & 3); j++) copy += j + 1;
    if (x[i] > 0) offset += 3;
    a[ix[i]] += b[i] * c[i] + copy + offset;
  }
  return a[7];
}

// The same values read after the loop: the last iteration's are left in the temps.
LOOP(made_again_and_kept) {
  const long k = n / 3;
  long offset = -1, copy = -1;
  L {
    offset = i + 7, copy = k;
    a[ix[i]] += b[i] * c[i] + offset + copy;
  }
  return offset * 1000 + copy;
}

// Each work area is given back, or the stack would not last.
LOOP(many_times) {
  double sum = 0;
  for (int k = 0; k < 20; k++) sum += vector_feeds_scalar(n);
  return sum;
}
LOOP(around_an_inner_loop) {
  L {
    double v = b[i] * c[i] + f[i] * g[i] + x[i];
    for (int j = 0; j <= (y[i] & 7); j++) grid[i][j] = v + c[j];
    a[i] = a[i] * c[i] + x[i] * y[i];
  }
  return grid[n / 2][0] + grid[0][1];
}

// The reader of the running sum goes scalar after the conditional code was settled, and takes the branch with it: the
// minimum and the store of the other arm go with the branch, not into a vector piece of their own.
LOOP(branch_taken_by_a_sum_reader) {
  double s = 0, m = 0;
  L {
    s += b[i];
    a[i] = s;
    g[i] = g[610 - i] + 1;
    if (c[i] > 4) {
      if (b[i] <= m) m = b[i];
    } else
      a[i] += 1;
  }
  return s + m * 4096;
}
// The scalar piece keeps the branches: a way on to the next statement, one that ends the iteration early, and one
// through an inner loop that is itself divided.
LOOP(branching_scalar_part) {
  unsigned t = 2;
  L {
    a[i] = b[i] * c[i] + f[i];
    if (x[i] > 0) {
      t = t * t + 1;
    } else if (y[i] > 3) {
      t += y[i];
      continue;
    } else {
      for (int j = 0; j < (x[i] & 3) + 1; j++) t = t * 3 + j;
    }
    h[i] = t;
  }
  return t;
}

LOOP(dependent) { L a[i + 2] = a[i] + b[i]; return 0; }
LOOP(unknown_dependence) { L a[ix[i]] += b[i]; return 0; }
LOOP(doubling) { for (long i = 1; i < n; i *= 2) a[i] = b[i]; return 0; }
LOOP(volatile_store) { L port = x[i], a[i] = b[i]; return port; }

// The pointers behind the one that ends the search lead nowhere.
double* pointers[SIZE];
LOOP(search_through_pointers) {
  L pointers[i] = i <= n / 2 ? &b[i] : 0;
  b[n / 2] = 1000;
  L if (*pointers[i] > 500) return i;
  return -1;
}

__attribute__((noinline)) static void shift(double* p, double* r, long n) { L p[i] = r[i] + 1; }
LOOP(overlapping_parameters) { shift(a + 1, a, n); shift(b, c, n); return 0; }

int main(void) {
  RUN(independent_parts); RUN(vector_feeds_scalar); RUN(scalar_feeds_vector); RUN(both_ways); RUN(narrow_part);
  RUN(conditional_part); RUN(counted_in_one_part); RUN(far_apart); RUN(made_again); RUN(changed_after_copy);
  RUN(made_again_and_kept); RUN(many_times); RUN(around_an_inner_loop);
  RUN(branching_scalar_part);
  RUN(branch_taken_by_a_sum_reader);
  RUN(dependent); RUN(unknown_dependence); RUN(doubling); RUN(volatile_store); RUN(overlapping_parameters);
  RUN(search_through_pointers);
}
