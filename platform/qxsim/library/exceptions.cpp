// C++ support: throwing and catching over the chain of registered contexts, forced unwinding, and guards of local
// statics. docs/qx-machine.md has the layout of a context, of an exception and of a routine's table; the rest is in
// libc++abi.s.

#include <llvm/Demangle/Demangle.h>

#include <cstring>
#include <memory>
#include <utility>

#include "library/library.h"
#include "library/type_info.h"

namespace qx {
namespace {

struct Context {
  Address previous;
  int64_t call_site;
  Address exception;
  int64_t selector;
  uint64_t got, plt;  // in words that compiled code leaves unused
  Address personality;
  Address table;
  Address fp, landing, sp;
  uint64_t frame_register;  // likewise
  uint64_t unused;
};

// What the unwinder and the landing pads pass around is the header, a `_Unwind_Exception`. A C++ exception's object
// follows it, where the compiler's code looks for the thrown object; the library keeps the rest of what it knows.
struct UnwindHeader {
  uint64_t exception_class;
  Address cleanup;  // of a foreign exception: called with kForeignCaught and the header when a handler ends it
  uint64_t private_words[2];
};
constexpr uint64_t kHeaderSize = sizeof(UnwindHeader);
static_assert(kHeaderSize % Heap::kAlignment == 0, "the object keeps the alignment of the block");
constexpr uint64_t kOurClass = 0x4f52'5851'432b'2b00;  // "ORXQC++" and a null, the first byte highest

Address object_of(Address exception) { return exception + kHeaderSize; }
Address exception_of(Address object) { return object - kHeaderSize; }

// The reason codes and actions of the unwinder's interface.
enum Reason : int32_t { kNoReason = 0, kForeignCaught = 1, kFatalPhase2 = 2, kEndOfStack = 5 };
constexpr uint64_t kCleanupPhase = 2, kForceUnwind = 8, kEndOfStackAction = 16;

// What forced unwinding does when it lands nowhere: a reason code to return, or one of these.
constexpr int64_t kNextFrame = 0, kTerminateProgram = -1;
constexpr int64_t kAbortUnwinding = -2;  // it is over, and the routine that began it has gone

constexpr int32_t kNothingToDo = -1;
constexpr uint8_t kEncodingOmitted = 0xff, kEncodingAbsolute = 0;
constexpr unsigned kLastSaved = 33;

struct TableReader {
  const Memory& memory;
  Address next;

  uint8_t byte() { return memory.load<uint8_t>(next++); }
  uint64_t uleb() { return leb(false); }
  int64_t sleb() { return leb(true); }

  // Seven bits a byte, the lowest first; the top bit says that more follow, and in the last byte of a signed number
  // the bit below it is the sign.
  uint64_t leb(bool is_signed) {
    constexpr unsigned kPayloadBits = 7;
    constexpr uint8_t kPayload = 0x7f, kMore = 0x80, kSign = 0x40;
    uint64_t value = 0;
    for (unsigned shift = 0; shift < 63;) {
      uint8_t part = byte();
      value |= uint64_t(part & kPayload) << shift;
      shift += kPayloadBits;
      if (!(part & kMore)) return is_signed && part & kSign ? value | ~uint64_t{0} << shift : value;
    }
    throw Fault("malformed number in an exception table at " + hex(next));
  }
};

// What a routine wants done about an exception that comes from its current call.
struct Decision {
  enum { Pass, Cleanup, Handle, Terminate } action;
  uint64_t dispatch = 0;
  int64_t selector = 0;
  Address for_handler = 0;
  Address type_base = 0;
};

// Made when a nullptr is first thrown, and kept to the end.
Address null_member_pointers(Process& process) {
  if (!process.null_member_pointers) {
    process.null_member_pointers = process.heap.allocate(kNullMemberPointersSize);
    write_null_member_pointers(process.memory, process.null_member_pointers);
  }
  return process.null_member_pointers;
}

class Personality {
 public:
  Personality(Process& process, Address exception) : memory_(process.memory), object_(object_of(exception)) {
    const Thrown& thrown = process.exceptions.at(exception);
    if (!thrown.stop) type_ = thrown.type;
    if (type_ && is_nullptr_type(memory_, type_)) null_member_pointers_ = null_member_pointers(process);
  }
  // For an object of that type, or without one.
  Personality(const Memory& memory, Address type, Address object) : memory_(memory), object_(object), type_(type) {}

