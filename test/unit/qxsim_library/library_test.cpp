/*
 * Calls library routines by name on a simulated machine and checks registers, memory and the error
 * number they leave. Arguments are laid out as raw 64-bit slots, with strings and objects first
 * copied into the machine's memory. A second fixture builds type records there and tries exception
 * matching and dynamic casts on them. Within a test the calls share one machine, and some of them
 * take the previous call's result as input.
 */
#include "library/library.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/type_info.h"

namespace qx {
namespace {

// Gives a double as the raw slot in which it is passed or returned.
uint64_t bits(double value) { return bit_cast<uint64_t>(value); }
// The pair is in memory order, so on a little-endian host its second member becomes the upper
// half.
uint64_t halves(float upper, float lower) { return bit_cast<uint64_t>(Pair<float>{lower, upper}); }

class LibraryTest : public testing::Test {
 protected:
  LibraryTest() {
    process.thread = &thread;
    machine.s[kSp] = Machine::kStackTop - 4096;
  }

  // Stores each slot on the stack and the first eight in registers too, so a routine finds its
  // arguments in either place. Registers without a slot keep their values, which some tests use as
  // further arguments. Results beyond %s0 are read from the machine afterwards.
  uint64_t call(const char* name, const std::vector<uint64_t>& slots = {}) {
    for (size_t k = 0; k < slots.size(); ++k) {
      if (k < 8) machine.s[k] = slots[k];
      machine.memory.store(machine.s[kSp] + 176 + 8 * k, slots[k]);
    }
    // Built on the first call and then shared by all tests in the program.
    static const Library library;
    library.serve(process, service_number(name));
    return machine.s[0];
  }

  Address text(const std::string& contents) { return process.duplicate(contents); }
  Address words(const std::vector<uint64_t>& values) {
    // The explicit length keeps zero bytes, at which a plain C string would end.
    return process.duplicate({reinterpret_cast<const char*>(values.data()), 8 * values.size()});
  }
  // Buffer and format take slots 0 and 1, so the caller's list starts at slot 2. The output must
  // fit in 200 bytes with its terminator.
  std::string print(const char* format, std::vector<uint64_t> slots) {
    Address buffer = process.heap.allocate(200);
    slots.insert(slots.begin(), {buffer, text(format)});
    call("sprintf", slots);
    return machine.memory.string(buffer);
  }

