/*
 * Writes the variables and routine symbols of the current symbol level as assembler directives.
 * SYMTAB_Finish_Level drains the queues of zeroed and initialised packets, while
 * PACK_Output_Sections, PACK_Output_Externals and RDECL_Output_Level walk the level's lists and
 * leave them as they are. The flags of a packet choose its section and binding. The section has to
 * be selected before an object's label and data, because the assembler puts these into whichever
 * section is current.
 */
#include "symtab/data_output.h"

#include <algorithm>
#include <cstring>

#include "const/const.h"
#include "const/ltconst.h"
#include "const/value_text.h"
#include "option/settings.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/span.h"
#include "util/text.h"
#include "vom/directives.h"

std::vector<std::string> emitted_pack_names;

namespace {

using Packs = std::vector<PACK*>;

constexpr int BATCH_ALIGN = 16;
constexpr int ADDRESS_BYTES = 8;

// Empties the queue and returns its packets in the order of their creation.
Packs take(Packs& queue) {
  Packs packs = std::exchange(queue, {});
  std::sort(packs.begin(), packs.end(), [](const PACK* a, const PACK* b) { return a->number < b->number; });
  return packs;
}

// Moves the packets that have `flag` out of `packs`.
Packs split_off(Packs& packs, bool PACK::*flag) {
  // Stable, so both the packets that stay and those that leave keep their order of creation.
  const auto first =
      std::stable_partition(packs.begin(), packs.end(), [&](const PACK* pack) { return !(pack->*flag); });
  Packs flagged(first, packs.end());
  packs.erase(first, packs.end());
  return flagged;
}

// The names of the packets from `first` on, up to the first that is not static.
void SYMTAB_Record_Static_Names(const Packs& packs, Packs::const_iterator first) {
  if (!GLOB_emit_dwarf_info) return;
  for (auto pack = first; pack != packs.end() && PACK_Is_Static(*pack); ++pack)
    emitted_pack_names.push_back((*pack)->name);
}

void write_number(const const_value* constant) {
  const int width = DTYPE_Width(constant->dtype);
  const uint64_t word = constant->bits.low;
  require(CONST_Is_Int(constant) || CONST_Is_Float(constant));
  switch (width) {
    case 8: return VOM_Byte(word);
    case 16: return VOM_Short(word);
    case 32: return VOM_Int(word);
    case 64: return VOM_Long(word);
    default:
      // F128 is the only type allowed to reach this case. It takes two longs, the low word first.
      require(constant->dtype == DTYPE_F128);
      VOM_Long(word);
      VOM_Long(constant->bits.high);
  }
}

void write_value(const VALUE* value) {
  require(value && !VALUE_Is_Temp(value), "Unexpected temp in initialization list.");
  if (const const_value* constant = VALUE_As_Const(value))
    return value->dtype == DTYPE_STRING ? VOM_String(constant->chars, constant->length) : write_number(constant);

  const LTCONST* address = VALUE_As_Ltconst(value);
  require(address, "Unknown value type.");
  // An address fills a whole long, so an initializer of any narrower type is refused here.
  require(DTYPE_Is_Integer_Or_Pointer(value->dtype) && DTYPE_Bytes(value->dtype) == ADDRESS_BYTES);
  // A resolved address is a plain number by now; any other is written as a symbol expression, for
  // the assembler and linker to work out.
  if (address->value_resolved)
    VOM_Long(address->value);
  else
    VOM_Long_Symbol(VALUE_Asm_Text(address).c_str());
}

uint64_t item_size(const init_item& item) {
  const bool is_string = item.data->dtype == DTYPE_STRING;
  // The repeat count multiplies the size: a 32-bit value repeated 3 times counts 12 bytes. A
  // string counts its stored length.
  return item.repeat * (is_string ? VALUE_As_Const(item.data)->length : DTYPE_Bytes(item.data->dtype));
}

void write_binding(const PACK* pack) {
  PACK_Output_Visibility(pack);
  // Weak takes precedence over global, and an internal packet that is not weak gets no binding
  // directive, which leaves its symbol local.
  if (pack->weak)
    VOM_Weak(pack->name);
  else if (pack->linfo != LINFO_INTERN)
    VOM_Globl(pack->name);
}

// Read-only packets get these flags too: they may share their section with writable ones.
void switch_to_named_section(const PACK* pack) {
  // Searches for a part of the name, so that a section with a priority after it, as in
  // ".init_array.00101", is recognised too. These sections have ELF types of their own, hence no
  // @progbits for them.
  auto contains = [&](const char* part) { return std::strstr(pack->section, part) != nullptr; };
  if (pack->thread)
    VOM_Section(pack->section, "\"awT\",@progbits");
  else if (contains(".init_array") || contains(".preinit_array") || contains(".fini_array"))
    VOM_Section(pack->section, "\"aw\"");
  else
    VOM_Section(pack->section, "\"aw\",@progbits");
}

// A message of the assembler about the data that follows names this line of the source.
void write_line_mark(const PACK* pack) {
  if (pack->source_line > 0) VOM_Emit_Text_Number("# line ", pack->source_line);
}

void write_object_head(const PACK* pack) {
  VOM_Balign(pack->align.modulus);
  VOM_Type_Object(pack->name);
  if (!pack->rodata || pack->bss) VOM_Size(pack->name, pack->size);
  VOM_Label(pack->name, LABEL_STATIC);
}

// Does not select a section: the caller must have done so.
void write_zeroed_object(const PACK* pack) {
  write_line_mark(pack);
  write_binding(pack);
  write_object_head(pack);
  VOM_Zero(pack->size);
  PACK_Output_Aliases(pack);
}

void write_initialised_object(const PACK* pack) {
  write_line_mark(pack);
  write_binding(pack);
  // The order sets the precedence: a section given by name wins over thread storage, and that over
  // read-only data.
  if (pack->section)
    switch_to_named_section(pack);
  else if (pack->thread)
    VOM_Section(".tdata", pack->linfo == LINFO_DEFINED ? "\"awT\",@progbits" : nullptr);
  else if (pack->rodata)
    VOM_Section(".rodata");
  else
    VOM_Data_Section();

  write_object_head(pack);
  const uint64_t written = PACK_Output_Init_Data(pack->init_count, pack->init_items);
  // Fills up what the initializers leave: 12 bytes written for a size of 16 are followed by 4
  // zeros. Comparing first also keeps the unsigned subtraction from wrapping.
  if (pack->size != SIZE_UNKNOWN && written < pack->size) VOM_Zero(pack->size - written);
  PACK_Output_Aliases(pack);
}

void write_common_block(const PACK* pack) {
  write_line_mark(pack);
  // The local directive has to accompany the common one, which by itself would make the symbol
  // global.
  if (pack->linfo == LINFO_INTERN)
    VOM_Local(pack->name);
  else
    PACK_Output_Visibility(pack);
  (pack->thread ? VOM_Tls_Common : VOM_Comm)(pack->name, pack->size, pack->align.modulus);
  PACK_Output_Aliases(pack);
}

void write_common_packets(const Packs& packs) {
  // The linker places a common block, so a packet with a named section or a weak binding must be
  // written as a real object instead. All blocks go out in the first pass, the objects in the
  // second.
  auto is_block = [](const PACK* pack) { return pack->common && !pack->section && !pack->weak; };
  for (const PACK* pack : packs)
    if (is_block(pack)) write_common_block(pack);
  for (const PACK* pack : packs) {
    if (is_block(pack)) continue;
    if (pack->section)
      switch_to_named_section(pack);
    else if (pack->thread)
      VOM_Section(".tbss", "\"awT\",@nobits");
    else
      VOM_Bss_Section();
    write_zeroed_object(pack);
  }
}

void write_routine_binding(const RDECL* rdecl) {
  if (rdecl->we) VOM_Weak(rdecl->name);
  // Without a target there is no symbol to set, and the routine is done.
  if (!rdecl->aliased) return;
  if (rdecl->ex) VOM_Globl(rdecl->name);
  VOM_Set_Symbol(rdecl->name, rdecl->aliased->name);
}

// `array` is "init_array" or "fini_array".
void write_array_entry(const RDECL* rdecl, const char* array, bool has_priority, int priority) {
  write_routine_binding(rdecl);
  // Padding to five digits makes the order of the names that of the priorities: 101 gives
  // ".init_array.00101", which sorts before ".init_array.01000".
  const std::string section = has_priority ? format_text(".%s.%05d", array, priority) : format_text(".%s", array);
  VOM_Section(section.c_str(), format_text("\"aw\",@%s", array).c_str());
  VOM_Balign(ADDRESS_BYTES);
  VOM_Long_Symbol(rdecl->name);
}

}  // namespace

