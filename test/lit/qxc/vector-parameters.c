// A vector passes between routines only as a result, and a mask not at all: a parameter or an argument of either
// type is refused, and so is a mask result, where the routine is defined and where it is called.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck --check-prefix=PARAMETER %s
// RUN: %exits 1 qxc -O0 -DARGUMENT %s -o %t.s 2>&1 | FileCheck --check-prefix=ARGUMENT %s
// RUN: %exits 1 qxc -O0 -DMASK_RETURNED %s -o %t.s 2>&1 | FileCheck --check-prefix=RESULT %s
// RUN: %exits 1 qxc -O2 -DMASK_RETURNED %s -o %t.s 2>&1 | FileCheck --check-prefix=RESULT %s
// RUN: %exits 1 qxc -O0 -DMASK_CALLED %s -o %t.s 2>&1 | FileCheck --check-prefix=RESULT %s
// RUN: %exits 1 qxc -O0 -DMASK_CALLED_THROUGH_POINTER %s -o %t.s 2>&1 | FileCheck --check-prefix=RESULT %s

#if defined(ARGUMENT)
vr256si twice(vr256si v);
int main(void) {
  vr256si a;
  a[0] = 1;
  vr256si b = twice(a);
  return b[0];
}
#elif defined(MASK_RETURNED)
static long values[256];
static vm256 make(void) { return __builtin_qx_vmcmpsl(__builtin_qx_vldsl(values), -13); }
int main(void) { return __builtin_qx_mask_pcnt(make()); }
#elif defined(MASK_CALLED)
vm256 make(void);
int main(void) { return __builtin_qx_mask_pcnt(make()); }
#elif defined(MASK_CALLED_THROUGH_POINTER)
vm256 (*make)(void);
int main(void) { return __builtin_qx_mask_pcnt(make()); }
#else
vr256si twice(vr256si v) { return v + v; }
#endif

// PARAMETER: vector-parameters.c: qxc: Restriction: Not supported yet: a parameter of a vector or mask type.
// ARGUMENT: vector-parameters.c: qxc: Restriction: Not supported yet: an argument of a vector or mask type.
// RESULT: vector-parameters.c: qxc: Restriction: Not supported yet: a result of a mask type.
