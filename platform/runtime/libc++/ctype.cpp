// The character facets of the "C" locale for char: ctype<char>, whose classes are those of ASCII, and the conversion
// facets between char and char, char16_t and char32_t. Bytes beyond ASCII belong to no class and narrow to the
// default that the caller gives.

#include <locale>

#include "ascii.h"
#include "byname.h"
#include "unicode.h"

namespace std {
// Answers questions of class, case and conversion for char without consulting the C library's
// tables. Classes come from a table built at compile time, which a ctype<char> uses unless it is
// given another; case and narrowing are computed from the character by the helpers of qx_ascii.
// The facet made by name opens a locale object and frees it at the end, yet gives the same ASCII
// answers. The char to char conversion hands the input back untouched, while the two Unicode ones
// pass their buffers and state to qx_unicode with a fixed Conversion each.
inline namespace __1 {

namespace {

using namespace qx_ascii;

// The classes of the "C" locale, one entry for each value of an unsigned char.
struct ClassicTable {
  // The initializer zeroes the whole table, and the constructor relies on it: it adds bits with |=
  // and does not touch the entries from 0x80 up, which therefore stay without a class.
  ctype_base::mask masks[ctype<char>::table_size] = {};

  // A character may gather several classes. For 'a' the steps add lower, alpha, xdigit and print;
  // for a tab they add space, blank and cntrl, but not print.
  constexpr ClassicTable() {
    for (int c = 0; c < 0x80; ++c) {
      ctype_base::mask& m = masks[c];
      bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
      // The run from '\t' to '\r' is 9 to 13: tab, newline, vertical tab, form feed and carriage
      // return. Delete, 0x7f, is a control character though it lies above the printable ones.
      bool space = c == ' ' || (c >= '\t' && c <= '\r'), control = c < 0x20 || c == 0x7f;
      if (upper) m |= ctype_base::upper;
      if (lower) m |= ctype_base::lower;
      if (upper || lower) m |= ctype_base::alpha;
      if (digit) m |= ctype_base::digit;
      if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) m |= ctype_base::xdigit;
      if (space) m |= ctype_base::space;
      if (c == ' ' || c == '\t') m |= ctype_base::blank;
      if (control) m |= ctype_base::cntrl;
      // Within ASCII, print is exactly what control is not, 0x20 to 0x7e, so the space is
      // printable.
      if (!control) m |= ctype_base::print;
      // Punctuation is the remainder of the printable characters, so a change to the tests above
      // changes it too: '_' ends up here because no other test claims it.
      if (!control && c != ' ' && !upper && !lower && !digit) m |= ctype_base::punct;
    }
  }
};

// Being constexpr, the table is ready before any constructor of a static object runs, so a facet
// made that early can already use it.
constexpr ClassicTable kClassic;

}  // namespace

// ctype<char>

locale::id ctype<char>::id;

// A null table means the classic one, and then `owns` is ignored: the static table must not reach
// delete[]. A table that is handed over with `owns` must come from new[].
ctype<char>::ctype(const mask* table, bool owns, size_t refs)
    : locale::facet(refs), __tab_(table ? table : classic_table()), __del_(table && owns) {}

ctype<char>::~ctype() {
  if (__del_) delete[] __tab_;
}

// The pointer is to static storage, so it stays valid after the facet that used it is gone.
const ctype_base::mask* ctype<char>::classic_table() noexcept { return kClassic.masks; }

// 'q' is 0x71, and 0x71 - 0x61 + 0x41 gives 0x51, 'Q'. What is not a lower case ASCII letter comes
// back as it was, bytes beyond ASCII included.
char ctype<char>::do_toupper(char_type c) const { return to_upper(c); }
const char* ctype<char>::do_toupper(char_type* low, const char_type* high) const {
  return map_in_place(low, high, to_upper<char>);
}
char ctype<char>::do_tolower(char_type c) const { return to_lower(c); }
const char* ctype<char>::do_tolower(char_type* low, const char_type* high) const {
  return map_in_place(low, high, to_lower<char>);
}

char ctype<char>::do_widen(char c) const { return c; }
// `to` must have room for high - low characters. The result is the end of the input, not of the
// output.
const char* ctype<char>::do_widen(const char* low, const char* high, char_type* to) const {
  return map_into(low, high, to, [](char c) { return c; });
}

// The test holds for either signedness of char: the byte 0xe9 is -23 where char is signed and
// fails c >= 0, and is 233 where it is unsigned and fails c < 0x80.
char ctype<char>::do_narrow(char_type c, char otherwise) const { return is_ascii(c) ? c : otherwise; }
const char* ctype<char>::do_narrow(const char_type* low, const char_type* high, char otherwise, char* to) const {
  return map_into(low, high, to, [otherwise](char c) { return is_ascii(c) ? c : otherwise; });
}

// __l is null until open returns. If open throws, this class's destructor does not run, so
// freelocale sees only a locale that was opened.
ctype_byname<char>::ctype_byname(const char* name, size_t refs) : ctype<char>(nullptr, false, refs), __l(nullptr) {
  __l = qx_byname::open(name, "ctype_byname<char>::ctype_byname");
}
ctype_byname<char>::ctype_byname(const string& name, size_t refs) : ctype_byname(name.c_str(), refs) {}
ctype_byname<char>::~ctype_byname() { freelocale(__l); }
char ctype_byname<char>::do_toupper(char_type c) const { return to_upper(c); }
// The qualified name calls the base's version directly. A plain call would go through the virtual
// table back to this function and never end.
const char* ctype_byname<char>::do_toupper(char_type* low, const char_type* high) const {
  return ctype<char>::do_toupper(low, high);
}
char ctype_byname<char>::do_tolower(char_type c) const { return to_lower(c); }
const char* ctype_byname<char>::do_tolower(char_type* low, const char_type* high) const {
  return ctype<char>::do_tolower(low, high);
}

// codecvt<char, char, mbstate_t>: no conversion at all.

locale::id codecvt<char, char, mbstate_t>::id;

codecvt<char, char, mbstate_t>::~codecvt() {}

// noconv with both next pointers at their starts says that nothing was read or written: the caller
// must take the source characters as the result and not look in `to`.
codecvt_base::result codecvt<char, char, mbstate_t>::do_out(state_type&, const intern_type* from, const intern_type*,
                                                            const intern_type*& from_next, extern_type* to,
                                                            extern_type*, extern_type*& to_next) const {
  from_next = from;
  to_next = to;
  return noconv;
}

codecvt_base::result codecvt<char, char, mbstate_t>::do_in(state_type&, const extern_type* from, const extern_type*,
                                                           const extern_type*& from_next, intern_type* to, intern_type*,
                                                           intern_type*& to_next) const {
  from_next = from;
  to_next = to;
  return noconv;
}

codecvt_base::result codecvt<char, char, mbstate_t>::do_unshift(state_type&, extern_type* to, extern_type*,
                                                                extern_type*& to_next) const {
  to_next = to;
  return noconv;
}

// 1 is a fixed width of one byte per character. Together with always_noconv it lets a stream
// buffer skip the conversion calls.
int codecvt<char, char, mbstate_t>::do_encoding() const noexcept { return 1; }
bool codecvt<char, char, mbstate_t>::do_always_noconv() const noexcept { return true; }
int codecvt<char, char, mbstate_t>::do_length(state_type&, const extern_type* from, const extern_type* end,
                                              size_t most) const {
  // With 10 bytes left and a `most` of 4 the answer is 4. The type is spelled out because the
  // pointer difference is signed and `most` is not; `end` must not lie before `from`, or the
  // difference would become a huge size.
  return static_cast<int>(min<size_t>(most, end - from));
}
int codecvt<char, char, mbstate_t>::do_max_length() const noexcept { return 1; }

// codecvt<char16_t, char, mbstate_t> and codecvt<char32_t, char, mbstate_t>: UTF-8 outside, UTF-16 or UTF-32 inside.

#define QX_UTF_CODECVT(Char, Form)                                                                                    \
  namespace {                                                                                                         \
  constexpr qx_unicode::Conversion k##Char{qx_unicode::Outside::utf8, qx_unicode::Inside::Form, qx_unicode::kLargest, \
                                           false, false};                                                             \
  }                                                                                                                   \
  locale::id codecvt<Char, char, mbstate_t>::id;                                                                      \
  codecvt<Char, char, mbstate_t>::~codecvt() {}                                                                       \
  codecvt_base::result codecvt<Char, char, mbstate_t>::do_out(                                                        \
      state_type& state, const intern_type* from, const intern_type* from_end, const intern_type*& from_next,         \
      extern_type* to, extern_type* to_end, extern_type*& to_next) const {                                            \
    return qx_unicode::out(k##Char, state, from, from_end, from_next, to, to_end, to_next);                           \
  }                                                                                                                   \
  codecvt_base::result codecvt<Char, char, mbstate_t>::do_in(                                                         \
      state_type& state, const extern_type* from, const extern_type* from_end, const extern_type*& from_next,         \
      intern_type* to, intern_type* to_end, intern_type*& to_next) const {                                            \
    return qx_unicode::in(k##Char, state, from, from_end, from_next, to, to_end, to_next);                            \
  }                                                                                                                   \
  codecvt_base::result codecvt<Char, char, mbstate_t>::do_unshift(state_type&, extern_type* to, extern_type*,         \
                                                                  extern_type*& to_next) const {                      \
    to_next = to;                                                                                                     \
    return noconv;                                                                                                    \
  }                                                                                                                   \
  int codecvt<Char, char, mbstate_t>::do_encoding() const noexcept { return 0; }                                      \
  bool codecvt<Char, char, mbstate_t>::do_always_noconv() const noexcept { return false; }                            \
  int codecvt<Char, char, mbstate_t>::do_length(state_type& state, const extern_type* from, const extern_type* end,   \
                                                size_t most) const {                                                  \
    return qx_unicode::length(k##Char, state, from, end, most);                                                       \
  }                                                                                                                   \
  int codecvt<Char, char, mbstate_t>::do_max_length() const noexcept { return 4; }

// The macro pastes the type into a constant's name, here kchar16_t, and the form picks the
// enumerator of Inside. Both facets neither consume nor generate a byte-order mark. do_encoding
// gives 0, as the bytes per character vary, and do_max_length gives 4, the longest UTF-8 sequence.
QX_UTF_CODECVT(char16_t, utf16)
QX_UTF_CODECVT(char32_t, ucs4)
#undef QX_UTF_CODECVT

// The converters through UTF-8 that the wide message facets use.
__narrow_to_utf8<16>::~__narrow_to_utf8() {}
__narrow_to_utf8<32>::~__narrow_to_utf8() {}
__widen_from_utf8<16>::~__widen_from_utf8() {}
__widen_from_utf8<32>::~__widen_from_utf8() {}

}  // namespace __1
}  // namespace std
