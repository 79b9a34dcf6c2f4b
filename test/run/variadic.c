// Variable arguments of every kind, behind named ones of every kind, in registers and beyond them.
#include <stdarg.h>
#include <stdio.h>

// Sends arguments of many types through `...` and prints what comes out. A string with one letter
// per variable argument tells show which type to fetch next, so string and call must agree in
// order and number. The functions made by AFTER differ in the type of the last named parameter and
// walk their list twice; after_point, sum and forward take a record, a count and a format instead.
struct point { int x; double y; };

static void show(const char* kinds, va_list list) {
  // The five named letters fetch scalars and pointers, and whatever else stands in the string
  // fetches a struct point.
  for (; *kinds; kinds++) switch (*kinds) {
      case 'i': printf("%d ", va_arg(list, int)); break;
      case 'l': printf("%ld ", va_arg(list, long)); break;
      case 'd': printf("%g ", va_arg(list, double)); break;
      case 'q': printf("%Lg ", va_arg(list, long double)); break;
      case 's': printf("%s ", va_arg(list, char*)); break;
      default: {
        struct point p = va_arg(list, struct point);
        printf("(%d %g) ", p.x, p.y);
      }
    }
  puts("");
}

// The copy is taken before the first show, because fetching through list leaves it unusable for a
// second walk. Both lines printed must therefore be equal.
#define AFTER(name, type)                                                   \
  __attribute__((noinline)) static void name(const char* kinds, type last, ...) { \
    va_list list, again;                                                    \
    va_start(list, last);                                                   \
    va_copy(again, list);                                                   \
    printf("%g: ", (double)last);                                           \
    show(kinds, list);                                                      \
    show(kinds, again);                                                     \
    va_end(list), va_end(again);                                            \
  }
AFTER(after_int, int)
AFTER(after_float, float)
AFTER(after_long_double, long double)

// The list starts after the record's slot, which holds the address of its copy, and not after the copy.
__attribute__((noinline)) static void after_point(const char* kinds, struct point last, ...) {
  va_list list;
  va_start(list, last);
  printf("(%d %g): ", last.x, last.y);
  show(kinds, list);
  va_end(list);
}

__attribute__((noinline)) static int sum(int n, ...) {
  va_list list;
  va_start(list, n);
  int total = 0;
  while (n--) total += va_arg(list, int);
  va_end(list);
  return total;
}

static void forward(const char* format, ...) {
  va_list list;
  va_start(list, format);
  vprintf(format, list);
  va_end(list);
}

int main(int argc, char**argv) {
  // 5.5f reaches the callee as a double, hence its letter d.
  after_int("qiqdq", 1, 2.5L, -3, 4.5L, 5.5f, 6.5L);
  after_int("iqlspidlidl", 1, (char)-2, 3.5L, 1L << 40, "text", (struct point){5, 6.5}, 7, 8.5, 9L, 10, 11.5, 12L);
  after_float("idq", 1.5f, 2, 3.5, 4.5L);
  after_long_double("iq", 1.5L, 2, 3.5L);
  after_point("lpd", (struct point){1, 2.5}, 3L, (struct point){4, 5.5}, 6.5);
  // The inner call uses the same argument slots as the outer one.
  printf("%d %d %d\n", argc + 4, sum(2, 7, 8), sum(3, sum(1, 1), 2, sum(2, 3, 4)));
  forward("%d %Lg %s %g\n", 1, 2.5L, "three", 4.5);
  return 0;
}
