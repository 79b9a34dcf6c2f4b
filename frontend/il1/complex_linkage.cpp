// Complex values travel between routines as their two parts, each an argument, a parameter, a result or a returned
// value of its own: the entry, the calls and the returns of a routine are rewritten so once its IL-1 is complete.

#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/emit.h"
#include "il1/mem.h"
#include "il1/symbol_support.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "oper/oper.h"
#include "symtab/internal_variables.h"
#include "symtab/names.h"
#include "symtab/var.h"

namespace {

bool is_complex(operand_type_code type) { return type == TC_C64 || type == TC_C128 || type == TC_C256; }

// Only codes that is_complex accepts belong here, since whatever is neither TC_C64 nor TC_C128
// comes out as TC_F128.
operand_type_code part_code(operand_type_code complex) {
  return complex == TC_C64 ? TC_F32 : complex == TC_C128 ? TC_F64 : TC_F128;
}

template <class Codes>
bool any_complex(Codes codes) {
  for (operand_type_code type : codes)
    if (is_complex(type)) return true;
  return false;
}

// The parts of a complex value, read before `at`.
std::pair<VALUE*, VALUE*> parts_before(STAT* at, VALUE* z) {
  const DTYPE part = DTYPE_Part(z->dtype);
  VALUE* real = IL1_New_Temp(part);
  VALUE* imaginary = IL1_New_Temp(part);
  // Both reads stand ahead of `at`, so the new operand list of that statement can name the two
  // temporaries. OP_GETHI gives the real part and OP_GETLO the imaginary one, which join_after
  // puts together again in that order.
  IL1_Emit_Before(at, OPER_New_Unary(OP_GETHI, real, z));
  IL1_Emit_Before(at, OPER_New_Unary(OP_GETLO, imaginary, z));
  return {real, imaginary};
}

// `z` made of its parts after `at`; returns the new statement.
STAT* join_after(STAT* at, VALUE* z, VALUE* real, VALUE* imaginary) {
  STAT* joined = IL1_Insert_After(at, OPER_New_Binary(OP_COMB, z, real, imaginary));
  IL1_Link_Stat_Temps(joined);
  return joined;
}

// Only the symbol name gets the suffix, so z yields z.real and z.imag; the user's name for both
// stays that of the whole.
VAR* part_variable(const VAR* whole, const char* suffix, DTYPE part) {
  const int bytes = DTYPE_Bytes(part);
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat(whole->name, suffix), bytes, 0, bytes, 0, part);
  var->user_defined_name = whole->user_defined_name;
  return var;
}

// The parameter arrives as two, and the routine's own variable is made of them.
void split_entry(STAT* entry) {
  OPER* op = entry->oper;
  // An entry can need the rewrite for its results alone; its parameters then pass through
  // unchanged and no join is made.
  if (!any_complex(op->argument_types()) && !any_complex(op->result_types())) return;

  struct Join {
    VAR* whole;
    VALUE* z;
    VALUE* real;
    VALUE* imaginary;
  };
  std::vector<Join> joins;
  std::vector<call_argument> parameters;
  for (int i = 0; i < op->arguments().size(); ++i) {
    VALUE* value = op->arguments()[i];
    VAR* var = op->argument_vars()[i];
    if (!is_complex(op->argument_types()[i])) {
      parameters.emplace_back(value, var, op->argument_types()[i]);
      continue;
    }
    const DTYPE part = DTYPE_Part(value->dtype);
    const Join join{var, value, IL1_New_Temp(part), IL1_New_Temp(part)};
    // Real comes first and imaginary right after it, in the place of the one parameter. A routine
    // taking an int, a complex double and a float thus goes from three parameters to four.
    // split_call must build its list in the same order, or caller and callee disagree.
    parameters.emplace_back(join.real, part_variable(var, ".real", part), IL1_Dtype_Index(part));
    parameters.emplace_back(join.imaginary, part_variable(var, ".imag", part), IL1_Dtype_Index(part));
    joins.push_back(join);
  }
  std::vector<operand_type_code> results;
  for (operand_type_code type : op->result_types()) {
    // A complex result type becomes two equal part types: TC_C128, TC_F32 turns into TC_F64,
    // TC_F64, TC_F32.
    results.insert(results.end(), is_complex(type) ? 2 : 1, is_complex(type) ? part_code(type) : type);
  }

  // The temporaries are unlinked while the old operand list is still there and linked again once
  // the new one is complete, so the links match what the operation holds.
  IL1_Unlink_Stat_Temps(entry);
  OPER_Set_Arguments(op, parameters);
  OPER_Resize(op, SLOT_result_types, int(results.size()));
  for (size_t i = 0; i < results.size(); ++i) op->result_types()[int(i)] = results[i];
  IL1_Link_Stat_Temps(entry);

  STAT* last = entry;
  for (const Join& join : joins) {
    // The join defines the same value that the entry defined before, and the store fills the
    // original variable from it, so later statements can go on using either.
    last = join_after(last, join.z, join.real, join.imaginary);
    last = IL1_Insert_After(last, IL1_New_Sstore(join.z, join.whole));
    IL1_Link_Stat_Temps(last);
  }
}

