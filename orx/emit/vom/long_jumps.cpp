// The set-jump routine keeps in its buffer of five words what a long jump needs to come back: the caller's frame
// pointer, the return address into it, its stack pointer and %s18, which holds an over-aligned frame's old pointer.
// Nothing else has to be kept, because a routine that calls the set-jump routine keeps no value in a register across
// the call and saves every preserved register in its prologue (PHASE2_routine_no_optimize). The long jump puts the
// four back and returns 1 at that return address; the calls in between are abandoned.
//
// The routines are local to the module, so that the program needs nothing from the library for them.

#include "vom/linkage.h"

#include <initializer_list>
#include <string>

#include "intrin/intrin.h"
#include "option/settings.h"
#include "symtab/rdecl.h"
#include "vom/convention.h"
#include "vom/directives.h"

namespace {

// The words of the buffer.
enum jump_buffer_word : int { JB_FRAME, JB_RETURN, JB_STACK, JB_OLD_FRAME, JB_WORDS = 5 };

std::string word(int index) { return std::to_string(index * REGISTER_BYTES) + "(,%s0)"; }

void emit_routine(const RDECL* routine, std::initializer_list<std::string> instructions) {
  VOM_Begin_Routine_Text(routine);
  VOM_Type_Function(routine->name);
  VOM_Local_Label(routine->name);
  for (const std::string& instruction : instructions) VOM_Instruction(instruction);
  VOM_Size_To_Here(routine->name);
}

void emit_set_jump(const RDECL* routine) {
  emit_routine(routine, {"st\t%fp," + word(JB_FRAME), "st\t%lr," + word(JB_RETURN), "st\t%sp," + word(JB_STACK),
                         "st\t%s18," + word(JB_OLD_FRAME), "or\t%s0,0,(0)1", "b.l.t\t(,%lr)"});
}

void emit_long_jump(const RDECL* routine) {
  emit_routine(routine, {"ld\t%lr," + word(JB_RETURN), "ld\t%fp," + word(JB_FRAME), "ld\t%sp," + word(JB_STACK),
                         "ld\t%s18," + word(JB_OLD_FRAME), "or\t%s0,1,(0)1", "b.l.t\t(,%lr)"});
}

}  // namespace

// A __throw also counts as a long jump, but calls neither routine.
void VOM_Emit_Long_Jump_Routines() {
  static_assert(JB_OLD_FRAME < JB_WORDS, "the buffer has five words");
  const RDECL* set_jump = INTRIN_Cached_Routine(BFK_setjmp);
  const RDECL* long_jump = INTRIN_Cached_Routine(BFK_longjmp);
  if (P1OPT_setjmp_seen && set_jump) emit_set_jump(set_jump);
  if (P1OPT_longjmp_seen && long_jump) emit_long_jump(long_jump);
}
