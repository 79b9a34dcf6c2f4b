// std::complex in loops: escape counts of a Mandelbrot grid, Newton's method on z^3 - 1, and polynomials
// evaluated by Horner's rule through a class with overloaded operators and virtual evaluation.

#include <array>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

using cd = std::complex<double>;

// std::norm is the squared magnitude, so 4.0 stands for a distance of 2. The result is the
// zero-based step that leaves that circle: c = -2 - 1.125i gives 0, while c = -2 settles on 2 and
// gives limit.
static int escape(cd c, int limit) {
  cd z = 0;
  for (int k = 0; k < limit; k++) {
    z = z * z + c;
    if (std::norm(z) > 4.0) return k;
  }
  return limit;
}

// Which cube root of one Newton's method reaches from z, or -1.
static int newton_root(cd z, int* steps) {
  static const std::array<cd, 3> roots{cd(1, 0), cd(-0.5, 0.8660254037844386), cd(-0.5, -0.8660254037844386)};
  for (int k = 0; k < 60; k++) {
    // The step below divides by 3z^2, so a z next to zero ends the search as unresolved. The grid
    // in main starts one search at the origin.
    if (std::norm(z) < 1e-12) break;
    z = z - (z * z * z - 1.0) / (3.0 * z * z);
    // The distance is squared too, so a root counts as reached within 1e-8. The test follows the
    // step: starting on 1 reports 0 steps.
    for (int r = 0; r < 3; r++)
      if (std::norm(z - roots[r]) < 1e-16) {
        *steps = k;
        return r;
      }
  }
  *steps = -1;
  return -1;
}

template <typename T>
struct Poly {
  std::vector<T> c;  // c[0] + c[1] x + ...
  Poly operator+(const Poly& o) const {
    Poly r{std::vector<T>(std::max(c.size(), o.c.size()))};
    for (std::size_t i = 0; i < r.c.size(); i++)
      r.c[i] = (i < c.size() ? c[i] : T(0)) + (i < o.c.size() ? o.c[i] : T(0));
    return r;
  }
  Poly operator*(const Poly& o) const {
    // Both operands need a coefficient, since the size is unsigned and two empty ones would wrap
    // it. The += below builds on the vector's initial zeros.
    Poly r{std::vector<T>(c.size() + o.c.size() - 1)};
    for (std::size_t i = 0; i < c.size(); i++)
      for (std::size_t j = 0; j < o.c.size(); j++) r.c[i + j] += c[i] * o.c[j];
    return r;
  }
  T operator()(T x) const {
    T s = 0;
    // The test comes before the decrement, so i runs from the last index down to 0 without
    // wrapping. For 0.5 + 0.25x - x^2 at 4, s is -1, -3.75, then -14.5.
    for (std::size_t i = c.size(); i-- > 0;) s = s * x + c[i];
    return s;
  }
  Poly derivative() const {
    // A constant keeps one zero coefficient, so the result can still be multiplied.
    Poly r{std::vector<T>(c.size() > 1 ? c.size() - 1 : 1)};
    for (std::size_t i = 1; i < c.size(); i++) r.c[i - 1] = c[i] * T(i);
    return r;
  }
};

struct Curve {
  // The curves in main are deleted through pointers to this base.
  virtual ~Curve() = default;
  virtual double at(double x) const = 0;
};
struct PolyCurve : Curve {
  Poly<double> p;
  explicit PolyCurve(Poly<double> p) : p(std::move(p)) {}
  double at(double x) const override { return p(x); }
};
struct AbsCurve : Curve {
  double at(double x) const override { return x < 0 ? -x : x; }
};

int main() {
  long total = 0;
  int inside = 0, histogram[8] = {0};
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 48; x++) {
      int e = escape(cd(-2.0 + x * 0.0625, -1.125 + y * 0.09375), 200);
      total += e;
      inside += e == 200;
      histogram[e < 8 ? e : 7]++;
    }
  std::printf("mandelbrot total %ld inside %d", total, inside);
  for (int h : histogram) std::printf(" %d", h);
  std::printf("\n");

  int counts[4] = {0}, step_sum = 0;
  for (int y = -8; y <= 8; y++)
    for (int x = -8; x <= 8; x++) {
      int steps;
      int r = newton_root(cd(x * 0.25, y * 0.25), &steps);
      // Shifted by one so that -1, no root, lands in counts[0].
      counts[r + 1]++;
      if (steps > 0) step_sum += steps;
    }
  std::printf("newton none %d roots %d %d %d steps %d\n", counts[0], counts[1], counts[2], counts[3], step_sum);

  Poly<double> a{{1, -3, 0, 2}}, b{{-1, 0.5}};
  Poly<double> p = a * b + a, dp = p.derivative();
  std::printf("poly degree %zu:", p.c.size() - 1);
  for (double c : p.c) std::printf(" %g", c);
  std::printf("\n");
  Poly<float> pf{{0.5f, 0.25f, -1.0f}};
  std::printf("eval %g %g %g %g\n", p(2.0), dp(-1.5), pf(4.0f), (pf * pf)(0.5f));

  std::vector<std::unique_ptr<Curve>> curves;
  curves.push_back(std::make_unique<PolyCurve>(p));
  curves.push_back(std::make_unique<AbsCurve>());
  curves.push_back(std::make_unique<PolyCurve>(dp));
  for (const auto& c : curves) {
    double area = 0, mx = -1e300;
    // Both ends of -2 to 2 are sampled at full weight, so the 65 terms overshoot for AbsCurve:
    // 4.125, not 4.
    for (int i = 0; i <= 64; i++) {
      double v = c->at(-2.0 + i * 0.0625);
      area += v * 0.0625;
      if (v > mx) mx = v;
    }
    std::printf("curve area %.6f max %.6f\n", area, mx);
  }

  std::vector<cd> w(64);
  for (int i = 0; i < 64; i++) w[i] = std::polar(1.0, i * 0.09817477042468103);
  cd sum = 0, prod = 1;
  for (const cd& e : w) sum += e * std::conj(e), prod *= e;
  std::printf("unit sum %.6f %.6f prod %.4f %.4f\n", sum.real(), sum.imag(), prod.real(), prod.imag());
  return 0;
}
