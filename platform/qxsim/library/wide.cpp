// The rest of <wchar.h>, <wctype.h> and <uchar.h>, done by the host in the C locale. QX's wchar_t, char16_t, char32_t
// and mbstate_t are the host's, so the host works on the program's memory once a range has been checked.

#include <uchar.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "library/format.h"
#include "library/library.h"

namespace qx {
namespace {

// Registers the C library's wide-character functions with handlers that turn the program's
// addresses into host pointers, call the host and turn pointers it returns back into addresses.
// The host works directly on the program's memory, so a handler first works out how far a call can
// reach and has that range checked. Formatted printing and scanning go through the narrow engine
// instead: formats are narrowed to bytes, printed text is widened again, and scanned input is
// narrowed. The sizes asserted here must hold because program memory is reinterpreted as these
// host types.
static_assert(sizeof(wchar_t) == 4 && sizeof(mbstate_t) == 8 && sizeof(wint_t) == 4,
              "QX's wide characters and conversion state are the host's");

// Scales a count of wide characters to the bytes that addresses count: 5 characters are 20 bytes.
constexpr size_t kWide = sizeof(wchar_t);

// Gives a host pointer to `count` elements of the program's memory. A count of 0 is looked up as
// 1, so even an empty range needs a valid address.
template <class T>
T* checked(Process& process, Address address, size_t count, Access access) {
  // For a 4-byte wchar_t, address 0x1002 leaves 2 and faults before the memory is looked up.
  if (address % alignof(T)) throw Fault("misaligned pointer argument " + hex(address));
  return reinterpret_cast<T*>(process.memory.at(address, std::max<size_t>(count, 1) * sizeof(T), access));
}

// A whole string with its terminator.
const wchar_t* wide_text(Process& process, Address text) {
  // The text is measured first and one element added for its terminator: L"abc" is checked as 4
  // elements, 16 bytes.
  return checked<const wchar_t>(process, text, process.wide_string(text).size() + 1, kRead);
}

// A state may be null, when the host uses its own.
mbstate_t* state_of(Process& process, Address state) {
  // Write access is asked for because the conversions update the state in place.
  return state ? checked<mbstate_t>(process, state, 1, kWrite) : nullptr;
}

// The way back from `checked`: a host result that points into the program's memory becomes an
// address, and a null one, such as a search that found nothing, becomes the program's null.
Address address_of(Process& process, const void* found) { return found ? process.memory.address_of(found) : 0; }

// The bytes of at most one character, which is all that the host reads of them.
const char* some_bytes(Process& process, Address text, size_t& size) {
  // Lowers the caller's `size` too, so the count and the checked range stay the same.
  size = std::min(size, MB_CUR_MAX);
  // A null text stays null, since the host's conversions give it a meaning of its own: a return to
  // the initial state.
  return text ? process.readable(text, size) : nullptr;
}

// Makes a handler from one of the host's conversions to a single character. The conversion is a
// template argument, so the same body serves wchar_t, char16_t and char32_t.
template <class C, size_t (*Convert)(C*, const char*, size_t, mbstate_t*)>
size_t to_wide(Process& process, Address to, Address text, size_t size, Address state) {
  // This has to run before the conversion, which is passed the `size` that it lowers.
  const char* bytes = some_bytes(process, text, size);
  return Convert(to ? checked<C>(process, to, 1, kWrite) : nullptr, bytes, size, state_of(process, state));
}

// The opposite of to_wide. How many bytes a character takes is known only after converting it, so
// a destination is checked for the most that one can take.
template <class C, size_t (*Convert)(char*, C, mbstate_t*)>
size_t from_wide(Process& process, Address to, C character, Address state) {
  return Convert(to ? process.writable(to, MB_CUR_MAX) : nullptr, character, state_of(process, state));
}

// Functions that take and return plain values, such as btowc, are registered as they are; those
// with addresses get a handler that is given the process to translate them.
void add_conversions(Library& library) {
  library.add("btowc", btowc);
  library.add("wctob", wctob);
  library.add("mbsinit", [](Process& p, Address state) { return mbsinit(state_of(p, state)); });
  library.add("mbrlen", [](Process& p, Address text, size_t size, Address state) {
    return mbrlen(some_bytes(p, text, size), size, state_of(p, state));
  });
  library.add("mbrtowc", to_wide<wchar_t, mbrtowc>);
  library.add("mbrtoc16", to_wide<char16_t, mbrtoc16>);
  library.add("mbrtoc32", to_wide<char32_t, mbrtoc32>);
  library.add("wcrtomb", from_wide<wchar_t, wcrtomb>);
  library.add("c16rtomb", from_wide<char16_t, c16rtomb>);
  library.add("c32rtomb", from_wide<char32_t, c32rtomb>);
  library.add("mbtowc", [](Process& p, Address to, Address text, size_t size) {
    return mbtowc(to ? checked<wchar_t>(p, to, 1, kWrite) : nullptr, some_bytes(p, text, size), size);
  });
  library.add("mblen", [](Process& p, Address text, size_t size) { return mblen(some_bytes(p, text, size), size); });
  library.add("wctomb", [](Process& p, Address to, wchar_t character) {
    return wctomb(to ? p.writable(to, MB_CUR_MAX) : nullptr, character);
  });
  // The sizes that the host needs come first, without writing anything.
  library.add("mbstowcs", [](Process& p, Address to, const char* text, size_t limit) {
    // With a null destination the host only counts, leaving out the terminator: "abc" gives 3.
    // SIZE_MAX stands for a sequence that can't be converted and is returned before the
    // destination is looked at.
    size_t needed = mbstowcs(nullptr, text, 0);
    if (!to || needed == SIZE_MAX) return needed;
    // The host writes no more than the smaller of the text with its terminator and the limit. For
    // "abc", a limit of 10 has 4 elements checked and a limit of 2 has 2, so a limit beyond the
    // real buffer does no harm when the text fits.
    return mbstowcs(checked<wchar_t>(p, to, std::min(needed + 1, limit), kWrite), text, limit);
  });
  library.add("wcstombs", [](Process& p, Address to, Address text, size_t limit) {
    size_t needed = wcstombs(nullptr, wide_text(p, text), 0);
    if (!to || needed == SIZE_MAX) return needed;
    // The limit and the count are in bytes here, so the destination needs no alignment.
    return wcstombs(p.writable(to, std::min(needed + 1, limit)), wide_text(p, text), limit);
  });
  library.add("mbsrtowcs", [](Process& p, Address to, Address source, size_t limit, Address state) {
    // `source` is the address of the program's pointer to the text, not of the text itself. The
    // host is given a host pointer in its place, which is translated back at the end.
    const char* text = p.memory.string(p.memory.load<Address>(source));
    mbstate_t* host_state = state_of(p, state);
    // The counting pass runs on a copy of the state, so the real pass still starts from the one
    // that the program gave.
    mbstate_t trial = host_state ? *host_state : mbstate_t{};
    const char* probe = text;
    size_t needed = mbsrtowcs(nullptr, &probe, 0, &trial);
    // Without a destination the program's pointer is left as it was, as C asks of a call that only
    // counts.
    if (!to || needed == SIZE_MAX) return needed;
    size_t result = mbsrtowcs(checked<wchar_t>(p, to, std::min(needed + 1, limit), kWrite), &text, limit, host_state);
    // The host leaves `text` null once it has converted the terminator, and otherwise just after
    // the last character converted. For "abc", a limit of 10 stores 0 and a limit of 2 stores the
    // start plus 2.
    p.memory.store(source, address_of(p, text));
    return result;
  });
  // Follows the steps of mbsrtowcs the other way round: the input is measured in wide characters,
  // while `limit` and the result count bytes.
  library.add("wcsrtombs", [](Process& p, Address to, Address source, size_t limit, Address state) {
    const wchar_t* text = wide_text(p, p.memory.load<Address>(source));
    mbstate_t* host_state = state_of(p, state);
    mbstate_t trial = host_state ? *host_state : mbstate_t{};
    const wchar_t* probe = text;
    size_t needed = wcsrtombs(nullptr, &probe, 0, &trial);
    if (!to || needed == SIZE_MAX) return needed;
    size_t result = wcsrtombs(p.writable(to, std::min(needed + 1, limit)), &text, limit, host_state);
    p.memory.store(source, address_of(p, text));
    return result;
  });
  // The same with the input ended after `bytes`, or `count` wide characters, as well as at its null character.
  library.add("mbsnrtowcs", [](Process& p, Address to, Address source, size_t bytes, size_t limit, Address state) {
    Address start = p.memory.load<Address>(source);
    // The input need not have a terminator within `bytes`, so no more than that is taken. With
    // "abc", 10 bytes allowed give min(10, 3 + 1) = 4, terminator included; 2 allowed give 2.
    size_t available = std::min(bytes, p.string(start, bytes).size() + 1);
    const char* text = p.readable(start, available);
    mbstate_t* host_state = state_of(p, state);
    mbstate_t trial = host_state ? *host_state : mbstate_t{};
    const char* probe = text;
    // Counting is held to `available` as the real pass is, so both see the same input and `needed`
    // fits the result.
    size_t needed = mbsnrtowcs(nullptr, &probe, available, 0, &trial);
    if (!to || needed == SIZE_MAX) return needed;
    size_t room = std::min(needed + 1, limit);
    size_t result = mbsnrtowcs(checked<wchar_t>(p, to, room, kWrite), &text, available, limit, host_state);
    p.memory.store(source, address_of(p, text));
    return result;
  });
  library.add("wcsnrtombs", [](Process& p, Address to, Address source, size_t count, size_t limit, Address state) {
    Address start = p.memory.load<Address>(source);
    // As in mbsnrtowcs, but in wide characters, which `checked` scales to bytes.
    size_t available = std::min(count, p.wide_string(start, count).size() + 1);
    const wchar_t* text = checked<const wchar_t>(p, start, available, kRead);
    mbstate_t* host_state = state_of(p, state);
    mbstate_t trial = host_state ? *host_state : mbstate_t{};
    const wchar_t* probe = text;
    size_t needed = wcsnrtombs(nullptr, &probe, available, 0, &trial);
    if (!to || needed == SIZE_MAX) return needed;
    size_t result = wcsnrtombs(p.writable(to, std::min(needed + 1, limit)), &text, available, limit, host_state);
    p.memory.store(source, address_of(p, text));
    return result;
  });
}

// Reads a number as the host does and gives the program the end that it found.
template <class Number, class... Base>
Number parse_wide(Process& process, Number (*convert)(const wchar_t*, wchar_t**, Base...), Address text, Address end,
                  Base... base) {
  // The host parses the program's text in place, which is what lets its end pointer be turned into
  // an address.
  const wchar_t* start = wide_text(process, text);
  wchar_t* stop = const_cast<wchar_t*>(start);
  Number value = convert(start, &stop, base...);
  // For L"12xy" the host stops after two characters, so the program gets `text` plus 8 bytes. A
  // null `end` means that the program doesn't want it.
  if (end) process.memory.store(end, address_of(process, stop));
  return value;
}

// Has the parameters of the host's wcstold, so parse_wide can take it, but returns a Quad read by
// strtof128 from a narrow copy of the text.
Quad wide_to_quad(const wchar_t* text, wchar_t** end) {
  std::string narrow;
  // Each wide character gives one byte, so an offset in the copy is the same offset in the text:
  // L"1.5x" stops at 3 in both. Ending at the first character beyond ASCII loses nothing, as no
  // number of the C locale has one.
  for (const wchar_t* at = text; *at && *at < 0x80; ++at) narrow += char(*at);
  char* stop = nullptr;
  Quad value = strtof128(narrow.c_str(), &stop);
  *end = const_cast<wchar_t*>(text) + (stop - narrow.c_str());
  return value;
}

void add_numbers(Library& library) {
  library.add("wcstof", [](Process& p, Address text, Address end) { return parse_wide(p, wcstof, text, end); });
  library.add("wcstod", [](Process& p, Address text, Address end) { return parse_wide(p, wcstod, text, end); });
  library.add("wcstold", [](Process& p, Address text, Address end) { return parse_wide(p, wide_to_quad, text, end); });
  // One handler serves the three names, which relies on long, long long and intmax_t having the
  // same width; the unsigned group below relies on the same.
  for (const char* name : {"wcstol", "wcstoll", "wcstoimax"})
    library.add(name,
                [](Process& p, Address text, Address end, int base) { return parse_wide(p, wcstol, text, end, base); });
  for (const char* name : {"wcstoul", "wcstoull", "wcstoumax"})
    library.add(
        name, [](Process& p, Address text, Address end, int base) { return parse_wide(p, wcstoul, text, end, base); });
}

// The searches run on the program's own memory rather than on copies, because a pointer that they
// find must be translated back to an address in the same text.
void add_wide_strings(Library& library) {
  library.add("wcsrchr", [](Process& p, Address text, wchar_t wanted) {
    return address_of(p, wcsrchr(wide_text(p, text), wanted));
  });
  library.add("wcsstr", [](Process& p, Address text, Address part) {
    return address_of(p, wcsstr(wide_text(p, text), wide_text(p, part)));
  });
  library.add("wcspbrk", [](Process& p, Address text, Address set) {
    return address_of(p, wcspbrk(wide_text(p, text), wide_text(p, set)));
  });
  library.add("wcsspn",
              [](Process& p, Address text, Address set) { return wcsspn(wide_text(p, text), wide_text(p, set)); });
  library.add("wcscspn",
              [](Process& p, Address text, Address set) { return wcscspn(wide_text(p, text), wide_text(p, set)); });
  library.add("wcscoll", [](Process& p, Address a, Address b) { return wcscoll(wide_text(p, a), wide_text(p, b)); });
  library.add("wcsxfrm", [](Process& p, Address to, Address from, size_t size) {
    size_t needed = wcsxfrm(nullptr, wide_text(p, from), 0);
    // A size of 0 asks for the length alone and may come with a null destination, so `to` is not
    // looked at then.
    return size ? wcsxfrm(checked<wchar_t>(p, to, size, kWrite), wide_text(p, from), size) : needed;
  });
  library.add("wcsncpy", [](Process& p, Address to, Address from, size_t size) {
    std::wstring text = p.wide_string(from, size);
    // The whole of `size` is checked because the padding writes all of it, however short the text
    // is.
    wchar_t* target = checked<wchar_t>(p, to, size, kWrite);
    // L"ab" with a size of 5 is stored as a, b and three nulls; a text of `size` characters or
    // more gets no terminator.
    for (size_t i = 0; i < size; ++i) target[i] = i < text.size() ? text[i] : 0;
    return to;
  });
  library.add("wcsncat", [](Process& p, Address to, Address from, size_t size) {
    std::wstring text = p.wide_string(from, size);
    size_t length = p.wide_string(to).size();
    // Starts on the old terminator. Appending L"cdef" to L"ab" with a size of 3 writes at `to` + 8
    // and has 4 elements checked: three characters and the new terminator, which is added beyond
    // `size`.
    wchar_t* target = checked<wchar_t>(p, to + kWide * length, text.size() + 1, kWrite);
    std::wmemcpy(target, text.data(), text.size());
    target[text.size()] = 0;
    return to;
  });
  library.add("wcsdup", [](Process& p, Address text) {
    size_t size = kWide * (p.wide_string(text).size() + 1);
    // The copy comes from the program's heap, not the host's, so that the program can free it. If
    // the allocation gives 0, nothing is copied and the program gets null.
    Address copy = p.heap.allocate(size);
    if (copy) p.write(copy, {p.readable(text, size), size});
    return copy;
  });
  library.add("wcstok", [](Process& p, Address text, Address separators, Address saved) {
    Address start = text ? text : p.memory.load<Address>(saved);
    // The host leaves a null `rest` when the text is used up, so a saved 0 means that no token is
    // left.
    if (!start) return Address{0};
    wchar_t* rest = nullptr;
    wchar_t* token = wcstok(const_cast<wchar_t*>(wide_text(p, start)), wide_text(p, separators), &rest);
    // For L"a,b" split at L",", the first call returns the start and saves the start plus 8, the
    // second returns that and saves 0, and the third returns null.
    p.memory.store(saved, address_of(p, rest));
    return address_of(p, token);
  });
}

// Wide streams go through the host's, which keeps each stream's orientation as it would for the program.
void add_wide_streams(Library& library) {
  library.add("fwide", fwide);
  for (const char* name : {"fgetwc", "getwc"}) library.add(name, [](FILE* stream) { return fgetwc(stream); });
  library.add("getwchar", getwchar);
  for (const char* name : {"fputwc", "putwc"})
    library.add(name, [](wchar_t character, FILE* stream) { return fputwc(character, stream); });
  library.add("putwchar", putwchar);
  library.add("ungetwc", ungetwc);
  library.add("fputws", [](Process& p, Address text, FILE* stream) { return fputws(wide_text(p, text), stream); });
  library.add("fgetws", [](Process& p, Address buffer, int size, FILE* stream) {
    // Has to come before `checked`, where a negative size would turn into a huge unsigned count.
    if (size <= 0) return Address{0};
    return address_of(p, fgetws(checked<wchar_t>(p, buffer, size, kWrite), size, stream));
  });
}

// Formats with the narrow engine, which the C locale allows: each wide character of the format is one byte.
bool narrow_format(Process& process, Address format, std::string& narrow) {
  // Characters are appended, so `narrow` must come in empty; after a failure it holds only those
  // before the one refused. Scanning uses this for its input text as well as for formats.
  for (wchar_t character : process.wide_string(format)) {
    if (character >= 0x80) {
      errno = EILSEQ;
      return false;
    }
    narrow += char(character);
  }
  return true;
}

// Formats to bytes and widens them. `failed` is set on every path, and errno is EILSEQ whenever it
// is true.
std::wstring format_wide(Process& process, const std::string& format, VaList arguments, bool& failed) {
  std::string text;
  try {
    text = format_text(process, format.c_str(), arguments);
  } catch (const UnprintableText&) {
    failed = true;
    errno = EILSEQ;
    return std::wstring();
  }
  // A byte gives at most one wide character, so as many elements as there are bytes are enough;
  // the resize below cuts them to the number converted.
  std::wstring wide(text.size(), 0);
  size_t length = mbstowcs(wide.data(), text.c_str(), wide.size());
  failed = length == SIZE_MAX;
  if (failed) errno = EILSEQ;
  wide.resize(failed ? 0 : length);
  return wide;
}

// The whole text is formatted before the stream is touched, so a format or conversion that fails
// writes nothing. Returns the number of wide characters, or -1.
int print_wide(Process& process, FILE* stream, Address format, VaList arguments) {
  std::string narrow;
  bool failed = !narrow_format(process, format, narrow);
  std::wstring text = failed ? L"" : format_wide(process, narrow, arguments, failed);
  if (failed || fputws(text.c_str(), stream) < 0) return -1;
  return text.size();
}

// As the host's swprintf: a text that does not fit in `size` characters is an error.
int print_wide_buffer(Process& process, Address buffer, size_t size, Address format, VaList arguments) {
  std::string narrow;
  bool failed = !narrow_format(process, format, narrow);
  std::wstring text = failed ? L"" : format_wide(process, narrow, arguments, failed);
  // The terminator needs room too: 5 characters fit in a size of 6 but not of 5. A size of 0
  // therefore always fails, and the buffer is then left untouched.
  if (failed || text.size() >= size) {
    if (size) process.memory.store(buffer, wchar_t{0});
    // A failed conversion has already set EILSEQ, which must not be overwritten.
    if (!failed) errno = EOVERFLOW;
    return -1;
  }
  // Only what is written is checked, not the `size` that the program claims.
  wchar_t* target = checked<wchar_t>(process, buffer, text.size() + 1, kWrite);
  std::wmemcpy(target, text.c_str(), text.size() + 1);
  return text.size();
}

// Scans with the narrow engine, on the narrow form of a text of the C locale.
int scan_wide_text(Process& process, Address text, Address format, VaList arguments) {
  std::string narrow_text, narrow;
  if (!narrow_format(process, text, narrow_text) || !narrow_format(process, format, narrow)) return EOF;
  // Reads straight from `narrow_text`, which must outlive the stream: being declared later, the
  // stream is closed first on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> input(fmemopen(narrow_text.data(), narrow_text.size(), "r"), fclose);
  return input ? scan_text(process, input.get(), narrow.c_str(), arguments) : EOF;
}

// A narrow view of a wide stream, one character at a time, so that the narrow engine takes no more from the stream
// than it reads: what it looks at last and puts back goes back to the stream at the end.
struct WideSource {
  // Borrowed: closing the narrow view leaves this stream open.
  FILE* stream;
  // Cleared when the scan is over, after which `read` reports the end of the input without
  // touching the stream.
  bool may_read = true;

