// Decides whether a loop does two 32-bit iterations in each vector element.
//
// Any loop may be packed, and then runs a left-over iteration as scalar code. The packed stencil is asked for by a
// directive: it takes only simple loops over neighbouring elements, whose length must be even.
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "const/const.h"
#include "diophantine/diophantine.h"
#include "il/dominators.h"
#include "intrin/intrin.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/generator.h"
#include "p2vec/generate/ilg_emit.h"
#include "p2vec/records/queries.h"

namespace {

// Why a statement cannot be packed; null when it can.
using Reason = const char*;
constexpr Reason NON_TARGET_TYPE = "non-target type";
constexpr Reason NON_TARGET_STATEMENT = "non-target statement";
constexpr Reason UNVECTORIZABLE_STATEMENT = "unvectorizable statement";
constexpr Reason WORK_VECTOR_USED = "work vector used";
constexpr Reason NON_CONTINUOUS_STRIDE = "non-continuous stride";
constexpr Reason CALL_USED = "call used";
constexpr Reason IDIOM_USED = "idiom used";

constexpr int PACKED_ELEMENT_BYTES = 4;

bool is_target_integer(operand_type_code type) { return type == TC_I32 || type == TC_SI32; }
bool is_target_type(operand_type_code type) { return is_target_integer(type) || type == TC_F32; }
Reason type_reason(bool ok) { return ok ? nullptr : NON_TARGET_TYPE; }

bool reached_message_limit(int messages) { return messages != 0 && messages >= P2OPT_packed_message_limit; }

// For a statement that is not VS_NORMAL.
Reason reason_by_kind(const VSTAT* vstat) {
  if (vstat->is(VS_NOP, VS_INDEX, VS_CINDEX)) return nullptr;
  if (vstat->is(VS_CALL, VS_ARG_ST, VS_ARG_LD)) return CALL_USED;
  if (vstat->is(VS_TCALL, VS_READ, VS_WRITE, VS_IT_PARA, VS_MAXMIN_COMB)) return NON_TARGET_STATEMENT;
  return vstat->is(VS_EXIT) ? "search loop" : IDIOM_USED;
}

// Whether the address is invariants and at most one index, which is returned through `index`.
bool is_plain_address(const OPER* op, const INDEX_INFO** index) {
  *index = nullptr;
  for (VALUE* part : VEC_Address_Parts(op)) {
    if (VEC_Is_Uniform(part)) continue;
    if (!VEC_Is_Induction(part) || *index) return false;
    *index = VTEMP_Info_Of(part)->index_info;
  }
  return true;
}

bool PACKED_Is_Noncontinuous(const VSTAT* vstat) {
  if (!vstat->oper()->is(OP_ALD, OP_AST)) return false;
  const INDEX_INFO* index;
  if (!is_plain_address(vstat->oper(), &index)) return true;
  return index && (index->Incr_Flag || !CONST_Is_Int(index->Incr, PACKED_ELEMENT_BYTES));
}

// ---- The packed stencil

bool wants_stencil(const QLOOP* loop) {
  return loop->info->directives->packed_stencil.on() || P2OPT_packed_stencil_force;
}

void PACKED_Stencil_Reject(QLOOP* loop, POSITION* position, Reason reason) {
  loop->info->packed_stencil = false;
  report_loop_vector_diag(loop, MSG_PACKED_STENCIL_NOT_APPLIED, position, reason);
}

template <class Test>
void reject_stencil_statements(QLOOP* loop, Test reason_against) {
  int messages = 0;
  for (VSTAT* vstat : loop->info->vstats()) {
    const Reason reason = vstat->rejected ? UNVECTORIZABLE_STATEMENT : reason_against(vstat);
    if (reason) PACKED_Stencil_Reject(loop, VEC_Vstat_Position(vstat), reason);
    if (reached_message_limit(messages += reason != nullptr)) return;
  }
}

Reason screen_stencil_statement(const QLOOP* loop, const VSTAT* vstat) {
  if (vstat->is(VS_NOP, VS_INDEX)) return nullptr;
  if (!vstat->is(VS_NORMAL)) return NON_TARGET_STATEMENT;
  const OPER* op = vstat->oper();
  switch (op->group()) {
    case OP_ALD:
    case OP_AST:
      if (!is_target_type(op->type())) return NON_TARGET_TYPE;
      return op->offset()->dtype == DTYPE_SI64 ? nullptr : "non-target index type";
    case OP_IF_REL:
      if (!TC_Is_Word_Integer(op->type()) || op->type() == TC_P64) return NON_TARGET_TYPE;
      return vstat->stat == loop->info->closing_test() ? nullptr : "conditional statement";
    case OP_CONV: {
      const operand_type_code from = op->type(), to = op->result_type();
      return type_reason((from == TC_I32 && to == TC_SI32) || (from == TC_SI32 && (to == TC_I32 || to == TC_SI64)));
    }
    case OP_FIX: return type_reason(op->type() == TC_F32 && op->result_type() == TC_SI32);
    case OP_ILFLOAT: return type_reason(op->type() == TC_SI32 && op->result_type() == TC_F32);
    case OP_NEG:
    case OP_GADD:
    case OP_GFMUL: return type_reason(is_target_type(op->type()));
    case OP_RECIP: return type_reason(op->type() == TC_F32);
    case OP_GIMUL: return type_reason(is_target_integer(op->type()));
    case OP_SHIFT: return type_reason(is_target_integer(op->second_type()));
    default: return NON_TARGET_STATEMENT;
  }
}

Reason confirm_stencil_statement(const VSTAT* vstat) {
  if (vstat->work_vector) return WORK_VECTOR_USED;
  // The stencil takes the combination of two searches for an idiom like any other.
  if (vstat->is(VS_MAXMIN_COMB)) return IDIOM_USED;
  if (!vstat->is(VS_NORMAL)) return reason_by_kind(vstat);
  return PACKED_Is_Noncontinuous(vstat) ? NON_CONTINUOUS_STRIDE : nullptr;
}

// The readers of a copy take its source, so that the loads which the stencil shares are used directly.
void forward_copy(const STAT* copy) {
  const OPER* move = copy->oper;
  VALUE *dest = move->dest(), *source = move->src1();
  if (OPER_Is_Masked(move) || !VALUE_Is_Vector_Temp(source) || source->dtype != dest->dtype) return;
  for (STAT* stat : stats_from(copy->next)) {
    OPER* op = stat->oper;
    if (op->has(SLOT_vector_length) && op->vector_length() != move->vector_length()) return;
    const bool redefines = op->defs().contains(dest) || op->defs().contains(source);
    if (redefines && op->has(OPER_PROP_UPDATES_DEST)) return;
    for (VALUE*& used : op->uses())
      if (used == dest) used = source;
    if (redefines) return;
  }
}

// ---- Automatic packing

// Works out which temps defined in the loop stay the same in both halves of an element (VTEMP_BROADCAST) and which
// differ or are defined again under a mask (VTEMP_VECTOR). The conditional regions are followed with records on the
// blocks of the loop: each names the generated block whose mask the block runs under. Generated blocks stand only for
// masks here and are never linked into the flow graph.
class PackedMasks {
 public:
  explicit PackedMasks(QLOOP* loop) : loop_(loop) {}
  ~PackedMasks() {
    for (BBLOCK* block : generated_) delete_bblock(block);
  }

