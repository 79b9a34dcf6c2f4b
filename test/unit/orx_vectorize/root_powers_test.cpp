// The powers of constant exponents that are computed from roots of their bases.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "p2vec/generate/ilg_piece.h"

namespace {

// Nearer to n/d than both neighbours in its type. A long double holds value * d exactly for these denominators.
template <typename T>
bool is_nearest(T value, int n, int d) {
  auto distance = [&](T x) { return std::fabs(static_cast<long double>(x) * d - n); };
  return distance(value) < distance(std::nextafter(value, T(-INFINITY))) &&
         distance(value) < distance(std::nextafter(value, T(INFINITY)));
}

// The power of its argument that a root routine computes, as a fraction; and whether it works in single precision.
struct root_kind {
  std::pair<int, int> power;
  bool single;
};
root_kind kind_of(builtin_kind root) {
  switch (root) {
    case BFK_rsqrt: return {{-1, 2}, false};
    case BFK_rsqrtf: return {{-1, 2}, true};
    case BFK_sqrt: return {{1, 2}, false};
    case BFK_sqrtf: return {{1, 2}, true};
    case BFK_cbrt: return {{1, 3}, false};
    case BFK_cbrtf: return {{1, 3}, true};
    default: return {{0, 1}, false};
  }
}

// Each exponent is the constant nearest its fraction in the call's type, and the root, squared or not, times the base
// as often as the row says, makes that fraction.
TEST(RootPowerTest, EachRowComputesItsFraction) {
  EXPECT_EQ(ILG_Root_Powers().size(), 13);
  for (const root_power& power : ILG_Root_Powers()) {
    const int n = power.numerator, d = power.denominator;
    SCOPED_TRACE(testing::Message() << n << "/" << d);
    EXPECT_TRUE(is_nearest(power.exponent, n, d));
    EXPECT_TRUE(is_nearest(power.exponent_f, n, d));
    const root_kind root = kind_of(power.root), root_f = kind_of(power.root_f);
    EXPECT_FALSE(root.single);
    EXPECT_TRUE(root_f.single);
    EXPECT_EQ(root.power, root_f.power);
    const auto [root_n, root_d] = root.power;
    const int times = power.squared == ROOT_SQUARED ? 2 : 1;
    EXPECT_EQ((times * root_n + power.multiplications * root_d) * d, n * root_d);
  }
}

}  // namespace
