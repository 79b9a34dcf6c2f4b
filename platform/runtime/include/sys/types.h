/* The integer types of the system's interfaces. */
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef long ssize_t, off_t, time_t, clock_t, suseconds_t, blksize_t, blkcnt_t;
typedef int pid_t, clockid_t;
typedef unsigned mode_t, uid_t, gid_t, id_t, useconds_t;
typedef unsigned long dev_t, ino_t, nlink_t;
