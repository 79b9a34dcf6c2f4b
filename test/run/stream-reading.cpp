// Reading through std::istream: numbers of every kind and base with >>, their failures and the values that a failure
// stores, words and lines with >> and getline, the unformatted reads, the stream states that each leaves, and the
// exceptions that a stream throws when asked to.
// FLAGS: -std=c++17 -stdlib=libc++
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

// Reads fixed texts through string streams and prints the results along with the stream state
// after the reads of interest. The state decides what happens next: a stream that has failed gives
// nothing more until clear is called, and that is what ends the reading loops. Reaching the end of
// the text alone is no failure, so a value can arrive together with eof, and the following read is
// the one that fails. The last part turns failures into exceptions and then reads the standard
// input.
void show_state(const std::istream& in) {
  std::cout << " [" << (in.good() ? "good" : "") << (in.eof() ? "eof" : "") << (in.fail() ? "fail" : "")
            << (in.bad() ? "bad" : "") << ']';
}

template <class T>
void read_each(const char* name, const char* text, std::ios_base::fmtflags base = std::ios_base::dec) {
  std::istringstream in(text);
  in.setf(base, std::ios_base::basefield);
  std::cout << name << " \"" << text << "\":";
  // Stops after the first failed read. If the last number ends with the text, it shows eof alone,
  // and one more turn prints the untouched 0 with eof and fail.
  for (int i = 0; i < 8 && in; ++i) {
    T value{};
    in >> value;
    std::cout << ' ' << +value;
    show_state(in);
  }
  std::cout << '\n';
}

void numbers() {
  // 2147483648 does not fit: it stores 2147483647 and sets fail, so the rest of the text is not
  // read.
  read_each<int>("int", "1 -2 +3 007 2147483647 2147483648 -2147483649 x");
  read_each<int>("int hex", "ff 0x10 -A 7fffffff", std::ios_base::hex);
  read_each<int>("int oct", "17 010 8", std::ios_base::oct);
  // With no base flag set the prefix decides, as in C source: 31, 15 and 19, then a failure on 0X,
  // which has no digits.
  read_each<int>("int any base", "0x1f 017 19 0X", std::ios_base::fmtflags(0));
  read_each<unsigned>("unsigned", "4294967295 4294967296 -1 12abc");
  read_each<short>("short", "32767 32768 -32769 -5");
  read_each<long long>("long long", "9223372036854775807 -9223372036854775808 9223372036854775808");
  read_each<unsigned long long>("unsigned long long", "18446744073709551615 18446744073709551616");
  read_each<double>("double", "1.5 -2e3 .25 1e400 -1e-400 0x1.8p1 inf nan 7");
  read_each<double>("double bad", "1e +");
  read_each<float>("float", "3.25 1e39 -0.0 2.5e-3");
  read_each<long double>("long double", "1.25 -3e2 1e10");
  // Reading a character does not look past it, so c leaves the stream good, unlike a number at the
  // end of the text.
  read_each<char>("char", "  a b\tc");
  {
    std::istringstream in("1 0 true false 2");
    bool a, b, c;
    in >> a >> b;
    std::cout << "bool " << a << b;
    in >> c;
    show_state(in);
    // The failed numeric read consumed nothing of the word true, so with the state cleared
    // boolalpha reads that same word as 1.
    in.clear();
    in >> std::boolalpha >> c;
    std::cout << ' ' << c;
    show_state(in);
    std::cout << '\n';
  }
  {
    std::istringstream in("true false tru 1");
    in >> std::boolalpha;
    // The word tru matches neither name, which ends the loop with fail set and the 1 unread.
    bool value;
    while (in >> value) std::cout << "alpha " << value;
    show_state(in);
    std::cout << '\n';
  }
  {
    std::istringstream in("12 34");
    int a, b;
    in >> std::noskipws >> a;
    in >> b;
    // The second read stops at the blank that it may no longer skip, so the state shows fail.
    std::cout << "noskipws " << a;
    show_state(in);
    std::cout << '\n';
  }
  {
    void* pointer = nullptr;
    std::istringstream in("0x1234");
    in >> pointer;
    std::cout << "pointer " << (pointer == reinterpret_cast<void*>(0x1234));
    show_state(in);
    std::cout << '\n';
  }
}

