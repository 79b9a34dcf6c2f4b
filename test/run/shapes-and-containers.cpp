// C++ as users write it: templates over float and double, std::array, std::string, std::unordered_map,
// virtual calls and overloaded operators.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

// Drives small value types, class hierarchies and standard containers from main, which prints a
// summary after each stage. Vec adds, scales and multiplies fixed-size arrays element by element,
// returning new values and leaving its operands alone. Shapes are reached through base pointers,
// while Money is passed by value as whole cents. Results gathered in hash maps are sorted, looked
// up by key or summed before printing, so the unspecified iteration order never shows.
template <typename T, std::size_t N>
struct Vec {
  std::array<T, N> v{};
  Vec operator+(const Vec& o) const {
    Vec r;
    for (std::size_t i = 0; i < N; i++) r.v[i] = v[i] + o.v[i];
    return r;
  }
  Vec operator*(T s) const {
    Vec r;
    for (std::size_t i = 0; i < N; i++) r.v[i] = v[i] * s;
    return r;
  }
  T dot(const Vec& o) const {
    T s = 0;
    for (std::size_t i = 0; i < N; i++) s += v[i] * o.v[i];
    return s;
  }
  bool operator==(const Vec& o) const { return v == o.v; }
};

// Adds a * x to y in place and returns the sum of the updated y. x must have at least as many
// elements as y, as only y's size bounds the loop.
template <typename T>
T axpy_sum(std::vector<T>& y, const std::vector<T>& x, T a) {
  for (std::size_t i = 0; i < y.size(); i++) y[i] += a * x[i];
  // The type of the start value is the type of the running sum, so a plain 0 would truncate every
  // partial sum to int.
  return std::accumulate(y.begin(), y.end(), T(0));
}

// Returns the sum of the elements after limiting them to lo..hi, and stores in *clamped how many
// lay outside. An element equal to a limit does not count: with -3 and 4, the values -6 to 6 give
// 5.
template <typename T>
T clamp_count(const std::vector<T>& x, T lo, T hi, int* clamped) {
  T s = 0;
  *clamped = 0;
  for (T e : x) {
    if (e < lo || e > hi) ++*clamped;
    s += std::min(std::max(e, lo), hi);
  }
  return s;
}

struct Shape {
  // The shapes are destroyed through unique_ptr<Shape>, which needs a virtual destructor to reach
  // the derived type.
  virtual ~Shape() = default;
  virtual double area() const = 0;
  virtual std::string name() const = 0;
  // Disc keeps this default, so it adds nothing to the corner total.
  virtual int corners() const { return 0; }
};

struct Rect : Shape {
  double w, h;
  Rect(double w, double h) : w(w), h(h) {}
  double area() const override { return w * h; }
  // The name depends on the sides, so one class feeds two entries of the count by name: 3 by 3 is
  // a square, 6 by 7 a rect.
  std::string name() const override { return w == h ? "square" : "rect"; }
  int corners() const override { return 4; }
};

struct Tri : Shape {
  double b, h;
  Tri(double b, double h) : b(b), h(h) {}
  double area() const override { return b * h / 2; }
  std::string name() const override { return "triangle"; }
  int corners() const override { return 3; }
};

struct Disc : Shape {
  double r;
  explicit Disc(double r) : r(r) {}
  double area() const override { return 3.0 * r * r; }  // an exact stand-in for pi
  std::string name() const override { return "disc"; }
};

struct Money {
  std::int64_t cents;
  Money operator+(Money o) const { return {cents + o.cents}; }
  Money operator-(Money o) const { return {cents - o.cents}; }
  Money operator*(int n) const { return {cents * n}; }
  bool operator<(Money o) const { return cents < o.cents; }
  // Splits the magnitude, not the signed value, so that the remainder is never negative and the
  // sign appears once: -120 gives "-1.20". The extra zero pads cents below ten, so 5 gives "0.05".
  std::string str() const {
    std::int64_t c = cents < 0 ? -cents : cents;
    return (cents < 0 ? "-" : "") + std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
  }
};

