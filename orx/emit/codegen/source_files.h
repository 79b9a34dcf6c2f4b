// A snapshot of the registered source files, for the traceback section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source_info/position.h"

struct source_file_entry {
  uint32_t id;
  std::string name;
};

// In order of id.
inline std::vector<source_file_entry> copy_source_file_table() {
  std::vector<source_file_entry> files;
  POSITION_For_Each_File([&](uint32_t id, const char* name) { files.push_back({id, name}); });
  return files;
}
