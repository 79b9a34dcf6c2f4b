// Every translation unit of the front end knows the compiler, the target and the builtin vector types; the source
// may not undefine or redefine the protected macros: a redefinition leaves the predefined value, also in the
// preprocessor alone and from the command line. GNU mode lets an #undef through after its warning; a -U of a
// protected macro or of no identifier ends the compilation.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O0 %s -o t.s
// RUN: %exits 1 qxc -O0 -std=c99 -DUNDEF %s -o t.s 2>&1 | FileCheck --check-prefix=UNDEF-ERROR %s
// RUN: qxc -O0 -std=gnu99 -DUNDEF %s -o t.s 2>&1 | FileCheck --check-prefix=UNDEF-WARNING %s
// RUN: qxc -O0 -std=gnu99 -DUNDEF -DGNU_UNDEF -qP1OPT_output_defined_macros=true %s -o t.s 2>/dev/null \
// RUN:   | FileCheck --check-prefix=UNDEF-REPORT %s
// RUN: qxc -O0 -DREDEFINE %s -o t.s 2>&1 | FileCheck --check-prefix=REDEFINE %s
// RUN: %exits 1 qxc -O0 -U__qx__ %s -o t.s 2>&1 | FileCheck --check-prefix=BAD-U -DNAME=__qx__ %s
// RUN: %exits 1 qxc -O0 -U1abc %s -o t.s 2>&1 | FileCheck --check-prefix=BAD-U -DNAME=1abc %s
// RUN: qxc -O0 -Ulinux %s -o t.s
// BAD-U: invalid macro undefinition: [[NAME]]
// RUN: qxc -O0 -D__ORX__=5 %s -o t.s 2>&1 | FileCheck --check-prefix=REDEFINE %s
// RUN: qxc -E -DREDEFINE %s 2>&1 | FileCheck --check-prefixes=REDEFINE,KEPT %s
// RUN: %exits 1 qxc -E -std=c99 -DUNDEF %s 2>&1 | FileCheck --check-prefix=UNDEF-ERROR %s

// UNDEF-ERROR: predefined-macros.c:[[@LINE+12]]:8: error #3101: #undef may not be used on this predefined name
// UNDEF-WARNING: predefined-macros.c:[[@LINE+11]]:8: warning #3101: #undef may not be used on this predefined name
// UNDEF-WARNING-NOT: linux
// REDEFINE: warning #3102: "__ORX__" is predefined; attempted redefinition ignored

#if !defined(__qx__) || !defined(__ORX__) || __ORX_VERSION__ < 30201 || !defined(__unix__) || !defined(_LP64)
#error the compiler's and the target's macros are missing
#endif
#if !defined(unix) || defined(__ORX_IA64_ABI)
#error the system's macros are wrong for C
#endif
#ifdef UNDEF
#undef __qx__
#undef linux
#endif
// In GNU mode the #undef takes effect after its warning, and the macro report shows it.
// UNDEF-REPORT: #undef __qx__
// UNDEF-REPORT-NEXT: #undef linux
#if defined(GNU_UNDEF) && defined(__qx__)
#error GNU mode undefines a protected macro after the warning
#endif
#ifdef REDEFINE
#define __ORX__ 2
#endif
#if __ORX__ != 1
#error a protected macro was redefined
#endif
// KEPT: int orx = 1;
int orx = __ORX__;

// The front end's own special macros stand beside them.
#if !defined(__BASE_FILE__) || !defined(__COUNTER__) || !defined(__TIMESTAMP__) || !defined(__has_include) || \
    !defined(__is_identifier)
#error the front end's special macros are missing
#endif
#if __COUNTER__ != 0 || __COUNTER__ != 1 || !__has_include(<stddef.h>) || __has_include(<no-such-header.h>) || \
    !__has_builtin(__builtin_expect) || !__has_attribute(aligned) || __is_identifier(int) || !__is_identifier(orx)
#error the front end's special macros answer wrongly
#endif
_Static_assert(sizeof __BASE_FILE__ == sizeof __FILE__ && sizeof __TIMESTAMP__ == sizeof "Sun Jan  3 06:00:00 2027",
               "the primary file and the time of its last change");

_Static_assert(sizeof(vr256df) == 2048 && sizeof(vr256si) == 1024 && sizeof(vm256) == 32, "sizes");
_Static_assert(_Alignof(vr256si) == _Alignof(int) && _Alignof(vr256p) == _Alignof(void*), "alignment");

int main(void) { return 0; }
