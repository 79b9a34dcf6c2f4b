// A fixture for tests that need a module and a routine to be open.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "symtab/level.h"
#include "symtab/var.h"

class OpenRoutineTest : public testing::Test {
 protected:
  void SetUp() override {
    CONST_Init_Shared();
    begin_level(MODULE_LEVEL, STAGE_IN_MODULE);
    begin_routine();
  }

  void TearDown() override {
    p2mem_end_level();
    p2mem_end_level();
  }

  static void begin_routine() {
    begin_level(ROUTINE_LEVEL, STAGE_IN_ROUTINE);
    BBLOCK_Table_Setup();
    STAT_Table_Setup();
  }

  // The groups of a block's statements, each conversion with its types: "CONV:I32>SI64 GADD".
  static std::string outline(const BBLOCK* block) {
    std::string text;
    for (const STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      text += (text.empty() ? "" : " ") + std::string(op->group_name());
      if (op->has(MOD_result_type)) text += ":" + type_name(op->type()) + ">" + type_name(op->result_type());
    }
    return text;
  }

 private:
  static std::string type_name(operand_type_code code) {
    return std::string(nth_listed_name(operand_type_names, code));
  }

  static void begin_level(pool_level level, compilation_stage stage) {
    p2mem_begin_level(level);
    PHASE2_compilation_stage = stage;
    SYMTAB_Begin_Level();
    SYMTAB_Begin_Values();
  }
};
