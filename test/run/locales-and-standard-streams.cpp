// The standard streams beside stdio, and usable from other units' static objects; std::locale with its names, its
// facets and facets of the program's own: digit groups, ctype, collate, the conversions to UTF-16 and UTF-32, and
// the time and money facets of the "C" locale.
// FLAGS: -std=c++17 -stdlib=libc++
// WITH: Inputs/early-stream-user.cpp
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

// Groups of three digits with an apostrophe between, and a comma for the decimal point.
struct Grouped : std::numpunct<char> {
  char do_thousands_sep() const override { return '\''; }
  char do_decimal_point() const override { return ','; }
  // Each char is a group size as a number, not a digit, and the last one repeats for the higher
  // groups: 1234567 becomes 1'234'567.
  std::string do_grouping() const override { return "\3"; }
  std::string do_truename() const override { return "yes"; }
  std::string do_falsename() const override { return "no"; }
};

// The pieces come out in program order because the C++ streams are synchronized with stdio by
// default. Turning sync_with_stdio off would give cout a buffer of its own and could reorder them.
void standard_streams() {
  std::cout << "cout, ";
  std::printf("printf, ");
  std::cout << "cout again";
  std::puts(", puts");
  std::clog << "to the error stream\n";
  std::cerr << "unbuffered error stream\n";
  std::cout << "tied: " << (std::cin.tie() == &std::cout) << (std::cerr.tie() == &std::cout)
            << ((std::cerr.flags() & std::ios_base::unitbuf) != 0) << std::flush << '\n';
}

void locale_names() {
  std::locale classic = std::locale::classic(), copied, named("C");
  std::cout << classic.name() << ' ' << copied.name() << ' ' << named.name() << ' ' << std::locale("POSIX").name()
            << ' ' << (classic == named) << (copied == classic) << '\n';
  try {
    std::locale unknown("xx_NOWHERE.UTF-8");
  } catch (const std::runtime_error& error) {
    std::cout << "no such locale: " << error.what() << '\n';
  }
  // The locale owns the new facet through its reference count, so nothing here deletes it. Grouped
  // declares no id of its own and therefore takes the place of numpunct<char>.
  std::locale with_own(classic, new Grouped);
  // The third argument names the category taken from the second locale. This one is classic with
  // the apostrophe; the next is with_own with its numeric facets put back, so its separator is a
  // comma again.
  std::locale numbers_only(classic, with_own, std::locale::numeric);
  std::locale all_but_numbers(with_own, classic, std::locale::numeric);
  std::cout << with_own.name() << ' ' << (with_own == classic) << ' ' << std::has_facet<Grouped>(with_own)
            << std::has_facet<Grouped>(classic) << ' '
            << std::use_facet<std::numpunct<char>>(numbers_only).thousands_sep()
            << std::use_facet<std::numpunct<char>>(all_but_numbers).thousands_sep() << '\n';
  // A stream takes the global locale when it is constructed: made_after writes 1'234'567 2,5,
  // while cout keeps the locale it already had.
  std::locale previous = std::locale::global(with_own);
  std::ostringstream made_after;
  made_after << 1234567 << ' ' << 2.5;
  // The later functions fetch their facets from std::locale() and expect the classic ones, so the
  // global locale has to be put back.
  std::locale::global(previous);
  std::cout << made_after.str() << ' ' << previous.name() << ' ' << std::locale().name() << '\n';
  try {
    std::use_facet<Grouped>(classic);
  } catch (const std::bad_cast&) {
    std::cout << "bad_cast for a missing facet\n";
  }
}

