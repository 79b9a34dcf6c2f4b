// Exceptions that hold others, in a std::nested_exception or a std::exception_ptr of their own, ended while the one
// that they hold is empty or still kept elsewhere: the destructor that the end of a handler calls then ends a
// std::exception_ptr itself, which lets nothing go.
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <stdexcept>

struct Caused : std::runtime_error {
  std::exception_ptr cause;
  Caused(const char* what, std::exception_ptr cause) : std::runtime_error(what), cause(cause) {}
};

static std::exception_ptr kept;

static void throw_caused(bool keep) {
  try {
    throw std::out_of_range("cause");
  } catch (...) {
    if (keep) kept = std::current_exception();
    throw Caused(keep ? "kept" : "alone", std::current_exception());
  }
}

int main() {
  // Made outside any handler, it holds nothing.
  try {
    throw std::nested_exception();
  } catch (const std::nested_exception& e) {
    printf("empty %d\n", int(e.nested_ptr() == nullptr));
  }
  for (bool keep : {false, true}) {
    try {
      throw_caused(keep);
    } catch (const Caused& e) {
      try {
        std::rethrow_exception(e.cause);
      } catch (const std::out_of_range& cause) {
        printf("%s by %s\n", e.what(), cause.what());
      }
    }
  }
  try {
    std::rethrow_exception(kept);
  } catch (const std::exception& e) {
    printf("still %s\n", e.what());
  }
  kept = nullptr;
  // A nested exception whose inner one a std::exception_ptr keeps too.
  try {
    try {
      throw std::logic_error("inner");
    } catch (...) {
      kept = std::current_exception();
      std::throw_with_nested(std::runtime_error("outer"));
    }
  } catch (const std::exception& e) {
    printf("%s\n", e.what());
  }
  try {
    std::rethrow_exception(kept);
  } catch (const std::logic_error& e) {
    printf("still %s\n", e.what());
  }
  return 0;
}