  void run() {
    g_ = new_generated(nullptr);
    VEC_Attach_Temp_Infos(loop_);
    for (VTEMP_INFO* info : loop_->info->temp_infos) info->packed_class = info->vtemp_class;
    for (PLOOP* ploop : loop_->info->ploops)
      if (ploop->vector && !walk(ploop)) return;
  }

 private:
  // A generated block's two words that serve here.
  struct generated {
    TEMP* mask = nullptr;
    BBLOCK* link = nullptr;
  };
  struct mask_record {
    uint8_t flags = 0;
    int32_t zero = 0;
    BBLOCK* gen_block = nullptr;
    BBLOCK* branch_block = nullptr;
    BBLOCK* mask_block = nullptr;
  };

  BBLOCK* new_generated(TEMP* mask) {
    BBLOCK* block = ILG_New_Block();
    generated_.push_back(block);
    words_[block].mask = mask;
    return block;
  }
  static TEMP* new_mask() { return ILG_New_Mask_Temp(ILG_cursor{}.whole()); }
  BBLOCK* listed_gen_block(const BBLOCK* block) {
    for (const mask_record& record : records_[block])
      if (record.gen_block) return record.gen_block;
    return nullptr;
  }

  // Records that `x` (or the first block with statements from it) runs under `mask` below the branch of `branch`.
  void PACKED_Block_Mask_Add(BBLOCK* x, BBLOCK* branch, BBLOCK* mask) {
    for (std::set<const BBLOCK*> seen{x}; x && !x->first_stat;) {
      x = BBLOCK_First_Succ(x);
      if (!seen.insert(x).second) return;
    }
    if (!x) return;
    BBLOCK* gen = listed_gen_block(x);
    std::deque<mask_record>& list = records_[x];
    list.push_front({0, 0, gen ? gen : new_generated(nullptr), branch, mask});
  }

