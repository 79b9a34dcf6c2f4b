// What the C++ library says: the texts of its exceptions are those of the library whose headers QX ships, and its
// limits say that an integer division by zero traps.
// FLAGS: -std=c++17 -stdlib=libc++
#include <any>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

// An action that is expected to fail runs inside report, which prints the kind of exception and
// its what() text; main passes it one library call after another and ends with some numeric
// limits. The first handler that fits is taken, so the two derived types have to stand before
// std::exception, which would otherwise catch them as well.
template <class Action>
void report(const char* what_for, Action action) {
  try {
    action();
    printf("%s: no exception\n", what_for);
  } catch (const std::invalid_argument& error) {
    printf("%s: invalid_argument \"%s\"\n", what_for, error.what());
  } catch (const std::out_of_range& error) {
    printf("%s: out_of_range \"%s\"\n", what_for, error.what());
  } catch (const std::exception& error) {
    printf("%s: \"%s\"\n", what_for, error.what());
  }
}

int main() {
  // The first has no leading digit, the second is beyond 64 bits, and the third is beyond even a
  // long double.
  const std::string no_number = "x1", too_large = "99999999999999999999999", too_large_real = "1e99999";
  report("stoi", [&] { std::stoi(no_number); });
  report("stoi", [&] { std::stoi(too_large); });
  // One more than the greatest int. Where long has 64 bits the value still fits there, so the
  // error comes from the narrowing to int.
  report("stoi 2^31", [&] { std::stoi("2147483648"); });
  report("stol", [&] { std::stol(too_large); });
  report("stoul", [&] { std::stoul(no_number); });
  report("stoll", [&] { std::stoll(too_large); });
  // The digits of base 17 end at g, so the x is still no digit.
  report("stoull", [&] { std::stoull(no_number, nullptr, 16 + 1); });
  report("stof", [&] { std::stof(too_large_real); });
  report("stod", [&] { std::stod(no_number); });
  report("stold", [&] { std::stold(too_large_real); });
  report("optional", [] { std::optional<int>().value(); });
  report("variant", [] { std::get<1>(std::variant<int, double>(3)); });
  // any_cast wants the exact type held, so the double isn't converted.
  report("any", [] { std::any_cast<int>(std::any(1.5)); });
  report("array", [] { throw std::bad_array_new_length(); });
  report("weak_ptr", [] { std::shared_ptr<int>{std::weak_ptr<int>()}; });
  report("function", [] { std::function<void()>()(); });
  report("bad_alloc", [] { throw std::bad_alloc(); });

  printf("traps: int %d, unsigned char %d, long long %d, bool %d, double %d\n", std::numeric_limits<int>::traps,
         std::numeric_limits<unsigned char>::traps, std::numeric_limits<long long>::traps,
         std::numeric_limits<bool>::traps, std::numeric_limits<double>::traps);
  printf("limits still: %d %lld %d\n", std::numeric_limits<int>::digits, std::numeric_limits<long long>::max(),
         std::numeric_limits<float>::is_iec559);
  return 0;
}
