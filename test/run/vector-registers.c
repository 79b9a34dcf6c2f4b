// Computations on the builtin vector types of the front end give what the same computations give element by element.
// The front end's path defines __ORX_VERSION__ and has the types; everywhere else the loops stand in for them.
#include <stdio.h>

// Fills input arrays, computes a set of elementwise results from them and prints digests and
// samples. One of two versions of compute is built, on whole vectors or on single elements, and
// both must set every field of the results to the same values, since main prints them without
// knowing which ran. The vector version indexes lanes up to N - 1, so N must not exceed the lane
// count.
enum { N = 256 };

static int a_in[N], b_in[N];
static unsigned u_in[N];
static float f_in[N], g_in[N];
static long l_in[N];
static double x_in[N];

static void fill(void) {
  for (int i = 0; i < N; ++i) {
    a_in[i] = (i * 37) % 101 - 50;
    // b runs from 1 to 7 and is never zero, as it serves as a divisor.
    b_in[i] = i % 7 + 1;
    // The top bit is set in every element, so a signed shift or a signed comparison would give a
    // different result.
    u_in[i] = 0xF0000000u + (unsigned)i * 12345u;
    x_in[i] = (i % 13) * 0.5 - 3.0;
    f_in[i] = i % 3;
    g_in[i] = i % 2;
    l_in[i] = (long)i << 33;
  }
}

struct results {
  int sum[N], rem[N], quotient[N], negated[N], shifted[N], smaller[N], above[N], differ[N], element[N];
  unsigned logical[N], flipped[N];
  long wide[N];
  double scaled[N], ratio[N];
};

#ifdef __ORX_VERSION__

static void compute(struct results* r) {
  vr256si a, b;
  vr256ui u;
  vr256sf f, g;
  vr256sl l;
  vr256df x;
  for (int i = 0; i < N; ++i) {
    a[i] = a_in[i];
    b[i] = b_in[i];
    u[i] = u_in[i];
    f[i] = f_in[i];
    g[i] = g_in[i];
    l[i] = l_in[i];
    x[i] = x_in[i];
  }
  vr256si sum = a + b * 3;
  // The remainder takes the sign of the dividend: in lane 1, -13 % 2 is -1 and the quotient is -6,
  // while -13 >> 1 is -7.
  vr256si rem = a % b;
  vr256si shifted = (b << 3) + (a >> 1);
  vr256ui logical = u >> 3;
  // A comparison is a mask, which is 1 in the lanes where it holds and 0 elsewhere in arithmetic.
  vr256si less = a < b;
  // Picks the minimum without a branch: where a < b the difference brings b to a, elsewhere it is
  // multiplied by 0 and b stays.
  vr256si smaller = b + (a - b) * less;
  vr256df scaled = x * 2.5 - 1.0;
  vr256si quotient = a / b;
  vr256si negated = -a;
  vr256ui flipped = ~u ^ 5u;
  vr256si above = u > 0xF0000080u;
  vr256si differ = f != g;
  vr256sl wide = l >> 30;
  vr256df ratio = x / (x * x + 1.0);
  // These edits come after the results above were computed, so only element sees them; lane 5 goes
  // from 34 to 134.
  a[5] += 100;
  a[3]++;
  --a[4];
  for (int i = 0; i < N; ++i) {
    r->sum[i] = sum[i];
    r->rem[i] = rem[i];
    r->shifted[i] = shifted[i];
    r->logical[i] = logical[i];
    r->smaller[i] = smaller[i];
    r->scaled[i] = scaled[i];
    r->quotient[i] = quotient[i];
    r->negated[i] = negated[i];
    r->flipped[i] = flipped[i];
    r->above[i] = above[i];
    r->differ[i] = differ[i];
    r->wide[i] = wide[i];
    r->ratio[i] = ratio[i];
    r->element[i] = a[i];
  }
}

#else

static void compute(struct results* r) {
  for (int i = 0; i < N; ++i) {
    r->sum[i] = a_in[i] + b_in[i] * 3;
    r->rem[i] = a_in[i] % b_in[i];
    r->shifted[i] = (b_in[i] << 3) + (a_in[i] >> 1);
    r->logical[i] = u_in[i] >> 3;
    r->smaller[i] = a_in[i] < b_in[i] ? a_in[i] : b_in[i];
    r->scaled[i] = x_in[i] * 2.5 - 1.0;
    r->quotient[i] = a_in[i] / b_in[i];
    r->negated[i] = -a_in[i];
    r->flipped[i] = ~u_in[i] ^ 5u;
    r->above[i] = u_in[i] > 0xF0000080u;
    r->differ[i] = f_in[i] != g_in[i];
    r->wide[i] = l_in[i] >> 30;
    r->ratio[i] = x_in[i] / (x_in[i] * x_in[i] + 1.0);
    r->element[i] = a_in[i] + (i == 5 ? 100 : i == 3 ? 1 : i == 4 ? -1 : 0);
  }
}

#endif

// Multiplying before each addition makes the digest depend on the order of the elements. The cast
// adds a negative value as its 32-bit pattern, -1 as 4294967295.
static unsigned long digest(const int* values) {
  unsigned long hash = 0;
  for (int i = 0; i < N; ++i) hash = hash * 31 + (unsigned)values[i];
  return hash;
}

int main(void) {
  static struct results r;
  fill();
  compute(&r);
  printf("sum %lu\n", digest(r.sum));
  printf("rem %lu\n", digest(r.rem));
  printf("shifted %lu\n", digest(r.shifted));
  printf("logical %lu\n", digest((const int*)r.logical));
  printf("smaller %lu\n", digest(r.smaller));
  printf("quotient %lu\n", digest(r.quotient));
  printf("negated %lu\n", digest(r.negated));
  printf("flipped %lu\n", digest((const int*)r.flipped));
  printf("above %lu\n", digest(r.above));
  printf("differ %lu\n", digest(r.differ));
  printf("element %lu\n", digest(r.element));
  unsigned long wide = 0;
  for (int i = 0; i < N; ++i) wide = wide * 31 + (unsigned long)r.wide[i];
  printf("wide %lu\n", wide);
  // Hexadecimal output shows a difference even in the last bit of a quotient.
  for (int i = 0; i < N; i += 51) printf("ratio %d %a\n", i, r.ratio[i]);
  double total = 0;
  // Every scaled value is a multiple of 0.25 and small, so this sum is exact.
  for (int i = 0; i < N; ++i) total += r.scaled[i];
  printf("scaled %.3f\n", total);
  printf("at 5: %d %d %d %u %d %.2f\n", r.sum[5], r.rem[5], r.shifted[5], r.logical[5], r.element[5], r.scaled[5]);
  return 0;
}
