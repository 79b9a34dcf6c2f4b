// Smart pointers, std::function and lambdas, vocabulary types, the library's exceptions on their way through the
// program, and the numbers, slices and alignments that the library works out of line.
// FLAGS: -std=c++17
#include <any>
#include <bitset>
#include <charconv>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <valarray>
#include <variant>
#include <vector>

// Loud prints when it is made from a number and when it is destroyed, which puts the lifetimes
// under smart pointers and exception pointers into the output. Its implicit copy prints nothing,
// so a copied Loud shows more drops than makes. main runs the groups one after another; they share
// no variables, and each prints its results, catching the exceptions it provokes itself.
struct Loud {
  int id;
  explicit Loud(int id) : id(id) { printf("make %d\n", id); }
  ~Loud() { printf("drop %d\n", id); }
};

static void pointers() {
  auto unique = std::make_unique<Loud>(1);
  // The move leaves unique null, and moved drops its Loud when the function returns.
  std::unique_ptr<Loud> moved = std::move(unique);
  printf("moved %d %d\n", unique == nullptr, moved->id);
  std::weak_ptr<Loud> weak;
  {
    auto shared = std::make_shared<Loud>(2);
    std::shared_ptr<Loud> other = shared;
    weak = shared;
    printf("owners %ld, alive %d\n", shared.use_count(), int(!weak.expired()));
    // lock makes a third owner beside shared and other. All three end with the block, which drops
    // Loud 2, though weak lives on and then reports it as expired.
    std::shared_ptr<Loud> locked = weak.lock();
    printf("owners %ld\n", locked.use_count());
  }
  printf("expired %d, lock %d\n", int(weak.expired()), int(weak.lock() == nullptr));
  // A deleter of its own replaces the default one, so it must delete the object itself.
  std::shared_ptr<Loud> deleted(new Loud(3), [](Loud* loud) {
    printf("deleter for %d\n", loud->id);
    delete loud;
  });
  // Three copies and deleted make four owners. After clear one is left, so it is the reset that
  // runs the deleter.
  std::vector<std::shared_ptr<Loud>> many(3, deleted);
  printf("owners %ld\n", deleted.use_count());
  many.clear();
  deleted.reset();
  try {
    // Building a shared_ptr from an expired weak_ptr throws, where lock returns null.
    std::shared_ptr<Loud> from_expired(weak);
  } catch (const std::bad_weak_ptr&) {
    puts("bad_weak_ptr");
  }
}

static void functions() {
  int base = 10;
  std::function<int(int)> add = [base](int x) { return base + x; };
  // add is captured by reference and has to outlive twice; twice(1) is 10 + (10 + 1) = 21.
  std::function<int(int)> twice = [&add](int x) { return add(add(x)); };
  // The lambda refers to the variable that is being initialised, which works because it is called
  // only later. A copy that outlived factorial would refer to a dead object. 15! is 1307674368000,
  // more than 32 bits hold.
  std::function<long(int)> factorial = [&factorial](int n) -> long { return n <= 1 ? 1 : n * factorial(n - 1); };
  std::map<std::string, std::function<int(int, int)>> operations{
      {"plus", std::plus<int>()}, {"times", [](int a, int b) { return a * b; }}, {"minus", std::minus<int>()}};
  // The map goes by key, not by the order written: minus 4, plus 10, times 21.
  for (const auto& [name, operation] : operations) printf("%s %d\n", name.c_str(), operation(7, 3));
  printf("%d %d %ld\n", add(1), twice(1), factorial(15));
  // The placeholders swap the arguments, so bound(7, 3) computes 3 - 7 = -4.
  auto bound = std::bind(operations["minus"], std::placeholders::_2, std::placeholders::_1);
  printf("bound %d\n", bound(7, 3));
  std::function<void()> empty;
  try {
    empty();
  } catch (const std::bad_function_call&) {
    puts("bad_function_call");
  }
}

