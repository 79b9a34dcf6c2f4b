// String streams and file streams: writing, reading back, seeking and telling, the open modes, moving and swapping
// streams, and files written in text and binary and read back by the same program.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Prints good, eof, fail and bad as four digits, so [0110] is a stream that reached its end and
// failed to read. fail also reads 1 whenever bad does.
void show(const char* label, const std::ios& stream) {
  std::cout << label << " [" << stream.good() << stream.eof() << stream.fail() << stream.bad() << "]\n";
}

void string_streams() {
  std::ostringstream out;
  out << "pi " << 3.14159 << ' ' << 42;
  std::cout << '<' << out.str() << "> " << out.tellp() << '\n';
  // Seeking keeps the text, so PI replaces two characters in place; without the later seek to the
  // end, the exclamation mark would overwrite the third.
  out.seekp(0);
  out << "PI";
  out.seekp(0, std::ios_base::end);
  out << '!';
  std::cout << '<' << out.str() << ">\n";
  // Opened without ate or app, the stream goes back to position 0 with its new text, so X replaces
  // the n and gives Xew.
  out.str("new");
  out << "X";
  std::cout << '<' << out.str() << ">\n";

  std::ostringstream appended("start", std::ios_base::app);
  appended << "+end";
  std::ostringstream at_end("start", std::ios_base::ate);
  at_end << "+end";
  // With neither mode, writing starts at 0 and covers the initial text, giving abart.
  std::ostringstream overwritten("start");
  overwritten << "ab";
  std::cout << appended.str() << ' ' << at_end.str() << ' ' << overwritten.str() << '\n';

  std::stringstream both;
  both << 10 << ' ' << 20 << ' ' << 30;
  int a, b;
  both >> a >> b;
  std::cout << a + b << ' ' << both.tellg() << ' ';
  both.seekg(0);
  both >> a;
  std::cout << a << ' ';
  // Two before the end is offset 6, where 30 starts. Reading it runs into the end and sets eof, so
  // tellg fails and returns -1.
  both.seekg(-2, std::ios_base::end);
  both >> a;
  std::cout << a << ' ' << both.tellg() << '\n';
  // seekg does nothing while fail is set, so the flags are cleared first. Position 100 lies beyond
  // the 8 characters, and that seek fails in its turn.
  both.clear();
  both.seekg(100);
  show("seek past the end", both);

  std::istringstream input("moved text");
  std::istringstream moved = std::move(input);
  std::string word;
  moved >> word;
  std::ostringstream first("first", std::ios_base::ate), second("second", std::ios_base::ate);
  // The write positions travel with the buffers, so the digits still land at the ends: second1 and
  // first2.
  first.swap(second);
  first << '1';
  second << '2';
  std::cout << word << ' ' << first.str() << ' ' << second.str() << '\n';

  // A large text, which the buffer grows for.
  std::ostringstream large;
  for (int i = 0; i < 2000; ++i) large << i << ',';
  std::string text = large.str();
  std::istringstream back(text);
  long sum = 0;
  // ignore(1) steps over the comma; after the last one no number is found, which ends the loop.
  for (int value; back >> value; back.ignore(1)) sum += value;
  std::cout << text.size() << ' ' << sum << '\n';
}

void text_files() {
  {
    // The enclosing block closes the file, which flushes it before the reader below opens it.
    std::ofstream out("lines.txt");
    std::cout << "open " << out.is_open() << '\n';
    for (int i = 1; i <= 5; ++i) out << "line " << i << ": " << i * 1.5 << '\n';
  }
  std::ifstream in("lines.txt");
  std::string line;
  int count = 0;
  while (std::getline(in, line)) std::cout << ++count << " <" << line << ">\n";
  show("after the lines", in);
  // The getline that ended the loop left eof and fail set, and with fail set the seek would have
  // no effect.
  in.clear();
  in.seekg(0);
  std::string word;
  int number;
  in >> word >> number;
  std::cout << word << ' ' << number << ' ' << in.tellg() << '\n';
  in.close();
  std::cout << "closed " << in.is_open() << '\n';

  {
    std::ofstream more("lines.txt", std::ios_base::app);
    more << "appended\n";
  }
  std::ifstream again("lines.txt");
  std::cout << again.rdbuf();

  std::ifstream missing("no-such-file.txt");
  show("missing file", missing);
  std::fstream nothing;
  nothing.open("no-such-folder/file.txt", std::ios_base::out);
  show("file in a missing folder", nothing);
}

void binary_files() {
  std::vector<double> values;
  for (int i = 0; i < 100; ++i) values.push_back(i * 0.25 - 3);
  {
    std::ofstream out("values.bin", std::ios_base::binary);
    out.write(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    std::cout << "written " << out.tellp() << '\n';
  }
  std::ifstream in("values.bin", std::ios_base::binary);
  in.seekg(0, std::ios_base::end);
  std::streamoff size = in.tellg();
  // Offsets count bytes: 80 is where element 10 starts, whose value is 10 * 0.25 - 3 = -0.5.
  in.seekg(10 * sizeof(double));
  double tenth;
  in.read(reinterpret_cast<char*>(&tenth), sizeof tenth);
  std::vector<double> read(values.size());
  in.seekg(0, std::ios_base::beg);
  in.read(reinterpret_cast<char*>(read.data()), read.size() * sizeof(double));
  std::cout << size << ' ' << tenth << ' ' << (read == values) << ' ' << in.gcount() << '\n';
  in.read(reinterpret_cast<char*>(&tenth), 1);
  show("read past the end", in);

  // One stream that writes and reads, over a file that it makes.
  std::fstream both("both.dat", std::ios_base::in | std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
  both << "0123456789";
  // A file stream has one position for reading and writing, and needs a seek when it turns from
  // one to the other.
  both.seekg(3);
  char digit;
  both.get(digit);
  both.seekp(0);
  both << 'X';
  both.seekg(0);
  std::string all;
  both >> all;
  std::cout << digit << ' ' << all << '\n';
  both.close();
  std::remove("both.dat");
  std::remove("values.bin");
  // text_files leaves this file behind, so it has to run before this function.
  std::remove("lines.txt");
}

int main() {
  string_streams();
  text_files();
  binary_files();
}
