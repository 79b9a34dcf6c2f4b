// Chooses the vector form of a load or a store by how its address moves.
#include <algorithm>
#include <cstdio>

#include "disamb/deriv.h"
#include "option/settings.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_mask.h"
#include "p2vec/records/pools.h"
#include "source_info/position.h"
#include "symtab/routine_state.h"
#include "symtab/stat_marks.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

constexpr int stencil_element_bytes = 4;

// The symbol array ends at a null entry, and a null array or a null variable gives false. An entry
// matches the variable itself or the symbol that SYM_Base_Symbol gives for it.
bool is_listed(directive_variables list, const VAR* var) {
  for (sym_info** symbol = list.symbols; var && symbol && *symbol; ++symbol)
    if ((*symbol)->var && ((*symbol)->var == var || (*symbol)->var == SYM_Base_Symbol(var))) return true;
  return false;
}

// The estimate counts elements, not bytes. A last subscript with a constant stride of 4 already
// gives elements. If that yields nothing, or 0, the constant offsets of the address parts are
// added up in bytes and divided by 4: a sum of 12 gives 3, which is odd, and a sum of 8 gives 2,
// which is not. The remainder is compared with 0 rather than 1 because -3 % 2 is -1 in C++.
bool starts_inside_pair(const STAT* stat) {
  const OPER* op = stat->oper;
  int64_t estimate = 0;
  if (op->has(SLOT_subscript_indexes) && !op->subscript_indexes().empty() &&
      CONST_Is_Int(op->subscript_strides().back(), stencil_element_bytes))
    estimate = ILG_Constant_Offset(stat, op->subscript_indexes().back());
  if (estimate == 0) {
    for (const VALUE* part : VEC_Address_Parts(op)) estimate += ILG_Constant_Offset(stat, part);
    estimate /= stencil_element_bytes;
  }
  if (P2OPT_packed_debug) std::fprintf(stderr, "Notice: ILG:Packed PVLOAD estimated offset=%d\n", int(estimate));
  return estimate % 2 != 0;
}

// Three ways to an address, tried in this order: the operands as they stand when one index steps
// them, the start address with the counter's increment as stride, and otherwise an address built
// from the pattern's sum. Only the second replaces the whole address; the other two fill in its
// parts and keep the rest of the directed access.
vector_access strided_access(vector_piece& piece, const VSTAT* vstat, const access_pattern& pattern) {
  vector_access access = ILG_Directed_Access(piece, vstat);
  memory_address& address = access.address;
  if (ILG_Steps_By_One_Index(vstat)) {
    ILG_Prepare_Address_Operands(piece.body, vstat, &address.displacement, &address.offset, &address.base,
                                 &address.stride, piece.body.position);
    return access;
  }
  if (const INDEX_INFO* counter = pattern.counter) {
    access.address = ILG_Start_Address(piece, piece.body, vstat);
    access.address.stride = ILG_Index_Operand(piece.body, counter->Incr, counter->Incr_Flag);
    return access;
  }
  address.offset = ILG_Address_From_Sum(piece, pattern.sum, piece.body.position, vstat, &address.stride, &address.base,
                                        pattern.count);
  // The sum supplies offset, stride and base. The displacement still has to be brought to its
  // value at the start of the piece.
  address.displacement = ILG_Start_Part(piece, piece.body, vstat, address.displacement);
  return access;
}

// ---- Accesses that a register stands for

TEMP* directed_register(vector_piece& piece, const VSTAT* vstat, DTYPE dtype) {
  // Null means that the access has to use memory or another register. The first access to the
  // variable creates the register, and so its dtype decides the register's type; later loads and
  // stores find the same one through var->reg_temp.
  VAR* var = vstat->oper()->var();
  if (!P2OPT_vec_vreg_directive || !var || !var->is_vreg) return nullptr;
  if (POSITION_Is_Known(piece.body.position))
    report_loop_vector_diag(piece.loop, MSG_REPLACED_WITH_VECTOR_REGISTER, piece.body.position,
                            VEC_Memory_Symbol_Name(vstat->oper()));
  if (!var->reg_temp) {
    var->reg_temp = ILG_New_Vector_Reg_Temp(piece.body, dtype);
    var->reg_temp->vreg = true;
    vreg_temps.push_back(var->reg_temp);
  }
  return var->reg_temp;
}

