// The VECTORIZATION LIST: the routine's loop nest, each loop with its result and the messages raised for it.

#include <algorithm>
#include <deque>

#include "directive/loop_directives.h"
#include "option/settings.h"
#include "report/diagnostic.h"
#include "util/text.h"

struct vector_list_node {
  vector_list_node* first_child = nullptr;
  vector_list_node* next_sibling = nullptr;
  const POSITION* position = nullptr;
  uint32_t headline = 0;  // index of message_table
  std::vector<diagnostic_node> transform_messages;
  std::vector<diagnostic_node> vector_messages;
};

namespace {

struct vector_list {
  std::deque<vector_list_node> loops;  // the root first
  bool counts_memory_operations = false;
} list;

bool is_recording(const vector_list_node* node) { return node && P1OPT_report_vector; }

vector_list_node* new_loop() { return &list.loops.emplace_back(); }

class list_writer {
 public:
  explicit list_writer(uint32_t last_line) : last_line_(last_line) {}

  void write_loops(vector_list_node* first, int depth) const {
    std::vector<vector_list_node*> loops;
    for (vector_list_node* loop = first; loop; loop = loop->next_sibling) loops.push_back(loop);
    sort_by_line(loops, [](const vector_list_node* loop) { return loop->position; });
    for (vector_list_node* loop : loops) {
      REPORT_Listing_Append_Char('\n');
      write_line(depth, "LOOP BEGIN: " + place(loop->position));
      write_line(depth + 1, format_text("<%s>", message_table[loop->headline].text));
      sort_by_line(loop->vector_messages, [](const diagnostic_node& node) { return node.position(); });
      for (const diagnostic_node& node : loop->transform_messages) write_message(depth + 1, "**  ", node);
      for (const diagnostic_node& node : loop->vector_messages) write_message(depth + 1, "*** ", node);
      write_loops(loop->first_child, depth + 1);
      write_line(depth, "LOOP END");
    }
  }

 private:
  template <typename T, typename PositionOf>
  static void sort_by_line(std::vector<T>& items, PositionOf position_of) {
    if (!P1OPT_report_vector_sort) return;
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
      return POSITION_Get_Line(position_of(a)) < POSITION_Get_Line(position_of(b));
    });
  }

  static void write_line(int depth, const std::string& text) {
    REPORT_Listing_Append(std::string(2 * depth, ' ') + text + '\n');
  }

  // The routine's last line is where code without a place of its own ends up, so it is not shown.
  std::string place(const POSITION* position) const {
    const char* file = POSITION_File_Base_Name(position);
    const uint32_t line = POSITION_Get_Line(position);
    if (line != 0 && line != last_line_) return format_text("(%s:%u)", file, line);
    return *file ? format_text("(%s:)", file) : "(Unknown Position)";
  }

  void write_message(int depth, const char* bullet, const diagnostic_node& node) const {
    if (node.message().category == CATEGORY_VECTOR_DEBUG) return;
    std::string text = piece(std::string(bullet) + node.message().text + ' ');
    for (const diagnostic_text* item = node.texts; item; item = item->next)
      if (const char* shown = diagnostic_text_of(*item, REPORT_VECTOR_UNIT))
        text += piece(std::string(": ") + shown + ' ');
    write_line(depth, text + piece(place(node.position())));
  }

  // Each piece of a message's line is formatted in a buffer of its own, which a long text fills.
  static std::string piece(std::string text) {
    constexpr size_t PIECE_BUFFER_BYTES = 1024;
    if (text.size() >= PIECE_BUFFER_BYTES) text.resize(PIECE_BUFFER_BYTES - 1);
    return text;
  }

  uint32_t last_line_;
};

}  // namespace

void forget_vector_list() { list = {}; }

vector_list_node* REPORT_Vector_List_Root() { return P1OPT_report_vector && list.loops.empty() ? new_loop() : nullptr; }

vector_list_node* REPORT_Vector_List_Add_Sibling(vector_list_node* node) {
  return is_recording(node) ? node->next_sibling = new_loop() : nullptr;
}

vector_list_node* REPORT_Vector_List_Add_Child(vector_list_node* node) {
  return is_recording(node) ? node->first_child = new_loop() : nullptr;
}

void REPORT_Vector_List_Set_Position(vector_list_node* node, const POSITION* position) {
  if (is_recording(node)) node->position = position;
}

