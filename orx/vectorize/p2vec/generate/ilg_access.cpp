// Emits vector loads, stores, gathers and scatters. A load takes what an earlier access has in a register if it can.
#include "p2vec/generate/ilg_access.h"

#include "const/ltconst.h"
#include "disamb/disamb.h"
#include "option/settings.h"
#include "report/report.h"
#include "symtab/var.h"

namespace {

// A packed element holds two 4-byte iterations, so one pair spans 8 bytes of memory and its second
// half starts 4 bytes in.
constexpr int half_bytes = 4;
constexpr int pair_bytes = 8;

VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }

// A variable with both directives or with neither passes silently, as does one whose directive
// suits the loop's form. Otherwise the user gets a message, and the access is emitted just the
// same.
void check_register_directive(const ILG_cursor& at, const VAR* var) {
  if (!var || var->is_vreg == var->is_pvreg || var->is_pvreg == at.packed_form()) return;
  REPORT_Vector_Diag(var->is_pvreg ? MSG_PVREG_IN_VECTOR_LOOP : MSG_VREG_IN_PACKED_LOOP, at.position,
                     var->user_defined_name);
}

// A constant offset stays a constant and the base takes the bytes. Any other offset is widened to
// 64 bits first, so that the sum is not formed in a narrower type.
memory_address advanced(const ILG_cursor& at, memory_address address, VALUE* bytes) {
  if (VALUE_Is_Ltconst(address.offset))
    address.base = ILG_Add(at, address.base, bytes);
  else
    address.offset = ILG_Add(at, ILG_Emit_Conv(at, DTYPE_SI64, address.offset), bytes);
  return address;
}

// The vector forms have all three parts of an array address.
memory_address completed(const ILG_cursor& at, memory_address address) {
  if (!address.displacement) address.displacement = si64(0);
  // Where one load fetches both halves, consecutive elements lie one pair apart, whatever stride
  // the caller gave.
  if (at.pairs_in_memory_order()) address.stride = si64(pair_bytes);
  return address;
}

// An access is cached if either its own directive or the global option asks for it. The two
// ordering modifiers are stated as prohibitions, hence the negations, and are set only on
// operations that have them. In a packed loop the half tells whether an element is one pair in
// memory order or two separately addressed halves.
operation_word access_word(const ILG_cursor& at, operation_group group, const vector_access& access,
                           bool always_retained) {
  operation_word word(group, access.type);
  word.set_uncached(!access.retained && !always_retained);
  if (word.has(MOD_non_overtaking)) word.set_non_overtaking(!access.may_be_overtaken);
  if (word.has(MOD_no_reorder)) word.set_no_reorder(!access.may_be_reordered);
  if (!at.packed_form()) return word;
  return ILG_Vector_Word(at, word).with_half(at.pairs_in_memory_order() ? HALF_PN : HALF_LO_UP);
}

// Two symbol-plus-constant addresses may be distinct objects and still be equal, so the symbol is
// compared by identity and the addend by value. Two absent parts are equal; an absent and a
// present one are not.
bool same_part(const VALUE* a, const VALUE* b) {
  const LTCONST *x = VALUE_As_Ltconst(a), *y = VALUE_As_Ltconst(b);
  if (x && y && x->lttype == LTCONST_plus && y->lttype == LTCONST_plus)
    return x->left == y->left && VEC_Values_Equal(x->right, y->right);
  return a == b || (a && b && VEC_Values_Equal(a, b));
}

// The vector length counts too: a shorter access would leave some elements of the longer one
// unread.
bool same_elements(const OPER* a, const OPER* b) {
  for (slot_id slot : {SLOT_base, SLOT_offset, SLOT_array_displacement, SLOT_stride, SLOT_vector_length})
    if (!same_part(a->value_in(slot), b->value_in(slot))) return false;
  if (a->has(MOD_half) != b->has(MOD_half) || (a->has(MOD_half) && a->half() != b->half())) return false;
  return a->var() == b->var() && a->type() == b->type();
}