static void vocabulary() {
  std::optional<int> none, some = 5;
  printf("%d %d %d\n", none.has_value(), *some, none.value_or(-1));
  try {
    none.value();
  } catch (const std::bad_optional_access&) {
    puts("bad_optional_access");
  }
  std::variant<int, double, std::string> value = 2.5;
  printf("index %zu %g\n", value.index(), std::get<double>(value));
  value = std::string("text");
  std::visit(
      [](const auto& held) {
        // The branch is chosen at compile time for each type held; with a plain if, c_str() would
        // have to compile for int and double too. decay_t removes the const and the reference
        // before the comparison.
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::string>)
          printf("holds %s\n", held.c_str());
        else
          puts("holds a number");
      },
      value);
  try {
    std::get<int>(value);
  } catch (const std::bad_variant_access&) {
    puts("bad_variant_access");
  }
  auto [number, word, flag] = std::make_tuple(3, std::string("three"), true);
  printf("%d %s %d\n", number, word.c_str(), flag);
}

// The library throws these; the program catches them by their own type and by their bases.
static void errors() {
  std::vector<int> v(4);
  for (int index : {2, 10}) {
    try {
      // at throws while the arguments are evaluated, so nothing of this line is printed for index
      // 10.
      printf("at %d: %d\n", index, v.at(index));
    } catch (const std::out_of_range&) {
      printf("out_of_range for %d\n", index);
    }
  }
  try {
    // out_of_range derives from logic_error, so the handler for the base takes it.
    v.at(7) = 1;
  } catch (const std::logic_error&) {
    puts("a logic_error");
  }
  // "twelve" has no digits and gives invalid_argument; "99999999999" is too large for an int, and
  // its out_of_range falls to the second handler.
  for (const char* text : {"12", "twelve", "99999999999"}) {
    try {
      printf("stoi %d\n", std::stoi(text));
    } catch (const std::invalid_argument&) {
      printf("invalid %s\n", text);
    } catch (const std::exception&) {
      printf("other for %s\n", text);
    }
  }
  try {
    throw std::runtime_error(std::string("built from ") + "a string");
  } catch (const std::exception& e) {
    printf("what: %s\n", e.what());
  }
  std::overflow_error first("first"), copy = first;
  // Assigning to the copy must leave the text of first as it was.
  copy = std::overflow_error("assigned");
  printf("%s %s\n", first.what(), copy.what());
  std::function<void()> thrower = [] { throw std::length_error("through a function"); };
  try {
    thrower();
  } catch (const std::length_error& e) {
    printf("%s\n", e.what());
  }
  std::exception_ptr kept;
  try {
    throw std::domain_error("kept");
  } catch (...) {
    // The exception_ptr keeps the exception alive after this handler ends, so it can be thrown
    // again outside it.
    kept = std::current_exception();
  }
  try {
    std::rethrow_exception(kept);
  } catch (const std::domain_error& e) {
    printf("rethrown %s\n", e.what());
  }
}

// An exception that carries the one it was thrown for, and one that a std::exception_ptr keeps after its handler.
static void raise_inner() { throw std::runtime_error("inner"); }
static void raise_outer() {
  try {
    raise_inner();
  } catch (...) {
    // This has to be called inside the handler, because it takes the exception being handled as
    // the inner one. What it throws is both a logic_error and a std::nested_exception.
    std::throw_with_nested(std::logic_error("outer"));
  }
}
static void show(const std::exception& e, int depth) {
  printf("%d %s\n", depth, e.what());
  try {
    // Throws the carried exception if there is one and otherwise does nothing, which ends the
    // recursion. The next call is made inside the handler, while the inner exception is still
    // alive: "0 outer", then "1 inner".
    std::rethrow_if_nested(e);
  } catch (const std::exception& next) {
    show(next, depth + 1);
  }
}

static void nesting() {
  try {
    raise_outer();
  } catch (const std::exception& e) {
    show(e, 0);
  }
  // Any type that can be copied may be kept, not just those derived from std::exception. Both
  // pointers share one exception object, so they compare equal.
  std::exception_ptr made = std::make_exception_ptr(Loud(4)), copy = made, none;
  printf("%d %d %d\n", int(copy == made), int(none == nullptr), int(bool(copy)));
  // Leaves copy as the owner, and the exception can still be thrown through it.
  made = none;
  try {
    std::rethrow_exception(copy);
  } catch (const Loud& loud) {
    printf("kept %d\n", loud.id);
  }
  // The last reference goes here, so the drop of Loud 4 is printed before "let go".
  copy = nullptr;
  puts("let go");
}

