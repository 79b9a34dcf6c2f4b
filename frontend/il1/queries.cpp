// The back end's questions about the program's types and variables, answered from the front end's IL; and the
// symbol tables of a module and of a routine, made before their IL-1 is generated.

#include <vector>

#include "disamb/alias.h"
#include "il/flow_graph.h"
#include "disamb/alias_group.h"
#include "dump_graph/dump_graph.h"
#include "il/fe_hooks.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/symbol_support.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/internal_variables.h"
#include "symtab/rdecl.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

using namespace kit;

// Answers the back end's questions about types, symbols and loops from the front end's IL, through
// the tables of functions that IL1_Install_Front_End_Hooks hands over. SYM_Begin_Module must run
// first: it installs those hooks and packs the module's routines, types and variables in a fixed
// order. SYM_Begin_Routine then drops what the routine before left and packs the local labels and
// variables anew. Both keep each symbol on the `be_info` word of its IL entry, where later
// questions find it. Innermost loops are worked out at the first question and cached until the
// next routine begins.
a_type* type_of(fe_entity* entity) { return entity ? skip_typedefs(FE_Type(entity)) : nullptr; }
bool type_is(fe_entity* entity, a_type_kind kind) {
  const a_type* type = type_of(entity);
  return type && type->kind == kind;
}

// ---------------------------------------------------------------------------------------------------------------
// Types

fe_entity* skip_references(fe_entity* type) { return type ? FE_Entity(skip_typedefs(FE_Type(type))) : nullptr; }
bool is_function_type(fe_entity* type) { return type_is(type, tk_routine); }
// Typedefs are skipped at both levels, so a pointer to a typedef of void counts as well.
bool is_void_star_type(fe_entity* type) {
  return type_is(type, tk_pointer) && skip_typedefs(type_of(type)->type)->kind == tk_void;
}
bool is_integer_type(fe_entity* type) { return type_is(type, tk_integer); }
// Decided by size alone: a one-byte integer counts whatever its signedness, and `is_bool` is not
// looked at.
bool is_character_type(fe_entity* type) {
  const a_type* plain = type_of(type);
  return plain && plain->kind == tk_integer && plain->size == 1;
}
bool is_complex_type(fe_entity* type) { return type_is(type, tk_complex); }
bool is_pointer_type(fe_entity* type) { return type_is(type, tk_pointer); }
bool is_array_type(fe_entity* type) { return type_is(type, tk_array); }
bool is_vla(fe_entity* type) { return type && is_vla_type(FE_Type(type)); }
bool is_record_type(fe_entity* type) { return type && is_class_struct_union_type(FE_Type(type)); }
// From here to `identical_unqualified` the entities go on without a null test, unlike in the
// predicates above, so callers must pass real types.
fe_entity* element_type(fe_entity* type) { return FE_Entity(array_element_type(FE_Type(type))); }
fe_entity* underlying_element_type(fe_entity* type) { return FE_Entity(innermost_array_element_type(FE_Type(type))); }
fe_entity* pointed_to(fe_entity* type) { return FE_Entity(type_pointed_to(FE_Type(type))); }
bool identical(fe_entity* a, fe_entity* b) { return f_identical_types(FE_Type(a), FE_Type(b), 0); }
bool identical_unqualified(fe_entity* a, fe_entity* b) {
  return f_identical_types(FE_Type(a), FE_Type(b), ftk_ignore_qualifiers);
}
// Identical integer types pass too, since only kind and size are compared. With a 4-byte int, int
// and unsigned int give true, while int and an 8-byte long differ in size and give false. A bool
// never matches, not even another bool.
bool same_but_signedness(fe_entity* a, fe_entity* b) {
  const a_type *x = type_of(a), *y = type_of(b);
  return x && y && x->kind == tk_integer && y->kind == tk_integer && x->size == y->size && !x->integer.is_bool &&
         !y->integer.is_bool;
}

// ---------------------------------------------------------------------------------------------------------------
// Symbols

VAR* symbol_of_type(fe_entity* type) { return IL1_Pack_Type(FE_Type(type)); }

