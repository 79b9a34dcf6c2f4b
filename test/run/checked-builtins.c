// The fortified builtins, which call the library's checked forms, and memory on the stack at a stricter alignment than
// the stack pointer's. Every write here fits its object.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Strings are built, shifted and padded through the checked forms, and what they leave is printed
// together with the lengths and end pointers they return. `ROOM` gives the bytes left in an
// object, or the largest `size_t` when the compiler cannot tell, which leaves the check nothing to
// catch. `main` then calls `aligned` for 1, 22 and 43 elements.
#define ROOM(object) __builtin_object_size(object, 0)

volatile int count = 40;

static int format_into(char* buffer, size_t room, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // `room` is passed twice, as the limit on what is written and as the size of the object that the
  // limit is checked against.
  int length = __builtin___vsnprintf_chk(buffer, room, 0, room, format, arguments);
  va_end(arguments);
  return length;
}

static void copies(void) {
  char buffer[32], other[32];
  char* unknown = count ? buffer : other;  // an object whose size the compiler does not know
  __builtin___memcpy_chk(buffer, "numbers", 8, ROOM(buffer));
  __builtin___strcat_chk(buffer, " and", ROOM(buffer));
  // Eight characters take in " letters" and leave out the exclamation mark.
  __builtin___strncat_chk(buffer, " letters!", 8, ROOM(buffer));
  __builtin___strcpy_chk(other, buffer, ROOM(other));
  // Source and destination overlap, so this has to be a move; the result is "nunumbers anletters".
  __builtin___memmove_chk(other + 2, other, 10, ROOM(other) - 2);
  printf("%s|%s\n", buffer, other);
  char* end = __builtin___stpcpy_chk(unknown, "ab", ROOM(unknown));
  // `end` points at the terminator after "ab", so 30 bytes remain; the count of 6 copies four
  // letters and pads with two zeros.
  __builtin___stpncpy_chk(end, "cdef", 6, 32 - 2);
  __builtin___memset_chk(unknown + 8, '-', count / 10, ROOM(unknown));
  unknown[8 + count / 10] = 0;
  printf("%s %zu %s\n", unknown, strlen(unknown + 4), unknown + 8);
  // The padding fills all 32 bytes with zeros, and the five bytes copied below, which bring no
  // terminator, rely on it.
  __builtin___strncpy_chk(other, "xyz", sizeof other, ROOM(other));
  printf("%s %d\n", other, other[31]);
  char* after = __builtin___mempcpy_chk(other, "12345", 5, ROOM(other));
  printf("%ld %s\n", (long)(after - other), other);
}

static void prints(void) {
  char buffer[24];
  int length = __builtin___sprintf_chk(buffer, 0, ROOM(buffer), "%d-%s", count, "of-them");
  printf("%d %s\n", length, buffer);
  // The result is the untruncated length, 9, although only "trunc" is stored.
  length = __builtin___snprintf_chk(buffer, 6, 0, ROOM(buffer), "%s", "truncated");
  printf("%d %s\n", length, buffer);
  length = format_into(buffer, sizeof buffer, "%x %c", 255, 'q');
  printf("%d %s\n", length, buffer);
  __builtin___printf_chk(0, "%s %d\n", "printed", count);
}

static int is_aligned(const void* address, unsigned long alignment) { return (unsigned long)address % alignment == 0; }

static void aligned(int n) {
  // The alignments are in bits; the larger ones are stricter than the stack pointer's.
  char* a = __builtin_alloca_with_align(n, 64);
  char* b = __builtin_alloca_with_align(n + 3, 256);
  double* c = __builtin_alloca_with_align(n * sizeof(double), 1024);
  long* d = __builtin_alloca_with_align(n * sizeof(long), 4096);
  for (int i = 0; i < n; i++) {
    a[i] = (char)i;
    b[i] = (char)(2 * i);
    c[i] = i * 0.5;
    d[i] = 3L * i;
  }
  double sum = 0;
  // Each index adds 6.5 times itself, so 22 elements give 1501.5; blocks that overlapped would
  // spoil the sum.
  for (int i = 0; i < n; i++) sum += a[i] + b[i] + c[i] + d[i];
  printf("%d %d %d %d %g\n", is_aligned(a, 8), is_aligned(b, 32), is_aligned(c, 128), is_aligned(d, 512), sum);
}

int main(void) {
  copies();
  prints();
  for (int n = 1; n < 64; n += 21) aligned(n);
  return 0;
}
