// Vectors kept in an array and in a record's field are loaded and stored whole.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

static long values[LANES], out[LANES], want[LANES];

int main(void) {
  for (int i = 0; i < LANES; ++i) values[i] = (i * 7919) % 23 - 11, want[i] = 3 * values[i];
  QX({
    vr256sl kept[2];
    kept[0] = __builtin_qx_vldsl(values);
    kept[1] = kept[0] + kept[0];
    vr256sl* p = &kept[1];
    __builtin_qx_vstsl(*p + kept[0], out);
  })
  COMPARE("tripled", out, want, LANES);
  report();
  return 0;
}
