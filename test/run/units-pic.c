// The same as position-independent code.
// FLAGS: -fPIC
// WITH: Inputs/units_other.c
#include "units.c"
