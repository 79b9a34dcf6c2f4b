// The character facets of the "C" locale for wchar_t: ctype<wchar_t>, whose classes are those of ASCII (those of a
// facet made by name are the C library's in its locale), the conversion between wchar_t and the locale's multibyte
// text, numpunct<wchar_t> and the facets made by name.

#include <wchar.h>
#include <wctype.h>

#include <locale>

#include "ascii.h"
#include "byname.h"

namespace std {
inline namespace __1 {

namespace {

using namespace qx_ascii;

// The ASCII test has to come first, because c then indexes the table; any other character has no
// class at all.
ctype_base::mask classes_of(wchar_t c) { return is_ascii(c) ? ctype<char>::classic_table()[c] : 0; }

// Runs the C library's conversions in the facet's locale.
class InLocale {
 public:
  // uselocale changes the locale of the calling thread alone and returns the one it replaces. The
  // destructor puts that back on every way out of the scope, so callers can return early. A copy
  // would restore it a second time, hence the deleted copy operations.
  explicit InLocale(locale_t locale) : previous_(uselocale(locale)) {}
  ~InLocale() { uselocale(previous_); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

// ctype<wchar_t>

locale::id ctype<wchar_t>::id;

ctype<wchar_t>::~ctype() {}

// True if c has at least one of the wanted classes, not necessarily all of them.
bool ctype<wchar_t>::do_is(mask wanted, char_type c) const { return classes_of(c) & wanted; }

const wchar_t* ctype<wchar_t>::do_is(const char_type* low, const char_type* high, mask* classes) const {
  return map_into(low, high, classes, classes_of);
}

// Returns high when no character matches, as does do_scan_not when all of them do.
const wchar_t* ctype<wchar_t>::do_scan_is(mask wanted, const char_type* low, const char_type* high) const {
  while (low != high && !(classes_of(*low) & wanted)) ++low;
  return low;
}

const wchar_t* ctype<wchar_t>::do_scan_not(mask wanted, const char_type* low, const char_type* high) const {
  while (low != high && classes_of(*low) & wanted) ++low;
  return low;
}

wchar_t ctype<wchar_t>::do_toupper(char_type c) const { return to_upper(c); }
const wchar_t* ctype<wchar_t>::do_toupper(char_type* low, const char_type* high) const {
  return map_in_place(low, high, to_upper<wchar_t>);
}
wchar_t ctype<wchar_t>::do_tolower(char_type c) const { return to_lower(c); }
const wchar_t* ctype<wchar_t>::do_tolower(char_type* low, const char_type* high) const {
  return map_in_place(low, high, to_lower<wchar_t>);
}

// A char widens as its value, negative ones too, and a wide character narrows only from ASCII.
wchar_t ctype<wchar_t>::do_widen(char c) const { return c; }
const char* ctype<wchar_t>::do_widen(const char* low, const char* high, char_type* to) const {
  return map_into(low, high, to, [](char c) { return wchar_t(c); });
}
// The value 0xE9 fits in a byte but is not ASCII, so it gives `otherwise`.
char ctype<wchar_t>::do_narrow(char_type c, char otherwise) const { return is_ascii(c) ? char(c) : otherwise; }
const wchar_t* ctype<wchar_t>::do_narrow(const char_type* low, const char_type* high, char otherwise, char* to) const {
  return map_into(low, high, to, [otherwise](wchar_t c) { return is_ascii(c) ? char(c) : otherwise; });
}

// The facet owns the locale that it opens here: each member below that needs it switches to it for
// the length of a call, and the destructor frees it.
ctype_byname<wchar_t>::ctype_byname(const char* name, size_t refs)
    : ctype<wchar_t>(refs), __l(qx_byname::open(name, "ctype_byname<wchar_t>::ctype_byname")) {}
ctype_byname<wchar_t>::ctype_byname(const string& name, size_t refs) : ctype_byname(name.c_str(), refs) {}
ctype_byname<wchar_t>::~ctype_byname() { freelocale(__l); }

// A facet made by name classifies and maps through the C library, in its locale, which knows the characters beyond
// ASCII under "C.UTF-8".
namespace {

// Pairs each class with the C library's test for it. The tests take no locale argument and answer
// for the thread's current one, so an InLocale must be alive around their use.
constexpr struct {
  ctype_base::mask mask;
  int (*test)(wint_t);
} kWideClasses[] = {
    {ctype_base::space, iswspace}, {ctype_base::print, iswprint}, {ctype_base::cntrl, iswcntrl},
    {ctype_base::upper, iswupper}, {ctype_base::lower, iswlower}, {ctype_base::alpha, iswalpha},
    {ctype_base::digit, iswdigit}, {ctype_base::punct, iswpunct}, {ctype_base::xdigit, iswxdigit},
    {ctype_base::blank, iswblank},
};

// The classes among `wanted` that `c` belongs to; the caller has chosen the locale.
ctype_base::mask classes_in_locale(wchar_t c, ctype_base::mask wanted) {
  // ASCII is answered from the classic table without asking the C library, so its classes are the
  // same whatever locale the facet was made with.
  if (is_ascii(c)) return classes_of(c) & wanted;
  ctype_base::mask found = 0;
  // Runs only the tests that were asked for: a scan for digits calls iswdigit alone on a character
  // beyond ASCII.
  for (const auto& wide_class : kWideClasses)
    if (wanted & wide_class.mask && wide_class.test(static_cast<wint_t>(c))) found |= wide_class.mask;
  return found;
}

// Asks for all the classes when a range is classified. It has to name the same classes as
// kWideClasses: one added only there would be missing from the masks that do_is stores.
constexpr ctype_base::mask kEveryClass = ctype_base::space | ctype_base::print | ctype_base::cntrl |
                                         ctype_base::upper | ctype_base::lower | ctype_base::alpha |
                                         ctype_base::digit | ctype_base::punct | ctype_base::xdigit |
                                         ctype_base::blank;

}  // namespace

bool ctype_byname<wchar_t>::do_is(mask wanted, char_type c) const {
  InLocale in(__l);
  return classes_in_locale(c, wanted);
}
const wchar_t* ctype_byname<wchar_t>::do_is(const char_type* low, const char_type* high, mask* classes) const {
  // One switch of locale covers the whole range, as in the scans and the case mappings of ranges
  // below.
  InLocale in(__l);
  return map_into(low, high, classes, [](wchar_t c) { return classes_in_locale(c, kEveryClass); });
}
const wchar_t* ctype_byname<wchar_t>::do_scan_is(mask wanted, const char_type* low, const char_type* high) const {
  InLocale in(__l);
  while (low != high && !classes_in_locale(*low, wanted)) ++low;
  return low;
}
const wchar_t* ctype_byname<wchar_t>::do_scan_not(mask wanted, const char_type* low, const char_type* high) const {
  InLocale in(__l);
  while (low != high && classes_in_locale(*low, wanted)) ++low;
  return low;
}
wchar_t ctype_byname<wchar_t>::do_toupper(char_type c) const {
  InLocale in(__l);
  // The result depends on the thread's locale, so the switch above must come before the call.
  return static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
}
const wchar_t* ctype_byname<wchar_t>::do_toupper(char_type* low, const char_type* high) const {
  InLocale in(__l);
  return map_in_place(low, high, [](wchar_t c) { return static_cast<wchar_t>(towupper(static_cast<wint_t>(c))); });
}
wchar_t ctype_byname<wchar_t>::do_tolower(char_type c) const {
  InLocale in(__l);
  return static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
}
const wchar_t* ctype_byname<wchar_t>::do_tolower(char_type* low, const char_type* high) const {
  InLocale in(__l);
  return map_in_place(low, high, [](wchar_t c) { return static_cast<wchar_t>(towlower(static_cast<wint_t>(c))); });
}

// A facet made by name widens and narrows through the C library, in its locale.
wchar_t ctype_byname<wchar_t>::do_widen(char c) const {
  InLocale in(__l);
  // Without the cast, a char of 0xFF would be -1 where char is signed, which btowc takes for EOF
  // rather than for a byte.
  wint_t wide = btowc(static_cast<unsigned char>(c));
  // A byte that is no character by itself, such as 0xC3 in UTF-8, widens to WEOF's value; there is
  // no other sign of failure.
  return wide == WEOF ? static_cast<wchar_t>(WEOF) : static_cast<wchar_t>(wide);
}
const char* ctype_byname<wchar_t>::do_widen(const char* low, const char* high, char_type* to) const {
  // Goes through the single-character form, which switches the locale for each character, so no
  // switch is needed here.
  return map_into(low, high, to, [this](char c) { return do_widen(c); });
}
char ctype_byname<wchar_t>::do_narrow(char_type c, char otherwise) const {
  InLocale in(__l);
  // wctob gives EOF for a character that takes more than one byte: U+00E9 is two bytes in UTF-8,
  // so `otherwise` is returned there.
  int narrow = wctob(c);
  return narrow == EOF ? otherwise : static_cast<char>(narrow);
}
const wchar_t* ctype_byname<wchar_t>::do_narrow(const char_type* low, const char_type* high, char otherwise,
                                                char* to) const {
  return map_into(low, high, to, [this, otherwise](wchar_t c) { return do_narrow(c, otherwise); });
}

// codecvt<wchar_t, char, mbstate_t>: the multibyte text of the facet's locale, one character at a time through the
// C library's restartable conversions.

locale::id codecvt<wchar_t, char, mbstate_t>::id;

// A null __l stands for the "C" locale: the members then use __cloc(), which the facet does not
// own, and the destructor frees nothing.
codecvt<wchar_t, char, mbstate_t>::codecvt(size_t refs) : locale::facet(refs), __l(nullptr) {}
codecvt<wchar_t, char, mbstate_t>::codecvt(const char* name, size_t refs)
    : locale::facet(refs), __l(qx_byname::open(name, "codecvt_byname<wchar_t, char, mbstate_t>::codecvt_byname")) {}
codecvt<wchar_t, char, mbstate_t>::~codecvt() {
  if (__l) freelocale(__l);
}

// Converts one character at a time into a local buffer and copies it out only if it fits whole. On
// error or partial, from_next points at the character that was not written and `state` is as it
// was after the last one that was.
codecvt_base::result codecvt<wchar_t, char, mbstate_t>::do_out(state_type& state, const intern_type* from,
                                                               const intern_type* from_end,
                                                               const intern_type*& from_next, extern_type* to,
                                                               extern_type* to_end, extern_type*& to_next) const {
  InLocale in(__l ? __l : __cloc());
  result outcome = ok;
  for (; from != from_end; ++from) {
    char bytes[MB_LEN_MAX];
    // wcrtomb advances the state before it is known whether the bytes fit. Working on a copy,
    // stored back only after the bytes are written, lets the caller retry the same character with
    // more room.
    state_type trial = state;
    size_t size = wcrtomb(bytes, *from, &trial);
    // Must come before the test for room: -1 as a size_t is larger than any room, so an invalid
    // character would be reported as partial.
    if (size == static_cast<size_t>(-1)) {
      outcome = error;
      break;
    }
    // A three-byte character with two bytes of room writes nothing.
    if (static_cast<size_t>(to_end - to) < size) {
      outcome = partial;
      break;
    }
    for (size_t i = 0; i < size; ++i) *to++ = bytes[i];
    state = trial;
  }
  from_next = from;
  to_next = to;
  return outcome;
}

// Converts until the input or the output runs out. Unlike do_out, it lets the C library work on
// the caller's state directly, since that state may hold the start of a character whose end comes
// with the next call.
codecvt_base::result codecvt<wchar_t, char, mbstate_t>::do_in(state_type& state, const extern_type* from,
                                                              const extern_type* from_end,
                                                              const extern_type*& from_next, intern_type* to,
                                                              intern_type* to_end, intern_type*& to_next) const {
  InLocale in(__l ? __l : __cloc());
  result outcome = ok;
  while (from != from_end && to != to_end) {
    size_t size = mbrtowc(to, from, from_end - from, &state);
    if (size == static_cast<size_t>(-1)) {
      outcome = error;
      break;
    }
    // mbrtowc has taken all the bytes that were left into the state, so they count as consumed and
    // must not be passed again. E2 82 gives partial with both bytes taken; AC in the next call,
    // with the same state, completes 0x20AC.
    if (size == static_cast<size_t>(-2)) {
      outcome = partial;
      from = from_end;
      break;
    }
    from += size ? size : 1;  // a null character is one byte
    ++to;
  }
  // Input left over without an error means that the output filled up.
  if (outcome == ok && from != from_end) outcome = partial;
  from_next = from;
  to_next = to;
  return outcome;
}

// Writes the bytes that bring the output back to the initial shift state, or reports noconv if it
// is there already.
codecvt_base::result codecvt<wchar_t, char, mbstate_t>::do_unshift(state_type& state, extern_type* to,
                                                                   extern_type* to_end, extern_type*& to_next) const {
  // Set first, so that the returns that write nothing still leave it valid.
  to_next = to;
  if (mbsinit(&state)) return noconv;
  InLocale in(__l ? __l : __cloc());
  char bytes[MB_LEN_MAX];
  // Converting a null character yields any shift sequence followed by a null byte. That last byte
  // is not part of the sequence, hence the size - 1 and i + 1 below.
  size_t size = wcrtomb(bytes, L'\0', &state);
  if (size == static_cast<size_t>(-1)) return error;
  if (static_cast<size_t>(to_end - to) < size - 1) return partial;
  for (size_t i = 0; i + 1 < size; ++i) *to_next++ = bytes[i];
  return ok;
}

int codecvt<wchar_t, char, mbstate_t>::do_encoding() const noexcept {
  InLocale in(__l ? __l : __cloc());
  // 1 means that every character is one byte, 0 that the width varies, as in UTF-8. MB_CUR_MAX
  // belongs to the current locale, so it is read after the switch.
  return MB_CUR_MAX == 1 ? 1 : 0;
}

bool codecvt<wchar_t, char, mbstate_t>::do_always_noconv() const noexcept { return false; }

// Measures without storing anything: the null destination makes mbrtowc only count bytes and
// advance the state. A character that is invalid or cut short ends the count and adds nothing to
// it, so E2 82 alone measures 0.
int codecvt<wchar_t, char, mbstate_t>::do_length(state_type& state, const extern_type* from, const extern_type* end,
                                                 size_t most) const {
  InLocale in(__l ? __l : __cloc());
  const extern_type* start = from;
  for (size_t made = 0; made < most && from != end; ++made) {
    size_t size = mbrtowc(nullptr, from, end - from, &state);
    if (size == static_cast<size_t>(-1) || size == static_cast<size_t>(-2)) break;
    from += size ? size : 1;
  }
  return static_cast<int>(from - start);
}

int codecvt<wchar_t, char, mbstate_t>::do_max_length() const noexcept {
  InLocale in(__l ? __l : __cloc());
  // The limit of this locale, which may be lower than MB_LEN_MAX, the bound for all locales that
  // sizes the buffers above.
  return static_cast<int>(MB_CUR_MAX);
}

// numpunct<wchar_t>

locale::id numpunct<wchar_t>::id;

numpunct<wchar_t>::numpunct(size_t refs) : locale::facet(refs), __decimal_point_(L'.'), __thousands_sep_(L',') {}
numpunct<wchar_t>::~numpunct() {}
wchar_t numpunct<wchar_t>::do_decimal_point() const { return __decimal_point_; }
wchar_t numpunct<wchar_t>::do_thousands_sep() const { return __thousands_sep_; }
string numpunct<wchar_t>::do_grouping() const { return __grouping_; }
wstring numpunct<wchar_t>::do_truename() const { return L"true"; }
wstring numpunct<wchar_t>::do_falsename() const { return L"false"; }

numpunct_byname<wchar_t>::numpunct_byname(const char* name, size_t refs) : numpunct<wchar_t>(refs) { __init(name); }
numpunct_byname<wchar_t>::numpunct_byname(const string& name, size_t refs) : numpunct<wchar_t>(refs) {
  __init(name.c_str());
}
numpunct_byname<wchar_t>::~numpunct_byname() {}
// The locale is opened and freed at once, and nothing is read from it: for a name that opens, the
// punctuation stays that of numpunct<wchar_t>, '.' and ','.
void numpunct_byname<wchar_t>::__init(const char* name) {
  freelocale(qx_byname::open(name, "numpunct_byname<wchar_t>::numpunct_byname"));
}

// collate_byname<wchar_t>: "C" compares the values of the characters.

collate_byname<wchar_t>::collate_byname(const char* name, size_t refs)
    : collate<wchar_t>(refs), __l(qx_byname::open(name, "collate_byname<wchar_t>::collate_byname")) {}
collate_byname<wchar_t>::collate_byname(const string& name, size_t refs) : collate_byname(name.c_str(), refs) {}
collate_byname<wchar_t>::~collate_byname() { freelocale(__l); }

// Leaves the comparison to the base class; __l has no part in the order.
int collate_byname<wchar_t>::do_compare(const char_type* low1, const char_type* high1, const char_type* low2,
                                        const char_type* high2) const {
  return collate<wchar_t>::do_compare(low1, high1, low2, high2);
}

collate_byname<wchar_t>::string_type collate_byname<wchar_t>::do_transform(const char_type* low,
                                                                           const char_type* high) const {
  // The text is its own key. Comparing two keys character by character must give the same order as
  // do_compare, and with order by value the unchanged text does that: L"ab" comes before L"b"
  // either way.
  return string_type(low, high);
}

}  // namespace __1
}  // namespace std