void report_lopt_list_diag(vector_list_node* node, int number, const POSITION* position, const char* text) {
  if (is_recording(node))
    node->transform_messages.push_back(make_diagnostic(number, position, text, REPORT_VECTOR_UNIT));
}

void REPORT_Vector_List_Loop_Transforms(vector_list_node* node, int result, const loop_directive_set* directives) {
  static constexpr struct {
    loop_transform transform;
    message_number number;
  } notes[] = {{LOPT_COLLAPSED, MSG_COLLAPSED_LOOP},
               {LOPT_COPIED, MSG_COPIED_LOOP},
               {LOPT_FUSED, MSG_FUSED_LOOP},
               {LOPT_INTERCHANGED, MSG_INTERCHANGED_LOOP},
               {LOPT_PARALLELIZED, MSG_PARALLELIZED_LOOP},
               {LOPT_REROLLED, MSG_REROLLED_LOOP},
               {LOPT_RUNTIME_COPIED, MSG_RUNTIME_COPIED_LOOP},
               {LOPT_RUNTIME_SCALAR, MSG_RUNTIME_SCALAR_LOOP},
               {LOPT_RUNTIME_VECTOR, MSG_RUNTIME_VECTOR_LOOP},
               {LOPT_RUNTIME_SHORTLOOP, MSG_RUNTIME_SHORT_LOOP},
               {LOPT_SPLITED, MSG_SPLIT_LOOP},
               {LOPT_STRIPMINED, MSG_STRIP_MINED_LOOP},
               {LOPT_STRIP_LOOP, MSG_STRIP_MINING_LOOP},
               {LOPT_UNROLLED, MSG_UNROLLED_LOOP}};
  if (!is_recording(node)) return;
  node->headline = get_message_table_entry(result, REPORT_VECTOR_UNIT);
  if (!directives) return;
  for (auto [transform, number] : notes) {
    if (!(directives->lopt_ & transform)) continue;
    std::string text;
    if (transform == LOPT_REROLLED) text = "The reroll time is " + std::to_string(directives->rerolled_info) + '.';
    if (transform == LOPT_UNROLLED) {
      text = "The unroll time is " + std::to_string(directives->unrolled_count) + '.';
      if (directives->unrolled_info) number = MSG_OUTER_UNROLLED_LOOP;
    }
    report_lopt_list_diag(node, number, node->position, text.empty() ? nullptr : text.c_str());
  }
}

void REPORT_Vector_List_Diag(vector_list_node* node, int number, const POSITION* position, const char* text) {
  if (!is_recording(node)) return;
  if (number == MSG_VLOAD_VSTORE_COUNT) list.counts_memory_operations = true;
  const diagnostic_node raised = make_diagnostic(number, position, text, REPORT_VECTOR_UNIT);
  std::vector<diagnostic_node>& messages = node->vector_messages;
  for (const diagnostic_node& held : messages)
    if (is_duplicate(held, raised, "report/vector: REPORT_Vector_List_Diag")) return;

  // Messages about the loop itself come first.
  const uint32_t own = POSITION_Get_Id(node->position);
  const auto is_elsewhere = [&](const diagnostic_node& message) { return message.position_id != own; };
  messages.insert(is_elsewhere(raised) ? messages.end() : std::find_if(messages.begin(), messages.end(), is_elsewhere),
                  raised);
}

void REPORT_Vector_List(const report_routine& routine) {
  REPORT_Listing_Header(routine);
  REPORT_Listing_Clear();
  REPORT_Listing_Append("VECTORIZATION LIST\n");
  if (list.loops.empty()) {
    REPORT_Listing_Append("\n  No message.\n");
  } else {
    if (list.counts_memory_operations)
      REPORT_Listing_Append(
          "\n  NOTE: The number of operation does not include the instruction\n"
          "        for register spill and restore.\n");
    // Without a line table the routine's lines are line numbers themselves.
    const report_source_line* last = source_line_at(routine.last_line);
    list_writer(last ? last->line : static_cast<uint32_t>(std::max(routine.last_line, 0)))
        .write_loops(&list.loops.front(), 1);
  }
  REPORT_Listing_Append("\n\n");
  REPORT_Listing_Flush();
  forget_vector_list();
}
