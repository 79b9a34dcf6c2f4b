// The FORMAT LIST: a routine's source lines beside their loop brackets, marked with what the diagnostics say of them.

#include <algorithm>
#include <cstring>
#include <fstream>

#include "report/diagnostic.h"
#include "util/text.h"

namespace {

// The message turns the mark into `to`, if it is one of `from` or `from` is null.
struct mark_rule {
  message_number number;
  char to;
  const char* from = nullptr;
};

// These rules have no `from`, so they replace whatever mark the line has.
constexpr mark_rule result_marks[] = {{MSG_VECTORIZED_LOOP, 'V'},
                                      {MSG_PARTIALLY_VECTORIZED_LOOP, 'S'},
                                      {MSG_UNVECTORIZED_LOOP, '+'},
                                      {MSG_CONSTANT_LOOP_EXPANDED, '*'}};

// These rules depend on the mark already there: an interchange turns V into X but leaves + alone,
// and once the mark is X none of them matches.
constexpr mark_rule transform_marks[] = {
    {MSG_OPT_LOOP_INTERCHANGED, 'X', "VS"},    {MSG_ALTERNATE_CODE_GENERATED, 'C', "VS+"},
    {MSG_OPT_LOOP_UNROLLED, 'U', "VS"},        {MSG_OUTER_LOOP_MOVED_INSIDE, 'X', "VS"},
    {MSG_INNER_LOOP_MOVED_OUTSIDE, 'X', "VS"}, {MSG_OUTER_LOOP_UNROLLED_INSIDE, 'U', "+"},
    {MSG_LOOP_NEST_COLLAPSED, 'W', "VS"}};

constexpr mark_rule statement_marks[] = {{MSG_FMA_APPLIED, 'F'},
                                         {MSG_ARRAY_RETAINED, 'R'},
                                         {MSG_VGT_GENERATED, 'G'},
                                         {MSG_VSC_GENERATED, 'C'},
                                         {MSG_REPLACED_WITH_VECTOR_REGISTER, 'V'},
                                         {MSG_INLINED, 'I'},
                                         {MSG_MATRIX_MULTIPLY_DETECTED, 'M'}};

// Messages are taken in ascending number, and each one sees the mark that the ones before it left,
// so the last matching message decides.
template <size_t N>
char apply_rules(const mark_rule (&rules)[N], int line, char mark) {
  for (const diagnostic_node& node : diagnostics_of_line(line))
    for (const mark_rule& rule : rules)
      if (rule.number == node.message().number && (!rule.from || strchr(rule.from, mark))) mark = rule.to;
  return mark;
}

// `with_text` narrows the search to messages that carry a text.
bool line_has(int line, message_number number, bool with_text = false) {
  const std::vector<diagnostic_node>& list = diagnostics_of_line(line);
  return std::any_of(list.begin(), list.end(), [&](const diagnostic_node& node) {
    return node.message().number == number && (!with_text || node.texts);
  });
}

// The column of the innermost loop's bracket, or -1 when the picture has none.
int bracket_column(const report_source_line& line) { return std::min<int>(line.depth, line.format.size()) - 1; }

// False when either index is outside the line table. That ends the walks in
// REPORT_Line_Vector_Mark at both ends of the table, and at once when there is no table.
bool same_statement(int line, int other) {
  return source_line_at(line) && source_line_at(other) &&
         source_line_at(line)->statement == source_line_at(other)->statement;
}

void append_source_line(int index, const report_source_line& line) {
  std::string brackets = line.format;
  // The loop mark overwrites the innermost bracket. With depth 2 and a picture 3 wide, the column
  // is min(2, 3) - 1 = 1; at depth 0 it is -1 and the picture stays as it is.
  if (const int column = bracket_column(line); column >= 0) brackets[column] = REPORT_Line_Loop_Mark(index);
  REPORT_Listing_Append(
      format_text("%6u: %-8s %c %s", line.line, brackets.c_str(), REPORT_Line_Vector_Mark(index), line.text.c_str()));
  if (REPORT_Line_Has_Nest_Fusion(index) || REPORT_Line_Has_Loop_Fusion(index)) REPORT_Listing_Append("  <fused>");
  if (REPORT_Line_Has_Expansion(index)) REPORT_Listing_Append("  <expanded>");
  REPORT_Listing_Append_Char('\n');
}

// A producer without a table of lines knows a line only by its number, and nothing of the loop brackets: the text comes
// from the routine's file, and the LOOP column shows the line's mark alone.
void append_numbered_lines(const report_routine& routine) {
  std::string path = routine.file_name;
  // Only a relative file name is joined to the routine's directory; an absolute one is used
  // unchanged.
  if (*routine.directory && !path.empty() && path[0] != '/') path = std::string(routine.directory) + '/' + path;
  std::ifstream file(path);
  std::string text;
  for (int line = 1; line <= routine.last_line && std::getline(file, text); ++line) {
    if (line < routine.first_line) continue;
    const std::string brackets(1, REPORT_Line_Loop_Mark(line));
    append_source_line(line, {routine.file_name, uint32_t(line), line, 0, brackets, text});
  }
}

}  // namespace

