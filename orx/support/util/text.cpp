/*
 * Turns values into text for two destinations: strings that grow as needed, and character buffers
 * bounded by an end pointer, where text that does not fit is dropped. The growing side leaves
 * formats to vsnprintf, while append_decimal converts by itself. buf_printf reads its format on
 * its own: flags, width and precision gather in a conversion, helpers turn the magnitude into
 * digits without a sign, and bounded_writer sets the prefix and the padding around them. The
 * numeric buf_append functions build a string with format_text, then copy what fits and return the
 * new position for the next append.
 */
#include "util/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <limits>

// Formats on the stack first, and a second time straight into the string only when that was too
// small: 255 characters still fit, 256 do not, as the length leaves out the terminating zero.
void append_format_list(std::string& text, const char* format, va_list arguments) {
  va_list again;
  // The first vsnprintf uses up `arguments`, so the second pass needs a copy taken before it.
  va_copy(again, arguments);
  char small[256];
  int length = vsnprintf(small, sizeof small, format, arguments);
  if (length >= int(sizeof small)) {
    size_t start = text.size();
    text.resize(start + length);
    // The extra byte is for the terminating zero, which lands on the string's own terminator.
    vsnprintf(&text[start], length + 1, format, again);
  } else if (length > 0) {
    // A length of 0, or a negative one by which vsnprintf reports an error, leaves the text as it
    // was.
    text.append(small, length);
  }
  va_end(again);
}

// A macro, since va_start must stand in the function that has the ellipsis; `format` has to be its
// last named parameter.
#define APPEND_OWN_ARGUMENTS(text, format)     \
  va_list arguments;                           \
  va_start(arguments, format);                 \
  append_format_list(text, format, arguments); \
  va_end(arguments)

void append_decimal(std::string& text, int64_t number) {
  // Most numbers of the output are register numbers, small offsets and the bytes of data: one or two digits go on one
  // at a time, which costs a fraction of a copy through append.
  constexpr int BASE = 10;
  // 42 gives '4' and '2', 7 gives only '7'; negative numbers take the general way below.
  if (number >= 0 && number < BASE * BASE) {
    if (number >= BASE) text += char('0' + number / BASE);
    text += char('0' + number % BASE);
    return;
  }
  // digits10 is 18, but the largest magnitudes have 19 digits: 18 + 2 = 20 characters just hold
  // -9223372036854775808. to_chars adds no zero, so none is counted.
  char digits[std::numeric_limits<int64_t>::digits10 + 2];  // and a sign
  text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}

std::string format_text(const char* format, ...) {
  std::string text;
  APPEND_OWN_ARGUMENTS(text, format);
  return text;
}

void append_format(std::string& text, const char* format, ...) { APPEND_OWN_ARGUMENTS(text, format); }