// A value for which no sum can be formed counts as varying.
bool is_fixed_in(QLOOP* outer, const STAT* reader, VALUE* value) {
  const SUM* sum = ILG_Arith_Of(outer, reader, value);
  return sum && !ILG_Sum_Varies(outer, sum);
}

// The branch on which it depends whether the inner loop runs; null if it always does.
const STAT* guard_of(const QLOOP* inner) {
  const BBLOCK* entry = inner->pre_header;
  // A pre-header that dominates the outer latch is passed in each outer iteration that gets to the
  // latch, so no branch decides about it. Otherwise the branch is the last statement of its only
  // predecessor, which must exist: can_hoist checks that before open_hoisted_code relies on it.
  return DOM_Dominates(entry, inner->parent->info->latch_block) ? nullptr : BBLOCK_Only_Pred(entry)->last_stat;
}

// The register can be filled before the outer loop if each run of the inner one starts by reading all of it, from an
// address and under a guard that are known there.
bool can_hoist(const vector_piece& piece, const VSTAT* load) {
  QLOOP* outer = piece.loop->parent;
  // The register holds one strip, so a loop of several strips would overwrite it, and a load that
  // some iterations skip would not read all of it.
  if (!piece.ploop->single_strip || !piece.runs_always(load->block())) return false;
  // No member of the group may come before the load. With a store at isn 5 and the load at isn 8,
  // the load has to see what the store wrote, which a register filled before the outer loop would
  // not hold.
  for (const VSTAT* member = load->vmem_group->group_members; member; member = member->next_in_group)
    if (member->isn < load->isn) return false;

  // A part that is no index of the inner loop must not change in the outer loop. For an index only
  // the start matters: it must be a constant, or be assigned from a value that is the same in all
  // outer iterations.
  for (VALUE* part : VEC_Address_Parts(load->oper())) {
    const INDEX_INFO* index = VEC_Index_Info_Of(piece.loop, part);
    const STAT* init = index ? index->Init_Stat : nullptr;
    if (!index ? !VEC_Invariant_Temp(outer, part)
               : !VALUE_Is_Const(index->Init) &&
                     !(init->oper->is(OP_ASSIGN) && is_fixed_in(outer, init, init->oper->src1())))
      return false;
  }
  const BBLOCK* entry = piece.loop->pre_header;
  if (DOM_Dominates(entry, outer->info->latch_block)) return true;
  const BBLOCK* test = BBLOCK_Only_Pred(entry);
  // The guard is going to be copied to a place before the outer loop. So it must be reached in
  // each outer iteration that gets to the latch, and its operands must already have their values
  // out there.
  if (!test || !DOM_Dominates(test, outer->info->latch_block) || !OPER_Is_Branch(test->last_stat->oper)) return false;
  for (VALUE* operand : test->last_stat->oper->uses())
    if (!VEC_Invariant_Temp(outer, operand)) return false;
  return true;
}

// Puts code on the edge into the outer loop and returns the block where it can grow. Control goes
// from the outer pre-header through the copied guard and the optional length test to the hoisted
// loads, then to join and on into the loop. Both tests lead to join when the inner loop would not
// run.
BBLOCK* open_hoisted_code(vector_piece& piece) {
  QLOOP* outer = piece.loop->parent;
  BBLOCK* next = BBLOCK_First_Succ(outer->pre_header);
  generation_context* context = piece.body.context;
  ILG_cursor at{context, BBLOCK_Split_Edge(outer->pre_header, next), context->position};
  // The second split needs the edge from the new block to next, so the successors may be removed
  // only afterwards.
  BBLOCK* join = BBLOCK_Split_Edge(at.block, next);
  BBLOCK_Remove_Succs(at.block);

  if (const STAT* guard = guard_of(piece.loop)) {
    BBLOCK* test = ILG_Append_Own(at, OPER_Copy(guard->oper))->bblock;
    add_flow_edge(test, join);
    at.continue_in(ILG_New_Block());
    if (BBLOCK_First_Succ(guard->bblock) != piece.loop->pre_header) BBLOCK_Swap_Succs(test);
  }
  if (P2OPT_vec_move_out_vmem_vl_check) {
    VALUE* length = piece.info().loop_length;
    // ILG_Begin_If continues in the block for a positive length and returns the block for the
    // other case, which is linked to join here. A length of 0 thus skips the hoisted loads.
    add_flow_edge(ILG_Begin_If(at, length, CMP_GT, CONST_Int(length->dtype, 0)), join);
  }
  add_flow_edge(at.block, join);
  return at.block;
}

