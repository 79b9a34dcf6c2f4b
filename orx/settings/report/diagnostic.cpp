// Numbered diagnostics are kept by source line while a routine is compiled, and written in source order after it.

#include "report/diagnostic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <utility>

#include "option/settings.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// The file's shared state. REPORT_Diagnostic_Allocate_Lines and REPORT_Diagnostic_Finalize replace
// it whole, so a value set before either call is lost.
struct diagnostic_state {
  bool keeping = false;
  // While its `lines` is empty, the keys of the map below are line numbers; otherwise they are
  // indexes into that table.
  report_source source;
  // Sparse, since `#line` can make a small file span billions of lines. Kept across routines for the dump at the end
  // of the module; a routine forgets what was kept for its own lines when it begins.
  std::map<int64_t, std::vector<diagnostic_node>> lines;
  // The current routine's range, both ends included, in the same unit as the keys of `lines`.
  int first_line = 0;
  int last_line = 0;
  // Armed when a line range is set, and used up by the first too-large message that is about to be
  // written.
  bool size_warning_armed = false;
} state;

// A deque, because the positions' lists point at its elements and emplace_back leaves existing
// elements where they are; a vector could move them as it grows.
std::deque<diagnostic_node> position_nodes;

// In output order within a line.
enum class subject { inlining, parallelism, optimization, vectorization, error, loop_transform };

// Each test gives just a lower bound, so the tests must run from the highest category down. Moved
// up, a lower bound would also catch the categories meant for the tests it passed.
subject subject_of(message_category category) {
  if (category >= CATEGORY_LOOP_TRANSFORM) return subject::loop_transform;
  if (category >= CATEGORY_OPENMP_ERROR) return subject::parallelism;
  if (category >= CATEGORY_INLINED) return subject::inlining;
  if (category >= CATEGORY_OPTIMIZED) return subject::optimization;
  return category >= CATEGORY_VECTOR_RESULT ? subject::vectorization : subject::error;
}

// The last decimal digit is the level that the P1OPT_report_diag_* settings are compared with: a
// category that ends in 2 shows once its setting is 2 or more.
int level_of(message_category category) { return category % 10; }

const char* stream_word(message_category category) {
  switch (category) {
    case CATEGORY_VECTOR_RESULT:
    case CATEGORY_VECTOR_REASON: return "vec";
    case CATEGORY_VECTOR_DETAIL: return "dtl";
    case CATEGORY_VECTOR_DEBUG: return "dbg";
    case CATEGORY_OPTIMIZED:
    case CATEGORY_OPTIMIZE_NOTE: return "opt";
    case CATEGORY_INLINED:
    case CATEGORY_INLINE_OBSTACLE: return "inl";
    case CATEGORY_PARALLELIZED: return "par";
    default: return "err";
  }
}

// Differs from the stream's word for two categories: vector detail is "err" here rather than
// "dtl", and an OpenMP error is "par" rather than "err".
const char* listing_word(message_category category) {
  if (category == CATEGORY_VECTOR_DETAIL) return "err";
  return category == CATEGORY_OPENMP_ERROR ? "par" : stream_word(category);
}

bool is_shown_on_stream(const message_entry& message) {
  const int level = level_of(message.category);
  switch (subject_of(message.category)) {
    case subject::inlining: return level <= P1OPT_report_diag_inline;
    case subject::parallelism: return message.category == CATEGORY_OPENMP_ERROR || level <= P1OPT_report_diag_parallel;
    // The too-large message also passes, whatever the level, once P1OPT_openmp_fatal_detected is
    // set.
    case subject::optimization:
      return level <= P1OPT_report_diag_vector ||
             (message.number == MSG_TOO_LARGE_TO_OPTIMIZE && P1OPT_openmp_fatal_detected);
    case subject::vectorization: return level <= P1OPT_report_diag_vector;
    case subject::error: return true;
    case subject::loop_transform: return false;
  }
  return false;
}