void SYMTAB_Output_Visibility(const char* name, VISIBILITY visibility) {
  switch (visibility) {
    case VISIBILITY_NONE:
    // Default visibility is what a symbol has without any directive.
    case VISIBILITY_DEFAULT: return;
    case VISIBILITY_HIDDEN: return VOM_Hidden(name);
    case VISIBILITY_PROTECTED: return VOM_Protected(name);
    case VISIBILITY_INTERNAL: return VOM_Internal(name);
  }
}

void PACK_Output_Visibility(const PACK* pack) { SYMTAB_Output_Visibility(pack->name, pack->visibility); }

void PACK_Output_Aliases(const PACK* pack) {
  for (const name_node* alias : chain_from(pack->aliases)) {
    // An alias has its own binding and visibility, which may differ from those of the packet whose
    // address it shares.
    if (alias->weak)
      VOM_Weak(alias->name);
    else if (alias->global)
      VOM_Globl(alias->name);
    SYMTAB_Output_Visibility(alias->name, alias->visibility);
    VOM_Set_Symbol(alias->name, pack->name);
  }
}

uint64_t PACK_Output_Init_Data(uint64_t count, const init_item* items) {
  // Neighbouring zero items are gathered into one directive. Four 4-byte items 0, 0, 7, 0 become 8
  // zero bytes, the value and 4 zero bytes, and the result is 16.
  uint64_t written = 0, zeros = 0;
  auto flush_zeros = [&] {
    if (zeros > 0) VOM_Zero(std::exchange(zeros, 0));
  };
  for (const init_item& item : Span(items, count)) {
    written += item_size(item);
    // An item repeated 0 times has size 0 and so adds nothing to the run. Without this test it
    // would be written once, as only counts above 1 are wrapped in a repeat block.
    if (item.repeat == 0 || CONST_Is_All_Zero_Bits(item.data)) {
      zeros += item_size(item);
      continue;
    }
    // The pending zeros lie before this value, so they must go out first.
    flush_zeros();
    if (item.repeat > 1) VOM_Rept(item.repeat);
    write_value(item.data);
    if (item.repeat > 1) VOM_Endr();
  }
  flush_zeros();
  return written;
}

