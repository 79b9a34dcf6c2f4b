// Splits options that come as one text into arguments.

#include <cctype>

#include "option/option_nodes.h"
#include "util/fatal.h"

namespace {

enum class quotes { ordinary, protect };

std::vector<std::string> split(const char* text, bool (*is_separator)(unsigned char), quotes treatment) {
  std::vector<std::string> pieces;
  bool in_piece = false;
  char open_quote = 0;
  for (char c : std::string_view(text ? text : "")) {
    if (!open_quote && is_separator(c)) {
      in_piece = false;
      continue;
    }
    if (!in_piece) pieces.emplace_back();
    in_piece = true;
    pieces.back() += c;
    if (c == open_quote)
      open_quote = 0;
    else if (!open_quote && treatment == quotes::protect && (c == '"' || c == '\''))
      open_quote = c;
  }
  if (open_quote) print_message("Unmatch single quote or double quote.");
  return pieces;
}

}  // namespace

std::vector<std::string> split_option_string(const char* text) {
  return split(
      text, [](unsigned char c) { return isspace(c) != 0; }, quotes::protect);
}

std::vector<std::string> split_colon_list(const char* text) {
  return split(
      text, [](unsigned char c) { return c == ':'; }, quotes::protect);
}

std::vector<std::string> split_at_blanks_and_commas(const char* text) {
  return split(
      text, [](unsigned char c) { return isspace(c) || c == ','; }, quotes::ordinary);
}

OPTION_NODE* option_nodes_from_string(const char* text) { return make_option_nodes(split_option_string(text)); }
