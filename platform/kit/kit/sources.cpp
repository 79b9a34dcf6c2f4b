// Source files and sequence numbers. A sequence number counts the lines of the translation unit in the order in which
// the parser read them, across files; a table of stretches turns it back into a file and a line.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

struct Stretch {
  uint32_t first_seq;
  uint32_t line_count;
  a_source_file* file;
  uint32_t first_line;
};

struct Sources {
  // Stays sorted without a sort, because add_source_lines appends with a next_seq that only grows;
  // the binary search in stretch_of depends on it.
  std::vector<Stretch> stretches;  // by first_seq
  uint32_t next_seq = 1;           // 0 is no position
  a_source_file* last_file = nullptr;
};

Sources sources;

const Stretch* stretch_of(uint32_t seq) {
  // Finds the first stretch that starts after seq, so the one before it is the only one that can
  // hold seq. There is none before it when seq is 0 or the table is empty.
  auto after = std::upper_bound(sources.stretches.begin(), sources.stretches.end(), seq,
                                [](uint32_t value, const Stretch& stretch) { return value < stretch.first_seq; });
  if (after == sources.stretches.begin()) return nullptr;
  const Stretch& stretch = *(after - 1);
  // The unsigned difference cannot wrap, since this stretch starts at or before seq; the test
  // turns away numbers past the last line recorded.
  return seq - stretch.first_seq < stretch.line_count ? &stretch : nullptr;
}

}  // namespace

void reset_sources() { sources = Sources(); }

a_source_file* add_source_file(const char* file_name, const char* full_name, bool from_system_include_dir) {
  // A file's record must outlive the routine being parsed, so it is made in the file scope's
  // region and the caller's region is restored afterwards.
  const int saved = current_il_region();
  switch_il_region(file_scope_region);
  a_source_file* file = il_new<a_source_file>();
  file->file_name = il_string(file_name);
  file->full_name = il_string(full_name ? full_name : file_name);
  switch_il_region(saved);
  file->from_system_include_dir = from_system_include_dir;

  an_il_header& header = il_header();
  if (sources.last_file) {
    sources.last_file->next = file;
    file->fileno = sources.last_file->fileno + 1;
  } else {
    header.source_files = header.primary_source_file = file;
    file->fileno = 1;
  }
  sources.last_file = file;
  return file;
}

void set_source_text(a_source_file* file, const char* text, size_t size) {
  const int saved = current_il_region();
  switch_il_region(file_scope_region);
  char* copy = static_cast<char*>(il_allocate(size + 1));
  std::memcpy(copy, text, size);
  copy[size] = '\0';
  switch_il_region(saved);
  file->text = copy;
  file->text_size = size;
}

uint32_t add_source_lines(a_source_file* file, uint32_t first_line, uint32_t line_count) {
  const uint32_t first_seq = sources.next_seq;
  // An empty stretch would share its first_seq with the next one, so none is recorded; the answer
  // is the number that the next line read will take.
  if (line_count == 0) return first_seq;
  sources.stretches.push_back({first_seq, line_count, file, first_line});
  sources.next_seq += line_count;
  if (!file->first_seq) file->first_seq = first_line <= first_seq ? first_seq - (first_line - 1) : first_seq;
  return first_seq;
}

a_source_file* source_file_for_seq(uint32_t seq) {
  const Stretch* stretch = stretch_of(seq);
  return stretch ? stretch->file : nullptr;
}

void conv_seq_to_file_and_line(uint32_t seq, a_source_file** file, uint32_t* line) {
  const Stretch* stretch = stretch_of(seq);
  *file = stretch ? stretch->file : nullptr;
  *line = stretch ? stretch->first_line + (seq - stretch->first_seq) : 0;
}

std::string normalize_dir_name(const char* path, const std::string& directory) {
  // An absolute path replaces the directory in the join. The cleaning works on the text alone, so
  // symbolic links are not resolved: "../c.h" from "/a/b" gives "/a/c.h".
  return (std::filesystem::path(directory) / path).lexically_normal().string();
}

const char* make_module_id() {
  const a_source_file* primary = il_header().primary_source_file;
  std::string name = primary && primary->file_name ? primary->file_name : "";
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole name.
  // "src/my-file.c" ends up as "my_file_c".
  name = name.substr(name.find_last_of('/') + 1);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return il_string(name.c_str());
}

}  // namespace kit