  // Whether a branch recorded on `x` already covers `b`: the region it opens closes again at `x`.
  bool PACKED_Dominance_Pair(const BBLOCK* x, const BBLOCK* b) {
    for (const mask_record& record : records_[x]) {
      const BBLOCK* r = record.branch_block;
      if (r && (DOM_Dominates(r, b) || DOM_Dominates(r, x)) && DOM_Post_Dominates(x, r)) return true;
    }
    return false;
  }

  // Passes the mask of the region that `y` ends on to the block where its paths meet.
  void PACKED_Mask_Side(BBLOCK* y, BBLOCK* mask) {
    BBLOCK* join = y->rev_dom_immd;
    if (join) PACKED_Block_Mask_Add(join, y, PACKED_Dominance_Pair(join, y) ? nullptr : mask);
  }

  static void PACKED_Raise_Packed_Class(const OPER* op, TEMP* mask) {
    for (VALUE* defined : op->defs())
      if (VTEMP_INFO* info = VTEMP_Info_Of(defined)) {
        if (info->packed_class == VTEMP_NONE)
          info->packed_class = VTEMP_BROADCAST;
        else if (info->packed_class == VTEMP_BROADCAST && mask)
          info->packed_class = VTEMP_VECTOR;
      }
  }
  static void taint(VALUE* value) {
    if (VTEMP_INFO* info = VTEMP_Info_Of(value); info && info->packed_class < VTEMP_VECTOR)
      info->packed_class = VTEMP_VECTOR;
  }
  static bool PACKED_Operands_Fixed(const OPER* op) {
    for (VALUE* used : op->uses())
      if (const VTEMP_INFO* info = VTEMP_Info_Of(used))
        if (info->packed_class == VTEMP_NONE || info->packed_class == VTEMP_VECTOR ||
            info->packed_class == VTEMP_INDUCTION)
          return false;
    return true;
  }

  // In every iteration of the innermost loop of `of`.
  bool runs_always(const BBLOCK* block, const BBLOCK* of = nullptr) const {
    const QLOOP* innermost = (of ? of : block)->qloop;
    return VEC_Block_Runs_Always(innermost ? innermost : loop_, block);
  }

  // The mask and the generated block that a block starts under.
  void enter(BBLOCK* block) {
    BBLOCK* gen = listed_gen_block(block);
    g_ = gen ? gen : new_generated(nullptr);
    m_ = nullptr;
    const std::deque<mask_record>& list = records_[block];
    if (runs_always(block) || list.empty()) return;
    std::vector<BBLOCK*> masks;
    for (const mask_record& record : list)
      if (record.mask_block) masks.push_back(record.mask_block);
    if (masks.size() == 1) {
      m_ = words_[masks.front()].mask;
      words_[g_].link = masks.front();
    } else if (masks.size() >= 2) {
      for (size_t made = 1; made < masks.size(); ++made) m_ = new_mask();
      BBLOCK* previous = g_;
      g_ = new_generated(m_);
      words_[g_].link = previous;
    }
  }

  // False when a statement of a kind that is never packed ends the analysis.
  bool walk(const PLOOP* ploop) {
    m_ = nullptr;
    BBLOCK* block = ploop->first->block();
    bool entering = false;
    for (const VSTAT* vstat = ploop->first;; vstat = vstat->next) {
      if (entering) enter(block = vstat->block());
      // A call's result differs from element to element, and so from half to half: unmarked, it would pass for
      // one that is the same in both when it forms the address of a final store.
      if (vstat->is(VS_CALL))
        for (VALUE* defined : vstat->oper()->defs()) taint(defined);
      if (!vstat->is(VS_NOP, VS_CALL, VS_ARG_LD, VS_ARG_ST, VS_INDEX)) {
        if (!vstat->is(VS_NORMAL, VS_CINDEX)) return false;
        if (visit(vstat)) {
          entering = true;
          if (vstat == ploop->last) return true;
          continue;
        }
      }
      if (vstat == ploop->last) return true;
      entering = vstat->next->bblock_order != vstat->bblock_order;
      if (entering) PACKED_Mask_Side(block, words_[g_].link);
    }
  }

