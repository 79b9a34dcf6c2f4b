// The pieces of the time, money and message facets that are not templates, for the "C" locale: its names of days and
// months, its date and time formats, its date order, and its monetary punctuation as a facet made by name sees it.

#include <string.h>
#include <time.h>

#include <locale>

#include "byname.h"

namespace std {
// Holds the texts of the "C" locale as narrow tables and serves them in two ways.
// __time_get_c_storage returns pointers and references into tables of strings that are made on
// first use, while __time_get_storage, which is made by name, copies the same texts into its own
// members. Output takes another path: __time_put leaves the formatting to strftime, and its wide
// function calls the narrow one and widens the result. A facet made by name first opens that name
// through qx_byname::open, but the texts and punctuation it then sets do not depend on the name.
inline namespace __1 {

namespace {

// Full names take the indexes 0 to 6 and short ones 7 to 13 in the same order, so an index modulo
// 7 gives the day: Mon at 8 is day 1, as Monday is, and as tm_wday counts.
const char* const kWeekdays[14] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                   "Sun",    "Mon",    "Tue",     "Wed",       "Thu",      "Fri",    "Sat"};
// Twelve full names, then twelve short ones. May stands at 4 and again at 16; without the second,
// each short name after it would be one month off.
const char* const kMonths[24] = {"January",   "February", "March",    "April",    "May", "June", "July", "August",
                                 "September", "October",  "November", "December", "Jan", "Feb",  "Mar",  "Apr",
                                 "May",       "Jun",      "Jul",      "Aug",      "Sep", "Oct",  "Nov",  "Dec"};
const char* const kHalves[2] = {"AM", "PM"};

// The formats of %c, %r, %x and %X.
const char* const kFormats[4] = {"%a %b %d %H:%M:%S %Y", "%I:%M:%S %p", "%m/%d/%y", "%H:%M:%S"};

// Each char is converted by value, without a ctype, which is enough for texts that are plain
// ASCII.
template <class Char>
basic_string<Char> text_of(const char* text) {
  return basic_string<Char>(text, text + strlen(text));
}

// The texts as strings of the facet's character, each table made once and never freed.
template <class Char, const auto& texts>
const basic_string<Char>* strings_of() {
  // Each pair of Char and table has its own static, which the language initialises once even when
  // several threads arrive together. The length comes from the type of the array, so
  // strings_of<wchar_t, kMonths>() makes 24 strings. Since they are never destroyed, references to
  // them hold during the program's exit too.
  static const basic_string<Char>* const made = [] {
    auto* strings = new basic_string<Char>[size(texts)];
    for (size_t i = 0; i < size(texts); ++i) strings[i] = text_of<Char>(texts[i]);
    return strings;
  }();
  return made;
}

// The values are indexes into kFormats and must keep its order: kDateFormat is 2, which gives
// %m/%d/%y.
enum Format { kDateTimeFormat, kTwelveHourTimeFormat, kDateFormat, kTimeFormat };
template <class Char>
const basic_string<Char>& format_string(Format format) {
  return strings_of<Char, kFormats>()[format];
}

}  // namespace

// The pointers carry no length: a caller must know that __weeks() gives 14 strings, __months() 24
// and __am_pm() 2. Nothing is copied for a facet; those of one character type share the tables.
#define QX_TIME_GET_C_STORAGE(Char)                                        \
  template <>                                                              \
  const basic_string<Char>* __time_get_c_storage<Char>::__weeks() const {  \
    return strings_of<Char, kWeekdays>();                                  \
  }                                                                        \
  template <>                                                              \
  const basic_string<Char>* __time_get_c_storage<Char>::__months() const { \
    return strings_of<Char, kMonths>();                                    \
  }                                                                        \
  template <>                                                              \
  const basic_string<Char>* __time_get_c_storage<Char>::__am_pm() const {  \
    return strings_of<Char, kHalves>();                                    \
  }                                                                        \
  template <>                                                              \
  const basic_string<Char>& __time_get_c_storage<Char>::__c() const {      \
    return format_string<Char>(kDateTimeFormat);                           \
  }                                                                        \
  template <>                                                              \
  const basic_string<Char>& __time_get_c_storage<Char>::__r() const {      \
    return format_string<Char>(kTwelveHourTimeFormat);                     \
  }                                                                        \
  template <>                                                              \
  const basic_string<Char>& __time_get_c_storage<Char>::__x() const {      \
    return format_string<Char>(kDateFormat);                               \
  }                                                                        \
  template <>                                                              \
  const basic_string<Char>& __time_get_c_storage<Char>::__X() const {      \
    return format_string<Char>(kTimeFormat);                               \
  }
QX_TIME_GET_C_STORAGE(char)
QX_TIME_GET_C_STORAGE(wchar_t)
#undef QX_TIME_GET_C_STORAGE

// The locale objects of the facets made by name.

__time_get::__time_get(const char* name) : __loc_(qx_byname::open(name, "time_get_byname")) {}
__time_get::__time_get(const string& name) : __time_get(name.c_str()) {}
__time_get::~__time_get() { freelocale(__loc_); }

// A storage made by name holds the texts of "C", as every locale that opens is "C".
#define QX_TIME_GET_STORAGE(Char)                                                               \
  template <>                                                                                   \
  void __time_get_storage<Char>::init(const ctype<Char>&) {                                     \
    for (size_t i = 0; i < 14; ++i) __weeks_[i] = text_of<Char>(kWeekdays[i]);                  \
    for (size_t i = 0; i < 24; ++i) __months_[i] = text_of<Char>(kMonths[i]);                   \
    for (size_t i = 0; i < 2; ++i) __am_pm_[i] = text_of<Char>(kHalves[i]);                     \
    __c_ = format_string<Char>(kDateTimeFormat);                                                \
    __r_ = format_string<Char>(kTwelveHourTimeFormat);                                          \
    __x_ = format_string<Char>(kDateFormat);                                                    \
    __X_ = format_string<Char>(kTimeFormat);                                                    \
  }                                                                                             \
  template <>                                                                                   \
  basic_string<Char> __time_get_storage<Char>::__analyze(char conversion, const ctype<Char>&) { \
    switch (conversion) {                                                                       \
      case 'c': return format_string<Char>(kDateTimeFormat);                                    \
      case 'r': return format_string<Char>(kTwelveHourTimeFormat);                              \
      case 'x': return format_string<Char>(kDateFormat);                                        \
      default: return format_string<Char>(kTimeFormat);                                         \
    }                                                                                           \
  }                                                                                             \
  template <>                                                                                   \
  __time_get_storage<Char>::__time_get_storage(const char* name) : __time_get(name) {           \
    init(use_facet<ctype<Char>>(locale::classic()));                                            \
  }                                                                                             \
  template <>                                                                                   \
  __time_get_storage<Char>::__time_get_storage(const string& name) : __time_get(name) {         \
    init(use_facet<ctype<Char>>(locale::classic()));                                            \
  }                                                                                             \
  template <>                                                                                   \
  time_base::dateorder __time_get_storage<Char>::__do_date_order() const {                      \
    return time_base::mdy;                                                                      \
  }
// The base class opens the name before init fills the members. The ctype passed to init goes
// unused, as text_of needs none. The loops in init have the table lengths written out, so they
// must change with the tables. __analyze gives the format behind a conversion: 'x' gives %m/%d/%y,
// and whatever is not c, r or x gets the time format %H:%M:%S. The date order mdy must agree with
// that date format, month first.
QX_TIME_GET_STORAGE(char)
QX_TIME_GET_STORAGE(wchar_t)
#undef QX_TIME_GET_STORAGE

__time_put::__time_put(const char* name) : __loc_(qx_byname::open(name, "time_put_byname")) {}
__time_put::__time_put(const string& name) : __time_put(name.c_str()) {}
__time_put::~__time_put() {
  // The locale from __cloc() is shared, so an object that holds it must leave it open; another one
  // is the object's own.
  if (__loc_ != __cloc()) freelocale(__loc_);
}

// Writes one conversion, with its modifier E or O when there is one, as strftime does in "C".
void __time_put::__do_put(char* begin, char*& end, const tm* time, char conversion, char modifier) const {
  // With modifier 'E' and conversion 'Y' the format is "%EY". Without a modifier the second place
  // would hold a null and end the string after '%', so the conversion moves up and gives "%Y".
  char format[] = {'%', modifier, conversion, '\0'};
  if (!modifier) {
    format[1] = conversion;
    format[2] = '\0';
  }
  // On entry end is the limit of the room, on return the end of the text. strftime needs room for
  // its null as well; when the result does not fit it returns 0, and end becomes begin.
  end = begin + strftime(begin, end - begin, format, time);
}

void __time_put::__do_put(wchar_t* begin, wchar_t*& end, const tm* time, char conversion, char modifier) const {
  char narrow[100];
  char* narrow_end = narrow + sizeof narrow;
  __do_put(narrow, narrow_end, time, conversion, modifier);
  wchar_t* to = begin;
  // The copy stops when the text or the caller's room runs out, so a long text is cut short here.
  // Going through unsigned char keeps a byte above 127 from becoming negative.
  for (const char* from = narrow; from != narrow_end && to != end; ++from, ++to)
    *to = static_cast<unsigned char>(*from);
  end = to;
}

// The "C" locale has no monetary punctuation: no decimal point or separator, no symbols, signs or fractional digits.
#define QX_MONEYPUNCT_INIT(Char, International)                                                                    \
  template <>                                                                                                      \
  void moneypunct_byname<Char, International>::init(const char* name) {                                            \
    freelocale(qx_byname::open(name, "moneypunct_byname"));                                                        \
    __decimal_point_ = __thousands_sep_ = CHAR_MAX;                                                                \
    __frac_digits_ = 0;                                                                                            \
    __pos_format_ = __neg_format_ = {{money_base::symbol, money_base::sign, money_base::none, money_base::value}}; \
  }
// The name is opened and the locale freed at once, since no value is taken from it. CHAR_MAX in
// the two separators stands for having none, and with 0 fractional digits an amount of 1234 is
// 1234 whole units. Positive and negative amounts share one pattern, and the International flag
// changes nothing in init.
QX_MONEYPUNCT_INIT(char, false)
QX_MONEYPUNCT_INIT(char, true)
QX_MONEYPUNCT_INIT(wchar_t, false)
QX_MONEYPUNCT_INIT(wchar_t, true)
#undef QX_MONEYPUNCT_INIT

}  // namespace __1
}  // namespace std
