// A vector or mask passes between routines only as a result: a parameter or an argument of such a type is refused.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck --check-prefix=PARAMETER %s
// RUN: %exits 1 qxc -O0 -DARGUMENT %s -o %t.s 2>&1 | FileCheck --check-prefix=ARGUMENT %s

#ifdef ARGUMENT
vr256si twice(vr256si v);
int main(void) {
  vr256si a;
  a[0] = 1;
  vr256si b = twice(a);
  return b[0];
}
#else
vr256si twice(vr256si v) { return v + v; }
#endif

// PARAMETER: vector-parameters.c: qxc: Restriction: Not supported yet: a parameter of a vector or mask type.
// ARGUMENT: vector-parameters.c: qxc: Restriction: Not supported yet: an argument of a vector or mask type.
