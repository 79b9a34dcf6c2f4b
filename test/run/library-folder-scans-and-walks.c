// scandir with and without its filter and comparison, alphasort, and their failures; ftw and nftw with each of their
// flags and the answers of FTW_ACTIONRETVAL; glob with its flags, appended and freed; over a folder made for the
// purpose. The order of a folder is the file system's: an unsorted list is shown by its count, and the steps of a walk
// sorted, with how they are ordered.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <glob.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Builds a small tree under /tmp, runs scandir, ftw, nftw and glob over it, prints what they
// report and takes the tree down again. The callbacks have no argument for the caller's data, so
// they report through file-level variables: the filter counts its calls, and the walk callbacks
// append lines to a shared table that is sorted, printed and reset between walks. Settings that
// steer a callback must therefore be in place before the walk starts and be put back afterwards.
static int calls;

// The count shows how often scandir asks: ten times for this folder, as "." and ".." are offered
// too, of which seven names are kept.
static int not_hidden(const struct dirent* entry) {
  calls++;
  return entry->d_name[0] != '.';
}

static int none(const struct dirent* entry) {
  (void)entry;
  return 0;
}

// Swaps the sign of alphasort, so z comes first and B last among the visible names.
static int backwards(const struct dirent** a, const struct dirent** b) { return -alphasort(a, b); }

// Takes over the list: each entry and then the array are separate allocations, freed here. The
// list must therefore come from a scandir that succeeded, or be null.
static void show(const char* label, int count, struct dirent** list) {
  printf("%s: %d, errno %d, list %s:", label, count, count < 0 ? errno : 0, list ? "set" : "null");
  for (int i = 0; i < count; i++) {
    // The slash depends on d_type, which a file system may leave as unknown.
    printf(" %s%s", list[i]->d_name, list[i]->d_type == DT_DIR ? "/" : "");
    free(list[i]);
  }
  printf("\n");
  free(list);
}

enum { kMostSteps = 32 };
static char steps[kMostSteps][128];
// No kind is -1, so by default the walk callback answers 0 and the walk goes on to its end.
static int step_count, out_of_order, wrong_folder, stop_at_kind = -1, answer;
static size_t root_length;

// A row of the table is the text itself and not a pointer to it, so the address that qsort passes
// can be compared directly.
static int compare_texts(const void* a, const void* b) { return strcmp(a, b); }

static void show_steps(const char* label, int result) {
  // Sorting hides the order of the walk, so order has to be checked while the steps are being
  // recorded. The counters are cleared at the end, ready for the next walk.
  qsort(steps, step_count, sizeof *steps, compare_texts);
  printf("%s: %d, errno %d, out of order %d, wrong folder %d\n", label, result, result < 0 ? errno : 0, out_of_order,
         wrong_folder);
  for (int i = 0; i < step_count; i++) printf("  %s\n", steps[i]);
  step_count = out_of_order = wrong_folder = 0;
}

// Whether the steps so far, which are unsorted yet, hold one below the path.
static int seen_below(const char* path) {
  // The slash after the prefix makes "/sub/inner ..." count as below "/sub", but not the line of
  // "/sub" itself, where a space follows.
  for (int i = 0; i < step_count; i++)
    if (strncmp(steps[i], path, strlen(path)) == 0 && steps[i][strlen(path)] == '/') return 1;
  return 0;
}

static int depth_first;

// Records one step of a walk and checks its order: a folder reported as FTW_D must come before
// what it holds, and one reported as FTW_DP after it. Steps beyond the table's size are dropped,
// but they still get their answer.
static int note(const char* path, const struct stat* status, int kind, struct FTW* place) {
  // Cuts off the folder's random name, so the output is the same on each run; the root itself
  // leaves an empty name.
  const char* name = path + root_length;
  if (kind == FTW_D && seen_below(name)) out_of_order++;
  // Checked for "/sub" alone, whose three entries must be in the table by now.
  if (kind == FTW_DP && depth_first && !seen_below(name) && strcmp(name, "/sub") == 0) out_of_order++;
  // The base is counted from the end of the root as well: for "/sub/inner" it is 5. Sizes are
  // shown for files only, since a folder's depends on the file system, and the status is not read
  // for FTW_NS, where it is undefined.
  if (step_count < kMostSteps)
    snprintf(steps[step_count++], sizeof *steps, "%s kind %d level %d base %d size %lld dir %d",
             *name ? name : "(root)", kind, place ? place->level : -1, place ? place->base - (int)root_length : -1,
             kind == FTW_F ? (long long)status->st_size : -1LL, kind != FTW_NS && S_ISDIR(status->st_mode));
  return kind == stop_at_kind ? answer : 0;
}

// ftw hands over no struct FTW, so level and base are shown as -1.
static int note_old(const char* path, const struct stat* status, int kind) { return note(path, status, kind, NULL); }

static int note_in_folder(const char* path, const struct stat* status, int kind, struct FTW* place) {
  // Under FTW_CHDIR the walk is in the file's folder, so that its own name reaches it.
  struct stat here;
  // lstat and not stat, because this walk runs with FTW_PHYS and the status describes a link
  // itself. Equal inodes show that the bare name, looked up from the current folder, reaches the
  // same file.
  if (lstat(path + place->base, &here) != 0 || here.st_ino != status->st_ino) wrong_folder++;
  return note(path, status, kind, place);
}

