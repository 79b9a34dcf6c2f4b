// A string in braces of its own initialises a character array, and a compound literal of the object's own type
// initialises the object, in static and automatic storage.
#include <stdio.h>

struct In {
  int a;
  char s[6];
  short b[3];
};

static char braced[] = {"nested"};
static char longer[8] = {"ab"};
static struct In from_literal = (struct In){5, "cl", {1}};
static struct In in_array[2] = {(struct In){6, "c2"}, {7, {"c3"}}};
static int numbers[3] = (int[3]){1, 2};

__attribute__((noinline)) static int automatic(int k) {
  struct In x = (struct In){k, "ab", {1, (short)k}};
  char word[] = {"loc"};
  char words[2][4] = {{"ab"}, "cd"};
  return x.a + x.b[1] * 10 + x.s[1] + word[2] + (int)sizeof word + words[0][1] + words[1][0];
}

int main(void) {
  printf("%s %zu %s %zu\n", braced, sizeof braced, longer, sizeof longer);
  printf("%d %s %d %d\n", from_literal.a, from_literal.s, from_literal.b[0], from_literal.b[2]);
  printf("%d %s %d %s %d %d\n", in_array[0].a, in_array[0].s, in_array[1].a, in_array[1].s, numbers[1], numbers[2]);
  printf("%d %d\n", automatic(2), automatic(5));
  return 0;
}
