// The file-scope asm statements are written, in order, at the end of the module.

// RUN: qxc -O2 %s -o - 2>/dev/null | FileCheck %s

// CHECK:      End f
// CHECK:      {{^}}	# first file-scope line{{$}}
// CHECK-NEXT: {{^}}	# second file-scope line{{$}}

__asm__("# first file-scope line");
int x;
__asm__("# second file-scope line");
int f(void) { return x; }
