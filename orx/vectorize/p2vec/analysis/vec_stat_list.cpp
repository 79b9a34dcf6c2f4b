// Builds the list of a nest's statements, and marks those that have no vector form or need none.
#include <algorithm>

#include "const/const.h"
#include "disamb/derivation.h"
#include "disamb/disamb.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/var.h"

namespace {

bool is_no_op_kind(const OPER* op) { return OPER_Is_Pseudo(op) || op->is(OP_NOP); }

bool is_vector_type(operand_type_code type) { return TC_Is_Word_Integer(type) || type == TC_F32 || type == TC_F64; }

bool fits_an_element(const VALUE* value) {
  const int width = DTYPE_Width(value->dtype);
  return (width == 32 || width == 64) && !DTYPE_Is_Complex(value->dtype) && !VALUE_Is_Vector_Temp(value) &&
         !VALUE_Is_Mask_Temp(value);
}

bool is_invariant_address(const QLOOP* loop, const VALUE* value) {
  for (int steps = 0; !VEC_Invariant_Temp(loop, value); ++steps) {
    const LIST<TDEF*> defs = VALUE_As_Temp(value)->defining_tdefs;
    if (defs.empty() || !defs.rest().empty() || !defs.front()->stat->oper->is(OP_LEA) || steps == STAT_Count())
      return false;
    value = defs.front()->stat->oper->base();
  }
  return true;
}

// What the operation reads. A value wider than an element, or a complex pair, has no element of its own.
bool operands_fit(const OPER* op) {
  for (VALUE* value : op->uses())
    if (!fits_an_element(value)) return false;
  return true;
}

// Where the packet's alignment is not known to the element, the language makes every access aligned.
bool is_misaligned(const OPER* op, int64_t size) {
  const VAR* var = op->var();
  if (!var->pack || var->pack->align.modulus < size) return false;
  const VALUE* displacement = op->value_in(SLOT_array_displacement);
  return (var->pack->align.residue + var->offset) % size != 0 ||
         (CONST_Is_Int(displacement) && CONST_Int_Value(displacement) % size != 0);
}

bool is_supported_access(const QLOOP* loop, const OPER* op) {
  const int64_t size = DIS_Access_Size(op);
  if (size != 4 && size != 8) {
    report_loop_vector_diag(loop, MSG_UNVECTORIZABLE_DATA_TYPE, VEC_Loop_Position(loop), VEC_Memory_Symbol_Name(op));
    return false;
  }
  if (is_misaligned(op, size)) {
    report_loop_vector_diag(loop, MSG_ARRAY_NOT_ALIGNED, VEC_Loop_Position(loop));
    return false;
  }
  return is_vector_type(op->type()) && fits_an_element(OPER_Is_Load(op) ? op->dest() : op->src1());
}

// `loop` is the innermost one around the statement.
bool is_supported(const QLOOP* loop, const STAT* stat) {
  const OPER* op = stat->oper;
  switch (op->group()) {
    case OP_ALD:
    case OP_AST: return is_supported_access(loop, op);
    case OP_LD:
    case OP_ST:
      return is_invariant_address(loop, op->base()) && is_invariant_address(loop, op->offset()) &&
             is_supported_access(loop, op);
    case OP_LEA: return is_invariant_address(loop, op->base());
    case OP_TCALL: return VEC_Call_Is_Vectorisable(stat);
    case OP_IF_EQT:
    case OP_IF_REL:
    case OP_NEG:
    case OP_GADD:
    case OP_GIMUL:
    case OP_GFMUL:
    case OP_DIV:
    case OP_EQT:
    case OP_REL:
    case OP_SLCT_EQT:
    case OP_SLCT_REL:
    case OP_FABS:
    case OP_FMAX:
    case OP_FMIN: return is_vector_type(op->type()) && operands_fit(op);
    case OP_RECIP: return (op->type() == TC_F32 || op->type() == TC_F64) && operands_fit(op);
    case OP_ASSIGN:
    case OP_SHIFT:
    case OP_GANDOR:
    case OP_GBANDOR:
    case OP_GBXOROP: return operands_fit(op);
    case OP_CONV:
    case OP_FIX:
    case OP_ILFLOAT: return is_vector_type(op->type()) && is_vector_type(op->result_type()) && operands_fit(op);
    default: return false;
  }
}

void classify(QLOOP* loop, VSTAT* vstat) {
  if (is_no_op_kind(vstat->oper())) {
    vstat->vs_type = VS_NOP;
    return;
  }
  vstat->unsupported = !is_supported(loop, vstat->stat);
  if (!OPER_Is_Call(vstat->oper())) return;
  vstat->vs_type = VS_CALL;
  if (vstat->unsupported)
    for (QLOOP* outer = loop; outer; outer = outer->parent) outer->info->unvectorizable = true;
}

// The block that closes the loop: where the walk along the block chain ends. With several back edges the
// lowest-numbered one need not come last; ending there would leave the statements after it without a record, while
// they still point at records of an earlier loop.
const BBLOCK* closing_block(const QLOOP* loop) {
  const BBLOCK* latch = BBLOCK_Set_First(loop->back_edges);
  for (const BBLOCK* block : loop->blocks())
    if (BBLOCK_Set_Contains(loop->back_edges, block) && block->dfo_number > latch->dfo_number) latch = block;
  return latch;
}

// Returns the last record. The statements of an inner loop stand together, in the place of its header.
VSTAT* VEC_Build_Vstat_List(QLOOP* loop, VSTAT* before) {
  const BBLOCK* latch = closing_block(loop);
  VSTAT* last = before;
  for (BBLOCK* block = loop->header; block; block = block == latch ? nullptr : block->dfo_next) {
    if (block->qloop != loop) {
      if (block->qloop && block->qloop->parent == loop && block->qloop->header == block)
        last = VEC_Build_Vstat_List(block->qloop, last);
      continue;
    }
    for (STAT* stat : block->stats()) {
      VSTAT* vstat = stat->vstat = VSTAT_New(stat);
      vstat->prev = last;
      last = last->next = vstat;
      classify(loop, vstat);
    }
  }

  loop->info->first_vstat = before->next;
  loop->info->last_vstat = last;
  before->next->loop_first = last->loop_last = true;
  return last;
}

bool feeds_only_derivations(const QLOOP* loop, const STAT* stat) {
  if (is_no_op_kind(stat->oper) || stat->tdefs.size() != 1 || !loop->contains(stat->bblock) ||
      stat->vstat->is(VS_NOP))
    return false;
  for (const TUSE* use : stat->tdefs[0]->reached_uses) {
    const STAT* user = use->stat;
    if (!loop->contains(user->bblock)) return false;
    // A fence hands the value on to whatever it reaches itself.
    if (VEC_Is_Fence(user) && use->slot == &user->oper->dest()) return false;
    if (user->vstat->is(VS_NOP)) continue;
    if (!OPER_Is_Memref(user->oper) || VEC_Reads_As_Operand(user->oper, use->value())) return false;
  }
  return true;
}

// The definitions that the statement reads become no-ops where nothing else needs them; those are examined in turn.
void VEC_Propagate_Nop_Uses(const QLOOP* loop, const STAT* stat, std::vector<const STAT*>& pending) {
  for (const TUSE* use : stat->tuses)
    for (const TDEF* def : use->reaching_defs)
      if (feeds_only_derivations(loop, def->stat)) {
        def->stat->vstat->vs_type = VS_NOP;
        pending.push_back(def->stat);
      }
}

// Strength reduction leaves the old subscript arithmetic in the loop, to describe the new indexes. It needs no code.
// Nor does arithmetic that only the subscript lists of memory statements read, so the walk starts from those too:
// kept as vector work, it would make a loop whose loads and stores all stay scalar a strip loop with no vector
// instruction, told as partly vectorised.
void VEC_Propagate_Derivation_Nops(const QLOOP* loop) {
  std::vector<const STAT*> pending;
  for (VSTAT* vstat : loop->info->vstats())
    if ((vstat->is(VS_NOP) && vstat->oper()->is(OP_DERIV_ASSIGN)) || OPER_Is_Memref(vstat->oper()))
      pending.push_back(vstat->stat);
  while (!pending.empty()) {
    const STAT* stat = pending.back();
    pending.pop_back();
    VEC_Propagate_Nop_Uses(loop, stat, pending);
  }
}

void VEC_Classify_Cindex(VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (!op->is(OP_GADD, OP_GIMUL) || TC_Is_Float(op->type())) return;
  for (VALUE* operand : op->uses())
    if (!VEC_Is_Invariant(operand) && !VEC_Is_Induction(operand)) return;
  vstat->vs_type = VS_CINDEX;
}

}  // namespace

