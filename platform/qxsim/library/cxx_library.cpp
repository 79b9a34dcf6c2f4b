// The part of the C++ library that its headers leave out of line: the messages of the exception classes, the numbers
// to and from strings and characters, std::align, the indexes of a gslice, the prime sizes of the unordered containers
// and the clocks. libc++abi.s, libc++.s and make_source have the rest, the code that calls back into the program and
// the classes' tables.

#include <time.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <limits>
#include <ratio>
#include <vector>

#include "library/format.h"
#include "library/library.h"

namespace qx {
namespace {

// A std::string as libc++ lays it out on a little-endian machine. A long one is this, its capacity marked by the lowest
// bit; a short one has its size times two in the first byte, then its characters and a null.
struct LongString {
  uint64_t capacity;
  uint64_t size;
  Address data;
};
constexpr uint64_t kLongFlag = 1;
constexpr uint64_t kShortCapacity = sizeof(LongString) - 2;
constexpr uint64_t kStringAllocation = 16;  // a long string's memory is a multiple of this

std::string read_string(const Process& process, Address string) {
  auto whole = process.memory.load<LongString>(string);
  if (whole.capacity & kLongFlag) return std::string(process.readable(whole.data, whole.size), whole.size);
  uint8_t size = process.memory.load<uint8_t>(string) >> 1;
  return std::string(process.readable(string + 1, size), size);
}

// Into memory that holds no string yet, as the result of a routine that returns one.
void write_string(Process& process, Address string, std::string_view text) {
  if (text.size() <= kShortCapacity) {
    process.memory.store(string, uint8_t(text.size() << 1));
    process.write_string(string + 1, text);
    return;
  }
  uint64_t capacity = align_up(text.size() + 1, kStringAllocation);
  Address data = process.heap.allocate(capacity);
  if (!data) throw Fault("no memory for a string of " + std::to_string(text.size()) + " characters");
  process.write_string(data, text);
  process.memory.store(string, LongString{capacity | kLongFlag, text.size(), data});
}

// The exceptions of the library with a message keep a copy of it after their virtual table.
constexpr uint64_t kMessage = 8;

void set_message(Process& process, Address error, Address table, std::string_view text) {
  Address copy = process.duplicate(text);
  if (!copy) throw Fault("no memory for the message of an exception");
  process.memory.store(error, table);
  process.memory.store(error + kMessage, copy);
}

Address release_message(Process& process, Address error) {
  process.heap.release(process.memory.load<Address>(error + kMessage));
  process.memory.store(error + kMessage, Address{0});
  return error;
}

void add_messages(Library& library) {
  library.begin_group(nullptr);
  library.add("error_from_text",
              [](Process& p, Address error, const char* text, Address table) { set_message(p, error, table, text); });
  library.add("error_from_string", [](Process& p, Address error, Address string, Address table) {
    set_message(p, error, table, read_string(p, string));
  });
  library.add("error_copy", [](Process& p, Address error, Address other, Address table) {
    set_message(p, error, table, p.memory.string(p.memory.load<Address>(other + kMessage)));
  });
  library.add("error_assign", [](Process& p, Address error, Address other) {
    if (error == other) return error;
    std::string text = p.memory.string(p.memory.load<Address>(other + kMessage));
    release_message(p, error);
    set_message(p, error, p.memory.load<Address>(error), text);
    return error;
  });
  library.add("error_release", release_message);
  library.add("error_what", [](Process& p, Address error) { return p.memory.load<Address>(error + kMessage); });
}

template <class T>
std::string print_number(const char* format, T value) {
  if constexpr (std::is_same_v<T, Quad>) {
    std::string text(strfromf128(nullptr, 0, format, value), '\0');
    strfromf128(text.data(), text.size() + 1, format, value);
    return text;
  } else {
    std::string text(snprintf(nullptr, 0, format, value), '\0');
    snprintf(text.data(), text.size() + 1, format, value);
    return text;
  }
}

// What a conversion from a string gives: whether it failed, the text of the exception then, and the value.
enum ConversionError : uint64_t { kConverted, kNoConversion, kOutOfRange };
template <class T>
using Conversion = std::pair<Pair<uint64_t>, T>;

template <class T>
auto read_number(const char* text, char** end, int base) {
  if constexpr (std::is_same_v<T, float>)
    return strtof(text, end);
  else if constexpr (std::is_same_v<T, double>)
    return strtod(text, end);
  else if constexpr (std::is_same_v<T, Quad>)
    return strtof128(text, end);
  else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long>)
    return strtol(text, end, base);
  else if constexpr (std::is_same_v<T, unsigned long>)
    return strtoul(text, end, base);
  else if constexpr (std::is_same_v<T, long long>)
    return strtoll(text, end, base);
  else
    return strtoull(text, end, base);
}

// The exceptions carry the routine's name and what went wrong, as the library that the headers come from has them.
// The program's errno stays as it was.
template <class T>
Conversion<T> convert(Process& process, const char* name, Address string, Address index, int base) {
  std::string text = read_string(process, string);
  char* end = nullptr;
  int saved = errno;
  errno = 0;
  auto value = read_number<T>(text.c_str(), &end, base);
  bool is_out_of_range = errno == ERANGE;
  if constexpr (std::is_same_v<T, int>) is_out_of_range |= value < INT_MIN || value > INT_MAX;
  errno = saved;
  auto failed = [&](ConversionError error, const char* how) -> Conversion<T> {
    return {{error, process.constant((std::string(name) + ": " + how).c_str())}, 0};
  };
  if (end == text.c_str()) return failed(kNoConversion, "no conversion");
  if (is_out_of_range) return failed(kOutOfRange, "out of range");
  if (index) process.memory.store(index, uint64_t(end - text.c_str()));
  return {{kConverted, 0}, T(value)};
}

const std::string kStringParameters = "ERKNS_12basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEEEPm";

void add_numbers(Library& library) {
  library.begin_group("c++");
#define TO_STRING(code, format, type)      \
  library.add("_ZNSt3__19to_stringE" code, \
              [](Process& p, Address result, type value) { write_string(p, result, print_number(format, value)); });
#define FROM_STRING(name, type, has_base)
#include "library/cxx_library.def"
#undef TO_STRING
#undef FROM_STRING

  library.begin_group(nullptr);
#define TO_STRING(code, format, type)
#define FROM_STRING(name, type, has_base)                                                                     \
  library.add(cxx_conversion_name(#name, has_base), [](Process& p, Address string, Address index, int base) { \
    return convert<type>(p, #name, string, index, has_base ? base : 0);                                       \
  });
#include "library/cxx_library.def"
#undef TO_STRING
#undef FROM_STRING
}

// The decimal digits of a number, without a null, for std::to_chars; gives their end.
Address write_digits(Process& process, uint64_t value, Address buffer) {
  std::string digits = std::to_string(value);
  process.write(buffer, digits);
  return buffer + digits.size();
}

// std::to_chars of a floating-point number. The standard fixes the text to the last digit, so the host's is the
// program's; the library that the headers come from writes a long double as the double nearest to it. The result, a
// pointer and an error code, comes back in memory.
struct CharsResult {
  Address end;
  int32_t error;
};
constexpr uint64_t kMostChars = uint64_t{1} << 24;  // the longest text that one call may write

template <class R>
void floating_to_chars(Process& p, Address result, Address first, Address last, R value,
                       std::optional<std::chars_format> format, std::optional<int> precision) {
  if (last < first) throw Fault("to_chars into a range that ends at " + hex(last) + ", before " + hex(first));
  std::vector<char> text(std::min(last - first, kMostChars));
  std::to_chars_result host{};
  auto number = std::conditional_t<std::is_same_v<R, Quad>, double, R>(value);
  if (precision)
    host = std::to_chars(text.data(), text.data() + text.size(), number, *format, *precision);
  else if (format)
    host = std::to_chars(text.data(), text.data() + text.size(), number, *format);
  else
    host = std::to_chars(text.data(), text.data() + text.size(), number);
  if (host.ec == std::errc::value_too_large) {
    if (last - first > kMostChars) throw Fault("to_chars of more than " + std::to_string(kMostChars) + " characters");
    p.memory.store(result, CharsResult{last, EOVERFLOW});
    return;
  }
  p.write(first, std::string_view(text.data(), host.ptr - text.data()));
  p.memory.store(result, CharsResult{first + (host.ptr - text.data()), 0});
}

// The three forms of to_chars for one real type, whose code ends their names.
template <class R>
void add_floating_to_chars(Library& library, const std::string& code) {
  const std::string name = "_ZNSt3__18to_charsEPcS0_" + code;
  library.add(name, [](Process& p, Address result, Address first, Address last, R value) {
    floating_to_chars(p, result, first, last, value, std::nullopt, std::nullopt);
  });
  library.add(name + "NS_12chars_formatE",
              [](Process& p, Address result, Address first, Address last, R value, int format) {
                floating_to_chars(p, result, first, last, value, std::chars_format(format), std::nullopt);
              });
  library.add(name + "NS_12chars_formatEi",
              [](Process& p, Address result, Address first, Address last, R value, int format, int precision) {
                floating_to_chars(p, result, first, last, value, std::chars_format(format), precision);
              });
}

// std::align: the first address in [pointer, pointer + space) that is a multiple of `alignment` and leaves `size`
// bytes, which the pointer and the space then describe from there on; null if there is none, and then both stay.
Address align(uint64_t alignment, uint64_t size, Address* pointer, uint64_t* space) {
  if (size > *space) return 0;
  uint64_t skipped = ((*pointer + alignment - 1) & -alignment) - *pointer;
  if (skipped > *space - size) return 0;
  *pointer += skipped;
  *space -= skipped;
  return *pointer;
}

// A valarray is a pair of pointers, to its first element and past its last; a gslice holds three of size_t.
struct Valarray {
  Address begin, end;
};
constexpr uint64_t kSizeBytes = 8;
constexpr uint64_t kGsliceSizes = 0, kGsliceStrides = 16, kGsliceIndexes = 32;
constexpr uint64_t kMostIndexes = uint64_t{1} << 28;

std::vector<uint64_t> read_sizes(const Process& process, Address valarray) {
  auto whole = process.memory.load<Valarray>(valarray);
  if (whole.end < whole.begin || (whole.end - whole.begin) % kSizeBytes)
    throw Fault("broken valarray at " + hex(valarray));
  std::vector<uint64_t> sizes((whole.end - whole.begin) / kSizeBytes);
  for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = process.memory.load<uint64_t>(whole.begin + i * kSizeBytes);
  return sizes;
}

// gslice::__init: the indexes that a generalised slice picks, start + the sum of index[i] * stride[i] for each index
// below its size, the last dimension running fastest, into the slice's third valarray, which is still empty.
void init_gslice(Process& p, Address slice, uint64_t start) {
  auto sizes = read_sizes(p, slice + kGsliceSizes);
  auto strides = read_sizes(p, slice + kGsliceStrides);
  if (strides.size() < sizes.size()) throw Fault("a gslice with fewer strides than sizes");
  uint64_t count = !sizes.empty();
  for (uint64_t size : sizes) {
    if (size && count > kMostIndexes / size) throw Fault("a gslice of too many elements");
    count *= size;
  }
  if (!count) return;
  Address indexes = p.heap.allocate(count * kSizeBytes);
  if (!indexes) throw Fault("no memory for the indexes of a gslice");
  std::vector<uint64_t> place(sizes.size());
  uint64_t index = start;
  for (uint64_t k = 0; k < count; ++k) {
    p.memory.store(indexes + k * kSizeBytes, index);
    for (size_t i = sizes.size(); i-- > 0;) {
      index += strides[i];
      if (++place[i] < sizes[i]) break;
      index -= strides[i] * place[i];
      place[i] = 0;
    }
  }
  p.memory.store(slice + kGsliceIndexes, Valarray{indexes, indexes + count * kSizeBytes});
}

bool is_prime(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t divisor = 2; divisor <= n / divisor; ++divisor) {
    if (n % divisor == 0) return false;
  }
  return true;
}

// The clocks count microseconds of calendar time and nanoseconds of steady time.
int64_t read_clock(clockid_t clock, int64_t per_second) {
  timespec now;
  clock_gettime(clock, &now);
  return now.tv_sec * per_second + now.tv_nsec / (std::nano::den / per_second);
}

}  // namespace

