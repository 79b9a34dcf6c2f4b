/*
 * Cuts source text into statements and reads one of them from left to right. rest_ shrinks as
 * pieces are taken, and nothing is put back. rest() drops leading blanks for the readers built on
 * it, while string() and escape() work on rest_ directly once inside quotes, so that blanks there
 * count. Statements and words are views, so the source text has to outlive them.
 */
#include "scanner.h"

#include <cctype>
#include <charconv>

namespace qx::as {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// isalnum must not get a negative value, hence the cast. Bytes above 127 count, so names in UTF-8
// work.
bool is_word_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 127 || std::isalnum(byte) || c == '_' || c == '.' || c == '$';
}

}  // namespace

void split_statements(std::string_view file, std::string_view text, std::vector<Statement>& statements) {
  for (unsigned number = 1; !text.empty(); ++number) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    size_t start = 0, end = 0;
    // An empty piece is dropped, but one of blanks only is kept.
    auto add = [&] {
      if (end > start) statements.push_back({file, number, line.substr(start, end - start)});
      start = end + 1;
    };
    for (bool quoted = false; end < line.size() && (quoted || line[end] != '#'); ++end) {
      if (line[end] == '"') quoted = !quoted;
      if (line[end] == ';' && !quoted) add();
      // The escaped character is passed over, so that \" does not close the string.
      if (line[end] == '\\' && quoted) ++end;
    }
    add();
  }
}

std::string_view Scanner::rest() {
  while (!rest_.empty() && is_blank(rest_.front())) skip(1);
  return rest_;
}

char Scanner::peek() { return at_end() ? '\0' : rest_.front(); }

bool Scanner::accept(std::string_view token) {
  // peek() has dropped the blanks, so rest_ starts at the token. A prefix is enough: accept("<")
  // also takes the start of "<<". The token must not be empty.
  if (peek() != token.front() || rest_.substr(0, token.size()) != token) return false;
  skip(token.size());
  return true;
}

void Scanner::expect(std::string_view token) {
  if (!accept(token)) fail("'" + std::string(token) + "'");
}

void Scanner::fail(const std::string& expected) {
  constexpr size_t kShown = 40;
  if (at_end()) throw Error("expected " + expected + " at the end of the statement");
  std::string shown(rest_.substr(0, kShown));
  while (is_blank(shown.back())) shown.pop_back();
  for (char& c : shown)
    if (!std::isprint(static_cast<unsigned char>(c))) c = is_blank(c) ? ' ' : '?';
  throw Error("expected " + expected + " before '" + shown + "'");
}

std::string_view Scanner::word() {
  const std::string_view text = rest();
  size_t size = 0;
  while (size < text.size() && is_word_character(text[size])) ++size;
  skip(size);
  return text.substr(0, size);
}

bool Scanner::at_name() {
  const char first = peek();
  return first == '"' || (is_word_character(first) && !is_digit(first));
}

std::string_view Scanner::name() {
  if (!at_name()) fail("a name");
  if (!accept("\"")) return word();
  // Taken as it stands, without escapes. With no closing quote this is the whole rest, and
  // expect() then fails.
  const std::string_view quoted = rest_.substr(0, rest_.find('"'));
  if (quoted.empty()) fail("a name");
  skip(quoted.size());
  expect("\"");
  return quoted;
}

uint64_t Scanner::number() {
  if (!is_digit(peek())) fail("an expression");
  const std::string_view text = word();
  const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const int base = hexadecimal ? 16 : text[0] == '0' ? 8 : 10;
  const char* const end = text.data() + text.size();
  uint64_t value = 0;
  const auto result = std::from_chars(text.data() + (hexadecimal ? 2 : 0), end, value, base);
  // A leading 0 means octal: 010 is 8, while 08 stops at the 8 and is refused here. A number that
  // is too large is still read to its end, so it passes this test and fails the next.
  if (result.ptr != end) throw Error("'" + std::string(text) + "' is not a number");
  if (result.ec != std::errc()) throw Error(std::string(text) + " does not fit in 64 bits");
  return value;
}

char Scanner::escape() {
  constexpr std::string_view kLetters = "abtnvfr\"'\\?", kMeanings = "\a\b\t\n\v\f\r\"'\\?";
  if (rest_.empty()) throw Error("the string is not closed");
  if (const size_t index = kLetters.find(rest_.front()); index != kLetters.npos) {
    skip(1);
    return kMeanings[index];
  }
  const bool hexadecimal = rest_.front() == 'x';
  // At most two hexadecimal or three octal digits count, so \1012 is "A2". A value above 255, such
  // as \400, is an error.
  const std::string_view digits = hexadecimal ? rest_.substr(1, 2) : rest_.substr(0, 3);
  unsigned char value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, hexadecimal ? 16 : 8);
  if (result.ec != std::errc()) throw Error("bad escape in a string");
  skip(result.ptr - rest_.data());
  return static_cast<char>(value);
}

std::string Scanner::string() {
  if (!accept("\"")) fail("a string");
  std::string text;
  while (!rest_.empty()) {
    const char c = rest_.front();
    skip(1);
    if (c == '"') return text;
    text += c == '\\' ? escape() : c;
  }
  throw Error("the string is not closed");
}

}  // namespace qx::as
