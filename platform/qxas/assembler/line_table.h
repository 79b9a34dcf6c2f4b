// What `.file` and `.loc` have said, and the DWARF line table made from it.
#pragma once

#include <map>

#include "object.h"

namespace qx::as {

struct LineTable {
  struct Row {
    const Section* section;
    uint64_t offset;
    uint64_t file;
    uint64_t line;
    uint64_t column;
  };

  std::map<uint64_t, std::string> files;
  std::vector<Row> rows;

  // Appends the table to .debug_line, so that a label there before it is its start. Without files there is none.
  void write(Object& object) const;
};

}  // namespace qx::as
