// std::random_device reads the file that its token names, /dev/urandom unless told otherwise; a file of the program's
// own gives its bytes back, and the library's errors are system_errors.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cstdio>
#include <random>
#include <set>
#include <system_error>

// Passes control to the action and turns a std::system_error into one labelled line; an exception
// of another type goes through to the caller, and an action that returns normally prints nothing
// here.
template <class Action>
void report(const char* label, Action action) {
  try {
    action();
  } catch (const std::system_error& error) {
    printf("%s: [%s] %d %s\n", label, error.what(), error.code().value(), error.code().category().name());
  }
}

int main() {
  std::random_device device;
  printf("entropy %g, range %u to %u\n", device.entropy(), device.min(), device.max());
  std::set<unsigned> seen;
  for (int i = 0; i < 16; ++i) seen.insert(device());
  // Draws may repeat by chance, so the test asks for more than 12 distinct values, not exactly 16.
  printf("16 draws, distinct: %d\n", seen.size() > 12);
  std::mt19937 engine(device());
  std::uniform_int_distribution<int> die(1, 6);
  int roll = die(engine);
  printf("a die from a seeded engine: %d\n", roll >= 1 && roll <= 6);

  report("missing", [] { std::random_device("no-such-folder/random"); });
  report("null", [] {
    std::random_device empty("/dev/null");
    printf("/dev/null opens, entropy %g\n", empty.entropy());
    // The null device opens but gives end of file at once, so this draw throws after the entropy
    // line is out.
    empty();
  });
  report("/dev/random", [] {
    std::random_device other("/dev/random");
    printf("/dev/random entropy %g, a draw %d\n", other.entropy(), other() == other() && other() == other());
  });

  FILE* file = fopen("bytes", "wb");
  // Nine bytes make two four-byte draws and leave one over. On a little-endian machine the draws
  // print as 04030201 and fcfdfeff.
  fwrite("\x01\x02\x03\x04\xff\xfe\xfd\xfc\x09", 1, 9, file);
  fclose(file);
  report("own file", [] {
    std::random_device own("bytes");
    printf("own file entropy %g\n", own.entropy());
    unsigned first = own(), second = own();
    printf("%08x %08x\n", first, second);
    // Only the 09 is left, too little for an unsigned, so this draw throws.
    own();
  });
  remove("bytes");
  return 0;
}