void PACK_Output_Bss() {
  Packs packs = take(current_symbol_level().bss_queue);
  const auto first_shared = std::find_if(packs.begin(), packs.end(), [](const PACK* pack) { return !pack->thread; });
  // Must come before split_off, which rearranges the vector and erases from it, leaving
  // `first_shared` invalid.
  SYMTAB_Record_Static_Names(packs, first_shared);
  const Packs thread_packs = split_off(packs, &PACK::thread);

  for (const PACK* pack : packs) {
    require(pack->linfo == LINFO_DEFINED || pack->linfo == LINFO_INTERN, "Unexpected loader info.");
    VOM_Bss_Section();
    // A common block has no place yet, so it can be neither weak nor given a second name. Nor is a defined name one:
    // as a common block it would merge with another definition of the name, or take the values of a library's member
    // that defines it, where the program has its own zeros.
    if (pack->weak || pack->aliases || pack->linfo == LINFO_DEFINED)
      write_zeroed_object(pack);
    else
      write_common_block(pack);
  }
  for (const PACK* pack : thread_packs) {
    VOM_Section(".tbss");
    write_line_mark(pack);
    // A weak one stays weak: the same thread-local variable may be defined by every module that uses it.
    if (pack->weak)
      VOM_Weak(pack->name);
    else if (pack->linfo == LINFO_DEFINED)
      VOM_Globl(pack->name);
    write_object_head(pack);
    VOM_Zero(pack->size);
    PACK_Output_Aliases(pack);
  }
}

