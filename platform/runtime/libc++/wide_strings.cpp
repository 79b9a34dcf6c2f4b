// The conversions between numbers and wide strings: to_wstring, and stoi and its kin over a wstring, which throw as
// their narrow forms do.

#include <errno.h>
#include <wchar.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace std {
inline namespace __1 {

namespace {

// Reads a number with the C library's `parse`; `fits` says whether the value it gives suits the result's type.
template <class Result, class Parse, class Fits>
Result read(const char* name, const wstring& text, size_t* index, Parse parse, Fits fits) {
  // The C functions stop at the first null, so text after an embedded null is not read.
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  int saved = errno;
  // The C functions set errno on a range error but do not clear it on success, so an old ERANGE
  // would look like a failure. The caller's value is put back before anything is thrown.
  errno = 0;
  auto value = parse(begin, &end);
  int error = errno;
  errno = saved;
  // No digits were found, as in L"" or L"abc".
  if (end == begin) throw invalid_argument(string(name) + ": no conversion");
  if (error == ERANGE || !fits(value)) throw out_of_range(string(name) + ": out of range");
  // Counts skipped white space too: L" 42x" gives 3. It is left untouched when an exception is
  // thrown.
  if (index) *index = static_cast<size_t>(end - begin);
  return static_cast<Result>(value);
}

// For results of the type that the C function itself returns, where ERANGE alone tells of
// overflow.
auto any = [](auto) { return true; };

template <class T>
wstring written(const wchar_t* format, T value) {
  wstring text(32, L'\0');
  for (;;) {
    // Unlike snprintf, swprintf returns a negative value rather than the needed length when the
    // text does not fit, so the size has to be found by trying: 32, 128, 512 and so on. 1e300 with
    // %f takes 308 characters and fits on the third try.
    int size = swprintf(&text[0], text.size(), format, value);
    if (size >= 0 && static_cast<size_t>(size) < text.size()) {
      text.resize(size);
      return text;
    }
    text.resize(text.size() * 4);
  }
}

}  // namespace

int stoi(const wstring& text, size_t* index, int base) {
  // Where long is 64 bits, L"3000000000" parses without ERANGE, and only the range check rejects
  // it.
  return read<int>(
      "stoi", text, index, [base](const wchar_t* s, wchar_t** e) { return wcstol(s, e, base); },
      [](long v) { return v >= numeric_limits<int>::min() && v <= numeric_limits<int>::max(); });
}
long stol(const wstring& text, size_t* index, int base) {
  return read<long>(
      "stol", text, index, [base](const wchar_t* s, wchar_t** e) { return wcstol(s, e, base); }, any);
}
unsigned long stoul(const wstring& text, size_t* index, int base) {
  // wcstoul accepts a minus sign and negates in the unsigned type, so L"-1" gives the largest
  // value and does not throw.
  return read<unsigned long>(
      "stoul", text, index, [base](const wchar_t* s, wchar_t** e) { return wcstoul(s, e, base); }, any);
}
long long stoll(const wstring& text, size_t* index, int base) {
  return read<long long>(
      "stoll", text, index, [base](const wchar_t* s, wchar_t** e) { return wcstoll(s, e, base); }, any);
}
unsigned long long stoull(const wstring& text, size_t* index, int base) {
  return read<unsigned long long>(
      "stoull", text, index, [base](const wchar_t* s, wchar_t** e) { return wcstoull(s, e, base); }, any);
}
float stof(const wstring& text, size_t* index) {
  // wcstof applies float's own range, so L"1e39" reports ERANGE.
  return read<float>(
      "stof", text, index, [](const wchar_t* s, wchar_t** e) { return wcstof(s, e); }, any);
}
double stod(const wstring& text, size_t* index) {
  return read<double>(
      "stod", text, index, [](const wchar_t* s, wchar_t** e) { return wcstod(s, e); }, any);
}
long double stold(const wstring& text, size_t* index) {
  return read<long double>(
      "stold", text, index, [](const wchar_t* s, wchar_t** e) { return wcstold(s, e); }, any);
}

// Each format must match its argument's type exactly, since swprintf cannot check it.
wstring to_wstring(int value) { return written(L"%d", value); }
wstring to_wstring(unsigned value) { return written(L"%u", value); }
wstring to_wstring(long value) { return written(L"%ld", value); }
wstring to_wstring(unsigned long value) { return written(L"%lu", value); }
wstring to_wstring(long long value) { return written(L"%lld", value); }
wstring to_wstring(unsigned long long value) { return written(L"%llu", value); }
wstring to_wstring(float value) { return written(L"%f", static_cast<double>(value)); }
wstring to_wstring(double value) { return written(L"%f", value); }
wstring to_wstring(long double value) { return written(L"%Lf", value); }

}  // namespace __1
}  // namespace std
