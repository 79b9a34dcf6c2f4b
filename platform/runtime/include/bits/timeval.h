/* Programs count on finding this in <stdlib.h> as well as in <sys/time.h>. */
#pragma once

struct timeval {
  long tv_sec, tv_usec;
};
