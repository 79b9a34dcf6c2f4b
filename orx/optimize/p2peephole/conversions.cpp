// Folds integer conversions into the loads and conversions that feed them, and lets readers bypass widening ones.
//
// An integer is always held extended to 64 bits by its own type, so widening within one signedness changes no bit.

#include <algorithm>
#include <optional>
#include <vector>

#include "const/const.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "p2peephole/peephole.h"
#include "symtab/var.h"

namespace {

bool is_integer_conversion(const OPER* op) {
  return op->is(OP_CONV) && !OPER_Is_Volatile(op) && TC_Is_Integer(op->type()) && TC_Is_Integer(op->result_type());
}

// The statement earlier in the block that computes what the conversion reads, if there is no other.
STAT* local_producer(const STAT* conversion) {
  const TDEF* def = conversion->tuses.empty() ? nullptr : TUSE_Only_Def(conversion->tuses[0]);
  return def && def->stat->bblock == conversion->bblock && STAT_Is_After(def->stat, conversion) ? def->stat : nullptr;
}

// The one load that gives what a load and a conversion gave. The low bytes of a value lie at its address.
std::optional<operand_type_code> load_type_for(const OPER* load, operand_type_code result) {
  const operand_type_code loaded = load->type();
  if (!TC_Is_Integer(loaded) || (TC_Width(result) < 32 && load->dismissable())) return {};
  const VAR* var = VAR_Outermost(load->var());
  if (var->reg_bank != REG_BANK_NONE || var->reg_temp_is_valid) return {};

  if (TC_Width(result) < 64 && TC_Width(result) <= TC_Width(loaded)) return result;
  if (TC_Is_Unsigned(result) && TC_Is_Signed(loaded) && TC_Width(loaded) < 64) return {};
  return loaded;
}

// (signed)(narrower unsigned)x, back in the type of x.
bool is_masking_pair(const OPER* first, const OPER* second) {
  const operand_type_code whole = first->type(), part = first->result_type();
  return (whole == TC_SI32 || whole == TC_SI64) && TC_Is_Unsigned(part) && TC_Width(part) < TC_Width(whole) &&
         second->type() == part && second->result_type() == whole;
}

// The producer takes over the conversion's destination and its records.
void absorb_conversion(STAT* producer, STAT* conversion, TDU_Mended_Defining_Lists& defining_lists) {
  defining_lists.note(VALUE_As_Temp(producer->tdefs[0]->value()));
  defining_lists.note(VALUE_As_Temp(conversion->tdefs[0]->value()));
  producer->oper->dest() = conversion->oper->dest();
  TDEF_Free(producer->tdefs[0]);
  TUSE_Free(conversion->tuses[0]);
  producer->tdefs = conversion->tdefs;
  producer->tdefs[0]->stat = producer;
  producer->tdefs[0]->slot = &producer->oper->dest();
  STAT_Remove(conversion);
}

// Whether the conversion went into its producer.
bool fold_into_producer(STAT* conversion, TDU_Mended_Defining_Lists& defining_lists) {
  STAT* producer = local_producer(conversion);
  if (!producer || OPER_Is_Volatile(producer->oper) || !STAT_Defs_Single_Use(producer)) return false;
  OPER *first = producer->oper, *second = conversion->oper;
  const auto load_type = first->is(OP_LD) ? load_type_for(first, second->result_type()) : std::nullopt;
  if (!load_type && !(first->is(OP_CONV) && is_masking_pair(first, second))) return false;

  // The destination is written earlier than it was.
  if (VALUE_Changes_Unseen(second->dest()) || PEEPHOLE_Used_Between(producer, conversion, second->dest()) ||
      PEEPHOLE_Defined_Between(producer, conversion, second->dest()))
    return false;

  if (load_type) {
    first->set_type(*load_type);
  } else {
    VALUE* mask = CONST_Int(second->dest()->dtype, (int64_t{1} << TC_Width(first->result_type())) - 1);
    STAT_Replace_Oper(producer, OPER_Inherit(OPER_New_Binary(OP_BANDOR, first->dest(), first->src1(), mask), first));
    // The records of the operation that went point into it.
    for (TUSE* use : producer->tuses) use->slot = &producer->oper->src1();
    for (TDEF* def : producer->tdefs) def->slot = &producer->oper->dest();
  }
  absorb_conversion(producer, conversion, defining_lists);
  return true;
}

bool is_widening(const OPER* op) {
  const operand_type_code from = op->type(), to = op->result_type();
  return to != TC_P64 && TC_Is_Signed(from) == TC_Is_Signed(to) && TC_Width(from) < TC_Width(to) &&
         VALUE_Type_Code(op->src1()) == from;
}

// These go by the type of the operand, and not by one of their own.
bool heeds_operand_type(const OPER* op) {
  return op->is(OP_CONV, OP_CMOV, OP_COMB, OP_EASM) || OPER_Is_Call(op) || OPER_Is_Vector(op);
}

// Whether a use now reads the conversion's source.
bool bypass(STAT* conversion) {
  const STAT* producer = local_producer(conversion);
  if (!producer || producer->tdefs.size() != 1) return false;
  VALUE* source = conversion->oper->src1();
  TDEF* def = conversion->tdefs[0];
  if (source == def->value()) return false;

  bool bypassed = false;

  for (TUSE* use : std::vector(def->reached_uses.begin(), def->reached_uses.end())) {
    if (!TUSE_Only_Def(use) || use->stat->bblock != conversion->bblock || heeds_operand_type(use->stat->oper)) continue;
    if (!STAT_Is_After(conversion, use->stat) || !PEEPHOLE_Value_Holds(conversion, use->stat, source)) continue;
    *use->slot = source;
    TDU_Unlink(def, use);
    TDU_Link(producer->tdefs[0], use);
    bypassed = true;
  }
  return bypassed;
}

}  // namespace

void ACE_Eliminate_Arithmetic_Conversion() {
  require_def_use_chains();
  bool folded = false;
  // A fold changes only statements before the conversion in hand, which the walk back meets later, and a bypass
  // changes no conversion: the widening conversions that stay are known when this walk is done, and are taken in the
  // order of the statements rather than from another walk over every statement.
  std::vector<STAT*> widening;
  TDU_Mended_Defining_Lists defining_lists;
  for (const BBLOCK* block : BBLOCK_table) {
    const size_t block_start = widening.size();
    for (STAT* stat : block->reversed_stats()) {
      if (!is_integer_conversion(stat->oper)) continue;
      if (fold_into_producer(stat, defining_lists))
        folded = true;
      else if (is_widening(stat->oper))
        widening.push_back(stat);
    }
    std::reverse(widening.begin() + block_start, widening.end());
  }
  // A conversion's definition moves up to its producer, across no other definition or use of its temp, and the
  // producer's own reached only the conversion: what reaches what stays as it was. The producer's temp loses a
  // definition and the conversion's has its definition in another statement.
  if (folded) {
    TDU_Restore_Build_Order();
    defining_lists.mend();
    TDU_Keep_Edited_Records();
  }

  require_def_use_chains();
  bool bypassed = false;
  for (STAT* stat : widening) bypassed |= bypass(stat);
  // A bypassing use has the producer as its one definition, as a build would find.
  if (bypassed) TDU_Keep_Edited_Records();
}
