// std::locale("") follows the environment as setlocale reads it: LC_ALL over a category's own variable over LANG, and
// its wide characters are UTF-8's where the environment's LC_CTYPE is "C.UTF-8"; a locale that the system lacks makes
// it fail.
// FLAGS: -std=c++17 -stdlib=libc++
#include <stdlib.h>

#include <iostream>
#include <locale>
#include <stdexcept>

// How the locale "" writes the euro sign, a wide character that "C" cannot write.
void show(const char* setting) {
  try {
    std::locale environment("");
    auto& text = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(environment);
    std::mbstate_t state{};
    const wchar_t euro[] = L"\u20ac";
    const wchar_t* from_next;
    char bytes[8];
    char* to_next;
    auto result = text.out(state, euro, euro + 1, from_next, bytes, bytes + 8, to_next);
    std::cout << setting << ": name \"" << environment.name() << "\", " << result << ' ' << (to_next - bytes) << '\n';
  } catch (const std::runtime_error& error) {
    std::cout << setting << ": " << error.what() << '\n';
  }
}

int main() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LANG"}) unsetenv(variable);
  show("nothing set");
  setenv("LANG", "C.UTF-8", 1);
  show("LANG=C.UTF-8");
  setenv("LC_CTYPE", "POSIX", 1);
  show("LC_CTYPE=POSIX over it");
  setenv("LC_ALL", "C.UTF-8", 1);
  show("LC_ALL=C.UTF-8 over both");
  setenv("LC_ALL", "", 1);
  show("LC_ALL empty");
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LC_NUMERIC", "xx_NONE.UTF-8", 1);
  show("LC_NUMERIC of no locale");
}
