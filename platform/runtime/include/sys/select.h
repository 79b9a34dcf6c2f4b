/* Waiting until one of several descriptors can be read or written, by sets of descriptor numbers below FD_SETSIZE. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>
#include <bits/timeval.h>
#include <signal.h>

/* Declares select and pselect with the bit sets they take, one bit for each descriptor. */
__BEGIN_DECLS

#define FD_SETSIZE 1024

typedef long __fd_mask;
#define __NFDBITS (8 * (int)sizeof(__fd_mask))

typedef struct {
  __fd_mask fds_bits[FD_SETSIZE / __NFDBITS];
} fd_set;

#define FD_ZERO(set) ((void)__builtin_memset((set), 0, sizeof(fd_set)))
/* With a 64-bit mask, descriptor 70 is bit 6 of word 1. Nothing checks the range, so d must lie in
   0 to 1023. */
#define FD_SET(d, set) ((void)((set)->fds_bits[(d) / __NFDBITS] |= (__fd_mask)1 << ((d) % __NFDBITS)))
#define FD_CLR(d, set) ((void)((set)->fds_bits[(d) / __NFDBITS] &= ~((__fd_mask)1 << ((d) % __NFDBITS))))
#define FD_ISSET(d, set) (((set)->fds_bits[(d) / __NFDBITS] & ((__fd_mask)1 << ((d) % __NFDBITS))) != 0)

/* count is the highest descriptor plus one. The sets are overwritten with the results, so refill
   them before another call. */
int select(int count, fd_set* reading, fd_set* writing, fd_set* failing, struct timeval* timeout);
int pselect(int count, fd_set* reading, fd_set* writing, fd_set* failing, const struct timespec* timeout,
            const sigset_t* mask);

__END_DECLS