void hoist_load(vector_piece& piece, const VSTAT* load, const SUM* sum) {
  // The first hoisted load opens the code; later ones are appended to the same block and share its
  // tests.
  if (!piece.hoisted_end) piece.hoisted_end = open_hoisted_code(piece);
  ILG_cursor at{piece.body.context, piece.hoisted_end, piece.body.position};
  // The length of the strip is not set yet at this point. As can_hoist admits only a single strip,
  // the length of the whole loop serves instead.
  at.length = ILG_Emit_Assign(at, ILG_New_Vector_Temp(piece.length->dtype), piece.info().loop_length);

  vector_access access = ILG_Directed_Access(piece, load);
  memory_address& address = access.address;
  start_values known;
  const scoped_value remembered(ILG_known_starts, &known);
  if (ILG_Steps_By_One_Index(load)) {
    ILG_Prepare_Address_Operands(at, load, &address.displacement, &address.offset, &address.base, &address.stride,
                                 at.position);
  } else {
    // The inner loop's indexes have no value yet before the outer loop, so each part that is one
    // is replaced by its start, computed here.
    for (VALUE** part : {&address.base, &address.offset, &address.displacement})
      if (INDEX_INFO* index = VEC_Index_Info_Of(piece.loop, *part)) *part = ILG_Moved_Index_Start(at, load, index, *part);
    address.stride = ILG_Stride_Of_Sum(at, piece.loop, sum, known);
  }
  // Stored in the group, the register is found by the group's other accesses, and the load is not
  // hoisted a second time.
  load->vmem_group->vector = ILG_New_Vector_Reg_Temp(at, load->oper()->dest()->dtype);
  ILG_Emit_Vload(at, load->vmem_group->vector, access);
}

// The register that mirrors the elements of an access throughout the outer loop, if there is one.
TEMP* outer_loop_register(vector_piece& piece, const VSTAT* vstat, const access_pattern& pattern) {
  if (!vstat->moved || pattern.kind != ACCESS_STRIDED) return nullptr;
  // Only a load can create the register. A store gets one only if a load of its group was hoisted
  // before, and otherwise null.
  if (!vstat->vmem_group->vector && OPER_Is_Load(vstat->oper()) && can_hoist(piece, vstat))
    hoist_load(piece, vstat, pattern.sum);
  return vstat->vmem_group->vector;
}

// ---- Loads

// What a load of another type reads from where `value` was stored.
VALUE* reinterpreted(const ILG_cursor& at, DTYPE dtype, VALUE* value) {
  // Equal types, a 64-bit result and the packed form need no change. Otherwise the value becomes a
  // vector first: between two types other than F32 it goes through Vconv, while F32 on either side
  // takes Vassign, as when an SI32 is read back as F32.
  if (value->dtype == dtype || DTYPE_Width(dtype) == 64 || at.packed_form()) return value;
  TEMP* vector = ILG_Broadcast_Operand(at, value);
  if (dtype != DTYPE_F32 && value->dtype != DTYPE_F32) return ILG_Emit_Vconv(at, dtype, vector);
  return ILG_Emit_Vassign(at, {at, dtype}, vector);
}

// A masked load may touch the elements that the mask leaves out if a directive or option allows
// early loads, or if its address sum equals one recorded in certain_addresses. Without a sum there
// is nothing to compare, and the answer is no.
bool may_read_all_elements(vector_piece& piece, const VSTAT* load) {
  if (ILG_Loads_May_Run_Early(piece.loop)) return true;
  const SUM* sum = ILG_Address_Sum(piece.loop, load->stat);
  return sum && std::any_of(piece.certain_addresses.begin(), piece.certain_addresses.end(),
                            [&](const SUM* certain) { return DE_Sums_Equal(certain, sum); });
}

