// scandir with and without its filter and comparison, alphasort, and their failures, over a folder made for the
// purpose. An unsorted list is shown only by its count, as the order of the folder is the file system's.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder of seven files and one subfolder under /tmp, lists it through scandir with
// several filters and orders, tries two paths that cannot be listed, and removes everything again.
// The filter has no argument for the caller's data, so it counts its calls in a file-level
// variable that main clears before each scan. Each successful list belongs to the caller and is
// freed after printing.
static int calls;

static int not_hidden(const struct dirent* entry) {
  calls++;
  return entry->d_name[0] != '.';
}

static int none(const struct dirent* entry) {
  (void)entry;
  return 0;
}

static int backwards(const struct dirent** a, const struct dirent** b) { return -alphasort(a, b); }

// Prints and frees the list, entries first and then the array, so a caller must not touch it
// afterwards.
static void show(const char* label, int count, struct dirent** list) {
  printf("%s: %d, errno %d, list %s:", label, count, count < 0 ? errno : 0, list ? "set" : "null");
  for (int i = 0; i < count; i++) {
    printf(" %s%s", list[i]->d_name, list[i]->d_type == DT_DIR ? "/" : "");
    free(list[i]);
  }
  printf("\n");
  free(list);
}

int main(void) {
  char folder[] = "/tmp/scansXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const char* names[] = {"b", "a", ".hidden", "B", "c10", "c9", "z"};
  char path[64];
  for (int i = 0; i < 7; i++) {
    snprintf(path, sizeof path, "%s/%s", folder, names[i]);
    close(open(path, O_CREAT | O_WRONLY, 0600));
  }
  snprintf(path, sizeof path, "%s/sub", folder);
  mkdir(path, 0700);

  struct {
    const char* label;
    int (*select)(const struct dirent*);
    int (*compare)(const struct dirent**, const struct dirent**);
  } scans[] = {{"all sorted", NULL, alphasort},
               {"visible sorted", not_hidden, alphasort},
               {"visible backwards", not_hidden, backwards},
               {"none kept", none, alphasort}};
  for (int i = 0; i < 4; i++) {
    struct dirent** list = (struct dirent**)&calls;
    // Stays 0 in the first and last case, as only not_hidden counts; the other two show 10, one
    // for each name including "." and "..".
    calls = 0;
    int count = scandir(folder, &list, scans[i].select, scans[i].compare);
    show(scans[i].label, count, list);
    printf("  filter calls %d\n", calls);
  }
  struct dirent** list = NULL;
  // A null comparison leaves the entries in the order they were read, so only their number, 7, can
  // be foretold.
  int count = scandir(folder, &list, not_hidden, NULL);
  printf("unsorted: %d\n", count);
  for (int i = 0; i < count; i++) free(list[i]);
  free(list);

  errno = 0;
  // An address that scandir would not produce, to show that a failed call does not store a list.
  list = (struct dirent**)&calls;
  count = scandir("/tmp/no/such/folder", &list, NULL, alphasort);
  printf("missing: %d, errno %d, list kept %d\n", count, errno, list == (struct dirent**)&calls);
  snprintf(path, sizeof path, "%s/a", folder);
  // The path exists but is no folder, so the error differs from that of the missing one.
  count = scandir(path, &list, NULL, alphasort);
  printf("a file: %d, errno %d\n", count, errno);

  for (int i = 0; i < 7; i++) {
    snprintf(path, sizeof path, "%s/%s", folder, names[i]);
    unlink(path);
  }
  // The subfolder must go before the folder, as rmdir refuses one that still holds entries.
  snprintf(path, sizeof path, "%s/sub", folder);
  rmdir(path);
  rmdir(folder);
  return 0;
}
