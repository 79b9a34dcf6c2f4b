// When registers run out, a load is repeated instead of being spilled, unless it is volatile or that is switched off.
// RUN: qx-clang -fsimdgen -O1 -msched-block -DQUALIFIER= -S %s -o %t.s
// RUN: not grep spill %t.s && test $(grep -c 'ld.*dummyarg' %t.s) -gt 65
// RUN: qx-clang -fsimdgen -O1 -msched-block -DQUALIFIER=volatile -S %s -o %t.s
// RUN: grep -q spill %t.s && test $(grep -c 'ld.*dummyarg' %t.s) -eq 65
// RUN: qx-clang -fsimdgen -O1 -msched-block -DQUALIFIER= -msimdgen-options -qP3OPT_x_mode=false -S %s -o %t.s
// RUN: grep -q spill %t.s && test $(grep -c 'ld.*dummyarg' %t.s) -eq 65

#define TIMES8(X, n) X(n##0) X(n##1) X(n##2) X(n##3) X(n##4) X(n##5) X(n##6) X(n##7)
#define TIMES64(X) TIMES8(X, 1) TIMES8(X, 2) TIMES8(X, 3) TIMES8(X, 4) TIMES8(X, 5) TIMES8(X, 6) TIMES8(X, 7) TIMES8(X, 8)
#define LOAD(i) unsigned long v##i = cells[i];
#define HASH(i) total = (total ^ v##i) * total;

unsigned long hash_twice(QUALIFIER unsigned long *cells, unsigned long total) {
  TIMES64(LOAD)
  TIMES64(HASH)
  TIMES64(HASH)
  return total + cells[0];
}
