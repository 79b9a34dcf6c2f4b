// Numerical kernels written once as templates and used over float, double and integers, on std::array and
// std::vector, with a value type whose operators are overloaded.
// QX-FLAGS: -fno-fast-math -fnamed-alias -fno-associative-math -mno-vector-fma -mvector-floating-divide-instruction
// QX-FLAGS: -mvector-sqrt-instruction -msimdgen-options -fno-reciprocal-math

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

template <typename T>
void axpy(T a, const T* x, T* y, int n) {
  for (int i = 0; i < n; i++) y[i] = a * x[i] + y[i];
}

// The sum is converted back to T after each addition, so for short it is cut to 16 bits at every
// step, not just at the end.
template <typename T>
T dot(const T* x, const T* y, int n) {
  T s{};
  for (int i = 0; i < n; i++) s += x[i] * y[i];
  return s;
}

// Values equal to a bound are neither changed nor counted, and a NaN stays as it is because both
// comparisons are false.
template <typename T>
int clip(T* x, int n, T lo, T hi) {
  int changed = 0;
  for (int i = 0; i < n; i++) {
    if (x[i] < lo)
      x[i] = lo, changed++;
    else if (x[i] > hi)
      x[i] = hi, changed++;
  }
  return changed;
}

template <typename T>
int find_first_above(const T* x, int n, T bound) {
  for (int i = 0; i < n; i++)
    if (x[i] > bound) return i;
  return -1;
}

// Needs a unary minus, which Fixed does not define, so this works for the built-in types only.
template <typename T, std::size_t N>
T norm1(const std::array<T, N>& a) {
  T s{};
  for (const T& e : a) s += e < T{} ? -e : e;
  return s;
}

// raw holds the value times 65536, so of(1, 32768) is 98304, or 1.5. The fraction is added for
// negative wholes too: of(-3, 32768) is -2.5. Fixed{} is zero, which dot relies on for its
// starting sum.
struct Fixed {  // 16.16 fixed point
  std::int32_t raw;
  static Fixed of(int whole, int frac16) { return {whole * 65536 + frac16}; }
  Fixed operator+(Fixed o) const { return {raw + o.raw}; }
  Fixed operator-(Fixed o) const { return {raw - o.raw}; }
  // The product is formed in 64 bits because it carries 32 fraction bits: 98304 * 98304 exceeds 32
  // bits, and shifting it by 16 gives 147456, or 2.25.
  Fixed operator*(Fixed o) const { return {(std::int32_t)(((std::int64_t)raw * o.raw) >> 16)}; }
  bool operator<(Fixed o) const { return raw < o.raw; }
  bool operator>(Fixed o) const { return raw > o.raw; }
  Fixed& operator+=(Fixed o) { return *this = *this + o; }
};

// The vectors are copies, so the caller's data stays unchanged. x must not be empty, and y must be
// at least as long. dot sees the values before clipping; the search and the last element see them
// after, so bound has to be below hi for a match.
template <typename T>
void report(const char* name, std::vector<T> x, std::vector<T> y, T a, T lo, T hi, T bound) {
  int n = (int)x.size();
  axpy(a, x.data(), y.data(), n);
  T d = dot(x.data(), y.data(), n);
  int c = clip(y.data(), n, lo, hi);
  int f = find_first_above(y.data(), n, bound);
  T last = y[n - 1];
  std::printf("%s dot %.3f clipped %d first %d last %.3f\n", name, (double)d, c, f, (double)last);
}

int main() {
  const int n = 517;
  std::vector<float> xf(n), yf(n);
  std::vector<double> xd(n), yd(n);
  std::vector<int> xi(n), yi(n);
  std::vector<short> xs(n), ys(n);
  for (int i = 0; i < n; i++) {
    xf[i] = float(i % 23) - 11.0f;
    yf[i] = float(i % 9) * 0.5f;
    xd[i] = (i % 31) * 0.25 - 3.0;
    yd[i] = (i % 5) - 2.0;
    xi[i] = (i * 37) % 101 - 50;
    yi[i] = i % 13;
    xs[i] = (short)((i * 7) % 61 - 30);
    ys[i] = (short)(i % 3);
  }
  report("float", xf, yf, 0.5f, -4.0f, 6.0f, 5.5f);
  report("double", xd, yd, -2.0, -5.0, 5.0, 4.0);
  report("int", xi, yi, 3, -100, 120, 119);
  report("short", xs, ys, (short)2, (short)-40, (short)50, (short)49);

  std::array<double, 33> a{};
  std::array<int, 33> b{};
  // The signs vary so that norm1 takes both of its arms; the magnitudes add up to 400 for a and
  // 693 for b.
  for (std::size_t i = 0; i < a.size(); i++) a[i] = (double)i * (i % 2 ? -0.5 : 1.0), b[i] = (int)i * (i % 3 ? -1 : 2);
  std::printf("norm1 %.2f %d\n", norm1(a), norm1(b));

  std::vector<Fixed> fx(n), fy(n);
  for (int i = 0; i < n; i++) fx[i] = Fixed::of(i % 17 - 8, (i * 4096) & 0xffff), fy[i] = Fixed::of(1, 32768);
  Fixed half = Fixed::of(0, 32768), lo = Fixed::of(-3, 0), hi = Fixed::of(4, 0);
  axpy(half, fx.data(), fy.data(), n);
  int fc = clip(fy.data(), n, lo, hi);
  // Unlike in report, the dot product here uses the clipped values. It is printed as raw, in units
  // of 1/65536, since Fixed has no conversion to double.
  Fixed fd = dot(fx.data(), fy.data(), n);
  std::printf("fixed dot %d clipped %d first %d\n", fd.raw, fc, find_first_above(fy.data(), n, Fixed::of(3, 0)));
  return 0;
}
