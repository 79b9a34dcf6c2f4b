// Finds input files and reads objects and archives, checking every number that later steps use as an index.

#include <llvm/Object/Archive.h>
#include <llvm/Object/ELF.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>

// After LLVM's headers, whose names <elf.h> defines as macros.
#include "link.h"
#include "object_format.h"

namespace qxld {
namespace {

using Elf = llvm::object::ELF64LEFile;

constexpr uint64_t kMaxSize = uint64_t{1} << 40;
constexpr uint64_t kMaxAlignment = uint64_t{1} << 28;

class ObjectReader {
 public:
  ObjectReader(Object& object, llvm::StringRef bytes) : object_(object), elf_(open(bytes)) {}

  void read() {
    Elf::Elf_Shdr_Range headers = checked(elf_.sections());
    for (const Elf::Elf_Shdr& header : headers) read_section(header);
    for (const Elf::Elf_Shdr& header : headers) {
      if (header.sh_type == SHT_SYMTAB) read_symbols(header);
    }
    for (const Elf::Elf_Shdr& header : headers) {
      if (header.sh_type == SHT_RELA) read_relocations(header);
      if (header.sh_type == SHT_REL) damaged("relocations without addends");
    }
  }

 private:
  [[noreturn]] void damaged(const std::string& why) const {
    throw LinkError(object_.name + ": truncated or damaged object: " + why);
  }

  template <class T>
  T checked(llvm::Expected<T> value) const {
    if (!value) damaged(toString(value.takeError()));
    return std::move(*value);
  }

  Elf open(llvm::StringRef bytes) const {
    if (!bytes.startswith(ELFMAG)) throw LinkError(object_.name + ": not a QX object or archive");
    Elf elf = checked(Elf::create(bytes));
    const Elf::Elf_Ehdr& header = elf.getHeader();
    if (header.getFileClass() != ELFCLASS64 || header.getDataEncoding() != ELFDATA2LSB ||
        header.e_machine != qx::kElfMachine)
      throw LinkError(object_.name + ": not a QX object: it is for another machine");
    if (header.e_type != ET_REL) throw LinkError(object_.name + ": not a relocatable object");
    return elf;
  }

  void check_extent(uint64_t size, uint64_t alignment, const std::string& name) const {
    if (size > kMaxSize) throw LinkError(object_.name + ": " + name + " is too large");
    if (!llvm::isPowerOf2_64(alignment) || alignment > kMaxAlignment) damaged("bad alignment of " + name);
  }

  void read_section(const Elf::Elf_Shdr& header) {
    Section& section = object_.sections.emplace_back();
    if (header.sh_type == SHT_NULL) return;
    section.object = &object_;
    section.name = checked(elf_.getSectionName(header)).str();
    section.type = header.sh_type;
    section.flags = header.sh_flags;
    section.size = header.sh_size;
    section.alignment = std::max<uint64_t>(header.sh_addralign, 1);
    check_extent(section.size, section.alignment, section.name);
    if (section.type != SHT_NOBITS) section.contents = llvm::toStringRef(checked(elf_.getSectionContents(header)));
  }

  void read_symbols(const Elf::Elf_Shdr& header) {
    llvm::StringRef names = checked(elf_.getStringTableForSymtab(header));
    for (const Elf::Elf_Sym& entry : checked(elf_.symbols(&header))) {
      Symbol& symbol = object_.symbols.emplace_back();
      symbol.name = checked(entry.getName(names)).str();
      symbol.is_local = entry.getBinding() == STB_LOCAL;
      symbol.type = entry.getType();
      symbol.visibility = entry.getVisibility();
      symbol.object = &object_;
      symbol.value = entry.st_value;
      symbol.size = entry.st_size;
      bool is_weak = entry.getBinding() == STB_WEAK;
      // Only what is local goes without a name: a global one of none would meet every other such one under ''.
      if (!symbol.is_local && !entry.isUndefined() && symbol.name.empty()) damaged("a global symbol has no name");
      if (entry.isUndefined()) {
        symbol.is_needed = !is_weak && !symbol.name.empty();
      } else if (entry.st_shndx == SHN_COMMON) {
        symbol.kind = Symbol::Common;
        symbol.value = std::max<uint64_t>(symbol.value, 1);
        check_extent(symbol.size, symbol.value, symbol.name);
        if (symbol.is_local) damaged("local common symbol " + symbol.name);
      } else {
        symbol.kind = is_weak ? Symbol::Weak : Symbol::Strong;
        const std::string which = symbol.name.empty() ? "a section's symbol" : "'" + symbol.name + "'";
        if (!entry.isAbsolute()) symbol.section = &defining_section(entry, which);
      }
    }
  }

  // A symbol's address and kind come from its section: one past the section's end would point into whatever the
  // layout puts next, and a thread-local one outside the thread-local block would be listed with no offset in it.
  const Section& defining_section(const Elf::Elf_Sym& entry, const std::string& which) {
    const Section& found = linked_section(entry.st_shndx, which + " is defined in");
    const std::string number = std::to_string(entry.st_shndx);
    if (entry.st_value > found.size) damaged(which + " lies past the end of section " + number);
    if (entry.getType() == STT_TLS && !holds_thread_data(found))
      damaged("thread-local " + which + " is defined in section " + number + ", which is not thread-local");
    return found;
  }

