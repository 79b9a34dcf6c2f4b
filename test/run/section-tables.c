// Tables that the linker gathers: entries in a section of their own that nothing but `used` keeps, with pointers to
// string literals and to routines, walked between the section's __start_ and __stop_ symbols.
#include <stdio.h>
#include <string.h>

struct command {
  const char* name;
  int (*run)(int);
  int weight;
};

static int twice(int x) { return 2 * x; }
static int negate(int x) { return -x; }
static int square(int x) { return x * x; }

#define COMMAND(label, function, w)                                                                     \
  static const struct command command_##label __attribute__((used, section("commands"), aligned(8))) = { \
      #label, function, w}
COMMAND(twice, twice, 3);
COMMAND(negate, negate, 5);
COMMAND(square, square, 7);

static int counters[2] __attribute__((used, section("tallies"))) = {10, 20};

extern const struct command __start_commands[], __stop_commands[];
extern int __start_tallies[], __stop_tallies[];

static const struct command* find(const char* name) {
  for (const struct command* c = __start_commands; c < __stop_commands; c++)
    if (strcmp(c->name, name) == 0) return c;
  return NULL;
}

int main(void) {
  long count = __stop_commands - __start_commands, weights = 0;
  for (const struct command* c = __start_commands; c < __stop_commands; c++) weights += c->weight;
  printf("%ld commands, weights %ld\n", count, weights);
  const char* names[] = {"square", "twice", "negate", "absent"};
  for (int i = 0; i < 4; i++) {
    const struct command* c = find(names[i]);
    if (c)
      printf("%s(6) = %d\n", c->name, c->run(6));
    else
      printf("%s: none\n", names[i]);
  }
  for (int* p = __start_tallies; p < __stop_tallies; p++) *p += 1;
  printf("counters %d %d, %ld of them\n", counters[0], counters[1], (long)(__stop_tallies - __start_tallies));
  return 0;
}
