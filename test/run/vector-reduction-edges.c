// Integer reductions at their edges, in loops of no iteration, part of a strip, whole strips and several: bit
// operations under a mask, products, sums into elements that an index vector picks (several lanes on one element, two
// sums into one array in a row, two into neighbouring elements, and one with a read of that array in between), the
// position of a maximum among equal ones in different strips, an extreme that never beats its start, one in a loop
// with an exit, unsigned 64-bit extremes, narrow extremes under a mask and the position of the largest absolute value.
// QX-FLAGS: -mlist-vector
#include <stdint.h>
#include <stdio.h>

#define APART __attribute__((noinline))
enum { N = 1000, PLACES = 37 };
int32_t a[N], b[N], place[N];
int64_t totals[N], pairs[PLACES][2];
uint64_t u[N];
int8_t c8[N];
int16_t c16[N];

APART int32_t all_and(int n) { int32_t m = -1; for (int i = 0; i < n; i++) m &= a[i]; return m; }
APART int32_t all_or(int n) { int32_t m = 0; for (int i = 0; i < n; i++) m |= a[i]; return m; }
APART int32_t all_xor(int n) { int32_t m = 0; for (int i = 0; i < n; i++) m ^= a[i]; return m; }
APART int32_t kept_and(int n) {
  int32_t m = 0x7fffffff;
  for (int i = 0; i < n; i++) if (b[i] > 3) m &= a[i];
  return m;
}
APART int64_t kept_or(int n) {
  int64_t m = 0;
  for (int i = 0; i < n; i++) if (b[i] & 1) m |= (int64_t)a[i] << 20;
  return m;
}
APART int64_t invariant_difference(int n, int64_t c) {
  int64_t s = 7;
  for (int i = 0; i < n; i++) if (b[i] > 3) s -= c;
  return s;
}
APART int32_t product(int n) { int32_t p = 3; for (int i = 0; i < n; i++) p *= a[i] | 1; return p; }
APART int64_t kept_product(int n) {
  int64_t p = 3;
  for (int i = 0; i < n; i++) if (b[i] & 1) p *= (a[i] & 3) + 1;
  return p;
}
APART void scatter_sum(int n) { for (int i = 0; i < n; i++) totals[place[i]] += a[i]; }
APART void scatter_sums(int n) {
  for (int i = 0; i < n; i++) {
    totals[place[i]] += a[i];
    totals[place[i]] += 2;
  }
}
APART void scatter_pairs(int n) {
  for (int i = 0; i < n; i++) {
    pairs[place[i]][0] += a[i];
    pairs[place[i]][1] += b[i] * 3;
  }
}
APART int64_t scatter_sums_read_between(int n) {
  int64_t seen = 0;
  for (int i = 0; i < n; i++) {
    totals[place[i]] += a[i];
    seen += totals[place[i]];
    totals[place[i]] -= 1;
  }
  return seen;
}
APART int last_max(int n) {
  int m = a[0], k = -5;
  for (int i = 0; i < n; i++) if (a[i] >= m) { m = a[i]; k = i; }
  return k * 10000 + m;
}
APART int first_max(int n) {
  int m = a[0], k = -5;
  for (int i = 0; i < n; i++) if (a[i] > m) { m = a[i]; k = i; }
  return k * 10000 + m;
}
APART int last_min(int n) {
  int m = a[0], k = -5;
  for (int i = 0; i < n; i++) if (a[i] <= m) { m = a[i]; k = i; }
  return k * 10000 + m;
}
APART int never_beaten(int n) {
  int m = 1 << 30, k = -5;
  for (int i = 0; i < n; i++) if (a[i] > m) { m = a[i]; k = i; }
  return k;
}
APART int max_before_exit(int n) {
  int m = a[0], k = -5;
  for (int i = 0; i < n; i++) {
    if (b[i] == 12345) break;
    if (a[i] > m) { m = a[i]; k = i; }
  }
  return k * 10000 + m;
}
APART uint64_t unsigned_max(int n) { uint64_t m = 0; for (int i = 0; i < n; i++) m = u[i] > m ? u[i] : m; return m; }
APART uint64_t unsigned_min(int n) { uint64_t m = ~0ull; for (int i = 0; i < n; i++) m = u[i] < m ? u[i] : m; return m; }
APART int8_t kept_max8(int n) {
  int8_t m = -128;
  for (int i = 0; i < n; i++) if (b[i] > 2) m = c8[i] > m ? c8[i] : m;
  return m;
}
APART int16_t min16(int n) { int16_t m = 32767; for (int i = 0; i < n; i++) m = c16[i] < m ? c16[i] : m; return m; }
APART int largest_magnitude_at(int n) {
  int m = 0, k = -1;
  for (int i = 0; i < n; i++) {
    int v = a[i] < 0 ? -a[i] : a[i];
    if (v > m) { m = v; k = i; }
  }
  return k;
}

int main(void) {
  unsigned r = 12345;
  for (int i = 0; i < N; i++) {
    r = r * 1103515245u + 12345u;
    a[i] = (int)(r >> 8) % 2001 - 1000;
    b[i] = (r >> 3) % 10;
    u[i] = ((uint64_t)r << 33) ^ r;
    c8[i] = (int8_t)(r >> 9);
    c16[i] = (int16_t)(r >> 7);
    place[i] = (r >> 4) % PLACES;
    totals[i] = i;
  }
  // Equal maxima in different strips, and a minimum that only its magnitude finds.
  a[700] = a[300] = a[301] = 2000;
  a[900] = -3000;
  const int counts[] = {0, 1, 5, 63, 64, 65, 200, 256, 257, N};
  for (int j = 0; j < (int)(sizeof counts / sizeof counts[0]); j++) {
    int n = counts[j];
    printf("%d: %d %d %d %d %lld %lld %d %lld\n", n, all_and(n), all_or(n), all_xor(n), kept_and(n),
           (long long)kept_or(n), (long long)invariant_difference(n, 3), product(n), (long long)kept_product(n));
    scatter_sum(n);
    scatter_sums(n);
    long long seen = scatter_sums_read_between(n);
    long long check = 0;
    scatter_pairs(n);
    for (int i = 0; i < PLACES; i++) check = check * 31 + totals[i] + 7 * pairs[i][0] - pairs[i][1];
    printf("  %lld %lld | %d %d %d %d %d | %llu %llu %d %d %d\n", check, seen, last_max(n), first_max(n), last_min(n),
           never_beaten(n), max_before_exit(n), (unsigned long long)unsigned_max(n),
           (unsigned long long)unsigned_min(n), kept_max8(n), min16(n), largest_magnitude_at(n));
  }
  return 0;
}
