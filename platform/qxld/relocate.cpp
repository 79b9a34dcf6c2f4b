// Copies the sections into the image and fills in the addresses that they and the global offset table hold.

#include <cstring>
#include <sstream>

#include "link.h"
#include "object_format.h"

namespace qxld {
namespace {

using namespace qx;

constexpr uint64_t kWord = 8;
// In ELF's thread-local model the executable is module 1, and a static program has no other.
constexpr uint64_t kModuleNumber = 1;

bool is_thread_reference(uint32_t type) { return type == R_QX_TLS_GD_LO || type == R_QX_TLS_GD_HI; }
bool needs_got_entry(uint32_t type) { return type == R_QX_GOT_LO || type == R_QX_GOT_HI || is_thread_reference(type); }

// Goes through `resolved`, so --wrap and the choice among definitions are already applied. The
// section must belong to an object that is part of the link.
const Symbol& target_of(const Section& section, const Elf64_Rela& relocation) {
  return *section.object->resolved[ELF64_R_SYM(relocation.r_info)];
}

// plan_got and got_offset() must build the same key. Low and high halves with the same symbol and
// addend share one entry; x and x+8 get two.
GotKey got_key(const Section& section, const Elf64_Rela& relocation) {
  return {&target_of(section, relocation), relocation.r_addend, is_thread_reference(ELF64_R_TYPE(relocation.r_info))};
}

// Needs a section that lay_out has placed and that has bytes in the file.
char* image_of(Link& link, const Section& section) {
  return link.image.data() + section.output->file_offset + section.offset;
}

// One relocation at work. It holds only references and is used up within the statement that makes
// it.
class Place {
 public:
  Place(Link& link, const Section& section, const Elf64_Rela& relocation)
      : link_(link), section_(section), relocation_(relocation), symbol_(target_of(section, relocation)) {}

  void fill() const {
    uint32_t type = ELF64_R_TYPE(relocation_.r_info);
    if (type == R_QX_NONE) return;
    check_target_is_linked();
    check_thread_locality(type);
    // A weak reference that nothing defines has no section and value 0, so the target is the
    // addend alone.
    uint64_t target = symbol_.address() + relocation_.r_addend;
    // Unsigned arithmetic that wraps: from 0x1010 back to 0x1000 gives 0xfffffffffffffff0, which
    // store_displacement reads as -16.
    uint64_t distance = target - address();
    switch (type) {
      case R_QX_DATA64: return store(target, 8);
      case R_QX_DATA32: return store_data(target, 4);
      case R_QX_DATA16: return store_data(target, 2);
      case R_QX_DATA8: return store_data(target, 1);
      case R_QX_DATA64_PC: return store(distance, 8);
      case R_QX_DTPOFF64: return store(target - link_.thread_data_address, 8);
      case R_QX_DATA32_PC:
      case R_QX_BRANCH32: return store_displacement(distance);
      case R_QX_DISP32: return store_displacement(target);
      case R_QX_LO:
      // The low half is the low 4 bytes of the full sum, the high half its upper 4: 0x123456789
      // gives 0x23456789 and 0x1. Neither can overflow, so there is no range check.
      case R_QX_CALL_LO: return store(target, 4);
      case R_QX_HI:
      case R_QX_CALL_HI: return store_high(target);
      case R_QX_PC_LO:
      // A call through the PLT is a plain relative one here, as the target's address is known at
      // link time.
      case R_QX_PLT_LO: return store(distance, 4);
      case R_QX_PC_HI:
      case R_QX_PLT_HI: return store_high(distance);
      case R_QX_GOT_LO: return store(got_offset(), 4);
      case R_QX_GOT_HI: return store_high(got_offset());
      case R_QX_GOTOFF_LO: return store(target - link_.got->address(), 4);
      case R_QX_GOTOFF_HI: return store_high(target - link_.got->address());
      case R_QX_TLS_GD_LO: return store(link_.got->address() + got_offset() - address(), 4);
      case R_QX_TLS_GD_HI: return store_high(link_.got->address() + got_offset() - address());
      default: fail("unknown relocation type " + std::to_string(type));
    }
  }

 private:
  uint64_t address() const { return section_.address() + relocation_.r_offset; }
  uint64_t got_offset() const { return link_.got_offsets.at(got_key(section_, relocation_)); }
  std::string target_name() const {
    // Section symbols have no name of their own, so the section's name is shown.
    return "'" + (symbol_.name.empty() && symbol_.section ? symbol_.section->name : symbol_.name) + "'";
  }

  [[noreturn]] void fail(const std::string& why) const {
    std::ostringstream text;
    text << section_.object->name << ": " << section_.name << "+0x" << std::hex << relocation_.r_offset << ": " << why;
    throw LinkError(text.str());
  }