// The vector that already holds what `load` would read.
TEMP* find_loaded(const ILG_cursor& at, const OPER* load) {
  std::vector<const VALUE*> inputs;
  for (VALUE* operand : load->uses()) inputs.push_back(operand);
  ILG_earlier_stats earlier(at.block, inputs);
  while (const OPER* op = earlier.next()) {
    if (!OPER_Is_Memref(op)) continue;
    // An unmasked access has every element. A masked load serves only a load under the same mask,
    // and a masked store serves none, since its register need not match memory where the mask is
    // off.
    const bool covers = !OPER_Is_Masked(op) || (OPER_Is_Load(op) && op->mask() == load->value_in(SLOT_mask));
    if (covers && same_elements(op, load)) {
      // After a store, memory holds the stored vector, so a load from the same place can take that
      // register.
      VALUE* held = OPER_Is_Load(op) ? op->dest() : op->src1();
      // Equal addresses within a strip leave only the last of the values stored.
      const bool is_lost =
          OPER_Is_Store(op) && !(CONST_Is_Int(op->value_in(SLOT_stride)) && !CONST_Is_Int(op->stride(), 0));
      // The search gives up here and does not look further back. A store counts only with a
      // nonzero constant stride: with stride 0 all elements land on one address, and an unknown
      // stride might be 0.
      if (is_lost || earlier.changes_later(held) || held->dtype != load->dest()->dtype) return nullptr;
      return VALUE_As_Temp(held);
    }
    // A store that may overlap ends the search, because vectors loaded before it may be stale. It
    // is passed over only when both variables are known and the references are proved disjoint.
    if (OPER_Is_Store(op) && !(op->var() && load->var() && DIS_Refs_Disjoint(op, load))) return nullptr;
  }
  return nullptr;
}

}  // namespace

TEMP* ILG_Reuse_Packed_Load(const ILG_cursor& at, TEMP* dest, const vector_access& access) {
  require(at.packed_form(), "A packed load outside a packed loop");
  memory_address address = completed(at, access.address);
  address.stride = si64(pair_bytes);
  // This load serves only for comparison; it is never appended to the block and is deleted after
  // the search.
  OPER* scratch =
      OPER_New_Load(ILG_Vector_Word(at, {OP_VLOAD, access.type}).with_half(HALF_PN), dest, address, at.lanes());
  TEMP* held = find_loaded(at, scratch);
  OPER_Delete(scratch);
  return held;
}