  bool is_allowed(Address type_base, int64_t throw_list) {
    type_base_ = type_base;
    return is_allowed(throw_list);
  }

  Decision decide(const Context& context) {
    int32_t call_site = context.call_site;
    if (call_site == kNothingToDo) return {Decision::Pass};
    if (call_site == 0) return {Decision::Terminate};

    TableReader table{memory_, context.table};
    if (table.byte() != kEncodingOmitted || table.byte() != kEncodingAbsolute)
      throw Fault("unknown encoding in the exception table at " + hex(context.table));
    uint64_t distance = table.uleb();
    type_base_ = table.next + distance;
    table.byte();  // the entries are ULEB whatever this says
    distance = table.uleb();
    Address actions = table.next + distance;

    for (int32_t entry = 1; table.next < actions; ++entry) {
      uint64_t dispatch = table.uleb(), action = table.uleb();
      if (entry == call_site)
        return action ? follow_actions(actions + action - 1, dispatch) : Decision{Decision::Cleanup, dispatch};
    }
    throw Fault("call site " + std::to_string(call_site) + " is not in the exception table at " + hex(context.table));
  }

 private:
  Decision follow_actions(Address first, uint64_t dispatch) const {
    Decision otherwise{Decision::Pass, dispatch};
    for (TableReader record{memory_, first};;) {
      int64_t filter = record.sleb();
      if (filter == 0) otherwise.action = Decision::Cleanup;
      if (filter < 0 && !is_allowed(filter)) return {Decision::Handle, dispatch, filter, object_, type_base_};
      if (auto received = filter > 0 ? match(filter) : std::nullopt)
        return {Decision::Handle, dispatch, filter, *received, type_base_};
      Address field = record.next;
      int64_t distance = record.sleb();
      if (distance == 0) return otherwise;
      record.next = field + distance;
    }
  }

  // Only a catch-all takes a foreign exception, or one whose unwinding is forced; it receives nothing.
  std::optional<Address> match(uint64_t type_number) const {
    Address wanted = memory_.load<Address>(type_base_ - type_number * sizeof(Address));
    if (!type_) return wanted ? std::nullopt : std::optional<Address>(0);
    return wanted ? match_handler(memory_, wanted, type_, object_, null_member_pointers_) : object_;
  }

  // Such an exception has no type to check, so it passes every throw() list but an empty one.
  bool is_allowed(int64_t throw_list) const {
    TableReader list{memory_, type_base_ + (-throw_list - 1)};
    if (!type_) return list.uleb() != 0;
    while (uint64_t type_number = list.uleb()) {
      if (match(type_number)) return true;
    }
    return false;
  }

