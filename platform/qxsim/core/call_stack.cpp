#include "core/call_stack.h"

#include <algorithm>

#include "isa.h"

namespace qx {
namespace {

constexpr size_t kMaxDepth = 500000;

// The lowest bytes of a caller's frame, where the routines that it calls save their registers.
constexpr uint64_t kRegisterSaveArea = 176;

// Results come back from %s0 and %v0 upward, in as many registers as the library's routines use.
constexpr unsigned kResultScalars = 4;
constexpr unsigned kResultVectors = 2;
constexpr RegisterSet kResults = {(uint64_t{1} << kResultScalars) - 1, (uint64_t{1} << kResultVectors) - 1};

}  // namespace

CallStack::CallStack(Machine& machine) : machine_(&machine) {
  for (const auto& [address, name] : machine.routines)
    if (name == "__grow_stack") grow_stack_ = address;
}

void CallStack::call(uint64_t target, uint64_t return_address) {
  if (calls_.size() == kMaxDepth) throw Fault("stack overflow: " + std::to_string(kMaxDepth) + " calls deep");
  Call& call = calls_.emplace_back();
  call.target = target;
  call.return_address = return_address;
  call.stack_growths = machine_->stack_growths();
  std::copy_n(&machine_->s[kSl], call.registers.size(), call.registers.begin());
}

void CallStack::jump(uint64_t target) {
  if (!calls_.empty() && calls_.back().return_address == target) return leave();
  // A long jump has put %sp back, and the calls made from there or deeper will never return. A jump within the
  // routine called last is no long jump, even when that routine has no frame.
  const uint64_t routine = machine_->routine_of(target);
  while (!calls_.empty() && calls_.back().saved(kSp) <= machine_->s[kSp] &&
         (routine == 0 || machine_->routine_of(calls_.back().target) != routine))
    calls_.pop_back();
}

void CallStack::branch(uint64_t target) {
  if (calls_.empty() || calls_.back().return_address != target) return;
  // A routine that calls itself last may branch to its own end from a later, deeper run: within the routine called
  // last a branch is no return, even where it goes to the place that the call came from.
  const uint64_t routine = machine_->routine_of(target);
  if (routine != 0 && machine_->routine_of(calls_.back().target) == routine) return;
  leave();
}

void CallStack::leave() {
  const Call& call = calls_.back();
  check(call);
  if (machine_->strict) {
    RegisterSet destroyed = destroyed_by(call);
    destroyed.scalar &= ~kResults.scalar;
    destroyed.vector &= ~kResults.vector;
    machine_->poison(destroyed);
    forget_frames();
  }
  calls_.pop_back();
}

// Below %sp nothing is the caller's, nor is the area at %sp where the callee saves registers. Above %sl the stack is
// mapped under --strict, and %sp may lie below %sl only until the monitor has grown the stack. A %sp that has left
// the stack for memory of the program's own is not followed.
void CallStack::forget_frames() {
  const uint64_t top = machine_->s[kSp], bottom = std::max(lowest_stack_, machine_->s[kSl]);
  if (bottom < top && top <= Machine::kStackTop)
    fill_fresh(machine_->memory.at(bottom, top - bottom, kWrite), bottom, top - bottom);
  if (machine_->s[kSl] <= top && top + kRegisterSaveArea <= Machine::kStackTop)
    fill_fresh(machine_->memory.at(top, kRegisterSaveArea, kWrite), top, kRegisterSaveArea);
  lowest_stack_ = top;
}

// A stub of the library is known by its symbol, or in a program without symbols by its shape: the return right after
// the `hostcall` at its entry.
RegisterSet CallStack::destroyed_by(const Call& call) const {
  auto row = machine_->destroyed_by.find(call.target);
  if (row != machine_->destroyed_by.end()) return row->second;
  const Machine::Service& served = machine_->last_service;
  if (served.at == call.target && machine_->pc == call.target + kInstructionSize) return served.destroyed;
  return kDestroyedByCall;
}

void CallStack::check(const Call& call) const {
  for (unsigned number = kSl; number < kSl + call.registers.size(); ++number) {
    const uint64_t before = call.saved(number), now = machine_->s[number];
    if (!(kPreservedScalars >> number & 1) || now == before) continue;
    if (number == kSl && machine_->stack_growths() != call.stack_growths) continue;
    // In a program without symbols any routine might be that one.
    if (number == kSp && (call.target == grow_stack_ || machine_->routines.empty())) continue;
    throw Fault(machine_->describe(call.target) + " did not preserve " + to_text(Operand{kScalar, number}) +
                ": it was " + hex(before) + " and is " + hex(now));
  }
}

}  // namespace qx
