// Between the parse and IL-1: the optimiser's stand-in runs above -O1 only; the C output and the IL display come when
// the settings ask for them.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O2 %s -o t.s 2>&1 | FileCheck --check-prefix=OPP %s
// RUN: qxc -O0 %s -o t.s 2>&1 | count 0
// RUN: qxc -O0 -std=gnu89 %s -o t.s 2>&1 | count 0
// RUN: qxc -O0 -qP1OPT_generate_opt_c=true %s -o t.s
// RUN: FileCheck --check-prefix=C-OUTPUT %s < front-end-step.opt.c
// RUN: qxc -O0 -qP1OPT_show_edg_il_post_opp=true %s -o t.s | FileCheck --check-prefix=DISPLAY %s

// OPP: >>> OPP dummy version invoked.
// C-OUTPUT: int twice(int
// DISPLAY: Display of IL produced by the compilation of "{{.*}}front-end-step.c"

int twice(int x) { return 2 * x; }
