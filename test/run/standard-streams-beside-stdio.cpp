// The standard streams and stdio on one file: output of cout, printf, puts and fwrite in program order, cerr beside
// stderr's own calls, cin, scanf, getchar and fgets reading one input in turn, what is left unflushed at exit, and
// the streams after sync_with_stdio(false), at the points where they must have written.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>

void output_in_order() {
  std::cout << "cout " << 1.5 << ' ';
  std::printf("printf %d ", 2);
  std::cout << std::setw(6) << std::left << "pad" << '|';
  std::fputs("fputs ", stdout);
  std::cout.put('c').write("write ", 6);
  std::fwrite("fwrite ", 1, 7, stdout);
  std::putchar('!');
  std::cout << std::hex << 255 << std::dec << std::endl;
  std::puts("puts");
  for (int i = 0; i < 3; ++i) {
    std::cout << i * 0.25 << '\n';
    std::printf("%g\n", i * 0.5);
  }
}

// The error stream goes to a file, read back once it is complete.
void errors_in_order() {
  if (!std::freopen("errors.txt", "w", stderr)) return;
  std::cerr << "cerr " << 3 << ' ';
  std::fprintf(stderr, "fprintf ");
  std::clog << "clog ";
  std::fputc('#', stderr);
  std::cerr << std::scientific << 0.125 << '\n';
  std::fflush(stderr);
  FILE* errors = std::fopen("errors.txt", "r");
  char line[200];
  while (errors && std::fgets(line, sizeof line, errors)) std::cout << "error stream: " << line;
  if (errors) std::fclose(errors);
}

// Each reader takes up where the last one stopped.
void input_in_turn() {
  FILE* input = std::fopen("input.txt", "w");
  std::fputs("12 34 5.5 word\nrest of line\n  x 7 8\nnext\n99 tail", input);
  std::fclose(input);
  if (!std::freopen("input.txt", "r", stdin)) return;
  int a = 0, b = 0, d = 0, e = 0;
  double c = 0;
  std::string word, rest;
  std::cin >> a;
  std::scanf("%d", &b);
  std::cin >> c >> word;
  int newline = std::getchar();
  std::getline(std::cin, rest);
  std::cin >> std::ws;
  int x = std::cin.get();
  std::scanf("%d", &d);
  std::cin >> e;
  std::cin.ignore();
  char next[20] = "";
  std::fgets(next, sizeof next, stdin);
  int number = 0;
  std::cin >> number;
  int peeked = std::cin.peek();
  int after = std::getc(stdin);
  std::cin >> word;
  std::cout << a << ' ' << b << ' ' << c << ' ' << newline << " [" << rest << "] " << char(x) << ' ' << d << ' ' << e
            << " [" << next << "] " << number << ' ' << peeked << ' ' << after << ' ' << word << ' ' << std::cin.eof()
            << '\n';
  std::cin >> number;
  std::cout << "at the end: " << std::cin.fail() << ' ' << std::scanf("%d", &number) << '\n';
}

void unsynchronised() {
  std::cout << "before" << std::endl;
  bool was = std::ios::sync_with_stdio(false);
  bool now = std::ios::sync_with_stdio(false);
  std::cout << "was " << was << " now " << now << std::endl;
  std::printf("printf after endl\n");
  std::cout << "cout, flushed" << std::flush;
  std::fflush(stdout);
  std::printf(" and printf\n");
  std::fflush(stdout);
  for (int i = 0; i < 1000; ++i) std::cout << i * 1.125 << (i % 10 == 9 ? '\n' : ' ');
  std::cout << "left unflushed at exit";
}

int main() {
  output_in_order();
  errors_in_order();
  input_in_turn();
  unsynchronised();
  std::exit(0);
}
