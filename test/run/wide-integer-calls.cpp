// 128-bit integers as arguments and results: among narrower arguments, past the registers into the argument area,
// through a pointer to a function and a virtual call, from a recursion, as the result that a caller ignores, and as the
// variable arguments of a function (only two, which the host passes in registers: its reading of those in memory is
// not what its callers write).
#include <cstdarg>
#include <cstdint>
#include <cstdio>

using u128 = unsigned __int128;
using s128 = __int128;
#define APART __attribute__((noinline))

static void put(const char* what, u128 v) {
  std::printf("%s %016llx%016llx\n", what, (unsigned long long)(v >> 64), (unsigned long long)v);
}

APART static s128 mix(char c, s128 a, int k, u128 b, short s) { return a * k + (s128)(b >> (c & 63)) - s; }
APART static u128 make(uint64_t high, uint64_t low) { return (u128)high << 64 | low; }
// More arguments than registers: the last lie in the argument area.
APART static u128 many(u128 a, u128 b, long c, u128 d, u128 e, int f, u128 g, u128 h, u128 i) {
  return a + b * 3 + c + (d ^ e) + f + (g << 5) + (h >> 7) + i * i;
}
APART static s128 factorial(s128 n) { return n <= 1 ? 1 : n * factorial(n - 1); }

struct Scaler {
  virtual ~Scaler() = default;
  virtual u128 scale(u128 value, unsigned by) const { return value * by; }
};
struct Shifter : Scaler {
  u128 scale(u128 value, unsigned by) const override { return value << by | 1; }
};

APART static u128 fold(int count, ...) {
  va_list list;
  va_start(list, count);
  u128 sum = 0;
  for (int k = 0; k < count; ++k) sum = sum * 7 + (u128)va_arg(list, s128) * (k + 2);
  va_end(list);
  return sum;
}

APART static u128 apply(u128 (*function)(uint64_t, uint64_t), uint64_t a, uint64_t b) { return function(a, b); }

volatile uint64_t samples[] = {0, 1, 0xffffffffffffffffULL, 0x8000000000000000ULL, 0x123456789abcdefULL, 977};

int main() {
  const int n = sizeof samples / sizeof *samples;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const u128 a = make(samples[i], samples[j]), b = make(samples[j], ~samples[i]);
      put("mix", (u128)mix(char(i * 11 + j), (s128)a, j - 3, b, short(i * 1000 - 7)));
      put("many", many(a, b, (long)samples[j], b ^ 5, a + 9, i - j, a >> 3, b, make(i, j)));
    }
  }
  for (int k = 0; k <= 33; k += 11) put("factorial", (u128)factorial(k));
  put("variadic", fold(2, (s128)make(samples[3], 5), -(s128)make(7, samples[2])));
  put("pointer", apply(make, 0xabcdef, 0x12));
  Shifter shifter;
  Scaler plain;
  const Scaler* scalers[] = {&plain, &shifter};
  for (const Scaler* scaler : scalers) put("virtual", scaler->scale(make(3, 0xf000000000000000ULL), 4));
  make(1, 2);  // a result that nobody reads
  return 0;
}
