// Numbered diagnostics, written as "file:line:col: error #N: text" on standard error, and the ends of a compilation.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

// messages.def is expanded twice, here into constants and below into table rows, so a number and
// its text come from the same entry.
enum kit_message_number : int {
#define MESSAGE(number, tag, text) msg_##tag = number,
#include "kit/messages.def"
#undef MESSAGE
};

const a_message kit_messages[] = {
#define MESSAGE(number, tag, text) {number, #tag, text},
#include "kit/messages.def"
#undef MESSAGE
};

struct Diagnostics {
  // A copy of the built-in rows, so that register_messages can replace or add entries at run time.
  std::vector<a_message> table = std::vector<a_message>(std::begin(kit_messages), std::end(kit_messages));
  int errors = 0;
  a_diag_severity lowest_shown = es_remark;
  a_compilation_end_handler end_handler = nullptr;
};

Diagnostics diagnostics;

const char* severity_word(a_diag_severity severity) {
  switch (severity) {
    case es_remark: return "remark";
    case es_warning: return "warning";
    default: return "error";
  }
}

// The text with its argument in place of the first "%sq", "%s" or "%d".
std::string expand(const char* text, const char* argument) {
  std::string result;
  bool used = false;
  for (const char* c = text; *c; ++c) {
    // Only the first placeholder is filled; later ones are copied as they stand. With the argument
    // x, "%sq hides %s" becomes "x" in quotes followed by " hides %s".
    if (c[0] == '%' && !used && (c[1] == 's' || c[1] == 'd')) {
      const bool quoted = c[1] == 's' && c[2] == 'q';
      if (quoted) result += '"';
      result += argument ? argument : "";
      if (quoted) result += '"';
      // The loop's own increment takes the last character, so "%sq" advances by three in all and
      // "%s" by two.
      c += quoted ? 2 : 1;
      used = true;
      continue;
    }
    result += *c;
  }
  return result;
}

// Gives "a.c:12:5: ", or "a.c:12: " when the column is zero. A position that maps to no file gives
// an empty string, and the message then starts with its severity.
std::string position_text(a_source_position position) {
  a_source_file* file = nullptr;
  uint32_t line = 0;
  conv_seq_to_file_and_line(position.seq, &file, &line);
  if (!file) return "";
  std::string text = std::string(file->file_name) + ":" + std::to_string(line) + ":";
  if (position.column) text += std::to_string(position.column) + ":";
  return text + " ";
}

}  // namespace

// Clears the count alone: registered messages, the severity threshold and the end handler stay in
// force.
void reset_diagnostics() { diagnostics.errors = 0; }

// A row whose number is already known replaces the old one, so the last registration wins. Growing
// the table can move it, which invalidates pointers obtained earlier from find_message.
void register_messages(const a_message* rows, size_t count) {
  for (size_t index = 0; index < count; ++index) {
    auto known = std::find_if(diagnostics.table.begin(), diagnostics.table.end(),
                              [&](const a_message& message) { return message.number == rows[index].number; });
    if (known != diagnostics.table.end())
      *known = rows[index];
    else
      diagnostics.table.push_back(rows[index]);
  }
}

const a_message* find_message(int number) {
  for (const a_message& message : diagnostics.table)
    if (message.number == number) return &message;
  return nullptr;
}

void pos_diagnostic(a_diag_severity severity, int number, a_source_position position, const char* argument) {
  const a_message* message = find_message(number);
  // Checked before the severity filter, so an unknown number ends the compilation even if its
  // message would have been hidden.
  if (!message) kit_assertion_failed(__FILE__, __LINE__, "pos_diagnostic");
  // A hidden diagnostic is not counted either, since the count is raised only after printing.
  if (severity < diagnostics.lowest_shown) return;
  const std::string line = position_text(position) + severity_word(severity) + " #" + std::to_string(number) + ": " +
                           expand(message->text, argument);
  fprintf(stderr, "%s\n", line.c_str());
  if (severity >= es_error) ++diagnostics.errors;
  if (number == msg_out_of_memory) end_compilation(CompilationEnd::out_of_memory);
}