  Machine machine;
  Process process{machine, 0x200000000};
  ThreadBlock thread{};
};

// Upper halves of 128-bit numbers, whose lower halves are zero here. In registers the upper half
// comes first, but in variable arguments and in memory it comes second.
constexpr uint64_t kQuadOne = 0x3fff000000000000, kQuadThree = 0x4000800000000000, kQuadSign = uint64_t{1} << 63;

TEST_F(LibraryTest, PrintsVariableArguments) {
  // Each conversion takes just its own width from the slot: %d reads the lower 32 bits, which are
  // -1, and %hhu turns 0x101 into 1. The tie in 2.25 goes to the even digit.
  EXPECT_EQ(print("%d|%hhu|%lx|%-4s|%*.*f|%c%%", {0xdeadbeefffffffff, 0x101, ~0ul, text("ab"), 6, 1, bits(2.25), 'z'}),
            "-1|1|ffffffffffffffff|ab  |   2.2|z%");
  // A long double starts at an even slot. The 1 is in slot 2, so slot 3 is padding, and its poison
  // must not be read.
  EXPECT_EQ(print("%d %+08.2Lf %-5Lg|%d", {1, kPoison, 0, kQuadThree, 0, kQuadOne | kQuadSign, 2}),
            "1 +0003.00 -1   |2");
  // Under '#' a %g keeps its trailing zeros and its point.
  EXPECT_EQ(print("%#Lg %#.3LG %#.1Lg", {0, kQuadOne, 0, kQuadThree, 0, kQuadThree}), "1.00000 3.00 3.");
  EXPECT_THROW(print("%s", {kPoison}), Fault);

  Address buffer = text("......");
  // Returns the length of the whole text, 5, although only two digits and the terminator fit.
  EXPECT_EQ(call("snprintf", {buffer, 3, text("%d"), 12345}), 5u);
  EXPECT_EQ(process.string(buffer, 6), "12");
}

TEST_F(LibraryTest, ScansIntoObjectsOfTheRightSize) {
  // All ones, so that any byte a conversion should not write still shows as ff.
  Address out = words({~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul});
  // A ] right after the [ belongs to the set, so "xy]" is taken. %n stores 16, the characters read
  // so far, but doesn't count towards the result of 5.
  EXPECT_EQ(call("sscanf", {text(" 7 skip 1.5,xy]z 3"), text("%hd %*s %lf,%[]xy]%c%n%Lf"), out, out + 8, out + 16,
                            out + 24, out + 28, out + 32}),
            5u);
  auto got = machine.memory.load<std::array<uint64_t, 6>>(out);
  EXPECT_EQ(got, (decltype(got){0xffffffffffff0007, bits(1.5), 0xffffffff005d7978, 0x10ffffff7a, 0, kQuadThree}));
  // A long double takes its own text and no more, as any number does.
  Address quads = words({~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul});
  EXPECT_EQ(call("sscanf", {text("3e0abc 0x1p0z"), text("%Lf%3s %Lf%c"), quads, quads + 16, quads + 32, quads + 48}),
            4u);
  auto numbers = machine.memory.load<std::array<uint64_t, 7>>(quads);
  EXPECT_EQ(numbers, (decltype(numbers){0, kQuadThree, 0xffffffff00636261, ~0ul, 0, kQuadOne, 0xffffffffffffff7a}));
  EXPECT_EQ(call("sscanf", {text("abcd"), text("%3c"), out}), 1u) << "a width of characters, with no end";
  EXPECT_EQ(machine.memory.load<uint64_t>(out), 0xffffffffff636261);
  EXPECT_EQ(call("sscanf", {text("x"), text("%d"), out}), 0u);
  EXPECT_EQ(int64_t(call("sscanf", {text(""), text("%d"), out})), EOF);
}

TEST_F(LibraryTest, PassesEachKindOfNumber) {
  EXPECT_EQ(call("__fast_sqrtf", {halves(9, 1)}), halves(3, 0));
  EXPECT_EQ(int64_t(call("atoi", {text("-5")})), -5);
  EXPECT_EQ(call("__fdivl", {kQuadOne, 0, kQuadThree, 0}), 0x3ffd555555555555u);
  EXPECT_EQ(machine.s[1], 0x5555555555555555u);
  // The number needs an even slot here as well, so slot 1 is padding after the order 0.
  EXPECT_EQ(call("jnl", {0, kPoison, 0, 0}), kQuadOne);
  EXPECT_EQ(call("__ulfixl", {0x403e000000000000, uint64_t{3} << 48}), kQuadSign + 1);  // 2^63 + 1.5
  // (1 + 2i)(3 + 4i) is -5 + 10i, with the real part in %s0 and the imaginary part in %s1.
  EXPECT_EQ(call("__muldc3", {bits(1), bits(2), bits(3), bits(4)}), bits(-5));
  EXPECT_EQ(machine.s[1], bits(10));
  EXPECT_EQ(call("csqrtl", {kQuadOne | kQuadSign, 0, 0, 0}), 0u);
  EXPECT_EQ(machine.s[2], kQuadOne);
  EXPECT_EQ(call("__multc3", {0, 0, kQuadOne, 0, 0, 0, kQuadThree, 0}), kQuadThree | kQuadSign);
  EXPECT_EQ(call("__fast_sincos", {0}), 0u);
  EXPECT_EQ(machine.s[1], bits(1));
  call("log", {bits(-1)});
  EXPECT_EQ(thread.error_number, EDOM);
}

TEST_F(LibraryTest, PoisonsJustWhatTheRoutineMayDestroy) {
  struct Row {
    const char* name;
    // Bit r stands for register r, which must hold poison afterwards if the bit is set and must
    // not if it is clear. Bit 63 of vectors also tells whether the vector length is lost.
    uint64_t scalars, vectors;
  };
  Address data = words({0, 0});
  for (const Row& row : {Row{"strlen", 0xfffffffc000230fe, ~0ul},
                         {"__vec_memset", 0xfe000000000010fe, 0x80000000000000ff},
                         {"__atomic_add_fetch_1", 0xc000000000000086, 0},
                         {"__vec_pow", 0xe0000000000010fe, 0x1fe},
                         {"__vec_fdiv", 0xc000000000000001, 0x1c}}) {
    for (unsigned r = 0; r < 64; ++r) {
      // The stack pointer has to survive, since call stores the slots relative to it. The 1 in the
      // other registers also serves as the arguments after the address.
      if (r != kSp) machine.s[r] = 1;
      machine.v_for_writing(r).fill(1);
    }
    machine.set_length(1);
    machine.vm[1].words.fill(1);
    call(row.name, {data});
    uint64_t scalars = 0, vectors = 0;
    for (unsigned r = 0; r < 64; ++r) {
      scalars |= uint64_t{machine.s[r] == kPoison} << r;
      vectors |= uint64_t{machine.v(r)[0] == kPoison} << r;
    }
    // Register 0 carries the result, so it is left out of the comparison.
    EXPECT_EQ(scalars | 1, row.scalars | 1) << row.name;
    EXPECT_EQ(vectors, row.vectors) << row.name;
    EXPECT_EQ(machine.has_length(), !(row.vectors >> 63)) << row.name;
  }
}

TEST_F(LibraryTest, VectorRoutinesWorkOnTheActiveElements) {
  // Three lanes at a vector length of 2, so the last one shows what happens to an inactive lane.
  auto lanes = [&](unsigned number) { return std::vector<uint64_t>(&machine.v(number)[0], &machine.v(number)[3]); };
  using Lanes = std::vector<uint64_t>;
  machine.set_length(2);
  machine.v_for_writing(0) = {bits(3), bits(4), bits(5)};
  call("__vec_spow", {bits(2)});
  EXPECT_EQ(lanes(0), (Lanes{bits(8), bits(16), kPoison}));

  // Only lane 1 is active, and its input is the 16 left by the call before.
  machine.vm[1].words = {2};
  call("__vec_sqrt_m");
  EXPECT_EQ(lanes(0), (Lanes{kPoison, bits(4), kPoison}));

  machine.v_for_writing(0) = {halves(2, 3), halves(4, 5)};
  call("__packed_vec_powisf", {2});
  EXPECT_EQ(lanes(0), (Lanes{halves(4, 9), halves(16, 25), kPoison}));

  // The first mask governs upper halves and the second lower ones, so in lane 1 only the lower
  // half is divided: 25 / 2 is 12.5.
  machine.vm[2].words = {1};
  machine.vm[3].words = {3};
  call("__vec_pfdivsf_m", {halves(2, 0)});
  EXPECT_EQ(lanes(0)[0], halves(2, 4.5));
  EXPECT_EQ(lanes(0)[1], (kPoison >> 32 << 32) | halves(0, 12.5));

  machine.v_for_writing(0) = {0x700000001, 0xffffffff00000000};
  call("__packed_vec_popcnt");
  EXPECT_EQ(lanes(0), (Lanes{0x300000001, 0x2000000000, kPoison}));

  machine.v_for_writing(0) = {};
  call("__vec_sincosf");
  EXPECT_EQ(lanes(1), (Lanes{halves(1, 0), halves(1, 0), kPoison}));
}

TEST_F(LibraryTest, AtomicsTouchOnlyTheirBytes) {
  Address object = words({0x1111ffff}), expected = words({5});
  // The old 16 bits, 0xffff, come back sign-extended as -1. Adding 3 leaves 2, with no carry into
  // the 0x1111 above.
  EXPECT_EQ(int64_t(call("__atomic_fetch_add_2", {object, 3})), -1);
  // Fails because the object holds 2 and not 5, but writes that 2 into expected, so the same call
  // then succeeds.
  EXPECT_EQ(call("__atomic_compare_exchange_2", {object, expected, 9}), 0u);
  EXPECT_EQ(call("__atomic_compare_exchange_2", {object, expected, 9}), 1u);
  EXPECT_EQ(machine.memory.load<uint64_t>(object), 0x11110009u);
}

TEST_F(LibraryTest, Heap) {
  Address block = text("kept");
  Address moved = call("realloc", {block, 100000});
  EXPECT_STREQ(machine.memory.string(moved), "kept");
  EXPECT_THROW(call("free", {block}), Fault);
  // Expects the block that realloc gave up to be handed out again, now cleared.
  EXPECT_EQ(call("calloc", {1, 5}), block);
  EXPECT_EQ(machine.memory.load<uint32_t>(block), 0u);
  EXPECT_EQ(call("memalign", {4096, 1}) % 4096, 0u);
  // A full vector of 8-byte elements past the end of the block must still be readable.
  EXPECT_TRUE(machine.memory.find(call("malloc", {1 << 20}), (1 << 20) + 256 * 8, kRead));
  // The product is 2^64, which wraps to 0 in 64 bits, so the overflow has to be noticed.
  EXPECT_EQ(call("calloc", {uint64_t{1} << 32, uint64_t{1} << 32}), 0u);
  EXPECT_EQ(thread.error_number, ENOMEM);
}

class TypeTest : public LibraryTest {
 protected:
  static constexpr uint64_t kVirtual = 1, kPublic = 2, kConst = 1;

