// The routines beyond C's that programs from elsewhere call for sorting, memory, random numbers, time and temporary
// files: qsort_r with its argument, reallocarray, the whole rand48 family with its seeds and parameters, timegm,
// mkstemps, mkostemp and getentropy, at their edges.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Each group calls one family of routines and prints results that are the same on each run.
// Sequences that follow from a seed are printed in full, while temporary names, random bytes and
// the number of comparisons are reduced to yes or no. The rand48 calls in random_numbers share one
// hidden state, so each draw depends on those before it and their order has to stay. Temporary
// files that were opened are closed and removed by report_name.
struct record {
  // order is the place before the sort. by_key ignores it, so records with equal keys may end in
  // either order, and the output shows keys alone.
  int key, order;
};

// The argument says which way to sort and counts the comparisons.
static int by_key(const void* a, const void* b, void* argument) {
  int* direction = argument;
  direction[1]++;
  const struct record *x = a, *y = b;
  // Two comparisons give -1, 0 or 1 without a subtraction that could overflow. Keys 5 and 3 give
  // 1, and direction -1 turns it round, so that 5 comes first.
  return direction[0] * ((x->key > y->key) - (x->key < y->key));
}

static void sorting(void) {
  struct record records[9];
  const int keys[] = {5, 3, 5, 1, 9, 3, 0, 5, 2};
  for (int direction = -1; direction <= 1; direction += 2) {
    // The previous round left the records sorted, so they are filled again from keys.
    for (int i = 0; i < 9; i++) records[i] = (struct record){keys[i], i};
    int state[2] = {direction, 0};
    qsort_r(records, 9, sizeof *records, by_key, state);
    printf("qsort_r %+d, compared %s:", direction, state[1] > 0 ? "some" : "none");
    for (int i = 0; i < 9; i++) printf(" %d", records[i].key);
    printf("\n");
  }
  int none[2] = {1, 0};
  qsort_r(records, 1, sizeof *records, by_key, none);
  qsort_r(records, 0, sizeof *records, by_key, none);
  printf("qsort_r of one and of none compares %d times\n", none[1]);
}

static void memory(void) {
  int* numbers = reallocarray(NULL, 4, sizeof(int));
  for (int i = 0; i < 4; i++) numbers[i] = i * i;
  numbers = reallocarray(numbers, 1000, sizeof(int));
  printf("reallocarray kept %d %d %d %d\n", numbers[0], numbers[1], numbers[2], numbers[3]);
  errno = 0;
  // The product doesn't fit in size_t, so the call fails and leaves the old block valid. Its
  // result goes to a pointer of its own because numbers is still read and freed afterwards.
  void* too_big = reallocarray(numbers, SIZE_MAX / 2, 4);
  printf("reallocarray past SIZE_MAX: null %d, ENOMEM %d, old block kept %d\n", too_big == NULL, errno == ENOMEM,
         too_big == NULL ? numbers[3] : -1);
  free(numbers);
}

static void random_numbers(void) {
  srand48(12345);
  double real = drand48();
  // The initialisers run from left to right, so lrand48 takes the step before mrand48.
  long positive = lrand48(), any = mrand48();
  printf("after srand48: drand48 %.17g lrand48 %ld mrand48 %ld\n", real, positive, any);
  unsigned short state[3] = {1, 2, 3};
  // Each call advances state, and the order in which arguments are evaluated is not fixed, hence
  // one printf for each.
  printf("erand48 %.17g", erand48(state));
  printf(" nrand48 %ld", nrand48(state));
  printf(" jrand48 %ld", jrand48(state));
  printf(", state now %u %u %u\n", state[0], state[1], state[2]);
  // The lowest word comes first, so this is the state 0x1234abcd330e, the one that
  // srand48(0x1234abcd) sets.
  unsigned short seed[3] = {0x330e, 0xabcd, 0x1234};
  unsigned short* old = seed48(seed);
  printf("seed48 gave an old state, then lrand48 %ld", lrand48());
  unsigned short reseed[3] = {7, 8, 9};
  // seed48 saves the replaced state in one static block. This call overwrites what old points at,
  // so both pointers show the state after one step from seed.
  unsigned short* older = seed48(reseed);
  printf("; its state was %u %u %u, the same block %d\n", older[0], older[1], older[2], old == older);
  // The words read as multiplier 0x5deece66d and addend 0xb, which are also the defaults, so only
  // the state differs from usual.
  unsigned short parameters[7] = {0x1234, 0x5678, 0x9abc, 0xe66d, 0xdeec, 0x5, 0xb};  // state, multiplier, addend
  lcong48(parameters);
  long first = lrand48();
  printf("after lcong48: lrand48 %ld %ld", first, lrand48());
  unsigned short own[3] = {1, 0, 0};
  printf(", nrand48 %ld with the same multiplier\n", nrand48(own));
  srand48(1);
  printf("srand48 gives back the usual multiplier: %ld\n", lrand48());
}