// What the standard fixes of numbers: the engines' sequences (not the distributions' or std::sqrt of a complex
// number, whose ways are the library's own), characters and clocks.
static void numbers() {
  std::mt19937 twister;
  std::mt19937_64 wide(7);
  std::minstd_rand minimal(3);
  // The next call then gives the 10000th number, for which the C++ standard names the value a
  // default-seeded engine must give.
  twister.discard(9999);
  printf("engines %u %llu %u\n", unsigned(twister()), (unsigned long long)wide(), unsigned(minimal()));
  char text[24];
  auto written = std::to_chars(text, text + sizeof text, -1234567890123LL);
  // to_chars writes no terminator, so the second number follows the first directly and the length
  // has to be handed to printf. The first takes 14 characters; reading from offset 13 joins its
  // last digit, 3, to the 42 and gives 342.
  auto small = std::to_chars(written.ptr, text + sizeof text, 42u);
  int back = 0;
  std::from_chars(text + 13, small.ptr, back);
  printf("%.*s %d\n", int(small.ptr - text), text, back);
  auto before = std::chrono::steady_clock::now();
  auto now = std::chrono::system_clock::now();
  // The steady clock can't run backwards, whereas the system clock may be set, so only steady
  // readings are compared.
  auto after = std::chrono::steady_clock::now();
  long long days = std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() / 24;
  printf("clocks %d %d\n", int(after >= before), int(days > 18000));
  for (time_t stamp : {time_t(0), time_t(86399), time_t(1700000000), time_t(-1), time_t(-86401)}) {
    auto point = std::chrono::system_clock::from_time_t(stamp);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(point.time_since_epoch()).count();
    // Shows how fractions become whole seconds on both sides of the epoch. With truncation towards
    // zero, 86399 goes down to 86398, but -1 stays -1.
    auto just_before = point - std::chrono::microseconds(1);
    printf("time_t %lld: %lld us, back %lld, a microsecond before %lld\n", (long long)stamp, (long long)micros,
           (long long)std::chrono::system_clock::to_time_t(point),
           (long long)std::chrono::system_clock::to_time_t(just_before));
  }
  // 0xa5c is 101001011100 in binary, with six bits set; the product below is (3 + 2) + (6 - 1)i =
  // 5 + 5i.
  std::bitset<12> bits(0xa5c);
  std::complex<double> product = std::complex<double>(1, 2) * std::complex<double>(3, -1);
  std::any held = std::string("any");
  printf("%s %zu %g %g %s\n", bits.to_string().c_str(), bits.count(), product.real(), product.imag(),
         std::any_cast<std::string&>(held).c_str());
}

// Floating-point numbers as text: the shortest that reads back, and each format at a few precisions. The library
// writes a long double as the double nearest to it, so those are doubles here.
static void floating_text() {
  // The longest shortest text is 5e-324 in fixed format: "0.", 323 zeros and a 5, 326 characters.
  char text[400];
  auto show = [&](std::to_chars_result written) {
    // After an error the characters are unspecified, so none are printed.
    printf(" %.*s", written.ec == std::errc() ? int(written.ptr - text) : 0, text);
  };
  for (double value : {0.1, -2.5e-7, 1e22, 123456.75, 5e-324, -0.0, 1.0 / 3}) {
    show(std::to_chars(text, text + sizeof text, value));
    for (auto format : {std::chars_format::fixed, std::chars_format::scientific, std::chars_format::general,
                        std::chars_format::hex}) {
      show(std::to_chars(text, text + sizeof text, value, format));
      for (int precision : {0, 4, 17}) show(std::to_chars(text, text + sizeof text, value, format, precision));
    }
    printf("\n");
  }
  for (float value : {0.1f, 3.0e38f, 1e-45f, 16777216.0f}) {
    show(std::to_chars(text, text + sizeof text, value));
    show(std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 9));
  }
  for (long double value : {0.375L, 1e10L, -7.0L}) {
    show(std::to_chars(text, text + sizeof text, value));
    show(std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2));
  }
  // "123.5" needs five characters and gets three. On such a failure ptr is the end of the space,
  // so the offset is 3.
  auto full = std::to_chars(text, text + 3, 123.5);
  printf("\nno room: %d %d\n", int(full.ec == std::errc::value_too_large), int(full.ptr - text));
}

