// The command line on its way to the settings: each argument becomes a node, finds its row of the option table and is
// handed to that row's parse function; then the options are checked against each other and applied.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "option/option_table.h"

// Nodes live until the process ends: option variables point into their texts.
struct OPTION_NODE {
  std::string option;
  OPTION_ID id = OPT_ID_unknown;
  int kind = OPT_UNIDENTIFIED;
  OPTION_NODE* value = nullptr;  // the separate value, or the sub-arguments of -Wl and its like
  OPTION_NODE* next = nullptr;

  const option_row& row() const { return option_tbl[id]; }
  bool done() const { return kind & (OPT_PARSED | OPT_SWITCHED_OFF); }
};

enum input_kind : int {
  INPUT_UNKNOWN = 0,
  INPUT_ASSEMBLER = 0x1,
  INPUT_ASSEMBLER_WITH_CPP = 0x2,
  INPUT_C = 0x4,
  INPUT_C_HEADER = 0x8,
  INPUT_CXX = 0x10,
  INPUT_CXX_HEADER = 0x20,
  INPUT_FIXED_FORTRAN = 0x40,
  INPUT_FIXED_FORTRAN_WITH_CPP = 0x80,
  INPUT_FREE_FORTRAN = 0x100,
  INPUT_FREE_FORTRAN_WITH_CPP = 0x200,
  INPUT_OBJECT = 0x400,
  INPUT_PREPROCESSED_C = 0x800,
  INPUT_PREPROCESSED_CXX = 0x1000,
  INPUT_LLVM_IR = 0x4000,
};

struct FILE_NODE {
  const char* orig_file;
  const char* work_file;
  const char* base_name;  // without folders and suffix; null for a name that ends in '/'
  input_kind kind;
  OPTION_NODE* option;
  FILE_NODE* next;
};

// In order of gravity.
enum option_result { OPTION_ACCEPTED, OPTION_WARNING, OPTION_ERROR };

extern option_result option_status;  // the worst so far
extern bool option_given[OPTION_COUNT];
extern int compilable_input_count;

void raise_option_status(option_result result);

// A copy that lives until the process ends.
const char* keep_option_text(std::string text);

// Blank arguments get no node. argv[0] is the program.
OPTION_NODE* make_option_nodes(int argc, const char* const* argv);
OPTION_NODE* make_option_nodes(const std::vector<std::string>& arguments);
OPTION_NODE* new_option_node(const char* text);
bool is_nonblank_argument(const char* text);
void switch_off_option_nodes(OPTION_NODE* list, OPTION_ID id);

// The value that is joined to the option or follows it; null when there is none.
const char* get_value(const OPTION_NODE* node);
// The same, for the callers outside the option processing.
inline const char* OPTION_Get_Option_Value(const OPTION_NODE* node) { return get_value(node); }

option_result parse_option_nodes(OPTION_NODE* list, FILE_NODE** files);
option_result OPTION_Call_Parse_Function(OPTION_NODE* node);
void apply_level_presets();

// Decimal, with an optional minus sign. On failure the value is 0, or the largest one when the number is too large.
bool parse_int_value(const char* text, int* value);
bool parse_long_value(const char* text, int64_t* value);

FILE_NODE* make_file_nodes(OPTION_NODE* list);
input_kind input_kind_of_file(std::string_view name);
input_kind input_kind_of_language(const OPTION_NODE* x_option);
const char* input_kind_name(int kind);
const char* base_name_of_file(const char* name);

void check_option_combinations(OPTION_NODE* list, const FILE_NODE* files);
void filter_language_options(const OPTION_NODE* list);

// A C++ driver has a '+' as the third character of its name.
bool driver_rejects_c_options();

void apply_compiler_options(const OPTION_NODE* list);

// Options that come as one text, as an argument vector: slot 0 holds the decimal text of the first unused slot (the
// number of pieces plus 1), the pieces follow, then a null slot; no text, or an empty one, gives the one slot "1".
// The first two split at white space or colons, but not between quotes, which stay in the pieces; they end each
// piece in `text` itself, which must be writable. The third splits at white space or commas, in a copy of the text.
char** split_option_string(char* text);
char** split_colon_list(char* text);
char** split_at_blanks_and_commas(const char* text);
int argument_vector_size(char* const* vector);  // the first unused slot
std::vector<std::string> argument_vector_pieces(char* const* vector);
void free_argument_vector(char** vector);  // not the pieces
OPTION_NODE* option_nodes_from_string(char* text);

// On standard error. The first is -Zdump_option; the others are for the debugger.
void dump_option_values();
void dump_option_definition(OPTION_ID id);
void dump_option_definitions();
void dump_option_node(const OPTION_NODE* node);
void dump_option_nodes(const OPTION_NODE* list);
void dump_file_node(const FILE_NODE* file);
void dump_file_nodes(const FILE_NODE* list);
