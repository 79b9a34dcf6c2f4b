// RUN: qx-clang -fsimdgen -O2 -mvector-packed -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -c %t.s -o %t.o
// RUN: qx-clang -fsimdgen -O2 -mvector-packed -msimdgen-options -qP3OPT_cycle=true -S %s -o - | FileCheck %s

// A packed mask is a pair of masks. Its halves are put together and taken apart by register moves, which say which
// half they move; the note stands where others tell their cycle.
// CHECK:      pvfmk.s.up.gt [[UP:%vm[0-9]+]],
// CHECK-NEXT: pvfmk.s.lo.gt [[LO:%vm[0-9]+]],
// CHECK:      andm [[PAIR:%vm[0-9]+]],%vm0,[[UP]] # MCOMB(even number){{$}}
// CHECK-NEXT: andm {{%vm[0-9]+}},%vm0,[[LO]] # MCOMB(odd number){{$}}
// CHECK:      andm {{%vm[0-9]+}},%vm0,[[PAIR]] # MGETHI{{$}}
// CHECK-NEXT: andm {{%vm[0-9]+}},%vm0,{{%vm[0-9]+}} # MGETLO{{$}}
void clamp(float *restrict a, const float *restrict b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] > 0 && b[i] < 3) a[i] = b[i] * 2;
}
