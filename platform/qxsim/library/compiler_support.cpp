// What compiled code calls for the stack, thread-local data, bit operations and profiling.

#include <csignal>

#include "core/messages.h"
#include "library/library.h"

namespace qx {
namespace {

void grow_stack(Process& process, uint64_t bytes) {
  Machine& machine = process.machine;
  Address lowered = machine.s[kSp] - align_up(bytes, kStackAlignment);
  if (lowered > Machine::kStackTop) throw Fault("the stack cannot grow by " + hex(bytes) + " bytes");
  if (lowered < machine.s[kSl]) machine.grow_stack(lowered);
  machine.s[kSp] = lowered;
}

int forward_arguments(Process& process, uint64_t from_slot, uint64_t to_slot, uint64_t bytes) {
  Address from = process.machine.s[kFp] + kArgumentArea + kSlot * from_slot;
  process.write(process.machine.s[kSp] + kArgumentArea + kSlot * to_slot, {process.readable(from, bytes), bytes});
  return 0;
}

// Ends the program as the host's trap instructions do: at once, with the status of the signal they raise. The
// message names the place of the trap, where the host's shell can only name the signal. That is the call, since the
// return address of a call that never returns may lie past the end of its routine.
[[noreturn]] void trap(Process& process, const char* kind, int signal) {
  fflush(stdout);
  const Address call = process.machine.s[kLr] - kInstructionSize;
  fprintf(messages(), "qxsim: %s (pc %s, in %s)\n", kind, hex(call).c_str(), process.machine.describe(call).c_str());
  throw Exit{kSignalledStatus + signal, signal};
}

struct ThreadVariable {
  uint64_t module;
  uint64_t offset;
};

// Each frame begins with the caller's frame pointer and the return address.
void print_traceback(Process& process) {
  Pair<Address> link{process.machine.s[kFp], process.machine.s[kLr]};
  for (Address below = 0; link.first > below; link = process.memory.load<Pair<Address>>(below = link.first))
    fprintf(stderr, "%s %s\n", hex(link.second).c_str(), process.machine.describe(link.second).c_str());
}

template <class T>
T reverse_bits(T value) {
  uint64_t reversed = 0;
  for (size_t i = 0; i < 8 * sizeof(T); ++i, value >>= 1) reversed = reversed << 1 | (value & 1);
  return reversed;
}

// By the count modulo the width, as the builtins count.
template <class T>
T rotate_left(T value, T count) {
  constexpr unsigned kBits = 8 * sizeof(T);
  const unsigned by = count % kBits;
  return by ? T(value << by | value >> (kBits - by)) : value;
}

template <class T>
T rotate_right(T value, T count) {
  constexpr unsigned kBits = 8 * sizeof(T);
  return rotate_left<T>(value, T(kBits - count % kBits));
}

template <class T>
int leading_zeros(T value) {
  return (value ? __builtin_clzl(value) : 64) - (64 - 8 * sizeof(T));
}

// The C spellings put the length of the type after the name, and the library's own put it before.
template <class T>
void add_bit_counts(Library& library, const std::string& length) {
  using Signed = std::make_signed_t<T>;
  for (const char* prefix : {"", "__fast_"}) {
    library.add(prefix + length + "popcnt", [](T x) { return __builtin_popcountl(x); });
    library.add(prefix + length + "poppar", [](T x) { return __builtin_parityl(x); });
  }
  library.add_alias("parity" + length, length + "poppar");
  library.add("ffs" + length, [](T x) { return __builtin_ffsl(x); });
  library.add("__fast_clrsb" + length, [](Signed x) { return leading_zeros<T>(x < 0 ? ~x : x) - 1; });
}

// A reversal gives its bits as a signed value of the width, extended by its sign, which is what its callers read; a
// rotation gives them as an unsigned one.
template <class T>
void add_bit_orders(Library& library) {
  const std::string width = std::to_string(8 * sizeof(T));
  library.add("bitreverse" + width, reverse_bits<std::make_signed_t<T>>);
  library.add("rotateleft" + width, rotate_left<T>);
  library.add("rotateright" + width, rotate_right<T>);
}

void add_bit_operations(Library& library) {
  add_bit_counts<uint32_t>(library, "");
  add_bit_counts<uint64_t>(library, "l");
  add_bit_counts<uint64_t>(library, "ll");
  library.add("clzs", leading_zeros<uint16_t>);
  library.add("ctzs", [](uint16_t x) { return leading_zeros(reverse_bits(x)); });
  add_bit_orders<uint8_t>(library);
  add_bit_orders<uint16_t>(library);
  add_bit_orders<uint32_t>(library);
  add_bit_orders<uint64_t>(library);
}

}  // namespace

void add_compiler_support(Library& library) {
  library.begin_group("qxc", {registers(0, 0) | kAlwaysDestroyed});
  library.add("__grow_stack", grow_stack);
  library.begin_group("qxc", {registers(0, 2) | kAlwaysDestroyed});
  library.add("__va_arg_pack", forward_arguments);

  library.begin_group("qxc");
  library.add("__tls_get_addr",
              [](Process& p, const ThreadVariable* variable) { return p.thread->thread_data + variable->offset; });
  library.add("thread_pointer", [](Process& p) { return p.thread->self; });
  library.add("flt_rounds", [] { return 1; });  // to nearest
  library.add("__trap", [](Process& p) { trap(p, "trap", SIGILL); });
  library.add("debugtrap", [](Process& p) { trap(p, "debugging trap", SIGTRAP); });
  library.add("__print_traceback", print_traceback);
  // The vectoriser's check that a loop runs no longer than its code and work area were made for.
  library.add("ex_smsg", [](int64_t length) {
    fprintf(stderr, "a vectorised loop runs %lld times, more than it was compiled for\n", (long long)length);
    throw Exit{kAbortStatus, SIGABRT};
  });
  add_bit_operations(library);

  // Nothing to do here; a program that wants its calls traced defines the hooks itself.
  for (const char* name : {"assume", "__clear_cache", "mcount", "__cyg_profile_func_enter", "__cyg_profile_func_exit",
                           "__trace_func_enter", "__trace_func_exit"})
    library.add(name, [] {});
  library.begin_group("qxcprobe");
  for (const char* name : {"__cprobe_func_enter", "__cprobe_func_exit"}) library.add(name, [] {});
}

}  // namespace qx
