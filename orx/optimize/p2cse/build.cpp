// Consumes the statements of a block. One whose value is at hand becomes a label of that value's node; any other
// becomes a node.

#include "const/const.h"
#include "const/temp_set.h"
#include "disamb/disamb.h"
#include "p2cse/graph.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/prefetch.h"

namespace {

CSE_NODE* length_node(const OPER* op) {
  VALUE* length = op->value_in(SLOT_vector_length);
  return length ? CSE_Node_Of_Value(length) : nullptr;
}

// A duplicate agrees with its original only below the vector length, and VMV reads beyond that.
CSE_NODE* operand_node(const OPER* op, VALUE* value) {
  CSE_NODE* node = CSE_Node_Of_Value(value);
  CSE_NODE* original = node->duplicate_of;
  if (!original || op->defs().contains(value) || op->defs().contains(original->name)) return node;
  if (VALUE_Is_Vector_Temp(value) && (op->is(OP_VMV) || length_node(op) != node->operands.back())) return node;
  return CSE_Use(original) ? original : node;
}

// A copy between two types may extend or cut the value, and one of an address takes instructions: those stay.
bool can_label(const CSE_NODE* node, const VALUE* temp) {
  return !CSE_Is_Pinned(temp) && !CSE_Is_Pinned(node->name) && !VALUE_Is_Ltconst(node->name) &&
         node->orig_name->dtype == temp->dtype;
}

// Gives `dest` the value of `source`, in place of the operation `model`.
void assign(VALUE* dest, CSE_NODE* source, const OPER* model) {
  if (can_label(source, dest)) return CSE_Node_Add_Label(source, dest, model->position);
  if (source->name == dest) return;

  OPER* copy;
  CSE_NODE* operands[] = {source, nullptr};
  size_t operand_count = 1;
  if (VALUE_Is_Vector_Temp(dest)) {
    operation_word word(model->has(OPER_PROP_PACKED) ? OP_PVASSIGN : OP_VASSIGN, VALUE_Type_Code(dest));
    if (model->has(MOD_half)) word.set_half(model->half());
    copy = OPER_New_Unary(word, dest, source->orig_name, model->lanes());
    operands[operand_count++] = length_node(model);
  } else {
    copy = OPER_New_Assign(dest, source->orig_name);
  }
  CSE_NODE* node = CSE_Build_Node(OPER_Inherit(copy, model), {operands, operand_count});
  if (VALUE_Is_Vector_Temp(dest) || VALUE_Is_Mask_Temp(dest)) node->duplicate_of = source;
}

// The place of the mask among the operand nodes of a merging operation whose constant zero mask stands for all its
// lanes: such a key leaves the mask out. The destination it merges into stays in the key. Else -1.
int unkeyed_mask(const OPER* op) {
  if (!op->has(OPER_PROP_UPDATES_DEST) || !op->has(SLOT_mask)) return -1;
  const VALUE* mask = op->value_in(SLOT_mask);
  if (!CONST_Is_Int(mask, 0) || mask->dtype != DTYPE_I64) return -1;
  const auto& used = op->properties().used;
  return std::find(used.begin(), used.end(), SLOT_mask) - used.begin();
}

void add_key_entries(const OPER* op, const cse_nodes& operands, std::vector<int>& entries) {
  const int mask = unkeyed_mask(op);
  for (int i = 0; i < operands.size(); ++i)
    if (i != mask) entries.push_back(CSE_Key_Entry(operands[i]));
}

// The value of an expression that the chain has at hand, or a node entered under its key. Null if an earlier node has
// been used instead.
CSE_NODE* CSE_Build_Expression(OPER* op, Span<CSE_NODE* const> operands, cse_key key) {
  if (CSE_NODE* found = CSE_Find_Available_Node(key, op->dest())) {
    CSE_Reuse(op, found);
    return nullptr;
  }
  CSE_NODE* node = CSE_Build_Node(op, operands);
  CSE_Lookup_Expr_Node(key, node);
  return node;
}

// Null if an earlier node has been used instead.
CSE_NODE* CSE_Build_Generic(OPER* op, cse_scratch& scratch) {
  cse_operand_nodes operands(op, scratch);
  if (!CSE_Is_Reusable(op)) return CSE_Build_Node(op, *operands);

  cse_lists<int>::held entries(scratch.entries);
  add_key_entries(op, *operands, *entries);
  return CSE_Build_Expression(op, *operands, {op->word(), *entries});
}

// Branches, returns, assertions, inline assembly and the accesses of level 1 happen where they stand: nothing looks
// them up. What they define is still named by their nodes.
void CSE_Build_Side_Effect(OPER* op, cse_scratch& scratch) { CSE_Build_Node(op, *cse_operand_nodes(op, scratch)); }

void CSE_Build_Assign(OPER* op, cse_scratch& scratch) {
  VALUE* dest = op->dest();
  if (CONST_Is_Int(op->src1()) && DTYPE_Is_Integer_Or_Pointer(dest->dtype) && !CSE_Is_Pinned(dest) &&
      VALUE_Type_Code(dest) == op->second_type())
    op->src1() = CONST_Convert(dest->dtype, op->src1());

  CSE_NODE* source = CSE_Node_Of_Value(op->src1());
  if (!OPER_Is_Volatile(op) && can_label(source, dest))
    CSE_Reuse(op, source);
  else if (CSE_Is_Pinned(dest))
    CSE_Build_Node(op, *cse_operand_nodes(op, scratch));
  else
    CSE_Build_Generic(op, scratch);
}

// A vector length that the block found as a constant is given back to its temp by an assignment of its own, and one
// that is another temp's value is read from that temp. Equal constants share one temp only once the block is built
// (CSE_Merge_Length_Constants).
void CSE_Build_Length_Operand(OPER* op) {
  VALUE* length = op->value_in(SLOT_vector_length);
  if (!length) return;
  CSE_block.length_seen = true;
  const CSE_NODE* node = CSE_Interior_Node(length);
  if (!node || node->kind != CSE_LEAF || node->name == length) return;
  // Only while the other temp still holds that value: after `l = k; k = 5` the length is the old k, not k.
  if (VALUE_Is_Temp(node->name)) {
    if (CSE_Interior_Node(node->name) != node) return;
    for (VALUE*& value : op->uses())
      if (value == length) value = node->name;
    return;
  }
  if (!VALUE_Is_Const(node->name)) return;
  require(DTYPE_Is_Integer(length->dtype), "Illegal VALUE_dtype_btype_get(vl_temp).");
  OPER* load = OPER_New_Assign(length, node->name);
  load->position = op->position;
  CSE_NODE* leaf = CSE_Node_Of_Value(node->name);
  CSE_Build_Node(load, {&leaf, 1});
}

// ---- Memory

// The load that reads back what a store writes, row for row.
constexpr std::pair<operation_group, operation_group> load_of_store[] = {
    {OP_AST, OP_ALD},      {OP_AST2, OP_ALD2}, {OP_ST, OP_LD},     {OP_VSTORE, OP_VLOAD}, {OP_VST, OP_VLD},
    {OP_VSC, OP_VGT},      {OP_PVSTORE, OP_PVLOAD}, {OP_PVST, OP_PVLD}, {OP_PVSC, OP_PVGT},
};

}  // namespace

