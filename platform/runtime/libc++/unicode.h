// Conversions between the forms of Unicode text, in the manner of codecvt's in, out and length: outside, UTF-8 or
// UTF-16 bytes of either order; inside, one unit for each character (UCS-4, or UCS-2, which holds only the first
// plane) or UTF-16 units. They stop at the first unit that is not a character that the conversion allows (error) or
// that the end of the input or output cuts short (partial).
#pragma once

#include <string.h>

#include <locale>

namespace qx_unicode {

using result = std::codecvt_base::result;

enum class Outside { utf8, utf16_big, utf16_little };
enum class Inside { ucs4, ucs2, utf16 };

struct Conversion {
  Outside outside;
  Inside inside;
  char32_t largest;      // the largest character that converts
  bool consumes_header;  // a byte-order mark at the start of the input is skipped, and for UTF-16 says the order
  bool writes_header;    // the output starts with a byte-order mark
};

constexpr char32_t kLargest = 0x10FFFF;
constexpr char32_t kByteOrderMark = 0xFEFF;

constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether the header of a conversion has been dealt with is kept in its state, whose first byte is otherwise unused
// by these conversions, and where UTF-16 input found its byte order.
enum : unsigned char { kHeaderDone = 1, kFoundLittle = 2, kFoundBig = 4 };
inline unsigned char& flags_of(std::mbstate_t& state) { return *reinterpret_cast<unsigned char*>(&state); }

// Only a conversion that consumes a header has written the state: any other reads none of it, as a state that a caller
// left uninitialised or passed on from another conversion must not turn UTF-8 input into UTF-16.
inline Outside input_order(const Conversion& conversion, std::mbstate_t& state) {
  if (!conversion.consumes_header) return conversion.outside;
  unsigned char flags = flags_of(state);
  if (flags & kFoundLittle) return Outside::utf16_little;
  if (flags & kFoundBig) return Outside::utf16_big;
  return conversion.outside;
}

inline char32_t unit16(const char* bytes, Outside order) {
  auto byte = [bytes](int i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  return order == Outside::utf16_little ? byte(0) | byte(1) << 8 : byte(0) << 8 | byte(1);
}

// The character that starts at `from`, or why there is none; `size` is how many bytes it takes.
inline result read_outside(Outside form, const char* from, const char* end, char32_t largest, char32_t& c, int& size) {
  if (form != Outside::utf8) {
    if (end - from < 2) return result::partial;
    c = unit16(from, form);
    size = 2;
    if (is_high_surrogate(c)) {
      if (end - from < 4) return result::partial;
      char32_t low = unit16(from + 2, form);
      if (!is_low_surrogate(low)) return result::error;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      size = 4;
    } else if (is_low_surrogate(c)) {
      return result::error;
    }
    return c > largest ? result::error : result::ok;
  }
  unsigned char lead = static_cast<unsigned char>(*from);
  if (lead < 0x80) {
    c = lead;
    size = 1;
    return c > largest ? result::error : result::ok;
  }
  if (lead < 0xC2 || lead > 0xF4) return result::error;
  size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  c = lead & (0x3F >> (size - 1));
  for (int i = 1; i < size; ++i) {
    if (from + i == end) return result::partial;
    unsigned char byte = static_cast<unsigned char>(from[i]);
    if ((byte & 0xC0) != 0x80) return result::error;
    c = c << 6 | (byte & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[size] || is_surrogate(c) || c > largest) return result::error;
  return result::ok;
}

// Writes a character; false if there is no room for it.
inline bool write_outside(Outside form, char32_t c, char*& to, char* end) {
  if (form != Outside::utf8) {
    char32_t units[2] = {c, 0};
    int count = 1;
    if (c >= 0x10000) {
      units[0] = 0xD800 + ((c - 0x10000) >> 10);
      units[1] = 0xDC00 + ((c - 0x10000) & 0x3FF);
      count = 2;
    }
    if (end - to < 2 * count) return false;
    for (int i = 0; i < count; ++i) {
      char high = static_cast<char>(units[i] >> 8), low = static_cast<char>(units[i] & 0xFF);
      *to++ = form == Outside::utf16_little ? low : high;
      *to++ = form == Outside::utf16_little ? high : low;
    }
    return true;
  }
  int size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  if (end - to < size) return false;
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = size - 1; i > 0; --i) to[i] = static_cast<char>(0x80 | ((c >> (6 * (size - 1 - i))) & 0x3F));
  to[0] = static_cast<char>(size == 1 ? c : kLead[size] | (c >> (6 * (size - 1))));
  to += size;
  return true;
}

constexpr int units_of(Inside form, char32_t c) { return form == Inside::utf16 && c >= 0x10000 ? 2 : 1; }

constexpr char32_t largest_inside(Inside form, char32_t largest) {
  return form == Inside::ucs2 && largest > 0xFFFF ? 0xFFFF : largest;
}

template <class Unit>
result out(const Conversion& conversion, std::mbstate_t& state, const Unit* from, const Unit* from_end,
           const Unit*& from_next, char* to, char* to_end, char*& to_next) {
  result outcome = result::ok;
  char32_t largest = largest_inside(conversion.inside, conversion.largest);
  if (conversion.writes_header && !(flags_of(state) & kHeaderDone)) {
    if (!write_outside(conversion.outside, kByteOrderMark, to, to_end)) outcome = result::partial;
    flags_of(state) |= kHeaderDone;
  }
  for (; outcome == result::ok && from != from_end; ++from) {
    char32_t c = static_cast<char32_t>(*from);
    int taken = 1;
    if (conversion.inside == Inside::utf16 && is_high_surrogate(c)) {
      if (from + 1 == from_end) {
        outcome = result::partial;
        break;
      }
      char32_t low = static_cast<char32_t>(from[1]);
      if (!is_low_surrogate(low)) {
        outcome = result::error;
        break;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      taken = 2;
    }
    if (is_surrogate(c) || c > largest) {
      outcome = result::error;
      break;
    }
    if (!write_outside(conversion.outside, c, to, to_end)) {
      outcome = result::partial;
      break;
    }
    from += taken - 1;
  }
  from_next = from;
  to_next = to;
  return outcome;
}

// Skips a byte-order mark at the start of the input, which for UTF-16 also says the order of what follows.
inline void consume_header(const Conversion& conversion, std::mbstate_t& state, const char*& from, const char* end) {
  if (!conversion.consumes_header || (flags_of(state) & kHeaderDone)) return;
  if (conversion.outside == Outside::utf8) {
    if (end - from >= 3 && !memcmp(from, "\xEF\xBB\xBF", 3)) from += 3;
  } else if (end - from >= 2) {
    if (unit16(from, Outside::utf16_big) == kByteOrderMark) {
      flags_of(state) |= kFoundBig;
      from += 2;
    } else if (unit16(from, Outside::utf16_little) == kByteOrderMark) {
      flags_of(state) |= kFoundLittle;
      from += 2;
    }
  }
  flags_of(state) |= kHeaderDone;
}

template <class Unit>
result in(const Conversion& conversion, std::mbstate_t& state, const char* from, const char* from_end,
          const char*& from_next, Unit* to, Unit* to_end, Unit*& to_next) {
  consume_header(conversion, state, from, from_end);
  Outside form = input_order(conversion, state);
  char32_t largest = largest_inside(conversion.inside, conversion.largest);
  result outcome = result::ok;
  while (from != from_end) {
    char32_t c;
    int size;
    outcome = read_outside(form, from, from_end, largest, c, size);
    if (outcome != result::ok) break;
    if (to_end - to < units_of(conversion.inside, c)) {
      outcome = result::partial;
      break;
    }
    if (units_of(conversion.inside, c) == 2) {
      *to++ = static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
      *to++ = static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *to++ = static_cast<Unit>(c);
    }
    from += size;
  }
  from_next = from;
  to_next = to;
  return outcome;
}

// How many bytes from `from` make at most `most` units.
inline int length(const Conversion& conversion, std::mbstate_t& state, const char* from, const char* end, size_t most) {
  const char* start = from;
  consume_header(conversion, state, from, end);
  Outside form = input_order(conversion, state);
  char32_t largest = largest_inside(conversion.inside, conversion.largest);
  for (size_t units = 0; from != end;) {
    char32_t c;
    int size;
    if (read_outside(form, from, end, largest, c, size) != result::ok) break;
    if (units + units_of(conversion.inside, c) > most) break;
    units += units_of(conversion.inside, c);
    from += size;
  }
  return static_cast<int>(from - start);
}

// The most bytes that one unit can need, the header included.
inline int max_length(const Conversion& conversion) {
  bool one_plane = conversion.inside == Inside::ucs2;
  if (conversion.outside == Outside::utf8) return (one_plane ? 3 : 4) + (conversion.consumes_header ? 3 : 0);
  return (one_plane ? 2 : 4) + (conversion.consumes_header ? 2 : 0);
}

}  // namespace qx_unicode
