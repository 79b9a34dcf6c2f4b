/* The time of day. */
#pragma once

#include <bits/common.h>
#include <bits/timeval.h>
#include <time.h>

__BEGIN_DECLS

int gettimeofday(struct timeval*, void*);

__END_DECLS
