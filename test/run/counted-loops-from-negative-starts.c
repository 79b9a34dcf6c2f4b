// Loops whose counts are constants, with starts below zero: each runs as often as on the host. A 64-bit index that
// runs from a negative start until it equals its limit is counted from the signed distance.
#include <stdio.h>

#define SIZE 6000
long values[SIZE];

__attribute__((noinline)) long until_equal(const long* p) {
  long total = 0;
  for (long i = -700; i != 2100; i++) total += p[i] * i;
  return total;
}

__attribute__((noinline)) long until_equal_by_fours(const long* p) {
  long total = 0;
  for (long i = -1000; i != 1000; i += 4) total += p[i] ^ i;
  return total;
}

__attribute__((noinline)) long below_by_threes(const long* p) {
  long total = 0;
  for (long i = -3000; i < 2999; i += 3) total += p[i] - i;
  return total;
}

__attribute__((noinline)) void up_to_inclusive(long* p, long x) {
  for (long i = -2000; i <= 2000; i += 4) p[i] = p[i] * 3 + x;
}

__attribute__((noinline)) long down_while_above(const long* p) {
  long total = 0;
  for (long i = 1500; i > -1500; i--) total += p[i] * 5;
  return total;
}

int main(void) {
  for (int i = 0; i < SIZE; i++) values[i] = i * 7 % 113 - 40;
  long* middle = values + SIZE / 2;
  up_to_inclusive(middle, 11);
  printf("%ld %ld %ld %ld\n", until_equal(middle), until_equal_by_fours(middle), below_by_threes(middle),
         down_while_above(middle));
  return 0;
}
