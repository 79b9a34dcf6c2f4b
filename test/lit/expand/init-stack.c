// Frames of every size are filled: by words, by part of a vector, and by whole vectors in a loop.
// RUN: qx-clang -fsimdgen -O0 -msimdgen-options -minit-stack=0x0707070707070707 %s -o %t
// RUN: qxsim %t | FileCheck %s
// CHECK: 16 of 16
// CHECK: 1000 of 1000
// CHECK: 4096 of 4096
// CHECK: 10000 of 10000

int printf(const char*, ...);

void report(const char* bytes, int size) {
  int filled = 0;
  for (int i = 0; i < size; i++) filled += bytes[i] == 7;
  printf("%d of %d\n", filled, size);
}

#define FRAME(size)         \
  void frame##size(void) {  \
    char unset[size];       \
    report(unset, size);    \
  }
FRAME(16) FRAME(1000) FRAME(4096) FRAME(10000)

int main(void) { frame16(), frame1000(), frame4096(), frame10000(); }
