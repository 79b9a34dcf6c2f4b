// The location trace records: one for each node whose open flag or location is set, naming the code that set it.
// RUN: qx-clang -fsimdgen -O2 -S %s -o /dev/null 2>&1 | FileCheck %s --check-prefix=QUIET --allow-empty
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_set_open=true -S %s -o /dev/null 2>&1 \
// RUN:   | FileCheck %s --check-prefix=OPEN --implicit-check-not=set_location_
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_set_location=true -S %s -o /dev/null 2>&1 \
// RUN:   | FileCheck %s --check-prefix=LOCATION --implicit-check-not=set_open_

// QUIET-NOT: "id":

// OPEN:      {
// OPEN-NEXT:   "id": "set_open_1",
// OPEN-NEXT:   "function": "{{[A-Za-z_0-9]+}}",
// OPEN-NEXT:   "file": "{{.*}}.cpp",
// OPEN-NEXT:   "line": {{[1-9][0-9]*}},
// OPEN:        "trace_number":
// OPEN-NEXT:   "vn": {
// OPEN-NEXT:       "number":
// OPEN:            "open": {{[01]}}
// OPEN-NEXT:   }
// OPEN-NEXT: },
// OPEN:        "id": "set_open_2",

// LOCATION:    "id": "set_location_1",
// LOCATION:    "location": "{{.+}}",
// LOCATION:    "id": "set_location_2",
int sum(const int* a, int n) {
  int s = 0;
  for (int i = 0; i < n; i++) s += a[i];
  return s;
}
