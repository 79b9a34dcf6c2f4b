/*
 * Formats and scans text for a simulated process, whose strings and results live behind `Process`
 * and whose arguments come from a `VaList`. For output, `format_text` copies literal characters,
 * parses a directive, fetches its argument and appends what the host prints for an equivalent
 * format. For input, `Scanner` hands pieces of the format to `fscanf` on one shared stream and
 * writes each result into process memory. Quads take their own path both ways, through
 * `strfromf128` and `strtof128`. Arguments must be taken strictly in the format's order, because
 * each `take` moves the list on.
 */
#include "library/format.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>

namespace qx {
namespace {

// The terminator of a format is in none of the sets, so a conversion of 0 falls through to the
// "unknown conversion" faults.
bool is_one_of(char character, std::string_view set) { return set.find(character) != set.npos; }

bool skip(const char*& text, char character) {
  if (*text != character) return false;
  ++text;
  return true;
}

std::string_view take_all(const char*& text, const char* set) {
  std::string_view taken(text, std::strspn(text, set));
  text += taken.size();
  return taken;
}

std::string_view take_digits(const char*& text) { return take_all(text, "0123456789"); }
std::string_view take_length(const char*& text) { return take_all(text, "hljztLq"); }

// An unmarked integer has 4 bytes; every length other than `hh` and `h` counts as 8.
size_t integer_size(std::string_view length) { return length == "hh" ? 1 : length == "h" ? 2 : length.empty() ? 4 : 8; }

// Writes the low bytes of the value, which come first on a little-endian host: 300 under `hh`
// stores 44.
void store_integer(Process& process, Address address, std::string_view length, int64_t value) {
  process.write(address, {reinterpret_cast<char*>(&value), integer_size(length)});
}

struct PrintDirective {
  std::string flags;
  int width = 0;
  int precision = -1;
  std::string length;
  char conversion = 0;

