// The state of one static link and the steps that carry it from a command line to an executable.
#pragma once

#include <elf.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace qxld {

// Ends the link. Each line of the text is one error.
struct LinkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct InputFile {
  std::string name;
  bool is_library = false;  // given as -lNAME
  bool whole_archive = false;
};

struct Options {
  std::string output = "a.out";
  std::string sysroot;
  std::string entry = "_start";
  std::vector<InputFile> inputs;
  std::vector<std::string> library_folders;
  std::vector<std::string> forced_symbols;
  std::set<std::string> wrapped_symbols;
  bool strip = false;           // no symbols and no section that is not loaded
  bool strip_debug = false;     // no debugging sections
  bool discard_locals = false;  // no local symbols
  bool show_version = false;    // -v: the version first, then the link, if there is one
};

struct Object;
struct OutputSection;

struct Section {
  const Object* object = nullptr;  // null for what the linker makes
  std::string name;
  uint32_t type = SHT_NULL;
  uint64_t flags = 0;
  uint64_t size = 0;
  uint64_t alignment = 1;
  std::string_view contents;  // empty for a section of zeros
  std::vector<Elf64_Rela> relocations;

  OutputSection* output = nullptr;  // null when the section is left out
  uint64_t offset = 0;              // in `output`

  uint64_t address() const;
};

struct Symbol {
  // A definition replaces one of an earlier kind.
  enum Kind { Undefined, Weak, Common, Strong };

  std::string name;
  Kind kind = Undefined;
  bool is_local = false;
  bool is_needed = false;  // by a reference that is not weak
  uint8_t type = STT_NOTYPE;
  uint8_t visibility = STV_DEFAULT;
  const Object* object = nullptr;
  const Section* section = nullptr;  // null for an absolute symbol
  uint64_t value = 0;                // the alignment of a common symbol
  uint64_t size = 0;

  uint64_t address() const { return section ? section->address() + value : value; }
};

struct Object {
  std::string name;               // an archive's member is named "archive(member)"
  bool is_member = false;         // of an archive
  std::vector<Section> sections;  // by their numbers in the file
  std::vector<Symbol> symbols;    // likewise, as the file has them
  std::vector<Symbol*> resolved;  // what each of `symbols` means in this link; empty while the object is not part of it
};

// In the order of their addresses.
enum class Region { Code, Constants, ThreadData, ThreadZeros, Data, Zeros, NotLoaded };

struct OutputSection {
  std::string name;
  Region region = Region::NotLoaded;
  uint32_t type = SHT_PROGBITS;
  uint64_t alignment = 1;
  uint64_t size = 0;
  uint64_t address = 0;
  uint64_t file_offset = 0;
  uint16_t number = 0;
  std::vector<Section*> members;

  bool is_thread_local() const { return region == Region::ThreadData || region == Region::ThreadZeros; }
};

inline uint64_t Section::address() const { return output ? output->address + offset : 0; }

// A symbol, an addend, and whether the entry is the pair of words that names a thread-local variable.
using GotKey = std::tuple<const Symbol*, int64_t, bool>;

struct Link {
  Options options;
  std::deque<std::string> file_contents;
  std::deque<Object> read_objects;
  std::vector<Object*> objects;  // those that are part of the link, in order

  std::deque<Symbol> globals;
  std::unordered_map<std::string, Symbol*> global_by_name;

  std::deque<Section> own_sections;
  Section* got = nullptr;
  std::map<GotKey, uint64_t> got_offsets;

  std::deque<OutputSection> output_storage;
  std::vector<OutputSection*> outputs;  // in the order of the file
  std::vector<Elf64_Phdr> segments;
  uint64_t thread_data_address = 0;
  std::string image;

  Symbol& global(const std::string& name);
};

constexpr uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

void parse_options(int argc, char** argv, Options& options);

// An object file gives one object, an archive its members.
struct ReadFile {
  bool is_archive = false;
  std::vector<Object*> objects;
};
ReadFile read_input(Link& link, const InputFile& input);

// Whether the section's place is in the thread-local block, by its flags or by its name.
bool holds_thread_data(const Section& section);

// "FILE:LINE" of a place in an object's code, from the object's line table; empty when the table does not say.
std::string source_position(const Object& object, const Section& code, uint64_t offset);

void resolve_symbols(Link& link);
void plan_got(Link& link);
void lay_out(Link& link);
void check_undefined_symbols(Link& link);
void relocate(Link& link);
void write_executable(Link& link);

}  // namespace qxld
