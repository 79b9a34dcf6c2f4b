/* The user database. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>

/* Finds a user's record by number or by name; a later lookup may overwrite it. */
__BEGIN_DECLS

struct passwd {
  char* pw_name;
  char* pw_passwd;
  uid_t pw_uid;
  gid_t pw_gid;
  char* pw_gecos;
  char* pw_dir;
  char* pw_shell;
};

struct passwd *getpwuid(uid_t), *getpwnam(const char*);

__END_DECLS
