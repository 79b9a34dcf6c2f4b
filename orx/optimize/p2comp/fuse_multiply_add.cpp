// Fuses floating vector multiplications with the additions and subtractions that take their results.

#include <algorithm>
#include <vector>

#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "report/messages.h"
#include "report/report.h"
#include "symtab/stat_marks.h"
#include "tdu/local_defs.h"
#include "util/fatal.h"

namespace {

bool is_floating(const OPER* op) { return op->type() == TC_F32 || op->type() == TC_F64; }
bool is_add(const STAT* stat) { return stat && stat->oper->is(OP_VADD, OP_PVADD); }
bool is_multiply(const STAT* stat) { return stat && stat->oper->is(OP_VMUL, OP_PVFMUL); }

// Whether the first computes exactly the elements that the second works on.
bool feeds(const OPER* a, const OPER* b) {
  return OPER_Same_Lanes(a, b) && a->type() == b->type() && a->has(MOD_half) == b->has(MOD_half) &&
         (!a->has(MOD_half) || a->half() == b->half());
}

// The products of a sum that consists of nothing else, the innermost last; none if it has another shape.
std::vector<VALUE*> products_of(const LocalDefs& defs, const STAT* at, VALUE* sum) {
  constexpr size_t MOST_STEPS = 19;
  std::vector<VALUE*> products;
  while (products.size() < MOST_STEPS) {
    const STAT* add = defs.repeatable_def_of(at, sum);
    if (!is_add(add) || !feeds(add->oper, at->oper)) break;
    VALUE *product = add->oper->src2(), *rest = add->oper->src1();
    if (!is_multiply(defs.def_of(at, product))) std::swap(product, rest);
    if (!is_multiply(defs.def_of(at, product))) break;
    products.push_back(product);
    if (is_multiply(defs.def_of(at, rest))) {
      products.push_back(rest);
      return products;
    }
    sum = rest;
  }
  return {};
}

// x + (a*b + c*d) becomes c*d + (a*b + x), in which every addition has a product to be fused with.
void reassociate(LocalDefs& defs, STAT* stat) {
  OPER* op = stat->oper;
  VALUE *sum = op->src1(), *rest = op->src2();
  if (!is_add(defs.def_of(stat, sum))) std::swap(sum, rest);
  if (is_add(defs.def_of(stat, rest)) || is_multiply(defs.def_of(stat, rest))) return;
  std::vector<VALUE*> products = products_of(defs, stat, sum);
  if (products.empty()) return;

  for (; products.size() > 1; products.pop_back()) {
    OPER* step = OPER_New_Binary(op->word(), IL_New_Vector_Temp(op->dest()->dtype), products.back(), rest, op->lanes());
    defs.pass(STAT_Insert_Before(stat, new_stat(OPER_Inherit(step, op))));
    rest = step->dest();
  }
  op->src1() = products.front();
  op->src2() = rest;
}

void reassociate_sums_of_products() {
  LocalDefs defs;
  for (STAT* stat : routine_stats()) {
    if (is_add(stat) && is_floating(stat->oper)) reassociate(defs, stat);
    defs.pass(stat);
  }
  invalidate_data_infos();
  run_phase(PHASE_DCR_Remove_Dead_Code);
}

enum product_place { PRODUCT_EITHER, PRODUCT_FIRST, PRODUCT_SECOND };

enum fusion_kind {
#define FUSION_KIND(name, number, add, place, fused) FUSION_##name = number,
#include "p2comp/fusion_kinds.def"
#undef FUSION_KIND
  FUSION_UNSET = 8,
};

struct fusion_row {
  fusion_kind kind;
  operation_group add;
  product_place place;
  operation_group fused;
};

constexpr fusion_row fusion_rows[] = {
#define FUSION_KIND(name, number, add, place, fused) {FUSION_##name, add, place, fused},
#include "p2comp/fusion_kinds.def"
#undef FUSION_KIND
};

// Only the additions and subtractions of the table come to be fused.
fusion_kind kind_of(const OPER* add, bool product_first) {
  for (const fusion_row& row : fusion_rows)
    if (add->is(row.add) && (row.place == PRODUCT_EITHER || (row.place == PRODUCT_FIRST) == product_first))
      return row.kind;
  internal_error(nullptr);
}

const fusion_row* row_of(fusion_kind kind) {
  for (const fusion_row& row : fusion_rows)
    if (row.kind == kind) return &row;
  return nullptr;
}

struct Fusion {
  STAT* multiply;
  STAT* add;
  bool product_first;
  fusion_kind kind;
};

std::vector<Fusion> find_fusions() {
  std::vector<Fusion> fusions;
  LocalDefs defs;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (op->is(OP_VADD, OP_VSUB, OP_PVADD, OP_PVSUB) && is_floating(op) && !OPER_Is_Volatile(op) &&
        !STAT_Has_Keep_Flag(stat)) {
      // A product under another mask may leave the other operand to be fused; one of another length ends the search.
      for (bool first : {true, false}) {
        STAT* multiply = defs.repeatable_def_of(stat, first ? op->src1() : op->src2());
        if (!is_multiply(multiply) || OPER_Mask_In_Effect(multiply->oper) != OPER_Mask_In_Effect(op)) continue;
        if (!OPER_Same_Length(multiply->oper, op)) break;
        if (!feeds(multiply->oper, op) || OPER_Is_Volatile(multiply->oper)) continue;
        fusions.push_back({multiply, stat, first, kind_of(op, first)});
        break;
      }
    }
    defs.pass(stat);
  }
  // Each block's from its last statement to its first, as they are fused and reported.
  for (auto run = fusions.begin(); run != fusions.end();) {
    const auto end =
        std::find_if(run, fusions.end(), [&](const Fusion& f) { return f.add->bblock != run->add->bblock; });
    std::reverse(run, end);
    run = end;
  }
  return fusions;
}

