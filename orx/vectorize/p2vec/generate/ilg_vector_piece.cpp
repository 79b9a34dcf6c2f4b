// Generates a vector piece: a loop over strips of at most MVL iterations around the vector forms of its statements.
#include <algorithm>
#include <deque>

#include "diophantine/diophantine.h"
#include "option/settings.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_mask.h"
#include "p2vec/records/pools.h"
#include "symtab/stat_marks.h"

namespace {

// ---- Idioms

const char* idiom_name(const VSTAT* head) {
  switch (head->vs_type) {
    case VS_SUM: return head->list_vector ? "List Vector" : "Sum";
    case VS_PROD: return "Product";
    case VS_BITOP_MAC: return "Bit-op";
    case VS_MAXMIN_F: return "Max/Min";
    default: return VS_TYPE_Is_Iteration(head->vs_type) ? "Iteration" : nullptr;
  }
}

idiom_chain chain_headed_by(VSTAT* head) {
  idiom_chain chain;
  for (VSTAT* member = head->macro_next; member && member != head; member = member->macro_next)
    chain.members.push_back(member);
  chain.members.push_back(head);
  auto is_step = [&](int k) {
    return !OPER_Is_Memref(chain.members[k]->oper()) && !chain.members[k]->oper()->is(OP_ASSIGN, OP_CONV);
  };
  for (chain.last_step = chain.members.size() - 1; chain.last_step > 0 && !is_step(chain.last_step);) --chain.last_step;
  while (chain.first_step < chain.last_step && !is_step(chain.first_step)) ++chain.first_step;
  return chain;
}

}  // namespace

void ILG_Report_Idiom(const vector_piece& piece, const VSTAT* vstat, const char* name) {
  report_loop_vector_diag(piece.loop, MSG_IDIOM_DETECTED, VEC_Vstat_Position(vstat), name);
}

namespace {

// ---- The strips of a search

// The machine grants access to memory by pages of this size (docs/qx-machine.md).
constexpr int64_t PAGE_BYTES = 4096;

VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }

// The room that x measures in a page is negative only by less than an element, where rounding down leaves no whole
// element just as rounding towards zero does; so a power of two divides by a shift.
VALUE* divided(const ILG_cursor& at, VALUE* x, VALUE* y) {
  if (CONST_Is_Int(y, 1)) return x;
  TEMP* quotient = ILG_New_Vector_Temp(DTYPE_SI64);
  const int64_t divisor = CONST_Is_Int(y) ? CONST_Int_Value(y) : 0;
  if (divisor > 0 && (divisor & (divisor - 1)) == 0) {
    const operation_word shift = operation_word(OP_SHIFT, TC_SI64).with_shift(SHIFT_ASHR);
    ILG_Append(at, OPER_New_Binary(shift, quotient, x, CONST_Int(DTYPE_SI32, __builtin_ctzll(divisor))));
  } else {
    ILG_Append(at, OPER_New_Binary({OP_DIV, TC_SI64}, quotient, x, y));
  }
  return quotient;
}

VALUE* least(const ILG_cursor& at, VALUE* x, VALUE* y) {
  return ILG_Emit_Select(at, ILG_New_Vector_Temp(x->dtype), x, CMP_LT, y, x, y);
}

VALUE* greatest(const ILG_cursor& at, VALUE* x, VALUE* y) {
  return ILG_Emit_Select(at, ILG_New_Vector_Temp(x->dtype), x, CMP_GT, y, x, y);
}

