/*
 * Grows sections and finds sections and symbols by name, making them on first use. Growth here
 * passes through append or append_zeros, so check_room guards it and bytes stays as long as size,
 * or empty for SHT_NOBITS. Both deques keep their elements in place as they grow, which the
 * pointers in the maps and in each section's start rely on.
 */
#include "object.h"

#include <algorithm>

#include "isa.h"
#include "scanner.h"

namespace qx::as {
namespace {

constexpr uint64_t kMaxStoredSize = uint64_t{1} << 32;
constexpr uint64_t kMaxReservedSize = uint64_t{1} << 48;

// Each stands for its name and for that name followed by ".anything".
struct UsualSection {
  std::string_view name;
  uint32_t type;
  uint64_t flags;
};
constexpr UsualSection kUsualSections[] = {
    {".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR},
    {".init", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR},
    {".fini", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR},
    {".data", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE},
    {".bss", SHT_NOBITS, SHF_ALLOC | SHF_WRITE},
    {".rodata", SHT_PROGBITS, SHF_ALLOC},
    {".gcc_except_table", SHT_PROGBITS, SHF_ALLOC},
    {".tdata", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE | SHF_TLS},
    {".tbss", SHT_NOBITS, SHF_ALLOC | SHF_WRITE | SHF_TLS},
    {".preinit_array", SHT_PREINIT_ARRAY, SHF_ALLOC | SHF_WRITE},
    {".init_array", SHT_INIT_ARRAY, SHF_ALLOC | SHF_WRITE},
    {".fini_array", SHT_FINI_ARRAY, SHF_ALLOC | SHF_WRITE},
};

}  // namespace

void Section::append(std::string_view data) {
  check_room(data.size());
  if (type != SHT_NOBITS)
    bytes += data;
  else if (data.find_first_not_of('\0') != data.npos)
    throw Error("section '" + name + "' can hold only zeros");
  size += data.size();
}

void Section::append_integer(uint64_t value, unsigned width) {
  append_zeros(width);
  patch(size - width, value, width);
}

void Section::check_room(uint64_t count) const {
  const uint64_t limit = type == SHT_NOBITS ? kMaxReservedSize : kMaxStoredSize;
  // Testing count alone first keeps size + count from wrapping around.
  if (count > limit || size + count > limit) throw Error("section '" + name + "' is too large");
}

void Section::append_zeros(uint64_t count) {
  check_room(count);
  size += count;
  if (type != SHT_NOBITS) bytes.resize(size);
}

void Section::patch(uint64_t offset, uint64_t value, unsigned width) {
  // append_integer relies on this to put a zero into a section without bytes.
  if (value == 0 && type == SHT_NOBITS) return;
  if (type == SHT_NOBITS) throw Error("section '" + name + "' can hold only zeros");
  for (unsigned i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> 8 * i);
}

void Section::align(uint64_t boundary) {
  alignment = std::max(alignment, boundary);
  // The boundary has to be a power of two. From 20 to a boundary of 16 the padding is 12: in code,
  // 4 zeros bring the offset to 24, a multiple of 8, and one nop fills the rest.
  uint64_t padding = -size % boundary;
  if (!(flags & SHF_EXECINSTR)) return append_zeros(padding);
  append_zeros(padding % kInstructionSize);
  for (; padding >= kInstructionSize; padding -= kInstructionSize)
    append_integer(encode({find_opcode("nop")}), kInstructionSize);
}

std::string leb128(uint64_t value, bool is_signed, size_t least_size) {
  constexpr uint8_t kMore = 0x80, kSign = 0x40;
  std::string bytes;
  for (bool more = true; more;) {
    const uint8_t low = value & ~kMore;
    value = is_signed ? static_cast<uint64_t>(static_cast<int64_t>(value) >> 7) : value >> 7;
    // Stops once the rest is only the sign that bit 6 of this byte already tells. Signed 64 has
    // bit 6 set and so takes a second byte, c0 00. A least_size of 3 makes unsigned 1 into 81 80
    // 00.
    more = value != (is_signed && (low & kSign) ? ~0ull : 0) || bytes.size() + 1 < least_size;
    bytes += static_cast<char>(more ? low | kMore : low);
  }
  return bytes;
}

Section& Object::section(std::string_view name) {
  if (const auto found = sections_by_name_.find(name); found != sections_by_name_.end()) return *found->second;
  Section& made = sections.emplace_back();
  made.name = name;
  made.start.kind = Symbol::Kind::InSection;
  made.start.section = &made;
  for (const UsualSection& usual : kUsualSections) {
    // The search starts at 1 to pass the leading dot: ".text.hot" is compared as ".text", and
    // ".init_array" as itself, not as ".init".
    if (name.substr(0, name.find('.', 1)) != usual.name) continue;
    made.type = usual.type;
    made.flags = usual.flags;
  }
  // The key is a view of made.name and not of the argument, which need not outlive the call. The
  // name must not change afterwards.
  sections_by_name_.emplace(made.name, &made);
  return made;
}

Symbol& Object::symbol(std::string_view name) {
  if (const auto found = symbols_by_name_.find(name); found != symbols_by_name_.end()) return *found->second;
  Symbol& made = symbols.emplace_back();
  made.name = name;
  symbols_by_name_.emplace(made.name, &made);
  return made;
}

}  // namespace qx::as