  bool has(char flag) const { return is_one_of(flag, flags); }
};

// Leaves `format` after the directive, or on the terminator if the format ends inside it. A `*`
// takes its argument here, width before precision, and so ahead of the value that `print` takes.
PrintDirective parse_print_directive(const char*& format, VaList& arguments) {
  auto take_number = [&] {
    return skip(format, '*') ? arguments.take<int>() : atoi(std::string(take_digits(format)).c_str());
  };
  PrintDirective directive;
  directive.flags = take_all(format, "-+ #0'");
  directive.width = take_number();
  // A point without digits gives precision 0, as `atoi` of an empty text is 0; without a point the
  // precision stays -1.
  if (skip(format, '.')) directive.precision = take_number();
  directive.length = take_length(format);
  directive.conversion = *format;
  if (*format) ++format;
  return directive;
}

template <class T>
std::string print_on_host(const PrintDirective& directive, const std::string& length, T value) {
  // Width and precision are passed as arguments, so "%05.1f" becomes "%0*.*f" with 5 and 1. The
  // defaults need no special case: printf ignores a width of 0, takes a negative precision as
  // absent and a negative width as the `-` flag.
  std::string format = "%" + directive.flags + "*.*" + length + directive.conversion;
  char* text = nullptr;
  int size = asprintf(&text, format.c_str(), directive.width, directive.precision, value);
  // The text printed so far is not known here; `format_text` catches this and throws it again with
  // that text.
  if (size < 0 && errno == EILSEQ) throw UnprintableText("");
  if (size < 0) throw Fault(std::string("cannot print a %") + directive.conversion + " directive");
  std::unique_ptr<char, void (*)(void*)> owner(text, free);
  // The explicit size keeps a zero byte that %c printed.
  return std::string(text, size);
}

std::string quad_text(int precision, char conversion, Quad value) {
  std::string format = precision < 0 ? "%" : "%." + std::to_string(precision);
  format += conversion;
  // The first call writes nothing and only measures; the second fills the string, its terminator
  // landing on the string's own.
  std::string text(strfromf128(nullptr, 0, format.c_str(), value), '\0');
  strfromf128(text.data(), text.size() + 1, format.c_str(), value);
  return text;
}

// The host's conversion of this type knows a precision, but neither flags nor a width. A %g under '#' keeps its
// trailing zeros, so it becomes the %e or %f that %g chooses, with the precision that it gives that one.
std::string print_quad(const PrintDirective& directive, Quad value) {
  int precision = directive.precision;
  char conversion = directive.conversion;
  // The subtraction gives 0 for finite values only: an infinity or a NaN yields NaN.
  if (directive.has('#') && is_one_of(conversion, "gG") && value - value == 0) {
    const int significant = precision < 0 ? 6 : std::max(precision, 1);
    const std::string scientific = quad_text(significant - 1, 'e', value);
    // The exponent is read after rounding, since rounding can raise it: 999999.7 with 6 digits is
    // 1.00000e+06, so the exponent is 6 and the `e` form is chosen. For 100 it is 2, so `f` with
    // precision 3 gives 100.000.
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    const bool fixed = exponent >= -4 && exponent < significant;
    precision = fixed ? significant - 1 - exponent : significant - 1;
    // The difference is 0 for `g` and the distance to upper case for `G`, so the result keeps the
    // case.
    conversion = (fixed ? 'f' : 'e') + (conversion - 'g');
  }
  std::string text = quad_text(precision, conversion, value);

  // Only "inf" and "nan" contain an n, in either case; a finite number has none, even in
  // hexadecimal.
  bool is_finite = text.find_first_of("nN") == text.npos;
  bool is_hexadecimal = is_one_of(directive.conversion, "aA");
  // The point goes before the exponent, 5e+00 becoming 5.e+00, or at the end if there is none. In
  // hexadecimal an e is a digit, so p marks the exponent.
  if (directive.has('#') && is_finite && text.find('.') == text.npos)
    text.insert(std::min(text.find_first_of(is_hexadecimal ? "pP" : "eE"), text.size()), ".");
  if (text[0] != '-' && (directive.has('+') || directive.has(' '))) text.insert(0, directive.has('+') ? "+" : " ");

  // Point and sign are already in the text, so they count towards the width. The 64-bit type keeps
  // `abs` from overflowing on the smallest int.
  size_t padding = std::max<int64_t>(std::abs(int64_t{directive.width}) - int64_t(text.size()), 0);
  if (directive.has('-') || directive.width < 0) return text.append(padding, ' ');
  if (!directive.has('0') || !is_finite) return text.insert(0, padding, ' ');
  // Zeros go after the sign and the 0x: 2.5 under "%+08.1Lf" is first +2.5, then +00002.5.
  return text.insert(is_one_of(text[0], "+- ") + (is_hexadecimal ? 2 : 0), padding, '0');
}

std::string print_string(Process& process, const PrintDirective& directive, Address address) {
  uint64_t limit = directive.precision < 0 ? UINT64_MAX : directive.precision;
  // The host gets a literal instead of a null address, and the precision still applies: "%.3s"
  // prints "(nu".
  if (!address) return print_on_host(directive, "", "(null)");
  if (directive.length == "l") return print_on_host(directive, "l", process.wide_string(address, limit).c_str());
  return print_on_host(directive, "", std::string(process.string(address, limit)).c_str());
}

std::string print(Process& process, const PrintDirective& directive, VaList& arguments) {
  char conversion = directive.conversion;
  if (is_one_of(conversion, "diouxX")) {
    // All 8-byte lengths, such as `ll`, `j` and `z`, are printed as the host's `long`. The shorter
    // ones keep their `hh` or `h`, so the host does the narrowing.
    if (integer_size(directive.length) == 8) return print_on_host(directive, "l", arguments.take<long>());
    return print_on_host(directive, directive.length, arguments.take<int>());
  }
  if (is_one_of(conversion, "aAeEfFgG")) {
    if (directive.length == "L") return print_quad(directive, arguments.take<Quad>());
    return print_on_host(directive, "", arguments.take<double>());
  }
  switch (conversion) {
    case 'c':
      if (directive.length == "l") return print_on_host(directive, "l", arguments.take<wint_t>());
      return print_on_host(directive, "", arguments.take<int>());
    case 's': return print_string(process, directive, arguments.take<Address>());
    case 'p': return print_on_host(directive, "", arguments.take<void*>());
    case '%': return "%";
    default: throw Fault(std::string("unknown conversion in a format: %") + conversion);
  }
}

class Scanner {
 public:
  Scanner(Process& process, FILE* input, VaList arguments) : process_(process), input_(input), arguments_(arguments) {}

