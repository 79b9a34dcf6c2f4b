// A typedef of a variable-length array keeps the bound that it had where it was declared.
#include <stdio.h>

__attribute__((noinline)) static long measure(int n, int step) {
  long total = 0;
  for (int round = 0; round < 3; round++, n += step) {
    typedef double row[n + 1];
    typedef row grid[2];
    n *= 2;  // changes nothing of the types above
    grid cells;
    row* last = &cells[1];
    (*last)[0] = round;
    total += (long)sizeof(row) * 100 + (long)sizeof(grid) + (long)sizeof cells + (long)((char*)(last + 1) - (char*)cells);
    total += (long)(*last)[0];
  }
  return total;
}

int main(void) {
  printf("%ld %ld\n", measure(1, 1), measure(4, -1));
  return 0;
}
