// Completes the image with the symbol table and the ELF headers, and writes it.

#include <cstring>

#include "link.h"
#include "object_format.h"
#include "output_file.h"

namespace qxld {
namespace {

struct StringTable {
  // Offset 0 is the empty name, which ELF gives to entries without one; hence the first byte.
  std::string text{'\0'};

  // Returns where the name starts and stores its closing zero byte too: in a new table ".text"
  // gets 1 and the next name 7. Equal names are stored again.
  uint32_t add(const std::string& name) {
    uint32_t offset = text.size();
    text.append(name.c_str(), name.size() + 1);
    return offset;
  }
};

struct SectionTable {
  // Starts with the zeroed header that ELF reserves as number 0, so the first output section is
  // number 1.
  std::vector<Elf64_Shdr> headers{1};
  StringTable names;
};

// A view of the items' memory, good only until the vector changes.
template <class T>
std::string_view bytes_of(const std::vector<T>& items) {
  return {reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T)};
}

// Pads the image to a multiple of 8 first: with 13 bytes in it, the new bytes start at 16. The
// image may move in memory, so pointers into it do not survive a call.
uint64_t append(std::string& image, std::string_view bytes) {
  uint64_t offset = align_up(image.size(), sizeof(uint64_t));
  image.resize(offset);
  image += bytes;
  return offset;
}

uint64_t section_flags(const OutputSection& output) {
  if (output.region == Region::NotLoaded) return 0;
  if (output.region == Region::Code) return SHF_ALLOC | SHF_EXECINSTR;
  if (output.region == Region::Constants) return SHF_ALLOC;
  return SHF_ALLOC | SHF_WRITE | (output.is_thread_local() ? SHF_TLS : 0);
}

// Symbols whose section was left out are dropped, while absolute ones, which have no section,
// stay. symbol_entry relies on this: there a missing output section can only mean SHN_ABS.
bool is_listed(const Symbol& symbol) {
  return symbol.kind != Symbol::Undefined && !symbol.name.empty() && symbol.type != STT_SECTION &&
         (!symbol.section || symbol.section->output);
}

Elf64_Sym symbol_entry(const Link& link, const Symbol& symbol, StringTable& names) {
  const OutputSection* output = symbol.section ? symbol.section->output : nullptr;
  bool is_thread_local = output && output->is_thread_local();
  int binding = symbol.is_local ? STB_LOCAL : symbol.kind == Symbol::Weak ? STB_WEAK : STB_GLOBAL;
  Elf64_Sym entry{};
  entry.st_name = names.add(symbol.name);
  entry.st_info = ELF64_ST_INFO(binding, is_thread_local ? STT_TLS : symbol.type);
  entry.st_other = symbol.visibility;
  entry.st_shndx = output ? output->number : SHN_ABS;
  // ELF gives a thread-local symbol as an offset in the thread block: with the block at 0x5000, a
  // variable at 0x5010 gets 0x10.
  entry.st_value = symbol.address() - (is_thread_local ? link.thread_data_address : 0);
  entry.st_size = symbol.size;
  return entry;
}

void append_strings(Link& link, SectionTable& table, const char* name, const StringTable& strings) {
  // The name is added before the bytes are appended, because for .shstrtab `strings` is
  // table.names itself and must contain its own name.
  uint32_t name_offset = table.names.add(name);
  table.headers.push_back(
      {name_offset, SHT_STRTAB, 0, 0, append(link.image, strings.text), strings.text.size(), 0, 0, 1, 0});
}

void append_symbols(Link& link, SectionTable& table) {
  std::vector<Elf64_Sym> entries(1);
  StringTable names;
  for (const Object* object : link.objects) {
    for (const Symbol& symbol : object->symbols) {
      if (symbol.is_local && !link.options.discard_locals && is_listed(symbol))
        entries.push_back(symbol_entry(link, symbol, names));
    }
  }
  // ELF wants all local symbols before the others and the index of the first other one in sh_info.
  // Entry 0 is the null symbol, so three locals make this 4.
  uint32_t first_global = entries.size();
  for (const Symbol& symbol : link.globals) {
    if (is_listed(symbol)) entries.push_back(symbol_entry(link, symbol, names));
  }
  // .symtab takes the next free number and .strtab, appended right after it, the one that follows:
  // with 5 headers they are 5 and 6.
  uint32_t names_number = table.headers.size() + 1;
  table.headers.push_back({table.names.add(".symtab"), SHT_SYMTAB, 0, 0, append(link.image, bytes_of(entries)),
                           bytes_of(entries).size(), names_number, first_global, alignof(Elf64_Sym),
                           sizeof(Elf64_Sym)});
  append_strings(link, table, ".strtab", names);
}

// The image must already have room at its start for the ELF header and the program headers right
// behind it: with 4 segments, 64 + 4 * 56 = 288 bytes.
void add_headers(Link& link, const SectionTable& table) {
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_EXEC;
  header.e_machine = qx::kElfMachine;
  header.e_version = EV_CURRENT;
  header.e_entry = link.global(link.options.entry).address();
  header.e_ehsize = sizeof header;
  header.e_phoff = sizeof header;
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = link.segments.size();
  header.e_shoff = append(link.image, bytes_of(table.headers));
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = table.headers.size();
  // Holds because .shstrtab is the last section appended.
  header.e_shstrndx = table.headers.size() - 1;
  // Copied only after the section headers are appended, which sets e_shoff and may move the image.
  std::memcpy(link.image.data(), &header, sizeof header);
  std::string_view segments = bytes_of(link.segments);
  segments.copy(link.image.data() + header.e_phoff, segments.size());
}

// A failed link leaves the executable of an earlier one as it was.
void write_file(const std::string& path, const std::string& bytes) {
  const std::string failure = qx::write_whole_file(path, bytes, 0777);
  if (!failure.empty()) throw LinkError("cannot write " + path + ": " + failure);
}

}  // namespace

void write_executable(Link& link) {
  SectionTable table;
  // Headers follow the order of link.outputs, and symbols refer to them by OutputSection::number,
  // so the two must agree.
  for (const OutputSection* output : link.outputs) {
    table.headers.push_back({table.names.add(output->name), output->type, section_flags(*output), output->address,
                             output->file_offset, output->size, 0, 0, output->alignment, 0});
  }
  if (!link.options.strip) append_symbols(link, table);
  // Written even under --strip-all, as the section headers need their names. No name may be added
  // to the table after this.
  append_strings(link, table, ".shstrtab", table.names);
  add_headers(link, table);
  write_file(link.options.output, link.image);
}

}  // namespace qxld
