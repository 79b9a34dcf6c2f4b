// Executes the instructions that have no vector or mask operand.

#include <utility>

#include "core/step.h"

namespace qx {
namespace {

constexpr uint64_t kMonitorAreaOffset = 0x18;  // from %tp
constexpr uint64_t kGrowStackRequest = 0x13b;
constexpr RegisterSet kDestroyedByMonitor = {1ull << 0 | 1ull << 61 | 1ull << 63};

// Operand 0 is the destination in most shapes, but stores, branches and conditional jumps read it
// as a source.
uint64_t& result(Processor& p, const Step& step) { return p.machine.s[step.registers[0]]; }

// `index` is the operand after which the base comes.
uint64_t address(const Step& step, unsigned index = 1) {
  // The sum wraps at 64 bits, which is how a negative displacement lowers the address.
  return step.value(index) + step.value(index + 1) + step.displacement;
}

// The comparison gives its outcome as bits and the condition is a mask of those it accepts, so one
// condition can accept several outcomes.
bool holds(const Step& step, uint64_t left, uint64_t right) { return step.arithmetic(left, right, 0) & step.condition; }

void load_address(Processor& p, const Step& step) { result(p, step) = address(step); }

void load_upper_address(Processor& p, const Step& step) {
  // The displacement counts in steps of 1 << 32: 1 adds 0x100000000. It is widened before the
  // shift so that no bits are lost in a narrower type.
  result(p, step) = step.value(1) + step.value(2) + (static_cast<uint64_t>(step.displacement) << 32);
}

void compute(Processor& p, const Step& step) { result(p, step) = step.arithmetic(step.value(1), step.value(2), 0); }

// Operand 0 is both an input and the destination; its old value is passed on before the result
// replaces it.
void compute_in_place(Processor& p, const Step& step) {
  result(p, step) = step.arithmetic(step.value(0), step.value(1), step.value(2));
}

using QuadWords = std::array<uint64_t, 2>;  // as in memory, the lower first
constexpr int kLowerWord = 0, kUpperWord = 1;

Quad quad_source(const Step& step, unsigned operand) {
  if (step.opcode->source == Type::F32) return from_register<float>(step.value(operand));
  if (step.opcode->source == Type::F64) return from_register<double>(step.value(operand));
  // A register operand names the upper word and the register after it holds the lower. An
  // immediate has no such neighbour: `places` points at its single slot, so it supplies the upper
  // word and the lower is zero.
  return bit_cast<Quad>(QuadWords{step.is_immediate(operand) ? 0 : step.places[operand][1], step.value(operand)});
}

// All the work is done in Quad, whatever the operand types. `source` says how to read the operands
// and `type` how to write the result, so the two may differ. Both sources are read before a
// register is written, which lets the destination pair overlap them.
void compute_quad(Processor& p, const Step& step) {
  Quad value = quad_source(step, 1);
  switch (step.opcode->operation) {
    case Operation::Add: value += quad_source(step, 2); break;
    case Operation::Subtract: value -= quad_source(step, 2); break;
    case Operation::Multiply: value *= quad_source(step, 2); break;
    case Operation::Compare: value = signed_outcome(relate(value, quad_source(step, 2)), p.machine.strict); break;
    // Any other operation passes operand 1 through unchanged, leaving only the change from
    // `source` to `type`.
    default: break;
  }
  if (step.opcode->type == Type::F32) {
    result(p, step) = to_register(static_cast<float>(value));
  } else if (step.opcode->type == Type::F64) {
    result(p, step) = to_register(static_cast<double>(value));
  } else {
    const auto words = bit_cast<QuadWords>(value);
    // The even register of the pair takes the upper word, the next one the lower.
    result(p, step) = words[kUpperWord];
    p.machine.s[step.registers[0] + 1] = words[kLowerWord];
  }
}

template <typename T>
void load(Processor& p, const Step& step) {
  result(p, step) = to_register(p.machine.memory.load<T>(address(step)));
}

template <typename T>
void load_dismissably(Processor& p, const Step& step) {
  // An address that may not be read gives zero where a plain load would fault.
  if (p.machine.memory.find(address(step), sizeof(T), kRead)) return load<T>(p, step);
  result(p, step) = 0;
}

template <typename T>
void store(Processor& p, const Step& step) {
  p.machine.memory.store(address(step), from_register<T>(step.value(0)));
}

void move_if(Processor& p, const Step& step) {
  // If the condition fails, the destination keeps its old value.
  if (holds(step, step.value(2), 0)) result(p, step) = step.value(1);
}

void branch(Processor& p, const Step& step) {
  if (!holds(step, step.value(0), step.value(1))) return;
  // The target is relative to the branch itself, not to the next instruction: at 0x1000, a
  // displacement of -0x10 leads to 0xff0. A branch not taken needs no work, as the loop has
  // already set `next_pc` to the instruction that follows.
  p.next_pc = p.machine.pc + step.displacement;
  if (p.machine.strict) p.calls.branch(p.next_pc);
}

void jump(Processor& p, const Step& step) {
  const bool conditional = step.condition != kAlways;
  if (conditional && !holds(step, step.value(0), 0)) return;
  // A conditional jump has the tested value in operand 0, so its address starts at operand 1; an
  // unconditional one starts at operand 0. The bool serves as that index. Unlike a branch, the
  // target does not depend on the pc.
  p.next_pc = address(step, conditional);
  p.calls.jump(p.next_pc);
}

void call(Processor& p, const Step& step) {
  // Computed first because the register that takes the return address may also be part of the
  // target. `next_pc` is replaced last, since until then it is the return address.
  const uint64_t target = address(step);
  result(p, step) = p.next_pc;
  p.calls.call(target, p.next_pc);
  p.next_pc = target;
}

void save_next_address(Processor& p, const Step& step) { result(p, step) = p.next_pc; }

void call_monitor(Processor& p, const Step&) {
  struct Request {
    uint64_t number, stack_limit, stack_pointer;
  };
  Machine& machine = p.machine;
  // The word at this offset is a pointer to the request, not the request itself. Either load
  // faults if its bytes are not readable.
  const uint64_t area = machine.memory.load<uint64_t>(machine.s[kTp] + kMonitorAreaOffset);
  const auto request = machine.memory.load<Request>(area);
  // Checked before anything changes, so a refused request leaves the stack and the registers as
  // they were.
  if (request.number != kGrowStackRequest) throw Fault("unknown monitor request " + hex(request.number));
  // Under --strict the request must name the %sl that it lowers, and the monitor leaves no request behind for the
  // next one to find.
  if (machine.strict && request.stack_limit != machine.s[kSl])
    throw Fault("the monitor request names %sl " + hex(request.stack_limit) + ", but it is " + hex(machine.s[kSl]));
  machine.grow_stack(request.stack_pointer);
  if (machine.strict) fill_fresh(machine.memory.at(area, sizeof request, kWrite), area, sizeof request);
  machine.poison(kDestroyedByMonitor);
}

void call_host(Processor& p, const Step& step) {
  p.machine.host_call(p.machine, step.displacement);
  // The exchange empties `resume_at`, so that a redirection holds for one host call; left in
  // place, it would divert the next one too.
  if (p.machine.resume_at) p.next_pc = *std::exchange(p.machine.resume_at, std::nullopt);
}

// A handler is needed even for no effect: the loop takes a null `run` for an instruction that is
// not yet decoded.
void do_nothing(Processor&, const Step&) {}

void set_length(Processor& p, const Step& step) { p.machine.set_length(step.value(0)); }

void get_length(Processor& p, const Step& step) {
  // Before a length has been set, the program reads the poison value instead of a fault.
  result(p, step) = p.machine.has_length() ? p.machine.length() : kPoison;
}

void get_max_length(Processor& p, const Step& step) { result(p, step) = kMaxLength; }

}  // namespace

// Null means that the shape is not handled here, and `prepare` then asks `vector_handler`. The
// choice is made once, when an instruction is decoded, so the type of a load or store is fixed in
// its handler and not tested at each execution.
Handler scalar_handler(const Opcode& opcode) {
  switch (opcode.shape) {
    case Shape::Address: return load_address;
    case Shape::UpperAddress: return load_upper_address;
    case Shape::Scalar: return compute;
    case Shape::ScalarInPlace: return compute_in_place;
    case Shape::Quad: return compute_quad;
    case Shape::Load: return with_host_type(opcode.type, [](auto t) -> Handler { return load<decltype(t)>; });
    case Shape::DismissableLoad:
      return with_host_type(opcode.type, [](auto t) -> Handler { return load_dismissably<decltype(t)>; });
    case Shape::Store: return with_host_type(opcode.type, [](auto t) -> Handler { return store<decltype(t)>; });
    case Shape::ConditionalMove: return move_if;
    case Shape::Branch: return branch;
    case Shape::Jump: return jump;
    case Shape::Call: return call;
    case Shape::NextAddress: return save_next_address;
    case Shape::MonitorCall: return call_monitor;
    case Shape::HostCall: return call_host;
    case Shape::NoEffect: return do_nothing;
    case Shape::SetLength: return set_length;
    case Shape::GetLength: return get_length;
    case Shape::GetMaxLength: return get_max_length;
    default: return nullptr;
  }
}

}  // namespace qx
