// An ifunc is resolved when a program is loaded, which a static QX program never is: qxc refuses it, as qx-clang does,
// rather than leave the name undefined for the link. A section name that holds a quote cannot be written for the
// assembler; one with a blank or a comma is written quoted.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s
// RUN: qxc -O0 -DNAMES_ONLY %s -o %t.s && qxas %t.s -o %t.o && FileCheck --check-prefix=QUOTED %s < %t.s

#ifndef NAMES_ONLY
static int impl(void) { return 9; }
static void* resolve(void) { return (void*)impl; }
// CHECK: refused-ifunc-and-section-names.c:[[@LINE+1]]:5: error: an ifunc is not supported
int fn(void) __attribute__((ifunc("resolve")));
// CHECK: refused-ifunc-and-section-names.c:[[@LINE+1]]:38: error: the section name holds a quote or a control character
__attribute__((section("a\"b"))) int b = 2;
#endif

// QUOTED: .section "my data","aw"
__attribute__((section("my data"))) int a = 1;
// QUOTED: .section "x,y","ax",@progbits
__attribute__((section("x,y"))) int f(void) { return a; }