namespace {

// Tells whether the load has become a copy; the operation is gone then.
bool reuse_loaded(const ILG_cursor& at, OPER* load) {
  TEMP* held = find_loaded(at, load);
  if (!held) return false;
  // No copy is needed when the value already sits in the destination.
  if (held != load->dest()) ILG_Emit_Vassign(at, VALUE_As_Temp(load->dest()), held);
  OPER_Delete(load);
  return true;
}

void ILG_Append_Vload(const ILG_cursor& at, OPER* load) {
  ++at.loop()->info->n_vload;
  ILG_Append(at, load);
}

void ILG_Append_Vstore(const ILG_cursor& at, OPER* store) {
  ++at.loop()->info->n_vstore;
  ILG_Append(at, store);
}

// Takes over `load` either way: it is appended, or deleted in favour of a copy.
void load_or_reuse(const ILG_cursor& at, OPER* load) {
  if (!P2OPT_vec_cse_vload || !reuse_loaded(at, load)) ILG_Append_Vload(at, load);
}

// Loads have no mask. This one runs from the mask's first element to its last, which lie in one object.
TEMP* load_span(const ILG_cursor& elements, operation_word word, TEMP* dest, const memory_address& address) {
  const ILG_cursor at = elements.whole();
  // If elements 3 to 9 are active, `end` is 10 and `first` is 3. The load then starts 3 strides on
  // and reads 7 elements, including inactive ones in between.
  TEMP* end = ILG_Measure_Mask(at, OP_MTONE);
  TEMP* first = ILG_Measure_Mask(at.with_length(end), OP_MLDZ);
  const memory_address start = advanced(at, address, ILG_Multiply(at, ILG_Index_Operand(at, first), address.stride));
  TEMP* span = ILG_New_Vector_Reg_Temp(at, dest->dtype);
  ILG_Append_Vload(at, OPER_New_Load(word, span, start, {nullptr, ILG_Add(at, end, first, /*subtract=*/true)}));
  // The loaded elements start at 0 and must go back to their own places. The move wraps round at
  // MVL, so moving by MVL - 3 puts element 0 at element 3.
  return ILG_Emit_Vmv(at, dest, span, ILG_Add(at, CONST_Int(DTYPE_SI32, MVL), first, /*subtract=*/true));
}

// One of the two iterations of each element of a packed access.
struct half_access {
  packed_half half;
  memory_address address;
};

// In memory order the halves start at the address and 4 bytes on, with the stride unchanged.
// Otherwise each half takes every second iteration: with a stride of 12, the upper half reads
// bytes 0, 24, 48 and the lower one 12, 36, 60.
std::vector<half_access> halves_of(const ILG_cursor& at, const memory_address& address) {
  if (at.pairs_in_memory_order()) return {{HALF_LO, address}, {HALF_UP, advanced(at, address, si64(half_bytes))}};
  const memory_address even = address.strided(ILG_Multiply(at, address.stride, si64(2)));
  return {{HALF_UP, even}, {HALF_LO, advanced(at, even, address.stride)}};
}

void load_exactly(const ILG_cursor& at, operation_word word, TEMP* dest, const memory_address& address) {
  if (!at.packed_form()) {
    load_span(at, word, dest, address);
    return;
  }
  // Each half has its own mask and therefore its own span, so the two are loaded into separate
  // registers.
  std::vector<VALUE*> halves;
  for (const auto& [half, start] : halves_of(at, address))
    halves.push_back(load_span(at.under(ILG_Mask_Half(at, half)), word.with_half(half),
                               ILG_New_Vector_Reg_Temp(at, dest->dtype), start));
  // Outside its span neither has the other half clear, so they cannot be joined by an OR.
  constexpr int upper_of_first_lower_of_second = 3;
  // The shuffle wants the upper half first, but in memory order the lower half comes first in the
  // list.
  if (at.pairs_in_memory_order()) std::swap(halves[0], halves[1]);
  ILG_Append(
      at, OPER_New_Ternary(OP_VSHUFFLE, dest, halves[0], halves[1], si64(upper_of_first_lower_of_second), at.lanes()));
}

// An earlier sum of the two that still holds, so that the neighbours of a stencil share their addresses.
VALUE* ILG_Find_Address_Sum(const ILG_cursor& at, VALUE* offset, VALUE* step, bool subtract) {
  // The offset must be the same object and the first operand, while the step is compared by value.
  // A sum written another way is merely missed, and a new one is emitted.
  ILG_earlier_stats earlier(at.block, {offset});
  while (const OPER* op = earlier.next())
    if (op->is(OP_GADD) && op->operands().size() == 2 && op->operands()[0] == offset && !op->inverted()[0] &&
        VEC_Values_Equal(op->operands()[1], step) && bool(op->inverted()[1]) == subtract &&
        !earlier.changes_later(op->dest()))
      return op->dest();
  return ILG_Add(at, offset, step, subtract);
}

// Pairs that straddle two elements of memory are put together from the pairs on either side.
void load_realigned(const ILG_cursor& at, operation_word word, TEMP* dest, const memory_address& address) {
  VALUE* sides[2];
  for (bool is_after : {false, true}) {
    memory_address side = address;
    side.offset = ILG_Find_Address_Sum(at, address.offset, si64(half_bytes), !is_after);
    sides[is_after] = ILG_New_Vector_Reg_Temp(at, dest->dtype);
    load_or_reuse(at, OPER_New_Load(word, sides[is_after], side, at.lanes()));
  }
  ILG_Emit_Quaternary_Op(at.whole(), OP_VSRD, dest, sides[0], sides[1], si64(8 * half_bytes));
}

}  // namespace