// How many elements, from the one at `address` on, `stride` bytes apart, lie wholly within its page; at least 1. The
// first may reach into the next page, which the loop then reads itself.
VALUE* elements_in_page(const ILG_cursor& at, VALUE* address, VALUE* stride, int element_bytes) {
  VALUE* below =
      ILG_Emit_Nary_Op(at, {OP_GBANDOR, TC_SI64}, ILG_New_Vector_Temp(DTYPE_SI64), {address, si64(PAGE_BYTES - 1)});
  VALUE* above = ILG_Add(at, si64(PAGE_BYTES - element_bytes), below, /*subtract=*/true);
  VALUE* count;
  if (CONST_Is_Int(stride)) {
    const int64_t step = CONST_Int_Value(stride);
    count = step > 0 ? divided(at, above, stride) : divided(at, below, si64(-step));
  } else {
    // Either way, as the sign is not known here.
    VALUE* magnitude = greatest(at, stride, ILG_Add(at, si64(0), stride, /*subtract=*/true));
    magnitude = greatest(at, magnitude, si64(1));
    count = least(at, divided(at, above, magnitude), divided(at, below, magnitude));
  }
  count = ILG_Add(at, count, 1);
  if (at.packed_form()) count = divided(at, count, si64(2));  // of pairs
  return greatest(at, count, si64(1));
}

// A search reads the whole strip before it knows where the loop leaves, and the loop may leave before the end of its
// arrays whatever its bound says. So each strip ends within the page where each load of the header starts it: the
// loop itself reads that page, and a strip that reads no other cannot fault where the loop would not.
void confine_search_strip(vector_piece& piece) {
  if (!ILG_Search_Reads_Ahead(piece.loop)) return;
  ILG_cursor& at = piece.body;
  for (const VSTAT* vstat : piece.ploop->vstats()) {
    if (vstat->block() != piece.loop->header || !OPER_Is_Load(vstat->oper())) continue;
    const access_pattern pattern = ILG_Classify_Access(piece, vstat);
    if (pattern.kind != ACCESS_STRIDED) continue;
    const memory_address start = ILG_Start_Address(piece, at, vstat);
    VALUE* stride = ILG_Stride_Of_Sum(at, piece.loop, pattern.sum, piece.starts);
    if (CONST_Is_Int(stride, 0)) continue;

    // The sum that the expansion of a vector access makes of its address.
    operand_list parts;
    for (VALUE* part : {start.base, start.displacement, start.offset})
      if (part) parts.add(part);
    VALUE* address = ILG_Emit_Conv(at, DTYPE_SI64, ILG_Combine(at, {OP_GADD, TC_P64}, DTYPE_P64, parts));
    VALUE* count = elements_in_page(at, address, stride, DTYPE_Bytes(vstat->oper()->dest()->dtype));
    count = ILG_Emit_Conv(at, piece.length->dtype, count);
    ILG_Emit_Select(at, piece.length, count, CMP_LT, piece.length, count, piece.length);
  }
}

// ---- The body

class StripBody {
 public:
  explicit StripBody(vector_piece& piece) : piece_(piece), flow_(piece, !defers_conditional_stats(piece)) {
    for (VSTAT* vstat : piece.ploop->vstats()) {
      if (idiom_name(vstat)) add_chain(vstat);
      if (!OPER_Is_Memref(vstat->oper()) || !piece.runs_always(vstat->block())) continue;
      if (const SUM* sum = ILG_Address_Sum(piece.loop, vstat->stat)) piece.certain_addresses.push_back(sum);
    }
  }

  void generate() {
    confine_search_strip(piece_);
    VSTAT* const end = piece_.ploop->last->next;
    VSTAT* vstat = piece_.ploop->first;
    for (BBLOCK* block = vstat->block(); vstat != end; block = block->dfo_next) {
      const bool is_entered = flow_.ILG_Block_Mask(block);
      branch_ = nullptr;
      idiom_block_ = nullptr;
      for (; vstat != end && vstat->block() == block; vstat = vstat->next)
        if (is_entered) generate(vstat);
      if (is_entered) leave(block);
    }
    flow_.join_ways_past_the_piece();
    flow_.finish();

    if (!exit_at_once_) return;
    piece_.body.continue_in(ILG_New_Block());
    add_flow_edge(exit_at_once_, piece_.body.block);
  }

 private:
  // A statement that waits for a recurrence takes its mask along, but could not leave the arm of a branch.
  static bool defers_conditional_stats(const vector_piece& piece) {
    for (const VSTAT* vstat : piece.ploop->vstats())
      if (vstat->it_used && !piece.runs_always(vstat->block())) return true;
    return false;
  }

