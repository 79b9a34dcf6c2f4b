// Gathers input sections into output sections and gives each its address and its place in the file.

#include <llvm/ADT/STLExtras.h>
#include <llvm/ADT/StringExtras.h>

#include <algorithm>

#include "link.h"
#include "object_format.h"

namespace qxld {
namespace {

// The file's headers reserve room for this many program headers, used or not, because sections get
// their offsets before the number of segments is known.
constexpr unsigned kMaxSegments = 4;  // code, constants, data, and the image of thread-local data
constexpr uint64_t kMaxFileSize = uint64_t{1} << 34;
constexpr long kNoPriority = 65536;

struct RoutineArray {
  const char* name;
  uint32_t type;
};
constexpr RoutineArray kRoutineArrays[] = {
    {"preinit_array", SHT_PREINIT_ARRAY}, {"init_array", SHT_INIT_ARRAY}, {"fini_array", SHT_FINI_ARRAY}};

// ".text.startup" is part of ".text".
std::string output_name(const std::string& name) {
  // The dot belongs to the match, so ".data.rel.ro" becomes ".data" while ".database" keeps its
  // own name.
  for (const char* family :
       {".text", ".rodata", ".data", ".bss", ".tdata", ".tbss", ".preinit_array", ".init_array", ".fini_array"}) {
    if (name.rfind(family + std::string("."), 0) == 0) return family;
  }
  return name;
}

// The order of the tests decides: thread-local data also has SHF_ALLOC and often SHF_WRITE, so it
// must be caught before it could pass for ordinary data or zeros.
Region region_of(const Section& section) {
  bool zeros = section.type == SHT_NOBITS;
  if (holds_thread_data(section)) return zeros ? Region::ThreadZeros : Region::ThreadData;
  if (!(section.flags & SHF_ALLOC)) return Region::NotLoaded;
  if (section.flags & SHF_EXECINSTR) return Region::Code;
  if (zeros) return Region::Zeros;
  return section.flags & SHF_WRITE ? Region::Data : Region::Constants;
}

}  // namespace

// The name counts as well as the flag. The object reader asks this too before it accepts a
// thread-local symbol, so both agree on what is in the block.
bool holds_thread_data(const Section& section) {
  std::string name = output_name(section.name);
  return section.flags & SHF_TLS || name == ".tdata" || name == ".tbss";
}

namespace {

// Name and region together are the key, so input sections of one name but different permissions
// end up in separate outputs. The list holds pointers into output_storage, whose elements must
// therefore not move.
OutputSection& output_section(Link& link, const std::string& name, Region region) {
  for (OutputSection* output : link.outputs) {
    if (output->name == name && output->region == region) return *output;
  }
  OutputSection& output = link.output_storage.emplace_back();
  output.name = name;
  output.region = region;
  if (region == Region::Zeros || region == Region::ThreadZeros) output.type = SHT_NOBITS;
  link.outputs.push_back(&output);
  return output;
}

// A section that returns early gets no output. Of what is not loaded, only SHT_PROGBITS such as
// debug information is kept, which drops the objects' symbol, string and relocation tables.
void gather(Link& link, Section& section) {
  std::string name = output_name(section.name);
  Region region = region_of(section);
  if (region == Region::NotLoaded && (link.options.strip || section.type != SHT_PROGBITS)) return;
  if (link.options.strip_debug && llvm::StringRef(name).startswith(".debug")) return;
  for (const RoutineArray& array : kRoutineArrays) {
    // A read-only array would otherwise go to Constants, into a second output outside the start
    // and end symbols.
    if (name == std::string(".") + array.name) region = Region::Data;
  }
  section.output = &output_section(link, name, region);
  section.output->members.push_back(&section);
}

Section& empty_section(Link& link, OutputSection& output) {
  Section& section = link.own_sections.emplace_back();
  section.output = &output;
  return section;
}

// Defines a name only if some object refers to it and none defines it, so the program's own
// definition wins and unused names add no symbol.
void provide(Link& link, const std::string& name, const Section& start) {
  auto known = link.global_by_name.find(name);
  if (known == link.global_by_name.end() || known->second->kind != Symbol::Undefined) return;
  known->second->kind = Symbol::Strong;
  known->second->section = &start;
}

// ".init_array.00101" has priority 101; lower ones come first.
void order_routine_array(Link& link, const RoutineArray& array) {
  OutputSection& output = output_section(link, std::string(".") + array.name, Region::Data);
  output.type = array.type;
  output.alignment = sizeof(uint64_t);  // also when it is empty, or a gap would open before the next
  auto priority = [&](const Section* section) {
    // For ".init_array.00101" the text after the second dot is "00101", read in base 10 as 101. An
    // unnumbered section gets 65536 and comes after all lower priorities.
    return section->name == output.name ? kNoPriority : strtol(&section->name[output.name.size() + 1], nullptr, 10);
  };
  // Sections of equal priority stay in link order.
  std::stable_sort(output.members.begin(), output.members.end(),
                   [&](const Section* a, const Section* b) { return priority(a) < priority(b); });
  for (Section* member : output.members) member->alignment = sizeof(uint64_t);  // padding would be called

  // The markers go in after the sort, since they have no name to take a priority from. In an empty
  // array both lie at the same address, so a loop from start to end runs zero times.
  output.members.insert(output.members.begin(), &empty_section(link, output));
  output.members.push_back(&empty_section(link, output));
  provide(link, std::string("__") + array.name + "_start", *output.members.front());
  provide(link, std::string("__") + array.name + "_end", *output.members.back());
}

// A section whose name could be a C identifier has its bounds under the names __start_NAME and __stop_NAME, as with
// the host's linker, for tables that each unit adds its entries to.
void provide_bounds(Link& link, OutputSection& output) {
  // The leading dot keeps ".text" and its like out; a section "counters" gets __start_counters and
  // __stop_counters.
  const std::string& name = output.name;
  auto is_word = [](char c) { return llvm::isAlnum(c) || c == '_'; };
  if (output.members.empty() || name.empty() || llvm::isDigit(name[0]) || !llvm::all_of(name, is_word)) return;
  provide(link, "__start_" + name, *output.members.front());
  auto stop = link.global_by_name.find("__stop_" + name);
  if (stop == link.global_by_name.end() || stop->second->kind != Symbol::Undefined) return;
  output.members.push_back(&empty_section(link, output));
  provide(link, stop->first, *output.members.back());
}

// Needs the final order of members, and adds to output.size, so it may run only once for an
// output. After 5 bytes, a member of 8 bytes aligned to 8 gets offset 8, and the size becomes 16.
void place_members(OutputSection& output) {
  for (Section* member : output.members) {
    member->offset = align_up(output.size, member->alignment);
    output.size = member->offset + member->size;
    output.alignment = std::max(output.alignment, member->alignment);
  }
}

uint32_t permissions(Region region) {
  return region == Region::Code ? PF_R | PF_X : region == Region::Constants ? PF_R : PF_R | PF_W;
}

// Sizes run from the segment's start, so they include alignment gaps. Zeros extend only the memory
// size; an output with contents placed after them would bring them into the file.
void extend(Elf64_Phdr& segment, const OutputSection& output) {
  segment.p_memsz = output.address + output.size - segment.p_vaddr;
  if (output.type != SHT_NOBITS) segment.p_filesz = segment.p_memsz;
}

// Returns the size of the file so far.
uint64_t place_loaded_sections(Link& link) {
  uint64_t address = qx::kImageBase;
  uint64_t file_size = sizeof(Elf64_Ehdr) + kMaxSegments * sizeof(Elf64_Phdr);
  for (OutputSection* output : link.outputs) {
    // Relies on the sort by region, with NotLoaded last.
    if (output->region == Region::NotLoaded) break;
    // Protection works on whole pages, so a change of permissions starts a new page, both in
    // memory and in the file.
    if (link.segments.empty() || link.segments.back().p_flags != permissions(output->region)) {
      address = align_up(address, std::max(qx::kPageSize, output->alignment));
      link.segments.push_back({PT_LOAD, permissions(output->region), align_up(file_size, qx::kPageSize), address,
                               address, 0, 0, qx::kPageSize});
    }
    Elf64_Phdr& segment = link.segments.back();
    output->address = align_up(address, output->alignment);
    // Distances within a segment are the same in the file as in memory, because the loader maps it
    // as one piece.
    output->file_offset = segment.p_offset + (output->address - segment.p_vaddr);
    extend(segment, *output);
    address = output->address + output->size;
    file_size = segment.p_offset + segment.p_filesz;
  }
  return file_size;
}

// Offsets in the thread-local block keep their alignment only if the block starts at the largest one.
void align_thread_data(Link& link) {
  OutputSection* first = nullptr;
  for (OutputSection* output : link.outputs) {
    if (!output->is_thread_local()) continue;
    if (!first) first = output;
    // With .tdata aligned to 8 and .tbss to 64, the first output gets 64. This must precede the
    // placing of addresses.
    first->alignment = std::max(first->alignment, output->alignment);
  }
}

// Describes bytes that the load segments already hold, so it runs after them and moves nothing.
void add_thread_data_segment(Link& link) {
  for (const OutputSection* output : link.outputs) {
    if (!output->is_thread_local()) continue;
    if (link.segments.back().p_type != PT_TLS) {
      link.segments.push_back(
          {PT_TLS, PF_R, output->file_offset, output->address, output->address, 0, 0, output->alignment});
      link.thread_data_address = output->address;
    }
    extend(link.segments.back(), *output);
  }
}

}  // namespace

// The order matters: members are complete before they are placed, and alignments are final before
// addresses are given. link.got must be set before the call.
void lay_out(Link& link) {
  // Made first, so that they lie end to end, as the start-up code expects.
  for (const RoutineArray& array : kRoutineArrays) output_section(link, std::string(".") + array.name, Region::Data);
  for (Object* object : link.objects) {
    for (Section& section : object->sections) gather(link, section);
  }
  for (Section& section : link.own_sections) gather(link, section);
  for (const RoutineArray& array : kRoutineArrays) order_routine_array(link, array);
  for (OutputSection* output : link.outputs) provide_bounds(link, *output);
  provide(link, "_GLOBAL_OFFSET_TABLE_", *link.got);

  // Stable, so the routine arrays made first stay adjacent within Data.
  std::stable_sort(link.outputs.begin(), link.outputs.end(),
                   [](const OutputSection* a, const OutputSection* b) { return a->region < b->region; });
  // Numbers start at 1, as section 0 is ELF's null section, and stay below the reserved range: at
  // most 32640.
  if (link.outputs.size() > SHN_LORESERVE / 2) throw LinkError("too many sections");
  uint16_t number = 0;
  for (OutputSection* output : link.outputs) {
    output->number = ++number;
    place_members(*output);
  }
  align_thread_data(link);

  uint64_t file_size = place_loaded_sections(link);
  add_thread_data_segment(link);
  // These have no address and simply follow the loaded part of the file.
  for (OutputSection* output : link.outputs) {
    if (output->region != Region::NotLoaded) continue;
    output->file_offset = align_up(file_size, output->alignment);
    file_size = output->file_offset + output->size;
  }
  if (file_size > kMaxFileSize) throw LinkError("the executable would be too large");
  link.image.resize(file_size);
}

}  // namespace qxld
