// THROUGH: qxc
#include "Inputs/vector-builtins.h"
// Doubles a table in scalar code and through a function that returns a vector, then compares the
// positive count and the doubled values.
static long values[LANES];
#ifdef __qx__
static vr256sl twice(void) { vr256sl v = __builtin_qx_vldsl(values); return v + v; }
#endif
int main(void) {
  for (int i = 0; i < LANES; ++i) values[i] = (i * 7919) % 23 - 11;
  int above = 0;
  long doubled[LANES], want[LANES];
  // doubled starts out with the wanted values, so the comparison holds even where no vector code
  // overwrites it.
  for (int i = 0; i < LANES; ++i) above += values[i] > 0, want[i] = doubled[i] = 2 * values[i];
  int got[1] = {above};
  QX({
    got[0] = __builtin_qx_mask_pcnt(__builtin_qx_vmcmpsl(twice(), -13));
    vr256sl v = twice();
    for (int i = 0; i < LANES; ++i) doubled[i] = v[i];
  })
  int wanted[1] = {above};
  COMPARE("count", got, wanted, 1);
  COMPARE("doubled", doubled, want, LANES);
  report();
  return 0;
}
