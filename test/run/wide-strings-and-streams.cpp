// Wide characters: std::wstring and std::wstring_view, <cwchar> and <cwctype>, the wide string and file streams with
// formatting and reading, the wide facets of the "C" locale, and std::wcout beside std::cout.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

// The wide strings here are ASCII, which every locale writes alike.
std::string narrow(const std::wstring& wide) {
  std::string text;
  // One character comes out for each that goes in, so lengths are kept; anything beyond ASCII
  // becomes a question mark.
  for (wchar_t c : wide) text += c < 0x80 ? char(c) : '?';
  return text;
}

void strings() {
  std::wstring text = L"wide text";
  text += L", more";
  text.insert(0, 2, L'*');
  // The view points into the text's own storage, so it is made after the append and the insert,
  // either of which may move that storage. Dropping its first two characters skips the stars and
  // leaves the text as it is.
  std::wstring_view view(text);
  view.remove_prefix(2);
  // The text is "**wide text, more": 17 characters, with "more" at 13. The length 3 of "-42" is
  // followed by 3.500000 with no space between, so the output reads 33.500000.
  std::cout << narrow(text) << ' ' << text.size() << ' ' << text.find(L"more") << ' ' << view.substr(5, 4).size() << ' '
            << (view.compare(L"wide") > 0) << ' ' << narrow(std::wstring(view.substr(0, 4))) << ' '
            << std::to_wstring(-42).size() << narrow(std::to_wstring(3.5)) << ' ' << std::stoi(L"  123x") << ' '
            << std::stod(L"2.5e2") << '\n';
  std::wstring sorted = L"dcba";
  std::sort(sorted.begin(), sorted.end());
  // The remainder by 1 is 0 for every hash, so the hash is exercised but its value never reaches
  // the output.
  std::cout << narrow(sorted) << ' ' << (std::wstring(L"abc") < std::wstring(L"abd")) << ' '
            << std::hash<std::wstring>()(L"x") % 1 << '\n';
}

void c_functions() {
  wchar_t buffer[64];
  // The limit counts wide characters, not bytes.
  std::swprintf(buffer, 64, L"%d-%ls-%.2f", 7, L"seven", 7.25);
  wchar_t* end;
  // Leading spaces are skipped, and end is left at " rest", with its space.
  long value = std::wcstol(L"  -77 rest", &end, 10);
  std::cout << narrow(buffer) << ' ' << std::wcslen(buffer) << ' ' << value << ' ' << narrow(end) << ' '
            << std::wcscmp(L"a", L"b") << ' ' << narrow(std::wcschr(buffer, L's')) << ' '
            << std::wcstod(L"1.5e3", nullptr) << ' ' << (std::iswalpha(L'x') != 0) << (std::iswdigit(L'x') != 0)
            << (std::iswspace(L'\t') != 0) << ' ' << char(std::towupper(L'q')) << '\n';
  std::mbstate_t state{};
  wchar_t wide;
  std::size_t size = std::mbrtowc(&wide, "A", 1, &state);
  char bytes[8];
  std::size_t back = std::wcrtomb(bytes, L'Z', &state);
  std::cout << size << ' ' << char(wide) << ' ' << back << bytes[0] << ' ' << std::wctob(L'k') << ' '
            << (std::btowc('k') == L'k') << '\n';
}