static void walks(const char* folder) {
  // The callbacks cut this many characters from each path, so it must be set before the first
  // walk.
  root_length = strlen(folder);
  show_steps("ftw", ftw(folder, note_old, 4));
  const struct {
    const char* label;
    int flags;
  } flags[] = {{"nftw", 0}, {"nftw phys", FTW_PHYS}, {"nftw depth", FTW_DEPTH | FTW_PHYS}, {"nftw mount", FTW_MOUNT}};
  for (int i = 0; i < 4; i++) {
    depth_first = flags[i].flags & FTW_DEPTH;
    // The walk is an argument and so has ended before show_steps reads the table. Without FTW_PHYS
    // links are followed and to-inner shows as a file of 12 bytes; with it, it is reported as a
    // link.
    show_steps(flags[i].label, nftw(folder, note, 2, flags[i].flags));
  }
  depth_first = 0;
  char start[256], here[256];
  getcwd(start, sizeof start);
  show_steps("nftw chdir", nftw(folder, note_in_folder, 2, FTW_CHDIR | FTW_PHYS));
  // FTW_CHDIR moves the whole process from folder to folder, and nftw has to bring it back.
  printf("back in the start folder: %d\n", getcwd(here, sizeof here) && strcmp(start, here) == 0);

  // Any answer but 0 stops the walk; under FTW_ACTIONRETVAL only FTW_STOP does, and the skips leave files out.
  const struct {
    const char* label;
    // The root is the first FTW_D, so stopping or skipping there leaves one step, and the plain
    // stop makes nftw return 7. FTW_CONTINUE lets all twelve steps through.
    int flags, kind, answer;
  } answers[] = {{"stop at the folder", FTW_PHYS, FTW_D, 7},
                 {"skip the subtree", FTW_PHYS | FTW_ACTIONRETVAL, FTW_D, FTW_SKIP_SUBTREE},
                 {"stop under action values", FTW_PHYS | FTW_ACTIONRETVAL, FTW_D, FTW_STOP},
                 {"continue under action values", FTW_PHYS | FTW_ACTIONRETVAL, FTW_D, FTW_CONTINUE}};
  for (int i = 0; i < 4; i++) {
    stop_at_kind = answers[i].kind;
    answer = answers[i].answer;
    int result = nftw(folder, note, 2, answers[i].flags);
    // The count is read before show_steps, which sets it to 0.
    printf("%s: %d, %s\n", answers[i].label, result, step_count == 1 ? "one step" : "more steps");
    if (answers[i].answer == FTW_SKIP_SUBTREE || answers[i].answer == FTW_CONTINUE)
      show_steps(answers[i].label, result);
    // Two of the cases do not reach show_steps, so the table is emptied here for the next one.
    step_count = out_of_order = 0;
  }
  // Without this the two walks below would still carry the last case's setting.
  stop_at_kind = -1;
  errno = 0;
  show_steps("missing", nftw("/tmp/no/such/folder", note, 2, 0));
  show_steps("old missing", ftw("/tmp/no/such/folder", note_old, 2));
}

static void show_paths(const char* label, int result, const glob_t* paths, size_t prefix) {
  printf("%s: %d, count %zu, list %s, magic %d:", label, result, paths->gl_pathc, paths->gl_pathv ? "set" : "null",
         !!(paths->gl_flags & GLOB_MAGCHAR));
  // Runs over the reserved slots, the paths and the closing null, so all of them are shown; a null
  // list is not touched.
  for (size_t i = 0; paths->gl_pathv && i < paths->gl_offs + paths->gl_pathc + 1; i++) {
    const char* path = paths->gl_pathv[i];
    printf(" %s", !path ? "(null)" : strlen(path) >= prefix ? path + prefix : path);
  }
  printf("\n");
}

