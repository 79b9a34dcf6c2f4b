// A pointer may reach a variable of its own type: a store through either is seen by a load through the other, for
// each of the types whose pointee has a symbol of its own.

#include <stdio.h>

#define APART __attribute__((noinline))

double number;
int count;
struct pair {
  long first, second;
} pair;

APART double through_double(double* p) {
  *p = 1;
  number = 2;
  return *p;
}

APART int through_int(int* p) {
  count = 3;
  *p = 4;
  return count;
}

APART long through_member(long* p) {
  *p = 5;
  pair.second = 6;
  return *p;
}

int main(void) {
  printf("%g %d %ld\n", through_double(&number), through_int(&count), through_member(&pair.second));
  printf("%g %d %ld\n", number, count, pair.second);
  return 0;
}
