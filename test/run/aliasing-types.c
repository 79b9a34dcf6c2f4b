// Stores that reach an object of another type, as the language allows.

#include <stdio.h>

#define APART __attribute__((noinline))

typedef short __attribute__((may_alias)) any_short;
typedef struct __attribute__((may_alias)) {
  float value;
} any_record;

APART int through_short(int* whole, any_short* half) {
  *whole = 0x12345678;
  half[1] = 0;
  return *whole;
}

APART int through_record(int* whole, any_record* record) {
  int before = *whole;
  record->value = 1;
  return *whole - before;
}

// The words of a double, read and written through a union, one of them by an index known only at run time.
typedef union {
  double value;
  unsigned words[2];
} double_words;

APART double magnitude(double x) {
  double_words probe, number;
  probe.value = 1.0;
  int high = probe.words[0] == 0;
  number.value = x;
  number.words[high] &= 0x7fffffff;
  return number.value;
}

char* cursor;

APART int through_itself(void) {
  char* before = cursor;
  cursor[0] ^= 1;
  return cursor != before;
}

int main(void) {
  int word;
  printf("%x\n", through_short(&word, (any_short*)&word));
  printf("%x\n", through_record(&word, (any_record*)&word));
  cursor = (char*)&cursor;
  printf("%d\n", through_itself());
  printf("%g %g\n", magnitude(-2.5), magnitude(3.0));
}
