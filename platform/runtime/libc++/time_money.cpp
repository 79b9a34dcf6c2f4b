// The pieces of the time, money and message facets that are not templates, for the "C" locale: its names of days and
// months, its date and time formats, its date order, and its monetary punctuation as a facet made by name sees it.

#include <time.h>

#include <locale>

#include "byname.h"

namespace std {
inline namespace __1 {

namespace {

const char* const kWeekdays[14] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                   "Sun",    "Mon",    "Tue",     "Wed",       "Thu",      "Fri",    "Sat"};
const char* const kMonths[24] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December",
                                 "Jan",     "Feb",      "Mar",       "Apr",     "May",      "Jun",
                                 "Jul",     "Aug",      "Sep",       "Oct",     "Nov",      "Dec"};
const char* const kHalves[2] = {"AM", "PM"};

// The formats of %c, %r, %x and %X.
const char kDateTime[] = "%a %b %d %H:%M:%S %Y";
const char kTwelveHourTime[] = "%I:%M:%S %p";
const char kDate[] = "%m/%d/%y";
const char kTime[] = "%H:%M:%S";

template <size_t N>
const string* strings_of(const char* const (&texts)[N]) {
  static const string* const made = [&texts] {
    auto* strings = new string[N];
    for (size_t i = 0; i < N; ++i) strings[i] = texts[i];
    return strings;
  }();
  return made;
}

// The formats as strings, each made once and never freed.
enum Format { kDateTimeFormat, kTwelveHourTimeFormat, kDateFormat, kTimeFormat };
const string& format_string(Format format) {
  static const string* const made = new string[4]{kDateTime, kTwelveHourTime, kDate, kTime};
  return made[format];
}

}  // namespace

template <>
const string* __time_get_c_storage<char>::__weeks() const {
  return strings_of(kWeekdays);
}
template <>
const string* __time_get_c_storage<char>::__months() const {
  return strings_of(kMonths);
}
template <>
const string* __time_get_c_storage<char>::__am_pm() const {
  return strings_of(kHalves);
}
template <>
const string& __time_get_c_storage<char>::__c() const {
  return format_string(kDateTimeFormat);
}
template <>
const string& __time_get_c_storage<char>::__r() const {
  return format_string(kTwelveHourTimeFormat);
}
template <>
const string& __time_get_c_storage<char>::__x() const {
  return format_string(kDateFormat);
}
template <>
const string& __time_get_c_storage<char>::__X() const {
  return format_string(kTimeFormat);
}

// The locale objects of the facets made by name.

__time_get::__time_get(const char* name) : __loc_(qx_byname::open(name, "time_get_byname")) {}
__time_get::__time_get(const string& name) : __time_get(name.c_str()) {}
__time_get::~__time_get() { freelocale(__loc_); }

template <>
void __time_get_storage<char>::init(const ctype<char>&) {
  for (size_t i = 0; i < 14; ++i) __weeks_[i] = kWeekdays[i];
  for (size_t i = 0; i < 24; ++i) __months_[i] = kMonths[i];
  for (size_t i = 0; i < 2; ++i) __am_pm_[i] = kHalves[i];
  __c_ = kDateTime;
  __r_ = kTwelveHourTime;
  __x_ = kDate;
  __X_ = kTime;
}

// The format of a conversion, in the locale's own terms.
template <>
string __time_get_storage<char>::__analyze(char conversion, const ctype<char>&) {
  switch (conversion) {
    case 'c':
      return kDateTime;
    case 'r':
      return kTwelveHourTime;
    case 'x':
      return kDate;
    default:
      return kTime;
  }
}

template <>
__time_get_storage<char>::__time_get_storage(const char* name) : __time_get(name) {
  init(use_facet<ctype<char>>(locale::classic()));
}
template <>
__time_get_storage<char>::__time_get_storage(const string& name) : __time_get(name) {
  init(use_facet<ctype<char>>(locale::classic()));
}

template <>
time_base::dateorder __time_get_storage<char>::__do_date_order() const {
  return time_base::mdy;
}

__time_put::__time_put(const char* name) : __loc_(qx_byname::open(name, "time_put_byname")) {}
__time_put::__time_put(const string& name) : __time_put(name.c_str()) {}
__time_put::~__time_put() {
  if (__loc_ != __cloc()) freelocale(__loc_);
}

// Writes one conversion, with its modifier E or O when there is one, as strftime does in "C".
void __time_put::__do_put(char* begin, char*& end, const tm* time, char conversion, char modifier) const {
  char format[] = {'%', modifier, conversion, '\0'};
  if (!modifier) {
    format[1] = conversion;
    format[2] = '\0';
  }
  end = begin + strftime(begin, end - begin, format, time);
}

void __time_put::__do_put(wchar_t* begin, wchar_t*& end, const tm* time, char conversion, char modifier) const {
  char narrow[100];
  char* narrow_end = narrow + sizeof narrow;
  __do_put(narrow, narrow_end, time, conversion, modifier);
  wchar_t* to = begin;
  for (const char* from = narrow; from != narrow_end && to != end; ++from, ++to)
    *to = static_cast<unsigned char>(*from);
  end = to;
}

// The "C" locale has no monetary punctuation: no decimal point or separator, no symbols, signs or fractional digits.
#define QX_MONEYPUNCT_INIT(International)                                                            \
  template <>                                                                                        \
  void moneypunct_byname<char, International>::init(const char* name) {                             \
    freelocale(qx_byname::open(name, "moneypunct_byname"));                                          \
    __decimal_point_ = __thousands_sep_ = CHAR_MAX;                                                  \
    __frac_digits_ = 0;                                                                              \
    __pos_format_ = __neg_format_ = {{money_base::symbol, money_base::sign, money_base::none,       \
                                      money_base::value}};                                           \
  }
QX_MONEYPUNCT_INIT(false)
QX_MONEYPUNCT_INIT(true)
#undef QX_MONEYPUNCT_INIT

}  // namespace __1
}  // namespace std
