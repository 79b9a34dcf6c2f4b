// Remembers the preserved registers at each call and checks them at the return.
#pragma once

#include <algorithm>
#include <vector>

#include "core/machine.h"

namespace qx {

// Under --strict a return also poisons what the callee may destroy, apart from the registers that hold results.
class CallStack {
 public:
  explicit CallStack(Machine& machine);

  void call(uint64_t target, uint64_t return_address);

  // A jump through a register: a return if it goes where the last call came from.
  void jump(uint64_t target);

  // A branch to a label, which under --strict may be a return too.
  void branch(uint64_t target);

  // Under --strict %sp has been written: what lies between its lowest value and %sp after a return is the callee's,
  // and the return fills it with the fresh pattern.
  // Where the calls that have not returned return to, innermost first.
  std::vector<uint64_t> return_addresses() const {
    std::vector<uint64_t> addresses;
    for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) addresses.push_back(call->return_address);
    return addresses;
  }

  void follow_stack() { lowest_stack_ = std::min(lowest_stack_, machine_->s[kSp]); }

 private:
  struct Call {
    uint64_t target;
    uint64_t return_address;
    uint64_t stack_growths;
    std::array<uint64_t, kFirstSaved + 16 - kSl> registers;  // from %sl on

    uint64_t saved(unsigned number) const { return registers[number - kSl]; }
  };

  RegisterSet destroyed_by(const Call& call) const;
  void check(const Call& call) const;
  void leave();
  void forget_frames();

  Machine* machine_;
  std::vector<Call> calls_;
  uint64_t grow_stack_ = 0;  // the routine's address
  uint64_t lowest_stack_ = ~0ull;
};

}  // namespace qx
