// Nothing after IL-1 computes with complex values, and the calling convention passes them as their two parts. This pass
// gives every complex temp a temp for each part and rewrites each operation that reads or writes a complex value into
// operations on the parts: arithmetic, comparisons, conversions, accesses to memory, entries, calls and returns.
//
//   GFMUL z <- a, b                  GFMUL t1 <- a.re, b.re ... GADD z.re <- t1, -t2; GADD z.im <- t3, t4
//   STLOAD z <- [p] through W.C      STLOAD z.re <- [p]; GADD q <- p + 8; STLOAD z.im <- [q]
//
// Products and quotients follow the library's rules for infinities and NaNs unless fast math allows the plain formulas.

#include <unordered_map>
#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/def_ref.h"
#include "il1/emit.h"
#include "il1/mem.h"
#include "il1/passes.h"
#include "il1/rewrite.h"
#include "il1/symbol.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/names.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// The two parts need not share the type of the value they are meant for, nor be temps: assign
// converts each to its destination's part.
struct Parts {
  VALUE* real;
  VALUE* imaginary;
};

bool is_complex_code(operand_type_code type) { return type == TC_C64 || type == TC_C128 || type == TC_C256; }
bool is_complex(const VALUE* value) { return value && DTYPE_Is_Complex(value->dtype); }

operation_word typed(operation_group group, DTYPE type) { return {group, IL1_Dtype_Index(type)}; }

// Whatever is neither TC_C64 nor TC_C128 comes out as TC_F128, so ask this only of codes that
// is_complex_code accepts.
operand_type_code part_code(operand_type_code complex) {
  return complex == TC_C64 ? TC_F32 : complex == TC_C128 ? TC_F64 : TC_F128;
}

bool reads_or_writes_complex(const OPER* op) {
  for (const VALUE* value : op->values())
    if (is_complex(value)) return true;
  if (op->has(SLOT_argument_types))
    for (operand_type_code type : op->argument_types())
      if (is_complex_code(type)) return true;
  // The type codes count as well as the values. An entry whose routine takes only real parameters
  // but returns a complex value has no complex operand, yet its result types must still be
  // doubled.
  if (op->has(SLOT_result_types))
    for (operand_type_code type : op->result_types())
      if (is_complex_code(type)) return true;
  return false;
}

// The runtime's product and quotient of two complex values of a floating type, where it has them. Those of long double
// are the compiler's own, which are the library's rules by other names.
builtin_kind library_routine(operation_group group, DTYPE part) {
  if (part == DTYPE_F32) return group == OP_GFMUL ? BFK_mulsc3 : BFK_divsc3;
  if (part == DTYPE_F64) return group == OP_GFMUL ? BFK_muldc3 : BFK_divdc3;
  if (part == DTYPE_F128) return group == OP_GFMUL ? BFK_cmull : BFK_cdivl;
  // For a part type without a routine, product and quotient use the plain formulas even when fast
  // math is off.
  return bfk_none;
}

// One splitter serves the whole routine, because a complex temp must get the same two part temps
// at its definition and at each read, whichever is met first. The rewriter, by contrast, belongs
// to the one statement being split.
class ComplexSplitter {
 public:
  void split(STAT* stat);

 private:
  Parts parts_of(VALUE* value);
  std::vector<VALUE*> each_part(Span<VALUE* const> values);
  // Works only while split has a statement in hand, since rewriter_ is null at other times.
  VALUE* emit(OPER* op) const { return rewriter_->emit(op); }
  VALUE* temp(DTYPE type) const { return IL1_New_Temp(type); }

  // A difference is a sum whose second operand is marked inverted. The result takes the type of
  // `a`, and `b` is not converted, so the caller brings floating operands to one type first.
  VALUE* add(VALUE* a, VALUE* b, bool subtract = false) const {
    return emit(OPER_New_Nary(typed(OP_GADD, a->dtype), temp(a->dtype), {a, b}, {false, subtract}));
  }
  // A quotient is likewise a product whose second operand is inverted: a / b is GFMUL a, 1/b.
  VALUE* multiply(VALUE* a, VALUE* b, bool divide = false) const {
    return emit(OPER_New_Nary(typed(OP_GFMUL, a->dtype), temp(a->dtype), {a, b}, {false, divide}));
  }
  VALUE* converted(DTYPE type, VALUE* value) const {
    return value->dtype == type ? value : emit(IL1_New_Conversion(temp(type), value));
  }
  Parts product(Parts a, Parts b) const;
  Parts quotient(Parts a, Parts b) const;
  Parts library_call(builtin_kind routine, Parts a, Parts b) const;
  VALUE* equality(comparison_code predicate, VALUE* a, VALUE* b);

