// Gathers are moved ahead of the scatters written before them, a block of them at a time; a loop with more gathers
// than are worth heading for keeps its order.
// RUN: qx-clang -fsimdgen -O2 -S %s -o - | FileCheck %s --check-prefix=AHEAD
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_vec_advance_vgt_blocking_vgt=2 \
// RUN:   -msimdgen-options -qP2OPT_vec_advance_vgt_blocking_vsc=2 -S %s -o - | FileCheck %s --check-prefix=BLOCKS
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_vec_advance_vgt_hard_limit=2 -S %s -o - \
// RUN:   | FileCheck %s --check-prefix=IN-ORDER

double b1[1000], b2[1000], b3[1000], c1[1000], c2[1000], c3[1000], d1[1000], d2[1000], d3[1000];
double a1[1000], a2[1000], a3[1000];
int ix[1000], jx[1000];

// AHEAD-LABEL: blocks:
// AHEAD: vgt {{.*}}# b1
// AHEAD: vgt {{.*}}# b2
// AHEAD: vgt {{.*}}# b3
// AHEAD: vsc {{.*}}# d1
// AHEAD: vsc {{.*}}# d2
// AHEAD: vsc {{.*}}# d3

// Two gathers make a block, and so do two scatters. The third scatter comes before the third gather all the same:
// after a scatter, which leads to no gather, the statements are taken in their order.
// BLOCKS-LABEL: blocks:
// BLOCKS: vgt {{.*}}# b1
// BLOCKS: vgt {{.*}}# b2
// BLOCKS: vsc {{.*}}# d1
// BLOCKS: vsc {{.*}}# d2
// BLOCKS: vsc {{.*}}# d3
// BLOCKS: vgt {{.*}}# b3

// IN-ORDER-LABEL: blocks:
// IN-ORDER: vsc {{.*}}# d1
// IN-ORDER: vsc {{.*}}# d2
// IN-ORDER: vsc {{.*}}# d3
// IN-ORDER: vgt {{.*}}# b1
// IN-ORDER: vgt {{.*}}# b2
// IN-ORDER: vgt {{.*}}# b3
void blocks(int n) {
  for (int i = 0; i < n; i++) {
    d1[jx[i]] = c1[i];
    d2[jx[i]] = c2[i];
    d3[jx[i]] = c3[i];
    a1[i] = b1[ix[i]];
    a2[i] = b2[ix[i]];
    a3[i] = b3[ix[i]];
  }
}
