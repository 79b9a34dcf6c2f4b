/* The older string routines. */
#pragma once

#include <bits/common.h>

/* Declares older byte, bit and caseless string routines; bcopy takes its source first, unlike
   memcpy. */
__BEGIN_DECLS

int bcmp(const void*, const void*, size_t);
void bcopy(const void*, void*, size_t), bzero(void*, size_t);
int ffs(int), ffsl(long), ffsll(long long);
int strcasecmp(const char*, const char*), strncasecmp(const char*, const char*, size_t);

__END_DECLS
