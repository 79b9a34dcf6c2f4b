// Counted loops whose bound the body changes: directly, through a pointer to it, as an element or member that a
// store reaches, or in a called routine; each loop must stop at the bound as it is when the condition is tested.
// QX-FLAGS: -msimdgen-options -floop-normalize
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

struct limits {
  int n;
  double scale;
} shared = {100, 0.5};
int bounds[4] = {100, 100, 100, 100};
long global_bound = 100;

NOINLINE int shrunk_local(int n) {
  int sum = 0;
  for (int i = 0; i < n; i++) {
    sum += i;
    if (i == 50) n = 60;
  }
  return sum;
}

NOINLINE int counted_down(int n) {
  int sum = 0;
  for (int i = 0; i < n; i++) {
    sum += i;
    n--;
  }
  return sum;
}

NOINLINE int through_own_pointer(void) {
  int n = 100, sum = 0;
  int* alias = &n;
  for (int i = 0; i < n; i++) {
    sum += i;
    if (i == 50) *alias = 60;
  }
  return sum;
}

NOINLINE int member_through_pointer(struct limits* limits, int* n) {
  int sum = 0;
  for (int i = 0; i < limits->n; i++) {
    sum += i;
    if (i == 50) *n = 60;
  }
  return sum;
}

NOINLINE int element_stored(void) {
  int sum = 0;
  for (int i = 0; i < bounds[2]; i++) {
    sum += i;
    if (i == 50) bounds[2] = 60;
  }
  return sum;
}

NOINLINE int element_through_pointer(int* row) {
  int sum = 0;
  for (int i = 0; i < row[0]; i++) {
    sum += i;
    row[i % 2] = 60;
  }
  return sum;
}

NOINLINE long global_through_pointer(long* p) {
  long sum = 0;
  for (long i = 0; i < global_bound; i++) {
    sum += i;
    if (i == 50) *p -= 40;
  }
  return sum;
}

// A store of another type cannot reach the bound, so the loop below may still read it once.
NOINLINE double other_type_stored(struct limits* limits, double* values) {
  double sum = 0;
  for (int i = 0; i < limits->n; i++) values[i] = i * limits->scale;
  for (int i = 0; i < limits->n; i++) sum += values[i];
  return sum;
}

// A called routine reaches the global bound and a counter whose address is taken, but not an automatic bound.
int call_limit = 100, call_count;
NOINLINE void shrink_limit(void) {
  call_count++;
  if (call_limit > 60) call_limit--;
}
NOINLINE int twice(int v) {
  call_count++;
  return 2 * v;
}
NOINLINE void skip_ahead(int* counter) {
  if (*counter == 20) *counter = 70;
}

NOINLINE int bound_changed_by_call(void) {
  int sum = 0;
  for (int i = 0; i < call_limit; i++) {
    shrink_limit();
    sum += i;
  }
  return sum;
}

NOINLINE int local_bound_past_call(int n, int* out) {
  int sum = 0;
  for (int i = 0; i < n; i++) {
    out[i] = twice(i);
    sum += out[i];
  }
  return sum;
}

NOINLINE int counter_changed_by_call(int n) {
  int sum = 0, i;
  for (i = 0; i < n; i++) {
    skip_ahead(&i);
    sum += i;
  }
  return sum;
}

int main(void) {
  double values[100];
  int doubled[100];
  const int changed = bound_changed_by_call(), past = local_bound_past_call(100, doubled);
  const int skipped = counter_changed_by_call(100);
  printf("%d %d %d %d %d %d\n", changed, call_limit, past, doubled[99], skipped, call_count);
  printf("%d %d %d\n", shrunk_local(100), counted_down(100), through_own_pointer());
  printf("%d\n", member_through_pointer(&shared, &shared.n));
  printf("%d %d\n", element_stored(), element_through_pointer(bounds + 1));
  printf("%ld\n", global_through_pointer(&global_bound));
  shared.n = 100;
  printf("%g\n", other_type_stored(&shared, values));
  return 0;
}
