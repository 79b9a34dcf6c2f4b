// Files and folders: a tree is made, looked at, renamed, given rights and times, and taken down again, with the
// host's answers and errors at each step.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

static void show(const char* what, long result) {
  printf("%s: %ld", what, result);
  if (result < 0) printf(" (%s)", strerror(errno));
  putchar('\n');
  errno = 0;
}

static void make_file(const char* path, const char* text) {
  FILE* file = fopen(path, "w");
  fputs(text, file);
  fclose(file);
}

// The array's elements are char pointers, and qsort passes the address of each, hence the extra
// dereference.
static int by_name(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

// In the order of the names, since a folder's own order is the file system's.
static void list(const char* path) {
  DIR* folder = opendir(path);
  if (!folder) {
    show("opendir", -1);
    return;
  }
  char* names[16];
  int count = 0;
  // The entry is read before count is tested, and the test keeps names within its 16 slots. Each
  // name is copied because readdir may reuse its entry.
  for (struct dirent* entry; (entry = readdir(folder)) && count < 16;) {
    if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
      names[count++] = strdup(entry->d_name);
  }
  // The second pass counts what readdir returns without a filter, so "." and ".." add to the total
  // but not to the names printed.
  rewinddir(folder);
  int again = 0;
  while (readdir(folder)) again++;
  show("dirfd", dirfd(folder) >= 0);
  show("closedir", closedir(folder));
  qsort(names, count, sizeof *names, by_name);
  printf("%s has %d entries after a rewind:", path, again);
  for (int i = 0; i < count; i++) {
    struct stat status;
    char full[PATH_MAX];
    snprintf(full, sizeof full, "%s/%s", path, names[i]);
    // lstat describes the link itself; stat would follow it and the "@" mark would not appear.
    lstat(full, &status);
    printf(" %s%s", names[i], S_ISDIR(status.st_mode) ? "/" : S_ISLNK(status.st_mode) ? "@" : "");
    free(names[i]);
  }
  putchar('\n');
}

// The times only of a file whose times were set, since the others' depend on the moment of the run.
static void status_of(const char* path, int with_times) {
  struct stat status;
  if (stat(path, &status)) {
    show("stat", -1);
    return;
  }
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  printf("%s: size %ld, rights %o, links %ld, mine %d", path, (long)status.st_size, status.st_mode & 07777,
         (long)status.st_nlink, status.st_uid == geteuid());
  if (with_times) printf(", modified %ld, accessed %ld", (long)status.st_mtime, (long)status.st_atime);
  putchar('\n');
}

static void make_tree(void) {
  show("mkdir", mkdir("tree", 0755));
  show("mkdir again", mkdir("tree", 0755));
  show("mkdir inside", mkdir("tree/inner", 0700));
  make_file("tree/a.txt", "first file\n");
  make_file("tree/inner/b.txt", "second, longer file\n");
  // The target is resolved from the link's own folder, so "a.txt" means tree/a.txt.
  show("symlink", symlink("a.txt", "tree/link"));
  show("link", link("tree/a.txt", "tree/hard"));
  list("tree");
  list("tree/inner");
  list("tree/missing");
}

static void look_at_it(void) {
  char link_text[64];
  ssize_t size = readlink("tree/link", link_text, sizeof link_text);
  // readlink writes no terminating zero, so its return value has to bound the print.
  printf("readlink: %.*s\n", (int)size, link_text);
  show("readlink of a file", readlink("tree/a.txt", link_text, sizeof link_text));
  struct stat through, of_link;
  show("stat through the link", stat("tree/link", &through));
  show("lstat of the link", lstat("tree/link", &of_link));
  // The hard link raises the file's link count to 2; the symbolic link does not count.
  printf("regular %d, link %d, same file as the hard link %d\n", S_ISREG(through.st_mode), S_ISLNK(of_link.st_mode),
         through.st_nlink == 2);
  show("access to read", access("tree/a.txt", R_OK));
  show("access to nothing", access("tree/none", F_OK));
  show("pathconf of a name", pathconf("tree", _PC_NAME_MAX));
  show("pathconf of a path", pathconf("tree", _PC_PATH_MAX));
  show("pathconf of nothing", pathconf("tree/none", _PC_NAME_MAX));
  show("pathconf of no limit", pathconf("tree", 12345));
  int folder = open("tree", O_RDONLY);
  show("fpathconf", fpathconf(folder, _PC_NAME_MAX));
  close(folder);
  show("fpathconf of no file", fpathconf(folder, _PC_NAME_MAX));

  char here[PATH_MAX], inner[PATH_MAX];
  // The path kept in here is needed later to return from tree/inner and to strip the prefix from
  // the resolved path.
  show("getcwd", getcwd(here, sizeof here) == here);
  show("getcwd into too small a buffer", getcwd(inner, 2) ? 0 : -1);
  show("getcwd into no room", getcwd(inner, 0) ? 0 : -1);
  show("chdir", chdir("tree/inner"));
  char* allocated = getcwd(NULL, 0);
  printf("now in %s\n", strstr(allocated, "/tree/inner") ? "tree/inner" : allocated);
  free(allocated);
  char* resolved = realpath("../link", NULL);
  // Skipping the working folder's length leaves "/tree/a.txt", since realpath also follows the
  // link.
  printf("realpath ends in %s\n", resolved ? resolved + strlen(here) : "nothing");
  free(resolved);
  show("realpath of nothing", realpath("none", inner) ? 0 : -1);
  show("chdir back", chdir(here));
  show("chdir into a file", chdir("tree/a.txt"));
}

static void change_it(void) {
  show("chmod", chmod("tree/a.txt", 0640));
  int file = open("tree/inner/b.txt", O_RDWR);
  show("fchmod", fchmod(file, 0604));
  show("fchown to oneself", fchown(file, geteuid(), getegid()));
  close(file);
  // The access time comes first and the modification time second, in this structure and in the
  // arrays below.
  struct utimbuf times = {1000000000, 1200000000};
  show("utime", utime("tree/a.txt", &times));
  struct timeval exact[2] = {{1300000000, 250000}, {1400000000, 500000}};
  show("utimes", utimes("tree/inner/b.txt", exact));
  status_of("tree/a.txt", 1);
  status_of("tree/inner/b.txt", 1);
  struct stat status;
  stat("tree/inner/b.txt", &status);
  // utimes takes microseconds, so 250000 and 500000 show as 250000000 and 500000000 nanoseconds.
  printf("nanoseconds %ld %ld\n", status.st_atim.tv_nsec, status.st_mtim.tv_nsec);
  show("utime of nothing", utime("tree/none", &times));
  // UTIME_OMIT leaves that time alone and its seconds are ignored: a.txt gets access time 5 s 6 ns
  // and keeps modification time 1200000000.
  struct timespec precise[2] = {{5, 6}, {7, UTIME_OMIT}};
  show("utimensat", utimensat(AT_FDCWD, "tree/a.txt", precise, 0));
  file = open("tree/inner/b.txt", O_RDONLY);
  struct timespec only_modified[2] = {{0, UTIME_OMIT}, {1500000000, 7}};
  show("futimens", futimens(file, only_modified));
  close(file);
  status_of("tree/a.txt", 1);
  status_of("tree/inner/b.txt", 1);
  stat("tree/a.txt", &status);
  printf("nanoseconds %ld %ld\n", status.st_atim.tv_nsec, status.st_mtim.tv_nsec);

  // This also empties tree/inner, without which its rmdir in take_down would fail.
  show("rename", rename("tree/inner/b.txt", "tree/b.txt"));
  show("rename of nothing", rename("tree/none", "tree/other"));
  char name[16];
  // The template is 15 characters, which with the terminator fills name exactly. mkstemp rewrites
  // the X's in place, so the buffer must be writable.
  strcpy(name, "tree/tempXXXXXX");
  file = mkstemp(name);
  show("mkstemp", file >= 0);
  printf("template filled %d\n", strncmp(name, "tree/temp", 9) == 0 && strcmp(name + 9, "XXXXXX") != 0);
  show("write to it", write(file, "temporary", 9));
  close(file);
  show("rename it", rename(name, "tree/temp"));
  char bad[16];
  strcpy(bad, "tree/noXs");
  show("mkstemp without Xs", mkstemp(bad));
  list("tree");
  status_of("tree/temp", 0);
}

static void take_down(void) {
  // The failures come first, while the tree is whole: rmdir refuses a folder with entries, and
  // unlink refuses a folder.
  show("rmdir of a full folder", rmdir("tree"));
  show("unlink of a folder", unlink("tree/inner"));
  const char* files[] = {"tree/a.txt", "tree/b.txt", "tree/link", "tree/hard", "tree/temp"};
  for (int i = 0; i < 5; i++) show(files[i], unlink(files[i]));
  show("unlink again", unlink("tree/a.txt"));
  // The inner folder has to go before its parent, which must be empty by then.
  show("rmdir", rmdir("tree/inner"));
  show("rmdir", rmdir("tree"));
  show("stat after", stat("tree", &(struct stat){0}));
}

int main(void) {
  // With this mask mkdir's 0755 stays whole, and files made by fopen get 0644.
  umask(022);
  make_tree();
  look_at_it();
  change_it();
  take_down();
  return 0;
}
