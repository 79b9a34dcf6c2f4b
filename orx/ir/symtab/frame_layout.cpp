// Places the routine's packets and spill slots in its frame.

#include <map>

#include "const/const.h"
#include "const/ltconst.h"
#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/names.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

constexpr int64_t LONGEST_UNPADDED_SPILL = 255;

// The element count of the latest spill slot, of this routine or an earlier one.
int64_t last_spill_count = 0;

// At each offset, takes the most strictly aligned packet that needs no padding, and pads only when there is none.
// Returns the offset after the last packet.
int64_t place_packets(const std::vector<PACK*>& packs, int64_t offset) {
  std::map<int64_t, std::vector<PACK*>> by_alignment;
  for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack) {
    if ((*pack)->allocated) continue;
    const PALIGN align = (*pack)->align;
    require(align.residue == 0 && is_power_of_two(align.modulus) && align.modulus <= PACK_MAX_AUTO_ALIGN &&
                align.modulus <= GLOB_auto_align,
            "Bad packet alignment.");
    by_alignment[align.modulus].push_back(*pack);
  }

  while (!by_alignment.empty()) {
    auto bucket = by_alignment.upper_bound(alignment_of_offset(offset, PACK_MAX_AUTO_ALIGN));
    if (bucket != by_alignment.begin()) --bucket;
    PACK* pack = bucket->second.back();
    bucket->second.pop_back();
    if (bucket->second.empty()) by_alignment.erase(bucket);

    pack->offset = PALIGN_Align_Up(offset, pack->align);
    pack->allocated = true;
    // What has no fixed size is allocated at run time.
    offset = pack->offset + (pack->size == SIZE_UNKNOWN ? 0 : pack->size);
  }
  return offset;
}

}  // namespace

void PACK_Layout_Level(bool fix_frame) {
  SymbolLevel& level = current_symbol_level();
  for (PACK* pack : level.data_queue) pack->allocated = true;
  for (PACK* pack : level.bss_queue) pack->allocated = true;

  if (current_pool_level == ROUTINE_LEVEL) {
    const int64_t end = place_packets(level.auto_queue, round_up(routine_frame.offset, GLOB_auto_align));
    routine_frame.offset = round_up(end, fix_frame ? GLOB_auto_align : WORD_BYTES);
  }
  level.frame_laid_out |= fix_frame;
  SYMTAB_Resolve_Ltconsts();
}

VAR* VAR_Spill_Slot(DTYPE dtype, int64_t count) {
  RoutineFrame& frame = routine_frame;
  if (!frame.spill_pack)
    frame.spill_pack =
        PACK_Create_Spill(SYMTAB_Make_Label_Name("spill_p"), WORD_BYTES, 0, ALLOC_TYPE(GLOB_spill_alloc), LINFO_INTERN);

  // A gap sets runs of vector slots off from their neighbours.
  if (count != last_spill_count && std::max(count, last_spill_count) > LONGEST_UNPADDED_SPILL)
    frame.offset += GLOB_vec_spill_align_base;
  last_spill_count = count;

  const int64_t element_size = dtype == DTYPE_F128 ? 2 * WORD_BYTES : WORD_BYTES;
  const int64_t size = element_size * count;
  frame.offset += size;
  frame.spill_pack->size += size;
  frame.spill_pack->offset = frame.offset;

  const char* name = SYMTAB_Make_Unique_Name("spill_v", ++frame.spill_count);
  VAR* slot = VAR_Create_Scalar(name, size, -frame.offset, element_size, 1, dtype);
  slot->dinfo[0] = {CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, count - 1)};
  VAR_Set_Pack(frame.spill_pack, slot);
  return slot;
}
