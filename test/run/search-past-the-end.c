// A search may be given a bound past the end of its array, as long as it leaves before it gets there. Its strips read
// ahead of the exit, so they must stop where the page that the loop reaches ends: here the arrays end a heap block,
// begin one, and end the program's data, beyond which nothing is the program's.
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
  free(reals);
  free(ints);
  free(heap);
  return 0;
}