// The word is filled by add_fields in pack_shapes.cpp, and only while the record's own template is
// being packed. Asking about a field before its record type is packed therefore stops here instead
// of returning null.
VAR* symbol_of_field(fe_entity* field) {
  VAR* symbol = static_cast<VAR*>(FE_Field(field)->be_info);
  require(symbol, "A field has no symbol: its record type was never packed.");
  return symbol;
}

VAR* symbol_of_variable(fe_entity* variable) { return IL1_Pack_Var_Type(FE_Variable(variable)); }

// Null for a dtype that no type of the front end has.
fe_entity* type_for_dtype(DTYPE dtype) {
  switch (dtype) {
    case DTYPE_SI8: return FE_Entity(integer_type_of_kind(ik_signed_char));
    case DTYPE_I8: return FE_Entity(integer_type_of_kind(ik_unsigned_char));
    case DTYPE_SI16: return FE_Entity(integer_type_of_kind(ik_short));
    case DTYPE_I16: return FE_Entity(integer_type_of_kind(ik_unsigned_short));
    case DTYPE_SI32: return FE_Entity(integer_type_of_kind(ik_int));
    case DTYPE_I32: return FE_Entity(integer_type_of_kind(ik_unsigned_int));
    case DTYPE_SI64: return FE_Entity(integer_type_of_kind(ik_long));
    case DTYPE_I64: return FE_Entity(integer_type_of_kind(ik_unsigned_long));
    case DTYPE_F32: return FE_Entity(float_type_of_kind(fk_float));
    case DTYPE_F64: return FE_Entity(float_type_of_kind(fk_double));
    case DTYPE_F128: return FE_Entity(float_type_of_kind(fk_long_double));
    case DTYPE_P64: return FE_Entity(make_pointer_type(void_type()));
    default: return nullptr;
  }
}

// Only a producer that has looked at every use may promise it; this one does not.
bool points_to_scalar(fe_entity*) { return false; }

// ---------------------------------------------------------------------------------------------------------------
// Internal variables

VAR* internal_variable(fe_entity* type) { return IL1_Pack_Internal_Variable(FE_Type(type)); }
// A dtype that has a front-end type shares the path of `internal_variable`; the others, for which
// type_for_dtype returns null, get a variable made from the dtype alone.
VAR* internal_variable_of_dtype(DTYPE dtype) {
  fe_entity* type = type_for_dtype(dtype);
  return type ? IL1_Pack_Internal_Variable(FE_Type(type)) : IL1_Pack_Internal_Scalar(dtype);
}
VAR* dtype_template(DTYPE dtype) {
  fe_entity* type = type_for_dtype(dtype);
  return type ? IL1_Pack_Type(FE_Type(type)) : IL1_Pack_Dtype_Template(dtype, false);
}
VAR* vector_template(DTYPE dtype) { return IL1_Pack_Dtype_Template(dtype, true); }

// A routine's parameters are the variables that its routine entry lists.
bool is_parameter(fe_entity* variable) { return variable && FE_Variable(variable)->is_parameter; }

// ---------------------------------------------------------------------------------------------------------------
// The symbol tables

// The data of a variable of static storage, once: a variable that an earlier initialiser points to has its symbol
// already, but not yet its data.
void generate_static_data(void* entry, an_il_entry_kind kind) {
  // This callback sees entries of every kind, so the kind must be tested before the cast.
  if (kind != iek_variable) return;
  auto* variable = static_cast<a_variable*>(entry);
  if (variable->init_kind != initk_static || !variable->initializer) return;
  const VAR* symbol = IL1_Pack_Var_Type(variable);
  // Existing `init_items` mean that the data has been generated, which is what keeps it to once. A
  // symbol without a pack, or with one that is not static, has no static data to fill.
  if (!symbol || !symbol->pack || !PACK_Is_Static(symbol->pack) || symbol->pack->init_items) return;
  // The walk over a routine's scope comes here as well, for its static locals, so the module-level
  // scope is entered explicitly and lasts until the initialiser has been generated.
  const module_level_scope module_level;
  IL1_Gen_Var_Static_Init(variable, variable->initializer);
}

void pack_type_entry(void* entry, an_il_entry_kind kind) {
  if (kind == iek_type) IL1_Pack_Type(static_cast<a_type*>(entry));
}

