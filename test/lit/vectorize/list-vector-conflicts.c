// Sums into places that differ by one distance in every lane find their conflicting lanes once, and each adds its own
// conflicting increments.
// RUN: qx-clang -fsimdgen -O2 -mlist-vector -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s \
// RUN:   2>&1 | FileCheck %s

long t[1000][2];
int a[1000], b[1000], p[1000];

// CHECK-LABEL: Flow graph (post-vector)
// CHECK: MPOPCNT.NV {{t[0-9]+}}(SI32) [[CONFLICTS:m[0-9]+]](I64)
// CHECK-NOT: MPOPCNT
// CHECK-COUNT-4: VCOMPRESS.NV {{v[0-9]+}}({{P64|I64}}) {{v[0-9]+}}({{P64|I64}}) [[CONFLICTS]](I64)
// CHECK-NOT: MPOPCNT
// CHECK: Vectorized loop
void neighbours(int n) {
  for (int i = 0; i < n; i++) {
    t[p[i]][0] += a[i];
    t[p[i]][1] += b[i];
  }
}
