// An element of a comparison of builtin vectors is 1 where the comparison holds and 0 elsewhere, whatever the
// element type of the operands. The front end's path defines __ORX_VERSION__ and has the types; everywhere else the
// loops stand in for them.
#include <stdio.h>

enum { N = 256 };

static int a_in[N];
static float f_in[N];

#ifdef __ORX_VERSION__

static void compare(int* equal, int* less, int* above, int* third) {
  vr256si b;
  vr256sf f;
  for (int i = 0; i < N; ++i) {
    b[i] = a_in[i];
    f[i] = f_in[i];
  }
  for (int i = 0; i < N; ++i) {
    equal[i] = (b == 88)[i];
    less[i] = (b < 10)[i];
    above[i] = (f > 1.5f)[i];
  }
  *third = (b == 88)[3];
}

#else

static void compare(int* equal, int* less, int* above, int* third) {
  for (int i = 0; i < N; ++i) {
    equal[i] = a_in[i] == 88;
    less[i] = a_in[i] < 10;
    above[i] = f_in[i] > 1.5f;
  }
  *third = a_in[3] == 88;
}

#endif

int main(void) {
  static int equal[N], less[N], above[N];
  int third;
  for (int i = 0; i < N; ++i) {
    a_in[i] = i % 5 == 3 ? 88 : i - 20;
    f_in[i] = (i % 7) * 0.5f;
  }
  compare(equal, less, above, &third);
  int counts[3] = {0, 0, 0};
  unsigned long hash = 0;
  for (int i = 0; i < N; ++i) {
    counts[0] += equal[i];
    counts[1] += less[i];
    counts[2] += above[i];
    hash = hash * 31 + (unsigned)(equal[i] * 4 + less[i] * 2 + above[i]);
  }
  printf("%d %d %d %d %lu\n", third, counts[0], counts[1], counts[2], hash);
  return 0;
}
