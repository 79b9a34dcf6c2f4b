// Static objects whose flexible array member is initialised are as long as their elements, zero ones included, and
// the members before the elements keep their places when they are zero.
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
struct wide {
  long a;
  int b;
  int tab[];
};
const struct wide zeros_first = {0, 0, {42, 1337}};
struct wide all_zero = {0, 0, {0, 0, 0}};
struct text zero_tag = {0, "ab"};
struct tagged {
  int kind;
  union {
    int i;
    float f;
  } value;
  struct {
    short x, y;
  } at;
  short tail[];
};
struct tagged union_before = {0, {.f = 1.5f}, {0, 0}, {3, 4}};
struct tagged zeros_before = {0, {0}, {0}, {9}};

int main(void) {
  static struct text local = {'l', {'a', 'b', 0}};
  int sum = 0;
  for (int i = 0; i < primes.count; i++) sum += primes.values[i];
  printf("%d %d %d %d %d\n", sum, zeros.values[0], zeros.values[2], after_zeros, none.count);
  printf("%c%s %c%s\n", word.tag, word.chars, local.tag, local.chars);
  printf("%d %d %d %d %s\n", zeros_first.tab[0], zeros_first.tab[1], all_zero.tab[2], zero_tag.tag, zero_tag.chars);
  printf("%g %d %d %d\n", union_before.value.f, union_before.tail[0], union_before.tail[1], zeros_before.tail[0]);
  printf("%d\n", (int)((char*)&after_zeros >= (char*)&zeros.values[3] || (char*)&after_zeros < (char*)&zeros));
  return 0;
}
