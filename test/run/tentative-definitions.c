// A variable declared and tentatively defined, in either order and more than once, is defined once, with the type of
// its most complete declaration.
#include <stdio.h>

extern int declared_first;
int declared_first;
int defined_first;
extern int defined_first;
extern int twice;
int twice;
int twice;
static int kept_here;
extern int kept_here;
extern int bound_later[];
int bound_later[4];
int bound_first[3];
extern int bound_first[];
extern double set_last;
double set_last;
double set_last = 2.5;
static short local_twice;
static short local_twice;

int read_inside(void) {
  extern int declared_inside;
  return declared_inside;
}
int declared_inside;

int main(void) {
  declared_first = 1, defined_first = 2, twice = 3, kept_here = 4, bound_later[3] = 5, bound_first[2] = 6;
  local_twice = 7, declared_inside = 8;
  printf("%d %d %d %d %d %d %g %d %d\n", declared_first, defined_first, twice, kept_here, bound_later[3],
         bound_first[2], set_last, local_twice, read_inside());
  printf("%zu %zu\n", sizeof bound_later, sizeof bound_first);
  return 0;
}
