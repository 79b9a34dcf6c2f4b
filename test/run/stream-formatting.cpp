// Formatting through std::ostream of every arithmetic type, under each flag and manipulator that shapes a number:
// width, fill and adjustment, precision with fixed, scientific, hexfloat and the default, bases with showbase and
// uppercase, showpos, showpoint and boolalpha; and the stream's own width rules for characters and strings.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cfloat>
#include <climits>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

// Prints fixed tables of integers and floating-point values, one row per value with a field for
// each setting, then special values, and last characters, strings and booleans. Flags, fill and
// precision set on cout outlast the statement that sets them, so the helpers undo their changes
// before the next value or table. main does not undo those of its own last statement, and
// characters_and_text therefore starts with fixed and a precision of 0, which it prints near its
// end.
template <class T>
void integers(const char* name) {
  const T values[] = {std::numeric_limits<T>::min(), T(0), T(1), T(42), std::numeric_limits<T>::max()};
  std::cout << name << ':';
  // The unary plus promotes the narrow types to int, so the char types print as numbers. It also
  // widens negative values: the lowest short prints in hex as ffff8000, not 8000.
  for (T value : values) {
    // For 42 the fields are 42, 2a, 052, 0X2A, +42, then 42 padded to 8 places on the right, by
    // stars in front, and on the left. With internal adjustment the fill goes between sign and
    // digits, so -32768 gives -**32768.
    std::cout << ' ' << +value << '|' << std::hex << +value << '|' << std::showbase << std::oct << +value << '|'
              << std::uppercase << std::hex << +value << std::nouppercase << std::noshowbase << std::dec << '|'
              << std::showpos << +value << std::noshowpos << '|' << std::setw(8) << std::left << +value << '|'
              << std::setw(8) << std::internal << std::setfill('*') << +value << std::setfill(' ') << '|'
              << std::setw(8) << std::right << +value;
  }
  std::cout << '\n';
}

template <class T>
void floating(const char* name, bool with_hexfloat) {
  const T values[] = {T(0),
                      T(-0.0),
                      T(1),
                      T(0.1),
                      T(-2.5),
                      T(123456.789),
                      T(1e-5),
                      T(3e10),
                      T(1) / T(3),
                      std::numeric_limits<T>::infinity(),
                      -std::numeric_limits<T>::infinity()};
  std::cout << name << ":\n";
  for (T value : values) {
    // In the default format a precision counts significant digits, and 0 acts as 1; after fixed or
    // scientific it counts digits behind the point. As a double, 123456.789 gives 123457,
    // 1.23e+05, 1e+05, 123456.789, 123456.789000, 123456.79, 1.23e+05 and 1.23E+05, then 123457.
    // with showpoint. Zero fill with internal adjustment turns -2.5 into -00000000002.5.
    std::cout << ' ' << value << '|' << std::setprecision(3) << value << '|' << std::setprecision(0) << value << '|'
              << std::setprecision(10) << value << std::setprecision(6) << '|' << std::fixed << value << '|'
              << std::setprecision(2) << value << '|' << std::scientific << value << '|' << std::uppercase << value
              << std::nouppercase << std::setprecision(6) << std::defaultfloat << '|' << std::showpoint << value
              << std::noshowpoint << '|' << std::showpos << value << std::noshowpos << '|' << std::setw(14)
              << std::internal << std::setfill('0') << value << std::setfill(' ') << '|' << std::setw(14) << std::left
              << value << std::right;
    // Without the closing defaultfloat the next value would start in hexadecimal.
    if (with_hexfloat)
      std::cout << '|' << std::hexfloat << value << '|' << std::uppercase << value << std::nouppercase
                << std::defaultfloat;
    std::cout << '\n';
  }
}

void characters_and_text() {
  // The width is a minimum, so longer is printed whole in spite of setw(2). Signed and unsigned
  // char print as characters here, and quoted adds the outer quotes and a backslash before each
  // inner one.
  std::cout << 'a' << '|' << std::setw(4) << 'b' << '|' << std::left << std::setw(4) << 'c' << std::right << '|'
            << static_cast<signed char>('d') << static_cast<unsigned char>('e') << '|' << std::setw(6) << "text" << '|'
            << std::setw(2) << "longer" << '|' << std::setfill('.') << std::setw(7) << std::string("str")
            << std::setfill(' ') << '|' << std::quoted("say \"hi\"") << '\n';
  std::cout << true << ' ' << false << ' ' << std::boolalpha << true << ' ' << false << ' ' << std::setw(7) << true
            << std::noboolalpha << '\n';
  // The width lasts for one item only; the fill and the flags stay.
  std::cout << std::setw(5) << 1 << 2 << std::setfill('#') << std::setw(4) << 3 << std::setw(4) << 4
            << std::setfill(' ') << '\n';
  std::cout << std::hex << 255 << ' ' << 16 << std::dec << ' ' << 255 << '\n';
  std::cout << std::setbase(8) << 64 << ' ' << std::setbase(16) << 64 << ' ' << std::setbase(10) << 64 << '\n';
  // Zero gets no base prefix, so both print as a plain 0.
  std::cout << std::hex << std::showbase << 0 << ' ' << std::oct << 0 << std::dec << std::noshowbase << '\n';
  // Flags as a whole, with their old values back.
  std::ios_base::fmtflags before = std::cout.flags(std::ios_base::hex | std::ios_base::uppercase);
  // Assigning the whole set also drops the flags it does not name. 3054 prints as BEE, and as 3054
  // again once the old set is back.
  std::cout << 3054 << ' ';
  std::cout.flags(before);
  // The precision is the 0 left by main, and the width is 0 because no setw is pending.
  std::cout << 3054 << ' ' << std::cout.precision() << ' ' << std::cout.width() << '\n';
}

int main() {
  integers<short>("short");
  integers<unsigned short>("unsigned short");
  integers<int>("int");
  integers<unsigned>("unsigned");
  integers<long>("long");
  integers<unsigned long>("unsigned long");
  integers<long long>("long long");
  integers<unsigned long long>("unsigned long long");
  integers<signed char>("signed char");
  integers<unsigned char>("unsigned char");
  floating<float>("float", true);
  floating<double>("double", true);
  // QX's long double is wider than the host's: the same values print alike, but not in hexadecimal.
  floating<long double>("long double", false);
  // The default precision of 6 applies up to setprecision(17), which shows 0.1 as
  // 0.10000000000000001. With fixed and no decimals, the exact halves 2.5 and 3.5 round to the
  // even neighbours 2 and 4.
  std::cout << std::numeric_limits<double>::quiet_NaN() << ' ' << std::uppercase
            << std::numeric_limits<double>::quiet_NaN() << std::nouppercase << ' ' << DBL_MAX << ' ' << DBL_MIN << ' '
            << std::setprecision(17) << 0.1 << ' ' << std::fixed << std::setprecision(20) << 0.1 << ' '
            << std::setprecision(0) << 2.5 << ' ' << 3.5 << '\n';
  characters_and_text();
}
