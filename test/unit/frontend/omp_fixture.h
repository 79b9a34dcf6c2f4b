// OpenMP pragmas written as text, cut into the tokens that the parser would save, and read back through the pragma
// entries; the numbered messages they draw, with their columns.
#pragma once

#include <cctype>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "cfei/messages.h"
#include "cfei/pragma_omp.h"
#include "front_end_fixture.h"
#include "kit/builder.h"
#include "kit/pragmas.h"
#include "pragma_fixture.h"

// A translation unit with a routine `f` whose scope holds the variables that the pragmas name.
class OmpPragmas : public testing::Test {
 protected:
  static constexpr uint32_t line = 3;
  static constexpr uint16_t first_column = 10;  // where the tokens of a pragma line begin

  void SetUp() override {
    run_with("-O0 -fopenmp");
    kit::start_front_end();
    kit::begin_translation_unit();
    register_program_messages();
    kit::a_source_file* file = kit::add_source_file("t.c", "/src/t.c", false);
    kit::add_source_lines(file, 1, 20);
    int_type = kit::integer_type_of_kind(kit::ik_int);
    kit::a_scope* file_scope = kit::il_header().primary_scope;
    global = kit::builder::variable(file_scope, "g", int_type);
    file_static = kit::builder::variable(file_scope, "h", int_type, kit::sc_static);
    routine = kit::builder::routine("f", kit::builder::routine_type(int_type, {}));
    for (const char* name : {"a", "b", "c", "i", "n", "x", "y", "m", "o", "it", "parallel", "conditional"})
      kit::builder::variable(routine->assoc_scope, name, int_type);
    array = kit::builder::variable(routine->assoc_scope, "arr", kit::builder::array_type(int_type, 10));
    record = kit::builder::variable(routine->assoc_scope, "rec", kit::builder::struct_type("s", {{"m", int_type}}));
    pointer = kit::builder::variable(routine->assoc_scope, "p", kit::make_pointer_type(int_type));
    kit::set_current_scope(routine->assoc_scope);
  }

  // The IL entry of "#pragma omp <text>" on `line`, processed as a bound pragma; `messages` has what it reported.
  kit::a_pragma* omp(const char* text) {
    kit::a_pragma* pragma = kit::il_new<kit::a_pragma>();
    pragma->kind = kit::pk_omp;
    pragma->position = {line, 2};
    pragma->tokens = pragma_fixture::tokens_of(text, line);
    raw_messages = stderr_of([&] { process_omp_pragma(pragma); });
    messages = summary(raw_messages);
    return pragma;
  }

  // The column at which `part` begins in `text`, as a token of the pragma: not inside a longer word.
  static int column_of(const char* text, const char* part) {
    const auto is_word = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const size_t length = strlen(part);
    for (const char* at = strstr(text, part); at; at = strstr(at + 1, part)) {
      const bool starts = at == text || !is_word(at[-1]) || !is_word(part[0]);
      const bool ends = !is_word(at[length]) || !is_word(part[length - 1]);
      if (starts && ends) return first_column + int(at - text);
    }
    ADD_FAILURE() << part << " not in " << text;
    return 0;
  }

  // "severity #number @column" for each message, "; " between them.
  template <typename Action>
  static std::string reported(Action action) {
    return summary(stderr_of(action));
  }
  static std::string summary(const std::string& text) {
    static const std::regex diagnostic(R"(t\.c:\d+:(\d+): (\w+) #(\d+))");
    std::string result;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), diagnostic); match != std::sregex_iterator();
         ++match) {
      if (!result.empty()) result += "; ";
      result += (*match)[2].str() + " #" + (*match)[3].str() + " @" + (*match)[1].str();
    }
    return result;
  }

  static std::string error_at(int number, int column) {
    return "error #" + std::to_string(number) + " @" + std::to_string(column);
  }
  static std::string warning_at(int number, int column) {
    return "warning #" + std::to_string(number) + " @" + std::to_string(column);
  }

  // The kinds of the entry's clauses, in order.
  static std::vector<int> clause_kinds(const kit::a_pragma* pragma) {
    std::vector<int> kinds;
    for (const omp_clause* clause = omp_clauses(pragma); clause; clause = clause->next) kinds.push_back(clause->clause);
    return kinds;
  }

  static const omp_clause* first_clause(const kit::a_pragma* pragma, omp_clause_kind kind) {
    for (const omp_clause* clause = omp_clauses(pragma); clause; clause = clause->next)
      if (clause->clause == kind) return clause;
    return nullptr;
  }

  std::string messages;
  std::string raw_messages;  // as written
  kit::a_type* int_type = nullptr;
  kit::a_routine* routine = nullptr;
  kit::a_variable* global = nullptr;
  kit::a_variable* file_static = nullptr;
  kit::a_variable* array = nullptr;
  kit::a_variable* record = nullptr;
  kit::a_variable* pointer = nullptr;
};