static void patterns(const char* folder) {
  const struct {
    const char* pattern;
    int flags;
  } searches[] = {{"*", 0},
                  {"[ab]*", 0},
                  {"*", GLOB_MARK},
                  {"sub/*", 0},
                  {".*", 0},
                  {"*", GLOB_PERIOD},
                  {"nothing*", 0},
                  {"nothing*", GLOB_NOCHECK},
                  {"s*", GLOB_ONLYDIR | GLOB_MARK},
                  {"{a,c9,none}", GLOB_BRACE},
                  {"\\a", 0},
                  {"\\a", GLOB_NOESCAPE | GLOB_NOCHECK},
                  {"sub", 0},
                  {"sub", GLOB_NOMAGIC}};
  char pattern[128];
  const size_t prefix = strlen(folder) + 1;
  for (size_t i = 0; i < sizeof searches / sizeof *searches; i++) {
    glob_t paths;
    // Filled with a nonzero pattern, so a field that glob failed to set would show up in the
    // output.
    memset(&paths, 0x55, sizeof paths);
    snprintf(pattern, sizeof pattern, "%s/%s", folder, searches[i].pattern);
    // "*" leaves out .hidden unless GLOB_PERIOD is given. The escaped a matches the file a, but
    // under GLOB_NOESCAPE the backslash is an ordinary character, nothing matches, and
    // GLOB_NOCHECK hands back the pattern.
    int result = glob(pattern, searches[i].flags, NULL, &paths);
    show_paths(searches[i].pattern, result, &paths, prefix);
    globfree(&paths);
    printf("  freed list %s\n", paths.gl_pathv ? "set" : "null");
  }
  // Reserved slots stay null, and a second search adds its own paths, sorted among themselves, after the first's.
  glob_t paths;
  // GLOB_DOOFFS reads this number, so it must be set before the call and keep its value for the
  // appending ones. gl_pathc does not include the two slots: it is 2 after c10 and c9, and 5 once
  // B, a and b are added.
  paths.gl_offs = 2;
  snprintf(pattern, sizeof pattern, "%s/c*", folder);
  show_paths("reserved", glob(pattern, GLOB_DOOFFS, NULL, &paths), &paths, prefix);
  snprintf(pattern, sizeof pattern, "%s/[Bab]", folder);
  show_paths("appended", glob(pattern, GLOB_DOOFFS | GLOB_APPEND, NULL, &paths), &paths, prefix);
  snprintf(pattern, sizeof pattern, "%s/nothing", folder);
  show_paths("appended nothing", glob(pattern, GLOB_DOOFFS | GLOB_APPEND, NULL, &paths), &paths, prefix);
  globfree(&paths);
  snprintf(pattern, sizeof pattern, "%s/*", folder);
  // Without GLOB_APPEND the structure starts afresh, so it can be used again after globfree.
  int result = glob(pattern, GLOB_NOSORT, NULL, &paths);
  printf("unsorted: %d, count %zu\n", result, paths.gl_pathc);
  globfree(&paths);
}

int main(void) {
  // An array and not a pointer to a literal, as mkdtemp writes the final name over the six X.
  char folder[] = "/tmp/scansXXXXXX";
  if (!mkdtemp(folder)) return 1;
  // Chosen for their byte order: B sorts before a, and c10 before c9.
  const char* names[] = {"b", "a", ".hidden", "B", "c10", "c9", "z"};
  char path[64];
  for (int i = 0; i < 7; i++) {
    snprintf(path, sizeof path, "%s/%s", folder, names[i]);
    close(open(path, O_CREAT | O_WRONLY, 0600));
  }
  snprintf(path, sizeof path, "%s/sub", folder);
  mkdir(path, 0700);
  snprintf(path, sizeof path, "%s/sub/inner", folder);
  int file = open(path, O_CREAT | O_WRONLY, 0600);
  write(file, "twelve bytes", 12);
  close(file);
  snprintf(path, sizeof path, "%s/sub/dangling", folder);
  symlink("nowhere", path);
  snprintf(path, sizeof path, "%s/sub/to-inner", folder);
  // A link's target is looked up from the folder that holds the link, so "inner" means sub/inner.
  symlink("inner", path);

  struct {
    const char* label;
    int (*select)(const struct dirent*);
    int (*compare)(const struct dirent**, const struct dirent**);
  } scans[] = {{"all sorted", NULL, alphasort},
               {"visible sorted", not_hidden, alphasort},
               {"visible backwards", not_hidden, backwards},
               {"none kept", none, alphasort}};
  for (int i = 0; i < 4; i++) {
    // Starts as a non-null address that is no list, so that "set" alone is no proof; printing the
    // names needs the list that scandir stored.
    struct dirent** list = (struct dirent**)&calls;
    calls = 0;
    int count = scandir(folder, &list, scans[i].select, scans[i].compare);
    show(scans[i].label, count, list);
    printf("  filter calls %d\n", calls);
  }
  struct dirent** list = NULL;
  int count = scandir(folder, &list, not_hidden, NULL);
  printf("unsorted: %d\n", count);
  for (int i = 0; i < count; i++) free(list[i]);
  free(list);

  errno = 0;
  list = (struct dirent**)&calls;
  count = scandir("/tmp/no/such/folder", &list, NULL, alphasort);
  // On failure the caller's pointer must be left as it was, which the marker address shows.
  printf("missing: %d, errno %d, list kept %d\n", count, errno, list == (struct dirent**)&calls);
  snprintf(path, sizeof path, "%s/a", folder);
  count = scandir(path, &list, NULL, alphasort);
  printf("a file: %d, errno %d\n", count, errno);

  walks(folder);
  patterns(folder);

  for (int i = 0; i < 7; i++) {
    snprintf(path, sizeof path, "%s/%s", folder, names[i]);
    unlink(path);
  }
  // rmdir removes only empty folders, so the contents of sub go first, then sub, then the root.
  const char* inside[] = {"inner", "dangling", "to-inner"};
  for (int i = 0; i < 3; i++) {
    snprintf(path, sizeof path, "%s/sub/%s", folder, inside[i]);
    unlink(path);
  }
  snprintf(path, sizeof path, "%s/sub", folder);
  rmdir(path);
  rmdir(folder);
  return 0;
}