  void read_relocations(const Elf::Elf_Shdr& header) {
    Section& target = linked_section(header.sh_info, "relocations are for");
    for (const Elf::Elf_Rela& entry : checked(elf_.relas(header))) {
      if (entry.getSymbol(false) >= object_.symbols.size()) damaged("bad symbol number in a relocation");
      target.relocations.push_back({entry.r_offset, entry.r_info, entry.r_addend});
    }
  }

  Section& section(uint64_t number) {
    if (number >= object_.sections.size()) damaged("bad section number");
    return object_.sections[number];
  }

  // One that can hold code or data. The tables of the file itself, and a header of no type, have no place in the link:
  // what is defined in them would have no address, and what relocates them could not be applied.
  Section& linked_section(uint64_t number, const std::string& what) {
    Section& found = section(number);
    switch (found.type) {
      case SHT_NULL:
      case SHT_SYMTAB:
      case SHT_STRTAB:
      case SHT_RELA:
      case SHT_REL:
      case SHT_DYNSYM:
      case SHT_GROUP:
      case SHT_SYMTAB_SHNDX: damaged(what + " section " + std::to_string(number) + ", which holds no code or data");
      default: return found;
    }
  }

  Object& object_;
  Elf elf_;
};

Object* read_object(Link& link, const std::string& name, llvm::StringRef bytes) {
  Object& object = link.read_objects.emplace_back();
  object.name = name;
  // The copy outlives the file's buffer and is aligned, which an archive's members are not.
  ObjectReader(object, link.file_contents.emplace_back(bytes)).read();
  return &object;
}

std::vector<Object*> read_members(Link& link, const std::string& path, llvm::MemoryBufferRef buffer) {
  auto check = [&](llvm::Error error) {
    if (error) throw LinkError(path + ": " + toString(std::move(error)));
  };
  auto archive = llvm::object::Archive::create(buffer);
  check(archive.takeError());

  std::vector<llvm::object::Archive::Child> children;
  llvm::Error error = llvm::Error::success();
  for (const llvm::object::Archive::Child& child : (*archive)->children(error)) children.push_back(child);
  check(std::move(error));

  std::vector<Object*> members;
  for (const llvm::object::Archive::Child& child : children) {
    auto member = child.getMemoryBufferRef();
    check(member.takeError());
    members.push_back(read_object(link, path + "(" + member->getBufferIdentifier().str() + ")", member->getBuffer()));
    members.back()->is_member = true;
  }
  return members;
}

// The driver names some files of the QX installation without the system root.
std::string under_sysroot(const Options& options, const std::string& path) {
  bool moves = llvm::StringRef(path).startswith("/opt/orx/") && llvm::sys::fs::exists(options.sysroot + path);
  return moves ? options.sysroot + path : path;
}

// -lNAME is the archive libNAME.a; -l:FILE names the file itself.
std::string find_library(const Options& options, const std::string& name) {
  llvm::StringRef file = name;
  const std::string archive = file.consume_front(":") ? file.str() : "lib" + name + ".a";
  for (const std::string& folder : options.library_folders) {
    std::string path = under_sysroot(options, folder + "/" + archive);
    if (llvm::sys::fs::exists(path)) return path;
  }
  throw LinkError("cannot find -l" + name);
}

}  // namespace

namespace {

// Whether the bytes read so far may begin an object or an archive.
bool may_be_input(llvm::StringRef start) {
  for (llvm::StringRef magic :
       {llvm::StringRef(ELFMAG, SELFMAG), llvm::StringRef("!<arch>\n"), llvm::StringRef("!<thin>\n")})
    if (start.take_front(magic.size()) == magic.take_front(start.size())) return true;
  return false;
}

// A plain file is mapped. A device or a pipe may never end: it is read in blocks, refused as soon as its first bytes
// are no object's or archive's, and refused when it outgrows the memory, rather than ending the link in an abort.
llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> read_whole(const std::string& path, std::string& streamed) {
  llvm::sys::fs::file_status status;
  if (llvm::sys::fs::status(path, status) || llvm::sys::fs::is_regular_file(status))
    return llvm::MemoryBuffer::getFile(path);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::error_code(errno, std::generic_category());
  char block[1 << 16];
  try {
    while (size_t size = std::fread(block, 1, sizeof block, file.get())) {
      streamed.append(block, size);
      if (!may_be_input(streamed)) throw LinkError(path + ": not a QX object or archive");
    }
  } catch (const std::bad_alloc&) {
    streamed = std::string();
    throw LinkError(path + ": out of memory while reading it");
  }
  if (std::ferror(file.get())) return std::error_code(errno, std::generic_category());
  return llvm::MemoryBuffer::getMemBuffer(streamed, path, /*RequiresNullTerminator=*/false);
}

}  // namespace

ReadFile read_input(Link& link, const InputFile& input) {
  std::string path =
      input.is_library ? find_library(link.options, input.name) : under_sysroot(link.options, input.name);
  // A library is found only now; the other inputs were compared with the output with the options.
  if (input.is_library && llvm::sys::fs::equivalent(path, link.options.output))
    throw LinkError(path + " is both an input and the output");
  std::string streamed;
  auto buffer = read_whole(path, streamed);
  if (!buffer) throw LinkError("cannot open " + path + ": " + buffer.getError().message());
  llvm::StringRef bytes = (*buffer)->getBuffer();
  if (bytes.startswith("!<arch>\n") || bytes.startswith("!<thin>\n")) return {true, read_members(link, path, **buffer)};
  return {false, {read_object(link, path, bytes)}};
}

}  // namespace qxld