  void assign(VALUE* dest, Parts value);
  void split_sum(STAT* stat);
  void split_product(STAT* stat);
  void split_conversion(STAT* stat);
  void split_access(STAT* stat);
  void split_entry(STAT* stat);
  void split_call(STAT* stat);
  void split_return(STAT* stat);

  // Filled by parts_of on the first request for a temp, whether that is a read or a definition.
  std::unordered_map<const VALUE*, Parts> parts_;
  // Points at a local variable of split, which must therefore clear it before returning.
  const Il1Rewriter* rewriter_ = nullptr;
};

// A complex temp's parts are temps of their own; a complex constant's are constants; any other value is a real one.
Parts ComplexSplitter::parts_of(VALUE* value) {
  // A zero of the same type stands in for the missing imaginary part, so mixed operands need no
  // code of their own: a real r times c + di is worked out as (r + 0i)(c + di).
  if (!is_complex(value)) return {value, CONST_Make(value->dtype, 0)};
  const DTYPE part = DTYPE_Part(value->dtype);
  // The parts are built from the constant's stored bits, with no arithmetic in between.
  if (const const_value* constant = VALUE_As_Const(value))
    return {CONST_Float_Pattern(part, constant->bits), CONST_Float_Pattern(part, constant->imaginary_bits)};
  if (!VALUE_Is_Temp(value)) restriction_exit("Not supported yet: complex arithmetic.");
  // A single lookup both finds and reserves the entry. The placeholder nulls are replaced just
  // below, so the part temps are made once and later requests return the same pair.
  auto [entry, made] = parts_.try_emplace(value, Parts{nullptr, nullptr});
  if (made) entry->second = {temp(part), temp(part)};
  return entry->second;
}

// The destination must be complex. For a real one parts_of would give a constant as the imaginary
// part, and the second assignment would have nothing to write to.
void ComplexSplitter::assign(VALUE* dest, Parts value) {
  const Parts to = parts_of(dest);
  emit(IL1_New_Assign(to.real, converted(to.real->dtype, value.real)));
  emit(IL1_New_Assign(to.imaginary, converted(to.imaginary->dtype, value.imaginary)));
}

// All four parts must already have the type of a.real, since the argument variable, the type code
// and the result temps are derived from that one alone.
Parts ComplexSplitter::library_call(builtin_kind routine, Parts a, Parts b) const {
  const DTYPE part = a.real->dtype;
  VAR* passed = Internal_Variable_Template(part);
  const operand_type_code code = IL1_Dtype_Index(part);
  const Parts result{temp(part), temp(part)};
  const std::vector<call_argument> arguments = {
      {a.real, passed, code}, {a.imaginary, passed, code}, {b.real, passed, code}, {b.imaginary, passed, code}};
  const operation_word word = operation_word(OP_CALL).with_args(ARGS_REGS).with_saves(HYBRID_SAVES);
  emit(OPER_New_Call(word, INTRIN_Routine(routine), {result.real, result.imaginary}, arguments));
  return result;
}

// (a + bi)(c + di) = (ac - bd) + (ad + bc)i
Parts ComplexSplitter::product(Parts a, Parts b) const {
  const builtin_kind routine = library_routine(OP_GFMUL, a.real->dtype);
  if (!GLOB_fast_math && routine != bfk_none) return library_call(routine, a, b);
  // For (1 + 2i)(3 + 4i) this gives 3 - 8 = -5 and 4 + 6 = 10, so -5 + 10i. The two products of a
  // sum may be emitted in either order, as both precede the GADD that reads them.
  return {add(multiply(a.real, b.real), multiply(a.imaginary, b.imaginary), true),
          add(multiply(a.real, b.imaginary), multiply(a.imaginary, b.real))};
}

