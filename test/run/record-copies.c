// Whole records copied and cleared: member by member where they are small and plain, through the block routines where
// they are large, unions or volatile, with arrays of scalars and of records inside.
#include <stdio.h>
#include <string.h>

struct point { short x; char tag; };
struct shape { int grid[2][3]; double scale; struct point corners[2]; long id; };
struct large { double values[12]; int count; };
union word { long whole; unsigned char bytes[8]; };

static void copy_shape(struct shape* to, const struct shape* from) { *to = *from; }
static void copy_large(struct large* to, const struct large* from) { *to = *from; }
static void copy_word(union word* to, const union word* from) { *to = *from; }
static void copy_volatile(volatile struct point* to, const struct point* from) { *to = *from; }
static void clear_shape(struct shape* s) {
  // One initialiser is enough: the members without one are zeroed too, nested arrays and records
  // included.
  const struct shape empty = {0};
  *s = empty;
}

static long sum_shape(const struct shape* s) {
  // Scaling by 4 keeps the quarters of the double in the integer sum: 2.25 gives 9.
  long sum = s->id + (long)(s->scale * 4);
  // The weight i + 1 differs for each element, so two unequal elements that change places change
  // the sum. For main's grid, -3 to 32 in steps of 7, this adds 427.
  for (int i = 0; i < 6; i++) sum += s->grid[i / 3][i % 3] * (i + 1);
  for (int i = 0; i < 2; i++) sum += s->corners[i].x * 10 + s->corners[i].tag;
  return sum;
}

int main(void) {
  struct shape a, b;
  // Fills the target with a pattern first, so a member that the copy misses shows up as a wrong
  // value instead of passing by luck.
  memset(&b, 0x5a, sizeof b);
  for (int i = 0; i < 6; i++) a.grid[i / 3][i % 3] = i * 7 - 3;
  a.scale = 2.25;
  a.corners[0] = (struct point){-5, 'a'};
  a.corners[1] = (struct point){9, 'z'};
  a.id = -123456789012L;
  copy_shape(&b, &a);
  printf("copy %ld %d %d %c\n", sum_shape(&b), b.grid[1][2], b.corners[1].x, b.corners[0].tag);
  clear_shape(&b);
  printf("clear %ld %g\n", sum_shape(&b), b.scale);

  struct large l, m;
  for (int i = 0; i < 12; i++) l.values[i] = i * 0.5;
  l.count = 12;
  copy_large(&m, &l);
  // Elements 11 and 3 hold 5.5 and 1.5, so the sum is 7.
  printf("large %g %d\n", m.values[11] + m.values[3], m.count);

  union word u = {.whole = 0x0102030405060708L}, v;
  copy_word(&v, &u);
  // The first byte depends on byte order: 8 on a little-endian machine, 1 on a big-endian one.
  printf("union %lx %d\n", v.whole, v.bytes[0]);

  volatile struct point p;
  copy_volatile(&p, &a.corners[1]);
  printf("volatile %d %c\n", p.x, p.tag);
  return 0;
}
