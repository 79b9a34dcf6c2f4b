// The error categories of <system_error>, a category of the program's own beside them, and std::system_error with
// its texts, which are strerror's.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_set>

// A category that says what the program's own numbers mean, and which of them are the generic ones.
class ParserCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "parser"; }
  // Only 1 has a text of its own; 2 gets the fallback, although it maps to a generic condition
  // below.
  std::string message(int value) const override { return value == 1 ? "unexpected token" : "unknown parser error"; }
  // This mapping is what lets a parser code equal a std::errc: comparing a code with a condition
  // asks the code's category, whose default equivalence goes through here. Value 2 becomes generic
  // invalid_argument, while others stay parser conditions and match no errc.
  std::error_condition default_error_condition(int value) const noexcept override {
    if (value == 2) return std::errc::invalid_argument;
    return std::error_condition(value, *this);
  }
};
// Categories are compared by address and codes keep only a pointer to theirs, so all parser codes
// must share this one object, and it must outlive them.
const ParserCategory parser_category;

// A std::errc can be passed directly, as it converts to a condition of the generic category.
void print_condition(const char* label, const std::error_condition& condition) {
  printf("%s: %s %d [%s]\n", label, condition.category().name(), condition.value(), condition.message().c_str());
}

void categories() {
  // These are references because a category cannot be copied and its address is its identity.
  const std::error_category &generic = std::generic_category(), &system = std::system_category();
  // The order of two categories follows their addresses and may go either way, so the last value
  // only checks that exactly one direction holds.
  printf("%s %s, equal %d, the same each time %d %d, ordered %d\n", generic.name(), system.name(), generic == system,
         &generic == &std::generic_category(), &system == &std::system_category(),
         (generic < system) != (system < generic));
  // Besides real errno values, the list has zero, a negative number and large ones, to show the
  // text and the condition that each category gives to numbers without a name.
  for (int value : {0, EPERM, ENOENT, EDOM, ERANGE, EILSEQ, ENOTRECOVERABLE, 134, 4095, 4096, -1, 100000}) {
    printf("%d [%s] [%s]\n", value, generic.message(value).c_str(), system.message(value).c_str());
    print_condition("  system's condition", system.default_error_condition(value));
    print_condition("  generic's condition", generic.default_error_condition(value));
  }
}

void codes_and_conditions() {
  std::error_code missing(ENOENT, std::system_category());
  printf("code %s %d %d [%s]\n", missing.category().name(), missing.value(), bool(missing), missing.message().c_str());
  // The two equivalent calls ask from opposite sides. The system category maps ENOENT to its
  // generic condition and finds a match; the generic category is given a system code, sees another
  // category than itself, and answers 0 although the number is the same.
  printf("== errc %d, == generic condition %d, equivalent %d, generic equivalent %d, != errc::io_error %d\n",
         missing == std::errc::no_such_file_or_directory,
         missing == std::error_condition(ENOENT, std::generic_category()),
         std::system_category().equivalent(ENOENT, std::errc::no_such_file_or_directory),
         std::generic_category().equivalent(missing, ENOENT), missing != std::errc::io_error);
  std::error_code made = std::make_error_code(std::errc::invalid_argument);
  printf("made %s %d [%s]\n", made.category().name(), made.value(), made.message().c_str());
  print_condition("errc::file_exists", std::errc::file_exists);
  // A default code is 0 in the system category, and 0 converts to false in any category; clear()
  // below returns to this same state.
  std::error_code none;
  printf("none %d %s [%s]\n", bool(none), none.category().name(), none.message().c_str());
  missing.clear();
  printf("cleared %d %s\n", missing.value(), missing.category().name());
  missing.assign(EACCES, std::generic_category());
  printf("assigned [%s] %s\n", missing.message().c_str(), missing.default_error_condition().category().name());

  std::error_code own(1, parser_category), generic_own(2, parser_category);
  printf("own [%s] %s, == errc::invalid_argument %d %d\n", own.message().c_str(), own.category().name(),
         own == std::errc::invalid_argument, generic_own == std::errc::invalid_argument);
  // Equality takes both value and category: own occurs twice and counts once, while the generic 1
  // differs from it by category alone, so 3 codes remain.
  std::unordered_set<std::error_code> seen{own, generic_own, std::error_code(1, std::generic_category()), own};
  printf("distinct codes %zu\n", seen.size());
}

// Takes a callable instead of an exception, so that the object is made and thrown inside the try.
// The handler catches the base class and casts down, which relies on make returning a
// std::system_error; with another std::runtime_error, thrown would be null.
template <class Make>
void report(const char* label, Make make) {
  try {
    throw make();
  } catch (const std::runtime_error& error) {
    const auto* thrown = dynamic_cast<const std::system_error*>(&error);
    printf("%s: [%s] %s %d\n", label, error.what(), thrown->code().category().name(), thrown->code().value());
    // The copy must carry the same text as the original; a line appears only when it does not.
    std::system_error copy = *thrown;
    if (std::strcmp(copy.what(), error.what()) != 0) printf("  the copy says [%s]\n", copy.what());
  }
}

void system_errors() {
  std::error_code missing(ENOENT, std::system_category());
  report("code, text", [&] { return std::system_error(missing, "opening"); });
  report("code, string", [&] { return std::system_error(missing, std::string("reading ") + "config"); });
  report("code, empty", [&] { return std::system_error(missing, std::string()); });
  report("code", [&] { return std::system_error(missing); });
  report("number, text", [] { return std::system_error(EACCES, std::generic_category(), "x"); });
  report("number, string", [] { return std::system_error(EACCES, std::generic_category(), std::string("y")); });
  report("number", [] { return std::system_error(EACCES, std::generic_category()); });
  // A code of 0 means no error, yet it can be thrown like any other.
  report("no error", [] { return std::system_error(std::error_code(), "nothing"); });
  report("own", [] { return std::system_error(1, parser_category, "line 3"); });
  report("beyond", [] { return std::system_error(5000, std::system_category(), "far"); });

  errno = 0;
  if (!std::fopen("no-such-folder/no-such-file", "r")) {
    // errno is read only when report calls the lambda, so nothing that may change it can come
    // between the failed fopen and this call.
    report("fopen", [] { return std::system_error(errno, std::generic_category(), "no-such-file"); });
  }
}

int main() {
  categories();
  codes_and_conditions();
  system_errors();
  return 0;
}
