// Replaces each call of a __builtin_qx_ routine by the vector operation that it stands for.
//
// A name is a stem and a suffix for the element type; in a packed one, "lo" or "up" before the suffix chooses a half.

#include <algorithm>

#include "il1/temps.h"
#include "il2/call.h"
#include "il2/inline.h"
#include "il2/state.h"
#include "il2/vector.h"
#include "option/settings.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// The SI32 constants that may follow a builtin's operands. Comparisons and roundings count down in the order of their
// codes.
enum option_code {
  CACHED = -1,
  UNCACHED = -2,
  OVERTAKING = -3,
  NON_OVERTAKING = -4,
  EXACT = -5,
  FIRST_COMPARISON = -11,
  FIRST_ROUNDING = -31
};

struct BuiltinCall {
  STAT* stat;
  Rewriter r;
  operation_word word;  // of the operation to be made, with its half
  std::string_view name;

  const OPER* call() const { return stat->oper; }
  // Null past the last one.
  VALUE* argument(int n) const { return n < call()->arguments().size() ? call()->arguments()[n] : nullptr; }
  memory_address address(int n) const { return memory_address(call()->argument_vars()[n], argument(n)); }
  // 0 if that argument is none.
  int option(int n) const {
    return CONST_Is_Int(argument(n)) && argument(n)->dtype == DTYPE_SI32 ? CONST_Int_Value(argument(n)) : 0;
  }

  void become(VALUE* a, VALUE* b = nullptr, VALUE* c = nullptr) { r.become(compute(word, r.dest->dtype, a, b, c)); }
};

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

packed_half half_named(std::string_view name, operation_word word) {
  constexpr int SUFFIX_LENGTH = 2;
  name.remove_suffix(SUFFIX_LENGTH * (word.has(MOD_result_type) ? 2 : 1));
  return ends_with(name, "lo") ? HALF_LO : ends_with(name, "up") ? HALF_UP : HALF_PN;
}

// A length of zero stands for none.
void IL2_Vector_Length_To_Temp(Rewriter& r) {
  if (!r.lanes.length || CONST_Is_Int(r.lanes.length, 0))
    r.lanes.length = il1_vector_length_value ? il1_vector_length_value : si32(GLOB_max_vector_length);
  r.lanes.length = r.in_temp(r.lanes.length);
}

// ---- Computation

void in_order(BuiltinCall& c) {
  if (c.word.is(OP_LVL)) return c.r.become(OPER_New_Lvl(c.argument(0)));
  c.become(c.argument(0), c.argument(1), c.argument(2));
}

// The count comes first. The machine shifts all 64 bits of a lane, and a signed 32-bit element lies there extended
// by its sign, which a logical shift to the right would bring into the element: it is shifted from its 32 bits alone.
template <shift_kind kind>
void shift_by(BuiltinCall& c) {
  c.word.set_shift(kind);
  VALUE* value = c.argument(1);
  if (kind == SHIFT_LSR && c.r.dest->dtype == DTYPE_SI32 && !c.word.has(MOD_half))
    value = c.r.let(compute(OP_VBAND, DTYPE_I32, u64(LOW_HALF), value));
  c.become(value, c.argument(0));
}

// So does the selector.
void shuffle(BuiltinCall& c) { c.become(c.argument(1), c.argument(2), c.argument(0)); }

void merge(BuiltinCall& c) {
  c.r.lanes.mask = c.argument(0);
  VALUE* if_set = c.argument(1);
  if (!VALUE_Is_Vector_Temp(if_set)) if_set = c.r.let(compute(OP_VBRD, c.r.dest->dtype, if_set));
  c.become(if_set, c.argument(2));
}

// The machine counts over all 64 bits of a lane, where a 32-bit element lies extended: the element is counted from
// its own bits, and its leading zeros are 32 fewer.
void count_bits(BuiltinCall& c) {
  VALUE* value = c.argument(0);
  const bool is_narrow = DTYPE_Width(c.r.dest->dtype) == 32;
  if (is_narrow) value = c.r.let(compute(OP_VBAND, DTYPE_I32, u64(LOW_HALF), value));
  if (!is_narrow || c.word.is(OP_VPOPCNT)) return c.become(value);
  VALUE* zeros = c.r.let(compute(c.word, DTYPE_I64, value));
  c.r.become(compute(OP_VADD, c.r.dest->dtype, si32(-int(DTYPE_Width(DTYPE_I32))), zeros));
}

