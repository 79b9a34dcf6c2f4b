// Handlers, cleanups and rethrows, and what must survive the way from a throw to its handler.
// FLAGS: -std=c++14
// WITH: Inputs/exceptions_other.cpp
#include <stdio.h>

#define APART __attribute__((noinline))
struct Base { int code; virtual ~Base() {} };
struct Derived : Base { explicit Derived(int c) { code = c; } };
struct Guard { const char* name; ~Guard() { printf("leave %s\n", name); } };
namespace { struct NeverThrown {}; }

void relay(void (*callee)(int), int kind);
volatile int seed = 3;

APART static void raise(int kind) {
  Guard guard{"raise"};
  if (kind == 1) throw 42;
  if (kind == 2) throw Derived(7);
  if (kind == 3) throw 2.5;
  if (kind == 4) throw "text";
}

// The order of the calls in the text is not the order in which control reaches them.
APART static void scattered(int where, int kind) {
  if (where == 0) goto late;
  if (where == 1) {
    try { raise(kind); } catch (int i) { printf("first %d\n", i); }
  } else {
    try { raise(kind); } catch (int i) { printf("second %d\n", i); }
  }
  return;
early:
  try { raise(kind); } catch (int i) { printf("third %d\n", i); }
  return;
late:
  try { raise(kind); } catch (int i) { printf("fourth %d\n", i); }
  goto early;
}

APART static int nested(int kind) {
  int progress = kind * seed;
  try {
    Guard outer{"outer"};
    try {
      char buffer[seed];
      buffer[0] = progress++;
      relay(raise, kind);
      progress += buffer[0];
    } catch (NeverThrown) {
      puts("wrong handler");
    } catch (Base& b) {
      progress += b.code++;
      throw;
    } catch (double d) {
      throw int(d * 2);
    }
  } catch (const Derived& d) {
    return progress * 100 + d.code;
  } catch (int i) {
    return progress * 100 + i;
  } catch (...) {
    return -progress;
  }
  return progress;
}

static void specified(int kind) throw(Base, int) { raise(kind); }

static int recursive(int depth) {
  if (depth == 0) throw 0;
  try { return recursive(depth - 1); } catch (int i) { if (depth < 4) throw i + depth; return i; }
}

// Has no handler, so it keeps its values in the registers that its callees have to preserve.
APART static void survivor() {
  long a = seed * 11, b = seed * 13, c = seed * 17, d = seed * 19;
  for (int kind = 0; kind < 5; kind++) {
    int result = nested(kind);
    printf("%d %ld %ld %ld %ld\n", result, a += result, b ^= a, c += b, d -= c);
  }
}

int main() {
  for (int where = 0; where < 3; where++) scattered(where, 1);
  survivor();
  try { specified(2); } catch (Base& b) { printf("allowed %d\n", b.code); }
  printf("%d\n", recursive(6));
}
