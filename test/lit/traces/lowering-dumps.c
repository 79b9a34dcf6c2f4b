// The lowering of a routine shows its flow graph after each of its passes that is asked for, in the order in which
// they run; the graph of a pass that is switched off is not shown, while the passes after it still run.
// RUN: qxc -O2 %s -o %t.s -qP1OPT_show_graph_post_il1_generator=true -qP1OPT_show_temp_information=true \
// RUN:   -qP1OPT_show_graph_post_sassign=true -qP1OPT_show_graph_post_lower_level1=true \
// RUN:   -qP1OPT_show_graph_post_intrinsic_inline=true -qP1OPT_show_graph_post_lower_level2=true \
// RUN:   -qP1OPT_show_graph_post_lower_level0=true 2>&1 | FileCheck %s --check-prefixes=CHECK,LEVEL1
// RUN: qxc -O2 %s -o %t.s -qP1OPT_show_graph_post_il1_generator=true -qP1OPT_show_temp_information=true \
// RUN:   -qP1OPT_show_graph_post_sassign=true -qP1OPT_show_graph_post_lower_level1=true \
// RUN:   -qP1OPT_show_graph_post_intrinsic_inline=true -qP1OPT_show_graph_post_lower_level2=true \
// RUN:   -qP1OPT_show_graph_post_lower_level0=true -qP1OPT_lower_level1=false -qP1OPT_lower_level2=false 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,NO-LEVELS
// RUN: qxc -O2 %s -o %t.s -qP1OPT_show_temp_information=true 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET

// CHECK:          Flow graph (post-il1-generator):
// CHECK:          CALL{{.*}} fmax
// CHECK:          Temp information (post-il1-generator):
// CHECK:          Flow graph (post-structure-assign):
// CHECK:          CALL{{.*}} fmax
// LEVEL1:         Flow graph (post-lower-level1-operations):
// NO-LEVELS-NOT:  Flow graph (post-lower-level1-operations):
// CHECK:          Flow graph (post-intrinsic-inline):
// CHECK-NOT:      CALL{{.*}} fmax
// CHECK:          FMAX.NV.F64
// LEVEL1:         Flow graph (post-lower-level2-operations):
// NO-LEVELS-NOT:  Flow graph (post-lower-level2-operations):
// CHECK:          Flow graph (post-lower-level0):
// QUIET-NOT:      Temp information

double larger(double x, double y) { return __builtin_fmax(x, y); }
