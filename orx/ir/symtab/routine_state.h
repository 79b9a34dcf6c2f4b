// What the phases find out about the routine in hand and tell one another.
#pragma once

#include <cstdint>
#include <vector>

#include "option/settings.h"

struct POSITION;
struct TEMP;

struct compiled_routine {
  const char* name;
  POSITION* position;
};

// The entries of the routine in hand, oldest first; known from the IL-1 passes on.
inline std::vector<compiled_routine> compile_list;

// GLOB_auto_align, the alignment of the frame in bytes, starts from this. Creating a packet in the frame raises it, and
// the prologue then realigns the frame pointer.
constexpr int32_t DEFAULT_STACK_ALIGN = 16;

extern bool routine_uses_vector_regs;
extern bool PHASE2_routine_has_calls;
extern bool PHASE2_routine_has_asm;
// The routine can be re-entered behind the flow graph's back, by longjmp or an exception.
extern bool PHASE2_routine_no_optimize;
// The unwinder lands with junk in the preserved registers, so the routine must save and restore all of them.
extern bool PHASE2_routine_has_landing_pads;

// The temps that keep one vector register for the whole routine.
extern std::vector<TEMP*> vreg_temps;

// Resets GLOB_auto_align and all of the above; called when a routine begins.
void PHASE2_Reset_Routine_State();

// The bytes that a frame keeps for saved registers, and so the offset of its outgoing arguments from the stack
// pointer. The same for every routine; set when the back end starts.
extern int64_t PHASE2_register_save_area_size;

inline bool routine_realigns_frame() { return GLOB_auto_align > DEFAULT_STACK_ALIGN; }
