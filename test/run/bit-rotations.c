// The rotations and bit reversals of every width, by counts up to and past the width, which count modulo it.
#include <stdio.h>

volatile unsigned long long values[] = {0x81, 0x8001, 0x80000001, 0x8000000000000001, 0x123456789abcdef0};

int main(void) {
  for (int i = 0; i < 5; i++) {
    const unsigned long long l = values[i];
    const unsigned u = l;
    const unsigned short s = l;
    const unsigned char c = l;
    for (unsigned n = 0; n < 70; n += 7)
      printf("%x %x %x %llx %x %x %x %llx\n", __builtin_rotateleft8(c, n), __builtin_rotateleft16(s, n),
             __builtin_rotateleft32(u, n), (unsigned long long)__builtin_rotateleft64(l, n), __builtin_rotateright8(c, n),
             __builtin_rotateright16(s, n), __builtin_rotateright32(u, n),
             (unsigned long long)__builtin_rotateright64(l, n));
    printf("%x %x %x %llx\n", __builtin_bitreverse8(c), __builtin_bitreverse16(s), __builtin_bitreverse32(u),
           (unsigned long long)__builtin_bitreverse64(l));
  }
  return 0;
}
