// __builtin_FILE, __builtin_FUNCTION, __builtin_LINE and __builtin_COLUMN: the place where each is written, in code and
// in static data.
#include <stdio.h>
#include <string.h>

// Prints the file, function, line and column that the builtins give in static initialisers, call
// arguments and a return statement. Directories are cut from the paths, so the output does not
// depend on where the file was compiled.
static const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static const char* file_in_data = __builtin_FILE();
static const int line_in_data = __builtin_LINE();

__attribute__((noinline)) static void report(const char* file, const char* function, int line, int column) {
  printf("%s %s %d %d\n", base_name(file), function, line, column);
}

__attribute__((noinline)) static int where(void) {
  report(__builtin_FILE(), __builtin_FUNCTION(), __builtin_LINE(), __builtin_COLUMN());
  return __builtin_LINE();
}

int main(void) {
  report(__builtin_FILE(), __builtin_FUNCTION(), __builtin_LINE(), __builtin_COLUMN());
  // where prints its own report while the arguments are evaluated, so that line comes out before
  // this one.
  printf("%s %d %d %zu\n", base_name(file_in_data), line_in_data, where(), strlen(__builtin_FUNCTION()));
  return 0;
}
