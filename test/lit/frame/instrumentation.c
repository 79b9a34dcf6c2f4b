// RUN: qx-clang -fsimdgen -O0 -S -emit-llvm %s -o %t.ll
// RUN: qx-clang -fsimdgen -O0 -c -DHOOKS %s -o %t.hooks.o
// RUN: simdgen %t.ll -o %t.s -finstrument-functions -cprobe -p -qGLOB_trace_function=true
// RUN: qx-clang -fsimdgen %t.s %t.hooks.o -o %t && qxsim %t | FileCheck %s

// CHECK:      enter main
// CHECK:      enter twice
// CHECK-NEXT: mcount
// CHECK-NEXT: probe in 1
// CHECK-NEXT: profile in 1
// CHECK-NEXT: profile out 1
// CHECK-NEXT: probe out 1
// CHECK-NEXT: exit twice
// CHECK-NEXT: 42.0

#include <stdio.h>

double twice(double x);

#ifdef HOOKS
void __trace_func_enter(const char* name) { printf("enter %s\n", name); }
void __trace_func_exit(const char* name) { printf("exit %s\n", name); }
void mcount(void) { puts("mcount"); }
void __cprobe_func_enter(void* routine) { printf("probe in %d\n", routine == twice); }
void __cprobe_func_exit(void* routine) { printf("probe out %d\n", routine == twice); }
void __cyg_profile_func_enter(void* routine) { printf("profile in %d\n", routine == twice); }
void __cyg_profile_func_exit(void* routine) { printf("profile out %d\n", routine == twice); }
#else
double twice(double x) { return x + x; }
int main(void) { printf("%.1f\n", twice(21)); }
#endif

// Through the driver, clang has put in the calls already.
// RUN: qx-clang -fsimdgen -O0 -finstrument-functions %s %t.hooks.o -o %t && qxsim %t | FileCheck %s --check-prefix=ONCE
// ONCE:      profile in 0
// ONCE-NEXT: profile in 1
// ONCE-NEXT: profile out 1
// ONCE-NEXT: 42.0
