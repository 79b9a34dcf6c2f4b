// Static objects whose flexible array member is initialised are as long as their elements, zero ones included.
#include <stdio.h>

struct numbers {
  short count;
  int values[];
};
struct text {
  char tag;
  char chars[];
};

struct numbers primes = {4, {2, 3, 5, 7}};
struct numbers zeros = {3, {9, 0, 0}};  // the zeros take their room too
int after_zeros = 42;
struct text word = {'w', "flex"};
struct numbers none = {0};

int main(void) {
  static struct text local = {'l', {'a', 'b', 0}};
  int sum = 0;
  for (int i = 0; i < primes.count; i++) sum += primes.values[i];
  printf("%d %d %d %d %d\n", sum, zeros.values[0], zeros.values[2], after_zeros, none.count);
  printf("%c%s %c%s\n", word.tag, word.chars, local.tag, local.chars);
  printf("%d\n", (int)((char*)&after_zeros >= (char*)&zeros.values[3] || (char*)&after_zeros < (char*)&zeros));
  return 0;
}
