// Bit fields near the end of packed records that have fewer bytes left than the field's type: each is read and
// written within its record. The records live in blocks from malloc, whose bounds the simulator checks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct __attribute__((packed)) three { int v : 24; };
struct __attribute__((packed)) two { unsigned a : 4; int b : 12; };
struct __attribute__((packed)) one { unsigned v : 7; };
struct __attribute__((packed)) tail { unsigned a; unsigned char b; unsigned c : 8; };
struct __attribute__((packed)) five { char c; long long v : 28; };
struct __attribute__((packed)) forty { long v : 40; };

static void* block(size_t size) {
  void* p = malloc(size);
  memset(p, 0x5a, size);
  return p;
}

__attribute__((noinline)) static void bump(struct three* t, struct two* w, struct one* o, struct tail* l, struct five* f,
                                           struct forty* g) {
  t[1].v -= 0x100;
  w->b *= 3;
  w->a++;
  o->v ^= 0x55;
  l->c += 0x31;
  f->v = f->v * 2 - 1;
  g->v >>= 3;
}

int main(void) {
  struct three* t = block(2 * sizeof *t);
  struct two* w = block(sizeof *w);
  struct one* o = block(sizeof *o);
  struct tail* l = block(sizeof *l);
  struct five* f = block(sizeof *f);
  struct forty* g = block(sizeof *g);
  t[0].v = 0x123456;
  t[1].v = -5;
  w->a = 9;
  w->b = -700;
  o->v = 100;
  l->a = 0x11223344;
  l->b = 0x66;
  l->c = 0xab;
  f->c = 'f';
  f->v = -0x1234567;
  g->v = -0x123456789aL;
  bump(t, w, o, l, f, g);
  printf("%zu %zu %zu %zu %zu %zu\n", sizeof *t, sizeof *w, sizeof *o, sizeof *l, sizeof *f, sizeof *g);
  printf("%x %d, %u %d, %u, %x %x %x, %c %d, %ld\n", t[0].v, t[1].v, w->a, w->b, o->v, l->a, l->b, l->c, f->c,
         (int)f->v, (long)g->v);
  // The bytes around each field stay as they were: a record's neighbours in memory, and its other members.
  struct three local[3] = {{1}, {-2}, {3}};
  local[1].v = 0x7fffff;
  printf("%d %d %d\n", local[0].v, local[1].v, local[2].v);
  return 0;
}