  // True for a branch, after which the next statement opens a block.
  bool visit(const VSTAT* vstat) {
    const OPER* op = vstat->oper();
    if (OPER_Is_Branch(op) && !BBLOCK_Set_Contains(loop_->back_edges, vstat->block())) {
      branch(vstat->block(), op);
      return true;
    }
    if (op->is(OP_ALD)) {
      const VEC_Address_Parts parts(op);
      if (std::all_of(parts.begin(), parts.end(), VEC_Is_Uniform))
        PACKED_Raise_Packed_Class(op, m_);
      else
        taint(op->dest());
    } else if (op->is(OP_LD)) {
      PACKED_Raise_Packed_Class(op, m_);
    } else if (op->is(OP_TCALL)) {
      if (!op->defs().empty()) taint(*op->defs().begin());
    } else if (OPER_Is_Memref(op)) {
      // other accesses define nothing that an element could hold
    } else if (op->is(OP_ASSIGN) && vstat->stat->tdefs.size() == 1 && vstat->stat->tdefs[0]->reached_uses.empty()) {
      // a copy that nothing reads
    } else if (PACKED_Operands_Fixed(op)) {
      PACKED_Raise_Packed_Class(op, m_);
    } else {
      for (VALUE* defined : op->defs()) taint(defined);
    }
    return false;
  }

  // Whether both sides of a branch that is the same in every element come together again without other entries.
  bool is_simple_branch(const BBLOCK* o, const OPER* op) const {
    if (!PACKED_Operands_Fixed(op)) return false;
    bool closed = true;
    for (const BBLOCK* side : o->succs) {
      if (BBLOCK_Only_Pred(side) != o) closed = false;
      for (const BBLOCK* next : side->succs)
        if (!runs_always(next, o)) closed = false;
    }
    if (closed) return true;
    const BBLOCK* join = o->rev_dom_immd;
    if (!join) return false;
    const BBLOCK *v = BBLOCK_First_Succ(o), *u = BBLOCK_Second_Succ(o);
    for (const BBLOCK* pred : join->preds) {
      const bool inside = DOM_Dominates(o, pred) || (pred->dfo_number <= o->dfo_number && !DOM_Reaches(o, pred));
      if (!inside || (DOM_Reaches(v, pred) && DOM_Reaches(u, pred))) return false;
    }
    return true;
  }

  void branch(BBLOCK* o, const OPER* op) {
    BBLOCK *v = BBLOCK_First_Succ(o), *u = BBLOCK_Second_Succ(o);
    BBLOCK* h = words_[g_].link;
    PACKED_Mask_Side(o, h);
    if (is_simple_branch(o, op)) {
      PACKED_Block_Mask_Add(v, o, PACKED_Dominance_Pair(v, o) ? nullptr : h);
      if (u) PACKED_Block_Mask_Add(u, o, PACKED_Dominance_Pair(u, o) ? nullptr : h);
      return;
    }
    if (!u) return;
    BBLOCK *a = u->dfo_number < v->dfo_number ? u : v, *b = a == v ? u : v;
    PACKED_Block_Mask_Add(a, o, PACKED_Dominance_Pair(a, o) ? nullptr : new_generated(new_mask()));
    if (!DOM_Post_Dominates(b, o))
      PACKED_Block_Mask_Add(b, o, PACKED_Dominance_Pair(b, o) ? nullptr : new_generated(new_mask()));
  }

