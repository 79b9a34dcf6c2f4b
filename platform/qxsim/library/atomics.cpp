// The atomic routines. Threads take turns between instructions, never within a routine of the library, so each is
// indivisible as it stands, and the orderings are not read.

#include "library/library.h"

namespace qx {
namespace {

// Each set goes to begin_group ahead of the routines it describes, so a routine moved between the
// groups below also changes its register set.
constexpr RegisterSet kFence{registers(0, 0) | kAlwaysDestroyed};
constexpr RegisterSet kRelease{registers(0, 1) | kAlwaysDestroyed};
constexpr RegisterSet kUpdate{registers(0, 2) | registers(7, 7) | kAlwaysDestroyed};
constexpr RegisterSet kSwap{registers(0, 4) | registers(7, 7) | kAlwaysDestroyed};
constexpr RegisterSet kGeneral{registers(0, 7) | kAlwaysDestroyed};

// The operators work on unsigned 64-bit values whatever the width of the object, so sums wrap
// instead of overflowing a signed type. The narrowing back to T keeps the low bits: for int8_t,
// 127 + 1 gives 128, which is stored as -128.
constexpr uint64_t add(uint64_t a, uint64_t b) { return a + b; }
constexpr uint64_t subtract(uint64_t a, uint64_t b) { return a - b; }
constexpr uint64_t bit_and(uint64_t a, uint64_t b) { return a & b; }
constexpr uint64_t bit_or(uint64_t a, uint64_t b) { return a | b; }
constexpr uint64_t bit_xor(uint64_t a, uint64_t b) { return a ^ b; }
constexpr uint64_t bit_nand(uint64_t a, uint64_t b) { return ~(a & b); }
// Ignoring the old value turns fetch_and_update into an exchange.
constexpr uint64_t replace(uint64_t, uint64_t b) { return b; }

using Operation = uint64_t(uint64_t, uint64_t);

// Combine is a template argument, not a parameter, so each instance is a plain function whose
// signature holds just what the program passes. Returns the value from before the update.
template <class T, Operation* Combine>
T fetch_and_update(Process& process, Address object, T operand) {
  T old = process.memory.load<T>(object);
  process.memory.store<T>(object, Combine(old, operand));
  return old;
}

template <class T, Operation* Combine>
void add_update(Library& library, const std::string& operation, const std::string& size) {
  library.add("__atomic_fetch_" + operation + size, fetch_and_update<T, Combine>);
  // The new value is worked out again from the old one, not read back. For nand on int8_t with 6
  // in memory and operand 3, both forms store ~(6 & 3) = -3; the first returns 6 and this one -3.
  // The declared return type T matters, since Combine gives a uint64_t.
  library.add("__atomic_" + operation + "_fetch" + size, [](Process& p, Address object, T operand) -> T {
    return Combine(fetch_and_update<T, Combine>(p, object, operand), operand);
  });
}

// Returns what was found, whether or not it stored. The result equals `expected` exactly when the
// swap took place, and the callers rely on that to tell success.
template <class T>
T compare_and_swap(Process& process, Address object, T expected, T desired) {
  T old = process.memory.load<T>(object);
  if (old == expected) process.memory.store(object, desired);
  return old;
}

template <class T>
void add_sized(Library& library) {
  const std::string size = "_" + std::to_string(sizeof(T));
  library.begin_group("qxc", kUpdate);
  library.add("__atomic_load" + size, [](Process& p, Address object) { return p.memory.load<T>(object); });
  library.add("__atomic_store" + size, [](Process& p, Address object, T value) { p.memory.store(object, value); });
  library.add("__atomic_exchange" + size, fetch_and_update<T, replace>);
  library.add("__sync_lock_test_and_set" + size, fetch_and_update<T, replace>);
  add_update<T, add>(library, "add", size);
  add_update<T, subtract>(library, "sub", size);
  add_update<T, bit_and>(library, "and", size);
  add_update<T, bit_or>(library, "or", size);
  add_update<T, bit_xor>(library, "xor", size);
  add_update<T, bit_nand>(library, "nand", size);

  library.begin_group("qxc", kGeneral);
  // Here the expected value is passed by address. With 5 in the object, 3 expected and 9 desired,
  // the object stays 5, the expectation becomes 5 and the result is false, so a retry starts from
  // the current value.
  library.add("__atomic_compare_exchange" + size, [](Process& p, Address object, Address expectation, T desired) {
    T expected = p.memory.load<T>(expectation);
    T old = compare_and_swap(p, object, expected, desired);
    if (old != expected) p.memory.store(expectation, old);
    return old == expected;
  });

  library.begin_group("qxc", kSwap);
  library.add("__sync_val_compare_and_swap" + size, compare_and_swap<T>);
  library.add("__sync_bool_compare_and_swap" + size, [](Process& p, Address object, T expected, T desired) {
    return compare_and_swap(p, object, expected, desired) == expected;
  });

  library.begin_group("qxc", kRelease);
  // The explicit T sets the width of the store. Deduced from the literal 0 it would be int, which
  // would overwrite the neighbours of a one-byte lock.
  library.add("__sync_lock_release" + size, [](Process& p, Address object) { p.memory.store<T>(object, 0); });
}

// The string owns a copy, so it keeps the old contents after the object is written. The explicit
// size keeps zero bytes.
std::string bytes(Process& process, Address object, size_t size) { return {process.readable(object, size), size}; }

void add_unsized(Library& library) {
  library.begin_group("qxc", kGeneral);
  library.add("__atomic_load",
              [](Process& p, size_t size, Address object, Address result) { p.write(result, bytes(p, object, size)); });
  library.add("__atomic_store",
              [](Process& p, size_t size, Address object, Address value) { p.write(object, bytes(p, value, size)); });
  library.add("__atomic_exchange", [](Process& p, size_t size, Address object, Address value, Address result) {
    std::string old = bytes(p, object, size);
    // The new value is read before the result is written, so `value` and `result` may be the same
    // address.
    p.write(object, bytes(p, value, size));
    p.write(result, old);
  });
  library.add("__atomic_compare_exchange",
              [](Process& p, size_t size, Address object, Address expected, Address desired) {
                std::string old = bytes(p, object, size);
                // Compares representations, not values: padding counts, and 0.0 does not match
                // -0.0.
                bool matches = old == bytes(p, expected, size);
                // One write either way: the desired bytes into the object, or the bytes found into
                // the expectation.
                p.write(matches ? object : expected, matches ? bytes(p, desired, size) : old);
                return matches;
              });

  library.begin_group("qxc");
  for (std::string name : {"__atomic_load", "__atomic_exchange", "__atomic_compare_exchange"})
    library.add_alias(name + "_16", name);
  library.add("__atomic_store_16",
              [](Process& p, Address object, Address value) { p.write(object, bytes(p, value, 16)); });
  // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 6 & 5 is 4. Zero passes the
  // test too.
  library.add("__atomic_is_lock_free", [](size_t size) { return size <= kSlot && !(size & (size - 1)); });
}

}  // namespace

void add_atomics(Library& library) {
  add_sized<int8_t>(library);
  add_sized<int16_t>(library);
  add_sized<int32_t>(library);
  add_sized<int64_t>(library);
  add_unsized(library);

  library.begin_group("qxc", kUpdate);
  // Works on a single byte, and any nonzero old value counts as set.
  library.add("__atomic_test_and_set",
              [](Process& p, Address flag) { return fetch_and_update<int8_t, replace>(p, flag, 1) != 0; });
  // The target is registered by add_sized<int8_t>, and its one-byte store of zero undoes the 1
  // stored above. The suffix must stay in step with the one built there.
  library.add_alias("__atomic_clear", "__sync_lock_release_1");
  library.begin_group("qxc", kFence);
  // Empty bodies suffice because threads switch only between instructions, which leaves nothing to
  // order.
  for (const char* name : {"__atomic_thread_fence", "__atomic_signal_fence"}) library.add(name, [] {});
}

}  // namespace qx
