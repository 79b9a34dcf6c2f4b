// Writes an object as a relocatable ELF64 file.

#include <unordered_set>

#include "object.h"
#include "scanner.h"

namespace qx::as {
namespace {

// Copies the record's memory as it is, so the host must be little-endian to match the ELFDATA2LSB
// in the header.
template <typename Record>
void append_record(std::string& bytes, const Record& record) {
  bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
}

uint32_t add_string(std::string& table, std::string_view text) {
  const size_t offset = table.size();
  table.append(text).push_back('\0');
  return offset;
}

// Builds the file front to back in `file_`, gathering section headers on the side to go at the
// end. The order is fixed: sections get their indices first, symbols refer to those, relocations
// refer to both. `finish` moves the result out, so a writer serves for one `write`.
class ElfWriter {
 public:
  explicit ElfWriter(const Object& object) : object_(object) {}

  std::string write() {
    // At most one relocation section for each section, plus the empty first header, `.symtab`,
    // `.strtab` and `.shstrtab`: 2n + 4. Indices from SHN_LORESERVE on have special meanings.
    if (2 * object_.sections.size() + 4 >= SHN_LORESERVE) throw Error("too many sections");
    for (const Section& section : object_.sections) {
      section_index_[&section] = headers_.size();
      Elf64_Shdr& header = add_section(section.name, section.type, section.bytes, section.alignment);
      header.sh_flags = section.flags;
      // Replaces the length of the stored bytes, since a section of zeros has a size but may store
      // nothing.
      header.sh_size = section.size;
    }
    const uint32_t symbol_table = add_symbol_table();
    for (const Section& section : object_.sections)
      if (!section.fixups.empty()) add_relocations(section, symbol_table);
    return finish();
  }

 private:
  // The reference returned is good only until the next call, which may move the elements of
  // `headers_`.
  Elf64_Shdr& add_section(std::string_view name, uint32_t type, const std::string& bytes, uint64_t alignment) {
    Elf64_Shdr header{};
    header.sh_name = add_string(section_names_, name);
    align_file();
    header.sh_type = type;
    header.sh_offset = file_.size();
    header.sh_size = bytes.size();
    header.sh_addralign = alignment;
    file_ += bytes;
    return headers_.emplace_back(header);
  }

  // Unsigned negation gives the distance to the next multiple: at size 70, -70 % 8 is 2, which
  // pads to 72.
  void align_file() { file_.append(-file_.size() % alignof(Elf64_Shdr), '\0'); }

  void add_symbol(const Symbol& symbol, uint8_t binding) {
    Elf64_Sym entry{};
    // An empty name marks the symbol for the start of a section.
    uint8_t type = symbol.name.empty() ? STT_SECTION : symbol.type;
    if (!symbol.name.empty()) entry.st_name = add_string(symbol_names_, symbol.name);
    // A symbol of none of these three kinds keeps section index 0, which means undefined.
    if (symbol.kind == Symbol::Kind::Absolute) entry.st_shndx = SHN_ABS;
    if (symbol.kind == Symbol::Kind::Common) entry.st_shndx = SHN_COMMON;
    if (symbol.kind == Symbol::Kind::InSection) {
      entry.st_shndx = section_index_.at(symbol.section);
      // ELF wants symbols of a thread-local section to be STT_TLS, whatever type the text stated.
      if ((symbol.section->flags & SHF_TLS) && type != STT_SECTION) type = STT_TLS;
    }
    entry.st_info = ELF64_ST_INFO(binding, type);
    entry.st_other = symbol.visibility;
    entry.st_value = symbol.value;
    entry.st_size = symbol.size;
    // Taken before the entry is appended, so it is the index the entry is about to get.
    symbol_index_[&symbol] = symbols_.size() / sizeof entry;
    append_record(symbols_, entry);
  }

  // ELF wants all local symbols before the others, starting with an empty entry. Temporary names
  // are left out, and `add_relocations` does without them.
  void add_local_symbols() {
    append_record(symbols_, Elf64_Sym{});
    if (!object_.source_name.empty()) {
      const uint32_t name = add_string(symbol_names_, object_.source_name);
      append_record(symbols_, Elf64_Sym{name, ELF64_ST_INFO(STB_LOCAL, STT_FILE), STV_DEFAULT, SHN_ABS, 0, 0});
    }
    for (const Section& section : object_.sections) add_symbol(section.start, STB_LOCAL);
    for (const Symbol& symbol : object_.symbols)
      if (is_local(symbol) && !symbol.is_temporary()) add_symbol(symbol, STB_LOCAL);
  }