static void calendar(void) {
  const struct tm dates[] = {
      {.tm_year = 70, .tm_mday = 1},
      {.tm_year = 100, .tm_mon = 1, .tm_mday = 29, .tm_hour = 12},
      {.tm_year = 124, .tm_mon = 12, .tm_mday = 1},                 // the 13th month is next January
      {.tm_year = 124, .tm_mon = 2, .tm_mday = 0, .tm_sec = -1},    // before the 1st of March
      {.tm_year = 69, .tm_mon = 11, .tm_mday = 31, .tm_hour = 23},  // before the epoch
      {.tm_year = 138, .tm_mon = 0, .tm_mday = 19, .tm_hour = 3, .tm_min = 14, .tm_sec = 8, .tm_isdst = 1},
  };
  for (unsigned i = 0; i < sizeof dates / sizeof *dates; i++) {
    struct tm date = dates[i];
    // timegm also writes the normalised fields back, hence the copy. The fourth date, day 0 of
    // March less a second, becomes the 28th of February 2024 at 23:59:59; the last one gives 2^31
    // seconds, one more than 32 signed bits hold.
    time_t seconds = timegm(&date);
    printf("timegm %lld: %04d-%02d-%02d %02d:%02d:%02d weekday %d day %d summer %d offset %ld zone %s\n",
           (long long)seconds, date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min,
           date.tm_sec, date.tm_wday, date.tm_yday, date.tm_isdst, date.tm_gmtoff, date.tm_zone);
  }
}

// The six characters before the suffix change, and nothing else does.
static void report_name(const char* routine, const char* name, const char* pattern, int file) {
  size_t length = strlen(pattern);
  int same = strlen(name) == length, replaced = 0;
  for (size_t i = 0; same && i < length; i++) {
    if (pattern[i] == 'X' && i + 6 <= length && strncmp(pattern + i, "XXXXXX", 6) == 0 && !replaced) {
      // Random characters may include an X, so the name counts as replaced unless all six are
      // still X. The loop's own step makes the skip six characters.
      replaced = strspn(name + i, "X") < 6;
      i += 5;
    } else {
      same = name[i] == pattern[i];
    }
  }
  printf("%s '%s': opened %d, the rest kept %d, the X's replaced %d\n", routine, pattern, file >= 0, same, replaced);
  if (file >= 0) {
    close(file);
    unlink(name);
  }
}

static void temporary_files(void) {
  char name[] = "sorting-XXXXXX.txt";
  // mkstemps changes name while the arguments are evaluated, so report_name sees the finished name
  // beside the untouched pattern. The 4 is the length of ".txt".
  report_name("mkstemps", name, "sorting-XXXXXX.txt", mkstemps(name, 4));
  char whole[] = "sorting-XXXXXX";
  report_name("mkstemps", whole, "sorting-XXXXXX", mkstemps(whole, 0));
  char short_suffix[] = "sorting-XXXXX.txt";
  errno = 0;
  int file = mkstemps(short_suffix, 4);
  printf("mkstemps with five X's: %d, EINVAL %d, name '%s'\n", file, errno == EINVAL, short_suffix);
  char with_flags[] = "sorting-XXXXXX";
  file = mkostemp(with_flags, O_CLOEXEC | O_APPEND);
  // Close-on-exec belongs to the descriptor and append to the open file, so two queries are
  // needed, both before report_name closes it.
  int descriptor_flags = fcntl(file, F_GETFD), status_flags = fcntl(file, F_GETFL);
  printf("mkostemp: close on exec %d, append %d, read and write %d\n", (descriptor_flags & FD_CLOEXEC) != 0,
         (status_flags & O_APPEND) != 0, (status_flags & O_ACCMODE) == O_RDWR);
  report_name("mkostemp", with_flags, "sorting-XXXXXX", file);
}

static void entropy(void) {
  unsigned char bytes[256];
  memset(bytes, 0, sizeof bytes);
  int result = getentropy(bytes, sizeof bytes);
  int nonzero = 0;
  for (int i = 0; i < 256; i++) nonzero += bytes[i] != 0;
  // On average one random byte in 256 is zero, so about 255 are set and 200 leaves a wide margin.
  printf("getentropy of 256: %d, most bytes set %d\n", result, nonzero > 200);
  printf("getentropy of none: %d\n", getentropy(bytes, 0));
  errno = 0;
  unsigned char more[257];
  // 256 bytes is the most one call may ask for, so one more fails.
  result = getentropy(more, sizeof more);
  printf("getentropy of 257: %d, EIO %d\n", result, errno == EIO);
}

int main(void) {
  sorting();
  memory();
  random_numbers();
  calendar();
  temporary_files();
  entropy();
  return 0;
}
