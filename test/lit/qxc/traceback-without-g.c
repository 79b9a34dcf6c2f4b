// Under -traceback alone qxc writes the code's .loc lines, and the .file lines that name their files with them: the
// output assembles, and a fault names the source line.
// RUN: qxc -O0 -traceback %s -o %t.s
// RUN: qx-clang -fsimdgen %t.s -o %t
// RUN: %exits 139 qxsim --strict %t 2>&1 | FileCheck %s
// RUN: qxc -O2 -traceback=verbose %s -o %t-verbose.s && qxas %t-verbose.s -o %t-verbose.o

int main(int argc, char** argv) {
  volatile int* none = (volatile int*)(long)(argc - 1);
  // CHECK: qxsim: error: cannot read 4 bytes at 0x0 ({{.*}}traceback-without-g.c:[[@LINE+1]])
  return *none;
}
