// The conversion facets of <codecvt>: between UTF-8 or UTF-16 bytes and UCS-2, UCS-4 or UTF-16 units, with the
// largest character that converts and the byte-order marks that the facet's mode asks for.

#include <codecvt>

#include "unicode.h"

namespace std {
// Defines the virtual members of the facet classes through one macro, used once for each class. A
// call turns the facet's own limit and mode into a Conversion, adds the byte and unit forms that
// the class stands for, and hands the work to qx_unicode. Nothing is kept here between calls: the
// state that the caller passes goes through to in, out and length.
inline namespace __1 {

namespace {

using qx_unicode::Inside;
using qx_unicode::Outside;

// The endian bit of the mode is not looked at, so the byte order must already be in `outside`. The
// two header bits are tested separately: a mode with both sets both flags.
qx_unicode::Conversion conversion_of(Outside outside, Inside inside, unsigned long largest, codecvt_mode mode) {
  // The fields are filled by position and the last two are both bool, consume before generate:
  // swapping them would still compile.
  return {outside, inside, static_cast<char32_t>(largest), (mode & consume_header) != 0, (mode & generate_header) != 0};
}

// A unit of char16_t holds one plane, of UCS-2, unless it is a UTF-16 unit.
template <class Char>
constexpr Inside one_unit_each() {
  // The width of the type decides, so wchar_t gets ucs2 where it has two bytes and ucs4 where it
  // has four.
  return sizeof(Char) == 2 ? Inside::ucs2 : Inside::ucs4;
}

// The classes of UTF-16 bytes of either order, which a macro cannot name.
using Utf16BigWide = __codecvt_utf16<wchar_t, false>;
using Utf16LittleWide = __codecvt_utf16<wchar_t, true>;
using Utf16BigChar16 = __codecvt_utf16<char16_t, false>;
using Utf16LittleChar16 = __codecvt_utf16<char16_t, true>;
using Utf16BigChar32 = __codecvt_utf16<char32_t, false>;
using Utf16LittleChar32 = __codecvt_utf16<char32_t, true>;

}  // namespace

// The members of one facet class, whose conversion `make` gives.
#define QX_CODECVT_MEMBERS(Class, make)                                                                             \
  codecvt_base::result Class::do_out(state_type& state, const intern_type* from, const intern_type* from_end,       \
                                     const intern_type*& from_next, extern_type* to, extern_type* to_end,           \
                                     extern_type*& to_next) const {                                                 \
    return qx_unicode::out(make, state, from, from_end, from_next, to, to_end, to_next);                            \
  }                                                                                                                 \
  codecvt_base::result Class::do_in(state_type& state, const extern_type* from, const extern_type* from_end,        \
                                    const extern_type*& from_next, intern_type* to, intern_type* to_end,            \
                                    intern_type*& to_next) const {                                                  \
    return qx_unicode::in(make, state, from, from_end, from_next, to, to_end, to_next);                             \
  }                                                                                                                 \
  codecvt_base::result Class::do_unshift(state_type&, extern_type* to, extern_type*, extern_type*& to_next) const { \
    to_next = to;                                                                                                   \
    return noconv;                                                                                                  \
  }                                                                                                                 \
  int Class::do_encoding() const noexcept { return 0; }                                                             \
  bool Class::do_always_noconv() const noexcept { return false; }                                                   \
  int Class::do_length(state_type& state, const extern_type* from, const extern_type* end, size_t most) const {     \
    return qx_unicode::length(make, state, from, end, most);                                                        \
  }                                                                                                                 \
  int Class::do_max_length() const noexcept { return qx_unicode::max_length(make); }

// _Maxcode_ and _Mode_ are fields of the facet, so this has to be text that lands in the body of a
// member function, where the names mean the object's own values.
#define QX_UTF8(Char) conversion_of(Outside::utf8, one_unit_each<Char>(), _Maxcode_, _Mode_)
// Three answers need no conversion: unshift has no bytes to write and leaves to_next at the start,
// an encoding of 0 means that the bytes per character vary, and always_noconv is false, so callers
// must go through in and out.
QX_CODECVT_MEMBERS(__codecvt_utf8<wchar_t>, QX_UTF8(wchar_t))
QX_CODECVT_MEMBERS(__codecvt_utf8<char16_t>, QX_UTF8(char16_t))
QX_CODECVT_MEMBERS(__codecvt_utf8<char32_t>, QX_UTF8(char32_t))
#undef QX_UTF8

#define QX_UTF16(Char, little) \
  conversion_of(little ? Outside::utf16_little : Outside::utf16_big, one_unit_each<Char>(), _Maxcode_, _Mode_)
QX_CODECVT_MEMBERS(Utf16BigWide, QX_UTF16(wchar_t, false))
QX_CODECVT_MEMBERS(Utf16LittleWide, QX_UTF16(wchar_t, true))
QX_CODECVT_MEMBERS(Utf16BigChar16, QX_UTF16(char16_t, false))
QX_CODECVT_MEMBERS(Utf16LittleChar16, QX_UTF16(char16_t, true))
QX_CODECVT_MEMBERS(Utf16BigChar32, QX_UTF16(char32_t, false))
QX_CODECVT_MEMBERS(Utf16LittleChar32, QX_UTF16(char32_t, true))
#undef QX_UTF16

#define QX_UTF8_UTF16 conversion_of(Outside::utf8, Inside::utf16, _Maxcode_, _Mode_)
QX_CODECVT_MEMBERS(__codecvt_utf8_utf16<wchar_t>, QX_UTF8_UTF16)
QX_CODECVT_MEMBERS(__codecvt_utf8_utf16<char16_t>, QX_UTF8_UTF16)
QX_CODECVT_MEMBERS(__codecvt_utf8_utf16<char32_t>, QX_UTF8_UTF16)
#undef QX_UTF8_UTF16
#undef QX_CODECVT_MEMBERS

}  // namespace __1
}  // namespace std
