// Finds the source line of a place in an object's code from the object's DWARF line table, for the messages.
//
// The table's addresses are relocations against the code, so a row is kept as a section and an offset in it. A unit of
// the table that cannot be read to its end gives no lines.

#include <llvm/Support/DataExtractor.h>

#include "link.h"

namespace qxld {
namespace {

constexpr uint32_t kLongFormat = 0xffffffff;  // a unit length that announces the 64-bit format, which we never write
constexpr uint16_t kFirstVersion = 2, kLastVersion = 4;
constexpr uint16_t kVersionWithOperations = 4;  // the header has the maximum of operations per instruction

enum StandardOpcode : uint8_t {
  kExtended,
  kCopy,
  kAdvancePc,
  kAdvanceLine,
  kSetFile,
  kSetColumn,
  kNegateStatement,
  kSetBasicBlock,
  kConstAddPc,
  kFixedAdvancePc,
};
enum ExtendedOpcode : uint8_t { kEndSequence = 1, kSetAddress, kDefineFile };

constexpr uint8_t kLastSpecialOpcode = 255;

struct Row {
  const Section* section;
  uint64_t offset;
  const std::vector<std::string>* files;  // of the row's unit
  uint64_t file;                          // from 1
  uint64_t line;
};

struct Header {
  uint8_t instruction_length = 1;
  int8_t line_base = 0;
  uint8_t line_range = 1;
  uint8_t opcode_base = 1;
  std::vector<uint8_t> operand_counts;  // of the standard opcodes from 1
};

class UnitReader {
 public:
  UnitReader(const Section& table, llvm::DataExtractor& data, llvm::DataExtractor::Cursor& cursor)
      : table_(table), data_(data), cursor_(cursor) {}

  // Reads the unit at the cursor, whose file names go to `files`. Returns false when it cannot be read to its end.
  bool read(std::vector<Row>& rows, std::vector<std::string>& files) {
    const uint64_t length = data_.getU32(cursor_);
    if (!cursor_ || length == kLongFormat) return false;
    end_ = cursor_.tell() + length;
    if (end_ > data_.size() || !read_header(files)) return false;
    files_ = &files;
    while (cursor_ && !broken_ && cursor_.tell() < end_) step(rows);
    return cursor_ && !broken_;
  }

 private:
  bool read_header(std::vector<std::string>& files) {
    const uint16_t version = data_.getU16(cursor_);
    if (version < kFirstVersion || version > kLastVersion) return false;
    data_.getU32(cursor_);  // the header's length: its fields are read instead
    header_.instruction_length = data_.getU8(cursor_);
    if (version >= kVersionWithOperations) data_.getU8(cursor_);
    data_.getU8(cursor_);  // whether a row starts a statement
    header_.line_base = static_cast<int8_t>(data_.getU8(cursor_));
    header_.line_range = data_.getU8(cursor_);
    header_.opcode_base = data_.getU8(cursor_);
    if (header_.line_range == 0 || header_.opcode_base == 0) return false;
    for (unsigned opcode = 1; opcode < header_.opcode_base; ++opcode)
      header_.operand_counts.push_back(data_.getU8(cursor_));
    std::vector<std::string> folders;
    for (llvm::StringRef folder = data_.getCStrRef(cursor_); cursor_ && !folder.empty();
         folder = data_.getCStrRef(cursor_))
      folders.push_back(folder.str());
    for (llvm::StringRef name = data_.getCStrRef(cursor_); cursor_ && !name.empty(); name = data_.getCStrRef(cursor_))
      files.push_back(file_entry(name, folders));
    return bool(cursor_);
  }

  // A name with the number of its folder, the time and the size of the file.
  std::string file_entry(llvm::StringRef name, const std::vector<std::string>& folders) {
    const uint64_t folder = data_.getULEB128(cursor_);
    data_.getULEB128(cursor_);
    data_.getULEB128(cursor_);
    if (folder == 0 || folder > folders.size() || name.startswith("/")) return name.str();
    return folders[folder - 1] + "/" + name.str();
  }

