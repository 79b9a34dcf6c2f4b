// Variables that may be kept in registers for a while, next to the ways in which their memory can still be seen.
// QX-FLAGS: -msimdgen-options -mcond-move-if
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KEEP __attribute__((noinline))

int g, h;
static int hidden;
struct { int count; short part; double sum; } totals;
extern int absent __attribute__((weak));

KEEP int through_pointer(int* p) { g = 1; *p = 2; return g; }
KEEP int through_hidden(int* p) { hidden = 1; *p = 2; return hidden; }
KEEP int read_through(int* p, int n) { int s = 0; for (int i = 0; i < n; i++) g++, s += *p; return s; }
KEEP int member_through(short* p) { totals.part = 1; *p = 2; return totals.part; }
KEEP int perhaps_absent(void) { return &absent ? absent : -1; }

KEEP int recursive(int n) {
  static int depth;
  depth++;
  if (n > 0) recursive(n - 1);
  return depth;
}

// The loop reads the static under a call that comes back here and writes it.
KEEP int levels_seen(int n) {
  static int level;
  level = n;
  int seen = 0;
  for (int i = 0; i < 3; i++) {
    if (n > 0) levels_seen(n - 1);
    seen = seen * 10 + level;
  }
  return seen;
}

KEEP void bump(int* p) { ++*p; }

// The local lives in memory around the calls, and in a register only in the loop, which has two exits.
KEEP int local_in_loop(int n, int stop) {
  int x = 5;
  bump(&x);
  for (int i = 0; i < n; i++) {
    if (i == stop) break;
    x += i, totals.count++, totals.sum += x;
    if (i & 1) h = x;
  }
  bump(&x);
  return x;
}

KEEP long copies_from_parameter(const long* from, int n) {
  long copy[4], first = from[n];
  memcpy(copy, from, sizeof copy);
  return first + copy[n];
}

KEEP int diamond(int c, int x) {
  int y = 0;
  if (c) x = 1; else y = x, x = 2;
  return 10 * x + y;
}

KEEP int swap_if_less(int a, int b) {
  if (a < b) { int t = a; a = b; b = t; }
  return 10 * a + b;
}

KEEP double unordered(double a, double b) {
  double r = 1;
  if (a < b) r = 2;
  if (a != b) b = 3; else r = 4;
  return r + 10 * b;
}

// The value of the trip before is read between the load and its conversion.
KEEP unsigned previous_byte(const int* p, int n) {
  unsigned sum = 0;
  unsigned char byte = 1;
  for (int i = 0; i < n; i++) {
    int word = p[i];
    sum = sum * 3 + byte;
    byte = word;
  }
  return sum;
}

static void report_at_exit(void) { printf("%d\n", g); }

int main(void) {
  printf("%d ", through_pointer(&g));
  printf("%d ", through_hidden(&hidden));
  printf("%d %d %d %d\n", read_through(&g, 4), member_through(&totals.part), perhaps_absent(), recursive(3));
  printf("%d\n", levels_seen(2));
  for (int stop = 0; stop < 12; stop += 5) {
    int x = local_in_loop(7, stop);
    printf("%d %d %d %g\n", x, h, totals.count, totals.sum);
  }
  printf("%ld\n", copies_from_parameter((const long[]){1, 20, 300, 4000}, 2));
  printf("%d %d %d %d\n", diamond(1, 7), diamond(0, 7), swap_if_less(1, 2), swap_if_less(2, 1));
  printf("%g %g %g\n", unordered(1, 2), unordered(2, 2), unordered(__builtin_nan(""), 2));
  printf("%u\n", previous_byte((const int[]){0x102, -1, 0x7f03, 4}, 4));

  atexit(report_at_exit);
  for (g = 0;; g++)
    if (g == 9) exit(0);
}
