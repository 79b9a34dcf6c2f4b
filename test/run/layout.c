// Sizes, offsets and strides of packed, nested and empty records, of wide bit-fields and of arrays of arrays; offsets
// whose subscripts are known only when the program runs.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

// Changes packed, bit-field and nested records through functions kept out of line, and prints the
// sizes, offsets and contents that result. main works on the global records in place, so its
// prints depend on the steps before them: arounds[2] is copied from arounds[0], and the second
// round over the ninths starts from what the first stored in ninths[0].
struct __attribute__((packed)) packed { char c; struct { char d; int e; } inner; long l; short s; };
struct empty {};
struct around { char c; struct empty e; int i; _Bool b; };
struct bits24 { unsigned a : 24; char b; };
struct __attribute__((packed)) bits40 { unsigned long a : 40; char b; long c : 56; char d; };
// Fields that take one byte more than their type, and fields that end a record.
struct __attribute__((packed)) ninth { unsigned a : 3; int b : 31; long c : 61; unsigned long d : 64; short e : 15; };

struct packed packed = {1, {2, 3}, 4, 5};
struct around arounds[3] = {{1, {}, 2, 1}, {3, {}, 4, 0}};
struct bits24 bits24 = {0xabcdef, 7};
struct bits40 bits40 = {0xfedcba9876, 8, -2, 9};
struct ninth ninths[2] = {{5, -123456789, -0x123456789abcdL, 0xfedcba9876543210UL, -3}};
int grid[10][20];

__attribute__((noinline)) static int row_element(long k) { return (*(grid + k))[1]; }
__attribute__((noinline)) static int behind(int* p, int back) { return p[back]; }
__attribute__((noinline)) static void bump(struct packed* p) { p->inner.e += 10; p->l <<= 33; p->s--; }
// Unsigned fields wrap at their own width and must leave their neighbours alone: 0xabcdef +
// 0x600000 is 0x10bcdef, which 24 bits keep as 0x0bcdef while b stays 7.
__attribute__((noinline)) static void overflow(struct bits24* x, struct bits40* y) { x->a += 0x600000; y->a *= 3; y->c <<= 54; }
__attribute__((noinline)) static long step(struct ninth* p, int k) {
  p->a += k;
  p->b -= 1000 * k;
  long c = p->c++;
  p->d += 0x100000001UL * k;
  return c + (p->e = p->e * k - 1);
}

struct cell {
  char c;
  short s[3];
};
struct sheet {
  int a;
  struct cell b[10][2];
  double d;
};
__attribute__((noinline)) static size_t offset_of(int i, int j, int k) {
  // b starts at 4 and a cell takes 8 bytes with s at 2, so the result is 4 + 16i + 8j + 2 + 2k:
  // (7, 1, 2) gives 130.
  return offsetof(struct sheet, b[i][j].s[k]);
}

int main(void) {
  printf("%zu %zu %zu %zu\n", offset_of(0, 0, 0), offset_of(7, 1, 2), offset_of(-1, 0, 1), offsetof(struct sheet, d));
  bump(&packed);
  // The inner record keeps its own padding, as the attribute packs the outer one alone: e is at 5,
  // l at 9, and the whole takes 19 bytes.
  printf("%zu %zu: %d %d %d %ld %d\n", sizeof packed, offsetof(struct packed, l), packed.c, packed.inner.d, packed.inner.e,
         packed.l, packed.s);
  arounds[2] = arounds[0];
  for (int i = 0; i < 3; i++) printf("%d %d %d\n", arounds[i].c, arounds[i].i, arounds[i].b);

  overflow(&bits24, &bits40);
  printf("%x %d, %lx %d %ld %d\n", bits24.a, bits24.b, (unsigned long)bits40.a, bits40.b, (long)bits40.c, bits40.d);
  for (int i = 0; i < 2; i++) {
    struct ninth n = ninths[0];
    // k is 3, then 2: a goes from 5 to 8, which three bits keep as 0, and then to 2.
    long c = step(&n, 3 - i);
    ninths[i] = n;
    printf("%zu %ld: %u %d %ld %lx %d\n", sizeof n, c, ninths[i].a, ninths[i].b, (long)ninths[i].c,
           (unsigned long)ninths[i].d, ninths[i].e);
  }

  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 20; j++) grid[i][j] = 100 * i + j;
  printf("%d %d\n", row_element(7), behind(&grid[5][10], -7));

  union { float f; unsigned u; } pun = {1.5f};
  double d = -2.0;
  unsigned long bits;
  memcpy(&bits, &d, sizeof bits);
  printf("%x %lx\n", pun.u, bits);
  return 0;
}
