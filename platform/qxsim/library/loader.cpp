#include "library/loader.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "library/library.h"
#include "library/source_lines.h"
#include "object_format.h"

namespace qx {
namespace {

constexpr uint64_t kImageLimit = Machine::kStackBottom - 4 * kReadableSlack;

class Executable {
 public:
  explicit Executable(const std::string& path) : path_(path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
    char block[1 << 16];
    // A device or a pipe may never end: what does not open as a program is refused from its first block.
    while (size_t size = file ? fread(block, 1, sizeof block, file.get()) : 0) {
      bytes_.append(block, size);
      if (bytes_.size() >= SELFMAG && bytes_.compare(0, SELFMAG, ELFMAG) != 0) refuse("not a QX program");
    }
    if (!file || ferror(file.get())) refuse(std::strerror(errno));

    if (bytes_.compare(0, SELFMAG, ELFMAG) != 0) refuse("not a QX program");
    header = read<Elf64_Ehdr>(0);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != kElfMachine)
      refuse("not a QX program: it is for another machine");
    if (header.e_type != ET_EXEC) refuse("not a QX program: it has not been linked");
    check_header();
    check_sections();
  }

  Elf64_Ehdr header;

  [[noreturn]] void refuse(const std::string& why) const { throw Fault(path_ + ": " + why); }
  void expect(bool sound) const {
    if (!sound) refuse("truncated or damaged program");
  }

  // The contents of the named section, or nothing.
  std::string_view section(std::string_view name) const {
    if (header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum) return {};
    auto names_header = read<Elf64_Shdr>(header.e_shoff, header.e_shstrndx);
    std::string_view names = bytes(names_header.sh_offset, names_header.sh_size);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      auto table = read<Elf64_Shdr>(header.e_shoff, i);
      if (table.sh_name < names.size() &&
          names.substr(table.sh_name).substr(0, names.find('\0', table.sh_name) - table.sh_name) == name)
        return table.sh_type == SHT_NOBITS ? std::string_view() : bytes(table.sh_offset, table.sh_size);
    }
    return {};
  }

  std::string_view bytes(uint64_t offset, uint64_t size) const {
    expect(offset <= bytes_.size() && size <= bytes_.size() - offset);
    return {bytes_.data() + offset, size};
  }

  template <class T>
  T read(uint64_t table, uint64_t index = 0) const {
    T value;
    std::memcpy(&value, bytes(table + index * sizeof(T), sizeof(T)).data(), sizeof(T));
    return value;
  }

 private:
  // The fields that say how the rest is read: a program of another byte order, or with tables of entries of another
  // size, would be read as something that it is not.
  void check_header() const {
    expect(header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_ident[EI_VERSION] == EV_CURRENT &&
           header.e_version == EV_CURRENT && header.e_ehsize == sizeof(Elf64_Ehdr));
    expect(header.e_phnum == 0 || header.e_phentsize == sizeof(Elf64_Phdr));
    expect(header.e_shnum == 0 || header.e_shentsize == sizeof(Elf64_Shdr));
    expect(header.e_shstrndx == SHN_UNDEF || header.e_shstrndx < header.e_shnum);
  }

  // Every section with contents lies within the file, whether or not the simulator reads it.
  void check_sections() const {
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      auto table = read<Elf64_Shdr>(header.e_shoff, i);
      if (table.sh_type != SHT_NOBITS && table.sh_type != SHT_NULL) bytes(table.sh_offset, table.sh_size);
    }
  }

  std::string path_;
  std::string bytes_;
};

// An alignment is a power of two, and a segment's place in memory and in the file agree below it: one that does not
// has been moved from where its contents were laid out.
bool is_aligned(const Elf64_Phdr& segment) {
  uint64_t alignment = std::max<uint64_t>(segment.p_align, 1);
  return (alignment & (alignment - 1)) == 0 && segment.p_vaddr % alignment == segment.p_offset % alignment;
}

