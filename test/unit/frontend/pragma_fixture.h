// A translation unit in the making, and pragma lines cut into the tokens that the parser saves for them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cfei/messages.h"
#include "front_end_fixture.h"
#include "kit/builder.h"
#include "kit/pragmas.h"

namespace pragma_fixture {

// The items of a comma-separated list: the keywords and names of a table, as its text lists them.
inline std::vector<std::string> comma_separated(const std::string& list) {
  std::vector<std::string> items;
  for (size_t from = 0; from <= list.size();) {
    const size_t comma = std::min(list.find(',', from), list.size());
    items.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return items;
}

// Identifiers, numbers (with a fraction: floating), 'c', and the punctuators of C, the longest first; those of C++
// add `::`.
inline kit::a_token* tokens_of(const char* text, uint32_t line, bool cplusplus = false) {
  static const char* const punctuators[] = {
      "<<=", ">>=", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "+=", "-=", "*=", "/="};
  kit::a_token* first = nullptr;
  kit::a_token** tail = &first;
  for (const char* c = text; *c;) {
    if (isspace(static_cast<unsigned char>(*c))) {
      ++c;
      continue;
    }
    kit::a_token* token = kit::il_new<kit::a_token>();
    token->position = {line, uint16_t(10 + (c - text))};
    const char* start = c;
    if (isalpha(static_cast<unsigned char>(*c)) || *c == '_') {
      while (isalnum(static_cast<unsigned char>(*c)) || *c == '_') ++c;
      token->kind = kit::tok_identifier;
    } else if (isdigit(static_cast<unsigned char>(*c))) {
      while (isalnum(static_cast<unsigned char>(*c)) || *c == '.') ++c;
      const std::string number(start, c);
      token->kind = number.find('.') == number.npos ? kit::tok_integer_constant : kit::tok_floating_constant;
      token->integer_value = strtoull(number.c_str(), nullptr, 0);
    } else {
      size_t length = cplusplus && strncmp(c, "::", 2) == 0 ? 2 : 1;
      for (const char* punctuator : punctuators)
        if (length == 1 && strncmp(c, punctuator, strlen(punctuator)) == 0) length = strlen(punctuator);
      c += length;
      token->kind = kit::tok_punctuator;
    }
    token->text = kit::il_string(std::string(start, c).c_str());
    *tail = token;
    tail = &token->next;
  }
  return first;
}

class PragmaTest : public testing::Test {
 protected:
  void SetUp() override { begin("-O2"); }

  void begin(const std::string& options) {
    run_with(options);
    kit::start_front_end();
    kit::begin_translation_unit();
    kit::a_source_file* file = kit::add_source_file("t.c", "/src/t.c", false);
    kit::add_source_lines(file, 1, 100);
    register_program_messages();
  }

  // A pragma entry of the line `#pragma _ORX text`, standing on `line`.
  static kit::a_pragma* pragma(const char* text, kit::a_pragma_kind kind = kit::pk_orx, uint32_t line = 5) {
    kit::a_pragma* entry = kit::il_new<kit::a_pragma>();
    entry->kind = kind;
    entry->position = {line, 1};
    entry->tokens = tokens_of(text, line);
    return entry;
  }

  static kit::a_pending_pragma* pending(const char* name, const char* text, uint32_t line = 5) {
    kit::a_pending_pragma* entry = kit::il_new<kit::a_pending_pragma>();
    entry->descriptor = kit::pragma_descriptor_for(name);
    entry->position = {line, 1};
    entry->tokens = tokens_of(text, line);
    return entry;
  }
};

// The numbers of the messages in a stretch of standard error, in order: "... error #3134: ..." gives "3134".
inline std::string message_numbers(const std::string& text) {
  std::string numbers;
  for (size_t at = text.find('#'); at != text.npos; at = text.find('#', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at + 1) continue;
    if (!numbers.empty()) numbers += ' ';
    numbers += text.substr(at + 1, end - at - 1);
  }
  return numbers;
}

}  // namespace pragma_fixture