  void add_chain(VSTAT* head) {
    idiom_chain& chain = chains_.emplace_back(chain_headed_by(head));
    head->deferred = {};
    for (const VSTAT* member : chain.members) {
      piece_.chain_of[member] = &chain;
      for (const VALUE* result : member->oper()->defs()) piece_.chain_temps.insert(result);
    }
  }

  idiom_chain* chain_of(const VSTAT* vstat) const {
    auto found = piece_.chain_of.find(vstat);
    return found == piece_.chain_of.end() ? nullptr : found->second;
  }

  void generate(VSTAT* vstat) {
    if (vstat->is(VS_NOP)) return;
    piece_.body.position = VEC_Vstat_Position(vstat);
    if (idiom_chain* chain = chain_of(vstat)) return generate_member(*chain, vstat);
    if (vstat->is(VS_INDEX)) return count_steps(VTEMP_Info_Of(vstat->oper()->dest())->index_info);
    if (auto nested = piece_.nested_extremes.find(vstat); nested != piece_.nested_extremes.end()) {
      idiom_block_ = nested->second;
      return;
    }
    if (vstat->is(VS_MAXMIN, VS_MAXMIN_LOC, VS_MAXMIN_COMB)) {
      idiom_block_ = vstat->is(VS_MAXMIN_LOC) ? ILG_Gen_Maxmin_Loc(piece_, vstat) : ILG_Gen_Maxmin(piece_, vstat);
      return ILG_Report_Idiom(piece_, vstat, "Max/Min");
    }
    if (OPER_Is_Branch(vstat->oper()))
      branch_ = vstat;
    else if (vstat->is(VS_NORMAL, VS_CINDEX, VS_CALL) && !defer(vstat))
      ILG_Vectorize_Stat(piece_, vstat);
  }

  void generate_reduction(const idiom_chain& chain) const {
    const VSTAT* head = chain.head();
    ILG_cursor& at = piece_.body;
    switch (head->vs_type) {
      case VS_SUM:
        if (!head->list_vector) return ILG_Gen_Sum(piece_, at.block, head, at.length, at.mask);
        at.block = ILG_Gen_List_Vector_Sum(piece_, at.block, head, at.length, at.mask);
        return;
      case VS_PROD: return ILG_Gen_Product(piece_, at.block, head, at.length, at.mask);
      case VS_BITOP_MAC: return ILG_Gen_Bitop(piece_, at.block, head, at.length, at.mask);
      case VS_MAXMIN_F: return ILG_Gen_Maxmin_F(piece_, at.block, head, at.length, at.mask);
      default: internal_error("Unexpected vstat");
    }
  }

  void generate_member(idiom_chain& chain, const VSTAT* member) {
    const VSTAT *head = chain.head(), *last_step = chain.members[chain.last_step];
    if (member == head) ILG_Report_Idiom(piece_, head, idiom_name(head));
    if (!VS_TYPE_Is_Iteration(head->vs_type)) {
      if (member != head) return ILG_Capture_Operands(piece_, member);
      return generate_reduction(chain);
    }

    if (member->isn > last_step->isn) return ILG_Vectorize_Stat(piece_, member);
    if (member == last_step) {
      ILG_Gen_Recurrence(piece_, piece_.body.block, chain.head(), piece_.body.length);
      return generate_deferred(head);
    }
    if (!OPER_Is_Load(member->oper())) return ILG_Capture_Operands(piece_, member);
    OPER* load = ILG_Copy_Access(member->stat, ILG_Start_Address(piece_, piece_.body, member));
    chain.loaded = load->dest() = ILG_New_Vector_Temp(load->dest()->dtype);
    ILG_Append_Own(piece_.body, load);
  }

