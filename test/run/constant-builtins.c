// __builtin_constant_p answers 1 for what folds to a number, a null pointer or the start of a string literal, and 0
// for an object's address or value, which fold to nothing the program can rely on.
#include <stdio.h>

int global;
int table[4];

int main(void) {
  int answers[9], n = 0;
  answers[n++] = __builtin_constant_p(1);
  answers[n++] = __builtin_constant_p((1234 + 45) & ~7);
  answers[n++] = __builtin_constant_p("hi");
  answers[n++] = __builtin_constant_p((char*)0);
  answers[n++] = __builtin_constant_p(&global);
  answers[n++] = __builtin_constant_p(&table[2]);
  answers[n++] = __builtin_constant_p(table);
  answers[n++] = __builtin_constant_p(global);
  answers[n++] = __builtin_constant_p(global++);
  for (int i = 0; i < n; ++i) printf("%d", answers[i]);
  printf(" %d\n", global);
  return 0;
}
