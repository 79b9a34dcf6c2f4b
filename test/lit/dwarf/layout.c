// The layout that the debug information gives records, unions, bit-fields, enumerations, arrays, typedefs and
// function pointers is the program's own: the program prints its sizes, offsets, bit positions and values, and
// each is read back from the DWARF of its object.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -O0 %s -o t.s
// RUN: qx-clang -fsimdgen t.s -o t
// RUN: qxsim t > layout.txt
// RUN: llvm-dwarfdump-14 --debug-info t > info.txt
// RUN: python3 %S/Inputs/layout_matches.py layout.txt info.txt

#include <stddef.h>
#include <stdio.h>
#include <string.h>

typedef unsigned long size_type;
enum colour { red, green = 5, blue = -3 };
struct point { char tag; int x; double y; short z[3][4]; };
union number { int i; double d; char bytes[12]; };
struct flags { unsigned a : 3; unsigned b : 7; int c : 20; char d; unsigned e : 5; };
// A bit-field across the word of its type, and a 128-bit integer.
struct __attribute__((packed)) wide { char c; unsigned a : 4; unsigned long long b : 62; __int128 big; };
struct node {
  struct node *next;
  void (*visit)(char *);
  void (*measure)(double *);
  size_type count;
  enum colour colour;
  union number value;
  struct flags flags;
};

struct point points[2];
union number numbers[3];
struct node nodes[1];
struct wide wides[1];
enum colour hue = blue;
size_type counted;

// The lowest bit that setting every bit of the field sets, counted from the start of the record.
#define BIT(record, name, field)                                         \
  do {                                                                   \
    record f;                                                            \
    memset(&f, 0, sizeof f);                                             \
    f.field = -1;                                                        \
    const unsigned char *bytes = (const unsigned char *)&f;              \
    int bit = 0;                                                         \
    while (!(bytes[bit / 8] >> (bit % 8) & 1)) bit++;                    \
    printf("bit %s.%s %d\n", name, #field, bit);                         \
  } while (0)
#define SIZE(type, name) printf("size %s %zu\n", name, sizeof(type))
#define OFFSET(type, name, member) printf("offset %s.%s %zu\n", name, #member, offsetof(type, member))

int main(void) {
  SIZE(struct point, "point");
  OFFSET(struct point, "point", tag);
  OFFSET(struct point, "point", x);
  OFFSET(struct point, "point", y);
  OFFSET(struct point, "point", z);
  SIZE(union number, "number");
  SIZE(struct flags, "flags");
  OFFSET(struct flags, "flags", d);
  BIT(struct flags, "flags", a);
  BIT(struct flags, "flags", b);
  BIT(struct flags, "flags", c);
  BIT(struct flags, "flags", e);
  SIZE(struct wide, "wide");
  BIT(struct wide, "wide", a);
  BIT(struct wide, "wide", b);
  OFFSET(struct wide, "wide", big);
  printf("type wide.big __int128\n");
  SIZE(struct node, "node");
  OFFSET(struct node, "node", visit);
  OFFSET(struct node, "node", measure);
  OFFSET(struct node, "node", count);
  OFFSET(struct node, "node", colour);
  OFFSET(struct node, "node", value);
  OFFSET(struct node, "node", flags);
  printf("enum red %d\nenum green %d\nenum blue %d\n", red, green, blue);
  SIZE(size_type, "size_type");
  printf("type node.visit void (*)(char *)\ntype node.measure void (*)(double *)\n");
  printf("array point.z %zu %zu\n", sizeof points[0].z / sizeof points[0].z[0],
         sizeof points[0].z[0] / sizeof points[0].z[0][0]);
  return hue == blue && counted == 0 && nodes[0].next == 0 && numbers[0].i == 0 && wides[0].big == 0 ? 0 : 1;
}
