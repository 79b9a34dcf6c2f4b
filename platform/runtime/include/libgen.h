/* The parts of a path. Both may write over the path's trailing slashes. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

char *__xpg_basename(char*), *dirname(char*);
#define basename __xpg_basename

__END_DECLS
