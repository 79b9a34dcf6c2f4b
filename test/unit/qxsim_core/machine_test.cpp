/*
 * Runs short pieces of assembler text on the simulated machine and checks the registers, the
 * memory, the counts and the message that execute() returns, which is empty when nothing went
 * wrong. One test takes the opcode table through text, encoding and execution; others provoke
 * errors or measure waiting times. Registers and memory live in the fixture's machine m, which
 * tests prepare before execute() and inspect after it. The Calls fixture wraps a routine's body in
 * a call and a return, so that the checks on preserved registers, stack growth and long jumps come
 * into play.
 */
#include <set>

#include "test_machine.h"

namespace qx {
namespace {

// The first or the last of the choices that a rule gives.
Operand extreme_operand(const OperandRule& rule, bool last) {
  // A pair takes two neighbouring registers, so the last one that can start it is 62 for scalars
  // (64 - 2) and 14 for masks (16 - 2).
  const int64_t back = rule.pair ? 2 : 1;
  // The first choice is a register only if the rule leaves no immediate, except for masks; the
  // last choice prefers registers. A rule for a scalar or an integer thus gives its lowest integer
  // first and %s63 last.
  if ((rule.kinds & kVector) && (last || rule.kinds == kVector)) return {kVector, last ? 63 : 0};
  if (rule.kinds & kMask) return {kMask, last ? 16 - back : 2};
  if ((rule.kinds & kScalar) && (last || rule.kinds == kScalar)) return {kScalar, last ? 64 - back : 0};
  if (rule.kinds & kMaskImmediate) return {kMaskImmediate, -2};
  if (rule.kinds & kInteger) return {kInteger, last ? rule.highest : rule.lowest};
  return {kScalar, 0};
}

TEST_F(TestMachine, EverySpellingSurvivesTextAndEncodingAndRuns) {
  std::set<std::string> mnemonics;
  for (const Opcode& opcode : all_opcodes()) {
    // insert() reports a mnemonic already in the set, so two opcodes may not share a spelling.
    EXPECT_TRUE(mnemonics.insert(opcode.mnemonic).second) << opcode.mnemonic;
    for (bool last : {false, true}) {
      Instruction instruction{&opcode, {}, opcode.shape == Shape::HostCall ? 0 : last ? 8 : -8};
      for (unsigned i = 0; i < opcode.operand_count; ++i)
        instruction.operands[i] = extreme_operand(opcode.rules[i], last);
      if (!last && opcode.operation == Operation::Divide) continue;  // needs a vector
      const std::string text = to_text(instruction);
      const std::optional<Instruction> decoded = decode(encode(instruction));
      ASSERT_TRUE(decoded) << text;
      EXPECT_EQ(to_text(*decoded), text);
      // Just the last choices are run: they are registers wherever a rule allows them, and the
      // lines below can fill those with usable values.
      if (!last) continue;

      // Every address leads to the data, and every jump to the next instruction.
      const bool jumps = opcode.shape == Shape::Jump || opcode.shape == Shape::Call;
      // An address that adds two registers gets half from each, as both hold the same value: kCode
      // / 2 twice plus the displacement 8 is kCode + 8, the instruction after the one at kCode. A
      // vector length register must hold 1, since an address would be out of range.
      const bool scalar_access = opcode.rules[1].syntax == Syntax::Index;
      m.s.fill(jumps ? kCode / 2 : scalar_access ? kData / 2 : opcode.shape == Shape::SetLength ? 1 : kData);
      m.v_for_writing(63).fill(kData);
      m.set_length(1);
      // A monitor call expects a request such as kAskForStack builds, so here it is checked as
      // text and encoding alone.
      if (opcode.shape == Shape::MonitorCall) continue;
      EXPECT_EQ(execute(text), "") << text;
      // The assembler has to place the same word that encode() gives, and the run must not have
      // overwritten it.
      EXPECT_EQ(m.memory.load<uint64_t>(kCode), encode(instruction)) << text;
    }
  }
}

TEST_F(TestMachine, StopsWhatIsWrong) {
  // The readable data ends at 0x202000. Four bytes from 0x201ffd would reach 0x202001, and of two
  // vector elements from 0x201ff8 the first fits and the second fails. sic yields 0x100008, so
  // adding 4 gives an address between two instructions. lea.sl fills the upper half of a register,
  // which leaves zero in the lower half that divu.w divides by.
  const std::pair<const char*, const char*> cases[] = {
      {"ld %s0,16", "cannot read 8 bytes at 0x10"},
      {"ldl.sx %s0,0x201ffd", "cannot read 4 bytes at 0x201ffd"},
      {"lea.sl %s1,0x10; ld1b.zx %s0,0x200000(,%s1)", "cannot read 1 byte at 0x1000200000"},
      {"st %s0,0x100000", "cannot write 8 bytes at 0x100000"},
      {"lvl 2; lea %s1,0x201ff8; vst %v0,8,%s1", "cannot write 8 bytes at 0x202000"},
      {"lea %s1,0x200000; b.l (,%s1)", "jump to 0x200000, where there is no instruction"},
      {"sic %s1; b.l 4(,%s1)", "jump to 0x10000c, where there is no instruction"},
      {".long 0", "unknown instruction 0x0"},
      {".long 0x0040000100000000", "unknown instruction 0x40000100000000"},
      {"lea %s1,257; lvl %s1", "the vector length 257 is not from 0 to 256"},
      {"lea %s1,-1; lvl %s1", "the vector length -1 is not from 0 to 256"},
      {"sic %s12; bsic %lr,(,%s12)", "stack overflow: 500000 calls deep"},
      {"or %s1,0,(0)1; divs.l %s0,5,%s1", "integer division by zero"},
      {"lea.sl %s1,1; divu.w %s0,5,%s1", "integer division by zero"},
      {"lvl 1; vbrd %v1,0; vdivs.l %v0,%v1,%v1", "integer division by zero"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(execute(code), message) << code;
}

class Calls : public TestMachine {
 protected:
  static std::string call(const std::string& name) {
    // sic puts the address of the lea into %s12, and name-. is the distance from that same lea, so
    // the sum is the routine's address wherever the code is placed.
    return "\nsic %s12; lea %s12," + name + "-.(,%s12); bsic %lr,(,%s12)\n";
  }

  // Calls a routine with this body from a frame of its own.
  std::string call_routine(const std::string& name, const std::string& body, const std::string& others = "") {
    // The stack and thread pointers are set anew for each call, because a previous body may have
    // moved them. The word at kData + 0x18 points to the block through which kAskForStack passes
    // its request.
    m.s[kSp] = Machine::kStackTop - 256;
    m.s[kTp] = kData;
    m.memory.store(kData + 0x18, kData + 0x100);
    // hostcall 0 comes right after the call to end the run there; otherwise control would go on
    // into the routine's body a second time.
    return execute(call(name) + "hostcall 0\n" + name + ":" + body + "\nb.l.t (,%lr)\n" + others);
  }

  // The request holds 0x13b, %sl and %sp at offsets 0, 8 and 16 of the block. %sp has to be
  // lowered beforehand, as it tells how far the stack must reach; %s61 and %s63 are overwritten.
  const std::string kAskForStack =
      "ld %s61,0x18(,%tp); lea %s63,0x13b; shm.l %s63,0x0(%s61); shm.l %sl,0x8(%s61); shm.l %sp,0x10(%s61); monc\n";
};

TEST_F(Calls, AReturnMustKeepExactlyThePreservedRegisters) {
  for (unsigned number = 0; number < kScalarRegisters; ++number) {
    // A changed link register would send the return elsewhere, so it cannot be tested this way.
    if (number == kLr) continue;
    const std::string name = to_text(Operand{kScalar, number});
    const bool preserved = number == 8 || number == 9 || number == 11 || (number >= 14 && number <= 33 && number != 17);
    const std::string message = call_routine("f", "lea " + name + ",-16(," + name + ")");
    EXPECT_EQ(message.substr(0, message.find(':')), preserved ? "f did not preserve " + name : "");
  }
  // The same change of %sp that is an error in f is accepted from a routine of this name.
  EXPECT_EQ(call_routine("__grow_stack", "lea %sp,-16(,%sp)"), "");
}

TEST_F(Calls, TheMonitorGrowsTheStack) {
  m.s[1] = m.s[62] = 7;
  EXPECT_EQ(call_routine("f", "or %s2,0,%sp; lea %sp,-1000000(,%sp);" + kAskForStack + "st %s1,(,%sp); or %sp,0,%s2"),
            "");
  // The limit must now lie at least 1000000 bytes below the restored %sp. The store through the
  // lowered %sp in the body has shown that the new part can be written.
  EXPECT_LE(m.s[kSl], m.s[kSp] - 1000000);
  // The monitor call must leave the other registers alone: 7 + 7 is still 14.
  EXPECT_EQ(m.s[1] + m.s[62], 14u);
  // lea.sl adds -2 to the upper half, which moves %sp down by 8 GiB, more than the monitor grants.
  EXPECT_EQ(call_routine("f", "lea.sl %sp,-2(,%sp);" + kAskForStack).substr(0, 14), "stack overflow");
}

// h restores the %sp that f saved and jumps to back, so g and h never return. The check on g must
// be dropped with them while the one on f stays: f passes if it undoes the change to %s18 and is
// reported by name if it does not.
TEST_F(Calls, ChecksGoOnAfterALongJump) {
  // f calls g, which spoils %s18 and calls h, which jumps back into f.
  const std::string body = "or %s40,0,%lr; lea %sp,-176(,%sp); or %s41,0,%sp; sic %s42; lea %s42,back-.(,%s42)" +
                           call("g") + "back: lea %sp,176(,%sp); or %lr,0,%s40;";
  const std::string others = "g: lea %sp,-176(,%sp); lea %s18,1(,%s18)" + call("h") + "h: or %sp,0,%s41; b.l (,%s42)";
  EXPECT_EQ(call_routine("f", body + "lea %s18,-1(,%s18)", others), "");
  EXPECT_EQ(call_routine("f", body, others).substr(0, 23), "f did not preserve %s18");
}

TEST_F(TestMachine, PoisonReachesWhatWasWrittenSinceTheLastTime) {
  // Host call 1 poisons what a call destroys, host call 2 just %v5. That register is written again
  // in between, so the second poisoning must not take it for already done.
  m.host_call = [](Machine& machine, uint32_t number) {
    if (number == 0) throw Exit{0};
    machine.poison(number == 1 ? kDestroyedByCall : RegisterSet{0, 1 << 5});
  };
  EXPECT_EQ(execute("lea %s18,1; lea %s34,1; vbrd %v5,1; vbrd %v6,1; hostcall 2; vbrd %v5,1; hostcall 1; vseq %v0"),
            "the vector length is used before it is set or after a call has destroyed it");
  EXPECT_EQ(m.s[18], 1u);
  // The whole vector is poisoned, up to element 255, not merely the elements written.
  for (uint64_t value : {m.s[34], m.v(5)[255], m.v(6)[0]}) EXPECT_EQ(value, kPoison);
  EXPECT_EQ(m.vm[0].words[0], ~0ull);
}

TEST_F(TestMachine, AnInstructionWaitsForItsOperandsOnly) {
  auto count = [&](const char* code) {
    Statistics s;
    EXPECT_EQ(execute(code, {&s}), "");
    // The counts include one instruction more than the text shows, which is why two instructions
    // count as 3.
    return std::vector<uint64_t>{s.instructions, s.vector_instructions, s.vector_elements, s.cycles};
  };
  using Counts = std::vector<uint64_t>;
  EXPECT_EQ(count("fdiv.d %s0,%s1,%s2; or %s3,0,%s1"), (Counts{3, 0, 0, 3}));
  // The or now reads the quotient in %s0 and waits for it: 18 cycles instead of 3.
  EXPECT_EQ(count("fdiv.d %s0,%s1,%s2; or %s3,0,%s0"), (Counts{3, 0, 0, 18}));
  // The conditional move may keep the old %s1, so that is an operand too, and it is the second
  // half of the pair that fadd.q writes.
  EXPECT_EQ(count("fadd.q %s0,0,%s2; cmov.l.eq %s1,%s2,0"), (Counts{3, 0, 0, 7}));
  // Two vector instructions at length 10 make 20 elements; negm counts as a vector instruction but
  // adds no elements.
  EXPECT_EQ(count("lvl 10; vseq %v1; vfmk.l.eq %vm1,%v1; negm %vm2,%vm1"), (Counts{5, 3, 20, 8}));
}

}  // namespace
}  // namespace qx
