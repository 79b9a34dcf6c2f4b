// What the assembler makes of its input, before it is written as ELF.
#pragma once

#include <elf.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "object_format.h"

namespace qx::as {

struct Section;

struct Symbol {
  enum class Kind : uint8_t { Undefined, Absolute, InSection, Common, Alias };  // an alias is of an undefined symbol
  enum class Binding : uint8_t { Unstated, Local, Global, Weak };

  std::string name;  // empty for the start of a section
  Kind kind = Kind::Undefined;
  Section* section = nullptr;
  Symbol* aliased = nullptr;
  uint64_t value = 0;  // the alignment of a common symbol
  uint64_t size = 0;
  Binding binding = Binding::Unstated;
  uint8_t type = STT_NOTYPE;
  uint8_t visibility = STV_DEFAULT;
  bool needs_space = false;  // a common symbol with an alias, which needs an address in this object
  unsigned defining_pass = 0;

  bool is_exported() const { return binding == Binding::Global || binding == Binding::Weak; }
  bool is_temporary() const { return !is_exported() && name.compare(0, 2, ".L") == 0; }
};

struct Fixup {
  uint64_t offset;
  Relocation type;
  const Symbol* symbol;  // null for a plain number
  int64_t addend;
};

struct Section {
  std::string name;
  uint32_t type = SHT_PROGBITS;
  uint64_t flags = 0;
  uint64_t alignment = 1;
  uint64_t size = 0;
  std::string bytes;  // empty for SHT_NOBITS
  std::vector<Fixup> fixups;
  Symbol start;

  void append(std::string_view data);
  void append_integer(uint64_t value, unsigned width);
  void append_zeros(uint64_t count);
  // Throws if `count` more bytes would make the section too large.
  void check_room(uint64_t count) const;
  // Overwrites what has been appended.
  void patch(uint64_t offset, uint64_t value, unsigned width);
  void align(uint64_t boundary);
};

// Padded to `least_size` bytes.
std::string leb128(uint64_t value, bool is_signed, size_t least_size = 1);

class Object {
 public:
  // Both make what is not there yet. A new section gets the type and the flags that go with its name.
  Section& section(std::string_view name);
  Symbol& symbol(std::string_view name);

  std::string source_name;
  std::deque<Section> sections;
  std::deque<Symbol> symbols;

 private:
  std::unordered_map<std::string_view, Section*> sections_by_name_;
  std::unordered_map<std::string_view, Symbol*> symbols_by_name_;
};

// The bytes of the relocatable file.
std::string write_elf(const Object& object);

}  // namespace qx::as