void wide_streams() {
  std::wostringstream out;
  // setw holds for the next item only, giving "....3.25", but the base, the fill and the float
  // format stay until changed. That is why dec follows 255 and the fill is put back at the end.
  out << L"n=" << 42 << L' ' << std::hex << std::showbase << 255 << std::dec << L' ' << std::setw(8)
      << std::setfill(L'.') << 3.25 << L' ' << std::boolalpha << true << L' ' << std::scientific << 1e-3 << L' ' << 'c'
      << L' ' << L"text" << std::setfill(L' ');
  std::cout << narrow(out.str()) << '\n';

  std::wistringstream in(L"12 -3.5 word true\nthe line\n");
  int number;
  double real;
  std::wstring word, line;
  bool flag;
  in >> number >> real >> word >> std::boolalpha >> flag;
  // Reading the flag leaves its newline behind; without ws, getline would stop there and return an
  // empty line.
  std::getline(in >> std::ws, line);
  std::cout << number << ' ' << real << ' ' << narrow(word) << ' ' << flag << ' ' << narrow(line) << ' ' << in.good()
            << '\n';
  in >> number;
  std::cout << "at the end " << in.eof() << in.fail() << '\n';

  {
    // The inner scope closes the file, which writes out what is buffered before it is opened for
    // reading.
    std::wofstream file("wide.txt");
    file << L"first " << 1 << L'\n' << L"second " << 2.5 << L'\n';
  }
  std::wifstream file("wide.txt");
  int lines = 0;
  while (std::getline(file, line)) std::cout << ++lines << " <" << narrow(line) << ">\n";
  // Reading the raw bytes shows how the wide text was stored: one byte for each character makes 19
  // in all. The array is zeroed and the read stops one short of its size, so it can be printed as
  // a string.
  std::FILE* raw = std::fopen("wide.txt", "rb");
  char bytes[32] = {};
  std::size_t count = std::fread(bytes, 1, sizeof bytes - 1, raw);
  std::fclose(raw);
  std::remove("wide.txt");
  std::cout << "bytes " << count << ' ' << bytes;
}

void facets() {
  // A default locale copies the global one, which this program never changes from "C".
  std::locale classic;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(classic);
  std::cout << ctype.is(std::ctype_base::alpha, L'a') << ctype.is(std::ctype_base::upper, L'a')
            << ctype.is(std::ctype_base::digit, L'7') << ctype.is(std::ctype_base::alpha, wchar_t(0xe9)) << ' '
            << char(ctype.toupper(L'm')) << ctype.narrow(L'n', '?') << ctype.narrow(wchar_t(0x3b1), '?') << ' '
            << (ctype.widen('w') == L'w') << '\n';
  const auto& punct = std::use_facet<std::numpunct<wchar_t>>(classic);
  std::cout << char(punct.decimal_point()) << char(punct.thousands_sep()) << ' ' << narrow(punct.truename())
            << narrow(punct.falsename()) << ' ' << punct.grouping().size() << '\n';
  const auto& convert = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(classic);
  std::mbstate_t state{};
  const wchar_t wide[] = L"abc";
  const wchar_t* wide_next;
  char bytes[8];
  char* bytes_next;
  auto result = convert.out(state, wide, wide + 3, wide_next, bytes, bytes + 8, bytes_next);
  // The converted bytes have no terminator, so the string is built from the two pointers. The last
  // number is the count of bytes that make up at most 3 wide characters of "hello".
  std::cout << "out " << result << ' ' << (bytes_next - bytes) << ' ' << std::string(bytes, bytes_next) << ' '
            << convert.encoding() << convert.always_noconv() << convert.max_length() << ' '
            << convert.length(state, "hello", "hello" + 5, 3) << '\n';
  const auto& collate = std::use_facet<std::collate<wchar_t>>(classic);
  std::wstring a = L"apple", b = L"banana";
  // A locale object is itself a comparison of strings through its collate facet, so the second
  // value must agree with the first.
  std::cout << collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) << ' ' << classic(a, b)
            << '\n';
  std::tm moment{};
  // Years count from 1900, so this is 2000, and the month left at 0 is January. The weekday is set
  // by hand because put_time does not work it out.
  moment.tm_year = 100;
  moment.tm_mday = 2;
  moment.tm_wday = 0;
  std::wostringstream when;
  when << std::put_time(&moment, L"%A %d %B %Y");
  std::cout << narrow(when.str()) << '\n';
}

int main() {
  std::cout << "narrow first, ";
  // This completes a line begun by the narrow stream: both write to the same standard output, and
  // the pieces must come out in program order.
  std::wcout << L"then wide " << 1 << L' ' << 2.5 << L'\n';
  std::cout << "narrow again\n";
  strings();
  c_functions();
  wide_streams();
  facets();
  std::wcout << L"wide at the end" << std::endl;
}
