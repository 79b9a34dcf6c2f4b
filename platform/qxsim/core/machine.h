// The state of the simulated machine, as the instructions, the loader and the host-served library see it.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/memory.h"
#include "registers.h"

namespace qx {

class Threads;

// Thrown to end the program with a status.
struct Exit {
  int status;
  int signal = 0;  // whose default action ended the program, or 0
};

using Vector = std::array<uint64_t, kMaxLength>;

struct Mask {
  std::array<uint64_t, kMaskWords> words;

  bool operator[](unsigned lane) const { return words[lane / 64] >> lane % 64 & 1; }
};

// Bit i stands for register i of its bank.
struct RegisterSet {
  uint64_t scalar = 0;
  uint64_t vector = 0;
  uint16_t mask = 0;
  bool length = false;
};

// What a routine must keep, and what the calling convention lets it destroy.
constexpr uint64_t kPreservedScalars =
    1ull << kSl | 1ull << kFp | 1ull << kSp | 1ull << kTp | 1ull << kGot | 1ull << kPlt | 0xffffull << kFirstSaved;
constexpr RegisterSet kDestroyedByCall = {~kPreservedScalars, ~0ull, 0xfffe, true};

// A NaN as F32, F64 and F128, far from zero in both halves, and no address.
constexpr uint64_t kPoison = 0x7fffdeaddeadbeef;

// Under --strict each register, and each lane of a vector register, is poisoned with a pattern of its own, so that
// code which takes one poisoned register, slot or lane for another, or half of one, gets another value. The tag
// names the bank, the register and the lane, and stands in the low 16 bits of both halves; no pattern is a word of
// kFreshPattern.
constexpr uint64_t poison_pattern(uint64_t tag) { return 0x7fff0000dead0000 | tag << 32 | tag; }
constexpr uint64_t kScalarPoisonTag = 0xde00;
constexpr uint64_t kVectorPoisonTag = 0x40;  // and the lane above it
constexpr uint64_t kMaskPoisonTag = 0xde80;
constexpr unsigned kPoisonLaneShift = 8;

// What fresh memory holds under --strict, a word at a time. Not a NaN, which every comparison and fmax and fmin pass
// over, but values far from zero in every width and half, of both signs: the word at a multiple of 16 is positive as
// F64, F128 and 64 bits, and the next negative, with another magnitude; and each word has a positive half and a
// negative one, as F32 or 32 bits. So a loop that reads what nothing wrote finds it largest or smallest, and a sum does
// not cancel it. Nor is either word an address.
constexpr std::array<uint64_t, 2> kFreshPattern = {0x7f7fdeaddeadbeef, 0xff6fdead5eadbeef};

// Fills the range with kFreshPattern, whose bytes follow the addresses' place in their word.
void fill_fresh(uint8_t* host, uint64_t address, uint64_t size);

class Machine {
 public:
  // The stack takes the top of the address space; everything else must lie below kStackBottom.
  static constexpr uint64_t kStackTop = Memory::kSize - (1 << 20);
  static constexpr uint64_t kStackBottom = kStackTop - (uint64_t{5} << 30);

  // Every register starts poisoned, with a length of 256 unless `strict`. The stack is mapped, with readable slack
  // above kStackTop; under `strict` only what lies above %sl is, and holds kFreshPattern.
  explicit Machine(bool strict = false);

  // The checks and choices of --strict, in docs/qx-machine.md.
  const bool strict;
  // Set in a simulator that a program's fork started, or that such a copy executed: the parent's wait expects a
  // program that a signal ends to end by that signal, rather than with a shell's status.
  bool is_child = false;
  int ending_signal = 0;  // of the Exit that ended the run
  // What the program's heap may span, --max-heap's: past it malloc gives null, not the host's memory running out.
  static constexpr uint64_t kDefaultHeapLimit = uint64_t{4} << 30;
  uint64_t heap_limit = kDefaultHeapLimit;

  Memory memory;
  uint64_t pc = 0;  // of the instruction being executed
  std::array<uint64_t, kScalarRegisters> s;
  std::array<Mask, kMaskRegisters> vm;

  const Vector& v(unsigned number) const { return vectors_[number]; }
  Vector& v_for_writing(unsigned number) {
    written_vectors_ |= uint64_t{1} << number;
    return vectors_[number];
  }

  // Both fault: on a poisoned length, on one above 256.
  unsigned length() const {
    if (!has_length()) throw Fault("the vector length is used before it is set or after a call has destroyed it");
    return length_;
  }
  void set_length(uint64_t length);
  bool has_length() const { return length_ <= kMaxLength; }

  // Cheap enough for every library call. %vm0 is never touched. A stub that goes on to return needs its %lr.
  void poison(const RegisterSet& registers);

  // Lowers %sl to `lowest` or below, as the monitor does for `monc`. Faults when the stack is used up.
  void grow_stack(uint64_t lowest);
  // The bottom of the running thread's stack, which does not grow; 0 for the first thread's, which does.
  uint64_t stack_floor = 0;

  // The program's threads, of which the one running has the registers above.
  std::shared_ptr<Threads> threads;
  uint64_t stack_growths() const { return stack_growths_; }

  // Serves `hostcall N`. Execution goes on with the next instruction, unless it throws Exit or Fault.
  std::function<void(Machine&, uint32_t number)> host_call;

  // Set from outside the run, as by a signal of the host's: before its next instruction the run asks `interrupt`
  // where to go, and calls that routine as though the instruction were a call of it.
  volatile std::sig_atomic_t interrupt_requested = 0;
  struct Diversion {
    uint64_t target, return_address;
  };
  std::function<std::optional<Diversion>(Machine&, uint64_t next_pc)> interrupt;
  // Set by a service that resumes an interrupted program: where execution goes on after its `hostcall`.
  std::optional<uint64_t> resume_at;

  // Every register, for an interruption to give back.
  struct Context {
    std::array<uint64_t, kScalarRegisters> s;
    std::array<Mask, kMaskRegisters> vm;
    std::array<Vector, kVectorRegisters> vectors;
    uint64_t length, written_vectors;
  };
  Context context() const { return {s, vm, vectors_, length_, written_vectors_}; }
  void restore(const Context& saved) {
    s = saved.s;
    vm = saved.vm;
    vectors_ = saved.vectors;
    length_ = saved.length;
    written_vectors_ = saved.written_vectors;
  }

  // Address -> name, for messages and traces. The check of %sp needs it too, to know `__grow_stack`.
  std::map<uint64_t, std::string> routines;
  // Those of `routines` that the symbol table calls functions.
  std::set<uint64_t> functions;
  // What the routines at these addresses may destroy, where it is less than kDestroyedByCall.
  std::map<uint64_t, RegisterSet> destroyed_by;

  // The library routine served last: the address of its `hostcall` and what the routine may destroy. Without symbols
  // it is all that tells a stub of the library, a `hostcall` and the return after it, from a routine of the program.
  struct Service {
    uint64_t at = 0;
    RegisterSet destroyed;
  };
  Service last_service;

  // The routine that holds the address: its entry, or 0 if none is known.
  uint64_t routine_of(uint64_t address) const;

  // " (t.c:12)" for an address with a line, or "". Set by the loader when the program has a line table.
  std::function<std::string(uint64_t address)> source_line;

  // "main+0x18", or "?" below the first routine and outside the code.
  std::string describe(uint64_t address) const;

 private:
  uint64_t length_ = kMaxLength;
  uint64_t stack_growths_ = 0;
  uint64_t written_vectors_ = ~0ull;  // since they were last poisoned
  std::array<Vector, kVectorRegisters> vectors_;
};

}  // namespace qx
