/*
 * Fixes the host's locale and fills the table of integer, pointer and floating sizes that
 * describes the target. start_front_end checks the configuration first, then records the sizes,
 * and only then derives the integer limits from them. A configuration that fails a check ends in
 * LLVM's fatal error. Other code reads the result through target_types, which is complete only
 * once start_front_end has returned.
 */
#include "kit/startup.h"

#include <llvm/Support/ErrorHandling.h>

#include <clocale>

#include "kit/floats.h"
#include "kit/integers.h"

namespace kit {
namespace {

struct TargetConfiguration {
  bool plain_char_is_signed = true;
  int short_size = 2, int_size = 4, long_size = 8, long_long_size = 8, pointer_size = 8;
  int float_size = 4, double_size = 8, long_double_size = 16;
};

TargetTypes types;

// Numbers are read and written, and characters classified, in the same way on every host.
void host_envir_early_init() {
  // In a locale with a decimal comma, strtod would stop at the point in "1.5" and give 1.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_CTYPE, "C");
}

void check_configuration(const TargetConfiguration& target) {
  // Each rank must be at least as wide as the one before, and none wider than the 64 bits in which
  // values are held.
  if (target.short_size > target.int_size || target.int_size > target.long_size ||
      target.long_size > target.long_long_size || target.long_long_size > int(sizeof(uint64_t)))
    llvm::report_fatal_error("the target's integer sizes are inconsistent");
}

void target_init(const TargetConfiguration& target) {
  auto describe_pair = [](IntegerKind signed_kind, IntegerKind unsigned_kind, int size) {
    types.integers[signed_kind] = {size, true, 0, 0};
    types.integers[unsigned_kind] = {size, false, 0, 0};
  };
  describe_pair(ik_signed_char, ik_unsigned_char, 1);
  describe_pair(ik_short, ik_unsigned_short, target.short_size);
  describe_pair(ik_int, ik_unsigned_int, target.int_size);
  describe_pair(ik_long, ik_unsigned_long, target.long_size);
  describe_pair(ik_long_long, ik_unsigned_long_long, target.long_long_size);
  // A copy of an entry filled above, so it must come after the signed and unsigned char pair.
  types.integers[ik_char] = types.integers[target.plain_char_is_signed ? ik_signed_char : ik_unsigned_char];
  types.pointer_size = target.pointer_size;
}

void set_integer_limits() {
  for (IntegerType& type : types.integers) {
    // A signed type gives one bit to the sign: 4 bytes leave 31 bits, so max is 0x7fffffff and
    // min, its complement, is -2147483648. The unsigned type uses all 32 bits and starts at 0.
    type.max = low_bits_mask(8 * type.size - type.is_signed);
    type.min = type.is_signed ? int64_t(~type.max) : 0;
  }
}

void init_floating_types(const TargetConfiguration& target) {
  auto checked = [](int size, FloatKind kind) {
    if (8 * size != float_width(kind)) llvm::report_fatal_error("the target has a floating type of no known format");
    return size;
  };
  types.float_size = checked(target.float_size, FloatKind::Single);
  types.double_size = checked(target.double_size, FloatKind::Double);
  types.long_double_size = checked(target.long_double_size, FloatKind::Quad);
}

}  // namespace

void start_front_end(bool plain_char_is_signed) {
  host_envir_early_init();
  TargetConfiguration target;
  target.plain_char_is_signed = plain_char_is_signed;
  check_configuration(target);
  target_init(target);
  set_integer_limits();
  init_floating_types(target);
}

const TargetTypes& target_types() { return types; }

FrontEndSwitches& front_end_switches() {
  // Built at the first call, so it can be used even while other static objects are being
  // initialised.
  static FrontEndSwitches switches;
  return switches;
}

}  // namespace kit