void set_element(BuiltinCall& c) {
  c.r.set(c.r.dest, copy(c.argument(0)));
  c.become(c.argument(2), c.argument(1));
}

void find_last(BuiltinCall& c) {
  c.word.set_finds_last(true);
  in_order(c);
}

void reciprocal_root(BuiltinCall& c) {
  c.word.set_inexact(c.option(1) != EXACT);
  in_order(c);
}

// What takes a sequence is computed for both halves, even if only one is asked for.
void widen_to_both_halves(BuiltinCall& c) {
  if (!c.word.has(MOD_half) || c.word.half() == HALF_PN) return;
  c.word.set_half(HALF_PN);
  if (VALUE* mask = c.r.lanes.mask; VALUE_Is_Temp(mask))
    c.r.lanes.mask = c.r.let(compute(OP_MCOMB, DTYPE_I128, mask, mask));
}

void divide_halves(BuiltinCall& c) {
  widen_to_both_halves(c);
  in_order(c);
}

// The machine has no unsigned extremes.
void extreme(BuiltinCall& c) {
  const bool packed = c.word.has(MOD_half);
  if (c.r.dest->dtype != (packed ? DTYPE_I32 : DTYPE_I64)) return in_order(c);
  widen_to_both_halves(c);
  in_order(c);
  IL2_Expand_Vmax_Vmin(c.stat);
}

void convert_elements(BuiltinCall& c) {
  if (c.word.has(MOD_rounding)) {
    const int rounding = FIRST_ROUNDING - c.option(1);
    c.word.set_rounding(rounding >= ROUND_RW && rounding <= ROUND_RA ? rounding_mode(rounding) : ROUND_RN);
  }
  // One packed instruction serves both signednesses, and none leads from F32 to SI64.
  const DTYPE to = c.word.is(OP_PVFIX) ? DTYPE_SI32 : c.r.dest->dtype;
  c.r.become(conversion(c.word, to, c.argument(0)));
  if (c.word.is(OP_VFIX) && to == DTYPE_SI64) IL2_Expand_Vfix(c.stat);
}

void form_mask(BuiltinCall& c) {
  require(VALUE_Is_Const(c.argument(1)));
  const int64_t code = FIRST_COMPARISON - CONST_Int_Value(c.argument(1));
  require(code >= CMP_EQ && code <= CMP_CNUM);
  const DTYPE dtype = c.argument(0)->dtype;
  c.word.set_comparison(comparison_code(code));
  c.r.become(compute(c.word, DTYPE_Is_Pointer(dtype) ? DTYPE_SI64 : dtype, c.argument(0)));
}

// ---- Memory

// Sets the type and the access flags in the word, and gives the address with its stride if the group takes one.
memory_address read_access_options(BuiltinCall& c, int address_argument, DTYPE element) {
  const bool is_strided = !c.word.has(MOD_no_reorder), is_store = c.word.has(MOD_non_overtaking);
  c.word.set_type(dtype_value_kind(element));
  if (!is_strided) c.word.set_no_reorder(true);
  if (is_store) c.word.set_non_overtaking(true);

  VALUE* stride = nullptr;
  for (int n = address_argument + 1; VALUE* given = c.argument(n); ++n) {
    if (is_strided && given->dtype == DTYPE_SI64) {
      require(!stride, "Two or more stride values are specified.");
      stride = given;
      continue;
    }
    require(given->dtype == DTYPE_SI32, "Unknown argument is specified.");
    require(VALUE_Is_Const(given));
    const int64_t code = CONST_Int_Value(given);
    if (code == CACHED || code == UNCACHED) c.word.set_uncached(code == UNCACHED);
    if (is_store && (code == OVERTAKING || code == NON_OVERTAKING)) c.word.set_non_overtaking(code == NON_OVERTAKING);
  }
  if (is_strided && !stride) {
    require(DTYPE_Width(element) == 32 || (DTYPE_Width(element) == 64 && !c.word.has(MOD_half)));
    stride = si64(DTYPE_Bytes(element));
  }
  // Lanes one element apart overlap, and an access of both halves of each would move the next element too, past the
  // end of the last one; the halves that one element fills are those in which its type lies.
  if (c.word.has(MOD_half) && c.word.half() == HALF_PN && CONST_Is_Int(stride, DTYPE_Bytes(element)))
    c.word.set_half(element == DTYPE_F32 ? HALF_UP : HALF_LO);
  return c.address(address_argument).strided(stride);
}

