// An open routine with an empty flow graph, for tests that build IL by hand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "const/const.h"
#include "const/ltconst.h"
#include "disamb/disamb.h"
#include "il/flow_graph.h"
#include "il/phase.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/scoped_value.h"
#include "util/streams.h"

// Opens a module level and then a routine level before each test, and ends two levels after it.
// SetUp resets the settings and shared constants first, and readies the block and statement tables
// once both levels are open. The static helpers build on that state, so they belong inside a test
// body.
class RoutineTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    CONST_Init_Shared();
    for (pool_level level : {MODULE_LEVEL, ROUTINE_LEVEL}) {
      p2mem_begin_level(level);
      SYMTAB_Begin_Level();
      SYMTAB_Begin_Values();
      RDECL_Clear_Level();
    }
    BBLOCK_Table_Setup();
    STAT_Table_Setup();
    DIS_Set_Granules();
    reset_phase_infos();
  }

  void TearDown() override {
    p2mem_end_level();
    p2mem_end_level();
  }

  static TEMP* temp(DTYPE dtype = DTYPE_SI64, const char* name = "t") { return TEMP_Create(dtype, name); }
  static VALUE* number(int64_t n, DTYPE dtype = DTYPE_SI64) { return CONST_Int(dtype, n); }

  // A scalar in a packet of its own.
  static VAR* variable(DTYPE dtype, ALLOC_TYPE alloc = ALLOC_AUTO, const char* name = "v") {
    const int bytes = DTYPE_Bytes(dtype);
    VAR* var = VAR_Create_Scalar(name, bytes, 0, bytes, 0, dtype);
    VAR_Set_Pack(PACK_Create(name, bytes, bytes, alloc, LINFO_INTERN), var);
    return var;
  }

  static STAT* append(BBLOCK* block, OPER* op) { return BBLOCK_Append_Stat(block, new_stat(op)); }

  // What `print` writes to the information stream.
  static std::string printed_by(const std::function<void()>& print) {
    char* buffer = nullptr;
    size_t size = 0;
    scoped_value stream(info_output_file, open_memstream(&buffer, &size));
    print();
    // open_memstream vouches for the buffer and size only after a flush or close, so the stream is
    // closed before the text is copied out.
    fclose(info_output_file);
    // Passing the size keeps a zero byte from ending the text early. The buffer is the caller's to
    // free, once copied.
    std::string text(buffer, size);
    free(buffer);
    return text;
  }
};