  QLOOP* loop_;
  BBLOCK* g_ = nullptr;
  TEMP* m_ = nullptr;
  std::map<const BBLOCK*, std::deque<mask_record>> records_;  // by block of the loop, the latest first
  std::map<const BBLOCK*, generated> words_;
  std::vector<BBLOCK*> generated_;
};

// Addresses are computed afresh, as scalars, so the type of a statement that feeds the address of a load or store does
// not matter. The value that a store stores is no part of its address.
void PACKED_Mark_Address_Stats(const PLOOP* ploop, const STAT* access) {
  std::vector<const STAT*> work{access};
  while (!work.empty()) {
    const STAT* stat = work.back();
    work.pop_back();
    const bool is_store = stat->oper->is(OP_ST, OP_AST);
    for (const TUSE* use : stat->tuses) {
      if (is_store && use->value() == stat->oper->src1()) continue;
      for (const TDEF* def : use->reaching_defs) {
        VSTAT* definer = def->stat->vstat;
        if (!ploop->loop->contains(def->stat->bblock) || !ploop->contains(definer)) continue;
        if (!std::exchange(definer->address_stat, true)) work.push_back(def->stat);
      }
    }
  }
}

Reason reason_against_operation(QLOOP* loop, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  const INDEX_INFO* index;
  switch (op->group()) {
    case OP_ALD:
    case OP_AST: {
      const ScratchSums scratch;
      SUM* sum;
      int count;
      if (!is_plain_address(op, &index) && !ILG_Address_Is_Linear(loop, vstat->stat, &sum, &count)) return "non-linear";
      return type_reason(is_target_type(op->type()));
    }
    case OP_LD:
    case OP_ST:
    case OP_RECIP: return type_reason(is_target_type(op->type()));
    case OP_IF_EQT:
    case OP_IF_REL: return type_reason(vstat->stat == loop->info->closing_test() || is_target_type(op->type()));
    case OP_CONV:
      if (op->type() == TC_SI32 && op->result_type() == TC_SI64) return nullptr;
      return type_reason(vstat->address_stat || (is_target_type(op->type()) && is_target_type(op->result_type())));
    case OP_NEG:
    case OP_GADD:
    case OP_GIMUL:
    case OP_GFMUL:
    case OP_DIV:
    case OP_FABS:
    case OP_FMAX:
    case OP_FMIN: return type_reason(vstat->address_stat || is_target_type(op->type()));
    case OP_FIX:
    case OP_ILFLOAT: return type_reason(is_target_type(op->type()) && is_target_type(op->result_type()));
    case OP_EQT:
    case OP_REL: return "non-target statment";
    case OP_GANDOR:
    case OP_GBANDOR:
    case OP_GBXOROP:
      for (VALUE* operand : op->values())
        if (DTYPE_Bytes(operand->dtype) != PACKED_ELEMENT_BYTES) return NON_TARGET_TYPE;
      return nullptr;
    case OP_SLCT_EQT:
    case OP_SLCT_REL: return type_reason(is_target_type(op->type()) && is_target_type(op->second_type()));
    case OP_ASSIGN:
    case OP_SHIFT: return type_reason(is_target_type(op->second_type()));
    default: return nullptr;
  }
}

Reason reason_against_packing(QLOOP* loop, const VSTAT* vstat) {
  if (vstat->work_vector && loop->info->is_divided()) return WORK_VECTOR_USED;
  if (vstat->is(VS_NORMAL)) return reason_against_operation(loop, vstat);
  if (vstat->is(VS_CALL)) {
    const builtin_kind callee = INTRIN_Kind(STAT_Callee(vstat->stat));
    if (INTRIN_Has_Packed_Variant(callee) || (callee == BFK_sqrtf && P2OPT_use_vfsqrt_instruction)) return nullptr;
  }
  return reason_by_kind(vstat);
}

void refuse_packing(const QLOOP* loop, VSTAT* vstat, Reason reason) {
  vstat->packable = false;
  report_loop_vector_diag(loop, MSG_UNPACKED_LOOP, VEC_Vstat_Position(vstat), reason);
}

void check_piece(QLOOP* loop, const PLOOP* ploop, int& messages) {
  for (VSTAT* vstat : ploop->vstats()) vstat->packable = false;
  if (!ploop->vector) return;
  // The marks of an earlier loop of the nest tell nothing of this one.
  for (VSTAT* vstat : ploop->vstats()) vstat->address_stat = false;
  for (VSTAT* vstat : ploop->vstats())
    if (vstat->oper()->is(OP_ALD, OP_AST)) PACKED_Mark_Address_Stats(ploop, vstat->stat);
  for (VSTAT* vstat : ploop->vstats()) {
    if (reached_message_limit(messages)) break;
    vstat->packable = true;
    if (const Reason reason = reason_against_packing(loop, vstat)) {
      refuse_packing(loop, vstat, reason);
      messages += reason != NON_TARGET_STATEMENT;
    }
  }

  // The address of a final store would have to come out of a vector of 64-bit values.
  for (const WORK_VECTOR* place : ploop->out_vectors) {
    if (place->kind != WORK_VECTOR_MEMORY) continue;
    for (VALUE* part : VEC_Address_Parts(place->stat->oper))
      if (VALUE_Is_Temp(part) && VTEMP_Info_Of(part)->packed_class == VTEMP_VECTOR) {
        refuse_packing(loop, place->stat->vstat, WORK_VECTOR_USED);
        ++messages;
      }
  }
}

bool all_pieces_are_packable(QLOOP* loop) {
  PACKED_Mask_Analysis(loop);
  int messages = 0;
  for (PLOOP* ploop : loop->info->ploops) check_piece(loop, ploop, messages);
  for (INDEX_INFO* index : loop->info->index_infos)
    if (index->conditional) refuse_packing(loop, index->Def_Stat->vstat, "conditional index");

  for (PLOOP* ploop : loop->info->ploops) {
    for (VSTAT* vstat : ploop->vstats())
      if (!vstat->packable) return false;
    ploop->packable = true;
  }
  return true;
}

// Whether both iterations of an element can be loaded and stored with one access.
bool can_load_pairs(const QLOOP* loop) {
  for (VSTAT* vstat : loop->info->vstats())
    if (PACKED_Is_Noncontinuous(vstat)) {
      report_loop_vector_diag(loop, MSG_PACKED_LOOP, VEC_Vstat_Position(vstat), NON_CONTINUOUS_STRIDE);
      return false;
    }
  return true;
}

}  // namespace

