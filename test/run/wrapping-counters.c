// Loops whose 32-bit counters are lowered as `n - 1`, which wraps while n is 0: assuming that induction variables do
// not overflow must not take the wrap for a step when the program's own counters never overflow.
// QX-FLAGS: -msimdgen-options -fignore-induction-variable-overflow

#include <stdio.h>
#include <string.h>

#define APART __attribute__((noinline))

char buf[40];
int off;

// The bound of the inner loop is the outer loop's counter, starting at 0.
APART static int prefix_intact(void) {
  int faults = 0;
  for (off = 0; off < 8; off++)
    for (int len = 1; len < 8; len++) {
      memset(buf, 'a', 16);
      memset(buf + off, 'B', len);
      const char* q = buf;
      for (int i = 0; i < off; i++, q++) faults += *q != 'a';
    }
  return faults;
}

APART static int regions(int off, int len) {
  const char* q = buf;
  int bad = 0;
  for (int i = 0; i < off; i++, q++) bad |= *q != 'a';
  for (int i = 0; i < len; i++, q++) bad |= (*q != 0) << 1;
  for (int i = 0; i < 8; i++, q++) bad |= (*q != 'a') << 2;
  return bad;
}

int main(void) {
  int sum = 0;
  for (int start = 0; start < 8; start++)
    for (int len = 1; len < 20; len++) {
      memset(buf, 'a', sizeof buf);
      memset(buf + start, 0, len);
      sum += regions(start, len);
    }
  printf("%d %d\n", prefix_intact(), sum);
  return 0;
}
