/*
 * Turns the bytes of a DWARF line section into a function that looks up an address.
 * read_line_table parses the whole section once into a Lines record, and the function it returns
 * shares ownership of that record, so the parsed tables last as long as a copy of the function
 * does. A lookup walks the tables in the order they were parsed.
 */
#include "library/source_lines.h"

#include <llvm/DebugInfo/DWARF/DWARFContext.h>
#include <llvm/DebugInfo/DWARF/DWARFDebugLine.h>

#include <memory>
#include <vector>

namespace qx {
namespace {

constexpr uint8_t kAddressSize = 8;

// The tables point into the section and the context, which live as long as they do.
struct Lines {
  // Declared first and so destroyed last, after the context and the tables that refer to these
  // bytes.
  std::string section;
  std::unique_ptr<llvm::DWARFContext> context;
  std::vector<llvm::DWARFDebugLine::LineTable> tables;
};

}  // namespace

std::function<std::string(uint64_t address)> read_line_table(std::string_view debug_line) {
  if (debug_line.empty()) return nullptr;
  auto lines = std::make_shared<Lines>();
  lines->section = debug_line;
  llvm::StringMap<std::unique_ptr<llvm::MemoryBuffer>> sections;
  // The buffer refers to lines->section without copying it, so the string must not change from
  // here on. The false drops the demand for a terminating null.
  sections["debug_line"] = llvm::MemoryBuffer::getMemBuffer(lines->section, "", false);
  // A damaged table only costs the messages their lines.
  auto ignore = [](llvm::Error error) { llvm::consumeError(std::move(error)); };
  lines->context = llvm::DWARFContext::create(sections, kAddressSize, true, ignore, ignore);
  const llvm::DWARFObject& object = lines->context->getDWARFObj();
  llvm::DWARFDataExtractor data(object, object.getLineSection(), true, kAddressSize);
  llvm::DWARFDebugLine::SectionParser parser(data, *lines->context, lines->context->normal_units());
  while (!parser.done()) lines->tables.push_back(parser.parseNext(ignore, ignore));

  return [lines](uint64_t address) -> std::string {
    using Kind = llvm::DILineInfoSpecifier::FileLineInfoKind;
    llvm::DILineInfo found;
    for (const auto& table : lines->tables)
      if (table.getFileLineInfoForAddress({address, llvm::object::SectionedAddress::UndefSection}, nullptr,
                                          Kind::RawValue, found))
        return ", " + found.FileName + ":" + std::to_string(found.Line);
    return "";
  };
}

}  // namespace qx
