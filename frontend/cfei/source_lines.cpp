// Builds the table of source lines from the routines' statements: one walk counts an upper bound of the lines, a
// second fills them, keeping the loop depth as it enters and leaves loops.

#include "cfei/source_lines.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cfei/front_end_services.h"
#include "kit/display.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "report/listing.h"
#include "util/fatal.h"

namespace {

constexpr int FORMAT_BARS = SOURCE_LINE_FORMAT_WIDTH - 1;  // the last column holds the loop's arrow

// The one table, rebuilt by CFEI_Gen_Source_Line_Information. While it is filled, `cursor` is the
// next free record and `count` is still 0; afterwards `cursor` serves the position calls at the
// end of the file. `depth` is the number of loops open at the current statement, and `last_found`
// is where the next search by sequence starts.
struct source_line_table {
  source_line_record* lines = nullptr;
  int32_t count = 0;
  int32_t cursor = 0;
  int32_t depth = 0;
  kit::a_routine* routine = nullptr;
  int32_t last_found = 0;
} table;

bool is_block(const kit::a_statement* statement) { return statement->kind == kit::stmk_block; }
// Statements that can give a second line, at their end. The count, the pushes and the pops must
// all use this same test.
bool opens_and_closes(const kit::a_statement* statement) { return is_loop(statement->kind) || is_block(statement); }

// The routines that get lines: those of routine scopes that take part in the per-routine reports. Each region holds
// one routine's scope; the scopes chained after it are those of other regions.
template <typename Visit>
void for_each_reported_routine(Visit visit) {
  const kit::an_il_header& header = kit::il_header();
  // Counting and filling both go through this filter, so the bound covers exactly the routines
  // that are filled.
  for (int region = kit::file_scope_region + 1; region <= header.region_count; ++region) {
    kit::a_scope* scope = header.region_scopes[region];
    kit::a_routine* routine = scope ? scope->routine : nullptr;
    if (!routine || scope->kind != kit::sck_function || routine->is_lambda_body) continue;
    if (CFEI_Skip_Routine_Report(routine) || routine->compiler_generated) continue;
    visit(routine, scope);
  }
}

// The statements directly inside `statement`, in source order.
template <typename Visit>
void for_each_inner_statement(kit::a_statement* statement, Visit visit) {
  // May visit null, for example for an absent else branch; walk_statements drops such entries.
  switch (statement->kind) {
    case kit::stmk_if:
      visit(statement->if_stmt.then_statement);
      visit(statement->if_stmt.else_statement);
      break;
    case kit::stmk_while:
    case kit::stmk_end_test_while: visit(statement->loop.statement); break;
    case kit::stmk_for:
      visit(statement->loop.init);
      visit(statement->loop.statement);
      break;
    case kit::stmk_block:
      for (kit::a_statement* inner = statement->block.statements; inner; inner = inner->next) visit(inner);
      break;
    case kit::stmk_switch: visit(statement->switch_stmt.body); break;
    default: break;
  }
}

// Calls before(statement) on the way in and after(statement) on the way out, without recursion.
template <typename Before, typename After>
void walk_statements(kit::a_statement* body, Before before, After after) {
  struct frame {
    kit::a_statement* statement;
    bool entered;
  };
  // Each statement's frame is met twice at the top of the stack: first to call `before` and push
  // the inner statements, then, once those are gone, to call `after`. The calls therefore nest
  // like brackets, which fill_routine's stack of loops relies on.
  std::vector<frame> stack{{body, false}};
  while (!stack.empty()) {
    frame& top = stack.back();
    if (!top.statement) {
      stack.pop_back();
      continue;
    }
    if (top.entered) {
      kit::a_statement* done = top.statement;
      stack.pop_back();
      after(done);
      continue;
    }
    top.entered = true;
    // Copied out because the pushes below may move the stack's storage and leave `top` dangling.
    kit::a_statement* statement = top.statement;
    before(statement);
    std::vector<kit::a_statement*> inner;
    for_each_inner_statement(statement, [&](kit::a_statement* s) { inner.push_back(s); });
    // Pushed in reverse, so that the first inner statement is on top and is walked first.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back({*it, false});
  }
}

int32_t count_lines() {
  int32_t lines = 0;
  for_each_reported_routine([&](kit::a_routine*, kit::a_scope* scope) {
    // One line for the routine's header, one for each statement with a position, and one for each
    // end of a loop or block. A body block holding two assignments gives 1 + 2 + 1 + 1 = 5;
    // statements that share a line make the real number smaller.
    lines += 1;
    walk_statements(
        scope->assoc_block,
        [&](kit::a_statement* statement) {
          lines += statement->position.seq != 0;
          lines += opens_and_closes(statement);
        },
        [](kit::a_statement*) {});
  });
  return lines;
}

struct placed_line {
  kit::a_source_file* file;
  uint32_t line;
};

// False for a position that names no file.
bool place(uint32_t sequence, placed_line* placed) {
  if (sequence == 0) return false;
  // The recorded file is the one found here; the file from the conversion below is only tested for
  // null.
  placed->file = kit::source_file_for_seq(sequence);
  if (!placed->file) return false;
  kit::a_source_file* file = nullptr;
  uint32_t line = 0;
  kit::conv_seq_to_file_and_line(sequence, &file, &line);
  if (!file) return false;
  placed->line = line;
  return true;
}

source_line_item* new_item(kit::an_il_entry_kind kind, void* entity) {
  auto* item = kit::il_new<source_line_item>();
  item->kind = kind;
  item->entity = entity;
  return item;
}

void append_item(source_line_record& line, source_line_item* item) {
  source_line_item** end = &line.items;
  while (*end) end = &(*end)->next;
  *end = item;
}

source_line_record* previous_line_at(const placed_line& placed) {
  // Only the newest record is compared, so neighbouring statements on one line share a record,
  // while coming back to an earlier line makes another.
  if (table.cursor == 0) return nullptr;
  source_line_record& previous = table.lines[table.cursor - 1];
  return previous.file == placed.file && previous.line == int32_t(placed.line) ? &previous : nullptr;
}

source_line_record& new_line(const placed_line& placed, uint32_t sequence) {
  // Takes the next record of the room that count_lines reserved. Items, flags and loop ends are
  // not set here: they start as the zeros of the allocation.
  source_line_record& line = table.lines[table.cursor++];
  line.file = placed.file;
  line.routine = table.routine;
  line.line = int32_t(placed.line);
  line.sequence = int32_t(sequence);
  line.depth = table.depth;
  return line;
}

// Returns whether the statement entered a loop, so that leaving it can undo that even when its end has no place.
bool enter_statement(kit::a_statement* statement) {
  placed_line placed;
  if (!place(statement->position.seq, &placed)) return false;
  const bool loop = is_loop(statement->kind);
  const uint8_t begins = loop ? LINE_LOOP_BEGINS : is_block(statement) ? LINE_BLOCK_BEGINS : 0;
  // Raised before the line is recorded, so the line that opens a loop already counts it: an
  // outermost loop's first line has depth 1.
  table.depth += loop;
  if (source_line_record* line = previous_line_at(placed)) {
    append_item(*line, new_item(kit::iek_statement, statement));
    line->flags |= begins;
    // On a line where a loop has already ended, the depth stays as it was, because build_format
    // places the pluses by that depth and the number of ends.
    if (!(line->flags & LINE_LOOP_ENDS)) line->depth = table.depth;
    return loop;
  }
  source_line_record& line = new_line(placed, statement->position.seq);
  line.items = new_item(kit::iek_statement, statement);
  line.flags |= begins;
  return loop;
}

void leave_statement(kit::a_statement* statement, bool entered_loop) {
  placed_line placed;
  if (!place(statement->end_position.seq, &placed)) {
    table.depth -= entered_loop;
    return;
  }
  const bool loop = is_loop(statement->kind);
  source_line_record* line = previous_line_at(placed);
  // The depth is lowered only after this, so a closing line still has the depth of the loop it
  // closes. Two nested loops that end on one new line give it depth 2 and two loop ends, and leave
  // `table.depth` at 0.
  if (!line) line = &new_line(placed, statement->end_position.seq);
  line->flags |= loop ? LINE_LOOP_ENDS : LINE_BLOCK_ENDS;
  line->loop_ends += loop;
  table.depth -= entered_loop;
}

void fill_routine(kit::a_routine* routine, kit::a_scope* scope) {
  // Compared with the cursor at the end to tell whether this routine made a line. The depth needs
  // no reset between routines, since leave_statement takes back every loop that was entered.
  const int32_t first = table.cursor;
  kit::switch_il_region(scope->number);
  table.routine = routine;
  placed_line placed;
  if (place(routine->decl_position.seq, &placed)) {
    source_line_record& line = new_line(placed, routine->decl_position.seq);
    line.flags |= LINE_ROUTINE_HEADER;
    line.items = new_item(kit::iek_routine, routine);
  }
  // Loops entered and not yet left, so that a loop whose end has no place still gives its depth back.
  std::vector<bool> entered;
  walk_statements(
      scope->assoc_block,
      [&](kit::a_statement* statement) {
        if (opens_and_closes(statement))
          entered.push_back(enter_statement(statement));
        else
          enter_statement(statement);
      },
      [&](kit::a_statement* statement) {
        if (!opens_and_closes(statement)) return;
        leave_statement(statement, entered.back());
        entered.pop_back();
      });
  // A routine that made no line of its own must not mark the last line of the one before.
  if (table.cursor > first) table.lines[table.cursor - 1].flags |= LINE_ROUTINE_LAST;
}

// Fills the columns from `from` up to but not including `to`, cut to the bar columns; callers may
// pass a negative start or a depth beyond the width.
void fill(char* format, int from, int to, char c) {
  for (int column = std::max(from, 0); column < std::min(to, FORMAT_BARS); ++column) format[column] = c;
}

// Draws one line's loop column. If the width is 8, a loop that begins at depth 2 gives "|+----->",
// a loop that ends there gives "|+-----" and a blank, and a plain line at depth 2 gives "||" and
// blanks.
void build_format(source_line_record& line) {
  char* format = line.format;
  memset(format, ' ', SOURCE_LINE_FORMAT_WIDTH);
  const int depth = line.depth, ends = line.loop_ends;
  // Where more loops end on a line than its depth counts (two loops side by side), the pluses start at column 0.
  if (line.flags & LINE_LOOP_BEGINS) {
    fill(format, 0, depth - 1, '|');
    // A depth beyond the bar columns gets no plus; the bars then fill them all.
    if (depth >= 1 && depth <= FORMAT_BARS) format[depth - 1] = '+';
    fill(format, depth, FORMAT_BARS, '-');
    format[FORMAT_BARS] = '>';
    if (line.flags & LINE_LOOP_ENDS) fill(format, depth - ends, depth, '+');
  } else if (line.flags & LINE_LOOP_ENDS) {
    fill(format, 0, depth - ends, '|');
    fill(format, depth - ends, depth, '+');
    fill(format, depth, FORMAT_BARS, '-');
  } else if (depth > 0) {
    fill(format, 0, depth, '|');
  }
  // A line on which loops both begin and end has its dashes doubled: a whole loop on one line at
  // depth 1 reads "+======>" if the width is 8.
  if ((line.flags & LINE_LOOP_BEGINS) && (line.flags & LINE_LOOP_ENDS))
    for (int column = 0; column < FORMAT_BARS; ++column)
      if (format[column] == '-') format[column] = '=';
}

const char* format_column(const source_line_record& line, char (&text)[SOURCE_LINE_FORMAT_WIDTH + 1]) {
  // The header mark wins over the last-line mark, so a routine with a single line shows ">".
  if (line.flags & LINE_ROUTINE_HEADER) return ">       ";
  if (line.flags & LINE_ROUTINE_LAST) return "*       ";
  // The stored format has no terminator, so it is completed in the caller's buffer, which must
  // outlive the returned pointer.
  memcpy(text, line.format, SOURCE_LINE_FORMAT_WIDTH);
  text[SOURCE_LINE_FORMAT_WIDTH] = '\0';
  return text;
}

void dump_line(int32_t index, const source_line_record& line, void (*line_codes)(int index)) {
  FILE* out = info_output_file;
  fprintf(out, "\n%4d ", index);
  if (line.file)
    fprintf(out, " %2hd ", short(line.file->fileno));
  else
    fputs(" -- ", out);
  char text[SOURCE_LINE_FORMAT_WIDTH + 1];
  fprintf(out, " %4d %5d %4hd %4hd %s ", line.line, line.sequence, short(line.depth), short(line.loop_ends),
          format_column(line, text));
  // A line that only closes a block is left blank; one without items that closes no block is shown
  // as unknown.
  if (!line.items && !(line.flags & LINE_BLOCK_ENDS)) fputs("unknown\t", out);
  for (const source_line_item* item = line.items; item; item = item->next) {
    // The item's kind decides the cast; only routine and statement items are made above.
    if (item->kind == kit::iek_routine)
      fputs(static_cast<kit::a_routine*>(item->entity)->name ? static_cast<kit::a_routine*>(item->entity)->name : "",
            out);
    else
      fputs(kit::statement_kind_name(static_cast<kit::a_statement*>(item->entity)->kind), out);
    fputc('\t', out);
  }
  line_codes(index);
}

}  // namespace

