/* Setting the times of a file. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

__BEGIN_DECLS

struct utimbuf {
  time_t actime, modtime;
};

int utime(const char*, const struct utimbuf*);

__END_DECLS