operation_group CSE_Load_Group_Of_Store(const OPER* store) {
  for (auto [stored, loaded] : load_of_store)
    if (store->is(stored)) return loaded;
  internal_error("Illegal GROUP op field.");
}

namespace {

// A store is entered under the key of the load that reads it back; a load's key does not say whether it may fault.
operation_word location_word(const OPER* op) {
  if (OPER_Is_Store(op)) return op->with_group(CSE_Load_Group_Of_Store(op));
  return op->has(MOD_dismissable) ? op->with_dismissable(false) : op->word();
}

void add_location_entries(const OPER* op, std::vector<int>& entries) {
  for (slot_id slot : {SLOT_base, SLOT_offset, SLOT_array_displacement, SLOT_stride, SLOT_mask, SLOT_vector_length})
    if (VALUE* value = op->value_in(slot)) entries.push_back(CSE_Key_Entry(operand_node(op, value)));
}

// The vector accesses of level 1 name their place by its variable alone.
bool has_location(const OPER* op) { return op->has(OPER_PROP_IL2) && !OPER_Is_Volatile(op); }

// The earlier load goes on to speak for both in dependence tests, so it must say as much about the place.
bool describes_same_place(const CSE_NODE* load, const OPER* op, const cse_nodes& operands) {
  const OPER* earlier = load->oper;
  if (!VAR_Covers(earlier->var(), op->var())) return false;
  if (op->has(SLOT_subscript_shift) && op->subscript_shift() != earlier->subscript_shift()) return false;
  return std::equal(operands.begin(), operands.end(), load->operands.begin(), load->operands.end());
}

// A narrow store cuts its value, and a load may extend it.
CSE_NODE* stored_value(const CSE_NODE* store, const OPER* load) {
  CSE_NODE* value = store->operands[0];
  const VALUE* dest = load->dest();
  if (VALUE_Type_Code(dest) != load->type()) return nullptr;
  if (CONST_Is_Int(value->name) && DTYPE_Is_Integer_Or_Pointer(dest->dtype) &&
      DTYPE_Bytes(value->name->dtype) >= DIS_Access_Size(load))
    return CSE_Node_Of_Value(CONST_Convert(dest->dtype, value->name));
  return CSE_Same_Kind(value->orig_name, dest) ? CSE_Use(value) : nullptr;
}

CSE_NODE* value_at(cse_key location, const OPER* load, const cse_nodes& operands) {
  CSE_NODE* found = CSE_EXPR_Lookup(location);
  if (!found || found->killed) return nullptr;
  // A vector store writes only the lanes of its mask, and a scatter to one place twice keeps the last lane.
  if (OPER_Is_Store(found->oper)) return OPER_Is_Vector(found->oper) ? nullptr : stored_value(found, load);
  if (!describes_same_place(found, load, operands) || !CSE_Find_Available_Node(location, load->dest())) return nullptr;
  if (load->has(MOD_dismissable) && !load->dismissable() && CSE_Node_Is_Pending(found))
    found->oper->set_dismissable(false);
  return found;
}

void CSE_Build_Load(OPER* op, cse_scratch& scratch) {
  cse_operand_nodes operands(op, scratch);
  if (!has_location(op) || !CSE_Is_Reusable(op)) {
    CSE_Build_Node(op, *operands);
    return;
  }
  cse_lists<int>::held entries(scratch.entries);
  add_location_entries(op, *entries);
  const cse_key location = {location_word(op), *entries};
  if (CSE_NODE* value = value_at(location, op, *operands))
    CSE_Reuse(op, value);
  else
    CSE_Lookup_Expr_Node(location, CSE_Build_Node(op, *operands));
}

void CSE_Build_Store(OPER* op, cse_scratch& scratch) {
  cse_operand_nodes operands(op, scratch);
  if (!has_location(op)) {
    CSE_Build_Node(op, *operands);
    return;
  }
  cse_lists<int>::held entries(scratch.entries);
  add_location_entries(op, *entries);
  const cse_key location = {location_word(op), *entries};
  // Whatever could have read the earlier store would be among its successors.
  CSE_NODE* earlier = CSE_EXPR_Lookup(location);
  if (earlier && CSE_Node_Is_Pending(earlier) && OPER_Is_Store(earlier->oper) && earlier->successors.empty())
    earlier->dead = true;
  CSE_Lookup_Expr_Node(location, CSE_Build_Node(op, *operands));
}

// ---- Calls

bool reuse_results(OPER* op, const CSE_NODE* call) {
  const Span<VALUE*> results = op->results();
  if (!call || call->results.size() != results.size()) return false;
  for (int i = 0; i < results.size(); ++i)
    if (!results[i] || !CSE_Use(call->results[i]) || !can_label(call->results[i], results[i])) return false;

  for (int i = 0; i < results.size(); ++i) CSE_Node_Add_Label(call->results[i], results[i], op->position);
  OPER_Delete(op);
  return true;
}

void build_pure_call(OPER* op, cse_scratch& scratch) {
  cse_operand_nodes operands(op, scratch);
  cse_lists<int>::held entries(scratch.entries);
  add_key_entries(op, *operands, *entries);
  const cse_key key = {op->word(), *entries};
  if (reuse_results(op, CSE_EXPR_Lookup(key))) return;
  CSE_NODE* call = CSE_Build_Node(op, *operands);
  CSE_Lookup_Expr_Node(key, call);
  CSE_INTRIN_Add(call);
}

// ---- Operations that give back a value which is at hand

// float(double(x)) is x. Of a long double it would not be.
CSE_NODE* narrowed_original(const OPER* op) {
  const CSE_NODE* wide = CSE_Interior_Node(op->src1());
  if (!CSE_Node_Is(wide, op->group()) || op->result_type() != TC_F32) return nullptr;
  const OPER* widening = wide->oper;
  if (widening->result_type() != TC_F64 || widening->type() != TC_F32) return nullptr;
  if (OPER_Is_Masked(op) || OPER_Is_Masked(widening) || length_node(op) != CSE_Operand_In(wide, SLOT_vector_length))
    return nullptr;
  if (op->has(MOD_half) && op->half() != widening->half()) return nullptr;
  CSE_NODE* original = CSE_Operand_In(wide, SLOT_src1);
  return CSE_Same_Kind(original->orig_name, op->dest()) ? CSE_Use(original) : nullptr;
}

// 0 < b is b, when that is 0 or 1.
CSE_NODE* tested_boolean(const OPER* op) {
  if (op->comparison() != CMP_LT || op->type() != TC_I32 || !CONST_Is_Int(op->src1(), 0)) return nullptr;
  return CSE_Value_Is_Boolean(op->src2()) ? CSE_Node_Of_Value(op->src2()) : nullptr;
}

bool is_boolean_constant(const VALUE* value) {
  return VALUE_Is_Const(value) && DTYPE_Is_Integer(value->dtype) && DTYPE_Width(value->dtype) == 32 &&
         (CONST_Is_Int(value, 0) || CONST_Is_Int(value, 1));
}

bool is_boolean_operand(const CSE_NODE* operand) {
  if (operand->kind == CSE_LEAF) return is_boolean_constant(operand->name);
  return operand->boolean_verdict == CSE_BOOLEAN_YES;
}

// The verdict is the node's own, from the operand nodes that it was built over: the temps named in its operation may
// have been given other values since.
cse_boolean_verdict boolean_verdict(const CSE_NODE* node) {
  const OPER* op = node->oper;
  if (op->is(OP_EQT, OP_REL)) return CSE_BOOLEAN_YES;
  const bool keeps_booleans = (op->is(OP_BEQVOP) && op->equivalence() == LOGIC_NEQV) ||
                              op->is(OP_VBAND, OP_VBOR, OP_PVBAND, OP_PVBOR);
  const CSE_NODE *left = CSE_Operand_In(node, SLOT_src1), *right = CSE_Operand_In(node, SLOT_src2);
  if (!keeps_booleans || !left || !right) return CSE_BOOLEAN_NO;
  return is_boolean_operand(left) && is_boolean_operand(right) ? CSE_BOOLEAN_YES : CSE_BOOLEAN_NO;
}

// ---- Which builder takes a statement

struct handling_row {
  cse_handling handling;
  std::initializer_list<operation_group> groups;
};

// Every group from ALD to PSE that no row names is built as a generic expression.
const handling_row handling_rows[] = {
    {CSE_HANDLE_ADDRESSED_LOAD, {OP_ALD, OP_ALD2, OP_LD}},
    {CSE_HANDLE_LOAD, {OP_VLOAD, OP_VLD, OP_VGT, OP_PVLOAD, OP_PVLD, OP_PVGT}},
    {CSE_HANDLE_ADDRESSED_STORE, {OP_AST, OP_AST2, OP_ST}},
    {CSE_HANDLE_STORE, {OP_VSTORE, OP_VST, OP_VSC, OP_PVSTORE, OP_PVST, OP_PVSC}},
    {CSE_HANDLE_ADDRESSED_SUM, {OP_GADD}},
    {CSE_HANDLE_NARY,
     {OP_GIMUL, OP_GANDOR, OP_GBANDOR, OP_GBXOROP, OP_VGADD, OP_VGIMUL, OP_VGANDOR, OP_VGBANDOR, OP_VGBXOROP, OP_VGFMUL,
      OP_PVGADD, OP_PVGIMUL, OP_PVGANDOR, OP_PVGBANDOR, OP_PVGBXOROP, OP_PVGFMUL}},
    {CSE_HANDLE_PRODUCT, {OP_GFMUL}},
    {CSE_HANDLE_RECIPROCAL, {OP_RECIP, OP_VFRECIP, OP_PVFRECIP}},
    {CSE_HANDLE_CONVERSION, {OP_FCNV, OP_VCNV, OP_VFCNV, OP_PVCNV}},
    {CSE_HANDLE_COMPARISON, {OP_REL}},
    {CSE_HANDLE_ASSIGN, {OP_ASSIGN, OP_VASSIGN, OP_PVASSIGN}},
    {CSE_HANDLE_MASKED_ASSIGN, {OP_VASSIGN_M}},
    {CSE_HANDLE_MERGING, {OP_CMOV, OP_DERIV_FENCE, OP_DERIV_ASSIGN}},
    {CSE_HANDLE_ENTRY, {OP_LENTRY_XA}},
    {CSE_HANDLE_CALL, {OP_TCALL, OP_TCALL_V, OP_LCALL_XA, OP_LCALL_XA_V}},
    {CSE_HANDLE_SIDE_EFFECT,
     {OP_LRET, OP_IF_EQT, OP_IF_REL, OP_ASM, OP_EASM, OP_ASSERT_EQT, OP_ASSERT_REL, OP_ASSERT_EQT_MOD, OP_VSLOAD,
      OP_VSTLOAD, OP_VSSTORE, OP_VSTSTORE, OP_VPFCH, OP_LVL, OP_SVOB}},
    {CSE_HANDLE_MARKER, {OP_LOOP_BEGIN, OP_QLOOP_ENTRANCE, OP_QLOOP_BACK_EDGE, OP_QLOOP_EXIT}},
    {CSE_HANDLE_DROP, {OP_NOP}},
    {CSE_HANDLE_NOT_IL2,
     {OP_VFADD, OP_VFSUB, OP_VFMUL, OP_VFDIV, OP_VFCMP, OP_VFMAX, OP_VFMIN, OP_VFSUM, OP_VFMAXIMUM, OP_VFMINIMUM}},
    {CSE_HANDLE_MISSING, {OP_LD2,     OP_ST2,    OP_LI,       OP_ENTRY,      OP_TENTRY_XA, OP_LENTRY_AU, OP_CALL,
                          OP_PCALL,   OP_CALL_V, OP_LCALL_AU, OP_LCALL_AU_V, OP_RET,       OP_TRET,      OP_LRET_AU,
                          OP_IF_CMPZ, OP_SEXT,   OP_ZEXT,     OP_FADD,       OP_FSUB,      OP_FCMP,      OP_LDZ,
                          OP_PCNT,    OP_BRV,    OP_BSWP,     OP_FCMOV,      OP_VLD2D,     OP_VST2D,     OP_PVFDIV}},
};

// The groups of level 1 come before ALD; PSE is the last.
constexpr operation_group first_built_group = OP_ALD, last_built_group = OP_PSE;

struct handling_table {
  cse_handling of[operation_group_count];
  handling_table() {
    for (int group = 0; group < operation_group_count; ++group)
      of[group] = group < first_built_group || group > last_built_group ? CSE_HANDLE_MISSING : CSE_HANDLE_GENERIC;
    for (const handling_row& row : handling_rows)
      for (operation_group group : row.groups) of[group] = row.handling;
  }
};

}  // namespace

