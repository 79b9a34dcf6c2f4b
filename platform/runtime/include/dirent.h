/* Reading folders. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Declares the reading of folders through an opaque DIR, which opendir or fdopendir makes, readdir
   steps through and closedir ends. */
__BEGIN_DECLS

typedef struct __folder DIR;

struct dirent {
  ino_t d_ino;
  off_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[256];
};

#define DT_UNKNOWN 0
#define DT_FIFO 1
#define DT_CHR 2
#define DT_DIR 4
#define DT_BLK 6
#define DT_REG 8
#define DT_LNK 10
#define DT_SOCK 12

DIR *opendir(const char*), *fdopendir(int);
struct dirent* readdir(DIR*);
int closedir(DIR*), dirfd(DIR*);
void rewinddir(DIR*);

#ifdef __QX_POSIX_NAMES
/* The first function passed chooses the entries to keep, and the second, such as alphasort, orders
   them. */
int scandir(const char*, struct dirent***, int (*)(const struct dirent*),
            int (*)(const struct dirent**, const struct dirent**));
int alphasort(const struct dirent**, const struct dirent**);
#endif

__END_DECLS
