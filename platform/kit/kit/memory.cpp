// IL regions: each hands out zeroed memory in large blocks and remembers the entries made in it, in order, for the
// walks of its scope. Nothing is freed before the translation unit ends.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kAlignment = alignof(std::max_align_t);

struct Region {
  std::vector<void*> blocks;
  char* free = nullptr;
  size_t left = 0;
  std::vector<region_entry> entries;
};

struct Memory {
  std::vector<Region> regions = std::vector<Region>(file_scope_region + 1);
  int current = file_scope_region;
  std::vector<a_scope*> region_scopes = std::vector<a_scope*>(file_scope_region + 1);  // behind the header's
  an_il_header header{nullptr, nullptr, sl_c, nullptr, nullptr, file_scope_region, region_scopes.data(), false};
};

// Never destroyed: the IL lives until the process ends, and the back end's tables still point into it while the
// statics are destroyed, so the blocks stay reachable through here.
Memory& memory = *new Memory;
a_translation_unit_hook unit_hook = nullptr;

// Region 0 belongs to no scope: entries made there are kept, and no walk of a scope reports them.
Region& region(int number) {
  if (number < 0) kit_assertion_failed(__FILE__, __LINE__, "switch_il_region");
  if (size_t(number) >= memory.regions.size()) memory.regions.resize(number + 1);
  return memory.regions[number];
}

void* zeroed_block(size_t size) {
  void* block = std::calloc(1, size);
  if (!block) out_of_memory();
  return block;
}

void free_all() {
  for (Region& region : memory.regions)
    for (void* block : region.blocks) std::free(block);
  memory = Memory();
  memory.header.region_scopes = memory.region_scopes.data();
}

}  // namespace

void* il_allocate(size_t size) {
  Region& into = region(memory.current);
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (size > kBlockSize / 4) {
    // A large request gets a block of its own, so that the current block is not wasted.
    into.blocks.push_back(zeroed_block(size));
    return into.blocks.back();
  }
  if (size > into.left) {
    into.blocks.push_back(zeroed_block(kBlockSize));
    into.free = static_cast<char*>(into.blocks.back());
    into.left = kBlockSize;
  }
  void* result = into.free;
  into.free += size;
  into.left -= size;
  return result;
}

void* il_allocate_entry(size_t size, an_il_entry_kind kind) {
  void* entry = il_allocate(size);
  if (kind != iek_none) region(memory.current).entries.push_back({entry, kind});
  return entry;
}

a_routine* alloc_routine() { return il_new<a_routine>(); }

a_type* alloc_type(a_type_kind kind) {
  a_type* type = il_new<a_type>();
  type->kind = kind;
  if (kind == tk_routine) type->routine = il_new<a_routine_type_supplement>();
  return type;
}

a_param_type* alloc_param_type() { return il_new<a_param_type>(); }

const char* il_string(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(il_allocate(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

void switch_il_region(int number) {
  region(number);
  memory.current = number;
}

int current_il_region() { return memory.current; }

int new_il_region(a_scope* scope) {
  const int number = int(memory.region_scopes.size());
  memory.region_scopes.push_back(scope);
  memory.header.region_scopes = memory.region_scopes.data();
  memory.header.region_count = number;
  scope->number = number;
  region(number);
  return number;
}

const std::vector<region_entry>& region_entries(int number) { return region(number).entries; }

an_il_header& il_header() { return memory.header; }

void begin_translation_unit() {
  free_all();
  reset_diagnostics();
  reset_sources();
  reset_tokens();
  reset_expression_stack();
  reset_pragmas();
  reset_types();

  a_scope* file_scope = il_new<a_scope>();
  file_scope->kind = sck_file;
  file_scope->number = file_scope_region;
  memory.region_scopes[file_scope_region] = file_scope;
  memory.header.region_scopes = memory.region_scopes.data();
  memory.header.primary_scope = file_scope;
  set_current_scope(file_scope);
  set_current_routine_scope(nullptr);
  if (unit_hook) unit_hook();
}

void set_translation_unit_hook(a_translation_unit_hook hook) { unit_hook = hook; }

}  // namespace kit
