// What QX has no support for is refused at once, in one line that names the option, and nothing is written: link-time
// optimisation (qxld reads no bitcode), the sanitizers and the counting of what runs (there is no run-time library for
// them).
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: for option in -flto -flto=thin -fsanitize=address -fsanitize=undefined \
// RUN:     '-fsanitize=undefined -fsanitize-trap=undefined' --coverage -fprofile-arcs \
// RUN:     -fprofile-instr-generate '-fprofile-generate -fno-profile-generate' -fsanitize-coverage=edge; do \
// RUN:   for step in -c -S ''; do \
// RUN:     %exits 1 qx-clang -fsimdgen $option $step %s -o out 2>> errors && test ! -e out || exit 1; done; \
// RUN:   %exits 1 qx-clang $option -c %s -o out 2>> errors && test ! -e out || exit 1; done
// RUN: FileCheck %s < errors
// CHECK-COUNT-4: qx-clang: error: unsupported option '-flto' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-flto=thin' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fsanitize=address' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-8: qx-clang: error: unsupported option '-fsanitize=undefined' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '--coverage' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fprofile-arcs' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fprofile-instr-generate' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fprofile-generate' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-COUNT-4: qx-clang: error: unsupported option '-fsanitize-coverage=edge' for target 'qx-unknown-linux-gnu'{{$}}
// CHECK-NOT: {{.}}

// What a build system tries for the host and QX cannot do is refused at once, with the reason, before a later step
// fails on something else; -pthread, and a choice of C++ library other than libc++, are taken with a warning.
// RUN: %exits 1 qx-clang -fsimdgen -shared %s -o out 2> host-errors && test ! -e out
// RUN: for option in -m32 -m16 -mx32 -mbig-endian; do \
// RUN:   for step in -c ''; do %exits 1 qx-clang -fsimdgen $option $step %s -o out 2>> host-errors && test ! -e out || exit 1; \
// RUN: done; done
// RUN: FileCheck %s --check-prefix=HOST < host-errors
// HOST: qx-clang: error: '-shared' is not supported: QX links static executables only{{$}}
// HOST-COUNT-2: qx-clang: error: '-m32' is not supported: QX has 64-bit pointers and long only{{$}}
// HOST-COUNT-2: qx-clang: error: '-m16' is not supported: QX has 64-bit pointers and long only{{$}}
// HOST-COUNT-2: qx-clang: error: '-mx32' is not supported: QX has 64-bit pointers and long only{{$}}
// HOST-COUNT-2: qx-clang: error: '-mbig-endian' is not supported: QX is little-endian only{{$}}
// HOST-NOT: {{.}}
// RUN: qx-clang -fsimdgen -m64 -mlittle-endian -stdlib=libc++ %s -o program 2>&1 | not grep .
// RUN: qx-clang++ -fsimdgen -pthread -stdlib=libstdc++ -x c++ %s -o program 2>&1 | FileCheck %s --check-prefix=LIBRARY
// LIBRARY: qx-clang: warning: '-stdlib=libstdc++' is ignored: QX's C++ standard library is libc++{{$}}
// LIBRARY-NOT: {{.}}
// RUN: qxsim program

// Taken back, they cost nothing; the profile's options but for -fprofile-arcs cannot be, as clang links the profile
// library for any of them.
// RUN: qx-clang -fsimdgen -flto -fno-lto -fsanitize=address -fno-sanitize=address -fopenmp -fno-openmp \
// RUN:   -fprofile-arcs -fno-profile-arcs -fsanitize-coverage=edge -fno-sanitize-coverage=edge %s -o program
// RUN: qxsim program

int main(void) { return 0; }
