// The program's line table, read so that a fault can name its source line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qx {

// What the table says of an address, as ", t.c:12", or "" where it says nothing. Null without a table.
std::function<std::string(uint64_t address)> read_line_table(std::string_view debug_line);

}  // namespace qx
