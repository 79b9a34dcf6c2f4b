// Reads the pieces of one statement. Blanks between pieces are skipped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qx::as {

// Gives up the statement; the assembler adds the file and the line.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Statement {
  std::string_view file;
  unsigned line;
  std::string_view text;
};

// Cuts a file at line ends and semicolons and drops the comments.
void split_statements(std::string_view file, std::string_view text, std::vector<Statement>& statements);

class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest_(text) {}

  // 0 at the end.
  char peek();
  bool at_end() { return rest().empty(); }
  std::string_view rest();
  void skip(size_t count) { rest_.remove_prefix(count); }

  bool accept(std::string_view token);
  void expect(std::string_view token);
  [[noreturn]] void fail(const std::string& expected);

  // A run of the characters of symbols, which may be empty.
  std::string_view word();
  bool at_name();
  // A symbol, bare or in quotes.
  std::string_view name();
  uint64_t number();
  // With its escapes undone.
  std::string string();

 private:
  char escape();

  std::string_view rest_;
};

}  // namespace qx::as
