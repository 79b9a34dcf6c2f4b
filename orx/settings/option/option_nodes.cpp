// Turns arguments into nodes, identifies them, and runs their parse functions in the order that gives the options their
// precedence: the level, its presets, then everything else from left to right.

#include "option/option_nodes.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "option/option_messages.h"
#include "option/options.h"

option_result option_status;
bool option_given[OPTION_COUNT];

namespace {

// Deques, because appending to one never moves the elements it already holds. Node pointers and
// the option variables that point into the texts would dangle if these were vectors.
std::deque<OPTION_NODE> all_nodes;
std::deque<std::string> kept_texts;

void forget_given_options() { std::fill_n(option_given, OPTION_COUNT, false); }

// Overwrites the whole kind, so a node that is identified again also loses its parsed and
// switched-off marks.
void identify(OPTION_NODE* node, OPTION_ID id) {
  node->id = id;
  node->kind = option_tbl[id].kind;
  if (id != OPT_ID_unknown) option_given[id] = true;
}

void update_for_input_file_node(OPTION_NODE* node) { identify(node, OPT_ID_input_file); }

// Only the bare name takes the next argument; with more text joined to it, the node carries its
// value already.
bool takes_next_argument(const OPTION_NODE* node) {
  const OPTION_MATCH match = node->row().match;
  return (match == SEPARATE || match == SEPARATE_OR_JOIN || match == SPECIAL_JOIN) && node->option == node->row().name;
}

void find_option_from_option_node(OPTION_NODE* list) {
  bool only_files_follow = false;
  for (OPTION_NODE* node = list; node; node = node->next) {
    if (node->kind != OPT_UNIDENTIFIED) continue;
    if (only_files_follow || node->option[0] != '-' || node->option == "-") {
      update_for_input_file_node(node);
      continue;
    }
    const OPTION_ID id = lookup_option(node->option);
    // The flags are cleared before the node is identified, so those of the arguments in front are
    // forgotten but the clearing option's own is set.
    if (id == OPT_ID_clear) forget_given_options();
    identify(node, id);
    // Stays true once set, because later nodes leave the loop body at the file branch above.
    only_files_follow = id == OPT_ID_end_of_options;
    // Unlinks the value from the list: a, v, b becomes a, b with v as the value of a. The loop
    // therefore never takes v for a file or an option. Without a next argument the value stays
    // null, and the parse function deals with that.
    if (takes_next_argument(node) && node->next) {
      node->value = node->next;
      node->next = node->value->next;
      node->value->next = nullptr;
      identify(node->value, id);
    }
  }
}

void drop_arguments_before_last_clear(OPTION_NODE* list) {
  const OPTION_NODE* last = list;
  for (const OPTION_NODE* node = list; node; node = node->next)
    if (!node->done() && node->id == OPT_ID_clear) last = node;
  // Copies the last clearing node over the head, since the caller keeps its pointer to the head.
  // The nodes between them drop out of the list.
  if (last != list) *list = *last;
}

void replace_level_alias(OPTION_NODE* node) {
  static constexpr struct {
    const char* alias;
    const char* level;
  } aliases[] = {{"-Zaopt", "-O4"}, {"-Zhopt", "-O3"}, {"-Zvopt", "-O2"}, {"-Zvsafe", "-O1"}};
  for (const auto& [alias, level] : aliases) {
    if (node->option != alias) continue;
    // The text is replaced as well as the id, because parse_O compares the text.
    node->option = level;
    identify(node, OPT_ID_O);
  }
}

// Handles the levels before anything else, so the presets cannot overwrite an explicit switch: in
// "-fno-ivdep -O3" the switch still has the last word although it stands first. Of several levels
// the last one counts.
void pre_parse_option_value(OPTION_NODE* list) {
  drop_arguments_before_last_clear(list);
  for (OPTION_NODE* node = list; node; node = node->next) {
    if (node->done()) continue;
    if (node->id == OPT_ID_Z) replace_level_alias(node);
    if (node->id == OPT_ID_O) raise_option_status(OPTION_Call_Parse_Function(node));
  }
  apply_level_presets();
}

void post_parse_option_value(OPTION_NODE* list) {
  for (OPTION_NODE* node = list; node; node = node->next)
    if (!node->done()) raise_option_status(OPTION_Call_Parse_Function(node));
}

}  // namespace

// Only ever raises the status, which relies on the results being declared in order of gravity.
void raise_option_status(option_result result) { option_status = std::max(option_status, result); }

const char* keep_option_text(std::string text) { return kept_texts.emplace_back(std::move(text)).c_str(); }

bool is_nonblank_argument(const char* text) { return text && text[strspn(text, " \t\n\v\f\r")]; }

OPTION_NODE* new_option_node(const char* text) { return &all_nodes.emplace_back(OPTION_NODE{text}); }

OPTION_NODE* make_option_nodes(const std::vector<std::string>& arguments) {
  OPTION_NODE* list = nullptr;
  // Points at the link to fill next, so the first node needs no special case.
  OPTION_NODE** tail = &list;
  for (const std::string& argument : arguments) {
    if (!is_nonblank_argument(argument.c_str())) continue;
    *tail = new_option_node(argument.c_str());
    tail = &(*tail)->next;
  }
  return list;
}

OPTION_NODE* make_option_nodes(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; argv && i < argc; ++i)
    if (argv[i]) arguments.emplace_back(argv[i]);
  return make_option_nodes(arguments);
}

void switch_off_option_nodes(OPTION_NODE* list, OPTION_ID id) {
  for (OPTION_NODE* node = list; node; node = node->next)
    if (node->id == id) node->kind = OPT_SWITCHED_OFF;
}

const char* get_value(const OPTION_NODE* node) {
  if (node->value) return node->value->option.c_str();
  const OPTION_MATCH match = node->row().match;
  const bool has_separator = match != JOIN && match != SEPARATE && match != SEPARATE_OR_JOIN;
  // For an EQUAL_JOIN row named -abc, the name has 4 characters and the value starts at 5:
  // "-abc=7" gives "7", while "-abc=" has nothing from there on and gives null.
  const size_t start = node->row().name_len + has_separator;
  return node->option.size() > start ? node->option.c_str() + start : nullptr;
}

// The steps depend on each other: values are attached before parsing, levels and presets come
// before the other options, and the checks need the final variables and the files. The option
// variables themselves are not reset here.
option_result parse_option_nodes(OPTION_NODE* list, FILE_NODE** files) {
  option_status = OPTION_ACCEPTED;
  compilable_input_count = 0;
  forget_given_options();
  *files = nullptr;
  if (!list) return option_status;

  find_option_from_option_node(list);
  pre_parse_option_value(list);
  post_parse_option_value(list);
  *files = make_file_nodes(list);
  check_option_combinations(list, *files);
  filter_language_options(list);
  if (OPT_VAR_Zdump_option) dump_option_values();
  return option_status;
}
