// What QX has no support for is refused at once, in one line that names the option, and nothing is written: link-time
// optimisation (qxld reads no bitcode), the sanitizers, OpenMP and the counting of what runs (there is no run-time
// library for them, nor threads).
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: for option in -flto -flto=thin -fsanitize=address -fsanitize=undefined \
// RUN:     '-fsanitize=undefined -fsanitize-trap=undefined' -fopenmp -fopenmp=libomp --coverage -fprofile-arcs \
// RUN:     -fprofile-instr-generate '-fprofile-generate -fno-profile-generate' -fsanitize-coverage=edge; do \
// RUN:   for step in -c -S ''; do \
// RUN:     %exits 1 qx-clang -fsimdgen $option $step %s -o out 2>> errors && test ! -e out || exit 1; done; \
// RUN:   %exits 1 qx-clang $option -c %s -o out 2>> errors && test ! -e out || exit 1; done
// RUN: FileCheck %s < errors
// CHECK-COUNT-4: qx-clang: error: unsupported option '-flto' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-flto=thin' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fsanitize=address' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-8: qx-clang: error: unsupported option '-fsanitize=undefined' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fopenmp' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fopenmp=libomp' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '--coverage' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fprofile-arcs' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fprofile-instr-generate' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fprofile-generate' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fsanitize-coverage=edge' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-NOT: {{.}}

// Taken back, they cost nothing; the profile's options but for -fprofile-arcs cannot be, as clang links the profile
// library for any of them.
// RUN: qx-clang -fsimdgen -flto -fno-lto -fsanitize=address -fno-sanitize=address -fopenmp -fno-openmp \
// RUN:   -fprofile-arcs -fno-profile-arcs -fsanitize-coverage=edge -fno-sanitize-coverage=edge %s -o program
// RUN: qxsim program

int main(void) { return 0; }
