// Disambiguation by where variables are stored, without looking at addresses.

#include <algorithm>

#include "disamb/alias.h"
#include "il/flow_graph.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

struct ByteRange {
  int64_t start;
  int64_t end;
};
constexpr int64_t unknown_end = INT64_MAX;

int depth(const VAR* var) { return var->parent ? 1 + depth(var->parent) : 0; }

// An array without a size runs on to the end of its storage.
ByteRange range_of(const VAR* field, int64_t access_size) {
  const bool open_ended = field->size == SIZE_UNKNOWN || field->size == 0;
  ByteRange range{field->offset,
                  open_ended ? unknown_end : field->offset + std::max<int64_t>(field->size, access_size)};
  if (access_size < DIS_WORD_BYTES) {
    range.start -= mod_floor(range.start, DIS_WORD_BYTES);
    if (!open_ended) range.end = round_up(range.end, DIS_WORD_BYTES);
  }
  return range;
}

// One side of the climb to the record that two variables share.
struct Climb {
  const VAR* at;
  const VAR* extent;  // the outermost array passed, of which any element may be meant; else the variable itself

  void step() {
    if (VAR_Is_Array(at)) extent = at;
    at = at->parent;
  }
};

// A template stands for whatever a pointer points to, except that of the incoming arguments.
bool is_indirect(const PACK* pack) { return pack->alloc == ALLOC_TEMPLATE && !pack->parg_block; }
bool is_linkage_area(const PACK* pack) { return pack->arg_block || pack->ret_block; }
bool is_routine_private(const PACK* pack) { return pack->linfo == LINFO_INTERN && pack->level == current_pool_level; }

bool has_derivation(const OPER* op) { return op->has(OPER_PROP_DERIVED) && op->derivation(); }

// Whether no pointer leads to what `ref` accesses.
bool pointers_miss(const OPER* ref) {
  const VAR* var = ref->var();
  if (is_linkage_area(var->pack)) return true;
  if (is_indirect(var->pack)) return false;
  if (var->pack->alloc == ALLOC_KSTATIC) return true;
  return is_routine_private(var->pack) && P2OPT_compute_address_taken && !var->address_taken &&
         DIS_Access_Size(ref) >= DIS_WORD_BYTES;
}

bool callee_may_write(const OPER* call, const OPER* ref) {
  const RDECL* callee = OPER_Get_Callee(call);
  return !(callee && callee->nse && (callee->dr || !OPER_Is_Store(ref)));
}

}  // namespace

// Any other code counts as a machine word.
int64_t DIS_Access_Size(const OPER* op) {
  const operand_type_code type = op->type();
  return TC_Is_Integer(type) || TC_Is_Float(type) ? TC_Width(type) / 8 : WORD_BYTES;
}

bool DIS_Fields_Disjoint(const PACK* pack_a, const PACK* pack_b, const VAR* a, const VAR* b, int64_t size_a,
                         int64_t size_b) {
  if (pack_a != pack_b) return true;
  Climb from_a{a, a}, from_b{b, b};
  for (int depth_a = depth(a), depth_b = depth(b); from_a.at != from_b.at;) {
    const bool a_is_deeper = depth_a >= depth_b;
    (a_is_deeper ? from_a : from_b).step();
    --(a_is_deeper ? depth_a : depth_b);
  }
  const ByteRange range_a = range_of(from_a.extent, size_a), range_b = range_of(from_b.extent, size_b);
  return range_b.start >= range_a.end || range_a.start >= range_b.end;
}

bool DIS_Refs_Disjoint(const OPER* a, const OPER* b) {
  const PACK *pack_a = a->var()->pack, *pack_b = b->var()->pack;
  if (!pack_a || !pack_b) return false;

  const int templates = (pack_a->alloc == ALLOC_TEMPLATE) + (pack_b->alloc == ALLOC_TEMPLATE);
  if (templates > 0 && DIS_Alias_Conflict(a, b) == DIS_NO_CONFLICT) return true;
  if (templates == 2 && P2OPT_type_based_disamb && pack_a != pack_b) return true;
  if (!has_derivation(a) || !has_derivation(b)) return false;

  if (is_indirect(pack_a)) return pointers_miss(b);
  if (is_indirect(pack_b)) return pointers_miss(a);
  return DIS_Fields_Disjoint(pack_a, pack_b, a->var(), b->var(), DIS_Access_Size(a), DIS_Access_Size(b));
}

call_effect DIS_Oper_Call_Ref(const OPER* call, const OPER* ref) {
  require(!call->is(OP_CALL, OP_PCALL), "Unexpected IL-1 call group.");
  require(call->is(OP_TCALL, OP_TCALL_V, OP_LCALL_XA, OP_LCALL_XA_V), "Unknown call group.");

  const VAR* var = ref->var();
  const PACK* pack = var->pack;
  const bool may_write = callee_may_write(call, ref);
  const bool escapes =
      !P2OPT_compute_address_taken || var->address_taken || (DIS_Access_Size(ref) < DIS_WORD_BYTES && pack->arg_block);

  auto effect = [&](bool conflict) {
    return call_effect{conflict ? DIS_POSSIBLE_CONFLICT : DIS_NO_CONFLICT, may_write};
  };
  switch (pack->alloc) {
    case ALLOC_KSTATIC: return effect(false);
    // The callee may call this routine again. GLOB_non_recursive is on by default, yet a C routine may recurse, so even
    // the routine's own statics whose address never escapes stay within reach of a call that may write.
    case ALLOC_STATIC: return effect(may_write || !GLOB_non_recursive);
    case ALLOC_TEMPLATE: return effect(may_write && (escapes || !pack->parg_block));
    case ALLOC_ESTATIC:
    case ALLOC_AUTO: return effect(is_linkage_area(pack) || (may_write && escapes));
  }
  internal_error("Unknown allocation.");
}

call_effect DIS_Stat_Call_Ref(const STAT* call, const STAT* ref) { return DIS_Oper_Call_Ref(call->oper, ref->oper); }

int DIS_Refs_Disjoint_Callback(const OPER* a, const OPER* b) { return DIS_Refs_Disjoint(a, b) ? 1 : 0; }
