// An open module whose assembly output goes to memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "const/const.h"
#include "const/ltconst.h"
#include "const/value_text.h"
#include "il/flow_graph.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "util/scoped_value.h"
#include "util/streams.h"
#include "vom/directives.h"

class SymbolFixture : public testing::Test {
 protected:
  SymbolFixture() {
    // The stream stores the buffer's address and length in these two members, but brings them up
    // to date only when it is flushed or closed.
    asm_output_file = open_memstream(&text_, &length_);
    VOM_Forget_Section();
    PHASE2_module_routine_count = 0;
    begin_level(MODULE_LEVEL);
  }

  ~SymbolFixture() override {
    while (current_pool_level != NO_LEVEL) p2mem_end_level();
    asm_flush();
    fclose(std::exchange(asm_output_file, nullptr));
    // The buffer belongs to the caller of open_memstream and may be freed only after the stream is
    // closed, since closing can still move it.
    free(text_);
  }

  static void open_routine() {
    // At most one routine level is open. Opening the next routine ends the last one, and what was
    // allocated in its pool goes with it.
    if (current_pool_level == ROUTINE_LEVEL) p2mem_end_level();
    PHASE2_Reset_Routine_State();
    ++PHASE2_module_routine_count;
    begin_level(ROUTINE_LEVEL);
    STAT_Table_Setup();
    BBLOCK_Table_Setup();
  }

  // What has been written since the last call.
  std::string output() {
    asm_flush();
    fflush(asm_output_file);
    // With 10 characters written before the first call and 4 after it, the second call returns
    // characters 10 to 13.
    return std::string(text_ + std::exchange(taken_, length_), text_ + length_);
  }

  // A packet that holds one variable, named "V." + name.
  static VAR* variable(const char* name, uint64_t size, int align, ALLOC_TYPE alloc, LINFO_TYPE linfo = LINFO_INTERN) {
    VAR* var = VAR_Create_Scalar(SYMTAB_Concat("V.", name), size, 0, size, 0, DTYPE_SI32);
    VAR_Set_Pack(PACK_Create(name, align, size, alloc, linfo), var);
    return var;
  }

 private:
  static void begin_level(pool_level level) {
    p2mem_begin_level(level);
    RDECL_Clear_Level();
    SYMTAB_Begin_Values();
    SYMTAB_Begin_Level();
  }

  char* text_ = nullptr;
  size_t length_ = 0, taken_ = 0;
};