  // A reader of a recurrence that comes before the chain's last step waits for the chain, with the operands it had at
  // its place; one after it is generated where it stands, once its region has been made current.
  bool defer(VSTAT* vstat) {
    const idiom_chain* chain = vstat->it_used ? chain_of(vstat->it_partner) : nullptr;
    if (!chain) return false;
    if (vstat->isn > chain->members[chain->last_step]->isn) {
      ILG_Iteration_Hook(vstat);
      return false;
    }
    ILG_Capture_Operands(piece_, vstat);
    LIST_Append(chain->head()->deferred, vstat, VEC_Pools().per_loop);
    return true;
  }

  // Before a reader of a recurrence is generated: the vectors of the chain are those that the iteration has made, so
  // the reader needs only its own region, whose mask it runs under. Building the chain again under that mask would
  // lose the elements of the iterations outside it, which the recurrence carries on through.
  void ILG_Iteration_Hook(const VSTAT* reader) {
    piece_.block = reader->block();
    piece_.body.mask = flow_.mask_of(reader->block());
    piece_.body.position = VEC_Vstat_Position(reader);
  }

  void generate_deferred(const VSTAT* head) {
    BBLOCK* block = piece_.block;
    for (const VSTAT* vstat : head->deferred) {
      ILG_Iteration_Hook(vstat);
      ILG_Vectorize_Stat(piece_, vstat);
    }
    piece_.block = block;
    piece_.body.mask = nullptr;
  }

  // The strip control moves the index on, and an index that the code after the loop reads ends exactly. A
  // conditional one needs to know how often it has stepped.
  void count_steps(INDEX_INFO* index) {
    if (index->Index_Temp->vtemp_info->live_out) index->pre_ref = true;
    if (!index->conditional) return;
    const DTYPE dtype = ILG_Index_Dtype(index);
    index->index_count = ILG_Emit_Assign(piece_.head, ILG_New_Vector_Temp(dtype), CONST_Int(dtype, 0));
    ILG_Emit_Assign(
        piece_.body, index->index_count,
        ILG_Emit_Conv(piece_.body, dtype, ILG_Mask_Count(piece_.body, piece_.body.block, piece_.body.mask, 0)));
  }

  void leave(BBLOCK* block) {
    flow_.ILG_End_Block();
    if (branch_) piece_.body.position = VEC_Vstat_Position(branch_);
    if (branch_ && branch_->is(VS_EXIT)) return ILG_Gen_Search(branch_);
    if (branch_ && !idiom_block_) return flow_.ILG_Gen_If_Masks(branch_);
    for (BBLOCK* succ : block->succs)
      if (succ != idiom_block_) flow_.ILG_Add_Edge(succ);
  }

  void ILG_Gen_Search(const VSTAT* exit) {
    ILG_cursor& at = piece_.body;
    at.block = ::ILG_Gen_Search(piece_, at.block, exit, at.length, &exit_at_once_);
    ILG_Report_Idiom(piece_, exit, "Search");
  }

  vector_piece& piece_;
  MaskFlow flow_;
  std::deque<idiom_chain> chains_;
  const VSTAT* branch_ = nullptr;   // of the block in hand
  BBLOCK* idiom_block_ = nullptr;   // its successor that a search for an extreme has taken over
  BBLOCK* exit_at_once_ = nullptr;  // generated: it branches if the strip's first iteration leaves the loop
};

// ---- The loop over the strips

void set_up_lengths(vector_piece& piece) {
  ILG_cursor& at = piece.setup;
  VALUE *total = piece.info().loop_length, *max_length = at.context->max_length;
  // A constant length takes more than one strip only if it is too long for one, save in a search.
  if (piece.ploop->single_strip) {
    ILG_Emit_Assign(at, piece.length, ILG_Emit_Conv(at, piece.length->dtype, total));
    // The one strip is the greatest, for the code that works at the greatest length.
    max_length = at.context->max_length = ILG_Emit_Assign(at, ILG_New_Vector_Temp(piece.length->dtype), piece.length);
  } else if (VALUE_Is_Const(total) && !ILG_Search_Reads_Ahead(piece.loop)) {
    ILG_Emit_Assign(at, piece.length, max_length);
  } else {
    ILG_Emit_Select(at, piece.length, total, CMP_LE, max_length, total, max_length);
  }

  const bool at_maximum = P2OPT_vec_reduction_maxvl && !piece.ploop->single_strip;
  at.length = ILG_Emit_Assign(at, ILG_New_Vector_Temp(piece.length->dtype), at_maximum ? max_length : piece.length);
  piece.after.length = at.length;
}

