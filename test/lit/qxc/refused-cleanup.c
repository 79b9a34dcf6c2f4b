// A cleanup has to run on every way out of its variable's scope, which qxc does not arrange: it refuses the variable
// rather than compile the scope without its cleanup.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s

void release(int* p);

int main(void) {
// CHECK: refused-cleanup.c:[[@LINE+1]]:7: error: a variable with the cleanup attribute is not supported
  int x __attribute__((cleanup(release))) = 0;
  return x;
}
