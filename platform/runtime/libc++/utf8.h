// Conversions between UTF-8 and UTF-16 or UTF-32, in the manner of codecvt's in, out and length: they stop at the
// first unit that is not a character (error) or that is cut short by the end of the input (partial).
#pragma once

#include <locale>

namespace qx_utf8 {

using result = std::codecvt_base::result;

// Says what the UTF-16 or UTF-32 side holds. Only utf16 joins surrogates into pairs; with utf32
// each unit is a whole character and a surrogate is an error.
enum class Form { utf16, utf32 };

constexpr char32_t kLargest = 0x10FFFF;

constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that starts at `from`, or why there is none. `size` is how many bytes it takes.
inline result read_utf8(const char* from, const char* end, char32_t largest, char32_t& character, int& size) {
  // The first byte is read unchecked, so callers must pass a non-empty range.
  unsigned char lead = static_cast<unsigned char>(*from);
  if (lead < 0x80) {
    character = lead;
    size = 1;
    return result::ok;
  }
  // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
  // leads above 0xF4 pass 0x10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return result::error;
  size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Keeps the lead's payload: five, four or three bits for sizes 2, 3 and 4. E2 82 AC starts as
  // 0x2, becomes 0x82, then 0x20AC.
  character = lead & (0x3F >> (size - 1));
  for (int i = 1; i < size; ++i) {
    if (from + i == end) return result::partial;
    unsigned char byte = static_cast<unsigned char>(from[i]);
    if (!is_continuation(byte)) return result::error;
    character = character << 6 | (byte & 0x3F);
  }
  // Indexed by size, this rejects overlong forms: E0 80 80 decodes to 0, below the 0x800 that
  // three bytes must reach.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < kSmallest[size] || is_surrogate(character) || character > largest) return result::error;
  return result::ok;
}

inline int utf8_size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

inline void write_utf8(char32_t c, char* to, int size) {
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Fills from the last byte back, shifting c, so that only the lead's bits remain: 0x20AC gives
  // AC, 82, then 2 for the lead E2. The caller has already checked that there is room.
  for (int i = size - 1; i > 0; --i, c >>= 6) to[i] = static_cast<char>(0x80 | (c & 0x3F));
  to[0] = static_cast<char>(size == 1 ? c : kLead[size] | c);
}

template <Form form>
constexpr int units_of(char32_t c) {
  return form == Form::utf16 && c >= 0x10000 ? 2 : 1;
}

template <Form form, class Unit>
result encode(const Unit* from, const Unit* from_end, const Unit*& from_next, char* to, char* to_end, char*& to_next,
              char32_t largest) {
  result outcome = result::ok;
  for (; from != from_end; ++from) {
    char32_t c = static_cast<char32_t>(*from);
    int taken = 1;
    if (form == Form::utf16 && c >= 0xD800 && c <= 0xDBFF) {
      // The lone high surrogate stays unconsumed, so the caller can pass it again together with
      // its other half.
      if (from + 1 == from_end) {
        outcome = result::partial;
        break;
      }
      char32_t low = static_cast<char32_t>(from[1]);
      if (low < 0xDC00 || low > 0xDFFF) {
        outcome = result::error;
        break;
      }
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      taken = 2;
    }
    if (is_surrogate(c) || c > largest) {
      outcome = result::error;
      break;
    }
    int size = utf8_size(c);
    if (to_end - to < size) {
      outcome = result::partial;
      break;
    }
    write_utf8(c, to, size);
    to += size;
    // The loop's own step takes the other unit.
    from += taken - 1;
  }
  from_next = from;
  to_next = to;
  return outcome;
}

template <Form form, class Unit>
result decode(const char* from, const char* from_end, const char*& from_next, Unit* to, Unit* to_end, Unit*& to_next,
              char32_t largest) {
  result outcome = result::ok;
  while (from != from_end) {
    char32_t c;
    int size;
    outcome = read_utf8(from, from_end, largest, c, size);
    if (outcome != result::ok) break;
    // Checked before either unit is written, so a surrogate pair is never split across two output
    // buffers.
    if (to_end - to < units_of<form>(c)) {
      outcome = result::partial;
      break;
    }
    if (units_of<form>(c) == 2) {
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
template <Form form>
int length(const char* from, const char* end, size_t most, char32_t largest) {
  const char* start = from;
  for (size_t units = 0; from != end;) {
    char32_t c;
    int size;
    // A pair that would pass the limit is left out whole: with `most` 1, a four-byte character
    // counts 0 bytes in UTF-16.
    if (read_utf8(from, end, largest, c, size) != result::ok || units + units_of<form>(c) > most) break;
    units += units_of<form>(c);
    from += size;
  }
  return static_cast<int>(from - start);
}

}  // namespace qx_utf8
