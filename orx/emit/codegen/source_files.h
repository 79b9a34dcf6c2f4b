// A snapshot of the registered source files, for the traceback section.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "source_info/position.h"

struct source_file_entry {
  int32_t id = 0;  // 0: no file filled the entry
  int32_t name_length = 0;
  std::string name;
};

// Entry n - 1 holds the file of id n.
struct source_file_snapshot {
  std::vector<source_file_entry> entries;
  int32_t filled = 0;
};

inline source_file_snapshot current_source_files;

inline void copy_source_file_entry(uint32_t id, const char* name) {
  current_source_files.entries[id - 1] = {int32_t(id), int32_t(strlen(name)), name};
  current_source_files.filled++;
}

// Replaces the current snapshot by one of the files registered now, and returns it.
inline const source_file_snapshot& copy_source_file_table() {
  current_source_files = {std::vector<source_file_entry>(POSITION_File_Count()), 0};
  POSITION_For_Each_File(copy_source_file_entry);
  return current_source_files;
}
