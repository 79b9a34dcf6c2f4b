// GNU mode knows the tag of the C library's stream structure before any header declares it, so two prototypes that
// name it in their parameter lists name one type; strict C leaves each such tag to its own prototype.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O0 -std=gnu99 %s -o t.s
// RUN: %exits 1 qxc -O0 -std=c99 %s -o t.s 2>&1 | FileCheck %s
// CHECK: conflicting types for 'flush_stream'

int flush_stream(struct _IO_FILE *stream);
int flush_stream(struct _IO_FILE *stream) { return stream != 0; }
