// Start-up of the front end, and what it learns there about the target's types.
#pragma once

#include <array>
#include <cstdint>

namespace kit {

enum IntegerKind {
  ik_char,
  ik_signed_char,
  ik_unsigned_char,
  ik_short,
  ik_unsigned_short,
  ik_int,
  ik_unsigned_int,
  ik_long,
  ik_unsigned_long,
  ik_long_long,
  ik_unsigned_long_long,
  integer_kind_count
};

struct IntegerType {
  int size;  // in bytes
  bool is_signed;
  int64_t min;
  uint64_t max;
};

struct TargetTypes {
  std::array<IntegerType, integer_kind_count> integers;
  int pointer_size;
  int float_size, double_size, long_double_size;
};

// Prepares the host environment and describes the target, whose plain char is signed unless the options say otherwise.
// To be called before a module is begun.
void start_front_end(bool plain_char_is_signed = true);

const TargetTypes& target_types();

// The front end's own switches for how far it takes a translation unit: it may stop before it lowers its IL, or
// before it hands the IL on for code; and it may leave out the routines that nothing needs.
struct FrontEndSwitches {
  bool no_il_lowering = false;
  bool no_code_gen = false;
  bool remove_unneeded_entities = true;
};
FrontEndSwitches& front_end_switches();

}  // namespace kit