  static bool is_local(const Symbol& symbol) {
    return !symbol.is_exported() && (symbol.kind == Symbol::Kind::InSection || symbol.kind == Symbol::Kind::Absolute);
  }

  uint32_t add_symbol_table() {
    add_local_symbols();
    const uint32_t first_global = symbols_.size() / sizeof(Elf64_Sym);
    // Names merely mentioned, for instance in a `.type`, need no entry; an undefined one with no
    // stated binding is written only if a fixup uses it.
    std::unordered_set<const Symbol*> used;
    for (const Section& section : object_.sections)
      for (const Fixup& fixup : section.fixups) used.insert(fixup.symbol);
    for (const Symbol& symbol : object_.symbols) {
      if (is_local(symbol) || symbol.kind == Symbol::Kind::Alias) continue;
      if (symbol.is_exported() || symbol.kind == Symbol::Kind::Common || used.count(&symbol))
        add_symbol(symbol, symbol.binding == Symbol::Binding::Weak ? STB_WEAK : STB_GLOBAL);
    }
    const uint32_t index = headers_.size();
    Elf64_Shdr& header = add_section(".symtab", SHT_SYMTAB, symbols_, alignof(Elf64_Sym));
    // The string table is added right after this one, so its index is known in advance.
    header.sh_link = index + 1;
    header.sh_info = first_global;
    header.sh_entsize = sizeof(Elf64_Sym);
    add_section(".strtab", SHT_STRTAB, symbol_names_, 1);
    return index;
  }

  void add_relocations(const Section& section, uint32_t symbol_table) {
    std::string entries;
    for (auto [offset, type, symbol, addend] : section.fixups) {
      // A temporary label has no symbol entry, so its section's start stands in for it: a label at
      // 0x20 with addend 4 becomes the section plus 0x24. The loop works on copies, and the object
      // stays unchanged.
      if (symbol && symbol->is_temporary() && symbol->section) {
        addend += symbol->value;
        symbol = &symbol->section->start;
      }
      const uint32_t index = symbol ? symbol_index_.at(symbol) : STN_UNDEF;
      append_record(entries, Elf64_Rela{offset, ELF64_R_INFO(index, type), addend});
    }
    Elf64_Shdr& header = add_section(".rela" + section.name, SHT_RELA, entries, alignof(Elf64_Rela));
    // SHF_INFO_LINK says that `sh_info` holds a section index, here that of the section to be
    // relocated.
    header.sh_flags = SHF_INFO_LINK;
    header.sh_link = symbol_table;
    header.sh_info = section_index_.at(&section);
    header.sh_entsize = sizeof(Elf64_Rela);
  }

  std::string finish() {
    // `section_names_` is passed by reference, and `add_section` adds the name ".shstrtab" to it
    // before copying the bytes, so the table holds its own name too.
    add_section(".shstrtab", SHT_STRTAB, section_names_, 1);
    align_file();
    Elf64_Ehdr header{};
    const unsigned char identity[] = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS64, ELFDATA2LSB, EV_CURRENT};
    std::copy(std::begin(identity), std::end(identity), header.e_ident);
    header.e_type = ET_REL;
    header.e_machine = kElfMachine;
    header.e_version = EV_CURRENT;
    header.e_shoff = file_.size();
    header.e_ehsize = sizeof header;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = headers_.size();
    header.e_shstrndx = headers_.size() - 1;
    // Fills the space kept free at the front since `file_` was made, so the offsets noted earlier
    // stay right.
    file_.replace(0, sizeof header, reinterpret_cast<const char*>(&header), sizeof header);
    for (const Elf64_Shdr& section : headers_) append_record(file_, section);
    return std::move(file_);
  }

  const Object& object_;
  std::string file_ = std::string(sizeof(Elf64_Ehdr), '\0');
  std::vector<Elf64_Shdr> headers_{Elf64_Shdr{}};
  std::string symbols_;
  // Both string tables begin with a zero byte, so offset 0 is the empty name.
  std::string section_names_{'\0'};
  std::string symbol_names_{'\0'};
  std::unordered_map<const Section*, uint32_t> section_index_;
  std::unordered_map<const Symbol*, uint32_t> symbol_index_;
};

}  // namespace

std::string write_elf(const Object& object) { return ElfWriter(object).write(); }

}  // namespace qx::as