std::string cxx_conversion_name(const std::string& name, bool has_base) {
  return "_ZNSt3__1" + std::to_string(name.size()) + name + kStringParameters + (has_base ? "i" : "");
}

void add_cxx_library(Library& library) {
  add_messages(library);
  add_numbers(library);

  library.begin_group("c++");
  // The smallest prime that is not less than n, for a bucket count. There is one for every n that fits in 32 bits.
  library.add("_ZNSt3__112__next_primeEm", [](uint64_t n) {
    if (n > std::numeric_limits<uint32_t>::max()) throw Fault("no bucket count for " + std::to_string(n) + " buckets");
    while (!is_prime(n)) ++n;
    return n;
  });
  // __shared_weak_count::lock: a new owner, unless the last one has gone. The count of owners is one less.
  library.add("_ZNSt3__119__shared_weak_count4lockEv", [](Process& p, Address count) {
    constexpr uint64_t kOwners = 8;
    auto owners = p.memory.load<int64_t>(count + kOwners);
    if (owners == -1) return Address{0};
    p.memory.store(count + kOwners, owners + 1);
    return count;
  });
  library.add("_ZNSt3__16__itoa8__u32toaEjPc",
              [](Process& p, uint32_t value, Address buffer) { return write_digits(p, value, buffer); });
  library.add("_ZNSt3__16__itoa8__u64toaEmPc", write_digits);
  library.add("_ZNSt3__15alignEmmRPvRm", align);
  library.add("_ZNSt3__16gslice6__initEm", init_gslice);
  add_floating_to_chars<float>(library, "f");
  add_floating_to_chars<double>(library, "d");
  add_floating_to_chars<Quad>(library, "e");
  // A class is returned in memory, even a time_point.
  library.add("_ZNSt3__16chrono12system_clock3nowEv",
              [](Process& p, Address result) { p.memory.store(result, read_clock(CLOCK_REALTIME, std::micro::den)); });
  library.add("_ZNSt3__16chrono12steady_clock3nowEv",
              [](Process& p, Address result) { p.memory.store(result, read_clock(CLOCK_MONOTONIC, std::nano::den)); });
  // Between the calendar clock's microseconds and time_t's seconds, which lose the fraction towards zero.
  library.add("_ZNSt3__16chrono12system_clock11from_time_tEl", [](Process& p, Address result, int64_t seconds) {
    p.memory.store(result, static_cast<uint64_t>(seconds) * std::micro::den);
  });
  library.add(
      "_ZNSt3__16chrono12system_clock9to_time_tERKNS0_10time_pointIS1_NS0_8durationIxNS_5ratioILl1ELl1000000EEEEEEE",
      [](Process& p, Address point) { return p.memory.load<int64_t>(point) / std::micro::den; });
}

}  // namespace qx
