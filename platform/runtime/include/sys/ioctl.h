/* Device control. What a request cannot do fails with ENOTTY. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

struct winsize {
  unsigned short ws_row, ws_col, ws_xpixel, ws_ypixel;
};

#define TIOCGWINSZ 0x5413
#define FIONREAD 0x541B

int ioctl(int, unsigned long, ...);

__END_DECLS