// Just the vectorization categories above CATEGORY_VECTOR_REASON can be held back here, and
// P1OPT_write_diagnostics_full lets those through too.
bool is_listed(const message_entry& message) {
  return subject_of(message.category) != subject::vectorization || message.category <= CATEGORY_VECTOR_REASON ||
         level_of(message.category) <= P1OPT_report_diag_vector || P1OPT_write_diagnostics_full;
}

// A routine is called too large only once, even if a filter then hides that one.
bool may_repeat_or_is_first(const message_entry& message) {
  // Other messages stop at the first operand and leave the flag alone. The exchange reads the flag
  // and clears it in one step, so the next too-large message is refused until a new line range is
  // set.
  return message.number != MSG_TOO_LARGE_TO_OPTIMIZE || std::exchange(state.size_warning_armed, false);
}

// Items without a text to show are skipped. A message "M" with the items "a" and "b" gives "M: a:
// b".
std::string full_text(const message_entry& message, const diagnostic_text* texts) {
  std::string text = message.text;
  for (const diagnostic_text* item = texts; item; item = item->next)
    if (const char* shown = diagnostic_text_of(*item)) text += std::string(": ") + shown;
  return text;
}

std::string stream_line(const message_entry& message, const char* file_name, uint32_t line,
                        const diagnostic_text* texts) {
  return format_text("%s(%4d): %s, line %u: %s\n", stream_word(message.category), message.number, file_name, line,
                     full_text(message, texts).c_str());
}

void write_to_stream(const std::string& line) { fprintf(info_output_file, "%s: %s", GLOB_drv_name, line.c_str()); }

bool output_diagnostic_message(const diagnostic_node& node) {
  if (!may_repeat_or_is_first(node.message()) || !is_shown_on_stream(node.message())) return false;
  const POSITION_LOCATION place = POSITION_Get_Location(node.position());
  write_to_stream(stream_line(node.message(), place.file_name, place.line, node.texts));
  return true;
}

bool write_diagnostic_message(const diagnostic_node& node) {
  const message_entry& message = node.message();
  const POSITION_LOCATION place = POSITION_Get_Location(node.position());
  // Unlike the stream, the listing drops a message that has no file name or no line.
  if (!may_repeat_or_is_first(message) || !is_listed(message) || !*place.file_name || place.line == 0) return false;
  REPORT_Listing_Append(format_text("%6u: %s(%4d): %s\n", place.line, listing_word(message.category), message.number,
                                    full_text(message, node.texts).c_str()));
  return true;
}

void write_diagnostic_section(const report_routine& routine, const char* heading, const char* when_empty,
                              const std::function<bool(const diagnostic_node&)>& write) {
  REPORT_Listing_Header(routine);
  // REPORT_Listing_Flush leaves the buffer as it was, so without this the page header would be
  // written a second time with the section.
  REPORT_Listing_Clear();
  REPORT_Listing_Append(heading);
  // The result tells whether something was written, not whether something was kept, so a routine
  // whose messages are all filtered out gets the `when_empty` text as well.
  if (!for_each_line_diagnostic(write)) REPORT_Listing_Append(when_empty);
  REPORT_Listing_Append("\n\n");
  REPORT_Listing_Flush();
}

// A call of a support routine is reported as the kind of statement that it implements.
int support_call_message(int number, std::string_view routine) {
  static constexpr struct {
    const char* routine;
    message_number number;
  } known[] = {{"__char", MSG_UNVECTORIZABLE_DATA_TYPE},
               {"__internal_rethrow", MSG_EXCEPTION_HANDLING_OBSTRUCTS},
               {"__io", MSG_IO_OBSTRUCTS},
               {"__alloc", MSG_ALLOCATION_OBSTRUCTS},
               {"__free", MSG_DEALLOCATION_OBSTRUCTS},
               {"__rterr", MSG_RUNTIME_CHECK_OBSTRUCTS},
               {"__div", MSG_DIVISION_OBSTRUCTS},
               {"__pow", MSG_EXPONENTIATION_OBSTRUCTS}};
  for (const auto& entry : known)
    if (routine == entry.routine) return entry.number;
  // With a start position of 0, rfind can match just at the beginning, which makes this a prefix
  // test: "__vec_memcpy" passes, "my__vec_mem" does not.
  const bool is_statement = routine == "__rtp" || routine.rfind("__vec_mem", 0) == 0;
  return number == MSG_UNVECTORIZABLE_FUNCTION && is_statement ? MSG_UNVECTORIZABLE_STATEMENT
                                                               : MSG_OBSTRUCTIVE_STATEMENT;
}

