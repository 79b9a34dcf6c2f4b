// The arguments that are not options, and what kind of file each one is.

#include <deque>

#include "option/option_messages.h"
#include "option/option_nodes.h"
#include "option/options.h"

int compilable_input_count;

namespace {

using std::string_view;

constexpr struct {
  input_kind kind;
  const char* suffixes;  // each between blanks
  const char* language;  // what -x calls it
  const char* name;      // in the dump
} input_kinds[] = {
    {INPUT_ASSEMBLER, " s ", "assembler", "assembler"},
    {INPUT_ASSEMBLER_WITH_CPP, " S ", "assembler-with-cpp", "assembler-with-cpp"},
    {INPUT_C, " c ", "c", "c"},
    {INPUT_C_HEADER, " h ", "c-header", "c-header"},
    {INPUT_CXX, " C c++ C++ cc CC cpp CPP cp cxx ", "c++", "c++"},
    {INPUT_CXX_HEADER, " H hh hpp hp hxx h++ tcc ", "c++-header", "c++-header"},
    {INPUT_FIXED_FORTRAN, " f for ftn ", nullptr, "fortran"},
    {INPUT_FIXED_FORTRAN_WITH_CPP, " fpp FPP F FOR FTN ", nullptr, "fortran"},
    {INPUT_FREE_FORTRAN, " f90 f95 f03 f08 i90 ", nullptr, "fortran"},
    {INPUT_FREE_FORTRAN_WITH_CPP, " F90 F95 F03 F08 ", nullptr, "fortran"},
    {INPUT_OBJECT, " o a so ", nullptr, "none"},
    {INPUT_PREPROCESSED_C, " i ", nullptr, "c"},
    {INPUT_PREPROCESSED_CXX, " ii ", nullptr, "c++"},
    {INPUT_LLVM_IR, " bc ll ", "ir", "llvm-ir"},
};

// A deque, because adding at its end does not move the elements already there: the nodes are
// linked by their addresses. Nodes of earlier calls stay in it.
std::deque<FILE_NODE> all_files;

// The kinds are bits: headers and objects are masked out, and any other bit makes the file
// compilable.
bool is_compilable(input_kind kind) { return kind & ~(INPUT_C_HEADER | INPUT_CXX_HEADER | INPUT_OBJECT); }

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
string_view without_folders(string_view name) { return name.substr(name.rfind('/') + 1); }

FILE_NODE* new_file_node(OPTION_NODE* node) {
  const char* name = node->option.c_str();
  return &all_files.emplace_back(FILE_NODE{name, name, base_name_of_file(name), INPUT_UNKNOWN, node, nullptr});
}

// Without -x, only LLVM IR is recognised by its suffix.
input_kind guess_kind(string_view name) {
  // The name "-" means standard input, which has no suffix to go by: it is taken as C under -E and
  // is an error otherwise.
  if (name != "-") return input_kind_of_file(name) == INPUT_LLVM_IR ? INPUT_LLVM_IR : INPUT_UNKNOWN;
  if (OPT_VAR_E) return INPUT_C;
  option_error(OPTMSG_STANDARD_INPUT_NEEDS_LANGUAGE);
  raise_option_status(OPTION_ERROR);
  return INPUT_UNKNOWN;
}

}  // namespace

input_kind input_kind_of_file(string_view name) {
  name = without_folders(name);
  const size_t dot = name.rfind('.');
  if (dot == name.npos) return INPUT_UNKNOWN;
  const string_view suffix = name.substr(dot + 1);
  // The blanks make only whole suffixes match: " c " is not found in " cc ". A suffix that itself
  // contains a blank is refused below, or "f for" would match across two entries. Case counts, so
  // "C" is C++ and "c" is C.
  const std::string word = ' ' + std::string(suffix) + ' ';
  for (const auto& row : input_kinds)
    if (suffix.find(' ') == suffix.npos && string_view(row.suffixes).find(word) != string_view::npos) return row.kind;
  // Catches versioned shared libraries: in "libm.so.6" the last suffix is "6", which no row has.
  return name.find(".so.") != name.npos ? INPUT_OBJECT : INPUT_UNKNOWN;
}

input_kind input_kind_of_language(const OPTION_NODE* x_option) {
  const char* language = get_value(x_option);
  for (const auto& row : input_kinds)
    if (language && row.language && string_view(row.language) == language) return row.kind;
  return INPUT_UNKNOWN;
}

const char* input_kind_name(int kind) {
  for (const auto& row : input_kinds)
    if (row.kind == kind) return row.name;
  return "none";
}

// Drops the folders and the last suffix only, so "src/a.tar.c" gives "a.tar". A null name, or one
// that ends in a slash, gives null.
const char* base_name_of_file(const char* name) {
  const string_view file = name ? without_folders(name) : "";
  return file.empty() ? nullptr : keep_option_text(std::string(file.substr(0, file.rfind('.'))));
}

FILE_NODE* make_file_nodes(OPTION_NODE* list) {
  FILE_NODE* files = nullptr;
  // Points at the link to be filled next, at first the head itself, which keeps the files in
  // command-line order without a special case for the first.
  FILE_NODE** tail = &files;
  OPT_VAR_x = INPUT_UNKNOWN;
  compilable_input_count = 0;
  for (OPTION_NODE* node = list; node; node = node->next) {
    // Applies only to the input files that come after it in the list.
    if (node->id == OPT_ID_x) OPT_VAR_x = INPUT_LLVM_IR;
    if (node->id != OPT_ID_input_file || node->kind & OPT_SWITCHED_OFF) continue;
    FILE_NODE* file = new_file_node(node);
    file->kind = OPT_VAR_x == INPUT_LLVM_IR ? INPUT_LLVM_IR : guess_kind(node->option);
    compilable_input_count += is_compilable(file->kind);
    *tail = file;
    tail = &file->next;
  }
  return files;
}
