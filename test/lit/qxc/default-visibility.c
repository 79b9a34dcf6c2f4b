// -fvisibility= gives the unit's definitions of external linkage their visibility, as clang gives it; declarations,
// static entities and those with an attribute of their own keep theirs, and without the option nothing is hidden.
// RUN: qxc -O0 -fvisibility=hidden %s -o %t.s
// RUN: FileCheck --check-prefix=HIDDEN %s < %t.s
// RUN: qxc -O0 -fvisibility=default %s -o %t-default.s
// RUN: FileCheck --check-prefix=DEFAULT %s < %t-default.s
// RUN: %exits 1 qxc -O0 -fvisibility=everywhere %s -o %t-bad.s 2>&1 | FileCheck --check-prefix=BAD %s
// HIDDEN-DAG: .hidden data
// HIDDEN-DAG: .hidden tentative
// HIDDEN-DAG: .hidden get
// HIDDEN-DAG: .protected kept
// HIDDEN-NOT: .hidden {{external|shown|helper|local_data}}
// DEFAULT-NOT: .hidden
// BAD: invalid value 'everywhere' in '-fvisibility everywhere'

extern int external;
int data = 3;
int tentative;
static int local_data = 4;
__attribute__((visibility("default"))) int shown = 5;

static int helper(void) { return local_data; }
__attribute__((visibility("protected"))) int kept(void) { return helper(); }
int get(void) { return data + external + shown + tentative + kept(); }