cse_handling CSE_Build_Handling(operation_group group) {
  static const handling_table table;
  return table.of[group];
}

namespace {

// ---- Statements

bool is_copy(const STAT* stat) { return stat && stat->oper->is(OP_ASSIGN); }

// t = t + c, also as `u = t + c; t = u` and as `x = t; u = x + c; t = u`.
bool is_increment(const STAT* stat) {
  const OPER* op = stat->oper;
  if (!CSE_Is_Increment_Candidate(op) || op->operands().size() != 2) return false;
  if (op->uses().contains(op->dest())) return true;
  if (!is_copy(stat->next) || stat->next->oper->src1() != op->dest()) return false;
  const VALUE* stepped = stat->next->oper->dest();
  return op->uses().contains(stepped) ||
         (is_copy(stat->prev) && stat->prev->oper->src1() == stepped && op->uses().contains(stat->prev->oper->dest()));
}

// A constant folded into an address or a sum is written into its user: after p = q + 4, [p + 8] is [q + 12].
void propagate_constant(OPER* op) {
  if (!OPER_Is_Volatile(op)) CSE_Propagate_Address_Constant(op);
}

// One that may give back a value at hand: it has no effect of its own.
bool is_plain(const OPER* op) { return !OPER_Is_Volatile(op) && !CSE_Is_Barrier(op); }

void CSE_Build_Conversion(OPER* op, cse_scratch& scratch) {
  if (CSE_NODE* value = is_plain(op) ? narrowed_original(op) : nullptr) return CSE_Reuse(op, value);
  CSE_Build_Generic(op, scratch);
}

void CSE_Build_Comparison(OPER* op, cse_scratch& scratch) {
  if (CSE_NODE* value = is_plain(op) ? tested_boolean(op) : nullptr) return CSE_Reuse(op, value);
  CSE_Build_Generic(op, scratch);
}

// Also when the reciprocal was already there as the inverse of a divisor.
void CSE_Build_Reciprocal(OPER* op, cse_scratch& scratch) {
  VALUE* result = op->dest();
  CSE_Build_Generic(op, scratch);
  CSE_NODE* node = CSE_Interior_Node(result);
  if (CSE_Node_Is(node, OP_RECIP) && CSE_Node_Is_Pending(node)) CSE_Share_Reciprocal(node);
}

// CMOV, the fences and the masked copies read what their destination held. A select of an ordinary temp updates a
// copy of that value in place, and the two share the name that naming gives the copy, so the temp's other definitions
// stay ordinary labels. The fences and the masked copies pin their temp instead: each is a node of its own that
// follows the readers of the old value.
void CSE_Build_Merging(OPER* op, cse_scratch& scratch) {
  if (!op->is(OP_CMOV) || CSE_Is_Pinned(op->dest())) {
    CSE_Build_Node(op, *cse_operand_nodes(op, scratch));
    return;
  }
  CSE_NODE* held = CSE_Node_Of_Value(op->dest());
  CSE_NODE* copy = CSE_Build_Node(OPER_Inherit(OPER_New_Assign(op->dest(), held->orig_name), op), {&held, 1});
  copy->merged_by = CSE_Build_Node(op, *cse_operand_nodes(op, scratch));
}

void CSE_Build_Call(OPER* op, cse_scratch& scratch) {
  if (CSE_Is_Pure_Call(op) && !OPER_Is_Volatile(op)) return build_pure_call(op, scratch);
  CSE_Build_Node(op, *cse_operand_nodes(op, scratch));
}

void CSE_Build_Marker(OPER* op) { CSE_Build_Node(op, {})->miscellaneous = true; }

void build_statement(OPER* op, bool is_protected, cse_scratch& scratch) {
  CSE_Build_Length_Operand(op);
  if (op->is(OP_CMOV, OP_SVOB)) CSE_block.select_seen = true;
  const bool foldable = op->has(SLOT_dest) || OPER_Is_Memref(op) || op->has(OPER_PROP_CBRANCH);
  if (CSE_run.constant_folding && !OPER_Is_Volatile(op) && foldable) op = CSE_Fold(op);

  switch (CSE_Build_Handling(op->group())) {
    case CSE_HANDLE_ADDRESSED_LOAD: propagate_constant(op); [[fallthrough]];
    case CSE_HANDLE_LOAD: return CSE_Build_Load(op, scratch);
    case CSE_HANDLE_ADDRESSED_STORE: propagate_constant(op); [[fallthrough]];
    case CSE_HANDLE_STORE: return CSE_Build_Store(op, scratch);
    case CSE_HANDLE_ADDRESSED_SUM: propagate_constant(op); [[fallthrough]];
    case CSE_HANDLE_NARY:
    case CSE_HANDLE_PRODUCT: return CSE_Build_Nary(op, is_protected, scratch);
    case CSE_HANDLE_RECIPROCAL: return CSE_Build_Reciprocal(op, scratch);
    case CSE_HANDLE_CONVERSION: return CSE_Build_Conversion(op, scratch);
    case CSE_HANDLE_COMPARISON: return CSE_Build_Comparison(op, scratch);
    case CSE_HANDLE_ASSIGN: return CSE_Build_Assign(op, scratch);
    case CSE_HANDLE_MASKED_ASSIGN:
    case CSE_HANDLE_MERGING: return CSE_Build_Merging(op, scratch);
    case CSE_HANDLE_ENTRY: return CSE_Build_Side_Effect(op, scratch);
    case CSE_HANDLE_CALL: return CSE_Build_Call(op, scratch);
    case CSE_HANDLE_SIDE_EFFECT: return CSE_Build_Side_Effect(op, scratch);
    case CSE_HANDLE_MARKER: return CSE_Build_Marker(op);
    case CSE_HANDLE_DROP: return OPER_Delete(op);
    case CSE_HANDLE_NOT_IL2: internal_error("Unexpected group, not an IL-2 group (outscope to CSE)!");
    case CSE_HANDLE_MISSING: internal_error("Missing operator group.");
    case CSE_HANDLE_GENERIC: CSE_Build_Generic(op, scratch); return;
  }
}

// Whether the node assigns a constant to a temp that only it gives the value, and that the block does not pass on.
bool is_length_constant(const CSE_NODE* node) {
  if (!CSE_Node_Is(node, OP_ASSIGN) || !CSE_Node_Is_Pending(node) || !VALUE_Is_Const(node->operands[0]->name))
    return false;
  const TEMP* dest = VALUE_As_Temp(node->oper->dest());
  return dest && !CSE_Is_Pinned(dest) && !TEMP_Set_Member(CSE_block.block->live_temps_out, dest);
}

bool is_held_only_by_its_destination(const CSE_NODE* node) {
  const VALUE* dest = node->oper->dest();
  return std::none_of(CSE_block.assigned.begin(), CSE_block.assigned.end(),
                      [&](const TEMP* temp) { return temp != dest && CSE_Interior_Node(temp) == node; });
}

// The readers of `node` read `earlier` instead, whose value is the same.
void CSE_Redirect_Readers(CSE_NODE* node, CSE_NODE* earlier) {
  const cse_nodes successors(node->successors.begin(), node->successors.end());
  for (CSE_NODE* succ : successors) {
    bool reads = false;
    for (int i = 0; i < succ->operands.size(); ++i)
      if (succ->operands[i] == node) {
        CSE_Node_Set_Operand(succ, i, earlier);
        reads = true;
      }
    if (reads) CSE_Rekey(succ, node, earlier);
  }
}

// Equal vector lengths of the chain share one temp: an assignment of a constant, newest first, gives way to an earlier
// one that still holds its value. Only an earlier one: a reader that moved below a later assignment could have to
// follow a barrier that follows it. A select reads its destination as it stands, so a block with one keeps its own.
void CSE_Merge_Length_Constants(cse_scratch& scratch) {
  if (!CSE_block.length_seen || CSE_block.select_seen) return;
  for (int i = CSE_block.interior.size() - 1; i >= 0; --i) {
    CSE_NODE* node = CSE_block.interior[i];
    if (!is_length_constant(node)) continue;
    cse_lists<int>::held entries(scratch.entries);
    entries->push_back(CSE_Key_Entry(node->operands[0]));
    const cse_key key = {node->oper->word(), *entries};
    if (is_held_only_by_its_destination(node)) {
      CSE_NODE* earlier = CSE_Find_Available_Node(key, node->oper->dest());
      if (earlier == node) continue;
      if (earlier && earlier->number < node->number) {
        CSE_Redirect_Readers(node, earlier);
        continue;
      }
    }
    CSE_Lookup_Expr_Node(key, node);
  }
}

void pin_updated_temps(const OPER* op) {
  if (op->has(OPER_PROP_UPDATES_DEST) && !op->is(OP_CMOV)) CSE_Pin(VALUE_As_Temp(op->dest()));
  if (!op->is(OP_EASM)) return;
  for (VALUE* value : op->values())
    if (TEMP* temp = VALUE_As_Temp(value)) CSE_Pin(temp);
}

}  // namespace