void split_call(STAT* call) {
  OPER* op = call->oper;
  if (!any_complex(op->argument_types()) && !any_complex(op->result_types())) return;

  std::vector<call_argument> arguments;
  for (int i = 0; i < op->arguments().size(); ++i) {
    VALUE* value = op->arguments()[i];
    if (!is_complex(op->argument_types()[i])) {
      arguments.emplace_back(value, op->argument_vars()[i], op->argument_types()[i]);
      continue;
    }
    const DTYPE part = DTYPE_Part(value->dtype);
    const auto [real, imaginary] = parts_before(call, value);
    VAR* part_template = IL1_Generate_Internal_Variable_Template(part);
    arguments.emplace_back(real, part_template, IL1_Dtype_Index(part));
    arguments.emplace_back(imaginary, part_template, IL1_Dtype_Index(part));
  }
  std::vector<VALUE*> results;
  std::vector<std::pair<VALUE*, std::pair<VALUE*, VALUE*>>> joins;
  for (VALUE* result : op->results()) {
    if (!DTYPE_Is_Complex(result->dtype)) {
      results.push_back(result);
      continue;
    }
    const DTYPE part = DTYPE_Part(result->dtype);
    VALUE* real = IL1_New_Temp(part);
    VALUE* imaginary = IL1_New_Temp(part);
    results.push_back(real);
    results.push_back(imaginary);
    // The caller's own result value is kept and made again after the call from the two new
    // temporaries, so its users need no change.
    joins.push_back({result, {real, imaginary}});
  }

  IL1_Unlink_Stat_Temps(call);
  OPER_Set_Arguments(op, arguments);
  OPER_Set_Results(op, results);
  IL1_Link_Stat_Temps(call);
  STAT* last = call;
  for (const auto& [z, parts] : joins) last = join_after(last, z, parts.first, parts.second);
}

void split_return(STAT* ret) {
  std::vector<VALUE*> values;
  bool split = false;
  for (VALUE* value : ret->oper->returned()) {
    if (!DTYPE_Is_Complex(value->dtype)) {
      values.push_back(value);
      continue;
    }
    const auto [real, imaginary] = parts_before(ret, value);
    values.push_back(real);
    values.push_back(imaginary);
    split = true;
  }
  // A return without complex values keeps its operation; otherwise a new one with the same
  // operation word takes its place in the statement.
  if (split) IL1_Replace_Oper(ret, OPER_New_Return(ret->oper->word(), values));
}

}  // namespace

void IL1_Split_Complex_Linkage() {
  for (BBLOCK* block : BBLOCK_table) {
    if (!block) continue;
    // Statements added on the way are reads, joins and stores, which match none of the three
    // cases, and a split operation has no complex operand left, so meeting either again changes
    // nothing.
    for (STAT* stat : block->stats()) {
      if (stat->oper->is(OP_ENTRY))
        split_entry(stat);
      else if (stat->oper->is(OP_CALL, OP_PCALL, OP_CALL_V))
        split_call(stat);
      else if (stat->oper->is(OP_RET))
        split_return(stat);
    }
  }
}
