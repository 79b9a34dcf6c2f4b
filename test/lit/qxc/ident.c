// The assembly names the compiler that wrote it: qxc with its release at the top, simdgen with its version at the end.
// RUN: qxc -S %s -o %t.s && FileCheck %s --check-prefix=QXC < %t.s
// QXC:     {{^}}	.ident "qxc 3.2.1 (Build 11:42:03 Jun 14 2021)"
// QXC-NOT: .ident
// RUN: qx-clang -fsimdgen -O2 -S %s -o - | FileCheck %s --check-prefix=SIMDGEN
// SIMDGEN-NOT: .ident
// SIMDGEN:     {{^}}	.ident "simdgen version 1.0.0"
// SIMDGEN-NOT: {{.}}

int twice(int x) { return 2 * x; }