// The binomial and Poisson distributions take the logarithm of the gamma function, and its sign, from lgamma_r.
static void gamma_function() {
  int sign = 0;
  // The gamma function of -0.5 is about -3.54, so its logarithm is of the absolute value and the
  // sign comes back separately as -1.
  double logarithm = lgamma_r(-0.5, &sign);
  int float_sign = 0;
  float float_logarithm = lgammaf_r(4.5f, &float_sign);
  printf("lgamma_r %.12f %d %.5f %d\n", logarithm, sign, double(float_logarithm), float_sign);
  std::mt19937 engine(5);
  std::binomial_distribution<int> binomial(60, 0.4);
  std::poisson_distribution<int> poisson(40.0);
  int outside = 0;
  // The draws themselves are the library's own choice, so only their range is checked: at most 60
  // for the binomial, not below 0 for the Poisson.
  for (int draw = 0; draw < 200; ++draw) outside += binomial(engine) > 60 || poisson(engine) < 0;
  printf("draws outside their range: %d\n", outside);
}

// A generalised slice of three dimensions, one with a dimension of none, and std::align at the edges of its space.
static void placement() {
  std::valarray<double> values(100);
  for (int i = 0; i < 100; ++i) values[i] = i;
  std::valarray<size_t> sizes{2, 3, 4}, strides{30, 8, 1}, no_rows{2, 0, 4};
  // Element (i, j, k) is at 3 + 30i + 8j + k with k running fastest, so the 24 values start 3 4 5
  // 6 11 and end at 3 + 30 + 16 + 3 = 52. A size of 0 in one dimension selects nothing.
  std::valarray<double> picked = values[std::gslice(3, sizes, strides)];
  std::valarray<double> none = values[std::gslice(3, no_rows, strides)];
  printf("gslice of %zu, %zu:", picked.size(), none.size());
  for (double value : picked) printf(" %g", value);
  alignas(64) char space[256];
  for (size_t alignment : {1, 16, 64}) {
    for (size_t size : {0, 100, 201}) {
      // std::align moves pointer and reduces left when it succeeds, so both are set anew each
      // time. From offset 7, alignment 16 moves to 16 and leaves 191, and 64 moves to 64 and
      // leaves 143; size 201 never fits, and then both stay as they were.
      void* pointer = space + 7;
      size_t left = 200;
      void* aligned = std::align(alignment, size, pointer, left);
      printf("\nalign %zu %zu: %d %d %zu", alignment, size, aligned ? int(static_cast<char*>(aligned) - space) : -1,
             int(static_cast<char*>(pointer) - space), left);
    }
  }
  struct alignas(128) Wide {
    double lanes[4];
  };
  // An alignment of 128 is above what plain new promises, so new takes the overload with
  // std::align_val_t, and the deletes below find their match by the type. The direct call has to
  // name its alignment in both places.
  Wide* one = new (std::nothrow) Wide;
  Wide* some = new (std::nothrow) Wide[3];
  void* too_big = ::operator new (size_t{1} << 60, std::align_val_t{64}, std::nothrow);
  printf("\nnothrow new of over-aligned objects: %d %d %d\n", int(reinterpret_cast<uintptr_t>(one) % alignof(Wide)),
         int(reinterpret_cast<uintptr_t>(some) % alignof(Wide)), int(too_big == nullptr));
  delete one;
  delete[] some;
  ::operator delete (too_big, std::align_val_t{64}, std::nothrow);
}

int main() {
  numbers();
  floating_text();
  gamma_function();
  placement();
  pointers();
  functions();
  vocabulary();
  errors();
  nesting();
  return 0;
}
