// A search may be given a bound past the end of its array, as long as it leaves before it gets there. Its strips read
// ahead of the exit, so they must stop where the page that the loop reaches ends: here the arrays end a heap block,
// begin one, and end the program's data, beyond which nothing is the program's. Past the exit, an index array may hold
// anything or end, so a search must not gather through it before it knows where it leaves.
#include <stdio.h>
#include <stdlib.h>

enum { N = 1000, FAR = 1 << 24 };

// The program's only data, so that its end is the end of the data.
long tail[N];

__attribute__((noinline)) long find_long(const long* a, long key, long start) {
  long i;
  for (i = start; i < FAR; i++)
    if (a[i] == key) break;
  return i;
}

__attribute__((noinline)) long find_int(const int* a, int key, long start) {
  long i;
  for (i = start; i < FAR; i++)
    if (a[i] == key) break;
  return i;
}

__attribute__((noinline)) long find_double(const double* a, double key) {
  long i;
  for (i = 0; i < FAR; i++)
    if (a[i] >= key) break;
  return i;
}

// A bound that would fit one strip.
__attribute__((noinline)) long find_within_strip(const int* a, int key) {
  long i;
  for (i = 0; i < 200; i++)
    if (a[i] == key) break;
  return i;
}

// Every other element, two arrays at once.
__attribute__((noinline)) long find_even_pair(const long* a, const long* b, long key) {
  long i;
  for (i = 0; i < FAR; i++)
    if (a[2 * i] + b[i] == key) break;
  return i;
}

// Downwards, past the beginning.
__attribute__((noinline)) long find_backwards(const long* a, long key) {
  long i;
  for (i = 0; i < FAR; i++)
    if (a[-i] == key) break;
  return i;
}

__attribute__((noinline)) long find_stride(const int* a, int key, long stride) {
  long i;
  for (i = 0; i < FAR; i++)
    if (a[i * stride] == key) break;
  return i;
}

// Tests what it reads through an index, which is only good up to the element that ends the search.
__attribute__((noinline)) long find_through(const int* a, const long* idx, int key) {
  long i;
  for (i = 0; i < FAR; i++)
    if (a[idx[i]] == key) break;
  return i;
}

__attribute__((noinline)) long find_through_two(const double* a, const int* idx, const int* rows, double key) {
  int i;
  for (i = 0; i < FAR; i++)
    if (a[idx[rows[i]]] >= key) break;
  return i;
}

// Gathers only behind its test, so only for the elements before the exit.
__attribute__((noinline)) long sum_until(const long* a, const long* idx, const int* b, int key, long* sum) {
  long i, s = 0;
  for (i = 0; i < FAR; i++) {
    long v = a[idx[i]];
    if (b[i] == key) break;
    s += v;
  }
  *sum = s;
  return i;
}

int main(void) {
  long* heap = malloc(N * sizeof(long));
  int* ints = malloc(N * sizeof(int));
  double* reals = malloc(N * sizeof(double));
  for (int i = 0; i < N; i++) heap[i] = tail[i] = 3 * i, ints[i] = 5 * i, reals[i] = i / 4.0;

  for (long start = 0; start < 300; start += 37)
    printf("%ld %ld %ld %ld\n", find_long(heap, 3 * (N - 1), start), find_long(tail, 3 * (N - 1), start),
           find_int(ints, 5 * (N - 1), start), find_int(ints, 5 * (N - 2), start));
  printf("%ld %ld\n", find_double(reals, (N - 1) / 4.0), find_double(reals + 7, (N - 1) / 4.0));
  printf("%ld %ld\n", find_even_pair(heap, heap, 3 * (N - 2) + 3 * (N / 2 - 1)),
         find_even_pair(tail, tail + N / 2, 3 * (N - 2) + 3 * (N - 1)));
  for (long start = N - 1; start > N - 300; start -= 41)
    printf("%ld %ld\n", find_backwards(heap + start, 0), find_backwards(tail + start, 0));
  printf("%ld %ld\n", find_stride(ints, 5 * (N - 1), 3 * 37), find_stride(ints + N - 1, 0, -1));
  int* few = malloc(40 * sizeof(int));
  for (int i = 0; i < 40; i++) few[i] = i;
  printf("%ld %ld\n", find_within_strip(few, 39), find_within_strip(ints + N - 7, 5 * (N - 1)));
  free(few);

  // Beyond the element that ends each search, indexes far outside the arrays, and the end of an index block.
  enum { GOOD = 300, SHORT = 45 };
  long* idx = malloc(N * sizeof(long));
  int* idx4 = malloc(N * sizeof(int));
  long* short_idx = malloc(SHORT * sizeof(long));
  int* rows = malloc(SHORT * sizeof(int));
  for (int i = 0; i < N; i++) idx[i] = i <= GOOD ? (7 * i) % N : 1L << 40, idx4[i] = i <= GOOD ? i : 1 << 30;
  for (int i = 0; i < SHORT; i++) short_idx[i] = 3 * i, rows[i] = i;
  printf("%ld %ld\n", find_through(ints, idx, 5 * ((7 * GOOD) % N)),
         find_through(ints, short_idx, 5 * 3 * (SHORT - 1)));
  printf("%ld %ld\n", find_through_two(reals, idx4, idx4, GOOD / 4.0),
         find_through_two(reals, idx4, rows, (SHORT - 1) / 4.0));
  long sum;
  printf("%ld", sum_until(heap, idx, ints, 5 * GOOD, &sum));
  printf(" %ld\n", sum);
  free(rows);
  free(short_idx);
  free(idx4);
  free(idx);
  free(reals);
  free(ints);
  free(heap);
  return 0;
}