void words_and_lines() {
  std::istringstream in("first second\nthe second line\n\nlast;part;end");
  std::string word;
  in >> word;
  std::cout << '<' << word << '>';
  in >> word;
  std::cout << '<' << word << '>';
  std::string line;
  // The reads above stopped before the newline, so this call takes the empty rest of the first
  // line.
  std::getline(in, line);
  std::cout << '<' << line << '>';
  while (std::getline(in, line)) std::cout << " line <" << line << '>';
  show_state(in);
  std::cout << '\n';
  std::istringstream parts("a;bb;;ccc");
  while (std::getline(parts, line, ';')) std::cout << '[' << line << ']';
  std::cout << '\n';
  // A width limits what >> reads into a string and into an array.
  std::istringstream limited("abcdefgh ijk");
  // The width counts the terminator for an array, giving abc, but not for a string, giving def.
  // Each read resets it to 0, so the last one runs to the blank and gives gh.
  char buffer[4];
  limited >> std::setw(4) >> buffer;
  std::cout << buffer << ' ';
  limited.width(3);
  limited >> word;
  std::cout << word << ' ';
  limited >> word;
  std::cout << word << '\n';
}

void unformatted() {
  std::istringstream in("hello, world\nsecond\n");
  std::cout << char(in.get()) << char(in.peek()) << ' ';
  in.putback('h');
  char buffer[32];
  // get stops before the comma and leaves it in the stream, so it counts 5 characters and the next
  // get returns the comma itself.
  in.get(buffer, sizeof buffer, ',');
  std::cout << buffer << ' ' << in.gcount() << ' ' << char(in.get()) << ' ';
  in.ignore(1);
  // Room for 4 means 3 characters and a terminator. The line is longer, so getline stores wor and
  // sets fail, which must be cleared before the ignore below can skip the rest.
  in.getline(buffer, 4);
  std::cout << buffer << ' ' << in.gcount();
  show_state(in);
  in.clear();
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  in.read(buffer, 3);
  // C++17 evaluates these operands from left to right, so sec is copied before readsome overwrites
  // the buffer with the 4 characters left, and the last gcount is that of readsome.
  std::cout << ' ' << std::string(buffer, 3) << ' ' << in.gcount() << ' ' << in.readsome(buffer, 10) << ' '
            << std::string(buffer, in.gcount());
  in.read(buffer, 5);
  std::cout << ' ' << in.gcount();
  show_state(in);
  std::cout << ' ' << in.get() << '\n';
  std::istringstream words("one two");
  std::cout << words.rdbuf() << ' ';
  std::istringstream empty;
  std::string nothing;
  empty >> nothing;
  show_state(empty);
  std::cout << '\n';
}

void exceptions() {
  std::istringstream in("12 x");
  in.exceptions(std::ios_base::failbit);
  int value;
  try {
    in >> value >> value;
    std::cout << "no exception\n";
  } catch (const std::ios_base::failure& failure) {
    std::cout << "failure: " << failure.what() << " / " << failure.code().message() << " / "
              << failure.code().category().name() << " / " << (failure.code() == std::io_errc::stream) << '\n';
  }
  std::istringstream bad("");
  // No exception comes from this line, since the mask is still empty; setting a mask that matches
  // the present state throws.
  bad.setstate(std::ios_base::eofbit);
  try {
    bad.exceptions(std::ios_base::eofbit);
  } catch (const std::exception& failure) {
    std::cout << "at once: " << failure.what() << '\n';
  }
  // The standard input is empty here: reading it ends at once.
  int from_input = 5;
  // Input that ends before any character is found leaves the variable alone, so 5 is printed; a
  // number that cannot be parsed would have stored 0.
  std::cin >> from_input;
  std::cout << "cin " << from_input;
  show_state(std::cin);
  std::cout << '\n';
}

int main() {
  numbers();
  words_and_lines();
  unformatted();
  exceptions();
}