  // A directive that fails ends the scan. EOF is returned only if nothing was assigned and the
  // last match ran into the end of the input; a plain mismatch returns the count, even 0.
  int scan(const char* format) {
    while (*format && scan_directive(format)) continue;
    return ran_out_ && assigned_ == 0 ? EOF : assigned_;
  }

 private:
  using HostText = std::unique_ptr<char, void (*)(void*)>;

  // Whether the host matched all of a format with at most one conversion.
  template <class... Destination>
  bool match(const std::string& format, Destination*... destination) {
    // `fscanf` returns 0 for a literal whether or not it matched, so the appended %n tells: it
    // sets `count` only once everything before it has matched.
    int count = -1;
    ran_out_ = fscanf(input_, (format + "%n").c_str(), destination..., &count) == EOF;
    consumed_ += std::max(count, 0);
    return count >= 0;
  }

  // A suppressed directive takes no argument and is not counted, yet succeeds, so the scan goes
  // on.
  bool assign(std::string_view bytes) {
    if (!suppressed_) {
      process_.write(arguments_.take<Address>(), bytes);
      ++assigned_;
    }
    return true;
  }

  template <class T>
  bool assign_value(T value, size_t size = sizeof(T)) {
    return assign({reinterpret_cast<char*>(&value), size});
  }

  // Integers are read as `long` and cut to `size` on writing, so the host needs no variable of
  // each length.
  template <class T>
  bool scan_number(const std::string& format, size_t size = sizeof(T)) {
    T value{};
    return match(format, &value) && assign_value(value, size);
  }

  // The m modifier makes the host allocate the text, whatever its length. The result includes the
  // terminator, so that `assign` writes it too.
  std::optional<std::string> match_text(const std::string& format) {
    char* text = nullptr;
    bool matched = match(format, &text);
    HostText owner(text, free);
    if (!matched) return std::nullopt;
    return std::string(text, std::strlen(text) + 1);
  }

  // A %c takes exactly its width: the host fills a buffer of that size, which is never terminated. (Asking the host to
  // allocate it would leave a text without an end, which its own checks then read past.)
  std::optional<std::string> match_characters(const std::string& width) {
    std::string text(width.empty() ? 1 : std::stoul(width), '\0');
    int before = consumed_;
    if (!match("%" + width + "c", text.data())) return std::nullopt;
    // Fewer characters than the width may have come before the input ended; the growth of
    // `consumed_` tells how many.
    text.resize(consumed_ - before);
    return text;
  }

  // The host reads the number's text, and no character after it, as it does for a double.
  bool scan_quad(const std::string& width) {
    // Skips white space, which does not count towards the width.
    if (!match(" ")) return false;
    FloatingText text(input_, width.empty() ? SIZE_MAX : std::stoul(width));
    consumed_ += text.size();
    char* end = nullptr;
    Quad value = strtof128(text.c_str(), &end);
    // Replaces what the white space match left here, since the number was read without `fscanf`.
    // Text that begins no number, such as a lone sign, is a mismatch and not the end of the input.
    ran_out_ = text.empty() && std::feof(input_);
    return end != text.c_str() && assign_value(value);
  }

  // The longest text that begins a floating number, within `width` characters; the character after it is put back.
  class FloatingText : public std::string {
   public:
    FloatingText(FILE* input, size_t width) : input_(input), left_(width) {
      next_ = std::getc(input_);
      take("+-");
      if (take_word("inf")) {
        take_word("inity");
      } else if (!take_word("nan")) {
        // A 0 without an x after it stays taken as the first decimal digit.
        const bool hexadecimal = next_ == '0' && take_one() && take("xX");
        take_digits(hexadecimal);
        if (take(".")) take_digits(hexadecimal);
        if (take(hexadecimal ? "pP" : "eE")) {
          take("+-");
          take_digits(false);
        }
      }
      if (next_ != EOF) std::ungetc(next_, input_);
    }

   private:
    bool take_one() {
      if (next_ == EOF) return false;
      push_back(static_cast<char>(next_));
      // Once the width is used up no further character is read, and EOF stands for the end. With
      // width 3, "12.5" gives "12." and the 5 stays in the stream with nothing to put back.
      next_ = --left_ ? std::getc(input_) : EOF;
      return true;
    }
    bool take(const char* set) { return next_ != EOF && std::strchr(set, next_) && take_one(); }
    void take_digits(bool hexadecimal) {
      while (hexadecimal ? std::isxdigit(next_) : std::isdigit(next_)) take_one();
    }
    // Whether all of the word was there; what there was of it stays taken, as on the host.
    bool take_word(const char* word) {
      for (; *word; ++word)
        if (std::tolower(next_) != *word || !take_one()) return false;
      return true;
    }