int CFEI_Gen_Source_Line_Information() {
  free(table.lines);
  // Clears the search start and the cursor along with the pointer just freed; records handed out
  // earlier are no longer valid.
  table = {};
  const int32_t bound = count_lines();
  // At least one record is asked for, since an allocation of zero bytes may return null.
  table.lines = static_cast<source_line_record*>(must_calloc(std::max(bound, 1), sizeof(source_line_record)));
  // fill_routine switches to each routine's region, so the caller's region is put back afterwards.
  const int region = kit::current_il_region();
  for_each_reported_routine([](kit::a_routine* routine, kit::a_scope* scope) { fill_routine(routine, scope); });
  kit::switch_il_region(region);
  if (table.cursor > bound) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Gen_Source_Line_Information");
  table.count = table.cursor;
  // Gives back the unused tail. If realloc fails, the larger block is still valid and is kept; an
  // empty table is left alone, as a size of zero could free it.
  if (table.count > 0 && table.count < bound)
    if (void* fitted = realloc(table.lines, size_t(table.count) * sizeof(source_line_record)))
      table.lines = static_cast<source_line_record*>(fitted);
  // Formats are built last, because later statements and loop ends can still change a line's
  // flags, depth and number of ends.
  for (int32_t index = 0; index < table.count; ++index) build_format(table.lines[index]);
  return P1OPT_show_stmt_info ? CFEI_Dump_Source_Line_Information() : 0;
}