// (a + bi) / (c + di) = ((ac + bd) + (bc - ad)i) / (cc + dd)
Parts ComplexSplitter::quotient(Parts a, Parts b) const {
  // OP_DIV only picks the routine here; the divisions emitted below are GFMULs with an inverted
  // operand.
  const builtin_kind routine = library_routine(OP_DIV, a.real->dtype);
  if (!GLOB_fast_math && routine != bfk_none) return library_call(routine, a, b);
  // The divisor is computed once for both parts. For (1 + 2i) / (3 + 4i) it is 9 + 16 = 25, and
  // the parts are (3 + 8) / 25 = 0.44 and (6 - 4) / 25 = 0.08.
  VALUE* scale = add(multiply(b.real, b.real), multiply(b.imaginary, b.imaginary));
  return {multiply(add(multiply(a.real, b.real), multiply(a.imaginary, b.imaginary)), scale, true),
          multiply(add(multiply(a.imaginary, b.real), multiply(a.real, b.imaginary), true), scale, true)};
}

// Equal when both parts are; unequal when either is.
VALUE* ComplexSplitter::equality(comparison_code predicate, VALUE* a, VALUE* b) {
  if (predicate != CMP_EQ && predicate != CMP_NE) internal_error("Complex values are only compared for equality.");
  const Parts x = parts_of(a), y = parts_of(b);
  // The parts are compared in the part type of `a` if that is complex, otherwise in that of `b`. A
  // real operand is converted to it and has its zero imaginary part compared too.
  const DTYPE part = is_complex(a) ? x.real->dtype : y.real->dtype;
  auto compare = [&](VALUE* p, VALUE* q) {
    return emit(OPER_New_Binary(typed(OP_EQT, part).with_comparison(predicate), temp(DTYPE_SI32), converted(part, p),
                                converted(part, q)));
  };
  VALUE* real = compare(x.real, y.real);
  VALUE* imaginary = compare(x.imaginary, y.imaginary);
  // Each comparison has already applied the predicate, so only the way of joining them differs.
  // With 1 + 2i and 1 + 3i, equality gives 1 AND 0 = 0 and inequality gives 0 OR 1 = 1.
  return emit(IL1_New_Gbandor(predicate == CMP_EQ ? LOGIC_AND : LOGIC_OR, temp(DTYPE_SI32), real, imaginary));
}

// Adding and negating act on each part separately, so a sum of any length stays one GADD per part
// with the same inverted flags: z <- a, -b, c becomes z.re <- a.re, -b.re, c.re, and the same for
// z.im.
void ComplexSplitter::split_sum(STAT* stat) {
  const OPER* op = stat->oper;
  const DTYPE part = DTYPE_Part(op->dest()->dtype);
  std::vector<VALUE*> reals, imaginaries;
  std::vector<int32_t> inverted;
  for (int i = 0; i < op->operands().size(); ++i) {
    const Parts operand = parts_of(op->operands()[i]);
    reals.push_back(converted(part, operand.real));
    imaginaries.push_back(converted(part, operand.imaginary));
    inverted.push_back(op->inverted()[i]);
  }
  VALUE* real = emit(OPER_New_Nary(typed(OP_GADD, part), temp(part), reals, inverted));
  VALUE* imaginary = emit(OPER_New_Nary(typed(OP_GADD, part), temp(part), imaginaries, inverted));
  assign(op->dest(), {real, imaginary});
}

// Left to right, as the operation's operands stand; an inverted first operand is its reciprocal.
void ComplexSplitter::split_product(STAT* stat) {
  const OPER* op = stat->oper;
  const DTYPE part = DTYPE_Part(op->dest()->dtype);
  // Converting to the destination's part type here is what lets product and quotient rely on
  // operands of one type.
  auto operand = [&](int i) {
    const Parts value = parts_of(op->operands()[i]);
    return Parts{converted(part, value.real), converted(part, value.imaginary)};
  };
  // The running result takes in one operand at a time: a, inverted b and c give a, then a / b,
  // then (a / b) * c.
  Parts result = operand(0);
  if (op->inverted()[0]) result = quotient({CONST_Make(part, 1), CONST_Make(part, 0)}, result);
  for (int i = 1; i < op->operands().size(); ++i)
    result = op->inverted()[i] ? quotient(result, operand(i)) : product(result, operand(i));
  assign(op->dest(), result);
}

