/*
 * Writes the rows as a DWARF line program, one sequence for each executable section that has rows.
 * write() puts down the header with its two lengths as zeros and patches each once the bytes that
 * it counts are there. write_sequence() then emits only the state that changed since the row
 * before. The rows of a section have to be in rising order of offset, since an address advance is
 * unsigned.
 */
#include "line_table.h"

namespace qx::as {
namespace {

constexpr unsigned kDwarfVersion = 3;

enum : uint8_t { kExtended, kCopy, kAdvanceAddress, kAdvanceLine, kSetFile, kSetColumn };
enum : uint8_t { kEndSequence = 1, kSetAddress };

// No special opcode is used, so the line base and range are only there to be valid.
constexpr uint8_t kParameters[] = {/*instruction length*/ 1, /*is_stmt*/ 1, /*line base*/ 0, /*line range*/ 1,
                                   /*opcode base*/ 13};
constexpr uint8_t kArgumentCounts[] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};

void put(Section& table, uint8_t opcode, uint64_t argument) {
  table.append_integer(opcode, 1);
  table.append(leb128(argument, opcode == kAdvanceLine));
}

void put_extended(Section& table, uint8_t opcode, unsigned argument_size) {
  put(table, kExtended, 1 + argument_size);
  table.append_integer(opcode, 1);
}

void write_sequence(Section& table, const Section& code, const std::vector<LineTable::Row>& rows) {
  LineTable::Row state{nullptr, 0, 1, 1, 0};
  for (const LineTable::Row& row : rows) {
    if (row.section != &code) continue;
    if (!state.section) {
      put_extended(table, kSetAddress, 8);
      table.fixups.push_back({table.size, R_QX_DATA64, &code.start, 0});
      table.append_zeros(8);
    }
    if (row.offset != state.offset) put(table, kAdvanceAddress, row.offset - state.offset);
    if (row.file != state.file) put(table, kSetFile, row.file);
    if (row.line != state.line) put(table, kAdvanceLine, row.line - state.line);
    if (row.column != state.column) put(table, kSetColumn, row.column);
    table.append_integer(kCopy, 1);
    state = row;
  }
  if (!state.section) return;
  put(table, kAdvanceAddress, code.size - state.offset);
  put_extended(table, kEndSequence, 0);
}

}  // namespace

void LineTable::write(Object& object) const {
  if (files.empty()) return;
  Section& table = object.section(".debug_line");
  // A length does not count its own 4 bytes: for one at 10 in a table of 50 it is 36.
  auto close_length = [&](uint64_t at) { table.patch(at, table.size - at - 4, 4); };
  const uint64_t unit_length = table.size;
  table.append_zeros(4);
  table.append_integer(kDwarfVersion, 2);
  const uint64_t header_length = table.size;
  table.append_zeros(4);
  for (uint8_t byte : kParameters) table.append_integer(byte, 1);
  for (uint8_t byte : kArgumentCounts) table.append_integer(byte, 1);
  table.append_zeros(1);  // no directories
  // A file's number is its place in the list, so unused numbers are filled in. An empty name would
  // end the list early.
  for (uint64_t number = 1; number <= files.rbegin()->first; ++number) {
    const auto file = files.find(number);
    const bool named = file != files.end() && !file->second.empty();
    table.append(named ? file->second : "<file " + std::to_string(number) + ">");
    table.append_zeros(4);  // the name's end; no directory, time or size
  }
  table.append_zeros(1);
  close_length(header_length);
  for (const Section& code : object.sections)
    if (code.flags & SHF_EXECINSTR) write_sequence(table, code, rows);
  close_length(unit_length);
}

}  // namespace qx::as
