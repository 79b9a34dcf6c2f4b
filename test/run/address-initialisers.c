// Static data whose initial values are addresses moved by numbers, nested and padded structures, wide integers and
// strings, and one address or one short string repeated over a range of elements.
#include <stddef.h>
#include <stdio.h>
struct __attribute__((packed)) P {
  char a;
  struct {
    char b;
    int c;
  } in;
};
struct P p = {1, {2, 3}};
int x[8];
long sum = (long)&x[0] + 12;
long diff = (long)&x[0] - 8;
int* q = &x[3];
int* z = &x[0];
struct S {
  char c;
  int i;
} s2[2] = {{1, 2}, {3, 4}};
struct T {
  int i;
  char c;
} t = {1, 2};
char hi[3] = "hi";
__int128 big = ((__int128)1 << 100) + 7;
int (*fp)(const char*) = puts;
int* many[7] = {[1 ... 4] = &x[2], &x[5]};
const char* words[5] = {[0 ... 2] = "ab", [4] = "cd"};
char rows[3][8] = {[0 ... 2] = "ab"};
int main(void) {
  printf("%d %d %d\n", p.a, p.in.b, p.in.c);
  printf("%d %d\n", (int)(sum - (long)x), (int)((long)x - diff));
  printf("%d %d\n", (int)(q - x), (int)(z - x));
  printf("%d %d %d %d %d %d\n", s2[0].c, s2[0].i, s2[1].c, s2[1].i, t.i, t.c);
  printf("%s %d\n", hi, (int)sizeof p);
  printf("%llx %llx\n", (unsigned long long)(big >> 64), (unsigned long long)big);
  fp("fp");
  for (int i = 0; i < 7; i++) printf("%d ", many[i] ? (int)(many[i] - x) : -1);
  for (int i = 0; i < 5; i++) printf("%s ", words[i] ? words[i] : "-");
  for (int i = 0; i < 3; i++) printf("%s%d ", rows[i], rows[i][7]);
  printf("\n");
  return 0;
}