void pack_variable_entry(void* entry, an_il_entry_kind kind) {
  if (kind == iek_variable) IL1_Pack_Var_Type(static_cast<a_variable*>(entry));
}

// The meaning of `be_info` depends on the entry: a VAR for types, variables and fields, an RDECL
// for routines. Labels keep a sym_label_record there and must not reach either cast; they fall
// through and print nothing, as does an entry without a symbol.
void dump_entry(void* entry, an_il_entry_kind kind) {
  const sym_info* info = nullptr;
  if (kind == iek_type || kind == iek_variable || kind == iek_field) {
    const VAR* symbol = static_cast<const VAR*>(static_cast<a_source_correspondence*>(entry)->be_info);
    info = symbol ? symbol->info : nullptr;
  } else if (kind == iek_routine) {
    const RDECL* rdecl = static_cast<const RDECL*>(static_cast<a_routine*>(entry)->be_info);
    info = rdecl ? rdecl->info : nullptr;
  }
  if (info) SYM_Dump_Info(info);
}

// The local entries of the routine in hand: their symbols are made anew for each routine.
int64_t label_numbers = 0;

// Must run before number_label and pack_local_entry, which fill the same words; run later, it
// would wipe the new records.
void forget_local_entry(void* entry, an_il_entry_kind kind) {
  if (kind == iek_label) static_cast<a_label*>(entry)->be_info = nullptr;
  if (kind == iek_variable) static_cast<a_variable*>(entry)->be_info = nullptr;
}

// Labels are numbered before anything is packed: an initialiser may hold a label's address.
void number_label(void* entry, an_il_entry_kind kind) {
  // Every label gets a record, but only those whose address is taken use up a number. With three
  // labels of which the first and third have their address taken, these get 1 and 2.
  if (kind != iek_label) return;
  auto* label = static_cast<a_label*>(entry);
  sym_label_record* record = SYM_New_Label_Record();
  if (label->flags & label_address_taken) record->number = ++label_numbers;
  label->be_info = record;
}

// The variable's own symbol is packed first, then whatever its initialiser needs.
void pack_local_entry(void* entry, an_il_entry_kind kind) {
  if (kind == iek_variable) {
    auto* variable = static_cast<a_variable*>(entry);
    IL1_Pack_Var_Type(variable);
    IL1_Pack_Initializer_Symbol(variable);
  }
}