cse_operand_nodes::cse_operand_nodes(const OPER* op, cse_scratch& scratch) : held(scratch.nodes) {
  for (VALUE* value : op->uses()) (*this)->push_back(operand_node(op, value));
}

bool CSE_Is_Reusable(const OPER* op) {
  const VALUE* dest = op->value_in(SLOT_dest);
  if (!dest || OPER_Is_Volatile(op) || op->has(OPER_PROP_PACKED) || CSE_Is_Barrier(op)) return false;
  if (!DTYPE_Is_Integer_Or_Pointer(dest->dtype) && !DTYPE_Is_Float(dest->dtype)) return false;
  if (!VALUE_Is_Vector_Temp(dest)) return !op->has(OPER_PROP_UPDATES_DEST);

  // A vector can only be copied up to the vector length, so the operation must set just those lanes. An accumulator
  // relies on the lanes beyond them too.
  int readings = 0;
  for (const VALUE* value : op->uses()) readings += value == dest;
  return op->has(SLOT_vector_length) && !OPER_Is_Masked(op) && !op->has(OPER_PROP_VECTOR_REDUCTION) &&
         !op->is(OP_VASSIGN) && readings == op->has(OPER_PROP_UPDATES_DEST);
}

bool CSE_Value_Is_Boolean(VALUE* value) {
  if (is_boolean_constant(value)) return true;
  const CSE_NODE* node = CSE_Node_Of_Value(value);
  return node && node->kind == CSE_INTERIOR && node->boolean_verdict == CSE_BOOLEAN_YES;
}