TEMP* load_vector(vector_piece& piece, const VSTAT* vstat, const access_pattern& pattern) {
  const OPER* op = vstat->oper();
  const ILG_cursor& at = piece.body;
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), false);
  if (pattern.kind == ACCESS_SCATTERED) {
    // Combining is limited to 32-bit results and to arrays that the directive lists. The address
    // computation and the flag on the statement must agree on it.
    const bool combines =
        DTYPE_Width(dest->dtype) == 32 && is_listed(piece.info().directives->gather_combine, op->var());
    ILG_Emit_Vgt(at, dest, ILG_Gather_Statement_Addresses(piece, vstat, combines), ILG_Directed_Access(piece, vstat));
    if (combines) STAT_Set_Vgt_Flag(vstat->stat);
    return dest;
  }

  vector_access access = strided_access(piece, vstat, pattern);
  // A counted access advances only in iterations where the mask is set, so its elements lie
  // together in memory. For the mask 1,0,1,1 three elements are loaded without a mask, and VEXPAND
  // puts them into positions 0, 2 and 3.
  if (pattern.kind == ACCESS_COUNTED && at.mask) {
    TEMP* compressed = ILG_New_Vector_Reg_Temp(at, dest->dtype);
    ILG_Emit_Vload(at.unmasked().with_length(ILG_Mask_Count(at)), compressed, access);
    return ILG_Emit_Binary_Op(at, OP_VEXPAND, dest, compressed);
  }
  access.odd_start = at.packed_stencil() && starts_inside_pair(vstat->stat);
  // Under a mask the load must be exact unless the elements left out may be read too.
  ILG_Emit_Vload(at, dest, access, /*exact=*/at.mask && !may_read_all_elements(piece, vstat));
  return dest;
}

// Until the work vector has been written, the load must still go to memory.
bool is_work_vector_load(const VSTAT* vstat) { return vstat->work_vector && vstat->work_vector->written; }

void vectorize_load(vector_piece& piece, const VSTAT* vstat, const access_pattern& pattern) {
  VALUE* result = vstat->oper()->dest();
  VALUE* value = nullptr;
  if (is_work_vector_load(vstat)) {
    value = reinterpreted(piece.body, result->dtype, ILG_Work_Vector_Value(piece, vstat->work_vector));
  } else if (pattern.kind == ACCESS_FIXED) {
    // A fixed address gives one value for all iterations, so the load stays scalar and skips
    // ILG_Finish_Result.
    return ILG_Emit_Scalar_Stat(piece, ILG_Copy_Access(vstat->stat, ILG_Start_Address(piece, piece.body, vstat)),
                                vstat->stat);
  } else {
    value = load_vector(piece, vstat, pattern);
  }
  ILG_Finish_Result(piece, result, value);
}

// An array that a register stands for, or whose elements a register holds for the outer loop, is read from there.
void vectorize_array_load(vector_piece& piece, const VSTAT* vstat, const access_pattern& pattern) {
  VALUE* result = vstat->oper()->dest();
  if (!is_work_vector_load(vstat) && pattern.kind != ACCESS_FIXED) {
    VALUE* value = directed_register(piece, vstat, result->dtype);
    // The directive's register comes first; outer_loop_register, which may emit a hoisted load, is
    // called only if there is none.
    if (value || (value = outer_loop_register(piece, vstat, pattern))) return ILG_Finish_Result(piece, result, value);
  }
  vectorize_load(piece, vstat, pattern);
}

// ---- Stores

// A store that some iterations leave alone takes the last value that one of them stored. Several stores to the place
// may each have the last word, so their values are merged first: the last value of each store alone would let a later
// statement's earlier element win over an earlier statement's later one.
last_element last_stored(vector_piece& piece, const VSTAT* store, VALUE* value) {
  if (!store->shared_store) {
    TEMP* last = ILG_New_Vector_Temp(value->dtype);
    if (store->invariant_store) return {last, ILG_Last_Value(piece.body, last, value)};
    return {last, ILG_Store_Last_Element(piece.body, last, value)};
  }
  VTEMP_INFO* shared = store->store_vtemp->vtemp_info;
  // The first of the stores creates the register, and the others merge into it under their own
  // masks. If one statement stores in iterations 0 and 3 and another in iteration 1, the register
  // holds all three values, the accumulated mask covers 0, 1 and 3, and element 3 is the last.
  if (!shared->vector) shared->vector = ILG_New_Vector_Reg_Temp(piece.body, shared->temp->dtype);
  ILG_Merge_Into(piece.body, shared->vector, value);
  return ILG_Last_Element(ILG_Accumulate_Mask(piece, shared), shared->vector);
}