  const Memory& memory_;
  Address object_;
  Address type_ = 0;
  Address type_base_ = 0;
  Address null_member_pointers_ = 0;
};

Thrown& thrown(Process& process, Address exception) {
  auto found = process.exceptions.find(exception);
  if (found == process.exceptions.end()) throw Fault(hex(exception) + " is not an exception");
  return found->second;
}

Context context_at(Process& process, Address address, Address below) {
  if (address <= below) throw Fault("the exception context at " + hex(address) + " outlived its routine");
  return process.memory.load<Context>(address);
}

// The innermost context that stops the exception, or null.
std::pair<Address, Decision> search(Process& process, Address exception, bool stop_at_cleanups) {
  Personality personality(process, exception);
  Address below = process.machine.s[kSp];
  for (Address address = process.thread->exception_context; address;) {
    auto context = context_at(process, address, below);
    Decision decision = personality.decide(context);
    if (decision.action > Decision::Cleanup || (decision.action == Decision::Cleanup && stop_at_cleanups))
      return {address, decision};
    below = std::exchange(address, context.previous);
  }
  return {0, {Decision::Terminate}};
}

Address begin_catch(Process& process, Address exception) {
  Thrown& thrown_one = thrown(process, exception);
  --thrown_one.flights;
  ++thrown_one.handlers;
  process.caught.push_back(exception);
  return thrown_one.for_handler;
}

// These set the registers for the next landing and return its address, or null if the program has to terminate.
Address give_up(Process& process, Address exception) {
  begin_catch(process, exception);
  return 0;
}

Address land(Process& process, Address exception, Address address, const Decision& decision) {
  Thrown& thrown_one = thrown(process, exception);
  if (decision.action == Decision::Handle) thrown_one.for_handler = decision.for_handler;
  if (decision.selector < 0) {
    thrown_one.violated_types = decision.type_base;
    thrown_one.violated_filter = decision.selector;
  }
  auto context = process.memory.load<Context>(address);
  context.call_site = decision.dispatch;
  context.exception = exception;
  context.selector = decision.selector;
  process.memory.store(address, context);
  process.thread->exception_context = address;

  Machine& machine = process.machine;
  machine.poison({registers(kFirstSaved, kLastSaved)});
  machine.s[kFp] = context.fp;
  machine.s[kSp] = context.sp;
  machine.s[kGot] = context.got;
  machine.s[kPlt] = context.plt;
  machine.s[kFirstSaved] = context.frame_register;
  return context.landing;
}

Address unwind(Process& process, Address exception) {
  auto [address, decision] = search(process, exception, true);
  if (decision.action == Decision::Terminate) return give_up(process, exception);
  return land(process, exception, address, decision);
}

// Nothing is unwound for an exception that has no handler.
Address raise(Process& process, Address exception) {
  ++thrown(process, exception).flights;
  bool is_handled = search(process, exception, false).second.action == Decision::Handle;
  return is_handled ? unwind(process, exception) : give_up(process, exception);
}

// A foreign exception without a handler comes back to the routine that raised it.
Pair<Address> raise_foreign(Process& process, Address exception) {
  auto found = process.exceptions.find(exception);
  if (found != process.exceptions.end() && found->second.type)
    throw Fault("the unwinder is asked to raise the C++ exception at " + hex(exception));
  process.exceptions[exception] = {};
  if (search(process, exception, false).second.action == Decision::Handle) return {raise(process, exception), 0};
  process.exceptions.erase(exception);
  return {0, kEndOfStack};
}

// Goes on with an unwinding that is forced, from the innermost context.
Pair<Address> continue_forced(Process& process, Address exception) {
  thrown(process, exception).next_frame = process.thread->exception_context;
  return {0, exception};
}

// What becomes of an exception that the unexpected handler throws in place of one that a throw() list forbade.
enum Replacement : uint64_t { kThrowReplacement, kThrowBadException, kTerminateWithReplacement };

Pair<uint64_t> replace_unexpected(Process& process, Address replacement, Address original, Address bad_exception) {
  const Thrown& violating = thrown(process, original);
  const Thrown& replacing = thrown(process, replacement);
  auto allows = [&](Address type, Address object) {
    return type &&
           Personality(process.memory, type, object).is_allowed(violating.violated_types, violating.violated_filter);
  };
  if (allows(replacing.type, object_of(replacement))) return {kThrowReplacement, replacement};
  begin_catch(process, replacement);
  return {allows(bad_exception, 0) ? kThrowBadException : kTerminateWithReplacement, replacement};
}

// The landing address, or null and the exception if the unwinding is forced, for the stop routine to see the frames.
Pair<Address> resume(Process& process, Address exception) {
  if (thrown(process, exception).stop) return continue_forced(process, exception);
  return {unwind(process, exception), 0};
}

Pair<Address> rethrow(Process& process) {
  if (process.caught.empty()) return {0, 0};
  Address exception = process.caught.back();
  Thrown& thrown_one = thrown(process, exception);
  if (!thrown_one.stop) return {raise(process, exception), 0};
  ++thrown_one.flights;
  return continue_forced(process, exception);
}

// The stop routine's actions and the context that it is shown (null at the end of the stack), then its parameter and
// the routine itself.
using StopCall = Pair<Pair<Address>>;

StopCall next_forced_frame(Process& process, Address exception) {
  const Thrown& thrown_one = thrown(process, exception);
  uint64_t actions = kForceUnwind | kCleanupPhase | (thrown_one.next_frame ? 0 : kEndOfStackAction);
  return {{actions, thrown_one.next_frame}, {thrown_one.stop_parameter, thrown_one.stop}};
}

// After the stop routine has seen the frame: the landing in its cleanup or catch-all, else null and what to do.
Pair<int64_t> land_forced(Process& process, Address exception, int32_t stop_reason) {
  Thrown& thrown_one = thrown(process, exception);
  Address address = thrown_one.next_frame;
  if (stop_reason != kNoReason || !address) {
    if (thrown_one.has_landed) return {0, kAbortUnwinding};
    process.exceptions.erase(exception);
    return {0, stop_reason != kNoReason ? kFatalPhase2 : kEndOfStack};
  }
  auto context = context_at(process, address, process.machine.s[kSp]);
  Decision decision = Personality(process, exception).decide(context);
  if (decision.action == Decision::Terminate) {
    give_up(process, exception);
    return {0, kTerminateProgram};
  }
  if (decision.action == Decision::Pass) {
    thrown_one.next_frame = context.previous;
    return {0, kNextFrame};
  }
  thrown_one.has_landed = true;
  return {int64_t(land(process, exception, address, decision)), 0};
}

// What the end of the last handler leaves to do: two arguments and a routine to call with them, then what to free.
using Ending = Pair<Pair<Address>>;

// Once no handler, flight or std::exception_ptr holds the exception.
Ending finish(Process& process, Address exception) {
  Thrown& thrown_one = thrown(process, exception);
  if (thrown_one.handlers || thrown_one.flights || thrown_one.references) return {};
  Address object = object_of(exception);
  Ending ending{{object, 0}, {thrown_one.destructor, object}};
  if (!thrown_one.type)
    ending = {{kForeignCaught, exception}, {process.memory.load<UnwindHeader>(exception).cleanup, 0}};
  process.exceptions.erase(exception);
  return ending;
}

Ending end_catch(Process& process) {
  if (process.caught.empty()) throw Fault("the end of a handler that has not begun");
  Address exception = process.caught.back();
  process.caught.pop_back();
  --thrown(process, exception).handlers;
  return finish(process, exception);
}

// A std::exception_ptr holds the address of the exception's header, or null.
Address hold(Process& process, Address exception) {
  if (exception) ++thrown(process, exception).references;
  return exception;
}

Ending let_go(Process& process, Address exception) {
  if (!exception) return {};
  --thrown(process, exception).references;
  return finish(process, exception);
}

void add_exception_pointers(Library& library) {
  library.add("_ZSt17current_exceptionv", [](Process& p, Address result) {
    Address exception = p.caught.empty() || !thrown(p, p.caught.back()).type ? 0 : p.caught.back();
    p.memory.store(result, hold(p, exception));
  });
  for (const char* name : {"_ZNSt13exception_ptrC1ERKS_", "_ZNSt13exception_ptrC2ERKS_"}) {
    library.add(name, [](Process& p, Address pointer, Address other) {
      p.memory.store(pointer, hold(p, p.memory.load<Address>(other)));
    });
  }
  library.begin_group(nullptr);
  library.add("release_exception_pointer", [](Process& p, Address pointer) {
    Address exception = p.memory.load<Address>(pointer);
    p.memory.store(pointer, Address{0});
    return let_go(p, exception);
  });
  library.add("assign_exception_pointer", [](Process& p, Address pointer, Address other) {
    Address exception = p.memory.load<Address>(pointer);
    p.memory.store(pointer, hold(p, p.memory.load<Address>(other)));
    return let_go(p, exception);
  });
  library.add("rethrow_exception_pointer", [](Process& p, Address pointer) {
    Address exception = p.memory.load<Address>(pointer);
    return exception ? raise(p, exception) : 0;
  });
  library.begin_group("c++abi");
}

std::string type_name(const Memory& memory, Address type) {
  const char* mangled = memory.string(memory.load<Address>(type + sizeof(Address)));
  int status = 0;
  char* readable = llvm::itaniumDemangle(mangled, nullptr, nullptr, &status);
  std::string name = readable ? readable : mangled;
  std::free(readable);
  return name;
}

// Into the program's heap: into `buffer` of `*size` bytes, or a larger block in its place, or a new one if it is null.
// The status is 0, or -1 without the memory, -2 for a name that is not mangled and -3 for a wrong argument, as the
// host's demangler has it.
Address demangle(Process& process, Address mangled, Address buffer, Address size, Address status) {
  int outcome = -3;
  Address result = 0;
  if (mangled && (!buffer || size)) {
    char* readable = llvm::itaniumDemangle(process.memory.string(mangled), nullptr, nullptr, &outcome);
    std::unique_ptr<char, void (*)(void*)> owner(readable, std::free);
    uint64_t needed = readable ? std::strlen(readable) + 1 : 0;
    uint64_t available = buffer ? process.memory.load<uint64_t>(size) : 0;
    result = !readable ? 0 : needed <= available ? buffer : process.heap.reallocate(buffer, needed);
    if (readable && !result) outcome = -1;
    if (result) {
      process.write_string(result, readable);
      if (size) process.memory.store(size, std::max(needed, available));
    }
  }
  if (status) process.memory.store(status, outcome);
  return result;
}

// The report of the C++ run-time library that the link line names. Returns the object as a `std::exception`, whose
// `what()` then ends the line (through report_what), or null when the line is already whole.
Address report_termination(Process& process, Address exception_type) {
  Address exception = process.caught.empty() ? 0 : process.caught.back();
  const Thrown* thrown_one = exception ? &thrown(process, exception) : nullptr;
  if (!thrown_one || !thrown_one->type) {
    fputs("libc++abi: terminating\n", stderr);
    return 0;
  }
  std::string name = type_name(process.memory, thrown_one->type);
  fprintf(stderr, "libc++abi: terminating with uncaught exception of type %s", name.c_str());
  Address object = match_handler(process.memory, exception_type, thrown_one->type, object_of(exception)).value_or(0);
  if (!object) fputc('\n', stderr);
  return object;
}

// A null handler stands for the library's own.
Address or_own(Address handler, Address own) { return handler ? handler : own; }

int uncaught_exceptions(Process& process) {
  int count = 0;
  for (const auto& [exception, thrown_one] : process.exceptions) count += thrown_one.flights;
  return count;
}

void add_unwinder(Library& library) {
  library.begin_group("c++abi");
  library.add("_Unwind_SjLj_Register", [](Process& p, Address address) {
    auto context = p.memory.load<Context>(address);
    context.previous = std::exchange(p.thread->exception_context, address);
    context.got = p.machine.s[kGot];
    context.plt = p.machine.s[kPlt];
    context.frame_register = p.machine.s[kFirstSaved];
    p.memory.store(address, context);
  });
  library.add("_Unwind_SjLj_Unregister", [](Process& p, Address address) {
    p.thread->exception_context = p.memory.load<Context>(address).previous;
  });
  library.add("__gxx_personality_sj0", [] { throw Fault("only the unwinder may call the personality routine"); });

  library.begin_group(nullptr);
  library.add("throw", [](Process& p, Address object, Address type, Address destructor) {
    Address exception = exception_of(object);
    p.memory.store(exception, UnwindHeader{kOurClass, 0, {0, 0}});
    p.exceptions[exception] = {type, destructor};
    return raise(p, exception);
  });
  library.add("rethrow", rethrow);
  library.add("resume", resume);
  library.add("raise_foreign", raise_foreign);
  library.add("force_unwinding", [](Process& p, Address exception, Address stop, Address parameter) {
    Thrown& thrown_one = p.exceptions[exception] = {};
    thrown_one.stop = stop;
    thrown_one.stop_parameter = parameter;
    thrown_one.flights = 1;
    return continue_forced(p, exception);
  });
  library.add("throw_again", [](Process& p, Address exception) {
    --thrown(p, exception).flights;
    return raise(p, exception);
  });
  library.add("replace_unexpected", replace_unexpected);
  library.add("next_forced_frame", next_forced_frame);
  library.add("land_forced", land_forced);
  library.add("end_catch", end_catch);
  library.add("terminate_handler", [](Process& p, Address own) { return or_own(p.terminate_handler, own); });
  library.add("unexpected_handler", [](Process& p, Address own) { return or_own(p.unexpected_handler, own); });
  library.add("report_termination", report_termination);
  library.add("report_what", [](const char* what) { fprintf(stderr, ": %s\n", what); });
}

}  // namespace

void add_cxx_support(Library& library) {
  add_unwinder(library);

  library.begin_group(nullptr);
  // The block for operator new and the size and alignment that it asked for, 0 for the heap's own; then the new
  // handler, for operator new to call when there is no block.
  library.add("new_block", [](Process& p, size_t size, size_t alignment) {
    Address block = p.heap.allocate(size, std::max<size_t>(alignment, Heap::kAlignment));
    return Pair<Pair<uint64_t>>{{block, size}, {alignment, p.new_handler}};
  });
  library.add("allocate_exception", [](Process& p, size_t size) {
    Address block = p.heap.allocate_zeros(kHeaderSize + size);
    return block ? object_of(block) : 0;
  });
  library.begin_group("c++abi");
  library.add("__cxa_free_exception", [](Process& p, Address object) { p.heap.release(exception_of(object)); });
  library.add("__cxa_begin_catch", begin_catch);
  library.add("__cxa_current_exception_type",
              [](Process& p) { return p.caught.empty() ? 0 : thrown(p, p.caught.back()).type; });
  library.add("__cxa_demangle", demangle);
  library.add("__cxa_get_exception_ptr",
              [](Process& p, Address exception) { return thrown(p, exception).for_handler; });
  library.add("__dynamic_cast", [](Process& p, Address object, Address static_type, Address wanted) {
    return cast_dynamically(p.memory, object, static_type, wanted);
  });
  library.add("__cxa_guard_acquire", [](const uint8_t* is_done) -> int { return !*is_done; });
  library.add("__cxa_guard_release", [](uint8_t* is_done) { *is_done = 1; });
  library.add("__cxa_guard_abort", [] {});
  library.add("__cxa_pure_virtual", [] { throw Fault("a pure virtual routine is called"); });
  library.add("__cxa_deleted_virtual", [] { throw Fault("a deleted virtual routine is called"); });
  add_exception_pointers(library);

  // The handlers' setters, given the library's own handler too, std::uncaught_exceptions and std::uncaught_exception.
  library.begin_group(nullptr);
  library.add("set_terminate", [](Process& p, Address handler, Address own) {
    return or_own(std::exchange(p.terminate_handler, handler), own);
  });
  library.add("set_unexpected", [](Process& p, Address handler, Address own) {
    return or_own(std::exchange(p.unexpected_handler, handler), own);
  });
  library.begin_group("c++abi");
  library.add("_ZSt15set_new_handlerPFvvE",
              [](Process& p, Address handler) { return std::exchange(p.new_handler, handler); });
  library.add("_ZSt15get_new_handlerv", [](Process& p) { return p.new_handler; });
  library.add("_ZSt19uncaught_exceptionsv", uncaught_exceptions);
  library.add("_ZSt18uncaught_exceptionv", [](Process& p) -> bool { return uncaught_exceptions(p); });
}

}  // namespace qx
