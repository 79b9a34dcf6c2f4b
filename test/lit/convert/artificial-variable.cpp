// A member function's `this` is described by a variable without file or line: the instructions that take their place
// from it have none, and the others keep their lines.
// RUN: qx-clang++ -fsimdgen -O0 -g -msimdgen-options --Zdebug -msimdgen-options --Zdebug-types=gensrcinfo -S %s \
// RUN:   -o %t.s 2>&1 | FileCheck %s
// CHECK: Create POSITION{{.*}} column_num=44, line_num=[[@LINE+3]],
// CHECK-NOT: line_num=0,
// CHECK: Number of source lines: 10
struct S { int v; int get() const { return v + 1; } };
int use(S& s) { return s.get(); }
