// Static data of unions whose members are bit fields: they overlap, so only the initialised one is written, whole,
// and the rest of the union is zero.
#include <stdio.h>

union Wide {
  signed wide : 28;
  unsigned narrow : 7;
  unsigned whole;
};

union Narrow {
  unsigned narrow : 3;
  signed long long wide : 40;
  unsigned long long whole;
};

struct Holder {
  char before;
  union Wide inside;
  short after;
};

static volatile union Wide wides[3] = {{-6}, {-7}, {5}};
static union Wide designated = {.narrow = 0x55};
static union Narrow narrow = {5};
static union Narrow wide = {.wide = -3};
static struct Holder holders[2] = {{1, {-100000}, 2}, {3, {.narrow = 9}, -4}};

int main(void) {
  for (int i = 0; i < 3; i++) printf("%d %u %u\n", wides[i].wide, wides[i].narrow, wides[i].whole);
  printf("%d %u %u\n", designated.wide, designated.narrow, designated.whole);
  printf("%u %lld %llx\n", narrow.narrow, (long long)narrow.wide, narrow.whole);
  printf("%u %lld %llx\n", wide.narrow, (long long)wide.wide, wide.whole);
  for (int i = 0; i < 2; i++)
    printf("%d %d %u %d\n", holders[i].before, holders[i].inside.wide, holders[i].inside.whole, holders[i].after);
  return 0;
}
