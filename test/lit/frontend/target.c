// Types, macros, register names and builtins, in C and in C++.

// RUN: qx-clang -fsyntax-only -Xclang -verify -std=c11 %s
// RUN: qx-clang++ -fsyntax-only -Xclang -verify -x c++ --target=qx-unknown-freebsd %s

// RUN: qx-clang -Werror -std=c99 -ffreestanding -dM -E %s | FileCheck %s --check-prefix=STRICT --implicit-check-not='define linux'
// STRICT: #define __STDC_HOSTED__ 0
// STRICT: #define unix 1
// RUN: qx-clang++ -pthread -dM -E -x c++ %s | FileCheck %s --check-prefix=GNU
// GNU: #define _GNU_SOURCE 1
// GNU: #define _REENTRANT 1
// GNU: #define linux 1
// RUN: qx-clang --target=qx-unknown-linux-android21 -dM -E -x c /dev/null | FileCheck %s --check-prefix=ANDROID \
// RUN:   --implicit-check-not=__gnu_linux__
// ANDROID: #define __ANDROID_API__ 21
// ANDROID: #define __ANDROID__ 1

// RUN: qx-clang -S -emit-llvm -DCODE %s -o - | FileCheck %s --check-prefix=IR
// IR: target datalayout = "e-m:e-i64:64-n32:64-S128-v64:64:64-
// IR: call <256 x double> @llvm.qx.vl.vld.vssl(i64 noundef 8,
// IR: call i32 @llvm.eh.sjlj.setjmp(

#if !(__qx__ && __qx && __ORX__ && _LP64 && __linux__ && __gnu_linux__ && __ELF__ && __LITTLE_ENDIAN__)
#error a macro is missing
#endif

_Static_assert(sizeof(long) == 8 && sizeof(void*) == 8 && _Alignof(double) == 8 && _Alignof(long long) == 8, "");
_Static_assert(sizeof(long double) == 16 && _Alignof(long double) == 16 && __LDBL_MANT_DIG__ == 113, "");
_Static_assert(__BIGGEST_ALIGNMENT__ == 8 && (__WCHAR_TYPE__)-1 > 0 && (char)-1 < 0, "");
struct largest_alignment { int x __attribute__((aligned)); };
_Static_assert(_Alignof(struct largest_alignment) == __BIGGEST_ALIGNMENT__, "");
_Static_assert(sizeof(__builtin_va_list) == 8 && __atomic_always_lock_free(8, 0) && !__atomic_always_lock_free(16, 0), "");
_Static_assert(__has_builtin(__builtin_qx_vl_svob) && !__has_builtin(__builtin_qx_vl_vec_exp_vvl), "");

typedef double vector __attribute__((vector_size(2048)));

void builtins(double* p, void** buffer) {
  vector v = __builtin_qx_vl_vld_vssl(8, p, 256);
  __builtin_qx_vl_vst_vssl(v, 8, p, 256);
  __builtin_setjmp(buffer);
}

#ifndef CODE
__attribute__((regcall)) void accepted(void);
__attribute__((stdcall)) void ignored(void);  // expected-warning {{calling convention is not supported for this target}}

void assembly(long x) {
  __asm__("" : "+r"(x) : : "s11", "sp", "sx63", "v63", "vl", "vix", "pmc14");
  __asm__("" : : : "vm1");  // expected-error {{unknown register name 'vm1' in asm}}
  __asm__("" : : "v"(x));   // expected-error {{invalid input constraint 'v' in asm}}
}
#endif
