// The operands that every expansion of a routine shares, and that the code generators meet again in its entry, calls
// and returns. IL2_Reset makes them anew for each routine.
#pragma once

#include "const/ltconst.h"
#include "const/value.h"

struct STAT;

// The base of automatic storage.
inline TEMP* il2_frame_pointer_temp = nullptr;
// The frame pointer before it was realigned; null unless the routine realigns its frame. No statement defines it.
inline TEMP* il2_global_frame_pointer_temp = nullptr;
inline TEMP* il2_stack_pointer_temp = nullptr;
// Stands for the size of the frame, which is known only after code generation.
inline LTCONST* il2_frame_ltconst = nullptr;
// The entry met last, through all its rewritings.
inline STAT* il2_current_entry_stat = nullptr;
// The length at which a whole vector is copied; null for the greatest. Set by a producer that knows a directive for it.
inline VALUE* il1_vector_length_value = nullptr;

// The base of what lies in the caller's frame: the incoming arguments and the saved registers.
inline TEMP* il2_incoming_base() {
  return il2_global_frame_pointer_temp ? il2_global_frame_pointer_temp : il2_frame_pointer_temp;
}
