// Addresses inside a frame variable, stored and passed before the frame is laid out: each must stay an offset
// from the frame, never become the plain number it holds in the meantime.
// QX-FLAGS: -msimdgen-options -qP2OPT_use_intermediate_memory_ops=false -fcse-after-vectorization

#include <stdio.h>

#define APART __attribute__((noinline))

APART static int first_letters(char** v) { return v[1][0] + v[4][0]; }

struct pair {
  long key;
  int parts[3];
};

APART static long weigh(const struct pair* p, const int* middle) { return p->key * 100 + middle[0] * 10 + middle[1]; }

int main(void) {
  char* args[] = {"a", "b", "c", "d", "e"};
  printf("%d\n", first_letters(args));

  struct pair pairs[2] = {{7, {1, 2, 3}}, {9, {4, 5, 6}}};
  printf("%ld %ld\n", weigh(&pairs[1], &pairs[0].parts[1]), weigh(pairs, &pairs[1].parts[0]));

  long words[4] = {0};
  long* slot = &words[2];
  *slot = 42;
  printf("%ld %ld\n", words[2], slot[1] + words[0]);
  return 0;
}