int CFEI_Dump_Source_Line_Information(void (*line_codes)(int index)) {
  FILE* out = info_output_file;
  kit::kit_dump_source_files(out);
  fprintf(out, "\nEDG-FE Source Line Information (Total %d lines) :\n\n", table.count);
  fputs("Line  FN   ELN   SEQ  DPH DECR FORMAT   STATEMENTS\n", out);
  for (int32_t index = 0; index < table.count; ++index) dump_line(index, table.lines[index], line_codes);
  fputs("\n\n", out);
  return 1;
}

int32_t CFEI_Source_Line_Count() { return table.count; }

const source_line_record* CFEI_Source_Line(int32_t index) {
  return index >= 0 && index < table.count ? &table.lines[index] : nullptr;
}

// Searches from the last hit to the end, then from the start up to that hit: with 10 lines and a
// last hit at 5, the order is 5 to 9, then 0 to 4. Sequence 0 or a failed search returns the last
// hit again, so the result alone does not tell a match from a miss.
int32_t CFEI_Find_Source_Line_Index(void*, int32_t sequence, int32_t) {
  if (sequence == 0) return table.last_found;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t from = pass == 0 ? table.last_found : 0;
    const int32_t to = pass == 0 ? table.count : std::min(table.last_found, table.count);
    for (int32_t index = from; index < to; ++index)
      if (table.lines[index].sequence == sequence) return table.last_found = index;
  }
  return table.last_found;
}

