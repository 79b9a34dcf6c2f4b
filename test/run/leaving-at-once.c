// quick_exit runs the handlers of at_quick_exit alone, the last first, and leaves as _Exit does: what a stream holds
// unwritten is lost, on the host as here, while what was flushed stays.
#include <stdio.h>
#include <stdlib.h>

static void at_exit_handler(void) { puts("never: the handlers of exit do not run"); }

static void last(void) { puts("lost: the last handler does not flush"); }

static void reader(void) {
  FILE* file = fopen("left", "r");
  for (char line[32]; fgets(line, sizeof line, file);) printf("read back: %s", line);
  fclose(file);
  remove("left");
  fflush(stdout);
}

int main(void) {
  atexit(at_exit_handler);
  at_quick_exit(last);
  at_quick_exit(reader);
  FILE* file = fopen("left", "w");
  fputs("flushed\n", file);
  fflush(file);
  fputs("held in the buffer\n", file);
  puts("printed and flushed");
  fflush(stdout);
  quick_exit(7);
}