void ComplexSplitter::split_conversion(STAT* stat) {
  const OPER* op = stat->oper;
  VALUE* dest = op->dest();
  const Parts source = parts_of(op->src1());
  if (!is_complex(dest)) {
    // A real destination takes the real part and drops the imaginary one. The statement lives on
    // with the new operation, so the caller must not remove it.
    rewriter_->finish(IL1_New_Conversion(dest, source.real));
    return;
  }
  const DTYPE part = DTYPE_Part(dest->dtype);
  assign(dest, {converted(part, source.real), converted(part, source.imaginary)});
}

// The parts lie one after the other wherever the value does: the access becomes the address of the value, and an
// access to each part there.
void ComplexSplitter::split_access(STAT* stat) {
  OPER* op = stat->oper;
  const bool load = OPER_Is_Load(op);
  VALUE* value = load ? op->dest() : op->src1();
  const DTYPE part = DTYPE_Part(value->dtype);

  VALUE* address;
  // An access through a pointer already holds the address as its base; the other forms need an
  // operation that computes it.
  if (op->is(OP_STLOAD, OP_STSTORE)) {
    address = op->base();
  } else {
    const operation_group group = op->is(OP_SLOAD, OP_SSTORE)     ? OP_SADDR
                                  : op->is(OP_ALOAD, OP_ASTORE)   ? OP_AADDR
                                  : op->is(OP_ATLOAD, OP_ATSTORE) ? OP_ATADDR
                                                                  : OP_NOP;
    if (group == OP_NOP) restriction_exit("Not supported yet: complex arithmetic.");
    operation_word word = operation_word(group);
    // The new word is built from the group alone, so the scale of an indexed access has to be
    // carried over or the address would be computed with the wrong one.
    if (word.has(MOD_scale)) word.set_scale(op->scale());
    OPER* computed = OPER_Copy_As(op, word);
    address = temp(DTYPE_P64);
    computed->dest() = address;
    // In a store, src1 is the value stored. Left in the copy, it would make the address
    // computation read the complex temp.
    if (computed->has(SLOT_src1)) computed->src1() = nullptr;
    emit(computed);
  }

  VAR* part_template = Internal_Variable_Template(part);
  // The imaginary part starts one part further on: 4 bytes for DTYPE_F32, 8 for DTYPE_F64.
  VALUE* second = add(address, CONST_Int(DTYPE_SI64, DTYPE_Bytes(part)));
  if (load) {
    const Parts to = parts_of(value);
    emit(IL1_New_Stload(to.real, address, part_template, stat));
    emit(IL1_New_Stload(to.imaginary, second, part_template, stat));
  } else {
    const Parts from = parts_of(value);
    emit(IL1_New_Ststore(converted(part, from.real), address, part_template, stat));
    emit(IL1_New_Ststore(converted(part, from.imaginary), second, part_template, stat));
  }
}

// The part's variable is named after the whole, so z gives z.real and z.imag, and it inherits
// whether that name came from the user.
VAR* part_variable(const VAR* whole, const char* suffix, DTYPE part) {
  const int bytes = DTYPE_Bytes(part);
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat(whole->name, suffix), bytes, 0, bytes, 0, part);
  var->user_defined_name = whole->user_defined_name;
  return var;
}

