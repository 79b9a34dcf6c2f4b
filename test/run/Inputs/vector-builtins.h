// What the programs of the processor's vector builtins share: the data, and the comparison of a builtin's lanes with
// the same computation done element by element. The host has no builtins: it prints the same figures of the
// reference alone and no difference, so that a wrong lane on QX shows as a difference from the host's output.
#include <stdio.h>
#include <string.h>

#define LANES 256

// QX(statement) is the statement on QX, and nothing on the host.
#ifdef __qx__
#define ON_QX 1
#define QX(...) __VA_ARGS__
#else
#define ON_QX 0
#define QX(...)
#endif

static int differences;

// The first two wrong lanes of each comparison.
static void differs(const char* what, int lane, double got, double want, int* shown) {
  ++differences;
  if ((*shown)++ < 2) printf("%s: lane %d is %.17g, not %.17g\n", what, lane, got, want);
}

// Two NaNs are the same answer.
static int same(double got, double want) { return got == want || (got != got && want != want); }

// Each reference's figure, printed by both, shows that the reference did what the builtin is compared with.
static void figure(const char* what, double sum) { printf("%-12s %.17g\n", what, sum); }

#define COMPARE(what, got, want, count)                                               \
  do {                                                                                \
    double sum_ = 0;                                                                  \
    int shown_ = 0;                                                                   \
    for (int i_ = 0; i_ < (count); ++i_) {                                            \
      if ((want)[i_] == (want)[i_]) sum_ += (double)(want)[i_] * (i_ % 7 + 1);                                      \
      if (ON_QX && !same((got)[i_], (want)[i_])) differs(what, i_, (got)[i_], (want)[i_], &shown_); \
    }                                                                                 \
    figure(what, sum_);                                                               \
  } while (0)

static void report(void) { printf("%d differences\n", differences); }
