// Splits options that come as one text into an argument vector.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "option/option_nodes.h"
#include "util/fatal.h"

namespace {

char first_unused_text[] = "1";

// One slot holding "1": no pieces.
char** empty_vector() {
  char** vector = static_cast<char**>(must_malloc(sizeof(char*)));
  vector[0] = first_unused_text;
  return vector;
}

// Slot 0 gets the decimal text of the first unused slot; the null slot follows the pieces.
char** new_vector(size_t pieces) {
  char** vector = static_cast<char**>(must_calloc(pieces + 2, sizeof(char*)));
  vector[0] = must_strdup(std::to_string(pieces + 1).c_str());
  return vector;
}

// Two scans of `text`: one counts the pieces, the other ends each at its separator and records it. A piece begins
// wherever a new one may, at a character that is no separator; with `quotes`, a quote opens a stretch up to the
// next quote of its kind, in which separators do not split, and the quotes stay in the piece.
char** split(char* text, bool (*is_separator)(unsigned char), bool quotes) {
  if (!text || !*text) return empty_vector();
  char** vector = nullptr;
  for (int scan = 0; scan < 2; ++scan) {
    size_t pieces = 0;
    bool may_begin = true;
    char open_quote = 0;
    for (char* at = text; *at; ++at) {
      const char c = *at;
      if (open_quote) {
        if (c == open_quote) open_quote = 0;
        continue;
      }
      if (is_separator(c)) {
        if (vector) *at = '\0';
        may_begin = true;
        continue;
      }
      if (may_begin) {
        if (vector) vector[1 + pieces] = at;
        ++pieces;
        may_begin = false;
      }
      if (quotes && (c == '"' || c == '\'')) open_quote = c;
    }
    if (!vector) {
      if (open_quote) print_message("Unmatch single quote or double quote.");
      vector = new_vector(pieces);
    }
  }
  return vector;
}

bool is_blank(unsigned char c) { return isspace(c) != 0; }
bool is_colon(unsigned char c) { return c == ':'; }
bool is_blank_or_comma(unsigned char c) { return isspace(c) || c == ','; }

}  // namespace

char** split_option_string(char* text) { return split(text, is_blank, true); }

char** split_colon_list(char* text) { return split(text, is_colon, true); }

char** split_at_blanks_and_commas(const char* text) {
  if (!text || !*text) return empty_vector();
  return split(must_strdup(text), is_blank_or_comma, false);
}

int argument_vector_size(char* const* vector) { return atoi(vector[0]); }

std::vector<std::string> argument_vector_pieces(char* const* vector) {
  return std::vector<std::string>(vector + 1, vector + argument_vector_size(vector));
}

void free_argument_vector(char** vector) {
  if (vector[0] != first_unused_text) free(vector[0]);
  free(vector);
}

OPTION_NODE* option_nodes_from_string(char* text) {
  char** vector = split_option_string(text);
  OPTION_NODE* nodes = make_option_nodes(argument_vector_pieces(vector));
  free_argument_vector(vector);
  return nodes;
}