const char* VS_TYPE_Name(VS_TYPE type) {
  static constexpr const char* names[] = {
#define VS_TYPE(name) #name,
#include "p2vec/records/vs_types.def"
  };
  return size_t(type) < std::size(names) ? names[type] : "UNKNOWN";
}

VSTAT* VSTAT_New(STAT* stat) {
  VSTAT* vstat = pool_new<VSTAT>(VEC_Pools().per_loop);
  vstat->stat = stat;
  vstat->bblock_order = stat->bblock->dfo_number;
  return vstat;
}

void VSTAT_Number(VSTAT* first, VSTAT* last) {
  int isn = 0;
  for (VSTAT* vstat : vstats_between(first, last)) vstat->isn = isn++;
}

bool VEC_Reads_As_Operand(const OPER* op, const VALUE* value) {
  const VEC_Address_Parts parts(op);
  return op->value_in(SLOT_src1) == value || std::count(parts.begin(), parts.end(), value);
}

void VEC_Create_Loop_Vstats(QLOOP* loop) {
  VSTAT anchor;
  VEC_Build_Vstat_List(loop, &anchor);
  anchor.next->prev = nullptr;
  VSTAT_Number(loop->info->first_vstat, loop->info->last_vstat);
  for (VSTAT* vstat : loop->info->vstats()) vstat->before_isn = vstat->isn;
  VEC_Propagate_Derivation_Nops(loop);
}

void VEC_Mark_Work_Vector_Stats(QLOOP* loop) {
  for (WORK_VECTOR* work_vector : loop->info->work_vectors)
    for (VSTAT* access : work_vector->accesses) access->work_vector = work_vector;
}

// The analysis of an inner loop has overwritten the marks that the statements had for this one.
void VEC_Index_Reset(QLOOP* loop) {
  for (INDEX_INFO* index : loop->info->index_infos) index->Def_Stat->vstat->vs_type = VS_INDEX;
  for (VSTAT* vstat : loop->info->vstats()) {
    vstat->work_vector = nullptr;
    vstat->rev_vdirection = {};
    vstat->deferred = {};
    if (vstat->is(VS_INDEX) && !VEC_Is_Induction(vstat->oper()->dest()))
      vstat->vs_type = VS_NORMAL;
    else if (vstat->is(VS_NORMAL))
      VEC_Classify_Cindex(vstat);
  }
  VEC_Mark_Work_Vector_Stats(loop);
}