void grouped_numbers() {
  std::ostringstream out;
  out.imbue(std::locale(std::locale::classic(), new Grouped));
  // Before std::fixed the default six significant digits apply, so 1234567.25 prints as
  // 1,23457e+06; after it 9876543.5 prints as 9'876'543,5. The width of 12 counts the separators
  // too, which leaves three spaces of padding before 1'234'567.
  out << 1234567 << ' ' << -1000 << ' ' << 999 << ' ' << 1234567.25 << ' ' << std::fixed << std::setprecision(1)
      << 9876543.5 << ' ' << std::boolalpha << true << ' ' << false << ' ' << std::setw(12) << 1234567;
  std::cout << out.str() << '\n';
  // 12'34 breaks the grouping because its last group has two digits: the read sets failbit
  // although the characters are consumed and converted. 1234 has no separators, so its grouping is
  // not checked.
  std::istringstream in("1'234'567 12'34 1234 3,75 yes");
  in.imbue(out.getloc());
  int a = 0, b = 0, c = 0;
  double d = 0;
  bool e = false;
  in >> a;
  std::cout << a << ' ' << in.fail() << ' ';
  in >> b;
  std::cout << b << ' ' << in.fail() << ' ';
  // Without this the remaining reads would do nothing. The bad number is already consumed, so
  // reading goes on at 1234.
  in.clear();
  in >> c >> d >> std::boolalpha >> e;
  std::cout << c << ' ' << d << ' ' << e << ' ' << in.fail() << '\n';
}

void character_facets() {
  // The temporary locale is gone after this statement, but the reference stays valid because the
  // global locale still holds the facet.
  const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
  std::string text = "Mixed Case 123, \t\xe9!";
  std::cout << ctype.is(std::ctype_base::alpha, 'x') << ctype.is(std::ctype_base::digit, '7')
            << ctype.is(std::ctype_base::space, '\t') << ctype.is(std::ctype_base::punct, ',')
            << ctype.is(std::ctype_base::print, '\xe9') << ctype.is(std::ctype_base::xdigit, 'F') << ' ';
  // Gives aaaaa_aaaa_aaap___p: the space, the tab and the byte outside ASCII are neither
  // alphanumeric nor punctuation in this locale.
  for (char c : text) std::cout << (std::isalnum(c, std::locale()) ? 'a' : std::ispunct(c, std::locale()) ? 'p' : '_');
  std::string upper = text;
  ctype.toupper(&upper[0], &upper[0] + upper.size());
  // The first 14 characters end just before the comma. The scan for a digit below stops at offset
  // 11, the 1 of 123.
  std::cout << ' ' << upper.substr(0, 14) << ' ' << ctype.tolower('Q') << ctype.narrow('z', '?')
            << ctype.narrow('\xe9', '?') << ' '
            << (ctype.scan_is(std::ctype_base::digit, text.data(), text.data() + text.size()) - text.data()) << '\n';

  // The "C" order is by character code: "apple" precedes "apples" as its prefix, and "Banana"
  // precedes "apple" because B is 0x42 and a is 0x61. A locale used as a function object answers
  // whether the first string sorts before the second.
  const auto& collate = std::use_facet<std::collate<char>>(std::locale());
  std::string apple = "apple", apples = "apples", banana = "Banana";
  std::cout << collate.compare(apple.data(), apple.data() + 5, apples.data(), apples.data() + 6) << ' '
            << collate.compare(banana.data(), banana.data() + 6, apple.data(), apple.data() + 5) << ' '
            << (collate.hash(apple.data(), apple.data() + 5) == collate.hash(apple.data(), apple.data() + 5)) << ' '
            << std::locale()(apple, apples) << std::locale()(apples, apple) << '\n';

  // UTF-8 to UTF-16 and UTF-32 and back, with a character beyond the first plane.
  const char utf8[] = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  std::mbstate_t state{};
  const auto& to16 = std::use_facet<std::codecvt<char16_t, char, std::mbstate_t>>(std::locale());
  char16_t units[8];
  const char* from_next;
  char16_t* to_next;
  // The 10 bytes, without the terminator, hold characters of 1, 2, 3 and 4 bytes. They become five
  // UTF-16 units, as the last needs the surrogate pair d83d de00, but four UTF-32 values further
  // down.
  auto result = to16.in(state, utf8, utf8 + sizeof utf8 - 1, from_next, units, units + 8, to_next);
  std::cout << "utf-16 " << result << ' ' << (to_next - units) << ':';
  for (char16_t* u = units; u != to_next; ++u) std::cout << ' ' << std::hex << unsigned(*u) << std::dec;
  const auto& to32 = std::use_facet<std::codecvt<char32_t, char, std::mbstate_t>>(std::locale());
  char32_t points[8];
  char32_t* points_next;
  result = to32.in(state, utf8, utf8 + sizeof utf8 - 1, from_next, points, points + 8, points_next);
  std::cout << " utf-32 " << result << ' ' << (points_next - points) << ':';
  for (char32_t* p = points; p != points_next; ++p) std::cout << ' ' << std::hex << unsigned(*p) << std::dec;
  char back[16];
  char* back_next;
  const char32_t* points_from;
  result = to32.out(state, points, points_next, points_from, back, back + 16, back_next);
  // length counts the bytes that make up at most three characters, here 1 + 2 + 3 = 6. An encoding
  // of 0 means that the number of bytes per character varies.
  std::cout << " back " << result << ' ' << (std::string(back, back_next) == utf8) << ' '
            << to32.length(state, utf8, utf8 + sizeof utf8 - 1, 3) << ' ' << to32.max_length() << ' ' << to32.encoding()
            << to32.always_noconv() << ' ';
  const char broken[] = "ok\xff";
  // 0xff can't occur in UTF-8, so the result is error and from_next stays on that byte, at offset
  // 2.
  result = to32.in(state, broken, broken + 3, from_next, points, points + 8, points_next);
  std::cout << result << ' ' << (from_next - broken) << ' ';
  // The input ends inside the two-byte character: the result is partial rather than error, and
  // from_next stays at offset 1, where a caller would resume with more bytes.
  result = to32.in(state, utf8, utf8 + 2, from_next, points, points + 8, points_next);
  std::cout << result << ' ' << (from_next - utf8) << '\n';
}