void PACK_Output_Data() {
  Packs packs = take(current_symbol_level().data_queue);
  // Looks at the whole queue while it is still in order of creation. If it is empty or holds
  // read-only packets alone, no name is recorded.
  if (!std::all_of(packs.begin(), packs.end(), [](const PACK* pack) { return pack->rodata; }))
    SYMTAB_Record_Static_Names(packs, packs.begin());
  const Packs read_only_packs = split_off(packs, &PACK::rodata);

  if (!packs.empty()) {
    VOM_Data_Section();
    // Aligns the start of the batch; every object then selects its own section and alignment
    // again.
    VOM_Balign(BATCH_ALIGN);
    for (const PACK* pack : packs) write_initialised_object(pack);
  }
  if (!read_only_packs.empty()) {
    VOM_Section(".rodata");
    VOM_Balign(BATCH_ALIGN);
    for (const PACK* pack : read_only_packs) write_initialised_object(pack);
  }
}

void SYMTAB_Finish_Level() {
  // Returns before the queues are touched, so their packets stay in them.
  if (P2OPT_suppress_phase3) return;
  PACK_Output_Bss();
  PACK_Output_Data();
  current_symbol_level().auto_queue.clear();
  current_symbol_level().template_queue.clear();
}

void PACK_Output_Sections() {
  Packs packs;
  for (PACK* pack : current_symbol_level().packs)
    if (pack->linfo == LINFO_COMMON) packs.push_back(pack);
  // Leaves the ordinary packets in `packs`, which are written before the thread-local ones.
  const Packs thread_packs = split_off(packs, &PACK::thread);
  write_common_packets(packs);
  write_common_packets(thread_packs);
}

void PACK_Output_Externals() {
  for (const PACK* pack : current_symbol_level().packs) {
    if (pack->linfo != LINFO_EXTERN) continue;
    // A weak external is declared even if nothing refers to it, but visibility is written only for
    // one marked as seen in either way.
    if (pack->weak) VOM_Weak(pack->name);
    if (pack->seen || pack->raddr_seen) PACK_Output_Visibility(pack);
  }
}

void RDECL_Output_Level() {
  // Oldest first, so that constructors of one priority run in the order of their definitions.
  std::vector<const RDECL*> rdecls;
  for (const RDECL* rdecl : current_symbol_level().rdecls) rdecls.push_back(rdecl);
  std::reverse(rdecls.begin(), rdecls.end());

  // Constructors and destructors have their binding written with their array entry instead. A
  // routine that is both gets an entry in each array.
  for (const RDECL* rdecl : rdecls)
    if (!rdecl->ini && !rdecl->fin) write_routine_binding(rdecl);
  for (const RDECL* rdecl : rdecls)
    if (rdecl->ini) write_array_entry(rdecl, "init_array", rdecl->hc, rdecl->ctor_priority);
  for (const RDECL* rdecl : rdecls)
    if (rdecl->fin) write_array_entry(rdecl, "fini_array", rdecl->hd, rdecl->dtor_priority);
}
