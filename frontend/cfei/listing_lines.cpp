// The source-line table holds only the lines on which code begins or a loop or block ends. The listing shows a routine
// whole, so the lines between two of those are filled in: a line inside a statement that began above it (the rest of a
// long expression) belongs to that statement, so that the line marks of the statement come together; any other line
// (a comment, a blank) is a statement of its own. Both carry the bars of the loops around them.

#include "cfei/listing_lines.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cfei/front_end_services.h"
#include "cfei/source_lines.h"
#include "cfei/statement_walk.h"
#include "kit/operations.h"

namespace {

struct listing_lines {
  std::map<const kit::a_routine*, std::pair<int, int>> routines;  // first and last index in the listing's table
  std::vector<int> of_record;  // the index in the listing's table of each line of the source-line table
} made;

// The source-line table's dump shows the diagnostics that the listing's table keeps.
void listed_line_codes(int record) {
  if (record >= 0 && size_t(record) < made.of_record.size() && made.of_record[record] >= 0)
    REPORT_Line_Message_Codes(made.of_record[record]);
}

// The lines of a file's text as the front end read it, split once; lines past its end (or of a file whose text the
// front end does not keep) are empty.
class file_texts {
 public:
  const std::string& line(const kit::a_source_file* file, int32_t number) {
    auto found = files_.find(file);
    if (found == files_.end()) found = files_.emplace(file, split(file)).first;
    static const std::string none;
    return number >= 1 && size_t(number) <= found->second.size() ? found->second[number - 1] : none;
  }

 private:
  static std::vector<std::string> split(const kit::a_source_file* file) {
    std::vector<std::string> lines;
    std::istringstream in(std::string(file->text ? file->text : "", file->text ? file->text_size : 0));
    for (std::string text; std::getline(in, text);) lines.push_back(text);
    return lines;
  }
  std::map<const kit::a_source_file*, std::vector<std::string>> files_;
};

// Statements that hold others extend over their bodies, which have lines of their own.
bool holds_statements(kit::a_statement_kind kind) {
  return kit::is_loop(kind) || kind == kit::stmk_block || kind == kit::stmk_if || kind == kit::stmk_switch;
}

// The last line of a statement that begins on `record` and holds no others; 0 when none extends past its line.
int32_t last_statement_line(const source_line_record& record) {
  int32_t last = 0;
  for (const source_line_item* item = record.items; item; item = item->next) {
    if (item->kind != kit::iek_statement) continue;
    const auto* statement = static_cast<const kit::a_statement*>(item->entity);
    if (holds_statements(statement->kind) || !statement->end_position.seq) continue;
    kit::a_source_file* file = nullptr;
    uint32_t line = 0;
    kit::conv_seq_to_file_and_line(statement->end_position.seq, &file, &line);
    if (file == record.file) last = std::max(last, int32_t(line));
  }
  return last;
}

// The depth of the lines after a record, until the next: the loops that end on it are left.
int depth_after(const source_line_record& record) {
  const int ends = record.flags & LINE_LOOP_ENDS ? record.loop_ends : 0;
  return std::max(record.depth - ends, 0);
}

std::string bars(int depth) {
  std::string format(SOURCE_LINE_FORMAT_WIDTH, ' ');
  format.replace(0, std::min(depth, SOURCE_LINE_FORMAT_WIDTH - 1), std::min(depth, SOURCE_LINE_FORMAT_WIDTH - 1), '|');
  return format;
}

struct builder {
  report_source source;
  file_texts texts;
  int statement = 0;
  const kit::a_source_file* open_file = nullptr;  // the statement that is still open, and its last line
  int32_t open_until = 0;

  int statement_of(const kit::a_source_file* file, int32_t line) {
    return file == open_file && line <= open_until ? statement : ++statement;
  }

  void add(const kit::a_source_file* file, int32_t line, int depth, std::string format) {
    source.lines.push_back(
        {file->full_name, uint32_t(line), statement, depth, std::move(format), texts.line(file, line)});
  }