// Starts from the innermost bracket, or a blank if there is none, and lets the messages change it
// in three stages: result, transformation, parallelization.
char REPORT_Line_Loop_Mark(int line) {
  const report_source_line* source = source_line_at(line);
  char mark = source && bracket_column(*source) >= 0 ? source->format[bracket_column(*source)] : ' ';
  // The result rules must run first, since the transform rules look for the V, S or + that they
  // set. A vectorized and interchanged loop goes from its bracket to V and then to X.
  mark = apply_rules(transform_marks, line, apply_rules(result_marks, line, mark));
  if (!line_has(line, MSG_PARALLELIZED_BY_PARALLEL) && !line_has(line, MSG_PARALLELIZED_BY_FOR)) return mark;
  // A parallel loop marked + or U becomes P; whatever else was there, a blank included, becomes Y.
  return mark == '+' || mark == 'U' ? 'P' : 'Y';
}

// Steps back to the statement's first line and then forward over the rest, carrying the mark
// along. So each line of a statement shows the same mark, whichever of its lines holds the
// message.
char REPORT_Line_Vector_Mark(int line) {
  while (same_statement(line, line - 1)) --line;
  char mark = apply_rules(statement_marks, line, ' ');
  while (same_statement(line, line + 1)) mark = apply_rules(statement_marks, ++line, mark);
  return mark;
}

bool REPORT_Line_Has_Nest_Fusion(int line) { return line_has(line, MSG_LOOP_NEST_FUSED); }
// This message counts as a fusion only when it carries a text.
bool REPORT_Line_Has_Loop_Fusion(int line) { return line_has(line, MSG_FUSED_WITH_PREVIOUS_LOOP, true); }
bool REPORT_Line_Has_Expansion(int line) { return line_has(line, MSG_CONSTANT_LOOP_EXPANDED); }

void REPORT_Loop_Structure_List() {
  static constexpr const char* legend[][2] = {
      {"Loop Mark", "Line Mark"},
      {"---------", "---------"},
      {"C - Conditionally Vectorized", "C - Vector Scatter"},
      {"P - Parallelized", "F - Fused-multiply-add"},
      {"S - Partially Vectorized", "G - Vector Gather"},
      {"U - Unrolled", "I - Inlined"},
      {"V - Vectorized", "M - Vector Matrix Multiply"},
      {"W - Collapsed and Vectorized", "R - Retain"},
      {"Y - Parallelized and Vectorized", "V - Vreg"},
      {"X - Interchanged and Vectorized", ""},
      {"+ - Not Vectorized", ""},
      {"* - Expanded", ""},
  };
  REPORT_Listing_Clear();
  for (const auto& [left, right] : legend) REPORT_Listing_Append(format_text(" %-39s%s\n", left, right));
  REPORT_Listing_Append_Char('\n');
  REPORT_Listing_Flush();
}

void REPORT_Format_List(const report_routine& routine) {
  REPORT_Listing_Header(routine);
  REPORT_Listing_Clear();
  REPORT_Listing_Append("FORMAT LIST\n\n LINE   LOOP       STATEMENT\n\n");
  // Index 0 is missing exactly when the line table is empty. The text then comes from the file,
  // and the loop below stops at its first test.
  if (!source_line_at(0)) append_numbered_lines(routine);
  // The second condition also ends the list when the routine's range reaches past the table.
  for (int index = routine.first_line; index <= routine.last_line && source_line_at(index); ++index)
    append_source_line(index, *source_line_at(index));
  REPORT_Listing_Append_Char('\n');
  REPORT_Listing_Flush();
  REPORT_Loop_Structure_List();
}
