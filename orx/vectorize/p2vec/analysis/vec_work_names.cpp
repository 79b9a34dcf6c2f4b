// Applies the promise that differently named variables do not overlap to the variables that a producer makes up.
//
// A work variable, "W.name", stands for whatever some pointer leads to, and is judged by where that pointer came from.
// A name with "__pTmp" and a number in it is reached through a temporary pointer.
#include <memory>

#include "const/const.h"
#include "const/ltconst.h"
#include "disamb/alias.h"
#include "option/settings.h"
#include "p2vec/analysis/vec_disamb.h"
#include "p2vec/records/queries.h"
#include "symtab/var.h"
#include "util/scoped_value.h"

namespace {

using std::string_view;

constexpr string_view temporary = "__pTmp";
constexpr string_view digits = "0123456789";
constexpr int max_sum_depth = 10;

bool has_prefix(string_view text, string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
string_view without_leading(string_view text, string_view any_of) {
  return text.substr(std::min(text.find_first_not_of(any_of), text.size()));
}
string_view without_prefix(string_view text, string_view prefix) {
  return has_prefix(text, prefix) ? text.substr(prefix.size()) : text;
}
string_view without_final_digits(string_view text) { return text.substr(0, text.find_last_not_of(digits) + 1); }

bool is_work_variable(const VAR* var) { return has_prefix(var->name, "W."); }
bool VDIS_Is_Ptmp_Name(string_view name) { return has_suffix(without_final_digits(name), temporary); }
bool VDIS_Is_Ptmp_Member_Name(string_view name) { return has_suffix(without_final_digits(name), ".__pTmp"); }
bool VDIS_Plain_User_Name(string_view name) {
  for (; !name.empty() && string_view("*(_").find(name[0]) != string_view::npos; name.remove_prefix(1))
    if (has_prefix(name, "__")) return false;
  return true;
}

// ---- Where a pointer came from

// What stands for an access: itself, unless the tracing has found something better.
struct WorkBase {
  const OPER* op;
  VAR* var;                       // in place of the operation's own
  bool found = false;             // the two are not the access's
  const VAR* symbol = nullptr;    // the parameter that holds the pointer
  std::optional<int64_t> offset;  // from a parameter that points to thread storage
};

bool is_pointer_temp(const VALUE* value) { return VALUE_Is_Temp(value) && value->dtype == DTYPE_P64; }
bool is_long_temp(const VALUE* value) { return VALUE_Is_Temp(value) && value->dtype == DTYPE_SI64; }

// A fence hides the addition that follows it and describes the same value.
const STAT* definition_of(const STAT* reader, const VALUE* value) {
  const STAT* stat = VEC_Only_Reaching_Stat(reader, value);
  if (!stat || !stat->oper->is(OP_DERIV_ASSIGN)) return stat;
  const STAT* sum = VEC_Only_Reaching_Stat(stat, stat->oper->src1());
  return sum && sum->oper->is(OP_GADD) ? sum : nullptr;
}

bool passes_address_on(const OPER* op) {
  return (op->is(OP_ASSIGN) && is_pointer_temp(op->src1())) || (op->is(OP_ASSIGN, OP_CONV) && is_long_temp(op->src1()));
}

// The one pointer that a sum adds, with the sum that has it as an operand; it may lie within an integer operand.
std::pair<const STAT*, VALUE*> pointer_in_sum(const STAT* sum, int depth) {
  const OPER* op = sum->oper;
  std::vector<VALUE*> pointers, integers;
  for (int i = 0; i < op->operands().size(); ++i) {
    if (op->inverted()[i]) continue;
    if (is_pointer_temp(op->operands()[i])) pointers.push_back(op->operands()[i]);
    if (is_long_temp(op->operands()[i])) integers.push_back(op->operands()[i]);
  }
  if (pointers.size() == 1) return {sum, pointers[0]};
  if (!pointers.empty() || depth == max_sum_depth) return {};
  for (const VALUE* integer : integers) {
    const STAT* inner = definition_of(sum, integer);
    for (int copies = 0; inner && passes_address_on(inner->oper) && copies < STAT_Count(); ++copies)
      inner = definition_of(inner, inner->oper->src1());
    if (!inner || !inner->oper->is(OP_GADD)) continue;
    if (auto found = pointer_in_sum(inner, depth + 1); found.first) return found;
  }
  return {};
}

void note_parameter(WorkBase& base, const OPER* entry, const VALUE* pointer, const OPER* reader) {
  for (int i = 0; i < entry->arguments().size(); ++i)
    if (entry->arguments()[i] == pointer) base.symbol = entry->argument_vars()[i];
  if (!base.symbol || !has_prefix(base.symbol->name, "__vthr$")) return;
  if (!reader->is(OP_GADD) || reader->operands().size() != 2) return;
  for (int i : {0, 1})
    if (const VALUE* operand = reader->operands()[i]; CONST_Is_Int(operand))
      base.offset = reader->inverted()[i] ? -CONST_Int_Value(operand) : CONST_Int_Value(operand);
}

// The variable of the frame whose address the sum forms, or null.
VAR* frame_variable_of(const OPER* sum) {
  for (const VALUE* operand : sum->operands())
    if (const LTCONST* address = VALUE_As_Ltconst(operand)) return address->var;
  return nullptr;
}

WorkBase VDIS_Trace_Work_Base(const STAT* access) {
  WorkBase base{access->oper, access->oper->var(), false, nullptr, {}};
  // A parameter may point where another parameter does, so neither it nor a variable that keeps it names what the
  // pointer reaches.
  auto found = [&](const OPER* op, VAR* var) {
    const VAR* pointee = var && var->pointer ? SYM_Pointee_Symbol(var) : nullptr;
    const bool keeps_parameter = var && (var->argument_number >= 0 || (pointee && SYM_Info_Flag1_Of(pointee)));
    return var && !keeps_parameter ? WorkBase{op, var, true, nullptr, {}} : base;
  };

  const STAT* reader = access;
  VALUE* pointer = access->oper->base();
  if (!is_pointer_temp(pointer)) return base;
  for (int steps = 0; steps < STAT_Count(); ++steps) {
    const STAT* stat = definition_of(reader, pointer);
    if (!stat) break;
    const OPER* op = stat->oper;
    if (op->is(OP_ALD, OP_LD)) {
      if (!has_prefix(op->var()->name, "W.__ptr."))
        return found(op, op->var()->pointer ? SYM_Pointee_Symbol(op->var()) : op->var());
      if (!is_pointer_temp(op->base())) break;
      reader = stat, pointer = op->base();
    } else if (passes_address_on(op)) {
      reader = stat, pointer = op->src1();
    } else if (op->is(OP_GADD)) {
      std::tie(reader, pointer) = pointer_in_sum(stat, 0);
      if (!reader) break;
      if (VALUE_As_Temp(pointer)->frame_ptr && reader->oper->operands().size() == 2)
        return found(access->oper, frame_variable_of(reader->oper));
    } else {
      if (op->is(OP_LENTRY_XA)) note_parameter(base, op, pointer, reader->oper);
      break;
    }
  }
  return base;
}

// The pointer may have been cast on its way, so the type of its base says nothing about the access.
bool are_disjoint(const WorkBase& a, const WorkBase& b) {
  if ((!a.found && is_work_variable(a.var)) || (!b.found && is_work_variable(b.var))) return false;
  scoped_value by_type(P2OPT_dis_strict_aliasing, false);
  auto access_to = [](const WorkBase& base) {
    std::unique_ptr<OPER, void (*)(OPER*)> copy(OPER_Copy(base.op), OPER_Delete);
    copy->var() = base.var;
    return copy;
  };
  return DIS_Refs_Disjoint(access_to(a).get(), access_to(b).get());
}

bool offsets_differ(const WorkBase& a, const WorkBase& b) { return a.offset && b.offset && *a.offset != *b.offset; }

// ---- The rules

bool user_names_differ(const VAR* a, const VAR* b) {
  auto first_word = [](string_view name) { return name.substr(0, name.find(' ')); };
  return !a->user_defined_name || !b->user_defined_name ||
         first_word(a->user_defined_name) != first_word(b->user_defined_name);
}

bool is_complex_value(const WorkBase& base, const VAR* own) {
  constexpr string_view member = "_complex._Val";
  auto matches = [&](const VAR* var) { return var && has_suffix(var->name, member) && var->name != member; };
  return P2OPT_vec_complex_val_ivdep && (matches(base.symbol) || matches(own));
}

std::string without_temporary_numbers(string_view name) {
  std::string text;
  for (size_t at; (at = name.find(temporary)) != string_view::npos;) {
    text += name.substr(0, at + temporary.size());
    name = without_leading(name.substr(at + temporary.size()), digits);
  }
  return text += name;
}

bool temporaries_copy_different_variables(const VAR* a, const VAR* b) {
  if (!a->user_defined_name || !b->user_defined_name) return false;
  const string_view name_a = a->user_defined_name, name_b = b->user_defined_name;
  if (name_a == name_b) return false;
  if ((VDIS_Is_Ptmp_Name(name_a) || VDIS_Is_Ptmp_Name(name_b)) && ALIAS_Same_Group(a, b) == DIS_DEFINITE_CONFLICT)
    return false;
  if (VDIS_Is_Ptmp_Member_Name(a->name) && VDIS_Is_Ptmp_Member_Name(b->name)) return true;
  return VDIS_Plain_User_Name(name_a) && VDIS_Plain_User_Name(name_b) && !is_work_variable(a) && !is_work_variable(b);
}

bool temporaries_have_different_sources(const STAT* a, const STAT* b) {
  if (string_view(a->oper->var()->name) == b->oper->var()->name && OPER_Is_Store(a->oper) && OPER_Is_Store(b->oper))
    return true;
  const WorkBase base_a = VDIS_Trace_Work_Base(a), base_b = VDIS_Trace_Work_Base(b);
  if (base_a.found || base_b.found) {
    if (are_disjoint(base_a, base_b)) return true;
    if (without_temporary_numbers(base_a.var->name) != without_temporary_numbers(base_b.var->name)) return true;
  }
  if (base_a.symbol && base_b.symbol && string_view(base_a.symbol->name) != base_b.symbol->name) return true;
  return offsets_differ(base_a, base_b);
}

// A name of the form  before "__pTmp" number after,  where `after` starts with a dot.
struct TemporaryName {
  explicit TemporaryName(string_view name) : whole(name) {
    if (has_prefix(name, "U"))
      whole = without_prefix(without_leading(without_prefix(name.substr(1), "."), digits), ".");
    const size_t at = whole.find(temporary);
    mentions_temporary = at != string_view::npos;
    if (!mentions_temporary) return;
    before = whole.substr(0, at);
    after = without_leading(whole.substr(at + temporary.size()), "0123456789$");
    well_formed = (before.empty() || before.back() == '.') && has_prefix(after, ".");
  }

  // Whether `name` has a variable of its own in the temporary's place.
  bool stands_for(string_view name) const {
    const size_t dot = name.find('.', before.size());
    return well_formed && has_prefix(name, before) && dot != string_view::npos && name.substr(dot) == after;
  }

  string_view whole, before, after;
  bool mentions_temporary;
  bool well_formed = false;
};

}  // namespace

name_verdict VDIS_Name_Rules(const STAT* a, const STAT* b) {
  if (P2OPT_dis_named_alias) return {};
  constexpr name_verdict independent{true};
  VAR *var_a = a->oper->var(), *var_b = b->oper->var();

  auto base_of = [](const STAT* access) {
    VAR* var = access->oper->var();
    return is_work_variable(var) ? VDIS_Trace_Work_Base(access) : WorkBase{access->oper, var, false, nullptr, {}};
  };
  const WorkBase base_a = base_of(a), base_b = base_of(b);
  if ((base_a.found || base_b.found) && user_names_differ(base_a.var, base_b.var) && are_disjoint(base_a, base_b))
    return independent;
  if (offsets_differ(base_a, base_b)) return independent;

  const bool complex_a = is_complex_value(base_a, var_a), complex_b = is_complex_value(base_b, var_b);
  if (complex_a && complex_b && var_a->pack->alloc == ALLOC_TEMPLATE &&
      DIS_Alias_Conflict(a->oper, b->oper) == DIS_POSSIBLE_CONFLICT)
    return independent;

  const int temporaries = VDIS_Is_Ptmp_Member_Name(var_a->name) + VDIS_Is_Ptmp_Member_Name(var_b->name);
  if (temporaries > 0 && temporaries_copy_different_variables(var_a, var_b)) return independent;
  if (temporaries == 2 && temporaries_have_different_sources(a, b)) return independent;
  return {false, complex_a || complex_b};
}

bool VDIS_Temporary_Names_Match(const VAR* var_a, const VAR* var_b) {
  const TemporaryName a(var_a->name), b(var_b->name);
  if (a.mentions_temporary && b.mentions_temporary)
    return a.well_formed && b.well_formed && a.before == b.before && a.after == b.after;
  return a.stands_for(b.whole) || b.stands_for(a.whole);
}
