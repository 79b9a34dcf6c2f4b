// Variadic wrappers that pass their unnamed arguments on with __builtin_va_arg_pack, or count them with
// __builtin_va_arg_pack_len: the callee sees the arguments that the wrapper was given, however many and of whichever
// one-slot type, also past those that registers hold, after a named argument of its own, from a loop, besides a
// va_list of the same arguments and behind a hidden return area. The host
// has neither builtin: its wrappers do the same with a va_list.
// THROUGH: qxc
#include <stdarg.h>
#include <stdio.h>

struct pair {
  long first, second;
};

#ifdef __qx__
#define FORWARD(call_with_list, call_with_pack) return call_with_pack
#define COUNT(list_count) return __builtin_va_arg_pack_len()
#else
#define FORWARD(call_with_list, call_with_pack) \
  va_list list;                                  \
  va_start(list, format);                        \
  int written = call_with_list;                  \
  va_end(list);                                  \
  return written
#define COUNT(list_count) return list_count
#endif

static inline __attribute__((always_inline)) int say(const char* format, ...) {
  FORWARD(vprintf(format, list), printf(format, __builtin_va_arg_pack()));
}

// A named argument besides the format, and a local that must outlive the forwarding.
static int tagged(int tag, const char* format, ...) {
  char prefix[8];
  snprintf(prefix, sizeof prefix, "[%d] ", tag);
  fputs(prefix, stdout);
  FORWARD(vprintf(format, list), printf(format, __builtin_va_arg_pack()));
}

static int into(char* buffer, const char* format, ...) {
  FORWARD(vsprintf(buffer, format, list), sprintf(buffer, format, __builtin_va_arg_pack()));
}

static int count(int first, ...) {
#ifndef __qx__
  va_list list;
  va_start(list, first);
  int n = 0;
  while (va_arg(list, int) >= 0) ++n;
  va_end(list);
#endif
  COUNT(n + 1);
}

// Counted behind a hidden return area.
static struct pair make_pair(long first, ...) {
#ifdef __qx__
  struct pair made = {first, __builtin_va_arg_pack_len()};
#else
  va_list list;
  va_start(list, first);
  long n = 0;
  while (va_arg(list, int) >= 0) ++n;
  va_end(list);
  struct pair made = {first, n + 1};
#endif
  return made;
}

// A list of the same arguments besides the pack.
static int first_and_all(const char* format, ...) {
  va_list list;
  va_start(list, format);
  int first = va_arg(list, int);
  va_end(list);
#ifdef __qx__
  return 1000 * first + printf(format, __builtin_va_arg_pack());
#else
  va_start(list, format);
  int written = vprintf(format, list);
  va_end(list);
  return 1000 * first + written;
#endif
}

int main(void) {
  int total = say("plain\n");
  total += say("%d %s %g %c\n", 42, "abc", 2.5, 'x');
  total += say("%d %d %d %d %d %d %d %d %d %d %d %d\n", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  total += say("%.3f %.3f %ld %s %.1f %.1f %.1f %.1f %.1f\n", 1.0 / 3, 2.0 / 3, -7L, "mid", 1.5, 2.5, 3.5, 4.5, 5.5);
  total += tagged(7, "%s=%d\n", "seven", 7);
  char buffer[64];
  total += into(buffer, "%05d|%-4s|%x", 99, "ab", 255);
  printf("%s\n", buffer);
  for (int i = 0; i < 3; ++i) total += say("loop %d of %d\n", i, 3);
  total += first_and_all("%d and %d\n", 5, 6);
  struct pair p = make_pair(5, 6, 7, -1);
  printf("pair %ld %ld, counts %d %d\n", p.first, p.second, count(1, 2, -1), count(1, -1));
  printf("%d\n", total);
  return 0;
}
