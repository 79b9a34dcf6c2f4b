// The "C.UTF-8" locale beside "C": multibyte text in UTF-8 through setlocale and through a locale object of the
// thread, MB_CUR_MAX, printf's %ls and %lc, which fail in "C" for what ASCII lacks, and std::locale("C.UTF-8"),
// whose wide streams write UTF-8.
// FLAGS: -std=c++17 -stdlib=libc++
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <locale>
#include <sstream>

// In "C", printf stops at a wide character beyond ASCII and fails.
void c_locale_failures() {
  std::fflush(stdout);
  int written = std::printf("[%lc]", (wint_t)0x20ac);
  std::fflush(stdout);
  std::printf(" %d\n", written);
  char buffer[16];
  std::printf("%d %d\n", std::snprintf(buffer, sizeof buffer, "%ls", L"caf\xe9"),
              std::snprintf(buffer, sizeof buffer, "%ls", L"cafe"));
}

void thread_locale() {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
  std::printf("%zu ", MB_CUR_MAX);
  locale_t previous = uselocale(utf8);
  std::mbstate_t state{};
  wchar_t wide = 0;
  std::size_t size = std::mbrtowc(&wide, "\xe2\x82\xac", 3, &state);
  std::printf("%zu %zu %x ", MB_CUR_MAX, size, (unsigned)wide);
  uselocale(previous);
  freelocale(utf8);
  std::printf("%zu\n", MB_CUR_MAX);
}

int main() {
  c_locale_failures();
  thread_locale();
  std::printf("%zu ", MB_CUR_MAX);
  const char* name = std::setlocale(LC_ALL, "C.UTF-8");
  std::printf("%s %zu ", name ? name : "null", MB_CUR_MAX);
  std::mbstate_t st{};
  wchar_t w = 0;
  std::size_t n = std::mbrtowc(&w, "\xc3\xa9", 2, &st);
  char out[8] = {};
  std::size_t m = std::wcrtomb(out, 0x20ac, &st);
  std::printf("%zu %x %zu %02x%02x%02x\n", n, (unsigned)w, m, out[0] & 0xff, out[1] & 0xff, out[2] & 0xff);
  std::printf("%ls|%lc\n", L"caf\xe9", (wint_t)0x20ac);
  std::setlocale(LC_CTYPE, "C");
  std::printf("%s %zu\n", std::setlocale(LC_ALL, nullptr), MB_CUR_MAX);
  std::setlocale(LC_ALL, "C");
  std::locale utf8("C.UTF-8");
  std::cout << utf8.name() << " " << (utf8 == std::locale::classic()) << "\n";
  std::cout.flush();
  std::wcout.imbue(utf8);
  std::wcout << L"wide caf\xe9 \x20ac " << 42 << std::endl;
  std::wostringstream wo;
  wo << L"\x1f600";
  auto& cv = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(utf8);
  std::mbstate_t s2{};
  const wchar_t* wn;
  char b[16];
  char* bn;
  std::wstring ws = wo.str();
  auto r = cv.out(s2, ws.data(), ws.data() + ws.size(), wn, b, b + 16, bn);
  std::cout << r << " " << (bn - b) << " " << cv.max_length() << cv.encoding() << "\n";
  try {
    std::locale bad("C.UTF-9");
  } catch (const std::exception& e) {
    std::cout << e.what() << "\n";
  }
}