namespace {

// One conversion of buf_printf, as its flags, width and precision ask.
struct conversion {
  bool left = false, plus = false, blank = false, alternative = false, zeros = false;
  int width = 0;
  // A negative precision that comes from "*" counts as none too, because the conversions test for
  // less than 0.
  int precision = -1;  // none given
  bool wide = false;   // "l": the integer conversions take 64 bits
};

// The floating conversions take their digits from ecvt and fcvt, and these never show more than 18 significant
// digits, nor more than 60 after the point: the digits past that print as 0.
constexpr int MOST_SIGNIFICANT_DIGITS = 18;
constexpr int MOST_FRACTION_DIGITS = 60;

// Zeros before the first other digit do not count. Later digits are overwritten rather than cut,
// so the position of the point still holds: "12345678901234567890" becomes "12345678901234567800".
std::string significant_only(const char* digits) {
  std::string kept = digits;
  int significant = 0;
  for (char& digit : kept)
    if ((significant > 0 || digit != '0') && ++significant > MOST_SIGNIFICANT_DIGITS) digit = '0';
  return kept;
}

// d.ddde+dd with `precision` digits after the point.
std::string exponent_form(double value, int precision, bool alternative, char letter) {
  int point, negative;
  const int asked = std::min(precision + 1, MOST_SIGNIFICANT_DIGITS);
  // ecvt returns a static buffer that its next call may overwrite, hence the copy. For 1234.5 with
  // precision 2 it gives "123" and point 4, which becomes "1.23e+03".
  std::string digits = ecvt(value, asked, &point, &negative);
  digits.resize(precision + 1, '0');
  std::string text(1, digits[0]);
  if (precision > 0 || alternative) text += '.';
  text += digits.substr(1);
  const int exponent = value == 0 ? 0 : point - 1;
  // The longest tail, such as "e-308", takes five characters and the zero.
  char tail[8];
  snprintf(tail, sizeof tail, "%c%c%02d", letter, exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + tail;
}

// ddd.ddd with `precision` digits after the point.
std::string fixed_form(double value, int precision, bool alternative) {
  int point, negative;
  std::string digits = significant_only(fcvt(value, std::min(precision, MOST_FRACTION_DIGITS), &point, &negative));
  // For 0.05 with precision 3, fcvt gives "50" and point -1: two zeros in front make "0050", the
  // point moves to 1, and the result is "0.050".
  if (point <= 0) {
    digits.insert(0, std::string(1 - point, '0'));
    point = 1;
  }
  // Fills the places that fcvt was not asked for. It also guarantees at least `point` digits,
  // without which the substr calls below could throw.
  digits.resize(std::max<size_t>(digits.size(), point + precision), '0');
  std::string text = digits.substr(0, point);
  if (precision > 0 || alternative) text += '.';
  return text + digits.substr(point, precision);
}

// The shorter of the two forms, without the zeros at its end unless "#" keeps them.
std::string general_form(double value, int precision, bool alternative, char letter) {
  // Here the precision counts significant digits, and there is at least one.
  if (precision == 0) precision = 1;
  int point, negative;
  // Called only for the exponent after rounding. 99.9 with precision 2 rounds to 100, so the
  // exponent is 2 and the result "1e+02"; the unrounded exponent 1 would choose the other form.
  ecvt(value, std::min(precision, MOST_SIGNIFICANT_DIGITS), &point, &negative);
  const int exponent = value == 0 ? 0 : point - 1;
  std::string text, tail;
  if (exponent < -4 || exponent >= precision) {
    text = exponent_form(value, precision - 1, alternative, letter);
    // The exponent is set aside so that only the fraction loses zeros: "1.50e+10" becomes
    // "1.5e+10", with its last 0 kept.
    tail = text.substr(text.find(letter));
    text.resize(text.size() - tail.size());
  } else {
    // 1234.5 with precision 6 has exponent 3, which leaves 6 - 1 - 3 = 2 places: "1234.50", then
    // "1234.5".
    text = fixed_form(value, precision - 1 - exponent, alternative);
  }
  // Without a point the zeros at the end belong to the integer: 100 must not become 1.
  if (!alternative && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text + tail;
}

// Gives the magnitude only. The caller passes the sign as a prefix, so that padding zeros can go
// between the sign and the digits.
std::string floating(double value, char kind, const conversion& how) {
  const bool upper = kind == 'E' || kind == 'G';
  if (std::isinf(value)) return upper ? "INF" : "inf";
  if (std::isnan(value)) return upper ? "NAN" : "nan";
  const int precision = how.precision < 0 ? 6 : how.precision;
  value = std::fabs(value);
  switch (kind) {
    case 'e':
    case 'E': return exponent_form(value, precision, how.alternative, kind);
    case 'f': return fixed_form(value, precision, how.alternative);
    default: return general_form(value, precision, how.alternative, upper ? 'E' : 'e');
  }
}

std::string unsigned_digits(uint64_t value, int base, bool upper, int precision) {
  const char* digit = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (; value != 0; value /= base) text.insert(text.begin(), digit[value % base]);
  // The loop leaves nothing for the value 0; the least of one digit makes it "0", while an
  // explicit precision of 0 leaves it empty. With precision 4, 255 in base 16 is "00ff".
  const size_t least = precision < 0 ? 1 : precision;
  if (text.size() < least) text.insert(0, least - text.size(), '0');
  return text;
}

class bounded_writer {
 public:
  bounded_writer(char* position, char* end) : position_(position), end_(end) {}

  void put(char character) {
    if (position_ != end_) *position_++ = character;
  }
  void put(const std::string& text) {
    for (char character : text) put(character);
  }
  // The prefix (a sign, "0x"), then the digits, within the width.
  void put_field(const std::string& prefix, const std::string& digits, const conversion& how, bool numeric) {
    // With width 8, prefix "-" and digits "42" the fill is 5: "     -42" with blanks, "-0000042"
    // with zeros. A field wider than its width is not cut.
    const int fill = std::max<int>(how.width - int(prefix.size() + digits.size()), 0);
    if (!how.left && !(numeric && how.zeros)) put(std::string(fill, ' '));
    put(prefix);
    if (numeric && how.zeros) put(std::string(fill, '0'));
    put(digits);
    if (how.left && !(numeric && how.zeros)) put(std::string(fill, ' '));
  }
  char* finish() {
    if (position_ != end_) *position_ = '\0';
    return position_;
  }

 private:
  char* position_;
  char* end_;
};

// Both parameters are references: the caller goes on after the number in the format and after the
// "*" argument in the list. Without digits the result is 0, so "%.f" asks for precision 0.
int read_number(const char*& at, va_list& arguments) {
  if (*at == '*') {
    ++at;
    return va_arg(arguments, int);
  }
  int number = 0;
  for (; *at >= '0' && *at <= '9'; ++at) number = 10 * number + (*at - '0');
  return number;
}

}  // namespace

char* buf_printf(char* position, char* end, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  bounded_writer out(position, end);
  for (const char* at = format; *at; ++at) {
    if (*at != '%') {
      out.put(*at);
      continue;
    }
    conversion how;
    // Zeros are taken as flags here, before the width is read: "%08d" is the flag "0" and width 8.
    for (++at;; ++at) {
      if (*at == '-') how.left = true;
      else if (*at == '+') how.plus = true;
      else if (*at == ' ') how.blank = true;
      else if (*at == '#') how.alternative = true;
      else if (*at == '0') how.zeros = how.zeros || !how.left;
      else break;
    }
    how.width = read_number(at, arguments);
    if (how.width < 0) how.left = true, how.width = -how.width;  // from "*"
    if (*at == '.') {
      ++at;
      how.precision = read_number(at, arguments);
    }
    for (; *at == 'l' || *at == 'h'; ++at) how.wide |= *at == 'l';
    // Leaving the loop here keeps its ++at from stepping past the zero that ends the format.
    if (!*at) break;  // a lone "%" at the end

    const char kind = *at;
    const std::string sign_of_positive = how.plus ? "+" : how.blank ? " " : "";
    switch (kind) {
      case 'd': {
        const int64_t value = how.wide ? va_arg(arguments, int64_t) : va_arg(arguments, int32_t);
        // The negation is done unsigned because the smallest int64_t has no positive counterpart;
        // it gives 2^63 as it should.
        const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
        out.put_field(value < 0 ? "-" : sign_of_positive, unsigned_digits(magnitude, 10, false, how.precision), how,
                      true);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t value = how.wide ? va_arg(arguments, uint64_t) : va_arg(arguments, uint32_t);
        const int base = kind == 'u' ? 10 : kind == 'o' ? 8 : 16;
        std::string digits = unsigned_digits(value, base, kind == 'X', how.precision);
        std::string prefix;
        if (how.alternative && value != 0) {
          // The precision may have put a zero in front already: 8 is "010" for "%#o", but stays
          // "0010" for "%#.4o".
          if (kind == 'o' && digits[0] != '0') digits.insert(0, 1, '0');
          if (kind == 'x' || kind == 'X') prefix = kind == 'x' ? "0x" : "0X";
        }
        out.put_field(prefix, digits, how, true);
        break;
      }
      case 'c': out.put_field("", std::string(1, char(va_arg(arguments, int))), how, false); break;
      case 's': {
        const char* text = va_arg(arguments, const char*);
        // With a precision the text need not be terminated, as strnlen looks no further than that.
        const size_t length = how.precision < 0 ? strlen(text) : strnlen(text, how.precision);
        out.put_field("", std::string(text, length), how, false);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        const double value = va_arg(arguments, double);
        // signbit also finds the sign of -0.0, which a comparison with 0 would miss. Infinities
        // and NaNs are not numeric for put_field, so they are padded with blanks even under "0".
        out.put_field(std::signbit(value) && !std::isnan(value) ? "-" : sign_of_positive, floating(value, kind, how),
                      how, std::isfinite(value));
        break;
      }
      default: out.put(kind);  // "%%", and any other character as itself
    }
  }
  va_end(arguments);
  return out.finish();
}

// `position` must not lie past `end`. Once they are equal nothing is written, so the later appends
// of a chain leave a full buffer alone.
char* buf_append_string(char* position, char* end, const char* text) {
  while (*text && position != end) *position++ = *text++;
  if (position != end) *position = '\0';
  return position;
}

// The character as a text of its own: a zero character only terminates.
char* buf_append_char(char* position, char* end, char character) {
  static char text[2];
  text[0] = character;
  return buf_append_string(position, end, text);
}

// The numbers take the C library's conventions for their format.
char* buf_append_int(char* position, char* end, int32_t number) {
  return buf_append_string(position, end, format_text("%d", number).c_str());
}
char* buf_append_long(char* position, char* end, int64_t number) {
  return buf_append_string(position, end, format_text("%ld", number).c_str());
}
char* buf_append_unsigned(char* position, char* end, uint32_t number) {
  return buf_append_string(position, end, format_text("%u", number).c_str());
}
char* buf_append_float(char* position, char* end, float number) { return buf_append_double(position, end, number); }
char* buf_append_double(char* position, char* end, double number) {
  return buf_append_string(position, end, format_text("%g", number).c_str());
}
char* buf_append_bool(char* position, char* end, bool truth) {
  return buf_append_char(position, end, truth ? 'T' : 'F');
}

std::string json_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    c < ' ' ? append_format(quoted, "\\u%04x", c) : quoted.push_back(c);
  }
  return quoted + '"';
}