  // Code and data that are loaded cannot refer to what is left out of the program, which has no address.
  void check_target_is_linked() const {
    // Debugging sections may still refer to a section left out; its address then counts as 0.
    if (section_.output->region == Region::NotLoaded || !symbol_.section || symbol_.section->output) return;
    fail(target_name() + " is in " + symbol_.section->name + ", which is not part of the program");
  }

  // The plain address of a thread-local variable is that of its initial value, which no program means to use.
  // An offset in the thread-local block is checked in debugging information too, where it is the only thread-local
  // reference.
  void check_thread_locality(uint32_t type) const {
    // An undefined symbol has no section and would pass for ordinary, so a weak thread-local
    // reference would fail below.
    if (symbol_.kind == Symbol::Undefined) return;
    bool is_thread_local = symbol_.section && symbol_.section->output && symbol_.section->output->is_thread_local();
    const bool thread_reference = is_thread_reference(type) || type == R_QX_DTPOFF64;
    if (!is_thread_local && thread_reference) fail("thread-local reference to ordinary " + target_name());
    if (section_.output->region == Region::NotLoaded) return;
    if (is_thread_local && !thread_reference) fail("ordinary reference to thread-local " + target_name());
  }

  void store(uint64_t value, size_t bytes) const {
    size_t size = section_.contents.size();
    // The first test keeps `size - bytes` from wrapping below zero. A section of zeros has no
    // contents, so any relocation that stores into it fails here.
    if (size < bytes || relocation_.r_offset > size - bytes) fail("relocation outside its section");
    // Takes the low-order bytes of the value, which relies on a little-endian host. The place need
    // not be aligned.
    std::memcpy(image_of(link_, section_) + relocation_.r_offset, &value, bytes);
  }

  void store_high(uint64_t value) const { store(value >> 32, 4); }

  void store_data(uint64_t value, size_t bytes) const {
    // Accepts what fits as an unsigned or as a signed number: for one byte, -128 to 255. The shift
    // is valid only below 8 bytes, so 64-bit data goes straight to store().
    bool fits = value >> 8 * bytes == 0 || int64_t(value) >> (8 * bytes - 1) == -1;
    if (!fits) fail("the value of " + target_name() + " does not fit in " + std::to_string(8 * bytes) + " bits");
    store(value, bytes);
  }

  void store_displacement(uint64_t value) const {
    // Signed range only: 0x7fffffff passes and 0x80000000 does not, since as 32 bits it would read
    // back as negative.
    if (int64_t(value) != int32_t(value)) fail(target_name() + " is out of the reach of a 32-bit displacement");
    store(value, 4);
  }

  Link& link_;
  const Section& section_;
  const Elf64_Rela& relocation_;
  const Symbol& symbol_;
};

// Writes the entries at the offsets that plan_got gave out. A thread-local pair is the module
// number and the offset in the thread block: a variable at 0x5010 in a block at 0x5000 gives {1,
// 0x10}.
void fill_got(Link& link) {
  for (const auto& [key, offset] : link.got_offsets) {
    const auto& [symbol, addend, is_thread_local] = key;
    uint64_t address = symbol->address() + addend;
    uint64_t pair[] = {kModuleNumber, address - link.thread_data_address};
    char* entry = image_of(link, *link.got) + offset;
    if (is_thread_local)
      std::memcpy(entry, pair, sizeof pair);
    else
      std::memcpy(entry, &address, sizeof address);
  }
}

}  // namespace

// Runs after resolve_symbols, whose results form the keys, and before lay_out, which needs the
// final size.
void plan_got(Link& link) {
  Section& got = link.own_sections.emplace_back();
  got.name = ".got";
  got.type = SHT_PROGBITS;
  got.flags = SHF_ALLOC | SHF_WRITE;
  got.alignment = kWord;
  // The pointer stays good because a deque does not move its elements when it grows at the end.
  link.got = &got;
  for (const Object* object : link.objects) {
    for (const Section& section : object->sections) {
      for (const Elf64_Rela& relocation : section.relocations) {
        uint32_t type = ELF64_R_TYPE(relocation.r_info);
        // Only a new key makes the table grow. An ordinary entry gets offset 0 and leaves the size
        // at 8, a thread-local pair then gets 8 and leaves it at 24, and a repeat of either
        // changes nothing.
        if (needs_got_entry(type) && link.got_offsets.emplace(got_key(section, relocation), got.size).second)
          got.size += is_thread_reference(type) ? 2 * kWord : kWord;
      }
    }
  }
}

void relocate(Link& link) {
  for (const OutputSection* output : link.outputs) {
    for (const Section* section : output->members) {
      // The bytes go in before the relocations, which write over them. The .got has no contents
      // and is skipped here; fill_got writes it.
      if (!section->contents.empty()) section->contents.copy(image_of(link, *section), section->size);
      for (const Elf64_Rela& relocation : section->relocations) Place(link, *section, relocation).fill();
    }
  }
  fill_got(link);
}

}  // namespace qxld
