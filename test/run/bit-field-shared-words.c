// Bit fields whose words share bytes with fields of a wider type or with other members: a store to one writes back the
// bytes of the other, so neither may be read from a register across it, whatever their types.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

struct flags { unsigned lo : 3; int mid : 6; unsigned hi : 11; unsigned long wide : 37; };
struct mixed { short s; int b : 3; };

struct flags ka[4];
struct mixed xa[4];

NOINLINE void through_pointer(struct flags* p) {
  p->wide -= p->mid;
  p->lo = p->mid;
  p->wide -= p->mid;
}

NOINLINE void in_loop(long n) {
  for (long i = 0; i < n; i++) {
    ka[i].wide -= ka[i].mid;
    ka[i].lo = ka[i].mid;
    ka[i].wide -= ka[i].mid;
  }
}

NOINLINE void beside_member(struct mixed* p, short v) {
  p->s = v;
  p->b = 1;
  p->s += p->b;
}

NOINLINE void beside_member_in_loop(long n) {
  for (long i = 0; i < n; i++) {
    xa[i].s += 3;
    xa[i].b = xa[i].s;
    xa[i].s += xa[i].b;
  }
}

int main(void) {
  for (int i = 0; i < 4; i++) {
    ka[i].wide = 0x123456789ul * (i + 1), ka[i].mid = i - 4, ka[i].hi = 5 * i, ka[i].lo = i;
    xa[i].s = i * 7 - 9, xa[i].b = i;
  }
  through_pointer(&ka[3]);
  in_loop(3);
  beside_member_in_loop(3);
  beside_member(&xa[3], 11);
  for (int i = 0; i < 4; i++)
    printf("%lx %d %u %u, %d %d\n", (unsigned long)ka[i].wide, ka[i].mid, ka[i].hi, ka[i].lo, xa[i].s, xa[i].b);
  return 0;
}
