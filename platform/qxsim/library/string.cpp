// <string.h>, <ctype.h> and their wide kin. Every range is checked before the host touches it.

#include <libgen.h>
#include <regex.h>
#include <strings.h>
#include <wchar.h>

#include <algorithm>
#include <cctype>
#include <cwctype>

#include "library/library.h"

// The host's XSI strerror_r, which <string.h> hides under _GNU_SOURCE.
extern "C" int __xpg_strerror_r(int, char*, size_t);

namespace qx {
namespace {

constexpr size_t kWide = sizeof(wchar_t);

Address copy(Process& process, Address to, Address from, size_t size) {
  process.write(to, {process.readable(from, size), size});
  return to;
}

// C leaves an overlapping memcpy undefined, so --strict stops it. A copy onto itself is what a structure's assignment
// to itself becomes.
Address copy_apart(Process& process, Address to, Address from, size_t size) {
  if (process.machine.strict && to != from && to < from + size && from < to + size)
    throw Fault("memcpy of " + std::to_string(size) + " bytes from " + hex(from) + " to " + hex(to) +
                ": the two overlap");
  return copy(process, to, from, size);
}

Address fill(Process& process, Address to, int byte, size_t size) {
  if (size) std::memset(process.writable(to, size), byte, size);
  return to;
}

int compare(Process& process, Address a, Address b, size_t size) {
  return size ? std::memcmp(process.readable(a, size), process.readable(b, size), size) : 0;
}

// Reads no further than the byte that it finds.
Address find_byte(Process& process, Address block, int byte, size_t size) {
  uint64_t available = std::min(size, process.memory.bytes_left(block, kRead));
  if (const void* found = available ? std::memchr(process.readable(block, available), byte, available) : nullptr)
    return process.memory.address_of(found);
  process.readable(block, size);
  return 0;
}

void add_blocks(Library& library) {
  library.add("memcpy", copy_apart);
  library.add("memmove", copy);
  library.add("mempcpy",
              [](Process& p, Address to, Address from, size_t size) { return copy_apart(p, to, from, size) + size; });
  library.add("bcopy", [](Process& p, Address from, Address to, size_t size) { copy(p, to, from, size); });
  library.add("memccpy", [](Process& p, Address to, Address from, int stop, size_t size) {
    Address last = find_byte(p, from, stop, size);
    copy(p, to, from, last ? last + 1 - from : size);
    return last ? to + (last + 1 - from) : 0;
  });
  library.add("memset", fill);
  library.add("bzero", [](Process& p, Address to, size_t size) { fill(p, to, 0, size); });
  library.add("memcmp", compare);
  library.add("bcmp", compare);
  library.add("memchr", find_byte);
}

// These return the address after the last character that they copy.
Address copy_string(Process& process, Address to, std::string_view text) {
  process.write_string(to, text);
  return to + text.size();
}

Address copy_padded(Process& process, Address to, Address from, size_t size) {
  std::string_view text = process.string(from, size);
  process.write(to, text);
  return fill(process, to + text.size(), 0, size - text.size());
}

Address append(Process& process, Address to, Address from, size_t limit) {
  process.write_string(to + std::strlen(process.memory.string(to)), process.string(from, limit));
  return to;
}

void add_string_copies(Library& library) {
  library.add("stpcpy", [](Process& p, Address to, const char* from) { return copy_string(p, to, from); });
  library.add("strcpy", [](Process& p, Address to, const char* from) {
    copy_string(p, to, from);
    return to;
  });
  library.add("stpncpy", copy_padded);
  library.add("strncpy", [](Process& p, Address to, Address from, size_t size) {
    copy_padded(p, to, from, size);
    return to;
  });
  library.add("strncat", append);
  library.add("strcat", [](Process& p, Address to, Address from) { return append(p, to, from, SIZE_MAX); });
  library.add("strdup", [](Process& p, const char* text) { return p.duplicate(text); });
  library.add("strndup", [](Process& p, Address text, size_t limit) { return p.duplicate(p.string(text, limit)); });
  library.add("strxfrm", [](Process& p, Address to, const char* from, size_t size) {
    if (std::strlen(from) < size) copy_string(p, to, from);
    return std::strlen(from);
  });
  library.add("strerror", [](Process& p, int number) { return p.constant(std::strerror(number)); });
  // The GNU form gives the text; the XSI one, which <string.h> gives C without _GNU_SOURCE, copies it.
  library.add("strerror_r", [](Process& p, int number, Address, size_t) { return p.constant(std::strerror(number)); });
  library.add("__xpg_strerror_r", [](Process& p, int number, Address buffer, size_t size) {
    return __xpg_strerror_r(number, p.writable(buffer, size), size);
  });
  library.add("strsignal", [](Process& p, int number) { return p.constant(strsignal(number)); });
}

void check_room(Process& process, size_t needed, size_t room) {
  if (needed > room) stop_at_overflow(process);
}

// The forms that a fortified call names, with the size of the object that they write last (all ones when it is not
// known): each is its plain routine once what it writes is known to fit.
void add_checked_copies(Library& library) {
  library.add("__memcpy_chk", [](Process& p, Address to, Address from, size_t size, size_t room) {
    check_room(p, size, room);
    return copy_apart(p, to, from, size);
  });
  library.add("__memmove_chk", [](Process& p, Address to, Address from, size_t size, size_t room) {
    check_room(p, size, room);
    return copy(p, to, from, size);
  });
  library.add("__mempcpy_chk", [](Process& p, Address to, Address from, size_t size, size_t room) {
    check_room(p, size, room);
    return copy_apart(p, to, from, size) + size;
  });
  library.add("__memset_chk", [](Process& p, Address to, int byte, size_t size, size_t room) {
    check_room(p, size, room);
    return fill(p, to, byte, size);
  });
  library.add("__strcpy_chk", [](Process& p, Address to, const char* from, size_t room) {
    check_room(p, std::strlen(from) + 1, room);
    copy_string(p, to, from);
    return to;
  });
  library.add("__stpcpy_chk", [](Process& p, Address to, const char* from, size_t room) {
    check_room(p, std::strlen(from) + 1, room);
    return copy_string(p, to, from);
  });
  library.add("__strncpy_chk", [](Process& p, Address to, Address from, size_t size, size_t room) {
    check_room(p, size, room);
    copy_padded(p, to, from, size);
    return to;
  });
  library.add("__stpncpy_chk", [](Process& p, Address to, Address from, size_t size, size_t room) {
    check_room(p, size, room);
    return copy_padded(p, to, from, size);
  });
  library.add("__strcat_chk", [](Process& p, Address to, Address from, size_t room) {
    check_room(p, std::strlen(p.memory.string(to)) + p.string(from, SIZE_MAX).size() + 1, room);
    return append(p, to, from, SIZE_MAX);
  });
  library.add("__strncat_chk", [](Process& p, Address to, Address from, size_t limit, size_t room) {
    check_room(p, std::strlen(p.memory.string(to)) + p.string(from, limit).size() + 1, room);
    return append(p, to, from, limit);
  });
}

template <int (*Compare)(const char*, const char*, size_t)>
int compare_limited(Process& process, Address a, Address b, size_t limit) {
  return limit ? Compare(process.string(a, limit).data(), process.string(b, limit).data(), limit) : 0;
}

void add_string_searches(Library& library) {
  library.add("strlen", strlen);
  library.add("strnlen", [](Process& p, Address text, size_t limit) { return p.string(text, limit).size(); });
  library.add("strcmp", strcmp);
  library.add("strcoll", strcmp);
  library.add("strcasecmp", strcasecmp);
  library.add("strncmp", compare_limited<strncmp>);
  library.add("strncasecmp", compare_limited<strncasecmp>);
  library.add("strspn", strspn);
  library.add("strcspn", strcspn);
  for (const char* name : {"strchr", "index"})
    library.add(name, [](const char* s, int c) { return std::strchr(s, c); });
  for (const char* name : {"strrchr", "rindex"})
    library.add(name, [](const char* s, int c) { return std::strrchr(s, c); });
  library.add("strstr", [](const char* text, const char* part) { return std::strstr(text, part); });
  library.add("strpbrk", [](const char* text, const char* set) { return std::strpbrk(text, set); });
  library.add("strcasestr", [](const char* text, const char* part) { return strcasestr(text, part); });
  library.add("strchrnul", [](const char* text, int c) { return strchrnul(text, c); });
  // An empty part is found at the start, even of an empty block.
  library.add("memmem", [](Process& p, Address block, size_t size, Address part, size_t part_size) {
    if (!part_size) return block;
    if (part_size > size) return Address{0};
    const void* found = memmem(p.readable(block, size), size, p.readable(part, part_size), part_size);
    return found ? p.memory.address_of(found) : 0;
  });
  library.add("strtok", [](Process& p, Address text, const char* separators) {
    static char none[] = "";
    static char* rest = none;
    if (text) rest = p.writable(text, std::strlen(p.memory.string(text)) + 1);
    return strtok_r(nullptr, separators, &rest);
  });
  // The place to go on from is the program's, in *rest.
  library.add("strtok_r", [](Process& p, Address text, const char* separators, Address* rest) {
    Address start = text ? text : *rest;
    if (!start) return Address{0};
    const char* host = p.memory.string(start);
    start += std::strspn(host, separators);
    host = p.memory.string(start);
    Address end = start + std::strcspn(host, separators);
    *rest = end;
    if (end == start) return Address{0};
    if (*p.memory.string(end)) {
      *p.writable(end, 1) = 0;
      *rest = end + 1;
    }
    return start;
  });
  // Unlike strtok_r it takes no run of separators as one, and leaves *rest null after the last field.
  library.add("strsep", [](Process& p, Address* rest, const char* separators) {
    Address start = *rest;
    if (!start) return Address{0};
    Address end = start + std::strcspn(p.memory.string(start), separators);
    *rest = 0;
    if (*p.memory.string(end)) {
      *p.writable(end, 1) = 0;
      *rest = end + 1;
    }
    return start;
  });
}

// The POSIX basename and dirname may write over the path's trailing slashes and give a text of their own. The host's
// works on a copy, which goes back only where it changed, so that a path that needs no change may be a constant.
template <char* (*Split)(char*)>
Address split_path(Process& process, Address path) {
  if (!path) return process.constant(Split(nullptr));
  std::string copy(process.memory.string(path));
  const std::string original = copy;
  const char* part = Split(copy.data());
  if (copy != original) process.write(path, copy);
  if (part >= copy.data() && part <= copy.data() + copy.size()) return path + (part - copy.data());
  return process.constant(part);
}

void add_path_names(Library& library) {
  library.add("__xpg_basename", split_path<__xpg_basename>);
  library.add("dirname", split_path<dirname>);
  // The GNU form, which <string.h> gives under _GNU_SOURCE, changes nothing: after a trailing slash it gives "".
  library.add("basename", [](Process& p, Address path) {
    const char* slash = std::strrchr(p.memory.string(path), '/');
    return slash ? p.memory.address_of(slash) + 1 : path;
  });
}

Address copy_wide(Process& process, Address to, Address from) {
  return copy(process, to, from, kWide * (process.wide_string(from).size() + 1));
}

Address find_wide(Process& process, Address text, wchar_t wanted, size_t count) {
  for (; count; --count, text += kWide) {
    if (process.memory.load<wchar_t>(text) == wanted) return text;
  }
  return 0;
}

int compare_wide(Process& process, Address a, Address b, size_t count) {
  for (; count; --count, a += kWide, b += kWide) {
    uint32_t x = process.memory.load<uint32_t>(a), y = process.memory.load<uint32_t>(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int compare_wide_strings(Process& process, Address a, Address b, size_t limit) {
  return compare_wide(process, a, b, std::min(process.wide_string(a, limit).size() + 1, limit));
}

// The host folds case in the C locale, as the program sees it.
int compare_wide_ignoring_case(Process& process, Address a, Address b, size_t limit) {
  return limit ? wcsncasecmp(process.wide_string(a, limit).c_str(), process.wide_string(b, limit).c_str(), limit) : 0;
}

void add_wide_strings(Library& library) {
  library.add("wcslen", [](Process& p, Address text) { return p.wide_string(text).size(); });
  // The columns that a terminal gives each character, as the host counts them in the C locale.
  library.add("wcwidth", [](int c) { return wcwidth(wchar_t(c)); });
  library.add("wcswidth", [](Process& p, Address text, size_t limit) {
    return wcswidth(p.wide_string(text, limit).c_str(), limit);
  });
  library.add("wcscmp", [](Process& p, Address a, Address b) { return compare_wide_strings(p, a, b, SIZE_MAX); });
  library.add("wcsncmp", compare_wide_strings);
  library.add("wcscasecmp",
              [](Process& p, Address a, Address b) { return compare_wide_ignoring_case(p, a, b, SIZE_MAX); });
  library.add("wcsncasecmp", compare_wide_ignoring_case);
  library.add("wcscpy", copy_wide);
  library.add("wcscat", [](Process& p, Address to, Address from) {
    copy_wide(p, to + kWide * p.wide_string(to).size(), from);
    return to;
  });
  library.add("wcschr", [](Process& p, Address text, wchar_t wanted) {
    return find_wide(p, text, wanted, p.wide_string(text).size() + 1);
  });
  library.add("wmemchr", find_wide);
  library.add("wmemcmp", compare_wide);
  for (const char* name : {"wmemcpy", "wmemmove"})
    library.add(name,
                [](Process& p, Address to, Address from, size_t count) { return copy(p, to, from, kWide * count); });
  library.add("wmemset", [](Process& p, Address to, wchar_t character, size_t count) {
    for (size_t i = 0; i < count; ++i) p.memory.store(to + kWide * i, character);
    return to;
  });
}

// The host indexes a table with the argument.
template <int (*Test)(int)>
int classify(int character) {
  return isascii(character) ? Test(character) : 0;
}

void add_characters(Library& library) {
  const std::pair<std::string, int (*)(int)> classes[] = {
      {"alnum", classify<isalnum>}, {"alpha", classify<isalpha>}, {"blank", classify<isblank>},
      {"cntrl", classify<iscntrl>}, {"digit", classify<isdigit>}, {"graph", classify<isgraph>},
      {"lower", classify<islower>}, {"print", classify<isprint>}, {"punct", classify<ispunct>},
      {"space", classify<isspace>}, {"upper", classify<isupper>}, {"xdigit", classify<isxdigit>},
  };
  // The forms with a locale ignore it: every locale classifies bytes as "C" does.
  for (const auto& [name, test] : classes) {
    library.add("is" + name, test);
    library.add_alias("is" + name + "_l", "is" + name);
  }
  // Wide characters are the host's to classify, in the program's locale: ASCII alone in "C", all that the host
  // knows of Unicode in "C.UTF-8".
  const std::pair<std::string, int (*)(wint_t)> wide_classes[] = {
      {"alnum", iswalnum}, {"alpha", iswalpha}, {"blank", iswblank}, {"cntrl", iswcntrl},
      {"digit", iswdigit}, {"graph", iswgraph}, {"lower", iswlower}, {"print", iswprint},
      {"punct", iswpunct}, {"space", iswspace}, {"upper", iswupper}, {"xdigit", iswxdigit},
  };
  for (const auto& [name, test] : wide_classes) library.add("isw" + name, test);
  library.add("isascii", isascii);
  library.add("toascii", toascii);
  library.add("tolower", tolower);
  library.add("toupper", toupper);
  library.add_alias("tolower_l", "tolower");
  library.add_alias("toupper_l", "toupper");
  library.add("towlower", towlower);
  library.add("towupper", towupper);
}

// The forms that compiled code calls, which destroy fewer registers.
void add_vector_blocks(Library& library) {
  auto destroyed = [](unsigned first_scratch) {
    return RegisterSet{vector_library_scalars(first_scratch), registers(0, 7) | registers(63, 63), 0, true};
  };
  library.begin_group("qxc", destroyed(53));
  library.add_alias("__vec_memcpy", "memcpy");
  library.add_alias("__vec_memmove", "memmove");
  library.begin_group("qxc", destroyed(57));
  library.add_alias("__vec_memset", "memset");
  library.begin_group("qxc", destroyed(58));
  library.add_alias("__vec_bzero", "bzero");
}

}  // namespace

// QX's regex_t, laid out as the host's, and regmatch_t, which is the host's.
struct PatternHeader {
  uint64_t pattern;  // the index of the host's plus one, 0 for none
  uint64_t unused[5];
  uint64_t subexpressions;
  uint32_t flags;
};
static_assert(sizeof(PatternHeader) == sizeof(regex_t) &&
                  offsetof(PatternHeader, subexpressions) == offsetof(regex_t, re_nsub),
              "as <regex.h> lays it out");
static_assert(sizeof(regmatch_t) == 2 * sizeof(int32_t), "as <regex.h> lays it out");

regex_t* host_pattern(Process& process, Address program) {
  const uint64_t number = process.memory.load<PatternHeader>(program).pattern;
  return number && number <= process.patterns.size() ? process.patterns[number - 1].get() : nullptr;
}

int compile_pattern(Process& process, Address program, const char* text, int flags) {
  auto compiled = std::make_unique<regex_t>();
  const int status = regcomp(compiled.get(), text, flags);
  PatternHeader header = process.memory.load<PatternHeader>(program);
  header.pattern = 0;
  if (status == 0) {
    header.subexpressions = compiled->re_nsub;
    auto free_slot = std::find(process.patterns.begin(), process.patterns.end(), nullptr);
    if (free_slot == process.patterns.end()) free_slot = process.patterns.insert(free_slot, nullptr);
    *free_slot = std::move(compiled);
    header.pattern = free_slot - process.patterns.begin() + 1;
  }
  process.memory.store(program, header);
  return status;
}

// Under REG_STARTEND the text is the range that the first match names, which may hold zeros, and the offsets that
// come back count from the text's start, as on the host.
int match_pattern(Process& process, Address program, Address text, size_t count, Address matches, int flags) {
  regex_t* pattern = host_pattern(process, program);
  if (!pattern) return REG_BADPAT;
  const bool wants_matches = !pattern->no_sub && count;
  std::vector<regmatch_t> found(std::max<size_t>(count, 1));
  std::string subject;
  if (flags & REG_STARTEND) {
    std::memcpy(found.data(), process.readable(matches, sizeof(regmatch_t)), sizeof(regmatch_t));
    subject.assign(process.readable(text, found[0].rm_eo), found[0].rm_eo);
  } else {
    subject = process.memory.string(text);
  }
  const int status = regexec(pattern, subject.c_str(), count, found.data(), flags);
  if (status == 0 && wants_matches)
    process.write(matches, {reinterpret_cast<const char*>(found.data()), count * sizeof(regmatch_t)});
  return status;
}

void add_regular_expressions(Library& library) {
  library.add("regcomp", compile_pattern);
  library.add("regexec", match_pattern);
  // The host's aborts for a code that it does not know, which would end the simulator.
  library.add("regerror", [](Process& p, int code, Address program, Address buffer, size_t size) {
    if (code < REG_NOERROR || code > REG_ERPAREN) end_as_aborted(p);
    char text[256];
    const size_t length = regerror(code, program ? host_pattern(p, program) : nullptr, text, sizeof text);
    if (size) p.write_string(buffer, std::string_view(text).substr(0, size - 1));
    return length;
  });
  library.add("regfree", [](Process& p, Address program) {
    if (regex_t* pattern = host_pattern(p, program)) {
      regfree(pattern);
      p.patterns[p.memory.load<PatternHeader>(program).pattern - 1].reset();
    }
    PatternHeader header = p.memory.load<PatternHeader>(program);
    header.pattern = 0;
    p.memory.store(program, header);
  });
}

void add_strings(Library& library) {
  library.begin_group("c");
  add_blocks(library);
  add_string_copies(library);
  add_checked_copies(library);
  add_string_searches(library);
  add_path_names(library);
  add_wide_strings(library);
  add_characters(library);
  add_vector_blocks(library);
  add_regular_expressions(library);
}

}  // namespace qx
