// An indirection through a sum whose integer is written first, or through a sum of sums, reads the element that the
// sum addresses: the front end turns each into a subscript of the pointer.

#include <stdio.h>

#define APART __attribute__((noinline))

int numbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

APART int integer_first(int* p, long i) { return *(i + p); }
APART int constant_first(int* p) { return *(2 + p); }
APART int sum_of_sums(int* p, long i) { return *((p + 1) + i); }
APART int integer_before_a_sum(int* p, int i) { return *(i + (p + 3)); }
APART void store_integer_first(int* p, long i, int value) { *(i + p) = value; }

int main(void) {
  int total = 0;
  for (long i = 0; i < 8; i++) {
    total = total * 3 + integer_first(numbers, i) + constant_first(numbers + i);
    total = total * 3 + sum_of_sums(numbers, i) + integer_before_a_sum(numbers, (int)i);
  }
  store_integer_first(numbers, 9, 100);
  printf("%d %d\n", total, numbers[9]);
  return 0;
}
