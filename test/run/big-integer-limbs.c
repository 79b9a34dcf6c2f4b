// Arbitrary-precision unsigned integers on 32-bit limbs: sums, differences, products, short division and printing.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Computes 60!, the 300th Fibonacci number and its square, and 2^512 - 1 on fixed arrays of limbs,
// and prints them in decimal. Each routine carries through 64-bit intermediates or an explicit
// borrow and leaves n exact, since comparison and the tests for zero rely on it. Capacity is 1280
// bits: the multiplication drops what lies beyond, while the additions and big_mul_small need the
// caller to leave room for a carry limb.
enum { LIMBS = 40 };

typedef struct {
  int n;  // limbs in use, the top one not zero unless n == 1
  // Least significant limb first.
  uint32_t d[LIMBS];
} Big;

static void big_set(Big* a, uint32_t v) {
  memset(a, 0, sizeof *a);
  a->n = 1;
  a->d[0] = v;
}

static void big_trim(Big* a) {
  while (a->n > 1 && a->d[a->n - 1] == 0) a->n--;
}

// r may be a or b: limb i is read before it is written, and r->n is set only after the loop.
static void big_add(Big* r, const Big* a, const Big* b) {
  int n = a->n > b->n ? a->n : b->n;
  uint32_t carry = 0;
  for (int i = 0; i < n; i++) {
    uint64_t s = (uint64_t)(i < a->n ? a->d[i] : 0) + (i < b->n ? b->d[i] : 0) + carry;
    r->d[i] = (uint32_t)s;
    carry = (uint32_t)(s >> 32);
  }
  r->n = n;
  if (carry) r->d[r->n++] = carry;
}

// a - b where a >= b.
static void big_sub(Big* r, const Big* a, const Big* b) {
  uint32_t borrow = 0;
  for (int i = 0; i < a->n; i++) {
    uint32_t bi = i < b->n ? b->d[i] : 0;
    uint32_t t = a->d[i] - bi - borrow;
    // Borrow arises if either step wraps, taking bi away or then the old borrow. It must be worked
    // out before r->d[i] is stored, as r may be a.
    borrow = (a->d[i] < bi) || (a->d[i] - bi < borrow);
    r->d[i] = t;
  }
  r->n = a->n;
  big_trim(r);
}

static void big_mul(Big* r, const Big* a, const Big* b) {
  // Building the product apart from r lets r be one of the factors.
  uint32_t t[LIMBS] = {0};
  for (int i = 0; i < a->n; i++) {
    uint64_t carry = 0;
    for (int j = 0; j < b->n && i + j < LIMBS; j++) {
      // This cannot overflow: (2^32 - 1)^2 + 2(2^32 - 1) is exactly 2^64 - 1.
      uint64_t p = (uint64_t)a->d[i] * b->d[j] + t[i + j] + carry;
      t[i + j] = (uint32_t)p;
      carry = p >> 32;
    }
    // Plain assignment is enough, because earlier rows end below this limb.
    if (i + b->n < LIMBS) t[i + b->n] = (uint32_t)carry;
  }
  r->n = a->n + b->n < LIMBS ? a->n + b->n : LIMBS;
  memcpy(r->d, t, sizeof t);
  big_trim(r);
}

static void big_mul_small(Big* a, uint32_t m) {
  uint32_t carry = 0;
  for (int i = 0; i < a->n; i++) {
    uint64_t p = (uint64_t)a->d[i] * m + carry;
    a->d[i] = (uint32_t)p;
    carry = (uint32_t)(p >> 32);
  }
  if (carry) a->d[a->n++] = carry;
}

// Leaves the quotient in a and returns the remainder; m must not be zero.
static uint32_t big_div_small(Big* a, uint32_t m) {
  uint64_t rem = 0;
  for (int i = a->n - 1; i >= 0; i--) {
    // rem is below m, so cur / m always fits in 32 bits.
    uint64_t cur = (rem << 32) | a->d[i];
    a->d[i] = (uint32_t)(cur / m);
    rem = cur % m;
  }
  big_trim(a);
  return (uint32_t)rem;
}

static int big_cmp(const Big* a, const Big* b) {
  // More limbs means a larger number only because top limbs are not zero.
  if (a->n != b->n) return a->n < b->n ? -1 : 1;
  for (int i = a->n - 1; i >= 0; i--)
    if (a->d[i] != b->d[i]) return a->d[i] < b->d[i] ? -1 : 1;
  return 0;
}

static void big_print(const char* label, const Big* a) {
  // The division consumes its operand, so it works on a copy.
  Big t = *a;
  char buf[LIMBS * 10 + 1];
  int k = (int)sizeof buf - 1;
  buf[k] = 0;
  do {
    uint32_t chunk = big_div_small(&t, 1000000000u);
    // Each chunk fills nine places, zeros included, since those inside the number count. Leading
    // zeros are skipped at the end, except the last digit, so zero prints as 0.
    for (int i = 0; i < 9; i++) {
      buf[--k] = (char)('0' + chunk % 10);
      chunk /= 10;
    }
  } while (!(t.n == 1 && t.d[0] == 0));
  while (buf[k] == '0' && buf[k + 1]) k++;
  printf("%s %s\n", label, buf + k);
}

static unsigned big_popcount(const Big* a) {
  unsigned c = 0;
  for (int i = 0; i < a->n; i++) c += (unsigned)__builtin_popcount(a->d[i]);
  return c;
}

int main(void) {
  Big f, g, h, k;
  big_set(&f, 1);
  for (uint32_t i = 2; i <= 60; i++) big_mul_small(&f, i);
  big_print("60!", &f);
  printf("60! limbs %d bits set %u\n", f.n, big_popcount(&f));

  // Fibonacci numbers by repeated addition.
  big_set(&g, 0);
  big_set(&h, 1);
  // g and h are neighbours in the sequence, starting at 0 and 1, so after 300 steps g is the
  // 300th.
  for (int i = 0; i < 300; i++) {
    big_add(&k, &g, &h);
    g = h;
    h = k;
  }
  big_print("fib300", &g);

  big_mul(&k, &g, &g);
  big_print("fib300^2", &k);
  big_sub(&k, &k, &f);
  big_print("fib300^2-60!", &k);
  printf("cmp %d %d %d\n", big_cmp(&f, &g), big_cmp(&g, &f), big_cmp(&g, &g));

  // 2^512 - 1 from all-ones limbs, then plus one carries through every limb.
  Big ones, one;
  big_set(&ones, 0);
  // big_set left n at 1, so it is raised by hand to match the limbs filled next.
  ones.n = 16;
  for (int i = 0; i < 16; i++) ones.d[i] = 0xffffffffu;
  big_set(&one, 1);
  big_add(&k, &ones, &one);
  printf("carry limbs %d top %08x low %08x\n", k.n, k.d[k.n - 1], k.d[0]);
  // The borrow runs through all 16 zero limbs and clears the 17th, which must be trimmed for the
  // comparison to give 0.
  big_sub(&h, &k, &one);
  printf("back %d\n", big_cmp(&h, &ones));

  uint32_t digits = 0;
  Big t = f;
  while (!(t.n == 1 && t.d[0] == 0)) digits += big_div_small(&t, 10);
  printf("60! digit sum %u\n", digits);
  return 0;
}
