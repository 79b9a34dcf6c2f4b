// The conversion facets between UTF-8, UTF-16 and the wide forms: <codecvt>'s facets in each mode, through
// wstring_convert and wbuffer_convert, and the errors and partial input that stop a conversion.
// FLAGS: -std=c++17 -stdlib=libc++ -Wno-deprecated-declarations
#include <codecvt>
#include <cstring>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

// The text of U+0041, U+00E9, U+20AC and U+1F600.
const char kUtf8[] = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";

void show_bytes(const std::string& bytes) {
  // The unsigned char keeps bytes from 0x80 up from turning negative, and int prints a number
  // instead of a character.
  for (unsigned char byte : bytes) std::cout << std::hex << int(byte) << ' ' << std::dec;
}

template <class String>
void show_units(const String& units) {
  for (auto unit : units) std::cout << std::hex << static_cast<unsigned long>(unit) << ' ' << std::dec;
}

void through_wstring_convert() {
  std::wstring_convert<std::codecvt_utf8<char32_t>, char32_t> ucs4;
  std::u32string points = ucs4.from_bytes(kUtf8);
  std::cout << "utf-8 to ucs-4: ";
  show_units(points);
  // The operands run from left to right in C++17, so converted() counts the input of to_bytes: 4
  // code points, not 10 bytes.
  std::cout << "back " << (ucs4.to_bytes(points) == kUtf8) << ' ' << ucs4.converted() << '\n';

  std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> utf16;
  // Five units for four characters, as U+1F600 becomes the pair d83d de00.
  std::u16string units = utf16.from_bytes(kUtf8);
  std::cout << "utf-8 to utf-16: ";
  show_units(units);
  std::cout << "back " << (utf16.to_bytes(units) == kUtf8) << '\n';

  std::wstring_convert<std::codecvt_utf8<wchar_t>> wide;
  std::wstring text = wide.from_bytes("wide \xc3\xa9");
  std::cout << "wide: " << text.size() << ' ' << std::hex << unsigned(text.back()) << std::dec << '\n';

  // The byte order is part of the facet's mode: U+20AC comes out as ac 20 here, and as 20 ac from
  // the default mode below.
  std::wstring_convert<std::codecvt_utf16<char32_t, 0x10ffff, std::little_endian>, char32_t> little;
  std::cout << "utf-16 little: ";
  show_bytes(little.to_bytes(points));
  std::wstring_convert<std::codecvt_utf16<char32_t>, char32_t> big;
  std::cout << "big: ";
  show_bytes(big.to_bytes(points));
  std::cout << '\n';

  std::wstring_convert<std::codecvt_utf8<char32_t, 0x10ffff, std::generate_header>, char32_t> with_header;
  std::cout << "with a header: ";
  show_bytes(with_header.to_bytes(U"hi"));
  std::wstring_convert<std::codecvt_utf8<char32_t, 0x10ffff, std::consume_header>, char32_t> skipping;
  std::cout << "header skipped: " << skipping.from_bytes("\xef\xbb\xbfhi").size() << '\n';
  std::wstring_convert<std::codecvt_utf16<char32_t, 0x10ffff, std::consume_header>, char32_t> ordered;
  std::cout << "header skipped: ";
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  // The mark fe ff selects big-endian, so 00 42 reads as U+0042.
  show_units(ordered.from_bytes(std::string("\xfe\xff\x00\x42", 4)));
  std::cout << '\n';

  // UCS-2 has no room for the last character, nor has a facet whose largest character is smaller.
  std::wstring_convert<std::codecvt_utf8<char16_t>, char16_t> ucs2(std::string("error"), u"?");
  std::wstring_convert<std::codecvt_utf8<char32_t, 0xff>, char32_t> latin(std::string("too large"), U"!");
  // A converter built with error strings returns them instead of throwing: U+1F600 does not fit in
  // one char16_t, and U+20AC is above 0xff.
  std::cout << (ucs2.from_bytes(kUtf8) == u"?") << ' ' << latin.to_bytes(points) << ' ';
  try {
    // Built without error strings, so the bad byte throws and the valid start of the text is not
    // returned.
    std::wstring_convert<std::codecvt_utf8<char32_t>, char32_t> strict;
    strict.from_bytes("ok \xff");
  } catch (const std::range_error& error) {
    std::cout << "range_error: " << error.what() << '\n';
  }
}

void facet_calls() {
  std::codecvt_utf8<char32_t> facet;
  std::mbstate_t state{};
  char32_t points[8];
  const char* from_next;
  char32_t* to_next;
  // Four bytes hold A, the two bytes of U+00E9 and the first of three for U+20AC. The result is
  // partial, with from_next at 3, before the unfinished character, and two points written.
  auto result = facet.in(state, kUtf8, kUtf8 + 4, from_next, points, points + 8, to_next);
  std::cout << "cut short: " << result << ' ' << (from_next - kUtf8) << ' ' << (to_next - points) << ' ';
  // Room for two points also gives partial, again at byte 3: the caller must look at both end
  // pointers to tell missing input from missing room.
  result = facet.in(state, kUtf8, kUtf8 + 10, from_next, points, points + 2, to_next);
  std::cout << "no room: " << result << ' ' << (from_next - kUtf8) << ' ';
  const char overlong[] = "\xc0\x80";
  // Both sequences have the shape of UTF-8 but are errors: c0 80 spells U+0000 in two bytes, and
  // ed a0 80 is the surrogate U+D800.
  result = facet.in(state, overlong, overlong + 2, from_next, points, points + 8, to_next);
  const char surrogate[] = "\xed\xa0\x80";
  auto surrogate_result = facet.in(state, surrogate, surrogate + 3, from_next, points, points + 8, to_next);
  // length gives the bytes that make up at most 3 characters, here 1 + 2 + 3 = 6.
  std::cout << "overlong " << result << " surrogate " << surrogate_result << ' '
            << facet.length(state, kUtf8, kUtf8 + 10, 3) << ' ' << facet.max_length() << ' '
            << std::codecvt_utf8<char16_t>().max_length() << ' '
            << std::codecvt_utf16<char32_t, 0x10ffff, std::consume_header>().max_length() << ' ' << facet.encoding()
            << '\n';

  // A facet without a header keeps nothing in the state, so whatever the state holds does not change the reading.
  std::mbstate_t used;
  std::memset(&used, 0xff, sizeof used);
  char16_t units[4] = {};
  const char* used_next;
  char16_t* units_next;
  result = std::codecvt_utf8<char16_t>().in(used, kUtf8, kUtf8 + 3, used_next, units, units + 4, units_next);
  std::cout << "any state: " << result << ' ' << (units_next - units) << ' ' << std::hex << units[0] << ' ' << units[1]
            << std::dec << '\n';

  // A wide stream over a buffer of UTF-8 bytes.
  std::stringbuf bytes;
  std::wbuffer_convert<std::codecvt_utf8<wchar_t>> converted(&bytes);
  std::wostream out(&converted);
  // The flush pushes the converted text into bytes before it is read below; U+20AC arrives there
  // as e2 82 ac.
  out << L"x=" << 42 << L' ' << wchar_t(0x20ac) << std::flush;
  std::cout << "wbuffer_convert: ";
  show_bytes(bytes.str());
  std::cout << '\n';
}

int main() {
  through_wstring_convert();
  facet_calls();
}
