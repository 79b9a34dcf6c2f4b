// C++ support: throwing and catching over the chain of registered contexts, and guards of local statics.
// docs/qx-machine.md has the layout of a context and of a routine's table; the rest is in libc++abi.s.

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
};

class Personality {
 public:
  Personality(Process& process, Address object)
      : memory_(process.memory), object_(object), type_(process.exceptions.at(object).type) {}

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
      if (filter < 0 && !is_allowed(filter)) return {Decision::Handle, dispatch, filter, object_};
      if (auto received = filter > 0 ? match(filter) : std::nullopt)
        return {Decision::Handle, dispatch, filter, *received};
      Address field = record.next;
      int64_t distance = record.sleb();
      if (distance == 0) return otherwise;
      record.next = field + distance;
    }
  }

  std::optional<Address> match(uint64_t type_number) const {
    Address wanted = memory_.load<Address>(type_base_ - type_number * sizeof(Address));
    return wanted ? match_handler(memory_, wanted, type_, object_) : object_;
  }

  bool is_allowed(int64_t specification) const {
    TableReader list{memory_, type_base_ + (-specification - 1)};
    while (uint64_t type_number = list.uleb()) {
      if (match(type_number)) return true;
    }
    return false;
  }

  const Memory& memory_;
  Address object_;
  Address type_;
  Address type_base_ = 0;
};

Thrown& thrown(Process& process, Address object) {
  auto found = process.exceptions.find(object);
  if (found == process.exceptions.end()) throw Fault(hex(object) + " is not an exception");
  return found->second;
}

// The innermost context that stops the exception, or null.
std::pair<Address, Decision> search(Process& process, Address object, bool stop_at_cleanups) {
  Personality personality(process, object);
  Address below = process.machine.s[kSp];
  for (Address address = process.thread->exception_context; address;) {
    if (address <= below) throw Fault("the exception context at " + hex(address) + " outlived its routine");
    auto context = process.memory.load<Context>(address);
    Decision decision = personality.decide(context);
    if (decision.action > Decision::Cleanup || (decision.action == Decision::Cleanup && stop_at_cleanups))
      return {address, decision};
    below = std::exchange(address, context.previous);
  }
  return {0, {Decision::Terminate}};
}

Address begin_catch(Process& process, Address object) {
  Thrown& exception = thrown(process, object);
  --exception.flights;
  ++exception.handlers;
  process.caught.push_back(object);
  return exception.for_handler;
}

// These set the registers for the next landing and return its address, or null if the program has to terminate.
Address give_up(Process& process, Address object) {
  begin_catch(process, object);
  return 0;
}

Address unwind(Process& process, Address object) {
  Thrown& exception = thrown(process, object);
  auto [address, decision] = search(process, object, true);
  if (decision.action == Decision::Terminate) return give_up(process, object);
  if (decision.action == Decision::Handle) exception.for_handler = decision.for_handler;

  auto context = process.memory.load<Context>(address);
  context.call_site = decision.dispatch;
  context.exception = object;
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

// Nothing is unwound for an exception that has no handler.
Address raise(Process& process, Address object) {
  ++thrown(process, object).flights;
  bool is_handled = search(process, object, false).second.action == Decision::Handle;
  return is_handled ? unwind(process, object) : give_up(process, object);
}

// The object and its destructor once the last handler has ended; else nulls.
Pair<Address> end_catch(Process& process) {
  if (process.caught.empty()) throw Fault("the end of a handler that has not begun");
  Address object = process.caught.back();
  process.caught.pop_back();
  Thrown& exception = thrown(process, object);
  if (--exception.handlers || exception.flights) return {0, 0};
  Address destructor = exception.destructor;
  process.exceptions.erase(object);
  return {object, destructor};
}

void report_termination(Process& process) {
  if (process.caught.empty()) {
    fputs("terminate called without an active exception\n", stderr);
  } else {
    Address name = process.memory.load<Address>(thrown(process, process.caught.back()).type + sizeof(Address));
    fprintf(stderr, "terminate called after throwing an instance of '%s'\n", process.memory.string(name));
  }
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
    p.exceptions[object] = {type, destructor};
    return raise(p, object);
  });
  library.add("rethrow", [](Process& p) { return p.caught.empty() ? 0 : raise(p, p.caught.back()); });
  library.add("resume", unwind);
  library.add("end_catch", end_catch);
  library.add("terminate_handler", [](Process& p) { return p.terminate_handler; });
  library.add("report_termination", report_termination);
}

}  // namespace

void add_cxx_support(Library& library) {
  add_unwinder(library);

  library.begin_group("c++abi");
  library.add_alias("__cxa_allocate_exception", "malloc");
  library.add_alias("__cxa_free_exception", "free");
  library.add("__cxa_begin_catch", begin_catch);
  library.add("__cxa_get_exception_ptr", [](Process& p, Address object) { return thrown(p, object).for_handler; });
  library.add("__dynamic_cast", [](Process& p, Address object, Address static_type, Address wanted) {
    return cast_dynamically(p.memory, object, static_type, wanted);
  });
  library.add("__cxa_guard_acquire", [](const uint8_t* is_done) -> int { return !*is_done; });
  library.add("__cxa_guard_release", [](uint8_t* is_done) { *is_done = 1; });
  library.add("__cxa_guard_abort", [] {});
  library.add("__cxa_pure_virtual", [] { throw Fault("a pure virtual routine is called"); });
  library.add("__cxa_deleted_virtual", [] { throw Fault("a deleted virtual routine is called"); });

  // std::set_terminate and std::uncaught_exceptions
  library.add("_ZSt13set_terminatePFvvE",
              [](Process& p, Address handler) { return std::exchange(p.terminate_handler, handler); });
  library.add("_ZSt19uncaught_exceptionsv", [](Process& p) {
    int count = 0;
    for (const auto& [object, exception] : p.exceptions) count += exception.flights;
    return count;
  });
}

}  // namespace qx
