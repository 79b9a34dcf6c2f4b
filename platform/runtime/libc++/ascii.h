// What the "C" locale's character facets share for char and wchar_t: ASCII's case, and the loops that give a facet's
// answer for one character to each character of a range.
#pragma once

namespace qx_ascii {

template <class Char>
constexpr bool is_ascii(Char c) {
  return c >= 0 && c < 0x80;
}

template <class Char>
constexpr Char to_upper(Char c) {
  return c >= 'a' && c <= 'z' ? Char(c - 'a' + 'A') : c;
}

template <class Char>
constexpr Char to_lower(Char c) {
  return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c;
}

// Replaces each character of [low, high) by its map, and returns high.
template <class Char, class Map>
const Char* map_in_place(Char* low, const Char* high, Map map) {
  for (; low != high; ++low) *low = map(*low);
  return high;
}

// Writes the map of each character of [low, high) to `to` onward, and returns high.
template <class From, class To, class Map>
const From* map_into(const From* low, const From* high, To* to, Map map) {
  for (; low != high; ++low, ++to) *to = map(*low);
  return high;
}

}  // namespace qx_ascii
