// The powers of constant exponents that are computed from roots of their bases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "../open_routine.h"
#include "intrin/intrin.h"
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

// The rows as the compiler's documentation writes them: the exponents as the shortest decimals of their constants.
struct written_power {
  const char *pow_exponent, *powf_exponent, *root;
  bool squared;
  int multiplications;
};
constexpr written_power written_powers[] = {
    {"-0.5", "-0.5", "rsqrt", false, 0},
    {"0.3333333333333333", "0.33333334", "cbrt", false, 0},
    {"0.5", "0.5", "sqrt", false, 0},
    {"0.6666666666666666", "0.6666667", "cbrt", true, 0},
    {"1.3333333333333333", "1.3333334", "cbrt", false, 1},
    {"1.5", "1.5", "sqrt", false, 1},
    {"1.6666666666666667", "1.6666666", "cbrt", true, 1},
    {"2.3333333333333335", "2.3333333", "cbrt", false, 2},
    {"2.5", "2.5", "sqrt", false, 2},
    {"2.6666666666666665", "2.6666667", "cbrt", true, 2},
    {"3.3333333333333335", "3.3333333", "cbrt", false, 3},
    {"3.5", "3.5", "sqrt", false, 3},
    {"3.6666666666666665", "3.6666667", "cbrt", true, 3},
};

template <typename T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RootPowerTest, RowsAreTheWrittenRows) {
  const Span<const root_power> powers = ILG_Root_Powers();
  ASSERT_EQ(powers.size(), std::size(written_powers));
  for (int i = 0; i < powers.size(); ++i) {
    const root_power& power = powers[i];
    const written_power& row = written_powers[i];
    SCOPED_TRACE(row.pow_exponent);
    EXPECT_TRUE(same_bits(power.exponent, std::strtod(row.pow_exponent, nullptr)));
    EXPECT_TRUE(same_bits(power.exponent_f, std::strtof(row.powf_exponent, nullptr)));
    EXPECT_EQ(builtin_name(power.root), "__builtin_" + std::string(row.root));
    EXPECT_EQ(builtin_name(power.root_f), "__builtin_" + std::string(row.root) + "f");
    EXPECT_EQ(power.squared == ROOT_SQUARED, row.squared);
    EXPECT_EQ(power.multiplications, row.multiplications);
  }
  // The floats on either side of the one nearest 1/3 are no exponent of the table.
  for (const char* neighbour : {"0.3333333", "0.33333337"})
    for (const root_power& power : powers) EXPECT_FALSE(same_bits(power.exponent_f, std::strtof(neighbour, nullptr)));
}

// The routine, its operands, the variant whose first operand is a scalar and the one whose second is.
struct written_variant {
  const char *routine, *operands, *scalar_first, *scalar_second;
};
constexpr written_variant written_variants[] = {
    {"__builtin_pow", "two reals", "__builtin_spow", "__builtin_pows"},
    {"__builtin_powf", "two reals", "__builtin_spowf", "__builtin_powsf"},
    {"__builtin_powi", "real, integer", "__builtin_spowi", "__builtin_powis"},
    {"__builtin_powif", "real, integer", "__builtin_spowif", "__builtin_powisf"},
    {"__builtin_powi8", "real, integer", "__builtin_spowi8", "__builtin_powi8s"},
    {"__builtin_powi8f", "real, integer", "__builtin_spowi8f", "__builtin_powi8sf"},
    {"__builtin_iipow", "two integers", "__builtin_iispow", "__builtin_iipows"},
    {"__builtin_llpow", "two integers", "__builtin_llspow", "__builtin_llpows"},
    {"__builtin_cpow", "two complex", "__builtin_cspow", "__builtin_cpows"},
    {"__builtin_cpowf", "two complex", "__builtin_cspowf", "__builtin_cpowsf"},
    {"__builtin___cdiv", "two complex", "__builtin___csdiv", "__builtin___cdivs"},
    {"__builtin___cdivf", "two complex", "__builtin___csdivf", "__builtin___cdivsf"},
    {"__builtin_cpowi4", "complex, integer", "__builtin_cspowi4", "__builtin_cpowi4s"},
    {"__builtin_cpowi4f", "complex, integer", "__builtin_cspowi4f", "__builtin_cpowi4sf"},
    {"__builtin_cpowi8", "complex, integer", "__builtin_cspowi8", "__builtin_cpowi8s"},
    {"__builtin_cpowi8f", "complex, integer", "__builtin_cspowi8f", "__builtin_cpowi8sf"},
};

// Each row is the written one; a complex first operand is two arguments, its real and its imaginary part.
TEST(CallTemplateTest, VariantsAreTheWrittenRows) {
  const Span<const scalar_variants> variants = ILG_Scalar_Variants();
  ASSERT_EQ(variants.size(), std::size(written_variants));
  for (int i = 0; i < variants.size(); ++i) {
    const written_variant& row = written_variants[i];
    SCOPED_TRACE(row.routine);
    EXPECT_EQ(builtin_name(variants[i].routine), std::string(row.routine));
    EXPECT_EQ(builtin_name(variants[i].scalar_first), std::string(row.scalar_first));
    EXPECT_EQ(builtin_name(variants[i].scalar_second), std::string(row.scalar_second));
    const bool complex_first = std::string(row.operands).rfind("complex", 0) == 0 ||
                               std::string(row.operands) == "two complex";
    EXPECT_EQ(variants[i].first_parts, complex_first ? 2 : 1);
  }
}

// The scalar routine, its vector routine and the vector routine that takes the mask.
constexpr const char* written_masked[][3] = {
    {"__builtin_sqrt", "__builtin_vec_sqrt", "__builtin_vec_sqrt_m"},
    {"__builtin_sqrtf", "__builtin_vec_sqrtf", "__builtin_vec_sqrtf_m"},
    {"__builtin_rsqrt", "__builtin_vec_rsqrt", "__builtin_vec_rsqrt_m"},
    {"__builtin_rsqrtf", "__builtin_vec_rsqrtf", "__builtin_vec_rsqrtf_m"},
};

using MaskedRoutineTest = OpenRoutineTest;

TEST_F(MaskedRoutineTest, MaskedRoutinesAreTheWrittenRows) {
  builtin_table_init();
  const Span<const masked_form> masked = ILG_Masked_Routines();
  ASSERT_EQ(masked.size(), std::size(written_masked));
  for (int i = 0; i < masked.size(); ++i) {
    SCOPED_TRACE(written_masked[i][0]);
    EXPECT_EQ(builtin_name(masked[i].routine), std::string(written_masked[i][0]));
    EXPECT_EQ(builtin_name(INTRIN_Kind(INTRIN_Vector_Variant(masked[i].routine))), std::string(written_masked[i][1]));
    EXPECT_EQ(builtin_name(masked[i].masked), std::string(written_masked[i][2]));
  }
}

// Each routine of the variant table and both of its variants are called through vector routines of their own.
TEST_F(MaskedRoutineTest, VariantsHaveVectorRoutines) {
  builtin_table_init();
  for (const scalar_variants& variants : ILG_Scalar_Variants())
    for (builtin_kind routine : {variants.routine, variants.scalar_first, variants.scalar_second}) {
      SCOPED_TRACE(builtin_name(routine));
      const RDECL* vector = INTRIN_Vector_Variant(routine);
      ASSERT_NE(vector, nullptr);
      EXPECT_NE(INTRIN_Kind(vector), routine);
    }
}

}  // namespace