  // A record starts with the address of a word holding the kind, then the address of the name,
  // then the fields of that kind.
  Address type(TypeKind kind, std::vector<uint64_t> fields = {}, const char* name = "") {
    fields.insert(fields.begin(), {words({uint64_t(kind)}), text(name)});
    return words(fields);
  }
  // The offset sits above the 8 flag bits and may be negative: at(-24, 3) is 0xffffffffffffe803.
  static uint64_t at(int64_t offset, uint64_t flags) { return uint64_t(offset) << 8 | flags; }
  static uint64_t bases(uint64_t count) { return count << 32; }
  Address pointer(Address to, uint64_t qualifiers = 0) { return type(TypeKind::Pointer, {qualifiers, to}); }
  // No match gives an empty optional, which differs from a match whose value is a null pointer, 0.
  std::optional<uint64_t> match(Address wanted, Address thrown, Address object) {
    return match_handler(machine.memory, wanted, thrown, object);
  }
};

TEST_F(TypeTest, BasesOfADiamond) {
  // Left at 0 and right at 16 each have a `twice` at +8 and share `root` at 40; `hidden` at 32 is private.
  Address root = type(TypeKind::Other), twice = type(TypeKind::Other), hidden = type(TypeKind::Other);
  std::vector<uint64_t> side{bases(2), root, at(-24, kVirtual | kPublic), twice, at(8, kPublic)};
  Address left = type(TypeKind::ManyBases, side), right = type(TypeKind::ManyBases, side);
  Address whole =
      type(TypeKind::ManyBases, {bases(3), left, at(0, kPublic), right, at(16, kPublic), hidden, at(32, 0)});
  // The address handed out lies past the three words. At -24 is the distance to root, which is
  // where the virtual base entries of `side` look. At -16 is the distance back to the start of the
  // object, and at -8 its full type.
  auto table = [&](uint64_t offset) { return words({40 - offset, 0 - offset, whole}) + 24; };
  Address object = words({table(0), table(8), table(16), table(24), table(32), table(40)});

  EXPECT_EQ(match(right, whole, object), object + 16);
  EXPECT_EQ(match(root, whole, object), object + 40);
  // There are two copies, at 8 and at 24, so the match is ambiguous.
  EXPECT_FALSE(match(twice, whole, object));
  EXPECT_FALSE(match(hidden, whole, object));
  EXPECT_EQ(match(pointer(root, kConst), pointer(whole), words({object})), object + 40);
  EXPECT_EQ(match(pointer(root), pointer(whole), words({0})), 0u);

  EXPECT_EQ(cast_dynamically(machine.memory, object + 40, root, whole), object);
  EXPECT_EQ(cast_dynamically(machine.memory, object + 24, twice, right), object + 16);
  // The same `twice` lies inside right, so reaching left means going across through the whole
  // object.
  EXPECT_EQ(cast_dynamically(machine.memory, object + 24, twice, left), object);
  EXPECT_EQ(cast_dynamically(machine.memory, object + 32, hidden, whole), 0u);
  EXPECT_EQ(cast_dynamically(machine.memory, object + 40, root, twice), 0u);
}

TEST_F(TypeTest, QualifiersOfPointers) {
  Address plain = type(TypeKind::Other), nothing = type(TypeKind::Other, {}, "v"), value = words({64});
  EXPECT_EQ(match(pointer(nothing), pointer(plain), value), 64u);
  EXPECT_FALSE(match(pointer(plain), pointer(plain, kConst), value));
  // Adding const at the inner level is refused unless the level above is const too, as in the next
  // check.
  EXPECT_FALSE(match(pointer(pointer(plain, kConst)), pointer(pointer(plain)), value));
  EXPECT_EQ(match(pointer(pointer(plain, kConst), kConst), pointer(pointer(plain)), value), 64u);
  EXPECT_EQ(match(pointer(plain), type(TypeKind::Other, {}, "Dn"), value), 0u);
}

}  // namespace
}  // namespace qx
