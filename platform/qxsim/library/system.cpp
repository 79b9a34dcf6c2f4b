// Anonymous memory, clocks, the calendar and the locale. QX's flags and error numbers are the host's.

#include <fcntl.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <ctime>
#include <cwchar>

#include "library/library.h"
#include "object_format.h"

namespace qx {
namespace {

static_assert(O_CREAT == 0100 && O_APPEND == 02000 && MAP_ANONYMOUS == 0x20 && EILSEQ == 84,
              "the headers of the QX installation have these numbers");

// QX's struct tm, laid out as the host's.
struct CalendarTime {
  int second, minute, hour, day, month, year, weekday, day_of_year, is_summer;
  int64_t offset;  // from UTC, in seconds
  Address zone;    // the zone's abbreviation
};

// A fixed address can be had below the image, where nothing else lies.
Address map_memory(Process& process, Address address, size_t size, int, int flags, int file) {
  constexpr Address kFailed = ~Address{0};
  bool is_free = address && address % kPageSize == 0 && address < kImageBase && size <= kImageBase - address;
  if (!(flags & MAP_ANONYMOUS)) {
    errno = fcntl(file, F_GETFD) < 0 ? EBADF : ENODEV;
    return kFailed;
  }
  if (size == 0 || (flags & MAP_FIXED && !is_free)) {
    errno = EINVAL;
    return kFailed;
  }
  if (flags & MAP_FIXED)
    std::memset(process.memory.map(address, size, kRead | kWrite), 0, size);
  else
    address = process.heap.allocate_zeros(std::max(size, align_up(size, kPageSize)), kPageSize);
  return address ? address : kFailed;
}

// A mapping that the heap holds grows by moving, when it may; one that shrinks keeps the pages it has.
Address remap_memory(Process& process, Address address, size_t old_size, size_t size, int flags) {
  constexpr Address kFailed = ~Address{0};
  if (address % kPageSize || size == 0 || flags & ~MREMAP_MAYMOVE) {
    errno = EINVAL;
    return kFailed;
  }
  if (!process.heap.owns(address)) {
    errno = EFAULT;
    return kFailed;
  }
  if (size <= old_size) return address;
  Address moved = flags & MREMAP_MAYMOVE ? process.heap.allocate_zeros(align_up(size, kPageSize), kPageSize) : 0;
  if (!moved) {
    errno = ENOMEM;
    return kFailed;
  }
  process.write(moved, {process.readable(address, old_size), old_size});
  process.heap.release(address);
  return moved;
}

// The zone is read only where the host reads it, for a %Z: mktime and the rest leave it alone, so it may hold anything.
tm to_host(const Process& process, const CalendarTime& t, bool reads_zone = false) {
  const char* zone = reads_zone && t.zone ? process.memory.string(t.zone) : nullptr;
  return {t.second, t.minute, t.hour, t.day, t.month, t.year, t.weekday, t.day_of_year, t.is_summer, t.offset, zone};
}

CalendarTime from_host(Process& process, const tm& t) {
  return {t.tm_sec,
          t.tm_min,
          t.tm_hour,
          t.tm_mday,
          t.tm_mon,
          t.tm_year,
          t.tm_wday,
          t.tm_yday,
          t.tm_isdst,
          t.tm_gmtoff,
          process.constant(t.tm_zone)};
}

// Into the program's record, or into the one that gmtime and localtime share when it gives none.
template <tm* (*Convert)(const time_t*, tm*)>
Address break_down(Process& process, const time_t* time, Address calendar) {
  tm host;
  if (!Convert(time, &host)) return 0;
  if (!calendar) {
    if (!process.calendar_time) process.calendar_time = process.heap.allocate(sizeof(CalendarTime));
    calendar = process.calendar_time;
  }
  process.memory.store(calendar, from_host(process, host));
  return calendar;
}

void add_time(Library& library) {
  library.add("clock", clock);
  library.add("clock_gettime", clock_gettime);
  library.add("clock_getres", [](Process& p, clockid_t clock, Address resolution) {
    timespec host;
    int result = clock_getres(clock, &host);
    if (result == 0 && resolution) p.memory.store(resolution, host);
    return result;
  });
  library.add("timespec_get", [](timespec* time, int base) {
    return base == TIME_UTC && clock_gettime(CLOCK_REALTIME, time) == 0 ? base : 0;
  });
  library.add("gettimeofday", [](timeval* now) { return gettimeofday(now, nullptr); });
  library.add("time", [](Process& p, Address copy) {
    time_t now = time(nullptr);
    if (copy) p.memory.store(copy, now);
    return now;
  });
  library.add("difftime", difftime);
  // Reads no zone: the record comes back normalised, named as the host's names UTC.
  library.add("timegm", [](Process& p, CalendarTime* calendar) {
    tm host = to_host(p, *calendar);
    time_t time = timegm(&host);
    *calendar = from_host(p, host);
    return time;
  });
  // Only the fields that the format names change, the zone's name not at all; the result is the place after the text
  // that was read.
  library.add("strptime", [](Process& p, Address text, const char* format, CalendarTime* calendar) {
    const char* host_text = p.memory.string(text);
    tm host = to_host(p, *calendar);
    const char* end = strptime(host_text, format, &host);
    if (!end) return Address{0};
    Address zone = calendar->zone;
    *calendar = from_host(p, host);
    calendar->zone = zone;
    return text + (end - host_text);
  });
  library.add("asctime", [](Process& p, const CalendarTime* calendar) {
    tm host = to_host(p, *calendar);
    return p.constant(asctime(&host));
  });
  library.add("wcsftime", [](Process& p, Address buffer, size_t size, Address format, const CalendarTime* calendar) {
    std::wstring wide_format = p.wide_string(format);
    tm host = to_host(p, *calendar, wide_format.find(L'Z') != std::wstring::npos);
    auto* wide_buffer = reinterpret_cast<wchar_t*>(p.writable(buffer, size * sizeof(wchar_t)));
    return wcsftime(wide_buffer, size, wide_format.c_str(), &host);
  });
}

// What tzset leaves in the host's library, as libc.s keeps it for tzname, timezone and daylight.
struct Zone {
  Address names[2];
  int64_t seconds_west;
  int32_t has_summer_time;
};

// The calls that may read the zone anew, which libc.s makes under these names and follows with copy_zone.
void add_zone_readers(Library& library) {
  library.add("zone_gmtime", [](Process& p, const time_t* time) { return break_down<gmtime_r>(p, time, 0); });
  // The host's localtime reads TZ anew each time, as its localtime_r does not.
  library.add("zone_localtime", [](Process& p, const time_t* time) {
    tzset();
    return break_down<localtime_r>(p, time, 0);
  });
  library.add("zone_gmtime_r", [](Process& p, const time_t* time, CalendarTime* calendar) {
    return break_down<gmtime_r>(p, time, p.memory.address_of(calendar));
  });
  library.add("zone_localtime_r", [](Process& p, const time_t* time, CalendarTime* calendar) {
    return break_down<localtime_r>(p, time, p.memory.address_of(calendar));
  });
  library.add("zone_tzset", tzset);
  library.add("zone_mktime", [](Process& p, CalendarTime* calendar) {
    tm host = to_host(p, *calendar);
    time_t time = mktime(&host);
    *calendar = from_host(p, host);
    return time;
  });
  library.add("zone_ctime", [](Process& p, const time_t* time) { return p.constant(ctime(time)); });
  library.add("zone_strftime",
              [](Process& p, Address buffer, size_t size, const char* format, const CalendarTime* calendar) {
                tm host = to_host(p, *calendar, std::strchr(format, 'Z'));
                return strftime(p.writable(buffer, size), size, format, &host);
              });
  // The result of the call before passes through.
  library.add("copy_zone", [](Process& p, uint64_t result, Address zone) {
    p.memory.store(zone, Zone{{p.constant(tzname[0]), p.constant(tzname[1])}, timezone, daylight});
    return result;
  });
}

// QX's struct lconv, which is laid out as the host's.
struct LocaleNumbers {
  Address texts[10];
  char numbers[14];
};

// Those of the C locale, which is the only one.
Address locale_numbers(Process& process) {
  if (process.locale_numbers) return process.locale_numbers;
  const lconv* host = localeconv();
  LocaleNumbers numbers{};
  const char* texts[] = {host->decimal_point,   host->thousands_sep,     host->grouping,          host->int_curr_symbol,
                         host->currency_symbol, host->mon_decimal_point, host->mon_thousands_sep, host->mon_grouping,
                         host->positive_sign,   host->negative_sign};
  for (size_t i = 0; i < std::size(texts); ++i) numbers.texts[i] = process.constant(texts[i]);
  std::memcpy(numbers.numbers, &host->int_frac_digits, sizeof numbers.numbers);
  process.locale_numbers = process.heap.allocate(sizeof numbers);
  process.memory.store(process.locale_numbers, numbers);
  return process.locale_numbers;
}

// A locale object is the constant text of the name of its LC_CTYPE, "C" or "C.UTF-8", which is all that tells
// locales apart here: two of one name are one, and none needs freeing.
constexpr Address kGlobalLocale = ~Address{0};
constexpr int kCategories = 6, kAllCategories = (1 << kCategories) - 1, kCtype = 0, kAll = 6;
const char kClassic[] = "C", kUtf8[] = "C.UTF-8";

// The canonical name of a locale that there is, or null. "C.UTF-8" may be spelt as the host's C library takes it,
// with a modifier after '@' or not.
const char* locale_named(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return kClassic;
  std::string_view codeset = name.substr(0, name.find('@'));
  for (std::string_view spelling : {"C.UTF-8", "C.UTF8", "C.utf8", "C.utf-8"})
    if (codeset == spelling) return kUtf8;
  return nullptr;
}

Address new_locale(Process& process, int categories, Address name, Address base) {
  if (categories & ~kAllCategories || !name) return process.thread->error_number = EINVAL, 0;
  const char* named = locale_named(process.memory.string(name));
  if (!named) return process.thread->error_number = ENOENT, 0;
  if (categories & (1 << kCtype)) return process.constant(named);
  return base ? base : process.constant(kClassic);
}

Address use_locale(Process& process, Address locale) {
  Address previous = process.thread_locale ? process.thread_locale : kGlobalLocale;
  if (locale) process.thread_locale = locale == kGlobalLocale ? 0 : locale;
  return previous;
}

// The name of the whole global locale is its categories' name when they agree, and glibc's list of them otherwise.
std::string global_locale_name(const Process& process) {
  const auto& names = process.locale_names;
  if (std::all_of(names.begin(), names.end(), [&](const std::string& name) { return name == names[0]; }))
    return names[0];
  static const char* const kCategoryNames[] = {"LC_CTYPE",    "LC_NUMERIC",   "LC_TIME",        "LC_COLLATE",
                                               "LC_MONETARY", "LC_MESSAGES",  "LC_PAPER",       "LC_NAME",
                                               "LC_ADDRESS",  "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};
  std::string list;
  for (size_t i = 0; i < std::size(kCategoryNames); ++i)
    list += (i ? ";" : "") + std::string(kCategoryNames[i]) + "=" + names[std::min<size_t>(i, kCategories)];
  return list;
}

Address set_locale(Process& process, int category, Address name) {
  if (category < 0 || category > kAll) return process.thread->error_number = EINVAL, 0;
  if (name) {
    const char* given = process.memory.string(name);
    const char* named = locale_named(given);
    if (!named) return 0;
    // A category keeps the name that it was given, but the names of "C" are "C".
    for (int i = 0; i <= kCategories; ++i)
      if (category == kAll || category == i) process.locale_names[i] = named == kUtf8 ? given : named;
  }
  return process.constant((category == kAll ? global_locale_name(process) : process.locale_names[category]).c_str());
}

void add_locales(Library& library) {
  library.add("setlocale", set_locale);
  library.add("__ctype_get_mb_cur_max", [](Process&) { return MB_CUR_MAX; });
  library.add("localeconv", locale_numbers);
  library.add("newlocale", new_locale);
  library.add("duplocale", [](Process&, Address locale) { return locale; });
  library.add("freelocale", [](Process&, Address) {});
  library.add("uselocale", use_locale);
  // There are no message catalogues.
  library.add("catopen", [](Process& p, Address, int) { return p.thread->error_number = ENOENT, ~Address{0}; });
  library.add("catgets", [](Process&, Address, int, int, Address message) { return message; });
  library.add("catclose", [](Process& p, Address) { return p.thread->error_number = EBADF, -1; });
}

}  // namespace

// The host converts multibyte text as the program's locale says: in UTF-8 under "C.UTF-8", in ASCII under "C".
void use_program_text(const Process& process) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, kUtf8, nullptr);
  static locale_t in_use = LC_GLOBAL_LOCALE;
  bool wants_utf8 = process.thread_locale ? std::string_view(process.memory.string(process.thread_locale)) == kUtf8
                                          : locale_named(process.locale_names[kCtype]) == kUtf8;
  locale_t wanted = wants_utf8 && utf8 ? utf8 : LC_GLOBAL_LOCALE;
  if (wanted != in_use) uselocale(in_use = wanted);
}

void add_system(Library& library) {
  library.begin_group(nullptr);
  add_zone_readers(library);
  library.begin_group("c");
  add_time(library);
  library.add("__errno_location", [](Process& p) { return &p.thread->error_number; });
  library.add("mmap", map_memory);
  library.add("mremap", remap_memory);
  library.add("munmap", [](Process& p, Address address) {
    if (p.heap.owns(address)) p.heap.release(address);
    return 0;
  });
  add_locales(library);
  // The items have the host's numbers; an unknown one gives "", as there.
  library.add("nl_langinfo", [](Process& p, int item) { return p.constant(nl_langinfo(item)); });
}

}  // namespace qx