// The program starts at an instruction of a segment of code, whatever else the pages around it allow.
void check_entry(const Executable& program) {
  const Address entry = program.header.e_entry;
  for (unsigned i = 0; i < program.header.e_phnum; ++i) {
    auto segment = program.read<Elf64_Phdr>(program.header.e_phoff, i);
    if (segment.p_type == PT_LOAD && segment.p_flags & PF_X && entry >= segment.p_vaddr &&
        entry - segment.p_vaddr < segment.p_memsz && entry % kInstructionSize == 0)
      return;
  }
  program.refuse("its entry point " + hex(entry) + " is not an instruction of its code");
}

// Returns the end of the image.
Address map_segments(Memory& memory, const Executable& program, bool strict) {
  Address end = kImageBase;
  for (unsigned i = 0; i < program.header.e_phnum; ++i) {
    auto segment = program.read<Elf64_Phdr>(program.header.e_phoff, i);
    if (segment.p_type != PT_LOAD || segment.p_memsz == 0) continue;
    program.expect(segment.p_vaddr >= end && segment.p_vaddr < kImageLimit && segment.p_filesz <= segment.p_memsz);
    program.expect(is_aligned(segment));
    if (segment.p_memsz > kImageLimit - segment.p_vaddr) program.refuse("the program does not fit in memory");
    unsigned access = kRead | (segment.p_flags & PF_W ? kWrite : 0) | (segment.p_flags & PF_X ? kExecute : 0);
    auto* place = reinterpret_cast<char*>(memory.map(segment.p_vaddr, segment.p_memsz, access));
    program.bytes(segment.p_offset, segment.p_filesz).copy(place, segment.p_filesz);
    end = segment.p_vaddr + segment.p_memsz;
    // What follows a segment in its last page is no part of it. A later segment may begin in that page.
    if (strict) memory.forbid(end, align_up(end, kPageSize) - end);
  }
  if (strict) {
    for (unsigned i = 0; i < program.header.e_phnum; ++i) {
      auto segment = program.read<Elf64_Phdr>(program.header.e_phoff, i);
      if (segment.p_type == PT_LOAD && segment.p_memsz) memory.allow(segment.p_vaddr, segment.p_memsz);
    }
  } else {
    memory.map(kImageBase, end - kImageBase + kReadableSlack, kRead);
  }
  return end;
}

Address copy_thread_data(Process& process, const Executable& program) {
  for (unsigned i = 0; i < program.header.e_phnum; ++i) {
    auto segment = program.read<Elf64_Phdr>(program.header.e_phoff, i);
    if (segment.p_type != PT_TLS) continue;
    program.expect(segment.p_filesz <= segment.p_memsz && is_aligned(segment));
    process.has_thread_data = true;
    process.thread_data_image = program.bytes(segment.p_offset, segment.p_filesz);
    process.thread_data_size = segment.p_memsz;
    process.thread_data_alignment = std::max<uint64_t>(segment.p_align, 1);
    Address copy = copy_thread_data(process);
    program.expect(copy);
    return copy;
  }
  return 0;
}

void start_thread(Process& process, const Executable& program) {
  Address block = new_thread_block(process, copy_thread_data(process, program));
  process.thread = reinterpret_cast<ThreadBlock*>(process.writable(block, sizeof(ThreadBlock)));
  process.machine.s[kTp] = block;
}

void name_routines(Machine& machine, const Executable& program) {
  for (unsigned i = 0; i < program.header.e_shnum; ++i) {
    auto table = program.read<Elf64_Shdr>(program.header.e_shoff, i);
    if (table.sh_type != SHT_SYMTAB) continue;
    auto strings = program.read<Elf64_Shdr>(program.header.e_shoff, table.sh_link);
    std::string_view names = program.bytes(strings.sh_offset, strings.sh_size);
    for (uint64_t k = 0; k < table.sh_size / sizeof(Elf64_Sym); ++k) {
      auto symbol = program.read<Elf64_Sym>(table.sh_offset, k);
      int type = ELF64_ST_TYPE(symbol.st_info);
      if ((type != STT_FUNC && type != STT_NOTYPE) || !machine.memory.find(symbol.st_value, 1, kExecute)) continue;
      program.expect(symbol.st_name < names.size());
      std::string_view name = names.substr(symbol.st_name);
      machine.routines[symbol.st_value] = name.substr(0, name.find('\0'));
      if (type == STT_FUNC) machine.functions.insert(symbol.st_value);
    }
  }
}