bool is_live_out(const TEMP* temp) { return temp && temp->vtemp_info && temp->vtemp_info->live_out; }

void advance_index(vector_piece& piece, INDEX_INFO* index) {
  if (index->conditional && !index->index_count) return;
  // The iteration that a packed loop leaves over goes on from the indexes.
  const bool live_out = is_live_out(index->Index_Temp) || is_live_out(index->Index_Temp2);
  const bool ends_exactly = live_out || piece.body.packed();
  if (!ends_exactly && !index->pre_ref && !index->post_ref) return;

  // Only the last strip is shorter than the first, which matters where the index is read after the loop. A search
  // leaves within a strip, and its strips may end at pages; a conditional index steps as often as its mask says.
  const bool strips_vary =
      index->conditional || piece.info().loop_exit || piece.body.packed() || (live_out && !piece.ploop->single_strip);
  const ILG_cursor& at = strips_vary ? piece.body : piece.setup;
  const DTYPE dtype = ILG_Index_Dtype(index);
  VALUE* step = ILG_Emit_Conv(piece.setup, dtype, index->Incr);
  if (piece.body.packed_form()) step = ILG_Multiply(piece.setup, step, CONST_Int(dtype, 2));
  VALUE* steps = index->conditional ? index->index_count : ILG_Emit_Conv(at, dtype, piece.length);
  ILG_Start_Index(piece.setup, index);
  ILG_Step_Index(piece.body, index, ILG_Multiply(at, step, steps));
}

void advance_offset(vector_piece& piece, TEMP* offset, int element_bytes) {
  if (!offset) return;
  const ILG_cursor& at = piece.body;
  VALUE* bytes = ILG_Multiply(at, ILG_Emit_Conv(at, DTYPE_SI64, piece.length), CONST_Int(DTYPE_SI64, element_bytes));
  ILG_Add(at, offset, bytes, false, offset);
}

void loop_over_strips(vector_piece& piece) {
  PLOOP* ploop = piece.ploop;
  ILG_cursor& at = piece.body;
  const auto [offset_4, offset_8] = ILG_Ploop_Offset_Temps(ploop);
  advance_offset(piece, offset_4, 4);
  advance_offset(piece, offset_8, 8);
  advance_offset(piece, ploop->strip_base, 1);

  TEMP* remaining = ploop->remaining = ILG_New_Vector_Temp(piece.length->dtype);
  ILG_cursor count_setup = piece.setup;
  count_setup.position = at.position;  // the count goes down at the strip's end, whose line it takes
  ILG_Emit_Assign(count_setup, remaining, piece.info().loop_length);
  ILG_Add(at, remaining, piece.length, /*subtract=*/true, remaining);
  ILG_Emit_Branch(at, remaining, CMP_LE, CONST_Int(remaining->dtype, 0));

  ILG_cursor next_strip = at;
  next_strip.continue_in(ILG_New_Block());
  VALUE* longest = ILG_Search_Reads_Ahead(piece.loop) ? at.context->max_length : piece.length;
  ILG_Emit_Select(next_strip, piece.length, remaining, CMP_LE, longest, remaining, longest);
  next_strip.continue_in(ploop->head);
  at.continue_in(ILG_New_Block());
}

void ILG_Generate_Strip_Control(vector_piece& piece) {
  PLOOP* ploop = piece.ploop;
  ILG_cursor& at = piece.body;
  at.position = VEC_Vstat_Position(ploop->last);
  for (INDEX_INFO* index : piece.info().index_infos) advance_index(piece, index);
  const auto [offset_4, offset_8] = ILG_Ploop_Offset_Temps(ploop);
  for (TEMP* offset : {offset_4, offset_8})
    if (offset) ILG_Emit_Assign(piece.setup, offset, CONST_Int(DTYPE_SI64, 0));

  TEMP* found = piece.info().exit_found;
  BBLOCK* done = found ? ILG_Begin_If(at, found, CMP_EQ, CONST_Int(found->dtype, 0)) : nullptr;
  if (!ploop->single_strip) loop_over_strips(piece);
  if (found) {
    ILG_Add(at, piece.length, CONST_Int(found->dtype, 1), /*subtract=*/true, piece.length);
    at.continue_in(done);
  }
  at.continue_in(ploop->exit);
}