  void advance(uint64_t operations) { offset_ += operations * header_.instruction_length; }

  void emit(std::vector<Row>& rows) const {
    if (section_) rows.push_back({section_, offset_, files_, file_, line_});
  }

  void step(std::vector<Row>& rows) {
    const uint8_t opcode = data_.getU8(cursor_);
    if (opcode >= header_.opcode_base) {
      const uint8_t adjusted = opcode - header_.opcode_base;
      advance(adjusted / header_.line_range);
      line_ += header_.line_base + adjusted % header_.line_range;
      return emit(rows);
    }
    switch (opcode) {
      case kExtended: return step_extended();
      case kCopy: return emit(rows);
      case kAdvancePc: return advance(data_.getULEB128(cursor_));
      case kAdvanceLine: line_ += data_.getSLEB128(cursor_); return;
      case kSetFile: file_ = data_.getULEB128(cursor_); return;
      case kConstAddPc: return advance((kLastSpecialOpcode - header_.opcode_base) / header_.line_range);
      case kFixedAdvancePc: offset_ += data_.getU16(cursor_); return;
      default:
        for (uint8_t operand = 0; operand < header_.operand_counts[opcode - 1]; ++operand) data_.getULEB128(cursor_);
    }
  }

  void step_extended() {
    const uint64_t length = data_.getULEB128(cursor_);
    const uint64_t end = cursor_.tell() + length;
    if (!cursor_ || length == 0 || end > end_) {
      broken_ = true;
      return;
    }
    switch (data_.getU8(cursor_)) {
      case kEndSequence:
        section_ = nullptr;
        offset_ = 0, file_ = 1, line_ = 1;
        break;
      case kSetAddress: set_address(cursor_.tell()); break;
    }
    data_.skip(cursor_, end - cursor_.tell());
  }

  // The address is the target of the relocation at its place. Without one it is no place in the code.
  void set_address(uint64_t place) {
    section_ = nullptr;
    for (const Elf64_Rela& relocation : table_.relocations) {
      if (relocation.r_offset != place) continue;
      const Symbol& target = table_.object->symbols[ELF64_R_SYM(relocation.r_info)];
      section_ = target.section;
      offset_ = target.value + relocation.r_addend;
    }
  }

  const Section& table_;
  llvm::DataExtractor& data_;
  llvm::DataExtractor::Cursor& cursor_;
  uint64_t end_ = 0;
  bool broken_ = false;
  Header header_;
  const std::vector<std::string>* files_ = nullptr;
  const Section* section_ = nullptr;
  uint64_t offset_ = 0, file_ = 1, line_ = 1;
};

}  // namespace

std::string source_position(const Object& object, const Section& code, uint64_t offset) {
  std::vector<Row> rows;
  std::deque<std::vector<std::string>> files_of_units;
  for (const Section& table : object.sections) {
    if (table.name != ".debug_line") continue;
    llvm::DataExtractor data(llvm::StringRef(table.contents.data(), table.contents.size()), /*IsLittleEndian=*/true,
                             /*AddressSize=*/8);
    llvm::DataExtractor::Cursor cursor(0);
    for (bool complete = true; complete && cursor && cursor.tell() < data.size();) {
      const size_t first = rows.size();
      complete = UnitReader(table, data, cursor).read(rows, files_of_units.emplace_back());
      if (!complete) rows.resize(first);
    }
    llvm::consumeError(cursor.takeError());
  }
  const Row* best = nullptr;
  for (const Row& row : rows) {
    if (row.section == &code && row.offset <= offset && row.line != 0 && (!best || row.offset >= best->offset))
      best = &row;
  }
  if (!best || best->file == 0 || best->file > best->files->size()) return "";
  return (*best->files)[best->file - 1] + ":" + std::to_string(best->line);
}

}  // namespace qxld