void PACKED_Mask_Analysis(QLOOP* loop) { PackedMasks(loop).run(); }

void PACKED_Stencil_Screen(QLOOP* loop) {
  if (!wants_stencil(loop)) return;
  if (loop->first_child) return PACKED_Stencil_Reject(loop, VEC_Loop_Position(loop), "outer loop");
  if (BITSET_Count(loop->exits) > 1) return PACKED_Stencil_Reject(loop, VEC_Loop_Position(loop), "more than two exit");
  loop->info->packed_stencil = true;
  reject_stencil_statements(loop, [&](const VSTAT* vstat) { return screen_stencil_statement(loop, vstat); });
}

void PACKED_Stencil_Confirm(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  if (info->packed_stencil) reject_stencil_statements(loop, confirm_stencil_statement);
  if (!info->packed_stencil) return;
  POSITION* position = VEC_Loop_Position(loop);
  if (info->unvectorizable || info->needs_whole_strips)
    return PACKED_Stencil_Reject(loop, position, UNVECTORIZABLE_STATEMENT);
  if (VALUE_Is_Const(info->loop_length)) {
    if (CONST_Int_Value(info->loop_length) % 2 != 0)
      return PACKED_Stencil_Reject(loop, position, "loop length not even");
    info->loop_length = CONST_Shift_Right(info->loop_length, 1);
  }
  report_loop_vector_diag(loop, MSG_PACKED_STENCIL_APPLIED, position);
}

void PACKED_Stencil_Forward_Copies(QLOOP* loop) {
  for (QLOOP* inner : loop->children()) PACKED_Stencil_Forward_Copies(inner);
  if (!loop->info->packed_stencil) return;
  // Without conditions in the loop, its body is a straight line.
  const PLOOP* ploop = loop->info->ploops.first;
  for (BBLOCK* block = ploop->head; block && block != ploop->exit; block = BBLOCK_Only_Succ(block))
    for (STAT* stat : block->stats())
      if (stat->oper->is(OP_VASSIGN)) forward_copy(stat);
}

void PACKED_Check_Loop(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  if (info->unvectorizable) return;
  if (const directive_switch wanted = info->directives->packed_vector; wanted.off()) {
    if (directive_is_written(wanted))
      report_loop_vector_diag(loop, MSG_NOPACKED_VECTOR_SPECIFIED, VEC_Loop_Position(loop));
    return;
  }
  if (wants_stencil(loop) || !all_pieces_are_packable(loop)) return;
  if (info->needs_whole_strips)
    return report_loop_vector_diag(loop, MSG_UNPACKED_LOOP, VEC_Loop_Position(loop), UNVECTORIZABLE_STATEMENT);

  info->packed = true;
  info->packed_double_load_store = P2OPT_packed_double_load_store && can_load_pairs(loop);
  report_loop_vector_diag(loop, MSG_PACKED_LOOP, VEC_Loop_Position(loop),
                          info->packed_double_load_store ? "double load and store" : nullptr);
  const bool constant = VALUE_Is_Const(info->loop_length);
  info->packed_count_check = !constant && P2OPT_packed_loop_count_check;
  info->packed_even = constant ? CONST_Int_Value(info->loop_length) % 2 == 0 : P2OPT_packed_loop_count_assume_even;
}
