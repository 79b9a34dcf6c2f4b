// The code generator lays out the opcode bases when it starts. Tests that number opcodes without starting it have
// them laid out once, before the first test of the program.
#pragma once

#include <gtest/gtest.h>

#include "p3p4oc/opcode.h"

struct OpcodeBases : ::testing::Environment {
  void SetUp() override { OC_Init_Bases(); }
};

inline ::testing::Environment* const opcode_bases = ::testing::AddGlobalTestEnvironment(new OpcodeBases);