  void add_record(const source_line_record& record) {
    statement = statement_of(record.file, record.line);
    if (const int32_t last = last_statement_line(record); last > record.line) {
      if (open_file != record.file) open_until = 0;
      open_file = record.file;
      open_until = std::max(open_until, last);
    }
    add(record.file, record.line, record.depth, std::string(record.format, SOURCE_LINE_FORMAT_WIDTH));
  }

  // The lines after `record` up to the one before `next`, of the same routine and file.
  void add_gap(const source_line_record& record, const source_line_record& next) {
    if (next.routine != record.routine || next.file != record.file) return;
    for (int32_t line = record.line + 1; line < next.line; ++line) {
      statement = statement_of(record.file, line);
      add(record.file, line, depth_after(record), bars(depth_after(record)));
    }
  }
};

bool lacks_body(const kit::a_statement* statement) {
  switch (statement->kind) {
    case kit::stmk_if: return !statement->if_stmt.then_statement;
    case kit::stmk_while:
    case kit::stmk_end_test_while:
    case kit::stmk_for: return !statement->loop.statement;
    default: return false;
  }
}

}  // namespace

report_source CFEI_Listing_Source() {
  builder build;
  made = {};
  const int32_t count = CFEI_Source_Line_Count();
  made.of_record.assign(count, -1);
  for (int32_t index = 0; index < count; ++index) {
    const source_line_record& record = *CFEI_Source_Line(index);
    if (!record.file) continue;
    const int at = int(build.source.lines.size());
    made.of_record[index] = at;
    const auto range = made.routines.try_emplace(record.routine, at, at).first;
    build.add_record(record);
    if (index + 1 < count) build.add_gap(record, *CFEI_Source_Line(index + 1));
    range->second.second = int(build.source.lines.size()) - 1;
  }
  build.source.dump_lines = [] { CFEI_Dump_Source_Line_Information(listed_line_codes); };
  return std::move(build.source);
}

report_routine CFEI_Listing_Routine(const kit::a_routine* routine, const char* name) {
  report_routine listed;
  listed.name = name;
  kit::a_source_file* file =
      routine->decl_position.seq ? kit::source_file_for_seq(routine->decl_position.seq) : nullptr;
  listed.file_name = file ? file->file_name : "";
  const auto found = made.routines.find(routine);
  listed.first_line = found == made.routines.end() ? -1 : found->second.first;
  listed.last_line = found == made.routines.end() ? -1 : found->second.second;
  listed.excluded = CFEI_Skip_Routine_Report(routine);
  return listed;
}

report_statement CFEI_Listing_Statements(kit::a_statement* body) {
  report_statement root{body->kind};
  // Each statement's record gets the records of the statements inside it at once, so that they stay where they are.
  std::vector<std::pair<kit::a_statement*, report_statement*>> work{{body, &root}};
  std::vector<kit::a_statement*> inner;
  while (!work.empty()) {
    auto [statement, record] = work.back();
    work.pop_back();
    const uint32_t sequence = statement->position.seq;
    kit::a_source_file* file = nullptr;
    uint32_t line = 0;
    if (sequence) kit::conv_seq_to_file_and_line(sequence, &file, &line);
    *record = {statement->kind, sequence, file ? uint32_t(file->fileno) : 0, line,
               CFEI_Find_Source_Line_Index(nullptr, int32_t(sequence), int32_t(sequence))};
    inner.clear();
    if (statement->kind == kit::stmk_for && statement->loop.init) inner.push_back(statement->loop.init);
    for_each_inner_statement(statement, [&](kit::a_statement* each) { inner.push_back(each); });
    // A loop or an if always has a body; where the front end left it out, its place is listed empty.
    if (lacks_body(statement)) inner.push_back(nullptr);
    record->inner.resize(inner.size(), report_statement{kit::stmk_empty});
    for (size_t index = 0; index < inner.size(); ++index) {
      if (inner[index])
        work.push_back({inner[index], &record->inner[index]});
      else
        record->inner[index].empty = true;
    }
  }
  return root;
}
