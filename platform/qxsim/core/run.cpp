#include "core/run.h"

#include <cstdlib>
#include <memory>

#include "core/step.h"
#include "core/threads.h"
#include "core/trace.h"

namespace qx {
namespace {

struct Slot {
  Step step;
  Timing timing;
};

// One run of executable pages. An instruction is decoded when it is first reached; later stores to it go unnoticed.
struct Code {
  uint64_t begin = 0;
  uint64_t size = 0;
  Slot* slots = nullptr;
};

class CodeCache {
 public:
  Code find(const Memory& memory, uint64_t pc) {
    const Memory::Range run = memory.run_around(pc, kExecute);
    if (pc % kInstructionSize || run.end == 0) throw Fault("jump to " + hex(pc) + ", where there is no instruction");
    const uint64_t size = run.end - run.begin;
    Slots& slots = runs_[{run.begin, run.end}];
    // The pages of slots that are never reached are never touched.
    if (!slots) slots.reset(static_cast<Slot*>(std::calloc(size / kInstructionSize, sizeof(Slot))));
    if (!slots) throw Fault("out of memory");
    return {run.begin, size, slots.get()};
  }

 private:
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };
  using Slots = std::unique_ptr<Slot, Free>;

  std::map<std::pair<uint64_t, uint64_t>, Slots> runs_;
};

Instruction fetch(const Machine& machine, uint64_t pc) {
  uint64_t word;
  std::memcpy(&word, machine.memory.at(pc, sizeof word, kExecute), sizeof word);
  if (const std::optional<Instruction> instruction = decode(word)) return *instruction;
  throw Fault("unknown instruction " + hex(word));
}

void prepare(Slot& slot, const Machine& machine) {
  const Instruction instruction = fetch(machine, machine.pc);
  const Opcode& opcode = *instruction.opcode;
  Step& step = slot.step;
  for (unsigned i = 0; i < kMaxOperands; ++i) {
    const auto [kind, value] = instruction.operands[i];
    const bool immediate = kind == kInteger || kind == kMaskImmediate;
    step.immediates[i] = immediate ? value : 0;
    step.registers[i] = immediate ? 0 : value;
    step.places[i] = kind == kScalar   ? &machine.s[value]
                     : kind == kVector ? machine.v(value).data()
                                       : &step.immediates[i];
    step.lane_filters[i] = kind == kVector ? kMaxLength - 1 : 0;
    if (kind == kMask && opcode.rules[i].syntax == Syntax::Optional) step.mask = value;
  }
  step.opcode = &opcode;
  // Under --strict, a function that runs into the next one stops the program.
  const auto function = machine.functions.find(machine.pc);
  step.follows_function =
      machine.strict && function != machine.functions.end() && function != machine.functions.begin();
  const auto [kind, destination] = instruction.operands[0];
  step.moves_stack = machine.strict && kind == kScalar && opcode.rules[0].written && destination == kSp;
  step.displacement = instruction.displacement;
  step.condition = opcode.condition;
  step.arithmetic = arithmetic_of(opcode, machine.strict);
  const Handler scalar = scalar_handler(opcode);
  step.run = scalar ? scalar : vector_handler(opcode);
  slot.timing = timing_of(instruction);
}

void run_traced(Processor& processor, const Step& step, std::FILE* file) {
  const Instruction instruction = fetch(processor.machine, processor.machine.pc);
  try {
    step.run(processor, step);
  } catch (...) {
    trace(file, processor.machine, instruction, false);
    throw;
  }
  trace(file, processor.machine, instruction, true);
}

// Whether the instruction before `pc` goes on to it, rather than branching or calling there.
bool falls_through(const Step& before, uint64_t pc) {
  const Shape shape = before.opcode->shape;
  if (shape == Shape::Jump || shape == Shape::Call || (shape == Shape::Branch && before.condition == kAlways))
    return false;
  return !(shape == Shape::Branch && pc - kInstructionSize + before.displacement == pc);
}

// Thrown to leave the loop when threads begin or end, for the loop that counts the slices or the one that need not.
struct ChangeOfLoop {};

// Another thread takes over, and the counters count for it from here.
void switch_thread(Processor& processor, const Observers& observers) {
  Threads& threads = *processor.machine.threads;
  if (observers.statistics) threads.charge(observers.statistics->instructions, observers.statistics->cycles);
  threads.switch_from(processor.next_pc, processor.calls);
  processor.slice = threads.next_slice();
}

// An interruption becomes a call of the routine that it asks for, from the instruction that was next.
// A thread that begins or ends may change the loop, to one that counts time slices or one that need not.
template <bool kThreaded>
void take_interrupt(Processor& processor, const Observers& observers) {
  Machine& machine = processor.machine;
  machine.interrupt_requested = 0;
  if (machine.threads->switch_requested()) switch_thread(processor, observers);
  if (machine.interrupt) {
    if (auto diversion = machine.interrupt(machine, processor.next_pc)) {
      processor.calls.call(diversion->target, diversion->return_address);
      processor.next_pc = diversion->target;
    }
  }
  if (kThreaded != (machine.threads->live() > 1)) throw ChangeOfLoop{};
}

// kChecked counts the instructions and makes the checks of --strict that need the one before; kThreaded counts the
// time slice of the running thread.
template <bool kObserved, bool kChecked, bool kThreaded>
[[noreturn]] void execute(Processor& processor, CodeCache& cache, const Observers& observers, uint64_t& left,
                          uint64_t max_instructions) {
  Machine& machine = processor.machine;
  Code code;
  uint64_t previous = 0;
  for (;;) {
    if (kThreaded && processor.slice-- == 0) machine.threads->request_switch();
    if (machine.interrupt_requested) take_interrupt<kThreaded>(processor, observers);
    const uint64_t pc = processor.next_pc;
    // Until the target is known to be code, the machine's pc stays at the jump.
    if (pc - code.begin >= code.size || pc % kInstructionSize) code = cache.find(machine.memory, pc);
    machine.pc = pc;
    processor.next_pc = pc + kInstructionSize;
    Slot& slot = code.slots[(pc - code.begin) / kInstructionSize];
    if (!slot.step.run) prepare(slot, machine);
    if (kChecked) {
      if (left-- == 0)
        throw OutOfInstructions("the program did not end within " + std::to_string(max_instructions) + " instructions");
      if (slot.step.follows_function && previous == pc - kInstructionSize &&
          falls_through(code.slots[(previous - code.begin) / kInstructionSize].step, pc))
        throw Fault(machine.describe(*std::prev(machine.functions.find(pc))) + " runs past its end into " +
                    machine.describe(pc));
      previous = pc;
    }
    if (kObserved && observers.statistics) observers.statistics->count(slot.timing, machine);
    if (kObserved && observers.trace)
      run_traced(processor, slot.step, observers.trace);
    else
      slot.step.run(processor, slot.step);
    if (kChecked && slot.step.moves_stack) processor.calls.follow_stack();
  }
}

template <bool kObserved, bool kThreaded>
[[noreturn]] void execute(Processor& processor, CodeCache& cache, const Observers& observers, uint64_t& left,
                          uint64_t max_instructions) {
  if (processor.machine.strict || max_instructions != kNoLimit)
    execute<kObserved, true, kThreaded>(processor, cache, observers, left, max_instructions);
  execute<kObserved, false, kThreaded>(processor, cache, observers, left, max_instructions);
}

template <bool kThreaded>
[[noreturn]] void execute(Processor& processor, CodeCache& cache, const Observers& observers, uint64_t& left,
                          uint64_t max_instructions) {
  if (observers.statistics || observers.trace)
    execute<true, kThreaded>(processor, cache, observers, left, max_instructions);
  execute<false, kThreaded>(processor, cache, observers, left, max_instructions);
}

}  // namespace

int run(Machine& machine, const Observers& observers, uint64_t max_instructions) {
  Processor processor{machine, CallStack(machine), machine.pc};
  CodeCache cache;
  uint64_t left = max_instructions;
  try {
    for (;;) {
      try {
        if (machine.threads->live() > 1) execute<true>(processor, cache, observers, left, max_instructions);
        execute<false>(processor, cache, observers, left, max_instructions);
      } catch (const ChangeOfLoop&) {
      }
    }
  } catch (const Exit& exit) {
    machine.ending_signal = exit.signal;
    charge_thread(machine, observers);
    return exit.status;
  }
}

void charge_thread(Machine& machine, const Observers& observers) {
  if (observers.statistics) machine.threads->charge(observers.statistics->instructions, observers.statistics->cycles);
}
}  // namespace qx
