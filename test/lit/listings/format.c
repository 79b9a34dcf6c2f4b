double a[64], b[64], c[8][64];

void nest(int n) {
  for (int i = 0; i < 8; i++) {
    // the inner loop is vectorised
    for (int j = 0; j < n; j++)
      c[i][j] = c[i][j] * 2.0 +
                b[j];
  }
}

double total(int n) {
  double s = 0;
  for (int i = 0; i < n; i++)
    s += a[i] * b[i];
  return s;
}

// The FORMAT LIST shows each routine's own lines. Through qxc, the lines carry the brackets of the loops around them,
// with the loop's mark in its column; the lines of one statement share their line mark.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O2 -report-format -listing-file-name qxc.L %s -o t.s
// RUN: FileCheck %s --strict-whitespace --check-prefix=QXC < qxc.L
// QXC:      FUNCTION NAME: nest
// QXC-NEXT: FORMAT LIST
// QXC-EMPTY:
// QXC-NEXT: {{^}} LINE   LOOP       STATEMENT
// QXC-EMPTY:
// QXC-NEXT: {{^}}     3:            void nest(int n) {
// QXC-NEXT: {{^}}     4: +------>     for (int i = 0; i < 8; i++) {
// QXC-NEXT: {{^}}     5: |              // the inner loop is vectorised
// QXC-NEXT: {{^}}     6: |V----->       for (int j = 0; j < n; j++)
// QXC-NEXT: {{^}}     7: ||       F       c[i][j] = c[i][j] * 2.0 +
// QXC-NEXT: {{^}}     8: |+-----  F                 b[j];
// QXC-NEXT: {{^}}     9: +------      }
// QXC-NEXT: {{^}}    10:            }
// QXC-EMPTY:
// QXC-NEXT: {{^}} Loop Mark                              Line Mark
// QXC:      FUNCTION NAME: total
// QXC-NEXT: FORMAT LIST
// QXC-EMPTY:
// QXC-NEXT: {{^}} LINE   LOOP       STATEMENT
// QXC-EMPTY:
// QXC-NEXT: {{^}}    12:            double total(int n) {
// QXC-NEXT: {{^}}    13:              double s = 0;
// QXC-NEXT: {{^}}    14: V------>     for (int i = 0; i < n; i++)
// QXC-NEXT: {{^}}    15: +------        s += a[i] * b[i];
// QXC-NEXT: {{^}}    16:              return s;
// QXC-NEXT: {{^}}    17:            }
// QXC-EMPTY:

// Through LLVM IR there is no table of lines: each routine's lines come from its file, with the marks alone.
// RUN: qx-clang -fsimdgen -O2 -S %s -o t.s -msimdgen-options -report-format -msimdgen-options -listing-file-name \
// RUN:   -msimdgen-options clang.L
// RUN: FileCheck %s --strict-whitespace --check-prefix=CLANG < clang.L
// CLANG:      FUNCTION NAME: nest
// CLANG-NEXT: FORMAT LIST
// CLANG-EMPTY:
// CLANG-NEXT: {{^}} LINE   LOOP       STATEMENT
// CLANG-EMPTY:
// CLANG-NEXT: {{^}}     3:            void nest(int n) {
// CLANG-NEXT: {{^}}     4:              for (int i = 0; i < 8; i++) {
// CLANG-NEXT: {{^}}     5:                // the inner loop is vectorised
// CLANG-NEXT: {{^}}     6: V              for (int j = 0; j < n; j++)
// CLANG-NEXT: {{^}}     7:          F       c[i][j] = c[i][j] * 2.0 +
// CLANG:      FUNCTION NAME: total
// CLANG-NEXT: FORMAT LIST
// CLANG-NOT:  void nest
// CLANG:      {{^}}    12:            double total(int n) {
// CLANG:      {{^}}    14: V            for (int i = 0; i < n; i++)

// The dump of the source-line table at the end shows the diagnostics that each routine kept on its lines.
// RUN: qxc -O2 -qP1OPT_show_diagnostic_list=true %s -o t.s 2>&1 | FileCheck %s --check-prefix=DUMP
// DUMP:      Line  FN   ELN   SEQ  DPH DECR FORMAT   STATEMENTS
// DUMP:      1     6     6    2    0 |+-----> {{.*}} vec( 101)
// DUMP-NEXT: 1     7     7    2    0 ||       expr{{.*}} vec( 128)
// DUMP:      1    14    14    1    0 +------> {{.*}} vec( 101)

// Under -Zshow_stmt_info each routine's statements are listed with their line in the source-line table and the depth
// of the loops around them.
// RUN: qxc -O2 -fdiag-vector=0 -Zshow_stmt_info %s -o t.s 2>&1 | FileCheck %s --check-prefix=STATEMENTS
// STATEMENTS:      Statement Information (total):
// STATEMENTS:      3     9   1    14    14    0  for
// STATEMENTS-NEXT: 4     9   1    14    14    1  expr
// STATEMENTS-NEXT: 5    10   1    15    15    1  expr
// STATEMENTS-NEXT: 6    11   1    16    16    0  return