void ILG_Emit_Vload(const ILG_cursor& at, TEMP* dest, const vector_access& access, bool exact) {
  check_register_directive(at, access.address.var);
  const operation_word word = access_word(at, OP_VLOAD, access, P2OPT_vec_retain_load);
  const memory_address address = completed(at, access.address);
  if (access.odd_start) return load_realigned(at, word, dest, address);

  OPER* load = OPER_New_Load(word, dest, address, at.lanes());
  // Without a mask every element is wanted, so the plain load is already exact.
  if (!exact || !at.mask) return load_or_reuse(at, load);
  // Reuse reads no memory, so it is tried before the costlier exact load. On success `load` is
  // already deleted; otherwise it has served its purpose, since `load_exactly` builds its own
  // loads.
  if (P2OPT_vec_cse_vload && reuse_loaded(at, load)) return;
  OPER_Delete(load);
  load_exactly(at, word, dest, address);
}

void ILG_Emit_Vstore(const ILG_cursor& at, VALUE* value, const vector_access& access) {
  check_register_directive(at, access.address.var);
  const operation_word word = access_word(at, OP_VSTORE, access, P2OPT_vec_retain_store);
  const memory_address address = completed(at, access.address);
  TEMP* vector = ILG_Broadcast_Operand(at, value);
  // One store will do when there is no mask or when the halves are addressed separately. Otherwise
  // each half is stored on its own, 4 bytes apart.
  if (!at.mask || !at.pairs_in_memory_order()) {
    ILG_Append_Vstore(at, OPER_New_Store(word, vector, address, at.lanes()));
    return;
  }
  // A store of whole elements cannot leave one half alone.
  for (const auto& [half, start] : halves_of(at, address))
    ILG_Append_Vstore(at, OPER_New_Store(word.with_half(half), vector, start, at.lanes()));
}

// The address vector stands in the base, so gathers match only if their address vectors do. A
// reused gather is neither counted nor reported.
void ILG_Emit_Vgt(const ILG_cursor& at, TEMP* dest, TEMP* addresses, const vector_access& access) {
  OPER* gather = OPER_New_Load(access_word(at, OP_VGT, access, P2OPT_vec_retain_gather), dest,
                               memory_address(access.address.var, addresses), at.lanes());
  if (P2OPT_vec_cse_vgt && reuse_loaded(at, gather)) return;
  ++at.loop()->info->n_vgt;
  report_loop_vector_diag(at.loop(), MSG_VGT_GENERATED, at.position);
  ILG_Append(at, gather);
}

void ILG_Emit_Vsc(const ILG_cursor& at, VALUE* value, TEMP* addresses, const vector_access& access) {
  ++at.loop()->info->n_vsc;
  report_loop_vector_diag(at.loop(), MSG_VSC_GENERATED, at.position);
  ILG_Append(at,
             OPER_New_Store(access_word(at, OP_VSC, access, P2OPT_vec_retain_scatter), ILG_Broadcast_Operand(at, value),
                            memory_address(access.address.var, addresses), at.lanes()));
}

// The copy is not placed in any block. A null displacement keeps the statement's own, and the
// stride in `address` is ignored.
OPER* ILG_Copy_Access(const STAT* stat, const memory_address& address) {
  OPER* op = OPER_Copy(stat->oper);
  if (op->has(SLOT_subscript_indexes)) OPER_Resize(op, SLOT_subscript_indexes, 0);
  op->base() = address.base;
  op->offset() = address.offset;
  if (address.displacement) op->displacement() = address.displacement;
  return op;
}
