// Masks kept in arrays, static and local, in a record's field and behind a pointer are stored and loaded whole, and
// an element of such an array is a builtin's operand; each count is compared with the same lanes chosen one by one.
// THROUGH: qxc
#include "Inputs/vector-builtins.h"

enum { GT = -13, LT = -15 };
static long values[LANES];

#ifdef __qx__
static vm256 kept_static[2];
struct pair {
  long before;
  vm256 mask;
};
static struct pair pair;
#endif

int main(void) {
  for (int i = 0; i < LANES; ++i) values[i] = (i * 7919) % 23 - 11;
  int above = 0, below = 0;
  for (int i = 0; i < LANES; ++i) above += values[i] > 0, below += values[i] < 0;
  // Each count as the lanes say; on the host the reference alone.
  int got[6] = {above, below, above, below, above, LANES - above};
  QX({
    vm256 kept[2];
    vr256sl twice[2];
    twice[0] = __builtin_qx_vldsl(values);
    twice[1] = twice[0] + twice[0];
    kept[0] = __builtin_qx_vmcmpsl(twice[0], GT);
    kept[1] = __builtin_qx_vmcmpsl(__builtin_qx_vldsl(values), LT);
    kept_static[1] = __builtin_qx_vmcmpsl(twice[1], GT);
    pair.mask = kept[1];
    vm256* pointer = &kept_static[1];
    struct pair* record = &pair;
    got[0] = __builtin_qx_mask_pcnt(kept[0]);
    got[1] = __builtin_qx_mask_pcnt(kept[1]);
    got[2] = __builtin_qx_mask_pcnt(*pointer);
    got[3] = __builtin_qx_mask_pcnt(record->mask);
    got[4] = __builtin_qx_mask_pcnt(kept_static[1]);
    got[5] = __builtin_qx_mask_pcnt(__builtin_qx_mask_neg(kept_static[1]));
  })
  const int want[6] = {above, below, above, below, above, LANES - above};
  COMPARE("counts", got, want, 6);
  report();
  return 0;
}