  // Called by stdio to fill the narrow stream: 1 is a byte delivered, 0 the end and -1 an error.
  // It gives one byte however many are asked for.
  static ssize_t read(void* cookie, char* buffer, size_t size) {
    auto* source = static_cast<WideSource*>(cookie);
    if (!source->may_read || size == 0) return 0;
    wint_t character = fgetwc(source->stream);
    // WEOF stands for both the end and an error, which ferror tells apart.
    if (character == WEOF) return ferror(source->stream) ? -1 : 0;
    int byte = wctob(character);
    if (byte == EOF) {
      errno = EILSEQ;
      return -1;
    }
    buffer[0] = char(byte);
    return 1;
  }
};

int scan_wide_stream(Process& process, FILE* stream, Address format, VaList arguments) {
  std::string narrow;
  if (!narrow_format(process, format, narrow)) return EOF;
  WideSource source{stream};
  // The cookie points at the local `source`, so the view must be closed before it goes; the order
  // of declaration sees to that.
  std::unique_ptr<FILE, int (*)(FILE*)> input(fopencookie(&source, "r", {WideSource::read, nullptr, nullptr, nullptr}),
                                              fclose);
  // Buffering has to be off before the first read, so that the view asks for a character only when
  // the engine does.
  if (!input || setvbuf(input.get(), nullptr, _IONBF, 0)) return EOF;
  int result = scan_text(process, input.get(), narrow.c_str(), arguments);
  // From here getc can return only a byte that the engine put back. Scanning L"12x" with L"%d"
  // reads the x and returns it, so the x goes back and is the next character that the program
  // reads.
  source.may_read = false;
  int put_back = getc(input.get());
  if (put_back != EOF) ungetwc(btowc(put_back), stream);
  return result;
}

// Registers three scanning and three printing functions. `Rest` is the form in which the variable
// arguments arrive, Ellipsis for wprintf or VaList for vwprintf, and is passed on as a VaList in
// both cases.
template <class Rest>
void add_wide_formatted(Library& library, const std::string& prefix) {
  library.add(prefix + "wscanf",
              [](Process& p, Address format, Rest rest) { return scan_wide_stream(p, stdin, format, rest); });
  library.add(prefix + "fwscanf", [](Process& p, FILE* stream, Address format, Rest rest) {
    return scan_wide_stream(p, stream, format, rest);
  });
  library.add(prefix + "swscanf", [](Process& p, Address text, Address format, Rest rest) {
    return scan_wide_text(p, text, format, rest);
  });
  library.add(prefix + "wprintf",
              [](Process& p, Address format, Rest rest) { return print_wide(p, stdout, format, rest); });
  library.add(prefix + "fwprintf",
              [](Process& p, FILE* stream, Address format, Rest rest) { return print_wide(p, stream, format, rest); });
  library.add(prefix + "swprintf", [](Process& p, Address buffer, size_t size, Address format, Rest rest) {
    return print_wide_buffer(p, buffer, size, format, rest);
  });
}

// The program's handles of classes and mappings are indexes into these, plus one.
constexpr const char* kClasses[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                    "lower", "print", "punct", "space", "upper", "xdigit"};
// The order fixes the handles: tolower is 1 and toupper is 2.
constexpr const char* kMappings[] = {"tolower", "toupper"};

// A name that isn't in the table gives 0, which wctype and wctrans return for an unknown one;
// "alpha", at index 1, gives 2.
template <size_t N>
uint64_t handle_of(const char* const (&names)[N], const char* name) {
  auto found =
      std::find_if(std::begin(names), std::end(names), [&](const char* known) { return !strcmp(known, name); });
  return found == std::end(names) ? 0 : found - std::begin(names) + 1;
}

template <size_t N>
const char* named(const char* const (&names)[N], uint64_t handle) {
  // The subtraction is unsigned, so handle 0 wraps to the largest value and fails the same test as
  // one that is too big. Of the 12 classes, handle 12 gives "xdigit" and 13 gives null.
  return handle - 1 < N ? names[handle - 1] : nullptr;
}

// The host's own handles stay out of the program: each call finds the name again and asks the host
// for its handle. With an unknown handle, iswctype answers 0 and towctrans returns the character
// unchanged.
void add_classes(Library& library) {
  library.add("wctype", [](const char* name) { return handle_of(kClasses, name); });
  library.add("iswctype", [](wint_t character, uint64_t handle) {
    const char* name = named(kClasses, handle);
    return name ? iswctype(character, wctype(name)) : 0;
  });
  library.add("wctrans", [](const char* name) { return handle_of(kMappings, name); });
  library.add("towctrans", [](wint_t character, uint64_t handle) {
    const char* name = named(kMappings, handle);
    return name ? towctrans(character, wctrans(name)) : character;
  });
}

}  // namespace

// The entry point for the rest of the simulator. The group is begun before any function is added,
// and the formatted functions are added twice, plain and with the prefix "v".
void add_wide(Library& library) {
  library.begin_group("c");
  add_conversions(library);
  add_numbers(library);
  add_wide_strings(library);
  add_wide_streams(library);
  add_wide_formatted<Ellipsis>(library, "");
  add_wide_formatted<VaList>(library, "v");
  add_classes(library);
}

}  // namespace qx