CSE_NODE* CSE_Build_Node(OPER* op, Span<CSE_NODE* const> operands) {
  CSE_NODE* node = CSE_New_Node(op, operands);
  node->boolean_verdict = boolean_verdict(node);
  CSE_Order_Node(node, node->oper);
  if (op->has(SLOT_dest)) {
    CSE_Node_Add_Label(node, op->dest(), op->position);
    return node;
  }
  for (VALUE* value : op->defs()) {
    CSE_NODE* result = CSE_New_Node(op, {node});
    result->written_def = true;
    node->results.push_back(result, CSE_node_pool);
    CSE_Leaf_List_Push(result);
    CSE_Node_Add_Label(result, value, op->position);
  }
  return node;
}

void CSE_Reuse(OPER* op, CSE_NODE* node) {
  assign(op->dest(), node, op);
  OPER_Delete(op);
}

void CSE_Build_Block(BBLOCK* block, cse_scratch& scratch) {
  // On a long routine the block's statements, their operations and their operands lie anywhere, and each would be a
  // wait on memory in turn: the operations are asked for while the statements' links are followed, and the operands
  // while the operations are first looked at, so that the misses overlap.
  const bool ask = TDU_Walks_Outgrow_Caches();
  if (ask)
    for (const STAT* stat : block->stats()) prefetch(stat->oper);
  std::vector<bool>& is_protected = scratch.is_protected;
  is_protected.clear();
  for (const STAT* stat : block->stats()) {
    if (ask) OPER_Prefetch_Operands(stat->oper);
    pin_updated_temps(stat->oper);
    is_protected.push_back(CSE_run.increment_protection && is_increment(stat));
  }

  const bool closed = block->last_stat && CSE_Ends_Block(block->last_stat->oper);
  for (STAT* stat : block->stats()) {
    OPER* op = stat->oper;
    STAT_Unlink_Free_Later(stat, scratch.taken_apart);
    build_statement(op, is_protected[CSE_block.order], scratch);
    ++CSE_block.order;
  }
  STAT_Free_Cells(scratch.taken_apart);
  CSE_Merge_Length_Constants(scratch);
  if (closed) CSE_block.ending = CSE_Node_Writer(CSE_block.interior.back());
}
