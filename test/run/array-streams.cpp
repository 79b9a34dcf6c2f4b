// The deprecated streams over character arrays: a dynamic array that grows and that str() freezes, the program's own
// arrays, constant or not, and seeking, reading back and putting back over them.
// FLAGS: -std=c++17 -stdlib=libc++ -Wno-deprecated-declarations
#include <cstring>
#include <iostream>
#include <string>
#include <strstream>

int main() {
  std::ostrstream grown;
  for (int i = 0; i < 1000; ++i) grown << i << ' ';
  grown << std::ends;
  std::cout << grown.pcount() << ' ' << std::strlen(grown.str()) << ' ' << std::string(grown.str(), 20) << '\n';
  grown.freeze(false);

  char buffer[32] = {};
  std::ostrstream fixed(buffer, sizeof buffer);
  fixed << "value " << 42 << ' ' << 2.5 << std::ends;
  std::cout << buffer << ' ' << fixed.pcount() << ' ';
  fixed << std::string(40, 'x');
  std::cout << fixed.bad() << fixed.fail() << '\n';

  std::istrstream in("12 34 word");
  int a, b;
  std::string word;
  in >> a >> b >> word;
  std::cout << a + b << ' ' << word << ' ' << in.eof() << '\n';
  const char counted[] = "abcdef";
  std::istrstream part(counted, 3);
  std::cout << part.rdbuf() << ' ';
  part.clear();
  part.seekg(1);
  std::cout << char(part.get()) << ' ';
  std::cout << (part.rdbuf()->sputbackc('b') != EOF) << (part.rdbuf()->sputbackc('z') == EOF) << '\n';

  std::strstream both;
  both << "first second " << 7;
  std::string one, two;
  int seven;
  both >> one >> two >> seven;
  std::cout << one << '|' << two << '|' << seven << ' ';
  both.clear();
  both.seekg(0);
  both >> one;
  both.seekp(14);
  both << " more" << std::ends;
  std::cout << one << ' ' << both.str() << ' ' << both.pcount() << '\n';
  both.freeze(false);

  char editable[] = "hello world";
  std::strstreambuf over(editable, sizeof editable - 1, editable + 6);
  std::ostream writer(&over);
  writer << "WORLD";
  std::cout << editable << ' ' << over.sgetc() << '\n';
}
