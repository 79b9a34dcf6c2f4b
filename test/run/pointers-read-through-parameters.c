// Pointers that a routine reads through its parameters may reach one array, as the parameters themselves may: a loop
// over them runs as written, also where named pointers are taken not to overlap.
// QX-FLAGS: -fnamed-noalias
#include <stdio.h>

enum { SIZE = 300 };
unsigned numbers[SIZE];

__attribute__((noinline)) void triple(unsigned** to, unsigned** from, int n) {
  for (int i = 0; i < n; i++) (*to)[i] = (*from)[i] * 3 + 1;
}

// A counter as wide as a pointer gives a loop of the form that qxc vectorises.
__attribute__((noinline)) void add_widely(unsigned** to, unsigned* const* from, long n) {
  for (long i = 0; i < n; i++) (*to)[i] += (*from)[i];
}

// Both pointers read from one array of pointers that a parameter points to.
__attribute__((noinline)) void shift_pair(unsigned** pair, int n) {
  for (int i = 0; i < n; i++) pair[0][i] = pair[1][i] ^ 5;
}

static unsigned long checksum(void) {
  unsigned long sum = 0;
  for (int i = 0; i < SIZE; i++) sum = sum * 31 % 1000000007 + numbers[i];
  return sum;
}

static void fill(void) {
  for (int i = 0; i < SIZE; i++) numbers[i] = i * i % 97 + 1;
}

int main(void) {
  unsigned *to = numbers + 1, *from = numbers;
  fill();
  triple(&to, &from, SIZE - 1);
  printf("triple up %u %lu\n", numbers[SIZE - 1], checksum());
  to = numbers, from = numbers + 2;
  fill();
  triple(&to, &from, SIZE - 2);
  printf("triple down %u %lu\n", numbers[SIZE - 3], checksum());
  to = numbers + 3, from = numbers;
  fill();
  add_widely(&to, &from, SIZE - 3);
  printf("add_widely %u %lu\n", numbers[SIZE - 1], checksum());
  unsigned* pair[2] = {numbers + 1, numbers};
  fill();
  shift_pair(pair, SIZE - 1);
  printf("shift_pair %u %lu\n", numbers[SIZE - 1], checksum());
  return 0;
}
