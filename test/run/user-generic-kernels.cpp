// The same numerical kernels instantiated for every arithmetic type, over lengths that end anywhere in a vector.
// FLAGS: -std=c++17
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <vector>

// Narrow unsigned operands are promoted to int, whose product may overflow; wrap in the widest unsigned type.
template <typename T>
static T times(T a, T b) {
  // For uint16_t, 65535 * 65535 = 4294836225 exceeds int; computed in 64 bits and cut to 16 it
  // gives 1.
  if constexpr (std::is_integral_v<T>)
    return T(uint64_t(a) * uint64_t(b));
  else
    return a * b;
}

// Keeps x, y and index fixed after construction while the writing kernels overwrite z. As
// strided() fills just part of z, its result also depends on the kernel that ran before it.
template <typename T>
struct Kernels {
  std::vector<T> x, y, z;
  std::vector<int> index;

  explicit Kernels(int n) : x(n), y(n), z(n), index(n) {
    // The type's size and whether it is floating enter the seed, so float and int32_t get
    // different data, while int8_t and uint8_t start from the same seed.
    uint32_t s = 0x2545f491u ^ sizeof(T) * 977u ^ (std::is_floating_point_v<T> ? 55u : 0u);
    for (int i = 0; i < n; i++) {
      s = s * 747796405u + 2891336453u;
      if constexpr (std::is_floating_point_v<T>) {
        // Eighths from -16 to 15.875, and quarters for y, are exact in binary; at the lengths used
        // here even the float sums need no rounding.
        x[i] = T(int(s >> 24) - 128) / 8;
        y[i] = T(int((s >> 8) & 255) - 100) / 4;
      } else if constexpr (std::is_signed_v<T>) {
        // Small enough that no sum or product of the kernels overflows.
        x[i] = T(int((s >> 7) & 1023) - 512);
        y[i] = T(int((s >> 13) & 1023) - 512);
      } else {
        x[i] = T(s >> 7);
        y[i] = T(s >> 13);
      }
      // Needs n above zero. Positions lie in 0 to n - 1 and may repeat.
      index[i] = int((s >> 3) % unsigned(n));
    }
  }

  void axpy(T a) {
    for (size_t i = 0; i < x.size(); i++) z[i] = a * x[i] + y[i];
  }
  T dot() const {
    T s = 0;
    for (size_t i = 0; i < x.size(); i++) s += times(x[i], y[i]);
    return s;
  }
  std::pair<T, int> max_with_index() const {
    // For floating types min() would be the smallest positive value, so lowest() is needed. The
    // strict test keeps the first of equal maxima, and at stays -1 if nothing exceeds the start
    // value.
    T best = std::numeric_limits<T>::lowest();
    int at = -1;
    for (size_t i = 0; i < x.size(); i++)
      if (x[i] > best) best = x[i], at = int(i);
    return {best, at};
  }
  std::pair<T, int> min_with_last_index() const {
    // The <= lets later equal values take over, and even an element equal to max() sets the index.
    T best = std::numeric_limits<T>::max();
    int at = -1;
    for (size_t i = 0; i < y.size(); i++)
      if (y[i] <= best) best = y[i], at = int(i);
    return {best, at};
  }
  void prefix_sum() {
    T s = 0;
    // The comma adds before it stores, so z[i] includes x[i].
    for (size_t i = 0; i < z.size(); i++) s += x[i], z[i] = s;
  }
  void select_and_clamp(T lo, T hi) {
    for (size_t i = 0; i < z.size(); i++) {
      // Subtracting the smaller from the larger keeps unsigned differences from wrapping.
      T v = x[i] > y[i] ? x[i] - y[i] : y[i] - x[i];
      z[i] = v < lo ? lo : v > hi ? hi : v;
    }
  }
  T gather_sum() const {
    T s = 0;
    for (size_t i = 0; i < x.size(); i++) s += x[index[i]];
    return s;
  }
  void scatter_add() {
    // Cleared in a loop of its own, because repeated indices accumulate into one element below.
    for (size_t i = 0; i < x.size(); i++) z[i] = 0;
    for (size_t i = 0; i < x.size(); i++) z[index[i]] += y[i];
  }
  int count_equal_halves() const {
    int c = 0;
    size_t h = x.size() / 2;
    // Adds 0 or 1 per pair. With 7 elements h is 3, so the last x is left out.
    for (size_t i = 0; i < h; i++) c += x[i] == x[h + i] || y[i] < x[h + i];
    return c;
  }
  void reverse_into_z() {
    size_t n = x.size();
    for (size_t i = 0; i < n; i++) z[n - 1 - i] = x[i] + T(i & 3);
  }
  void strided(int step) {
    // With 8 elements and step 3 this writes z[0] and z[3], reading x[2] and x[5]; an incomplete
    // last step is skipped.
    for (size_t i = 0; i + step <= x.size(); i += step) z[i] = x[i + step - 1] - y[i];
  }

  uint64_t fold(const std::vector<T>& v) const {
    uint64_t h = 1469598103934665603ull;
    for (T e : v) {
      uint64_t bits;
      // Scaling by 64 keeps the fractions used here, and going through int64_t gives negative
      // values a defined conversion to unsigned.
      if constexpr (std::is_floating_point_v<T>)
        bits = uint64_t(int64_t(e * 64));
      else
        bits = uint64_t(e);
      h = (h ^ bits) * 1099511628211ull;
    }
    return h;
  }
};

template <typename T>
static void run(const char* name) {
  uint64_t h = 0;
  for (int n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 127, 200}) {
    Kernels<T> k(n);
    k.axpy(T(3));
    // Multiplying by 31 before each addition makes the hash depend on the order of the results.
    h = h * 31 + k.fold(k.z);
    h = h * 31 + k.fold({k.dot()});
    auto [mx, mi] = k.max_with_index();
    auto [mn, ni] = k.min_with_last_index();
    h = h * 31 + k.fold({mx, mn}) + uint64_t(mi) * 7 + uint64_t(ni);
    k.prefix_sum();
    h = h * 31 + k.fold(k.z);
    k.select_and_clamp(T(1), T(100));
    h = h * 31 + k.fold(k.z);
    h = h * 31 + k.fold({k.gather_sum()});
    k.scatter_add();
    h = h * 31 + k.fold(k.z);
    h = h * 31 + uint64_t(k.count_equal_halves());
    k.reverse_into_z();
    h = h * 31 + k.fold(k.z);
    k.strided(3);
    h = h * 31 + k.fold(k.z);
    if (n == 17) std::printf("%-8s n 17 max %lld at %d min %lld at %d\n", name, (long long)mx, mi, (long long)mn, ni);
  }
  std::printf("%-8s %016llx\n", name, (unsigned long long)h);
}

int main() {
  run<int8_t>("int8");
  run<uint8_t>("uint8");
  run<int16_t>("int16");
  run<uint16_t>("uint16");
  run<int32_t>("int32");
  run<uint32_t>("uint32");
  run<int64_t>("int64");
  run<uint64_t>("uint64");
  run<float>("float");
  run<double>("double");
  return 0;
}