// A recurrence through a fixed place gets no work vector from the analysis, but later loads need all its values.
void forward_to_later_loads(vector_piece& piece, const VSTAT* store, VALUE* value) {
  WORK_VECTOR* stored = nullptr;
  for (const DEP_INFO* dep : store->deps) {
    VSTAT* load = dep->target;
    // Only a load that surely reads this place, does not come before the store and has no work
    // vector yet takes part. The vector is made for the first such load and shared by the rest, so
    // a store without any costs nothing.
    if (!dep->has(DEF_REF_MEM) || !dep->has(DI_DEFINITE_CONFLICT) || load->isn < store->isn || load->work_vector)
      continue;
    if (!stored) {
      stored = pool_new<WORK_VECTOR>(VEC_Pools().per_loop);
      stored->kind = WORK_VECTOR_MEMORY;
      stored->stat = store->stat;
      ILG_Store_Work_Vector(piece, value, stored);
    }
    load->work_vector = stored;
  }
}

void store_to_fixed_place(vector_piece& piece, const VSTAT* vstat, VALUE* value) {
  const bool carries = VS_TYPE_Is_Iteration(vstat->vs_type);
  if (vstat->work_vector) {
    ILG_Store_Work_Vector(piece, value, vstat->work_vector);
    // The code after the loop makes the store.
    if (!vstat->invariant_store && !carries) return;
  } else if (carries) {
    forward_to_later_loads(piece, vstat, value);
  }

  ILG_cursor& at = piece.body;
  OPER* store = ILG_Copy_Access(vstat->stat, ILG_Start_Address(piece, at, vstat));
  const last_element last = last_stored(piece, vstat, value);
  store->src1() = last.value;
  // With no iteration storing, there is no last element and memory must stay as it is, so the
  // store runs only for a count above 0. A null count makes it unconditional. Because at refers to
  // the body's own cursor, the statements that follow go on in the join block.
  BBLOCK* join = last.count ? ILG_Begin_If(at, last.count, CMP_GT, CONST_Int(DTYPE_SI32, 0)) : nullptr;
  ILG_Append_Own(at, store);
  if (join) at.continue_in(join);
  // The address may be one that only the mask's elements can compute.
  piece.needs_empty_test = true;
}

void vectorize_store(vector_piece& piece, const VSTAT* vstat, const access_pattern& pattern) {
  const ILG_cursor& at = piece.body;
  VALUE* value = ILG_Vector_Operand(piece, vstat, vstat->oper()->src1());
  if (pattern.kind == ACCESS_FIXED) return store_to_fixed_place(piece, vstat, value);
  if (TEMP* vector = directed_register(piece, vstat, value->dtype)) return ILG_Merge_Into(at, vector, value);
  if (pattern.kind == ACCESS_SCATTERED)
    return ILG_Emit_Vsc(at, value, ILG_Gather_Statement_Addresses(piece, vstat, true),
                        ILG_Directed_Access(piece, vstat));

  const vector_access access = strided_access(piece, vstat, pattern);
  if (pattern.kind == ACCESS_COUNTED && at.mask) {
    // The reverse of the counted load: the selected elements are moved together and stored without
    // a mask, as many as the mask has set. A value that is no vector temp is not compressed.
    if (VALUE_Is_Vector_Temp(value)) value = ILG_Emit_Compress_Op(at, VALUE_As_Temp(value));
    return ILG_Emit_Vstore(at.unmasked().with_length(ILG_Mask_Count(at)), value, access);
  }
  ILG_Emit_Vstore(at, value, access);
  // Memory is written as well, and the register gets the same elements under the same mask, so
  // that loads served from it see this store.
  if (TEMP* mirror = outer_loop_register(piece, vstat, pattern)) ILG_Merge_Into(at, mirror, value);
}

bool reloads_scalars(const BBLOCK* block, const STAT* after) {
  // Starts behind the given statement, or at the top of the block if that is null because the
  // block was empty.
  for (const STAT* stat : stats_from(after ? after->next : block->first_stat))
    if (OPER_Is_Load(stat->oper) && !OPER_Is_Vector(stat->oper)) return true;
  return false;
}

}  // namespace

bool ILG_Vovertake_Off(const QLOOP* loop, const VSTAT* vstat) {
  return loop->info->directives->vovertake.on() && !VS_TYPE_Is_Iteration(vstat->vs_type);
}

