/* The integer types of the system's interfaces. */
#pragma once

#include <bits/common.h>
#include <stddef.h>
#include <stdint.h>

/* Names the integer types that system interfaces use for sizes, offsets, times and identities. The
   signed ones leave room for -1 as a failure; feature macros add the BSD shorthands. */
typedef long ssize_t, off_t, time_t, clock_t, suseconds_t, blksize_t, blkcnt_t;
typedef int pid_t, clockid_t;
typedef unsigned mode_t, uid_t, gid_t, id_t, useconds_t;
typedef unsigned long dev_t, ino_t, nlink_t;

#ifdef __QX_DEFAULT_NAMES
/* The BSD names. */
typedef unsigned char u_char;
typedef unsigned short u_short, ushort;
typedef unsigned int u_int, uint;
typedef unsigned long u_long, ulong;
typedef uint8_t u_int8_t;
typedef uint16_t u_int16_t;
typedef uint32_t u_int32_t;
typedef uint64_t u_int64_t;
#endif
