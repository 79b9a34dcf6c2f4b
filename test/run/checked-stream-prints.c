// The fortified prints to a stream, whose C output the host's compiler must take although it never sees the stream's
// type named FILE.
#include <stdarg.h>
#include <stdio.h>

volatile int count = 40;

static int report(FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = __builtin___vfprintf_chk(stream, 0, format, arguments);
  va_end(arguments);
  return length;
}

int main(void) {
  int length = __builtin___fprintf_chk(stdout, 0, "%s %d\n", "streamed", count);
  length += report(stdout, "%x %c %d\n", 255, 'q', length);
  printf("%d\n", length);
  return 0;
}