int main() {
  Vec<float, 7> a, b;
  Vec<double, 5> c, d;
  for (int i = 0; i < 7; i++) a.v[i] = float(i) * 0.5f, b.v[i] = float(7 - i);
  for (int i = 0; i < 5; i++) c.v[i] = i * 0.25, d.v[i] = -i;
  std::printf("vec float %.2f double %.4f same %d %d\n", (a + b * 2.0f).dot(a), (c + d).dot(c * 4.0), a == a, a == b);

  std::vector<float> yf(301), xf(301);
  std::vector<double> yd(301), xd(301);
  for (int i = 0; i < 301; i++) {
    xf[i] = float(i % 13) - 6, yf[i] = float(i % 7);
    xd[i] = i * 0.5 - 70, yd[i] = i % 11;
  }
  int clamped_f, clamped_d;
  float sf = axpy_sum(yf, xf, 2.0f);
  double sd = axpy_sum(yd, xd, -0.5);
  std::printf("axpy %.1f %.2f clamp %.1f %d %.2f %d\n", sf, sd, clamp_count(xf, -3.0f, 4.0f, &clamped_f), clamped_f,
              clamp_count(xd, -10.0, 10.0, &clamped_d), clamped_d);

  std::vector<std::unique_ptr<Shape>> shapes;
  // Multiples of 3 become Rects, square when i is odd; the other two remainders give Tris and
  // Discs, four of each kind.
  for (int i = 1; i <= 12; i++) {
    if (i % 3 == 0)
      shapes.push_back(std::make_unique<Rect>(i, i % 2 ? i : i + 1));
    else if (i % 3 == 1)
      shapes.push_back(std::make_unique<Tri>(i, 2 * i));
    else
      shapes.push_back(std::make_unique<Disc>(i * 0.5));
  }
  double total = 0;
  int corners = 0;
  std::unordered_map<std::string, int> by_name;
  for (const auto& s : shapes) {
    total += s->area();
    corners += s->corners();
    by_name[s->name()]++;
  }
  // Copied to a vector because a hash map cannot be sorted; pairs compare by name first.
  std::vector<std::pair<std::string, int>> names(by_name.begin(), by_name.end());
  std::sort(names.begin(), names.end());
  std::printf("shapes area %.2f corners %d\n", total, corners);
  for (const auto& n : names) std::printf("  %s %d\n", n.first.c_str(), n.second);
  auto largest = std::max_element(shapes.begin(), shapes.end(),
                                  [](const auto& x, const auto& y) { return x->area() < y->area(); });
  std::printf("largest %s %.2f\n", (*largest)->name().c_str(), (*largest)->area());

  // Word frequencies and string building.
  std::string text = "to be or not to be that is the question whether tis nobler in the mind to suffer";
  std::unordered_map<std::string, int> freq;
  std::string word, longest, initials;
  // The added space ends the last word, which would otherwise never be counted.
  for (char ch : text + " ") {
    if (ch == ' ') {
      if (!word.empty()) {
        freq[word]++;
        // The strict compare keeps the first of several words of equal length.
        if (word.size() > longest.size()) longest = word;
        initials += char(word[0] - 'a' + 'A');
      }
      word.clear();
    } else {
      word += ch;
    }
  }
  // Indexing inserts a missing key, but both words occur in the text, so the size stays 14.
  std::printf("words %zu to %d be %d longest %s initials %s\n", freq.size(), freq["to"], freq["be"], longest.c_str(),
              initials.c_str());
  std::string rev(text.rbegin(), text.rend());
  std::size_t vowels = std::count_if(text.begin(), text.end(),
                                     [](char ch) { return std::string("aeiou").find(ch) != std::string::npos; });
  std::printf("reversed %.12s vowels %zu find %zu\n", rev.c_str(), vowels, text.find("question"));

  std::array<Money, 6> prices{{{1999}, {250}, {-120}, {10001}, {5}, {99}}};
  Money sum{0};
  // The weights follow the positions in the list, so this must run before the sort: 1999 * 1 + 250
  // * 2 - 120 * 3 and so on make 427.62.
  for (std::size_t i = 0; i < prices.size(); i++) sum = sum + prices[i] * int(i + 1);
  std::sort(prices.begin(), prices.end());
  std::printf("money %s min %s max %s diff %s\n", sum.str().c_str(), prices.front().str().c_str(),
              prices.back().str().c_str(), (prices.front() - prices.back()).str().c_str());

  std::unordered_map<int, long long> squares;
  for (int i = -50; i <= 50; i++) squares[i * 7] = (long long)i * i;
  long long sq = 0;
  for (int k = -400; k <= 400; k++) {
    // find leaves the map as it is where indexing would add the missing keys; only the 101
    // multiples of 7 from -350 to 350 hit.
    auto it = squares.find(k);
    if (it != squares.end()) sq += it->second;
  }
  std::printf("map %zu sum %lld\n", squares.size(), sq);
  return 0;
}
