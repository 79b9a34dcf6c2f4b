// The part of the C++ library that its headers leave out of line: the messages of the exception classes, the numbers
// to and from strings and characters, the prime sizes of the unordered containers and the clocks. libc++abi.s, libc++.s
// and make_source have the rest, the code that calls back into the program and the classes' tables.

#include <time.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <limits>
#include <ratio>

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

// The exceptions carry the routine's name, as the host's library has it. The program's errno stays as it was.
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
  Address message = process.constant(name);
  if (end == text.c_str()) return {{kNoConversion, message}, 0};
  if (is_out_of_range) return {{kOutOfRange, message}, 0};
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
