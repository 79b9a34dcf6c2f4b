// The classes and cases of wide characters beyond ASCII, through the C library and through ctype<wchar_t>, in the
// "C" locale, which knows ASCII alone, and in "C.UTF-8", which knows the letters, digits and spaces of other scripts.
// FLAGS: -std=c++17 -stdlib=libc++
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <locale>

// Latin-1 and Latin Extended letters, Greek, Cyrillic, Armenian, Hebrew, CJK and kana, digits of other scripts,
// fullwidth forms, spaces and separators, punctuation, marks, controls and characters that are not assigned.
const wchar_t kCharacters[] = {
    L'A',    L'z',    L'5',    L' ',    L'\t',   0x7f,    0x80,    0x85,    0xa0,    0xaa,    0xb2,    0xb5,
    0xbf,    0xc0,    0xd7,    0xdf,    0xe9,    0xf7,    0xff,    0x100,   0x131,   0x178,   0x1c5,   0x1f1,
    0x2b0,   0x300,   0x386,   0x391,   0x3a3,   0x3b1,   0x3c2,   0x3d0,   0x401,   0x416,   0x436,   0x451,
    0x4c0,   0x531,   0x561,   0x5d0,   0x5f3,   0x660,   0x669,   0x6f0,   0x966,   0xe50,   0x10a0,  0x1e9e,
    0x1f00,  0x1f88,  0x2000,  0x2007,  0x200b,  0x2028,  0x2029,  0x202f,  0x205f,  0x20ac,  0x2160,  0x2170,
    0x2460,  0x24b6,  0x24d0,  0x3000,  0x3001,  0x3042,  0x30a2,  0x4e00,  0x4e2d,  0x9fa5,  0xac00,  0xd7a3,
    0xe000,  0xfeff,  0xff10,  0xff21,  0xff41,  0xfffd,  0x10400, 0x10428, 0x1d400, 0x1f600, 0x20000, 0x10ffff,
};

void through_c_library(const char* locale) {
  std::setlocale(LC_ALL, locale);
  static const char* const kClasses[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                         "lower", "print", "punct", "space", "upper", "xdigit"};
  int (*const kTests[])(wint_t) = {iswalnum, iswalpha, iswblank, iswcntrl, iswdigit, iswgraph,
                                   iswlower, iswprint, iswpunct, iswspace, iswupper, iswxdigit};
  std::printf("C library in %s\n", locale);
  for (wchar_t c : kCharacters) {
    unsigned direct = 0, by_name = 0;
    for (int i = 0; i < 12; ++i) {
      direct |= (kTests[i](c) != 0) << i;
      by_name |= (iswctype(c, wctype(kClasses[i])) != 0) << i;
    }
    std::printf("%6x %03x %03x %6x %6x %6x %6x\n", unsigned(c), direct, by_name, unsigned(towupper(c)),
                unsigned(towlower(c)), unsigned(towctrans(c, wctrans("toupper"))),
                unsigned(towctrans(c, wctrans("tolower"))));
  }
  std::setlocale(LC_ALL, "C");
}

void through_facet(const std::locale& locale) {
  using Facet = std::ctype<wchar_t>;
  const Facet& ctype = std::use_facet<Facet>(locale);
  std::printf("ctype<wchar_t> of %s\n", locale.name().c_str());
  const Facet::mask kMasks[] = {Facet::alnum, Facet::alpha, Facet::blank, Facet::cntrl, Facet::digit,
                                Facet::graph, Facet::lower, Facet::print, Facet::punct, Facet::space,
                                Facet::upper, Facet::xdigit};
  constexpr size_t kCount = sizeof kCharacters / sizeof *kCharacters;
  Facet::mask all[kCount];
  ctype.is(kCharacters, kCharacters + kCount, all);
  for (size_t n = 0; n < kCount; ++n) {
    wchar_t c = kCharacters[n];
    unsigned one = 0, of_all = 0;
    for (int i = 0; i < 12; ++i) {
      one |= ctype.is(kMasks[i], c) << i;
      of_all |= ((all[n] & kMasks[i]) != 0) << i;
    }
    std::printf("%6x %03x %03x %6x %6x %d\n", unsigned(c), one, of_all, unsigned(ctype.toupper(c)),
                unsigned(ctype.tolower(c)), std::isalpha(c, locale));
  }
  wchar_t text[] = L"Ωμέγα ΑΛΦΑ Жук 中文 ٣٤";
  ctype.toupper(text, text + wcslen(text));
  for (const wchar_t* c = text; *c; ++c) std::printf(" %x", unsigned(*c));
  ctype.tolower(text, text + wcslen(text));
  for (const wchar_t* c = text; *c; ++c) std::printf(" %x", unsigned(*c));
  const wchar_t* end = text + wcslen(text);
  std::printf("\nfirst space %ld, first not alpha %ld, first digit %ld\n",
              long(ctype.scan_is(Facet::space, text, end) - text), long(ctype.scan_not(Facet::alpha, text, end) - text),
              long(ctype.scan_is(Facet::digit, text, end) - text));
}

int main() {
  through_c_library("C");
  through_c_library("C.UTF-8");
  through_facet(std::locale::classic());
  through_facet(std::locale("C.UTF-8"));
  // The global locale of the C library leaves the facet of a locale made by name as it was.
  std::setlocale(LC_ALL, "C.UTF-8");
  through_facet(std::locale("C"));
}
