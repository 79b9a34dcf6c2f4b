// How arguments and results are passed, in C and in C++.

// RUN: qx-clang -w -S -emit-llvm -Xclang -disable-noundef-analysis %s -o - | FileCheck %s --check-prefixes=CHECK,C
// RUN: qx-clang++ -w -S -emit-llvm -Xclang -disable-noundef-analysis -x c++ %s -o - | FileCheck %s --check-prefixes=CHECK,CXX

#ifdef __cplusplus
#define _Bool bool
extern "C" {
#endif

// CHECK: signext i32 @narrow(i8 signext %0, i1 zeroext %1, i16 zeroext %2, i32 signext %3, i32 zeroext %4)
int narrow(char a, _Bool b, unsigned short c, int d, unsigned e) { return 0; }

// CHECK: zeroext i32 @enumerations(i32 zeroext %0, i32 signext %1)
enum natural { ONE = 1 };
enum whole { MINUS_ONE = -1 };
enum natural enumerations(enum natural a, enum whole b) { return a; }

// CHECK: dso_local i64 @wide(i8* %0, float %1, fp128 %2)
long wide(void* a, float b, long double c) { return 0; }

// CHECK: { double, double } @complex_parts(float %0, float %1)
_Complex double complex_parts(_Complex float z) { return z; }

// CHECK: void @record(%struct.one* noalias sret(%struct.one) align 4 %0, %struct.one* byval(%struct.one) align 4 %1)
struct one { int x; };
struct one record(struct one a) { return a; }

// CHECK: @bit_precise(i7 signext %0, i200* byval(i200) align 8 %1)
void bit_precise(_BitInt(7) a, _BitInt(200) b) {}
// The older spelling names the same types; 128 bits are wider than a register.
// CHECK: @extended(i7 zeroext %0, i128* byval(i128) align 8 %1)
void extended(unsigned _ExtInt(7) a, _ExtInt(128) b) {}

// An integer wider than a register is read from the variadic arguments through the address of its copy.
// CHECK-LABEL: @wide_variadic(
// CHECK: va_arg i8** %{{.*}}, i128*
// CHECK-NOT: va_arg
__int128 wide_variadic(int n, ...) {
  __builtin_va_list list;
  __builtin_va_start(list, n);
  return __builtin_va_arg(list, __int128);
}

// A complex value travels as its two parts among the variadic arguments too, and va_arg reads them so; a pointer to
// one is read as a pointer.
// CHECK-LABEL: @variadic(
// CHECK: va_arg i8** %{{.*}}, { double, double }*
// CHECK-NEXT: store { double, double }*
// CHECK: va_arg i8** %{{.*}}, double
// CHECK: va_arg i8** %{{.*}}, double
// CHECK: @variadic(double %{{.*}}, double %{{.*}}, i32 signext 1, double %{{.*}}, double %{{.*}}, { double, double }*
void variadic(_Complex double z, ...) {
  __builtin_va_list list;
  __builtin_va_start(list, z);
  _Complex double* pointer = __builtin_va_arg(list, _Complex double*);
  variadic(__builtin_va_arg(list, _Complex double), 1, z, pointer);
}

#ifdef __cplusplus
// CXX: @scoped(i32 %0, i16 signext %1)
enum class Int : int {};
enum class Short : short {};
void scoped(Int, Short) {}

// CXX: void @nontrivial(%struct.Owner* noalias sret(%struct.Owner) align 1 %0, %struct.Owner* %1)
struct Owner { ~Owner(); };
Owner nontrivial(Owner a) { return a; }

// CXX: define internal void @__cxx_global_var_init() {{.*}} section ".text.startup"
Owner global;
}
#else
// C: call void (i32, double, ...) bitcast
void unprototyped();
void caller(void) { unprototyped(1, 2.0); }
#endif
