// Compound literals at file scope whose initialisers nest lists and strings: of records, arrays and unions.
#include <stdio.h>
// Pointers at file scope take the address of unnamed objects that last as long as the program, so
// main reads through them without any set-up.
struct I { int x; };
struct O { struct I i; } *q = &(struct O){{3}};
struct S { char name[4]; struct I in[2]; double d; };
struct S* s = &(struct S){"abc", {{1}, {2}}, 0.5};
int (*grid)[2] = (int[][2]){{1, 2}, {3, 4}};
union U { float f; struct I i; };
union U* u = &(union U){.i = {7}};
// No member is designated, so the braces fill the first one, f, unlike .i above.
union U* uf = &(union U){1.25f};
struct W { union U u; int n; } *w = &(struct W){{.i = {8}}, 9};
const char* const* names = (const char* const[]){"one", "two"};
char (*words)[3] = (char[][3]){"ab", "cd"};
int main(void) {
  struct O* local = &(struct O){{4}};
  printf("%d %s %d %d %g\n", q->i.x, s->name, s->in[0].x, s->in[1].x, s->d);
  printf("%d %d %d %d\n", grid[0][1], grid[1][0], u->i.x, w->u.i.x + w->n);
  printf("%g %s %s %s %d\n", uf->f, names[1], words[0], words[1], local->i.x);
  return 0;
}