// The message to give, without its text, in place of one that would show an internal name; 0 when it shows none.
int message_hiding(int number, std::string_view name) {
  // The two underscores alone do not count as a reserved name; at least one more character must
  // follow.
  const bool reserved = name.size() > 2 && name.substr(0, 2) == "__";
  switch (number) {
    case MSG_OBSTRUCTIVE_FUNCTION:
    case MSG_UNVECTORIZABLE_FUNCTION: return reserved ? support_call_message(number, name) : 0;
    // Giving back the same number is still a replacement: make_diagnostic keeps the message but
    // leaves out the text.
    case MSG_UNVECTORIZABLE_DATA_TYPE: return reserved || name.find('$') != name.npos ? number : 0;
    case MSG_UNVECTORIZABLE_DEPENDENCY: return reserved ? MSG_UNVECTORIZABLE_UNNAMED_DEPENDENCY : 0;
    case MSG_DEPENDENCY_UNKNOWN: return reserved ? number : 0;
    default: return 0;
  }
}

// A front end's table has only the lines on which a statement begins; any other goes with the nearest one before it.
// Without a table a line is its number in the routine's file, where inlined code stands at its call; what lies in
// another file goes with the routine's first line, so that it is still written with the routine.
int64_t line_key(const POSITION* position) {
  const POSITION_LOCATION place = POSITION_Get_Location(position);
  if (state.source.lines.empty()) {
    // Key 0 lies outside a range that starts at 1 or later, so such a message is not written with
    // that routine.
    if (place.line == 0) return 0;
    const uint32_t listed = POSITION_Get_Listed_Line(position);
    return listed != 0 ? listed : state.first_line;
  }
  int best = state.first_line;
  uint32_t best_line = 0;
  for (int index = state.first_line; index <= state.last_line; ++index) {
    const report_source_line* candidate = source_line_at(index);
    if (candidate && candidate->line > best_line && candidate->line <= place.line &&
        candidate->file_name == place.file_name) {
      best = index;
      best_line = candidate->line;
    }
  }
  return best;
}

void keep_on_line(const diagnostic_node& node) {
  std::vector<diagnostic_node>& list = state.lines[line_key(node.position())];
  const auto repeats = [&](const diagnostic_node& held) { return is_duplicate(held, node); };
  // A dropped repeat is missing just from this line's list; REPORT_Vector_Diag has already linked
  // the node to its position.
  if (P1OPT_report_remove_duplicate_vector && std::any_of(list.begin(), list.end(), repeats)) return;
  const auto is_later = [&](const diagnostic_node& held) { return held.message().number > node.message().number; };
  // Inserting before the first greater number keeps the list ascending, and equal numbers in the
  // order raised. With 3, 5, 5 held, a new 5 goes last and a new 4 goes after the 3.
  list.insert(std::find_if(list.begin(), list.end(), is_later), node);
}

}  // namespace

// While this is null, symbol items show no text.
const char* (*diagnostic_symbol_name)(const void* symbol) = nullptr;

namespace {

diagnostic_text* copied_text(const char* text) {
  // Built in malloc'd memory, since release_texts gives both the item and its text back with free.
  return new (must_malloc(sizeof(diagnostic_text))) diagnostic_text{nullptr, DIAGNOSTIC_TEXT_COPY, must_strdup(text)};
}

// Only for a node that is on no list: copies of a node share these items, and a kept copy would be
// left pointing at freed memory. The value is freed just for the copy kind, the one that owns it.
void release_texts(diagnostic_text* texts) {
  while (texts) {
    diagnostic_text* next = texts->next;
    if (texts->kind == DIAGNOSTIC_TEXT_COPY) free(const_cast<void*>(texts->value));
    free(texts);
    texts = next;
  }
}

}  // namespace

