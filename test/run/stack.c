// alloca and variable-length arrays.
#include <alloca.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Checks stack memory sized at run time through results that do not depend on actual addresses;
// main derives the sizes from argc, which is 1 in a plain run.
#define APART __attribute__((noinline))
APART static long fill(char* p, int n, int with) { memset(p, with, n); return p[n - 1]; }
APART static long ten(long a, long b, long c, long d, long e, long f, long g, long h, long i, long j) { return a + e + i * j; }

// Each turn gives its array back.
APART static int grows_in_loop(int n) {
  uintptr_t lowest = -1, highest = 0;
  for (int i = 0; i < 1000; i++) {
    char array[n + i % 2];
    fill(array, n, i);
    if ((uintptr_t)array < lowest) lowest = (uintptr_t)array;
    if ((uintptr_t)array > highest) highest = (uintptr_t)array;
  }
  // Released arrays start at nearly the same address each turn. If they were kept, 1000 turns
  // would spread them over about 1000 * n bytes.
  return highest - lowest > 100;
}

// Each turn keeps its block, and outgoing arguments do not touch it.
APART static long chain(int n) {
  struct node { struct node* next; long value; }* list = 0;
  for (int i = 0; i < n; i++) {
    // alloca memory lasts until the function returns, not just to the end of the turn, so the
    // links stay valid. ten gives 10 * i + 5 here, for example 25 for i = 2.
    struct node* node = i % 3 ? alloca(sizeof *node) : alloca(sizeof *node + i);
    *node = (struct node){list, ten(i, 2, 3, 4, 5, 6, 7, 8, 9, i)};
    list = node;
  }
  long sum = 0;
  for (; list; list = list->next) sum = sum * 3 + list->value;
  return sum;
}

APART static int matrix(int rows, int columns) {
  int m[rows][columns];
  _Alignas(128) char aligned[rows];
  for (int i = 0; i < rows; i++)
    for (int j = 0; j < columns; j++) m[i][j] = i * j;
  // For 5 rows and 7 columns this is 4 * 5 + 140 + 1 + 0 = 161; the last term is 0 when the
  // alignment is kept.
  return m[rows - 1][columns - 2] + sizeof m + fill(aligned, rows, 1) + (volatile uintptr_t)aligned % 128;
}

int main(int argc, char** argv) {
  printf("%d %ld %d\n", grows_in_loop(argc * 1000), chain(argc * 20), matrix(argc * 5, 7));
  return 0;
}
