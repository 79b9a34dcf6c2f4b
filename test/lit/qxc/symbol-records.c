// -Zshow_sym_info dumps the record of each symbol: its kind, its attributes, its links and what its kind holds, each
// label padded to one column. A record made at module level, as a local static's is, says so.
// RUN: qxc -O2 -Zshow_sym_info %s -o %t.s 2>/dev/null | FileCheck --strict-whitespace %s

struct pair {
  int a;
  double b;
};
struct pair global;
int f(int *p) {
  static int count;
  return *p + global.a + count++;
}

// CHECK: {{^}}kind:                    routine{{$}}
// CHECK-NEXT: {{^}}attribute:               none{{$}}
// CHECK-NEXT: {{^}}aliases:                 none{{$}}
// CHECK-NEXT: {{^}}routine:{{$}}
// CHECK-NEXT: {{^}}  routine:{{ {15}$}}
// CHECK-NEXT: {{^}}  rdecl:                 file-scope rdecl@{{[0-9a-f]+}}: f{{$}}
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}file-scope sym-info@{{[0-9a-f]+}}
// CHECK-NEXT: {{^}}kind:                    scalar{{$}}
// CHECK-NEXT: {{^}}attribute:               none{{$}}
// CHECK-NEXT: {{^}}aliases:                 none{{$}}
// CHECK-NEXT: {{^}}variable:{{$}}
// CHECK-NEXT: {{^}}  variable:{{ {14}$}}
// CHECK-NEXT: {{^}}  var:                   file-scope var@{{[0-9a-f]+}}: V.f.count{{$}}
// CHECK-NEXT: {{^}}  initializer:           NULL{{$}}
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}file-scope sym-info@[[GLOBAL:[0-9a-f]+]]{{$}}
// CHECK-NEXT: {{^}}kind:                    struct{{$}}
// CHECK: {{^}}  var:                   file-scope var@{{[0-9a-f]+}}: V.global{{$}}
// CHECK-NEXT: {{^}}  initializer:           NULL{{$}}
// CHECK-NEXT: {{^}}  field:                 file-scope sym-info@[[A:[0-9a-f]+]]{{$}}
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}file-scope sym-info@[[A]]{{$}}
// CHECK-NEXT: {{^}}kind:                    field{{$}}
// CHECK-NEXT: {{^}}attribute:               none{{$}}
// CHECK-NEXT: {{^}}aliases:                 none{{$}}
// CHECK-NEXT: {{^}}field:{{$}}
// CHECK-NEXT: {{^}}  type:{{ {18}$}}
// CHECK-NEXT: {{^}}  var:                   file-scope var@{{[0-9a-f]+}}: V.global.a{{$}}
// CHECK-NEXT: {{^}}  parent:                file-scope sym-info@[[GLOBAL]]{{$}}
// CHECK-NEXT: {{^}}  child:                 NULL{{$}}
// CHECK-NEXT: {{^}}  next:                  file-scope sym-info@{{[0-9a-f]+}}
// A type's section ends with an empty line of its own.
// CHECK: {{^}}kind:                    type struct{{$}}
// CHECK: {{^}}  var:                   file-scope var@{{[0-9a-f]+}}: W.pair{{$}}
// CHECK-NEXT: {{^}}  size:                  none{{$}}
// CHECK-NEXT: {{^}}  field:                 file-scope sym-info@{{[0-9a-f]+}}
// CHECK-EMPTY:
// CHECK-EMPTY:
