// What the test at one exit of a loop says about the loop's counter.
#pragma once

#include "analysis/loop_temps.h"

struct LoopExit {
  BBLOCK* block = nullptr;
  STAT* test = nullptr;  // null unless it compares integers, in every iteration

  // Whether the test is `variable relation bound`, on a variable that one statement steps in every iteration.
  bool counted = false;
  TEMP* variable = nullptr;
  VALUE** bound = nullptr;            // the operand of the test
  comparison_code relation = CMP_EQ;  // that keeps the loop going
  bool negated = false;               // the branch is taken to leave the loop
  STAT* update = nullptr;             // null if the variable is only copied to
  std::optional<int64_t> step;        // if it is a constant, and nothing else changes the variable
  VALUE* initial_value = nullptr;     // if it is a constant
};

// Needs DOM_Compute.
LoopExit LUR_Analyze_Exit(BBLOCK* block, const QLOOP* loop, const LoopDefinitions& definitions);

// The integer that a constant or a resolved load-time constant stands for.
std::optional<int64_t> LUR_Known_Integer(const VALUE* value);
