// Places the routine's packets and spill slots in its frame.

#include <algorithm>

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

// One bucket per alignment from PACK_MAX_AUTO_ALIGN down to a byte.
constexpr int BUCKET_COUNT = 15;
constexpr int LAST_BUCKET = BUCKET_COUNT - 1;

constexpr int64_t bucket_alignment(int bucket) { return int64_t{1} << (LAST_BUCKET - bucket); }

int bucket_of_alignment(PALIGN align) {
  for (int bucket = 0; bucket < BUCKET_COUNT; ++bucket)
    if (align.residue == 0 && align.modulus == bucket_alignment(bucket)) return bucket;
  internal_error("Bad packet alignment.");
}

// The bucket whose packets fit at `offset` exactly: that of the largest power of two that divides it.
int bucket_of_offset(int64_t offset) {
  int bucket = 0;
  while (bucket < LAST_BUCKET && offset % bucket_alignment(bucket) != 0) ++bucket;
  return bucket;
}

// At each offset, takes a packet that fits there without padding, the most strictly aligned first, and pads to the
// next alignment only when every smaller one is used up. Returns the offset after the last packet.
int64_t place_packets(std::vector<PACK*>& queue, int64_t offset) {
  std::vector<PACK*> buckets[BUCKET_COUNT];
  size_t remaining = 0;
  std::vector<PACK*> placed;
  // The queue is oldest first; a bucket gives out its most recent addition, which is the first one used.
  for (auto pack = queue.rbegin(); pack != queue.rend(); ++pack) {
    // A spill packet is placed as it grows, and one laid out before keeps its offset.
    if ((*pack)->allocated) {
      placed.push_back(*pack);
      continue;
    }
    // No realignment of the frame can make room for more than the frame's own alignment.
    require((*pack)->align.modulus <= GLOB_auto_align, "Bad packet alignment.");
    buckets[bucket_of_alignment((*pack)->align)].push_back(*pack);
    ++remaining;
  }
  std::reverse(placed.begin(), placed.end());

  bool closed[BUCKET_COUNT] = {};
  closed[LAST_BUCKET] = true;
  int bucket = bucket_of_offset(offset);
  while (remaining > 0) {
    if (!buckets[bucket].empty()) {
      PACK* pack = buckets[bucket].back();
      buckets[bucket].pop_back();
      pack->offset = offset;
      pack->allocated = true;
      placed.push_back(pack);
      // What has no fixed size is allocated at run time.
      offset += pack->size == SIZE_UNKNOWN ? 0 : pack->size;
      bucket = bucket_of_offset(offset);
      --remaining;
    } else if (closed[bucket] && bucket != 0) {
      const int larger = bucket - 1;
      if (offset % bucket_alignment(larger) != 0) offset += bucket_alignment(bucket);
      closed[larger] = true;
      bucket = larger;
    } else {
      ++bucket;
    }
  }
  queue = std::move(placed);
  return offset;
}

}  // namespace

void PACK_Layout_Level(bool fix_frame) {
  SymbolLevel& level = current_symbol_level();
  for (PACK* pack : level.data_queue) pack->allocated = true;
  for (PACK* pack : level.bss_queue) pack->allocated = true;

  if (current_pool_level == ROUTINE_LEVEL) {
    const int64_t end = place_packets(level.auto_queue, round_up(routine_frame.offset, GLOB_auto_align));
    routine_frame.offset = round_up(end, WORD_BYTES);
    if (fix_frame) routine_frame.offset = round_up(routine_frame.offset, GLOB_auto_align);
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