// A complex parameter arrives as two. The routine keeps the value in the parameter's own variable, filled from the
// parts' homes, which the parameter area gives them whether they came in registers or in memory.
void ComplexSplitter::split_entry(STAT* entry) {
  OPER* op = entry->oper;
  struct Arrival {
    VAR* whole;
    VAR* real;
    VAR* imaginary;
  };
  // Remembers which variables to fill, because the entry's own argument list is replaced before
  // the filling code is placed.
  std::vector<Arrival> arrivals;
  std::vector<call_argument> parameters;
  for (int i = 0; i < op->arguments().size(); ++i) {
    VALUE* value = op->arguments()[i];
    VAR* var = op->argument_vars()[i];
    // A real parameter keeps its value, variable and code, and its place in the order: n, z, m
    // becomes n, z.real, z.imag, m.
    if (!is_complex_code(op->argument_types()[i])) {
      parameters.emplace_back(value, var, op->argument_types()[i]);
      continue;
    }
    const DTYPE part = DTYPE_Part(value->dtype);
    const Arrival arrival{var, part_variable(var, ".real", part), part_variable(var, ".imag", part)};
    const Parts temps = parts_of(value);
    parameters.emplace_back(temps.real, arrival.real, IL1_Dtype_Index(part));
    parameters.emplace_back(temps.imaginary, arrival.imaginary, IL1_Dtype_Index(part));
    arrivals.push_back(arrival);
  }
  std::vector<operand_type_code> results;
  // A complex result type becomes two codes of its part type, so TC_C64 turns into TC_F32, TC_F32.
  for (operand_type_code type : op->result_types())
    results.insert(results.end(), is_complex_code(type) ? 2 : 1, is_complex_code(type) ? part_code(type) : type);

  // Unlinking walks the operands the entry has now, so it must come before they change. Otherwise
  // the complex temps would go on listing the entry as a definition.
  IL1_Unlink_Stat_Temps(entry);
  OPER_Set_Arguments(op, parameters);
  OPER_Resize(op, SLOT_result_types, int(results.size()));
  for (size_t i = 0; i < results.size(); ++i) op->result_types()[int(i)] = results[i];
  IL1_Link_Stat_Temps(entry);

  STAT* last = entry;
  // Puts each operation after the one placed before it, so they run in the order made.
  // IL1_Insert_After leaves the temps' lists alone, hence the linking here. The result is the
  // destination, ready to feed the next operation.
  auto place = [&](OPER* made) {
    last = IL1_Insert_After(last, OPER_Inherit(made, op));
    IL1_Link_Stat_Temps(last);
    return last->oper->value_in(SLOT_dest);
  };
  for (const Arrival& arrival : arrivals) {
    const DTYPE part = arrival.real->dtype;
    VAR* part_template = Internal_Variable_Template(part);
    VALUE* address = place(IL1_New_Saddr(temp(DTYPE_P64), arrival.whole));
    VALUE* second = place(IL1_New_Gadd(temp(DTYPE_P64), address, CONST_Int(DTYPE_SI64, DTYPE_Bytes(part))));
    // The inner call runs first, as its result is an argument of the store, so the load from the
    // part's home precedes the store into the whole variable.
    place(IL1_New_Ststore(place(IL1_New_Sload(temp(part), arrival.real)), address, part_template));
    place(IL1_New_Ststore(place(IL1_New_Sload(temp(part), arrival.imaginary)), second, part_template));
  }
}

// The values with each complex one in place of its two parts.
std::vector<VALUE*> ComplexSplitter::each_part(Span<VALUE* const> values) {
  std::vector<VALUE*> split;
  for (VALUE* value : values) {
    if (!is_complex(value)) {
      split.push_back(value);
      continue;
    }
    const Parts parts = parts_of(value);
    // Real before imaginary, the order split_entry and split_call use for parameters and
    // arguments. Caller and callee agree only while all of them keep to it.
    split.push_back(parts.real);
    split.push_back(parts.imaginary);
  }
  return split;
}

// The call is changed in place and stays the same statement. Its arguments are chosen by type
// code, and one with a complex code must hold a complex value, whose type gives the part.
void ComplexSplitter::split_call(STAT* call) {
  OPER* op = call->oper;
  std::vector<call_argument> arguments;
  for (int i = 0; i < op->arguments().size(); ++i) {
    VALUE* value = op->arguments()[i];
    if (!is_complex_code(op->argument_types()[i])) {
      arguments.emplace_back(value, op->argument_vars()[i], op->argument_types()[i]);
      continue;
    }
    const DTYPE part = DTYPE_Part(value->dtype);
    const Parts parts = parts_of(value);
    VAR* part_template = Internal_Variable_Template(part);
    arguments.emplace_back(converted(part, parts.real), part_template, IL1_Dtype_Index(part));
    arguments.emplace_back(converted(part, parts.imaginary), part_template, IL1_Dtype_Index(part));
  }
  const std::vector<VALUE*> results = each_part(op->results());
  // The new lists are complete by now, and the old operands are still in place for the unlinking
  // to find.
  IL1_Unlink_Stat_Temps(call);
  OPER_Set_Arguments(op, arguments);
  OPER_Set_Results(op, results);
  IL1_Link_Stat_Temps(call);
}