void mark_as_vectorised(OPER* loop_begin) {
  loop_begin->loop_note2() = -1;
  loop_begin->loop_note3() = 0;
}

}  // namespace

bool ILG_Search_Reads_Ahead(const QLOOP* loop) {
  if (!loop->info->loop_exit) return false;
  for (const PLOOP* ploop : loop->info->ploops)
    for (const VSTAT* vstat : ploop->vstats())
      if (vstat->block() == loop->header && OPER_Is_Load(vstat->oper())) return true;
  return false;
}

OPER* ILG_New_Loop_Begin(BBLOCK* header, const QLOOP* model) {
  const STAT* begin = model->info->loop_begin_stat;
  OPER* op;
  if (begin) {
    op = OPER_Copy(begin->oper);
    mark_as_vectorised(op);
  } else {
    // The directives stay the loop's own (the routine's defaults where it has none): readers take them from here.
    op = OPER_New_Loop_Begin(model->info->directives, /*guarded=*/true);
    op->trip_estimate() = 100;
    op->loop_note1() = op->loop_note2() = op->loop_count() = -1;
    op->loop_note3() = op->loop_note4() = 0;
    op->loop_protected() = true;
    op->position = nullptr;
  }
  BBLOCK_Prepend_Stat(header, new_stat(op));
  return op;
}

void ILG_Vectorize_Stat(vector_piece& piece, const VSTAT* vstat) {
  if (OPER_Is_Call(vstat->oper())) return ILG_Vectorize_Call_Stat(piece, vstat);
  if (OPER_Is_Memref(vstat->oper())) {
    const ILG_cursor& at = piece.body;
    ILG_Vectorize_Memory_Stat(piece, at.block, vstat, at.length, at.mask, piece.ploop);
    return;
  }
  ILG_Vectorize_Arith_Stat(piece, vstat);
  if (piece.body.context->nofma) STAT_Set_Keep_Flag(vstat->stat);
}

BBLOCK* ILG_Generate_Vector_Ploop(generation_context& context, BBLOCK* start, PLOOP* ploop, VALUE** length) {
  QLOOP* loop = context.loop;
  const ScratchSums scratch;
  POSITION* position = VEC_Vstat_Position(ploop->first);
  ploop->pre_header = start;
  ploop->head = ILG_New_Block();
  ploop->exit = ILG_New_Block();

  vector_piece piece;
  piece.loop = loop;
  piece.ploop = ploop;
  *length = piece.length = ILG_New_Vector_Temp(loop->info->length_dtype);
  piece.setup = {&context, start, position};
  piece.head = piece.body = {&context, ploop->head, position, piece.length};
  piece.after = {&context, ploop->exit, position};
  set_up_lengths(piece);
  if (!ploop->single_strip) ILG_New_Loop_Begin(ploop->head, loop);
  if (const STAT* outer_begin = loop->parent ? loop->parent->info->loop_begin_stat : nullptr) {
    mark_as_vectorised(outer_begin->oper);
    outer_begin->oper->loop_note4() = 0;
  } else if (loop->parent) {
    ILG_New_Loop_Begin(loop->parent->header, loop->parent);
    loop->parent->info->loop_begin_stat = loop->parent->header->first_stat;
  }

  piece.body.continue_in(ILG_New_Block());
  StripBody(piece).generate();
  ILG_Generate_Strip_Control(piece);
  BBLOCK_Merge_Succ(ploop->head);
  add_flow_edge(piece.setup.block, ploop->head);
  return piece.after.block;
}