void diagnostic(a_diag_severity severity, int number, const char* argument) {
  pos_diagnostic(severity, number, curr_token().position, argument);
}

int error_count() { return diagnostics.errors; }

a_debug_state& debug_state() {
  static a_debug_state state;
  return state;
}

// Returns the previous threshold, so a caller can restore it afterwards.
a_diag_severity set_lowest_shown_severity(a_diag_severity severity) {
  return std::exchange(diagnostics.lowest_shown, severity);
}

void set_compilation_end_handler(a_compilation_end_handler handler) { diagnostics.end_handler = handler; }

// The handler runs first. If it returns, the process still exits with a failure status, so control
// does not come back to the caller.
void end_compilation(CompilationEnd reason) {
  if (diagnostics.end_handler) diagnostics.end_handler(reason);
  std::exit(EXIT_FAILURE);
}

// Bypasses pos_diagnostic, which builds strings, and therefore raises the error count itself. The
// lookup finds a row because the number comes from messages.def and registration never removes
// entries.
void out_of_memory() {
  // Nothing may be allocated on this way out.
  fprintf(stderr, "error #%d: %s\n", int(msg_out_of_memory), find_message(msg_out_of_memory)->text);
  ++diagnostics.errors;
  end_compilation(CompilationEnd::out_of_memory);
}

void kit_assertion_failed(const char* path, int line, const char* function) {
  // Flushes pending standard output first, so that it comes before the error text when both
  // streams share a destination.
  fflush(stdout);
  fprintf(stderr, "internal error: assertion failed at \"%s\", line %d in %s\n", path, line, function);
  end_compilation(CompilationEnd::internal_error);
}

void kit_internal_error(const char* message) {
  fflush(stdout);
  fprintf(stderr, "internal error: %s\n", message);
  end_compilation(CompilationEnd::internal_error);
}

void check_operation_node_consistency(const an_expr_node* expr) {
  if (expr->kind != enk_operation || !expr->type || !expr->operation.operands)
    kit_assertion_failed(__FILE__, __LINE__, "check_operation_node_consistency");
}

void dump_expression(const an_expr_node* expr) {
  // An explicit stack of nodes and depths replaces recursion, so a deeply nested expression does
  // not use up the call stack.
  std::vector<std::pair<const an_expr_node*, int>> work{{expr, 0}};
  while (!work.empty()) {
    // Copied rather than bound by reference, because pop_back destroys the element.
    const auto [node, depth] = work.back();
    work.pop_back();
    // Pads an empty string to the width: depth 3 indents by six spaces.
    fprintf(stderr, "%*s", 2 * depth, "");
    if (!node) {
      fprintf(stderr, "(null)\n");
      continue;
    }
    fprintf(stderr, "node kind %d", int(node->kind));
    switch (node->kind) {
      case enk_operation: fprintf(stderr, ", operator %d", int(node->operation.kind)); break;
      case enk_variable:
        fprintf(stderr, ", variable %s", node->variable && node->variable->name ? node->variable->name : "?");
        break;
      case enk_routine:
        fprintf(stderr, ", routine %s", node->routine && node->routine->name ? node->routine->name : "?");
        break;
      default: break;
    }
    if (node->type) fprintf(stderr, ", type kind %d", int(node->type->kind));
    if (node->is_lvalue) fprintf(stderr, ", lvalue");
    fprintf(stderr, ", at sequence %u\n", unsigned(node->position.seq));
    if (node->kind != enk_operation) continue;
    std::vector<const an_expr_node*> operands;
    for (const an_expr_node* operand = node->operation.operands; operand; operand = operand->next)
      operands.push_back(operand);
    // Pushed in reverse so that the first operand ends on top: for a and b, a and its whole
    // subtree are printed before b.
    for (auto operand = operands.rbegin(); operand != operands.rend(); ++operand) work.push_back({*operand, depth + 1});
  }
}

}  // namespace kit
