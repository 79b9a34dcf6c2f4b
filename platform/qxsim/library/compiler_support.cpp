// What compiled code calls for the stack, thread-local data, bit operations and profiling.

#include <csignal>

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

// As a shell reports a program that a signal ended.
constexpr int kSignalledStatus = 128;

// Ends the program as the host's trap instructions do: at once, with the status of the signal they raise. The
// message names the place of the trap, where the host's shell can only name the signal. That is the call, since the
// return address of a call that never returns may lie past the end of its routine.
[[noreturn]] void trap(Process& process, const char* kind, int signal) {
  fflush(stdout);
  const Address call = process.machine.s[kLr] - kInstructionSize;
  fprintf(stderr, "qxsim: %s (pc %s, in %s)\n", kind, hex(call).c_str(), process.machine.describe(call).c_str());
  throw Exit{kSignalledStatus + signal};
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

// The count is taken modulo the width, as clang's __builtin_rotateleft and __builtin_rotateright take it.
template <class T>
T rotate_left(T value, T count) {
  constexpr unsigned kBits = 8 * sizeof(T);
  count %= kBits;
  return count ? T(value << count | value >> (kBits - count)) : value;
}

template <class T>
T rotate_right(T value, T count) {
  return rotate_left<T>(value, T(8 * sizeof(T) - count % (8 * sizeof(T))));
}

// __builtin_addc and __builtin_subc, of a carry or borrow in: the carry or borrow out of either step.
template <class T>
T add_with_carry(T x, T y, T carry_in, T* carry_out) {
  const T sum = x + y, total = sum + carry_in;
  *carry_out = (sum < x) | (total < sum);
  return total;
}

template <class T>
T subtract_with_borrow(T x, T y, T borrow_in, T* borrow_out) {
  const T difference = x - y, total = difference - borrow_in;
  *borrow_out = (x < y) | (difference < borrow_in);
  return total;
}

template <class T>
void add_width_operations(Library& library, const std::string& bits, const std::string& suffix) {
  library.add("rotateleft" + bits, rotate_left<T>);
  library.add("rotateright" + bits, rotate_right<T>);
  library.add("addc" + suffix, add_with_carry<T>);
  library.add("subc" + suffix, subtract_with_borrow<T>);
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

void add_bit_operations(Library& library) {
  add_bit_counts<uint32_t>(library, "");
  add_bit_counts<uint64_t>(library, "l");
  add_bit_counts<uint64_t>(library, "ll");
  library.add("clzs", leading_zeros<uint16_t>);
  library.add("ctzs", [](uint16_t x) { return leading_zeros(reverse_bits(x)); });
  library.add("bitreverse8", reverse_bits<int8_t>);
  library.add("bitreverse16", reverse_bits<int16_t>);
  library.add("bitreverse32", reverse_bits<int32_t>);
  library.add("bitreverse64", reverse_bits<int64_t>);
  add_width_operations<uint8_t>(library, "8", "b");
  add_width_operations<uint16_t>(library, "16", "s");
  add_width_operations<uint32_t>(library, "32", "");
  add_width_operations<uint64_t>(library, "64", "l");
  library.add_alias("addcll", "addcl");
  library.add_alias("subcll", "subcl");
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
    throw Exit{kAbortStatus};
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
