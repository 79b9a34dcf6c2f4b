/* Anonymous memory, which can always be read and written. A file cannot be mapped: mmap fails with ENODEV. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

__BEGIN_DECLS

#define PROT_NONE 0
#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_SHARED 1
#define MAP_PRIVATE 2
#define MAP_FIXED 0x10
#define MAP_ANONYMOUS 0x20
#define MAP_ANON MAP_ANONYMOUS
#define MAP_FAILED ((void*)-1)
#define MREMAP_MAYMOVE 1

void* mmap(void*, size_t, int, int, int, off_t);
int munmap(void*, size_t);
void* mremap(void*, size_t, size_t, int, ...);

__END_DECLS
