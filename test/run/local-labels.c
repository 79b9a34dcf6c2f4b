// Labels declared local to a block: a macro whose statement expression has its own label can be used twice in one
// routine, and each goto reaches the label of its own block.
#include <stdio.h>

#define FIRST_NEGATIVE(array, n)                   \
  ({                                               \
    __label__ found;                               \
    int at = -1;                                   \
    for (int i = 0; i < (n); i++)                  \
      if ((array)[i] < 0) {                        \
        at = i;                                    \
        goto found;                                \
      }                                            \
    found:                                         \
    at;                                            \
  })

int main(void) {
  int a[] = {3, 1, -4, 1, -5}, b[] = {9, 2, 6, 5, 3};
  printf("%d %d\n", FIRST_NEGATIVE(a, 5), FIRST_NEGATIVE(b, 5));
  return 0;
}
