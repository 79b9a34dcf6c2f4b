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
}
