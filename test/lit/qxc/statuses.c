// qxc stops after the front end's errors with status 1, and a failed compilation leaves no assembly file behind, and
// an old one as it was; warnings do not stop it.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O0 %s -o ok.s 2> ok.err && test -s ok.s
// RUN: FileCheck --check-prefix=WARNING %s < ok.err
// RUN: %exits 1 qxc -O0 -DBROKEN %s -o broken.s 2> broken.err
// RUN: FileCheck --check-prefix=BROKEN %s < broken.err
// RUN: test ! -e broken.s
// RUN: cp ok.s old-ok.s && %exits 1 qxc -O0 -DBROKEN %s -o ok.s 2> /dev/null && cmp ok.s old-ok.s
// A link as output, such as /dev/stdout, is kept.
// RUN: touch old.s && ln -s old.s link.s && %exits 1 qxc -O0 -DBROKEN %s -o link.s 2> /dev/null && test -L link.s
// RUN: %exits 1 qxc -O0 -o none.s 2>&1 | FileCheck --check-prefix=NO-SOURCE %s

int a[100], n = 4;

int main(void) {
// WARNING: statuses.c:[[@LINE+1]]:{{[0-9]+}}: warning #661: expected an integer constant
#pragma _ORX unroll(n)
  for (int i = 0; i < 100; i++) a[i] = i;
#ifdef BROKEN
// BROKEN: statuses.c:[[@LINE+2]]:23: error #3134: expected end of pragma
// BROKEN: statuses.c:[[@LINE+2]]:25: error #20: identifier "m" is undefined
#pragma _ORX novector extra
#pragma _ORX loop_count(m)
  for (int i = 0; i < 100; i++) a[i] += i;
#endif
  return a[7] == 7 ? 0 : 1;
}

// NO-SOURCE: qxc: No C source file is specified.
