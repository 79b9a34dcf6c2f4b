// Pointers to types that are incomplete where they are used: enumerations, records and arrays, some never completed.
#include <stdio.h>
enum never *never_defined;
enum later *defined_later;
struct opaque *opaque;
union hidden *hidden;
extern int unbounded[];
int (*to_unbounded)[] = &unbounded;
enum later { FIRST, SECOND = 5 };
int unbounded[3] = {1, 2, 3};
struct holder { enum never *e; struct opaque *o; union hidden **h; };
static int count(enum never *e, struct opaque *o, union hidden *h) { return (e != 0) + (o != 0) + (h != 0); }
int main(void) {
  enum later value = SECOND;
  defined_later = &value;
  struct holder held = {never_defined, opaque, &hidden};
  never_defined = (enum never *)&value;
  printf("%d %d %d %d\n", *defined_later, count(never_defined, held.o, hidden), (*to_unbounded)[2],
         held.e == 0 && held.h == &hidden);
  printf("%zu %zu\n", sizeof never_defined, sizeof(enum later));
  return 0;
}
