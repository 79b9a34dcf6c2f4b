// RUN: qx-clang -fsimdgen -O2 -S %s -o - | FileCheck %s

struct __attribute__((packed)) {
  char c;
  volatile int v;
} s;

// CHECK-LABEL: touch:
// CHECK-COUNT-2: stl
// CHECK: ldl
// CHECK-NOT: {{stl|ldl}}
void touch(void) {
  s.v = 1;
  s.v = 2;
  (void)s.v;
}
