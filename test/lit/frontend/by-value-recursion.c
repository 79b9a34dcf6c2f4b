// A function with a record parameter passed by value keeps its calls to itself: a jump back would copy the new
// record over the one that the rest of the function still reads. Functions without one lose their calls as usual.

// RUN: qx-clang -w -O2 -S -emit-llvm %s -o - | FileCheck %s

struct step {
  double x;
  int y;
};
struct step next_step(double x);

// CHECK-LABEL: define {{.*}} @accumulate(
// CHECK: call {{.*}} @accumulate(
// CHECK: }
int accumulate(int n, struct step s) { return n == 0 ? 0 : accumulate(n - 1, next_step(s.x + 1)) + s.y; }

// CHECK-LABEL: define {{.*}} @count_down(
// CHECK-NOT: call {{.*}} @count_down(
// CHECK: }
int count_down(int n, int acc) { return n == 0 ? acc : count_down(n - 1, acc + n); }

// CHECK: attributes #{{[0-9]+}} = { {{.*}}"disable-tail-calls"="true"