const char* diagnostic_text_of(const diagnostic_text& item, const char* unit) {
  switch (item.kind) {
    case DIAGNOSTIC_TEXT_SYMBOL:
    case DIAGNOSTIC_TEXT_SYMBOL_7:
    case DIAGNOSTIC_TEXT_SYMBOL_8:
    case DIAGNOSTIC_TEXT_SYMBOL_11: return diagnostic_symbol_name ? diagnostic_symbol_name(item.value) : nullptr;
    case DIAGNOSTIC_TEXT_STRING:
    case DIAGNOSTIC_TEXT_STRING_25:
    case DIAGNOSTIC_TEXT_COPY: return static_cast<const char*>(item.value);
    default: internal_error((std::string(unit) + ": diagnostic_text_of").c_str());
  }
}

diagnostic_node make_diagnostic(int number, const POSITION* position, const char* text, const char* unit) {
  // For example, MSG_UNVECTORIZABLE_FUNCTION with "__pow" becomes MSG_EXPONENTIATION_OBSTRUCTS and
  // loses its text, while with "foo" the replacement is 0 and both the number and a copy of the
  // text are kept.
  const int replacement = text ? message_hiding(number, text) : 0;
  diagnostic_node node{nullptr, POSITION_Get_Id(position),
                       get_message_table_entry(replacement ? replacement : number, unit), nullptr};
  if (text && !replacement) node.texts = copied_text(text);
  return node;
}

bool is_duplicate(const diagnostic_node& held, const diagnostic_node& raised, const char* recorder) {
  if (held.message_index != raised.message_index) return false;
  const POSITION_LOCATION a = POSITION_Get_Location(held.position()), b = POSITION_Get_Location(raised.position());
  if (a.line != b.line || a.file_id != b.file_id) return false;
  // One missing text is enough for a match, so a message without a text repeats a held one that
  // has a text.
  if (!held.texts || !raised.texts) return true;
  if (held.texts->kind != DIAGNOSTIC_TEXT_COPY) internal_error(recorder);
  return strcmp(static_cast<const char*>(held.texts->value), static_cast<const char*>(raised.texts->value)) == 0;
}

void REPORT_Diagnostic_Allocate_Lines(uint32_t count) {
  state = {};
  state.keeping = count > 0;
}

void REPORT_Diagnostic_Initialize(report_source source) {
  // Must come first: it resets the whole state, which would wipe a source stored before it, and it
  // needs the size before the source is moved from.
  REPORT_Diagnostic_Allocate_Lines(source.lines.size());
  state.source = std::move(source);
}

// Forgets what is kept under the keys from `first` to `last` inclusive, then makes that range
// current. An empty range, with `first` above `last`, erases nothing, because its two bounds could
// then form a backward iterator range.
void REPORT_Diagnostic_Set_Line_Range(int first, int last) {
  // With inlined code, the range covers lines of routines that have been reported already.
  if (first <= last) state.lines.erase(state.lines.lower_bound(first), state.lines.upper_bound(last));
  state.first_line = first;
  state.last_line = last;
  state.size_warning_armed = true;
}

void REPORT_Diagnostic_Routine_Begin(const report_routine& routine) {
  REPORT_Diagnostic_Set_Line_Range(routine.first_line, routine.last_line);
}

void REPORT_Diagnostic_Finalize() {
  // Has to run before the reset, which drops both the callback and the kept lines.
  if (P1OPT_show_diagnostic_list && state.source.dump_lines) state.source.dump_lines();
  state = {};
}

const report_source_line* source_line_at(int index) {
  return index >= 0 && index < static_cast<int>(state.source.lines.size()) ? &state.source.lines[index] : nullptr;
}

const std::vector<diagnostic_node>& diagnostics_of_line(int line) {
  // Returned by reference for a line without diagnostics, so it must outlive the call. Looking up
  // with find rather than [] keeps readers from adding empty entries to the map.
  static const std::vector<diagnostic_node> none;
  const auto found = state.lines.find(line);
  return found == state.lines.end() ? none : found->second;
}

