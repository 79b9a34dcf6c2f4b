/* Reads and writes of many buffers in one call. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

__BEGIN_DECLS

struct iovec {
  void* iov_base;
  size_t iov_len;
};

ssize_t readv(int file, const struct iovec* buffers, int count);
ssize_t writev(int file, const struct iovec* buffers, int count);

__END_DECLS