void load(BuiltinCall& c) {
  const memory_address address = read_access_options(c, 0, c.r.dest->dtype);
  c.r.become(OPER_New_Load(c.word, c.r.dest, address, c.r.lanes));
}

void store(BuiltinCall& c) {
  const memory_address address = read_access_options(c, 1, c.argument(0)->dtype);
  c.r.become(OPER_New_Store(c.word, c.argument(0), address, c.r.lanes));
}

void prefetch(BuiltinCall& c) {
  const bool is_narrow = ends_with(c.name, "i") || ends_with(c.name, "sf");
  VALUE* stride = c.call()->arguments().size() == 2 ? c.argument(1) : si64(is_narrow ? 4 : 8);
  c.r.become(OPER_New_Prefetch(c.address(0).strided(stride)));
}

memory_address mask_word_address(const BuiltinCall& c, int word) {
  memory_address address = c.address(0);
  address.offset = si64(word * WORD_BYTES);
  return address;
}

void load_mask(BuiltinCall& c) {
  VALUE* words[MASK_WORDS];
  for (int i = 0; i < MASK_WORDS; ++i)
    c.r.emit(OPER_New_Load({OP_LD, TC_I64}, words[i] = IL_New_Temp(DTYPE_I64), mask_word_address(c, i)));
  c.r.become(OPER_New_Nary(c.word, c.r.dest, {words, MASK_WORDS}));
}

// The address comes first.
void store_mask(BuiltinCall& c) {
  VALUE* words[MASK_WORDS];
  // The trace scheduler takes one result of an operation, so each of these leaves the other words out.
  for (int i = 0; i < MASK_WORDS; ++i) {
    VALUE* only[MASK_WORDS] = {};
    only[i] = words[i] = IL_New_Temp(DTYPE_I64);
    c.r.emit(OPER_New_Svm({only, MASK_WORDS}, c.argument(1)));
  }
  const auto store_word = [&](int i) { return OPER_New_Store({OP_ST, TC_I64}, words[i], mask_word_address(c, i)); };
  for (int i = 0; i < MASK_WORDS - 1; ++i) c.r.emit(store_word(i));
  c.r.become(store_word(MASK_WORDS - 1));
}

struct builtin_family {
  builtin_kind first, last;
  operation_group group;
  void (*expand)(BuiltinCall&);
};

constexpr builtin_family families[] = {
#define FAMILY(first, last, group, expander) {BFK_qx_##first, BFK_qx_##last, OP_##group, expander},
#include "il2/vector_builtins.def"
};

const builtin_family* family_of(builtin_kind builtin) {
  const builtin_family* family = std::partition_point(std::begin(families), std::end(families),
                                                      [&](const builtin_family& row) { return row.last < builtin; });
  return family != std::end(families) && family->first <= builtin ? family : nullptr;
}

}  // namespace

void IL2_Inline_Vector_Builtin(STAT* stat) {
  const builtin_kind builtin = IL2_Called_Builtin(stat);
  const builtin_family* family = family_of(builtin);
  if (!family) return;

  BuiltinCall c = {stat, Rewriter(stat), family->group, builtin_name(builtin)};
  const OPER_properties& shape = OPER_property_table[family->group];
  if (shape.has(SLOT_dest) && !c.r.dest) return STAT_Remove(stat);
  if (c.word.has(MOD_half)) c.word.set_half(half_named(c.name, c.word));
  // An element copy keeps its length as it is given.
  if (shape.has(SLOT_vector_length) && !c.word.is(OP_VASSIGN)) IL2_Vector_Length_To_Temp(c.r);
  family->expand(c);
  routine_uses_vector_regs = true;
}
