// A machine that runs pieces of assembly text.
#pragma once

#include <gtest/gtest.h>

#include "assembler.h"
#include "core/arithmetic.h"
#include "core/run.h"

namespace qx {

inline uint64_t f32(float value) { return uint64_t{bit_cast<uint32_t>(value)} << 32; }
inline uint64_t f64(double value) { return bit_cast<uint64_t>(value); }

// Lets a table write -1 and 0xffffffffffffffff alike.
struct Word {
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  Word(T value) : bits(value) {}
  uint64_t bits;
};

class TestMachine : public testing::Test {
 protected:
  static constexpr uint64_t kCode = 0x100000;
  static constexpr uint64_t kData = 0x200000;
  static constexpr uint64_t kDataSize = 0x2000;

  TestMachine() {
    m.host_call = [](Machine&, uint32_t number) { throw Exit{static_cast<int>(number)}; };
    m.memory.map(kData, kDataSize, kRead | kWrite);
    m.s[kSp] = Machine::kStackTop - 256;
    m.grow_stack(m.s[kSp]);
  }

  // The text ends at its end or at `hostcall 0`. Gives what stopped it, or nothing.
  std::string execute(const std::string& text, const Observers& observers = {}) {
    as::Object object;
    const std::vector<std::string> errors = as::assemble({{"test", text + "\nhostcall 0"}}, object);
    if (!errors.empty()) return errors.front();
    const std::string& code = object.section(".text").bytes;
    std::copy(code.begin(), code.end(), m.memory.map(kCode, code.size(), kRead | kExecute));
    m.routines.clear();
    for (const as::Symbol& symbol : object.symbols) m.routines[kCode + symbol.value] = symbol.name;
    m.pc = kCode;
    try {
      return run(m, observers) == 0 ? "" : "failed";
    } catch (const Fault& fault) {
      return fault.what();
    }
  }

  Machine m;
};

}  // namespace qx