void ComplexSplitter::split_return(STAT* ret) {
  rewriter_->finish(OPER_New_Return(ret->oper->word(), each_part(ret->oper->returned())));
}

void ComplexSplitter::split(STAT* stat) {
  OPER* op = stat->oper;
  // The operations made by the splitting hold no complex value, so meeting one of them later
  // changes nothing.
  if (!reads_or_writes_complex(op)) return;
  const Il1Rewriter rewriter(stat);
  rewriter_ = &rewriter;

  if (OPER_Is_Entry(op)) {
    split_entry(stat);
  } else if (OPER_Is_Call(op)) {
    split_call(stat);
  } else if (OPER_Is_Return(op)) {
    split_return(stat);
  } else if (OPER_Is_Load(op) || OPER_Is_Store(op)) {
    split_access(stat);
    // The statement goes only after the parts are emitted, because its operation is read until
    // then. The branches that finish the statement instead do not remove it.
    IL1_Remove_Stat(stat);
  } else if (op->is(OP_ASSIGN)) {
    assign(op->dest(), parts_of(op->src1()));
    IL1_Remove_Stat(stat);
  } else if (op->is(OP_COMB)) {
    // The operands are the two parts already; assign only converts them where the types differ.
    assign(op->dest(), {op->src1(), op->src2()});
    IL1_Remove_Stat(stat);
  } else if (op->is(OP_GETHI, OP_GETLO)) {
    const Parts parts = parts_of(op->src1());
    // GETHI stands for the real part and GETLO for the imaginary one.
    rewriter.finish_with(op->dest(), op->is(OP_GETHI) ? parts.real : parts.imaginary);
  } else if (op->is(OP_NEG)) {
    const Parts parts = parts_of(op->src1());
    const DTYPE part = parts.real->dtype;
    // Each part is negated rather than subtracted from zero, since 0 - 0 is +0 where -(0) is -0.
    assign(op->dest(), {emit(OPER_New_Unary(typed(OP_NEG, part), temp(part), parts.real)),
                        emit(OPER_New_Unary(typed(OP_NEG, part), temp(part), parts.imaginary))});
    IL1_Remove_Stat(stat);
  } else if (op->is(OP_GADD)) {
    split_sum(stat);
    IL1_Remove_Stat(stat);
  } else if (op->is(OP_GFMUL)) {
    split_product(stat);
    IL1_Remove_Stat(stat);
  } else if (op->is(OP_CONV, OP_FIX, OP_ILFLOAT)) {
    // To a real type the conversion is replaced by one of the real part, and `op` with it.
    const bool to_complex = is_complex(op->dest());
    split_conversion(stat);
    if (to_complex) IL1_Remove_Stat(stat);
  } else if (op->is(OP_EQT)) {
    rewriter.finish_with(op->dest(), equality(op->comparison(), op->src1(), op->src2()));
  } else if (op->is(OP_IF_EQT)) {
    VALUE* holds = equality(op->comparison(), op->src1(), op->src2());
    // The comparison's own predicate is already inside `holds`, so the branch tests for nonzero
    // even when the original tested for equality. It is taken in the same cases, and so keeps its
    // probability.
    rewriter.finish(OPER_New_Branch({OP_IF_EQT, TC_SI32, CMP_NE}, holds, CONST_Int(DTYPE_SI32, 0), op->probability()));
  } else {
    restriction_exit("Not supported yet: complex arithmetic.");
  }
  // The rewriter it points at ends with this call.
  rewriter_ = nullptr;
}

}  // namespace

void IL1_Split_Complex_Values() {
  ComplexSplitter splitter;
  for (STAT* stat : routine_stats()) splitter.split(stat);
}