void REPORT_Vector_Diag(int number, POSITION* position, const char* text) {
  if (position == UNKNOWN_POSITION || (!position && !P1OPT_avoid_source_position_error)) return;
  const diagnostic_node node = make_diagnostic(number, position, text);
  // Nothing is kept in this mode, so the node's texts have no other holder and are released at
  // once.
  if (P1OPT_report_directly) {
    output_diagnostic_message(node);
    release_texts(node.texts);
    return;
  }
  if (position) {
    // The new node becomes the head, so a position's list runs from the newest message to the
    // oldest.
    diagnostic_node* latest = &position_nodes.emplace_back(node);
    latest->next = POSITION_Get_Messages(position);
    POSITION_Set_Messages(position, latest);
  }
  if (state.keeping) keep_on_line(node);
}

void report_diagnostic_with_text(int number, const POSITION* position, const char* text) {
  constexpr size_t longest = 2047;
  POSITION_LOCATION place = POSITION_Get_Location(position);
  // A position without a file name or line is replaced by whatever location the null position
  // gives.
  if (!*place.file_name || place.line == 0) place = POSITION_Get_Location(nullptr);
  // Borrows the caller's text without a copy, which is enough because the line is formatted within
  // this call.
  const diagnostic_text item{nullptr, DIAGNOSTIC_TEXT_COPY, text};
  const message_entry& message = message_table[get_message_table_entry(number)];
  restriction_exit(stream_line(message, place.file_name, place.line, text ? &item : nullptr).substr(0, longest).c_str());
}

// Goes through the lines in ascending order and passes over each line once per subject, so message
// numbers ascend within a subject. Loop transforms are not among the subjects and are not visited.
// The |= does not short-circuit, so a true result does not stop the visits. `visit` must not
// change the kept lines.
bool for_each_line_diagnostic(const std::function<bool(const diagnostic_node&)>& visit) {
  bool any = false;
  for (auto line = state.lines.lower_bound(state.first_line);
       line != state.lines.end() && line->first <= state.last_line; ++line)
    for (subject turn :
         {subject::inlining, subject::parallelism, subject::optimization, subject::vectorization, subject::error})
      for (const diagnostic_node& node : line->second)
        if (subject_of(node.message().category) == turn) any |= visit(node);
  return any;
}

void REPORT_Diagnostic_Output() { for_each_line_diagnostic(output_diagnostic_message); }

void REPORT_Diagnostic_Output_Without_Message(int number, const char* file_name, uint32_t line,
                                              const diagnostic_text* texts) {
  if (file_name && *file_name && line != 0)
    write_to_stream(stream_line(message_table[get_message_table_entry(number)], file_name, line, texts));
}

void REPORT_Diagnostic_List(const report_routine& routine) {
  write_diagnostic_section(routine, "DIAGNOSTIC LIST\n\n LINE              DIAGNOSTIC MESSAGE\n\n",
                           "  No diagnostic message.\n", write_diagnostic_message);
}

void REPORT_Inline_List(const report_routine& routine) {
  // The subject is tested first, so a too-large message of another subject does not use up its
  // flag here.
  write_diagnostic_section(routine, "INLINE LIST\n\n", "  No message.\n", [](const diagnostic_node& node) {
    return subject_of(node.message().category) == subject::inlining && write_diagnostic_message(node);
  });
}

// Writes codes such as " opt(  12)" without ending the output line, and reads the kept list
// directly, so the level filters do not apply.
void REPORT_Line_Message_Codes(int line) {
  for (const diagnostic_node& node : diagnostics_of_line(line)) {
    const message_category category = node.message().category;
    if (category != CATEGORY_ERROR && category != CATEGORY_VECTOR_DETAIL && category != CATEGORY_VECTOR_DEBUG &&
        category != CATEGORY_LOOP_TRANSFORM)
      fprintf(info_output_file, " %s(%4d)", stream_word(category), node.message().number);
  }
}
