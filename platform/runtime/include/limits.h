/* The system's limits. The compiler's own <limits.h> gives those of the types and reads this one first. */
#pragma once

#define PATH_MAX 4096
/* The bytes of the longest multibyte character of any locale, which the compiler's header would make 1. */
#define MB_LEN_MAX 16
#define NAME_MAX 255
#define PIPE_BUF 4096
#define IOV_MAX 1024
#define LINE_MAX 2048
#define NGROUPS_MAX 65536
#define HOST_NAME_MAX 64
#define TZNAME_MAX 6
#define SSIZE_MAX __LONG_MAX__
#define _POSIX_PATH_MAX 256
#define _POSIX_NAME_MAX 14
#define _POSIX_PIPE_BUF 512
#define _POSIX_OPEN_MAX 20