    FILE* input_;
    size_t left_;
    int next_;  // read but not taken
  };

  // Handles one directive or one literal character and moves `format` past it. False stops the
  // scan, whether through a mismatch, the end of the input or a failed widening.
  bool scan_directive(const char*& format) {
    if (!skip(format, '%')) return match(std::string(1, *format++));
    if (skip(format, '%')) return match("%%");
    suppressed_ = skip(format, '*');
    std::string width(take_digits(format));
    std::string_view length = take_length(format);
    char conversion = *format;
    const char* start = format++;

    if (is_one_of(conversion, "diouxX")) return scan_number<long>("%" + width + "l" + conversion, integer_size(length));
    if (conversion == 'p') return scan_number<void*>("%" + width + "p");
    if (is_one_of(conversion, "aAeEfFgG")) {
      if (length == "L") return scan_quad(width);
      return length == "l" ? scan_number<double>("%" + width + "lf") : scan_number<float>("%" + width + "f");
    }
    if (conversion == 'n') {
      // Stores the characters consumed so far without counting as an assignment.
      if (!suppressed_) store_integer(process_, arguments_.take<Address>(), length, consumed_);
      return true;
    }
    if (conversion == '[') {
      // A `]` right at the start of the set, or after its `^`, is a member and not the end:
      // "%[^]x]" stops at `]` or x.
      skip(format, '^');
      skip(format, ']');
      format += std::strcspn(format, "]");
      if (!skip(format, ']')) throw Fault("a format's %[ has no end");
    }
    if (!is_one_of(conversion, "cs[") || !(length.empty() || length == "l"))
      throw Fault("unknown conversion in a format: %" + std::string(length) + conversion);
    // For `[` the range from `start` is the whole set, so "%5[a-z]" goes to the host as
    // "%5m[a-z]".
    auto text =
        conversion == 'c' ? match_characters(width) : match_text("%" + width + "m" + std::string(start, format));
    if (length.empty()) return text && assign(*text);
    std::optional<std::string> wide = text ? widen(*text) : std::nullopt;
    return wide && assign(*wide);
  }

  // The bytes of QX's wide characters for those of the text, its terminator included. The C locale's characters are
  // one byte each, so the narrow match is the wide one; a byte that is no character there stops the scan, as on the
  // host.
  static std::optional<std::string> widen(const std::string& text) {
    std::string wide;
    for (char byte : text) {
      // Without the cast a byte above 127 could arrive as a negative number, and 0xff as EOF.
      wint_t character = btowc(static_cast<unsigned char>(byte));
      if (character == WEOF) {
        errno = EILSEQ;
        return std::nullopt;
      }
      auto qx_character = static_cast<uint32_t>(character);
      wide.append(reinterpret_cast<const char*>(&qx_character), sizeof qx_character);
    }
    return wide;
  }

  Process& process_;
  FILE* input_;
  VaList arguments_;
  // Characters matched since the scan began, over all directives.
  int consumed_ = 0;
  int assigned_ = 0;
  bool suppressed_ = false;
  // Describes the latest match only.
  bool ran_out_ = false;
};

}  // namespace

std::string format_text(Process& process, const char* format, VaList arguments) {
  std::string text;
  while (*format) {
    if (!skip(format, '%')) {
      text += *format++;
      continue;
    }
    PrintDirective directive = parse_print_directive(format, arguments);
    // Handled here and not in `print`, because it needs the length of all the text so far.
    if (directive.conversion == 'n')
      store_integer(process, arguments.take<Address>(), directive.length, text.size());
    else
      try {
        // If `print` throws, nothing has been appended, so `text` is exactly what came before the
        // directive.
        text += print(process, directive, arguments);
      } catch (const UnprintableText&) {
        throw UnprintableText(text);
      }
  }
  return text;
}

int scan_text(Process& process, FILE* input, const char* format, VaList arguments) {
  return Scanner(process, input, arguments).scan(format);
}

}  // namespace qx
