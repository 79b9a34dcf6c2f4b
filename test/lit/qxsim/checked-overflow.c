// A checked form whose object is too small for what it would write stops the program as the host's library does,
// with its message and abort's status, before it writes anything past the object; one that fits does not stop it.

// RUN: clang -w %s -o %t.host
// RUN: qx-clang -fsimdgen -O0 %s -o %t
// RUN: qxc -O0 -fdiag-vector=0 %s -o %t.s 2> /dev/null && qx-clang -fsimdgen %t.s -o %t.qxc
// RUN: for way in memcpy strcpy strcat strncpy sprintf snprintf; do \
// RUN:   for program in %t.host "qxsim %t" "qxsim %t.qxc"; do %exits 134 $program $way || exit 1; done; \
// RUN: done 2> %t.stops
// RUN: FileCheck %s < %t.stops
// RUN: qxsim %t fits | FileCheck %s --check-prefix=FITS
// RUN: qxsim %t.qxc fits | FileCheck %s --check-prefix=FITS
// CHECK-COUNT-18: *** buffer overflow detected ***: terminated
// CHECK-NOT: {{.}}
// FITS: fits guard

#include <stdio.h>
#include <string.h>

volatile size_t long_one = 9;

int main(int argc, char** argv) {
  struct {
    char small[8];
    char guard[8];
  } s = {"", "guard"};
  const char* way = argc > 1 ? argv[1] : "";
  size_t room = __builtin_object_size(s.small, 1);
  if (!strcmp(way, "memcpy")) __builtin___memcpy_chk(s.small, "123456789", long_one, room);
  if (!strcmp(way, "strcpy")) __builtin___strcpy_chk(s.small, "12345678", room);
  if (!strcmp(way, "strcat")) __builtin___strcat_chk(__builtin___strcpy_chk(s.small, "1234", room), "5678", room);
  if (!strcmp(way, "strncpy")) __builtin___strncpy_chk(s.small, "1", long_one, room);
  if (!strcmp(way, "sprintf")) __builtin___sprintf_chk(s.small, 0, room, "%d", 12345678);
  if (!strcmp(way, "snprintf")) __builtin___snprintf_chk(s.small, long_one, 0, room, "%d", 1);
  if (!strcmp(way, "fits")) __builtin___sprintf_chk(s.small, 0, room, "%s", "fits");
  __builtin___fprintf_chk(stdout, 0, "%s %s\n", s.small, s.guard);
  return 0;
}
