// The size expressions of variably modified types are evaluated where the type is written: in sizeof of a type or of
// an array of variable length, in a cast, in typeof, in va_arg, in a declaration whose type comes from typeof and in
// a compound literal, whose arithmetic then steps by the bounds it set.
#include <stdarg.h>
#include <stdio.h>

static int a[10];

static int from_list(int *count, ...) {
  va_list ap;
  va_start(ap, count);
  int (*p)[10] = va_arg(ap, typeof(int (*)[++*count]));
  va_end(ap);
  return p == &a;
}

int main(void) {
  int i = 0, j = -1, k = -1, n = 4;
  void *p = a;
  unsigned long size = sizeof(int[n++]);
  printf("sizeof type: %lu %d\n", size, n);
  char b[2][n + 3];
  size = sizeof(b[i++ + sizeof(j++)]);
  printf("sizeof array: %lu %d %d\n", size, i, j);
  (j = ++i), (void)(int (*)[(k = ++i)])p;
  printf("cast: %d %d %d\n", i, j, k);
  size = sizeof(*(char (*)[(k = ++i) + 1])p);
  printf("sizeof what a cast writes: %lu %d %d\n", size, i, k);
  (j = ++i), (void)(typeof(int (*)[(k = ++i)]))p;
  printf("typeof type: %d %d %d\n", i, j, k);
  (j = ++i), (void)((typeof(1 + (int (*)[(k = ++i)])p))p);
  printf("typeof expression: %d %d %d\n", i, j, k);
  typeof(b[i++]) c;
  printf("declaration: %d %lu\n", i, sizeof c);
  int count = 3;
  int found = from_list(&count, &a);
  printf("va_arg: %d %d\n", found, count);
  int *q = (int *)++(int (*)[(k = i + 1)]){(void *)a};
  printf("compound literal: %d %d %d\n", (int)(q - a), i, k);
  int (*rows)[k + 1] = (void *)a;
  q = (int *)((int (*)[++k]){(void *)a} + 1);
  q += (int *)((typeof(++i, rows)){rows} += 1) - a;
  printf("compound literal in arithmetic: %d %d %d\n", (int)(q - a), i, k);
  void *r = (int (*)[(k = ++i)]){p};
  long braced = (long){k + 1};
  printf("compound literal of a value: %d %d %d %ld\n", r == p, i, k, braced);
  for (int round = 0; round < 3; round++) size += sizeof(int[n][++k]);
  printf("in a loop: %lu %d\n", size, k);
  return 0;
}
