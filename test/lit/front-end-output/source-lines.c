// -Zshow_stmt_info dumps the table of source lines: the statements on each line (not the front end's blocks around
// loops that declare their counters), the loop depth there and the brackets, also of two loops on one line.

// RUN: qxc -O0 -Zshow_stmt_info %s -o %t.s 2>&1 | FileCheck %s
// RUN: qxc -O2 -Zshow_stmt_info %s -o %t.s 2>&1 | FileCheck %s

int a[8], b[8];

void copy(int n) {
  for (int i = 0; i < n; i++) a[i] = 0; for (int i = 0; i < n; i++) b[i] = 1;
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++)
      a[j] += b[i];
  }
}

// CHECK:      EDG-FE Source Line Information (Total 7 lines) :
// CHECK:      Line  FN   ELN   SEQ  DPH DECR FORMAT   STATEMENTS
// CHECK:         0   1     9     9    0    0 >        copy{{[[:space:]]}}block
// CHECK:         1   1    10    10    1    2 +======> for{{[[:space:]]}}expr{{[[:space:]]}}expr{{[[:space:]]}}for
// CHECK:         2   1    11    11    1    0 +------> for{{[[:space:]]}}expr{{[[:space:]]}}block
// CHECK:         3   1    12    12    2    0 |+-----> for{{[[:space:]]}}expr
// CHECK:         4   1    13    13    2    1 |+-----  expr
// CHECK:         5   1    14    14    1    1 +------
// CHECK:         6   1    15    15    0    0 *
