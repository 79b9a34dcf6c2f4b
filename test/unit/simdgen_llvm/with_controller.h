// A fixture for tests of the conversion: a routine is open, and the controller is there to switch to module level.
#pragma once

#include <memory>

#include "../open_routine.h"
#include "simdgen/Backend/Compiler.h"

class WithControllerTest : public OpenRoutineTest {
 protected:
  void SetUp() override {
    OpenRoutineTest::SetUp();
    simdgen::installController(Controller);
  }
  void TearDown() override {
    simdgen::shutdownController(Controller);
    OpenRoutineTest::TearDown();
  }

  std::unique_ptr<simdgen::ORXVectorizer> Controller;
};
