// <math.h>, <complex.h> and <fenv.h>, and the further scalar mathematics that compiled code calls. Each routine comes
// in three precisions, and also under the name `__fast_...` that the compiler uses for fast math.

#include "library/library.h"

namespace qx {
namespace {

// host::sin<R> is the host's routine for R. Its headers do not declare the 128-bit ones to every compiler, so all are
// declared here, under names of our own.
namespace host {
// For sin this binds the host symbols sinf, sin and sinf128. The tuple index is 2 for Quad;
// otherwise the comparison with double converts to 1 for double and 0 for float.
#define MATH(name, Signature)                                                                         \
  template <class R>                                                                                  \
  using name##_type = Signature;                                                                      \
  extern "C" name##_type<float> name##_of_float asm(#name "f");                                       \
  extern "C" name##_type<double> name##_of_double asm(#name);                                         \
  extern "C" name##_type<Quad> name##_of_quad asm(#name "f128");                                      \
  template <class R>                                                                                  \
  constexpr name##_type<R>* name = std::get<std::is_same_v<R, Quad> ? 2 : std::is_same_v<R, double>>( \
      std::tuple(&name##_of_float, &name##_of_double, &name##_of_quad));
#include "library/math.def"
#undef MATH
// The reentrant lgamma, which gives the sign of the gamma function through its pointer, has its suffix before "_r".
extern "C" float lgamma_r_of_float(float, int*) asm("lgammaf_r");
extern "C" double lgamma_r_of_double(double, int*) asm("lgamma_r");
extern "C" Quad lgamma_r_of_quad(Quad, int*) asm("lgammaf128_r");
template <class R>
constexpr R (*lgamma_r)(R, int*) = std::get<std::is_same_v<R, Quad> ? 2 : std::is_same_v<R, double>>(
    std::tuple(&lgamma_r_of_float, &lgamma_r_of_double, &lgamma_r_of_quad));
}  // namespace host

// The program's names give Quad the suffix "l", unlike the host's "f128": sinl here runs the
// host's sinf128.
template <class R>
constexpr const char* kSuffix = std::is_same_v<R, float>  ? "f"
                                : std::is_same_v<R, Quad> ? "l"
                                                          : "";

template <class Function>
void add_with_fast_form(Library& library, const std::string& name, Function function) {
  library.add(name, function);
  library.add("__fast_" + name, function);
}

template <class R, class Function>
void add_real(Library& library, const std::string& stem, Function function) {
  add_with_fast_form(library, stem + kSuffix<R>, function);
}

// Squares the base once for each bit of the exponent and multiplies in the powers whose bits are
// set: for 13, binary 1101, the product goes through base, base^5 and base^13. Exponent 0 gives 1
// for every base.
template <class T, class Exponent>
T integer_power(T base, Exponent exponent) {
  T product = 1;
  // Negating after the conversion to unsigned gives the right magnitude even for the most negative
  // exponent, whose signed negation would overflow.
  for (uint64_t left = exponent < 0 ? 0 - uint64_t(exponent) : exponent; left; left >>= 1) {
    if (left & 1) product *= base;
    // The last squaring is skipped because nothing would use it, and it could overflow.
    if (left > 1) base *= base;
  }
  return exponent < 0 ? 1 / product : product;
}

// Works in uint64_t so that overflow wraps instead of being undefined; the low bits are also right
// for a negative base.
template <class Integer>
Integer power_of_integer(Integer base, Integer exponent) {
  if (exponent >= 0) return integer_power<uint64_t>(base, exponent);
  // The true quotient is truncated, so 2 to the -1 is 0, and base 0 gives 0 without a division.
  // For an odd negative exponent the remainder is -1, which still counts as true: -1 to the -3 is
  // -1.
  return base == 1 || base == -1 ? (exponent % 2 ? base : 1) : 0;
}

// fmod is exact, so whole turns are removed before the rounding of pi matters: 750 degrees becomes
// 30, then pi / 6.
template <class R>
R radians(R degrees) {
  return host::fmod<R>(degrees, 360) * (host::acos<R>(-1) / 180);
}

// The target stays a Quad because rounding it to R could lose the direction: from float 1 toward 1
// + 2^-60 must still step up. Equal values return the target, which keeps the sign of a zero.
template <class R>
R next_toward(R from, Quad to) {
  if (to != to || from == to) return to;
  return host::nextafter<R>(from, from < to ? __builtin_inff() : -__builtin_inff());
}

template <class R>
void add_host_routines(Library& library) {
  // sincos gets no fast form here: add_compiler_routines registers __fast_sincos with a different
  // signature, returning a pair, and a second entry of that name would throw.
  auto add = [&](const std::string& stem, auto function) {
    if (stem == "sincos")
      library.add(stem + kSuffix<R>, function);
    else
      add_real<R>(library, stem, function);
  };
#define MATH(name, Signature) add(#name, host::name<R>);
#include "library/math.def"
#undef MATH
  add("gamma", host::lgamma<R>);
  // The precision suffix stands before "_r", as in lgammaf_r, so the common helper cannot build
  // this name.
  library.add(std::string("lgamma") + kSuffix<R> + "_r", host::lgamma_r<R>);
  add("nexttoward", next_toward<R>);
}

template <class R>
void add_compiler_routines(Library& library) {
  const std::string suffix = kSuffix<R>;
  library.add("__fast_sincos" + suffix, [](R x) { return Pair<R>{host::sin<R>(x), host::cos<R>(x)}; });
  add_real<R>(library, "rsqrt", [](R x) { return 1 / host::sqrt<R>(x); });
  add_real<R>(library, "cotan", [](R x) { return 1 / host::tan<R>(x); });
  add_real<R>(library, "sind", [](R x) { return host::sin<R>(radians(x)); });
  add_real<R>(library, "cosd", [](R x) { return host::cos<R>(radians(x)); });
  add_real<R>(library, "powi", integer_power<R, int>);
  add_real<R>(library, "powi8", integer_power<R, long>);
  add_real<R>(library, "cpowi4", integer_power<Complex<R>, int>);
  add_real<R>(library, "cpowi8", integer_power<Complex<R>, long>);
  library.add("__inline_copysign" + suffix, host::copysign<R>);
  library.add("canonicalize" + suffix, [](R x) { return x; });
  // Copying the sign onto 1 also detects the sign of -0 and of a NaN, which x < 0 would miss.
  library.add("__signbit" + suffix, [](R x) -> int { return host::copysign<R>(1, x) < 0; });
  library.add("finite" + suffix, [](R x) -> int { return __builtin_isfinite(x); });
  library.add("isinf" + suffix, [](R x) -> int { return __builtin_isinf_sign(x); });
  library.add("isnan" + suffix, [](R x) -> int { return __builtin_isnan(x); });
  library.add("__fpclassify" + suffix, [](R x) -> int {
    // The order here fixes the numbers that the program receives, 0 to 4. The builtin takes its
    // classes in another order, with normal before subnormal and zero.
    enum { kNan, kInfinite, kZero, kSubnormal, kNormal };
    return __builtin_fpclassify(kNan, kInfinite, kNormal, kSubnormal, kZero, x);
  });
  library.add("__cdiv" + suffix, [](Complex<R> a, Complex<R> b) { return a / b; });
}

// `mode` is how the names of the complex helpers spell the type.
template <class R>
void add_precision(Library& library, const std::string& mode) {
  // Each begin_group applies to the routines up to the next one. The __cdiv routine has to be
  // added before its alias: for float, __divsc3 finds __cdivf.
  library.begin_group("m");
  add_host_routines<R>(library);
  library.begin_group("qxc");
  add_compiler_routines<R>(library);
  library.begin_group("gcc");
  library.add("__mul" + mode + "c3", [](Complex<R> a, Complex<R> b) { return a * b; });
  library.add_alias("__div" + mode + "c3", std::string("__cdiv") + kSuffix<R>);
  library.add("__powi" + mode + "f2", integer_power<R, int>);
}

// There is one rounding direction, numbered 0, and there are no exception flags.
void add_environment(Library& library) {
  library.begin_group("m");
  // These take no parameters, so the program's arguments are ignored and nothing is written
  // through its pointers. The 0 means success, no flags raised or rounding direction 0, depending
  // on the routine.
  for (const char* name : {"feclearexcept", "feraiseexcept", "fetestexcept", "fegetexceptflag", "fesetexceptflag",
                           "fegetround", "fegetenv", "feholdexcept", "fesetenv", "feupdateenv"})
    library.add(name, [] { return 0; });
  library.add("fesetround", [](int direction) -> int { return direction != 0; });
}

}  // namespace

void add_math(Library& library) {
  add_precision<float>(library, "s");
  add_precision<double>(library, "d");
  add_precision<Quad>(library, "t");
  add_environment(library);

  library.begin_group("qxc");
  add_with_fast_form(library, "iipow", power_of_integer<int>);
  add_with_fast_form(library, "llpow", power_of_integer<long>);
  library.add("__fdivl", [](Quad a, Quad b) { return a / b; });
  library.add("__fmull", [](Quad a, Quad b) { return a * b; });
  // This needs the Quad pass of add_precision to have run, since that registers __multc3.
  library.add_alias("__cmull", "__multc3");
  // Truncates toward zero, so -0.5 gives 0. A NaN fails both comparisons and, like a value out of
  // range, gives 2^63 instead of reaching an undefined conversion.
  library.add("__ulfixl", [](Quad x) { return x > -1 && x < Quad(0x1p64) ? uint64_t(x) : uint64_t{1} << 63; });
}

}  // namespace qx
