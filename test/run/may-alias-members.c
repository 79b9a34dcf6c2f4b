// A member of a record that may alias anything may itself alias an object of another type: a store through it is seen
// by the reads of that object that follow, also where the record is named through a typedef or lies inside another.
#include <stdio.h>

typedef struct __attribute__((may_alias)) {
  short low;
} any_half;

typedef struct {
  short low;
} plain_half;
typedef plain_half __attribute__((may_alias)) named_half;

struct __attribute__((may_alias)) outer {
  struct {
    unsigned char first;
  } inner;
};

static int through_member(void) {
  int whole = 0x10000;
  any_half* half = (any_half*)&whole;
  half->low = 7;
  return whole;
}

static int through_typedef(void) {
  int whole = 0x20000;
  named_half* half = (named_half*)&whole;
  half->low += 5;
  return whole;
}

static long through_nested(void) {
  long whole = 0x300;
  struct outer* bytes = (struct outer*)&whole;
  bytes->inner.first = 9;
  return whole;
}

int main(void) {
  printf("%x %x %lx\n", through_member(), through_typedef(), through_nested());
  return 0;
}