// Module-level records keep nothing of the routine before.
void forget_routine_facts() {
  // These infos outlive a routine, while alias groups are reset for each one, so a group left here
  // would refer to the routine before.
  for (sym_info* info = SYM_Global_Infos(); info; info = info->next) {
    SYM_Set_Alias_Group(info, nullptr);
    if (info->is_user_variable() || info->kind == SYM_FIELD) info->unnamed_value = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Innermost loops, found on the flow graph when the first question comes

struct InnermostLoops {
  // No graph has -1 blocks, so a fresh record makes the first question compute the loops.
  int block_count = -1;        // of the graph they were found in
  std::vector<bool> innermost;  // by block number
};
InnermostLoops innermost_loops;

// The blocks of the loop that the back edge `tail` -> `header` closes.
std::vector<bool> loop_body(BBLOCK* header, BBLOCK* tail, size_t count) {
  // Walks the predecessors backwards from the tail. The header is marked beforehand, so the walk
  // stops there and does not leave the loop through its entry. For 2 -> 3 -> 4 -> 2 with header 2
  // and tail 4, it marks 2, 4 and 3. A block that branches to itself gives a body of just that
  // block.
  std::vector<bool> body(count);
  body[header->number] = true;
  std::vector<BBLOCK*> work{tail};
  while (!work.empty()) {
    BBLOCK* block = work.back();
    work.pop_back();
    if (body[block->number]) continue;
    body[block->number] = true;
    for (BBLOCK* pred : block->preds) work.push_back(pred);
  }
  return body;
}

// Works in three steps: a depth-first search collects the back edges, loop_body turns each into a
// set of blocks, and the sets that hold no other loop's header are marked as innermost. The search
// keeps its own stack, so a long chain of blocks does not deepen the call stack.
void find_innermost_loops() {
  const size_t count = BBLOCK_Count();
  innermost_loops = {int(count), std::vector<bool>(count)};

  // Back edges: those that return to a block on the depth-first path.
  enum Visit : uint8_t { UNSEEN, ON_PATH, DONE };
  std::vector<Visit> visit(count, UNSEEN);
  std::vector<std::pair<BBLOCK*, BBLOCK*>> back_edges;
  // The table may have empty slots. Searches start only at blocks without predecessors, so blocks
  // that no such root reaches stay unseen and add no back edges.
  for (BBLOCK* root : BBLOCK_table) {
    if (!root || visit[root->number] != UNSEEN || !root->preds.empty()) continue;
    struct Step {
      BBLOCK* block;
      std::vector<BBLOCK*> succs;
      size_t next;
    };
    // Marks the block as on the path at the moment it is entered, and copies its successors so
    // that the search can resume at index `next` after each descent.
    auto step_into = [&](BBLOCK* block) {
      visit[block->number] = ON_PATH;
      Step step{block, {}, 0};
      for (BBLOCK* succ : block->succs) step.succs.push_back(succ);
      return step;
    };
    std::vector<Step> path{step_into(root)};
    while (!path.empty()) {
      Step& step = path.back();
      // All successors are done, so the block leaves the path. A later edge to it is no back edge,
      // because DONE differs from ON_PATH.
      if (step.next == step.succs.size()) {
        visit[step.block->number] = DONE;
        path.pop_back();
        continue;
      }
      BBLOCK* succ = step.succs[step.next++];
      // This test must precede the next one: step_into marks the successor ON_PATH, and in the
      // other order every newly entered block would look like the target of a back edge.
      if (visit[succ->number] == ON_PATH) back_edges.emplace_back(step.block, succ);
      // Growing `path` may move its elements, so `step` must not be used after this push.
      if (visit[succ->number] == UNSEEN) path.push_back(step_into(succ));
    }
  }

  std::vector<std::vector<bool>> bodies;
  std::vector<BBLOCK*> headers;
  for (const auto& [tail, header] : back_edges) {
    headers.push_back(header);
    bodies.push_back(loop_body(header, tail, count));
  }
  // A loop is dropped when its body contains the header of a different loop. With an outer body
  // {1,2,3,4} headed by 1 and an inner {2,3} headed by 2, the outer one holds block 2 and is
  // dropped, so only 2 and 3 are marked. Two back edges to the same header do not rule each other
  // out.
  for (size_t i = 0; i < bodies.size(); ++i) {
    bool holds_other = false;
    for (size_t j = 0; j < bodies.size() && !holds_other; ++j)
      holds_other = headers[j] != headers[i] && bodies[i][headers[j]->number];
    if (holds_other) continue;
    for (size_t b = 0; b < count; ++b)
      if (bodies[i][b]) innermost_loops.innermost[b] = true;
  }
}

}  // namespace

bool IL1_Stat_In_Innermost_Loop(STAT* stat) {
  if (!stat || !stat->bblock) return false;
  // Also recomputes when the number of blocks has changed since the loops were found.
  if (innermost_loops.block_count != BBLOCK_Count()) find_innermost_loops();
  const size_t number = stat->bblock->number;
  return number < innermost_loops.innermost.size() && innermost_loops.innermost[number];
}

// The tables are filled by position, so the functions must stay in the order of the hook
// structures' members. `is_pointer_type` stands twice because it answers two neighbouring
// questions.
void IL1_Install_Front_End_Hooks() {
  FEHOOK_Install({skip_references, is_function_type, is_void_star_type, is_integer_type, is_character_type,
                  is_complex_type, is_pointer_type, is_pointer_type, is_array_type, is_vla, is_record_type,
                  element_type, underlying_element_type, pointed_to, identical, identical_unqualified,
                  same_but_signedness});
  SYM_Set_Front_End_Hooks({symbol_of_type, symbol_of_field, symbol_of_variable, type_for_dtype, points_to_scalar});
  IL1_Set_Internal_Variable_Hooks({internal_variable, internal_variable_of_dtype, dtype_template, vector_template});
  IL1_Set_Stat_Hook({[](STAT* stat) -> int64_t { return IL1_Stat_In_Innermost_Loop(stat); }});
  ALIAS_Set_Hook(is_parameter);
}

sym_label_record* SYM_New_Label_Record() {
  auto* record = static_cast<sym_label_record*>(IL1_Alloc(sizeof(sym_label_record)));
  *record = sym_label_record{};
  return record;
}

// Valid for a routine's labels only once SYM_Begin_Routine has numbered them; forget_local_entry
// leaves null until then.
sym_label_record* SYM_Label_Record(a_label* label) { return static_cast<sym_label_record*>(label->be_info); }

// The order of the walks matters. The hooks are installed before anything is packed, and all
// variables have symbols before any static data is generated, so that an initialiser can refer to
// a variable declared later.
void SYM_Begin_Module() {
  IL1_Install_Front_End_Hooks();
  IL1_Pack_Reset(0);
  SYM_Clear_Global_Infos();
  walk_file_scope_il(IL1_Pack_Routine_Entry, nullptr, nullptr, nullptr, nullptr, 0);
  // This second walk passes over routines that already have `be_info`. It looks again at those the
  // first walk found in no need of a symbol, and at intrinsics, whose declaration is not stored on
  // the entry.
  walk_file_scope_il(IL1_Pack_Routine_Entry_Plain, nullptr, nullptr, nullptr, nullptr, 0);
  // Every type has its symbol before the first variable is packed.
  walk_file_scope_il(pack_type_entry, nullptr, nullptr, nullptr, nullptr, 0);
  walk_file_scope_il(pack_variable_entry, nullptr, nullptr, nullptr, nullptr, 0);
  walk_file_scope_il(generate_static_data, nullptr, nullptr, nullptr, nullptr, 0);
  if (P1OPT_show_sym_info_post_gen_symtab) walk_file_scope_il(dump_entry, nullptr, nullptr, nullptr, nullptr, 0);
  if (P1OPT_show_file_scope_symtab) dump_symbol_record();
}

// Everything kept from the routine before is cleared first, even when the routine turns out to
// have no scope and nothing is packed. The walks then forget, number, pack and initialise, each
// relying on the one before.
void SYM_Begin_Routine(a_routine* routine) {
  IL1_Pack_Reset(1);
  ALIAS_Reset_Groups();
  forget_routine_facts();
  label_numbers = 0;
  // Needed although the block count is compared later: the next routine may have just as many
  // blocks and would otherwise get this one's answers.
  innermost_loops = {};
  SYM_Clear_Local_Infos();
  // Local symbols are named after the routine; a name left from the routine before would make them clash.
  GLOB_routine_name = IL1_Rdecl_Symbol(routine)->name;

  const a_scope* scope = routine->assoc_scope ? routine->assoc_scope : scope_for_routine(routine);
  if (!scope) return;
  walk_routine_scope_il(scope->number, forget_local_entry, nullptr, nullptr, nullptr, nullptr, 0);
  // Parameters hang on the routine's own list, so their words are cleared here in addition to the
  // scope walk.
  for (a_variable* parameter = routine->parameters; parameter; parameter = parameter->next)
    parameter->be_info = nullptr;
  walk_routine_scope_il(scope->number, number_label, nullptr, nullptr, nullptr, nullptr, 0);
  walk_routine_scope_il(scope->number, pack_local_entry, nullptr, nullptr, nullptr, nullptr, 0);
  // Comes after all locals are packed, because generate_static_data needs a symbol with a pack,
  // and an initialiser may name another local or a label.
  walk_routine_scope_il(scope->number, generate_static_data, nullptr, nullptr, nullptr, nullptr, 0);
  if (P1OPT_show_sym_info_post_gen_symtab)
    walk_routine_scope_il(scope->number, dump_entry, nullptr, nullptr, nullptr, nullptr, 0);
  if (P1OPT_show_routine_scope_symtab) dump_symbol_record();
}

// Record temps keep their record type: structure assignment, which runs after this, finds the record copies by it.
void SYM_End_Routine() { SYM_Show_Sym_Info(); }
