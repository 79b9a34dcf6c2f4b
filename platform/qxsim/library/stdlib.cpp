// <stdlib.h>, and the services behind the routines of libc.s that call back into the program.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "library/format.h"
#include "library/library.h"

namespace qx {
namespace {

// Runs one of the host's strto functions on the program's text. The host leaves a host pointer in
// stop, which address_of turns back into the program's address before it is stored; an end of 0
// skips the store. For "12x" in base 10 the value is 12 and end receives the address of the x.
// Base is empty for the floating conversions and int for the integer ones.
template <class Number, class... Base>
Number parse(Process& process, Number (*convert)(const char*, char**, Base...), const char* text, Address end,
             Base... base) {
  char* stop = const_cast<char*>(text);
  Number value = convert(text, &stop, base...);
  if (end) process.memory.store(end, process.memory.address_of(stop));
  return value;
}

// Functions that only take text and return a number are registered as the host has them. Those
// that also report where they stopped go through parse, since that result is an address.
void add_conversions(Library& library) {
  library.add("atoi", atoi);
  library.add("atol", atol);
  library.add("atoll", atoll);
  library.add("atof", atof);
  library.add("strtof", [](Process& p, const char* text, Address end) { return parse(p, strtof, text, end); });
  library.add("strtod", [](Process& p, const char* text, Address end) { return parse(p, strtod, text, end); });
  // strtof128 keeps the full precision of a 128-bit long double, whatever the host's own long
  // double is.
  library.add("strtold", [](Process& p, const char* text, Address end) { return parse(p, strtof128, text, end); });
  for (const char* name : {"strtol", "strtoll", "strtoimax"})
    library.add(name,
                [](Process& p, const char* text, Address end, int base) { return parse(p, strtol, text, end, base); });
  for (const char* name : {"strtoul", "strtoull", "strtoumax"})
    library.add(name,
                [](Process& p, const char* text, Address end, int base) { return parse(p, strtoul, text, end, base); });
  // Numbers are written alike in every locale of this library.
  for (const char* name : {"strtof", "strtod", "strtold", "strtoll", "strtoull"})
    library.add_alias(name + std::string("_l"), name);
}

// A record is returned through a hidden first argument.
template <class T>
Pair<T>* divide(Pair<T>* result, T dividend, T divisor) {
  // A zero divisor becomes a Fault instead of a trap in the host. The division itself is done in
  // 128 bits because the lowest long divided by -1 is 2^63, which a long cannot hold; the casts
  // then give the lowest long again and a remainder of 0.
  if (divisor == 0) throw Fault("division by zero");
  *result = {T(__int128{dividend} / divisor), T(__int128{dividend} % divisor)};
  return result;
}

// Negates in unsigned arithmetic, where the lowest value cannot overflow. For the int -2^31, 0 -
// uint64_t(value) is 2^31, and the cast back to int gives -2^31 again.
template <class T>
T magnitude(T value) {
  return value < 0 ? T(0 - uint64_t(value)) : value;
}

// The 48-bit state of the rand48 family is three unsigned shorts; lcong48 also takes the multiplier and the addend.
constexpr size_t kRandomState = 3;
// Three shorts of state, three of multiplier and one of addend.
constexpr size_t kRandomParameters = 7;
// What the host's random starts with: a block of this size that initstate would take.
constexpr size_t kFirstRandomStateSize = 128;

// Gives the host a pointer to the program's own three shorts, so that erand48, nrand48 and jrand48
// advance the state in place.
unsigned short* random_state(Process& process, Address state) {
  return reinterpret_cast<unsigned short*>(process.writable(state, kRandomState * sizeof(unsigned short)));
}

// The program's name of a state of the host's random, made for the host's first state when the program first sees it.
Address random_state_name(Process& process, const char* state) {
  if (!state) return 0;
  // A state not seen before gets an entry of 0 here, and the reference lets the new block be
  // remembered, so later calls return the same name. If the allocation fails the entry stays 0 and
  // the next call tries again.
  Address& name = process.random_state_names[state];
  if (!name) name = process.heap.allocate(kFirstRandomStateSize);
  return name;
}

void add_arithmetic(Library& library) {
  library.add("abs", magnitude<int>);
  for (const char* name : {"labs", "llabs", "imaxabs"}) library.add(name, magnitude<long>);
  library.add("div", divide<int>);
  for (const char* name : {"ldiv", "lldiv", "imaxdiv"}) library.add(name, divide<long>);
  library.add("rand", rand);
  library.add("srand", srand);
  library.add("random", random);
  library.add("srandom", srandom);
  // The host's generator works in a vector held by the process; the program's block serves as its
  // name. After initstate(1, B, 128) as the first call, the result is a new name N for the host's
  // first state, and setstate(N) then returns B.
  library.add("initstate", [](Process& p, unsigned seed, Address block, size_t size) {
    std::vector<char>& state = p.random_states[block];
    state.assign(size, 0);
    const char* old = initstate(seed, state.data(), size);
    if (old) p.random_state_names.insert_or_assign(state.data(), block);
    return random_state_name(p, old);
  });
  // Searches the names backwards, from the program's block to the host's state. A block that
  // neither initstate nor random_state_name has recorded gives EINVAL and a null result, and the
  // generator stays as it was.
  library.add("setstate", [](Process& p, Address block) {
    const char* state = nullptr;
    for (const auto& [host, name] : p.random_state_names)
      if (name == block) state = host;
    if (!state) {
      errno = EINVAL;
      return Address{0};
    }
    return random_state_name(p, setstate(const_cast<char*>(state)));
  });
  library.add("drand48", drand48);
  library.add("lrand48", lrand48);
  library.add("srand48", srand48);
  library.add("mrand48", mrand48);
  library.add("erand48", [](Process& p, Address state) { return erand48(random_state(p, state)); });
  library.add("nrand48", [](Process& p, Address state) { return nrand48(random_state(p, state)); });
  library.add("jrand48", [](Process& p, Address state) { return jrand48(random_state(p, state)); });
  library.add("lcong48", [](Process& p, Address parameters) {
    lcong48(reinterpret_cast<unsigned short*>(p.writable(parameters, kRandomParameters * sizeof(unsigned short))));
  });
  // The old state goes into a block of the program's that each call reuses, as the host's does with its own.
  library.add("seed48", [](Process& p, Address state) {
    // The new seed is in force from here, even if the allocation below fails and the result is
    // null. What old points to is the host library's storage, hence the copy into memory that the
    // program can address.
    const unsigned short* old = seed48(random_state(p, state));
    if (!p.random_seed) p.random_seed = p.heap.allocate(kRandomState * sizeof(unsigned short));
    if (p.random_seed)
      p.write(p.random_seed, {reinterpret_cast<const char*>(old), kRandomState * sizeof(unsigned short)});
    return p.random_seed;
  });
}

void add_heap(Library& library) {
  library.add("malloc", [](Process& p, size_t size) { return p.heap.allocate(size); });
  // An overflowing product is replaced by SIZE_MAX, a request too large to meet. Otherwise 2^32
  // elements of 2^32 bytes would wrap to a request for 0 bytes.
  library.add("calloc", [](Process& p, size_t count, size_t size) {
    return p.heap.allocate_zeros(__builtin_mul_overflow(count, size, &size) ? SIZE_MAX : size);
  });
  library.add("realloc", [](Process& p, Address block, size_t size) { return p.heap.reallocate(block, size); });
  library.add("reallocarray", [](Process& p, Address block, size_t count, size_t size) {
    // Returns before the heap is touched, so the old block stays valid when the product overflows.
    if (__builtin_mul_overflow(count, size, &size)) {
      errno = ENOMEM;
      return Address{0};
    }
    return p.heap.reallocate(block, size);
  });
  library.add("free", [](Process& p, Address block) { p.heap.release(block); });
  for (const char* name : {"memalign", "aligned_alloc"})
    library.add(name, [](Process& p, size_t alignment, size_t size) { return p.heap.allocate(size, alignment); });
  // The error is the return value, not errno: what the allocation left in errno is returned and
  // errno is cleared. This relies on errno being 0 beforehand, or a success would return a stale
  // error. *result is written only when there is a block.
  library.add("posix_memalign", [](Process& p, Address* result, size_t alignment, size_t size) {
    if (alignment < sizeof(Address)) return EINVAL;
    if (Address block = p.heap.allocate(size, alignment)) *result = block;
    return std::exchange(errno, 0);
  });
}

// Appends, while take_last takes from the back, so handlers come out in the reverse of the order
// in which they were registered.
int on_exit_call(std::vector<ExitHandler>& handlers, Address routine, Address argument) {
  handlers.push_back({routine, argument});
  return 0;
}

// The argument and the routine; a null routine when none is left.
Pair<Address> take_last(std::vector<ExitHandler>& handlers) {
  if (handlers.empty()) return {0, 0};
  // Removed before it is handed out, so no registration is given twice. With A and B registered, B
  // comes first; if B registers C while it runs, C comes next and then A.
  ExitHandler handler = handlers.back();
  handlers.pop_back();
  return {handler.argument, handler.routine};
}

// The list is chosen afresh on each call. A quick exit sees only the at_quick_exit handlers;
// otherwise those of __cxa_thread_atexit go before the rest, including one that is registered
// while the exit handlers are already running.
Pair<Address> next_exit_handler(Process& process) {
  if (process.is_quick_exit) return take_last(process.quick_exit_handlers);
  return take_last(process.thread_exit_handlers.empty() ? process.exit_handlers : process.thread_exit_handlers);
}

// The host's environment, which getenv reads, as a new array for environ after a change; none when the change failed.
Pair<int64_t> changed_environment(Process& process, int result) {
  if (result != 0) return {result, 0};
  std::vector<Address> list;
  for (char** variable = environ; *variable; ++variable) list.push_back(process.duplicate(*variable));
  list.push_back(0);
  // The closing 0 is counted in the list, so two variables take three slots. When there is no room
  // for the array, the result is still 0 but the array is 0 too.
  Address array = process.heap.allocate(list.size() * kSlot);
  if (array) process.write(array, {reinterpret_cast<char*>(list.data()), list.size() * kSlot});
  return {result, int64_t(array)};
}

void add_program_control(Library& library) {
  library.add("getenv", [](Process& p, const char* name) { return p.constant(getenv(name)); });
  library.add("atexit", [](Process& p, Address routine) { return on_exit_call(p.exit_handlers, routine, 0); });
  library.add("at_quick_exit",
              [](Process& p, Address routine) { return on_exit_call(p.quick_exit_handlers, routine, 0); });
  // The C++ ABI's third argument, the handle of the shared object, is not used. Sharing the list
  // with atexit keeps both kinds in one order.
  library.add("__cxa_atexit", [](Process& p, Address routine, Address object) {
    return on_exit_call(p.exit_handlers, routine, object);
  });
  library.add("__cxa_thread_atexit", [](Process& p, Address routine, Address object) {
    return on_exit_call(p.thread_exit_handlers, routine, object);
  });
  for (const char* name : {"_exit", "_Exit"})
    library.add(name, [](Process& p, uint8_t status) { p.end_at_once(status); });
}

// The usual prologue and epilogue, saving all of %s18-33, which would fill most of each hand-written routine.
constexpr unsigned kLastSaved = 33;
constexpr uint64_t kSavedLr = 8;
constexpr uint64_t kFrameSize = kArgumentArea + 8 * kSlot;

// An offset from the stack pointer as it was on entry: %s18 is kept at 48 and %s33 at 48 + 15 * 8
// = 168.
constexpr uint64_t save_offset(unsigned number) { return 48 + kSlot * (number - kFirstSaved); }

// The registers are saved above the stack pointer on entry, before it is lowered, and the frame
// pointer then keeps that position for close_frame. The routine must leave the frame pointer alone
// between the two calls.
void open_frame(Process& process) {
  auto& s = process.machine.s;
  process.memory.store(s[kSp], s[kFp]);
  process.memory.store(s[kSp] + kSavedLr, s[kLr]);
  for (unsigned r = kFirstSaved; r <= kLastSaved; ++r) process.memory.store(s[kSp] + save_offset(r), s[r]);
  s[kFp] = s[kSp];
  s[kSp] -= kFrameSize;
  // The stack must reach the new stack pointer before the routine uses its frame, so it grows when
  // that lies below the limit in s[kSl].
  if (s[kSp] < s[kSl]) process.machine.grow_stack(s[kSp]);
}

// The stack pointer comes back from the frame pointer first, because the loads below use the
// offsets at which open_frame stored. The caller's frame pointer is loaded last.
void close_frame(Process& process) {
  auto& s = process.machine.s;
  s[kSp] = s[kFp];
  for (unsigned r = kFirstSaved; r <= kLastSaved; ++r) s[r] = process.memory.load<uint64_t>(s[kSp] + save_offset(r));
  s[kLr] = process.memory.load<Address>(s[kSp] + kSavedLr);
  s[kFp] = process.memory.load<Address>(s[kSp]);
}

}  // namespace

void add_stdlib(Library& library) {
  library.begin_group("c");
  add_conversions(library);
  add_arithmetic(library);
  add_heap(library);
  add_program_control(library);

  library.begin_group(nullptr);
  library.add("next_exit_handler", next_exit_handler);
  // Has to come before next_exit_handler and leave, which both look at the flag.
  library.add("begin_quick_exit", [](Process& p) { p.is_quick_exit = true; });
  library.add("leave", [](Process& p, uint8_t status) {
    if (p.is_quick_exit) p.end_at_once(status);
    throw Exit{status};
  });
  library.add("poison", [](uint64_t result) { return result; });
  // The host library's words, after the program's name; libc.s's __assert_fail then aborts, so that a handler of
  // SIGABRT runs.
  library.add("assert_report", [](Process& p, const char* condition, const char* file, unsigned line,
                                  const char* routine) {
    fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", p.program_name.c_str(), file, line, routine, condition);
  });
  // With overwrite 0 and a name that exists, setenv changes nothing but still returns 0, so a new
  // array is built then as well.
  library.add("set_environment", [](Process& p, const char* name, const char* value, int overwrite) {
    return changed_environment(p, setenv(name, value, overwrite));
  });
  library.add("unset_environment", [](Process& p, const char* name) { return changed_environment(p, unsetenv(name)); });

  library.begin_group(nullptr, {});
  library.add("open_frame", open_frame);
  library.add("close_frame", close_frame);
}

}  // namespace qx