// The routines of the library that may destroy less than any other routine.
void note_what_routines_destroy(Machine& machine, const Library& library) {
  for (const auto& [address, name] : machine.routines) {
    const Routine* routine = library.find(name);
    if (!routine) continue;
    const RegisterSet& destroyed = routine->destroyed;
    if (destroyed.scalar != kDestroyedByCall.scalar || destroyed.vector != kDestroyedByCall.vector ||
        destroyed.mask != kDestroyedByCall.mask || destroyed.length != kDestroyedByCall.length)
      machine.destroyed_by[address] = destroyed;
  }
}

// Pushes the strings and a list of their addresses that ends in null, and returns the address of the list.
Address push_strings(Process& process, const std::vector<std::string>& strings) {
  Address& sp = process.machine.s[kSp];
  std::vector<Address> list;
  for (const std::string& text : strings) {
    list.push_back(sp -= text.size() + 1);
    process.write_string(sp, text);
  }
  list.push_back(0);
  sp = (sp - list.size() * kSlot) & ~(kStackAlignment - 1);
  process.write(sp, {reinterpret_cast<char*>(list.data()), list.size() * kSlot});
  return sp;
}

void pass_arguments(Process& process, const std::vector<std::string>& arguments) {
  process.program_name = arguments.front().substr(arguments.front().rfind('/') + 1);
  process.invocation_name = arguments.front();
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);

  Machine& machine = process.machine;
  machine.s[kSp] = Machine::kStackTop;
  machine.s[0] = arguments.size();
  machine.s[1] = push_strings(process, arguments);
  machine.s[2] = push_strings(process, environment);
  machine.s[kSp] -= kArgumentArea + 8 * kSlot;  // a callee may store its register arguments in their slots
  machine.s[kFp] = 0;                           // ends the chain of frames
}

}  // namespace

Address copy_thread_data(Process& process) {
  if (!process.has_thread_data) return 0;
  Address copy = process.heap.allocate_zeros(process.thread_data_size, process.thread_data_alignment);
  if (copy) process.write(copy, process.thread_data_image);
  return copy;
}

Address new_thread_block(Process& process, Address thread_data) {
  Address block = process.heap.allocate_zeros(sizeof(ThreadBlock));
  if (!block) return 0;
  auto* thread = reinterpret_cast<ThreadBlock*>(process.writable(block, sizeof(ThreadBlock)));
  thread->self = block;
  thread->thread_data = thread_data;
  thread->monitor_area = block + offsetof(ThreadBlock, monitor_words);
  return block;
}

void load_program(Machine& machine, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& simulator) {
  Executable program(arguments.front());
  Address end = map_segments(machine.memory, program, machine.strict);
  check_entry(program);
  auto process = std::make_shared<Process>(machine, align_up(end + kReadableSlack, kPageSize));
  start_thread(*process, program);
  name_routines(machine, program);
  machine.source_line = read_line_table(program.section(".debug_line"));
  pass_arguments(*process, arguments);
  process->simulator_command = simulator;
  machine.pc = program.header.e_entry;
  machine.memory.explain = [&machine, end, heap = &process->heap](uint64_t address) -> std::string {
    if (address >= Machine::kStackBottom && address < machine.s[kSl]) return ", below %sl " + hex(machine.s[kSl]);
    if (std::string block = heap->explain(address); !block.empty()) return block;
    if (address >= end && address < end + kReadableSlack) return ", past the end of the program's data at " + hex(end);
    return "";
  };

  static const Library library;
  note_what_routines_destroy(machine, library);
  machine.host_call = [process](Machine&, uint32_t number) { library.serve(*process, number); };
}

// Whether the file is a QX executable, by the bytes that qx-binfmt has the kernel match.
bool is_qx_program(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  unsigned char header[20];
  const bool whole = read(file, header, sizeof header) == sizeof header;
  close(file);
  if (!whole) return false;
  uint16_t machine;
  std::memcpy(&machine, header + 18, sizeof machine);
  return std::memcmp(header, "\x7f" "ELF", 4) == 0 && machine == kElfMachine;
}

}  // namespace qx