int CFEI_Get_Routine_Source_Line_Range(kit::a_routine* routine, int32_t* first, int32_t* last) {
  const uint32_t sequence = routine->decl_position.seq;
  if (sequence == 0) return 0;
  kit::a_source_file* file = kit::source_file_for_seq(sequence);
  if (!file) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Get_Routine_Source_Line_Range");
  const auto belongs = [&](const source_line_record& line) { return line.file == file && line.routine == routine; };
  int32_t start = -1;
  // The range starts at the line recorded for the declaration's own sequence; without one the
  // answer is 0 and neither output is written.
  for (int32_t index = 0; index < table.count && start < 0; ++index)
    if (belongs(table.lines[index]) && table.lines[index].sequence == int32_t(sequence)) start = index;
  if (start < 0) return 0;
  *first = start;
  // The end is the line that fill_routine marked as the routine's last, and the range includes it.
  for (int32_t index = start; index < table.count; ++index) {
    if (belongs(table.lines[index]) && (table.lines[index].flags & LINE_ROUTINE_LAST)) {
      *last = index;
      return 1;
    }
  }
  return 0;
}

void CFEI_Set_Source_Line_Position(kit::a_source_file*, kit::a_routine*, int32_t index,
                                   source_line_position* position) {
  if (index >= table.count) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Set_Source_Line_Position");
  // The index is also stored in the table's cursor, from which CFEI_Next_Source_Line_Position goes
  // on.
  position->line_index = index;
  table.cursor = index;
}

// Advances the shared cursor and ignores the index already in `position`, so two walks cannot be
// interleaved. Nothing stops it at the end of the table; CFEI_Source_Line answers null for an
// index past the last line.
void CFEI_Next_Source_Line_Position(source_line_position* position) { position->line_index = ++table.cursor; }