void time_and_money() {
  std::tm moment{};
  moment.tm_year = 124;
  moment.tm_mon = 1;
  moment.tm_mday = 29;
  moment.tm_hour = 13;
  moment.tm_min = 5;
  moment.tm_sec = 9;
  // put_time prints the fields as they are and derives none from the others, so the weekday and
  // the day of the year must be given to match 29 February 2024. tm_yday counts from 0, so %j
  // prints 060.
  moment.tm_wday = 4;
  moment.tm_yday = 59;
  std::cout << std::put_time(&moment, "%Y-%m-%d %H:%M:%S %a %A %b %B %j %p %I %c|%x|%X|%D|%e|%%") << '\n';
  // The month is read twice: %m stores 6 for July, then %B overwrites it with 2 for March.
  std::istringstream in("2023-07-04 08:30:00 Tuesday March");
  std::tm read{};
  in >> std::get_time(&read, "%Y-%m-%d %H:%M:%S %A %B");
  std::cout << in.fail() << ' ' << read.tm_year << ' ' << read.tm_mon << ' ' << read.tm_mday << ' ' << read.tm_hour
            << ' ' << read.tm_min << ' ' << read.tm_wday << '\n';
  std::istringstream wrong("2023-13-01");
  wrong >> std::get_time(&read, "%Y-%m-%d");
  std::cout << "month 13: " << wrong.fail() << '\n';
  const auto& dates = std::use_facet<std::time_get<char>>(std::locale());
  std::cout << "date order " << dates.date_order() << '\n';

  std::ostringstream money;
  // Amounts are in the smallest unit, and the "C" facet has no fraction digits, so 123456 is
  // printed whole.
  money << std::showbase << std::put_money(123456) << '|' << std::put_money(-789) << '|' << std::put_money("1005", true)
        << '|' << std::setw(10) << std::put_money(42);
  std::cout << money.str() << '\n';
  std::istringstream amounts("12345 -67 8");
  long double amount;
  std::string digits;
  amounts >> std::get_money(amount);
  std::cout << amount << ' ';
  amounts >> std::get_money(digits);
  std::cout << digits << ' ' << amounts.fail() << '\n';

  const auto& messages = std::use_facet<std::messages<char>>(std::locale());
  // A negative catalog means that the open failed; such a value must not go to get or close.
  std::messages_base::catalog catalog = messages.open("no-such-catalog", std::locale());
  std::cout << "catalog " << (catalog < 0) << '\n';
}

int main() {
  standard_streams();
  locale_names();
  grouped_numbers();
  character_facets();
  time_and_money();
}
