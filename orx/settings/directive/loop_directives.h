// What the user asked for one loop: the defaults that the options give, overwritten by the `#pragma _ORX` directives
// before the loop. LLVM IR has no pragmas, so there every loop uses the module's one record.

#pragma once

#include <cstdint>

struct sym_info;        // the back end's
struct kit_expression;  // the front end's, like the next two
struct orx_clause;
struct orx_variable_cell;

// Whether a directive is on or off, and who said so. Off is not zero, so a switch does not convert to bool.
struct directive_switch {
  uint8_t bits;  // 0: nobody said anything

  constexpr int on_bits() const { return bits & 0x0f; }
  constexpr bool on() const { return on_bits() != 0; }
  constexpr bool off() const { return (bits & 0xf0) != 0; }
  constexpr bool has(directive_switch state) const { return (bits & state.bits) != 0; }
  constexpr void add(directive_switch state) { bits |= state.bits; }
  constexpr bool operator==(directive_switch other) const { return bits == other.bits; }
  constexpr bool operator!=(directive_switch other) const { return bits != other.bits; }
};

constexpr directive_switch ON_BY_OPTION{0x01};
constexpr directive_switch ON_BY_DIRECTIVE{0x02};
constexpr directive_switch ON_BY_COMPILER{0x04};
constexpr directive_switch ON_BY_OPP{0x08};
constexpr directive_switch OFF_BY_OPTION{0x10};
constexpr directive_switch OFF_BY_DIRECTIVE{0x20};
constexpr directive_switch OFF_BY_COMPILER{0x40};
constexpr directive_switch OFF_BY_OPP{0x80};

// Whether loop invariants are moved. The unsafe states include the bit of the safe ones.
enum directive_move : uint8_t {
  MOVE_BY_OPTION = 0x01,
  MOVE_UNSAFE_BY_OPTION = 0x03,
  NOMOVE_BY_OPTION = 0x04,
  MOVE_BY_DIRECTIVE = 0x10,
  MOVE_UNSAFE_BY_DIRECTIVE = 0x30,
  NOMOVE_BY_DIRECTIVE = 0x40,
};
// The half of a directive_move that the directives set.
constexpr uint8_t MOVE_DIRECTIVE_BITS = 0xf0;

enum region_flag : uint8_t {
  REGION_ATOMIC = 0x01,
  REGION_INLINE = 0x02,
  REGION_INLINE_RECURSIVE = 0x04,
  REGION_PARALLEL = 0x08,
  REGION_PARALLEL_SECTIONS = 0x10,
  REGION_SECTION = 0x20,
  REGION_NOINLINE = 0x40,
};

// What the high-level optimiser did to the loop.
enum loop_transform : uint16_t {
  LOPT_COLLAPSED = 0x0001,
  LOPT_COPIED = 0x0002,
  LOPT_FUSED = 0x0004,
  LOPT_INTERCHANGED = 0x0008,
  LOPT_PARALLELIZED = 0x0010,
  LOPT_REROLLED = 0x0020,
  LOPT_RUNTIME_COPIED = 0x0040,
  LOPT_RUNTIME_SCALAR = 0x0080,
  LOPT_RUNTIME_VECTOR = 0x0100,
  LOPT_RUNTIME_SHORTLOOP = 0x0200,
  LOPT_SPLITED = 0x0400,
  LOPT_STRIPMINED = 0x0800,
  LOPT_STRIP_LOOP = 0x1000,
  LOPT_UNROLLED = 0x2000,
};

// The variables that a directive names; null when it was not given. IL-1 generation replaces the front end's list by
// the back end's symbols.
union directive_variables {
  sym_info** symbols;        // null-terminated
  orx_variable_cell* cells;  // the latest first
};

// `unroll` and `outerunroll`: otherwise the factor, or 0 for no unrolling.
constexpr int64_t UNROLL_ANY_FACTOR = -1;

// Lists and expressions are shared between copies, not owned.
struct loop_directive_set {
#define LOOP_SWITCH(field, label) directive_switch field;
#include "directive/loop_switches.def"
  directive_move move;
  uint8_t region_flags;  // region_flag
  uint8_t unused[3];     // no padding, so that records compare as bytes

  uint16_t lopt_;          // loop_transform
  int64_t unrolled_info;   // with LOPT_UNROLLED: non-zero for an outer loop
  int64_t unrolled_count;  // with LOPT_UNROLLED
  int64_t rerolled_info;   // with LOPT_REROLLED: the count

  int64_t concurrent_threshold;
  int64_t loop_count;
  int64_t outerunroll;
  int64_t unroll;
  int64_t vector_threshold;
  int64_t vwork_max_size;

  directive_variables gather_combine;
  directive_variables retain;
  orx_clause* concurrent_clauses;
  orx_clause* for_clauses;
  orx_clause* parallel_clauses;
  kit_expression* vector_length;
  kit_expression* vector_mask;
};

bool operator==(const loop_directive_set& a, const loop_directive_set& b);
inline bool operator!=(const loop_directive_set& a, const loop_directive_set& b) { return !(a == b); }

// The front end's make_schedule_directive_clause.
using schedule_clause_maker = orx_clause* (*)(bool dynamic, bool runtime, bool is_static, int chunk_size);

// Fills in what the options say and leaves the other fields alone. Without a front end there is no schedule clause.
void init_loop_directive_set(loop_directive_set* set, schedule_clause_maker make_schedule_clause = nullptr);

// The module's record, for loops without their own; null until one is installed.
loop_directive_set* get_current_directive();
loop_directive_set* set_current_directive(loop_directive_set* set);
