// Library routines in vector loops in the forms that the settings choose instead of the usual ones: under a mask the
// active arguments are moved together and the results moved back, a power with an exponent of no root's is exp and
// log, and square roots are the instruction. Results are rounded to integers, as they need not match to the last bit.
// QX-FLAGS: -fno-math-errno -msimdgen-options -qP2OPT_vec_filled_intrinsic_function=false
// QX-FLAGS: -msimdgen-options -qP2OPT_vec_chg_power_to_explog=true -msimdgen-options -qP2OPT_use_vfsqrt_instruction=true
#include <math.h>

#include "Inputs/loops.h"

#define KEEP(value) w[i] = (value) * 64 + 0.3

LOOP(masked_exp) { L if (b[i] > 0) KEEP(exp(b[i] / 8)); return 0; }
LOOP(masked_single) { L if (x[i] > 0) y[i] = logf(x[i]) * 4 + 0.3f; return 0; }
LOOP(masked_roots) { L if (b[i] > 0) KEEP(pow(b[i], 11.0 / 3) / 512 + pow(b[i], 2.5)); return 0; }
LOOP(masked_float_roots) { L if (g[i] > 4) y[i] = (powf(g[i], 4.0f / 3) + powf(g[i], 0.5f)) * 64 + 0.3f; return 0; }
LOOP(exp_log) { L KEEP(pow(c[i], a[i] / 8) + pow(1.25, c[i]) + pow(c[i], 1.7)); return 0; }
LOOP(masked_exp_log) { L if (b[i] > 0) KEEP(pow(b[i], c[i] / 4) + pow(b[i], 0.7)); return 0; }
LOOP(square_roots) { L KEEP(sqrt(c[i]) + sqrtf(f[i]) + b[i] / sqrt(a[i])); return 0; }
LOOP(masked_square_root) { L { double t = 1; if (b[i] > 0) t = sqrt(b[i]), f[i] = 0; KEEP(t); } return 0; }

int main(void) {
  RUN(masked_exp); RUN(masked_single); RUN(masked_roots); RUN(masked_float_roots); RUN(exp_log); RUN(masked_exp_log);
  RUN(square_roots); RUN(masked_square_root);
}