// A product that has to be computed anyway is not fused.
void drop_shared_products(std::vector<Fusion>& fusions) {
  std::vector<int> claimed(STAT_Count());
  for (const Fusion& fusion : fusions) ++claimed[fusion.multiply->number];
  const auto is_shared = [&](const Fusion& fusion) {
    return int(TDEF_Other_Uses(fusion.multiply->tdefs.front()).size()) != claimed[fusion.multiply->number];
  };
  fusions.erase(std::remove_if(fusions.begin(), fusions.end(), is_shared), fusions.end());
}

VALUE* broadcast_before(STAT* stat, VALUE* scalar) {
  const OPER* op = stat->oper;
  const operation_word word =
      op->with_group(op->has(OPER_PROP_PACKED) ? OP_PVBRD : OP_VBRD).with_second_type(op->type());
  TEMP* vector = IL_New_Vector_Temp(op->dest()->dtype);
  STAT_Insert_Before(stat, new_stat(OPER_Inherit(OPER_New_Unary(word, vector, scalar, op->lanes()), op)));
  return vector;
}

// The instruction takes one scalar. The multiplication is left to be removed as dead code.
void fuse(const Fusion& fusion) {
  const fusion_row* row = row_of(fusion.kind);
  if (!row) return;
  const OPER* add = fusion.add->oper;
  VALUE *a = fusion.multiply->oper->src1(), *b = fusion.multiply->oper->src2();
  VALUE* addend = fusion.product_first ? add->src2() : add->src1();
  if (!VALUE_Is_Vector_Temp(addend) && !(VALUE_Is_Vector_Temp(a) && VALUE_Is_Vector_Temp(b)))
    addend = broadcast_before(fusion.add, addend);

  if (add->position) REPORT_Vector_Diag(MSG_FMA_APPLIED, add->position);
  OPER* fused = OPER_New_Ternary(add->with_group(row->fused), add->dest(), a, b, addend, add->lanes());
  STAT_Replace_Oper(fusion.add, OPER_Inherit(fused, add));
}

}  // namespace

void COMP_Compound_Code() {
  if (P2OPT_opt_level > 2 && P2OPT_aggressive_associative_transformation && P2OPT_expand_polynomial)
    reassociate_sums_of_products();

  require_def_use_chains();
  std::vector<Fusion> fusions = find_fusions();
  drop_shared_products(fusions);
  for (const Fusion& fusion : fusions) fuse(fusion);
  invalidate_all_infos();
}