// The address is taken as the statement has it, so callers still have to replace the parts that
// change in the loop. The flags come from the loop's directives and from what the analysis noted
// on the statement.
vector_access ILG_Directed_Access(const vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  const loop_directive_set& directives = *piece.info().directives;
  vector_access access{op->type(), OPER_Address(op)};
  access.retained = is_listed(directives.retain, op->var());
  // An access that the dependences order, and the accesses of an idiom, which stand for one another, keep their order.
  access.may_be_overtaken =
      ILG_Vovertake_Off(piece.loop, vstat) && !vstat->no_vovertake && !VS_TYPE_Is_Idiom(vstat->vs_type);
  access.may_be_reordered = directives.gather_reorder.on();
  if (access.retained)
    report_loop_vector_diag(piece.loop, MSG_ARRAY_RETAINED, piece.body.position, VEC_Memory_Symbol_Name(op));
  return access;
}

namespace {

// The body's cursor works at the block, under the mask and the length, for the piece of the loop that it is given.
class PieceAt {
 public:
  // The initialisers save the old mask, length and piece before the body overwrites them. The
  // vstat's code must be generated while this object lives.
  PieceAt(vector_piece& piece, BBLOCK* block, VALUE* vl, TEMP* mask, PLOOP* ploop)
      : piece_(piece), mask_(piece.body.mask), length_(piece.body.length), ploop_(piece.ploop) {
    piece.body.block = block;
    piece.body.mask = mask;
    piece.body.length = vl;
    piece.ploop = ploop;
  }
  // The statements may have gone on in a later block, where the body goes on too.
  ~PieceAt() {
    piece_.body.mask = mask_;
    piece_.body.length = length_;
    piece_.ploop = ploop_;
  }
  // A copy would restore the saved state a second time, at the end of its own life.
  PieceAt(const PieceAt&) = delete;

 private:
  vector_piece& piece_;
  TEMP* mask_;
  VALUE* length_;
  PLOOP* ploop_;
};

}  // namespace

STAT* ILG_Vectorize_Load(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* vl, TEMP* mask, PLOOP* ploop) {
  const PieceAt at(piece, block, vl, mask, ploop);
  // Goes straight to vectorize_load, so neither a directive's register nor an outer loop's is
  // considered here, even for an array.
  vectorize_load(piece, vstat, ILG_Classify_Access(piece, vstat));
  return piece.body.block->last_stat;
}

STAT* ILG_Vectorize_Memory_Stat(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* vl, TEMP* mask,
                                PLOOP* ploop) {
  const PieceAt at(piece, block, vl, mask, ploop);
  // Taken before anything is generated, so that the later scan for scalar loads sees only what
  // this call appended to the block.
  const STAT* before = block->last_stat;
  const access_pattern pattern = ILG_Classify_Access(piece, vstat);
  switch (vstat->oper()->group()) {
    case OP_ALD: vectorize_array_load(piece, vstat, pattern); break;
    case OP_LD: vectorize_load(piece, vstat, pattern); break;
    // A store of ST has one place, which vectorize_store finds.
    case OP_AST:
    case OP_ST: vectorize_store(piece, vstat, pattern); break;
    default: ILG_Emit_Scalar_Stat(piece, ILG_Copy_Scalar_Oper(piece.body, vstat->stat), vstat->stat); break;
  }

  // The first address may have been computed from scalar loads, which have no mask.
  if (reloads_scalars(block, before)) piece.needs_empty_test = true;
  const bool is_array_access = vstat->oper()->is(OP_ALD, OP_AST);
  // For a masked array access, a directive or option against moving is enough to ask for the test.
  // The look at the marked blocks is made only if the test is not already needed.
  if (is_array_access && mask &&
      ((piece.info().directives->move & (NOMOVE_BY_OPTION | NOMOVE_BY_DIRECTIVE)) ||
       (!piece.needs_empty_test && ILG_Defs_In_Marked_Blocks(vstat->stat))))
    piece.needs_empty_test = true;
  // Generation may have opened new blocks, so the last statement is taken from where the body
  // stands now, not from the block passed in.
  return piece.body.block->last_stat;
}

bool ILG_Loads_May_Run_Early(const QLOOP* loop) {
  const directive_move move = loop->info->directives->move;
  // The option counts only when it is the whole value, the directive whenever all of its bits are
  // set, whatever other bits accompany them.
  return move == MOVE_UNSAFE_BY_OPTION || (move & MOVE_UNSAFE_BY_DIRECTIVE) == MOVE_UNSAFE_BY_DIRECTIVE;
}
