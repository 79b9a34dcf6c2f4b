#include "il/verify.h"

#include "dump_graph/dump_graph.h"
#include "il/flow_graph.h"
#include "il/stat_walk.h"
#include "oper/construct.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/scoped_value.h"
#include "util/streams.h"

namespace {

constexpr int largest_scale = 4;

template <class T, class... Candidates>
bool one_of(T value, Candidates... candidates) {
  return ((value == candidates) || ...);
}

bool is_legal(operand_type_code type) { return TC_Is_Integer(type) || TC_Is_Float(type); }

bool is_temp(const VALUE* value) { return VALUE_Is_Temp(value); }
bool is_plain(const VALUE* value) { return VALUE_Is_Temp(value) || VALUE_Is_Const(value); }
bool is_integer(const VALUE* value) { return value && DTYPE_Is_Integer_Or_Pointer(value->dtype); }
bool is_float(const VALUE* value) { return value && DTYPE_Is_Float(value->dtype); }
bool is_real(const VALUE* value) { return is_integer(value) || is_float(value); }
bool has_dtype(const VALUE* value, DTYPE dtype) { return value && value->dtype == dtype; }
int width(const VALUE* value) { return value ? DTYPE_Width(value->dtype) : 0; }
bool is_address(const VALUE* value) { return is_integer(value) && width(value) == 64; }

// An integer of any width may stand beside one of 64 bits.
bool agrees(const VALUE* a, const VALUE* b) {
  return (a && has_dtype(b, a->dtype)) || (is_address(a) && is_integer(b));
}

// Signedness counts only at 64 bits, where a pointer goes with either.
bool matches(operand_type_code type, const VALUE* value) {
  const DTYPE dtype = value ? value->dtype : DTYPE_NONE;
  switch (type) {
    case TC_P64: return is_address(value);
    case TC_I8:
    case TC_SI8:
    case TC_I16:
    case TC_SI16:
    case TC_I32:
    case TC_SI32: return DTYPE_Is_Integer(dtype) && DTYPE_Width(dtype) == TC_Width(type);
    case TC_I64:
    case TC_SI64: return one_of(dtype, DTYPE_P64, TC_Dtype(type));
    case TC_F32:
    case TC_F64:
    case TC_F128: return dtype == TC_Dtype(type);
    default: internal_error("Illegal ASSIGN op field");
  }
}

bool is_ordered_relation(comparison_code code) { return one_of(code, CMP_GT, CMP_GE, CMP_LT, CMP_LE); }
bool is_relation(comparison_code code) {
  return is_ordered_relation(code) || one_of(code, CMP_GTNAN, CMP_GENAN, CMP_LTNAN, CMP_LENAN);
}

// The checks of one statement.
class Verifier {
 public:
  explicit Verifier(const STAT* stat)
      : stat(stat),
        op(stat->oper),
        type(op->type()),
        dest(op->value_in(SLOT_dest)),
        a(op->value_in(SLOT_src1)),
        b(op->value_in(SLOT_src2)) {}

  void level1() const;
  void level2() const;
  void level3() const;
  void vectorizer_input() const;
  void access_fits_variable(int level) const;

 private:
  void check(bool condition, int line = __builtin_LINE()) const {
    if (!condition) reject(line);
  }
  [[noreturn]] void reject(int line) const;

  // What a load loads or a store stores.
  const VALUE* moved() const { return OPER_Is_Store(op) ? a : dest; }

  void typed_access() const;
  void named_access() const;
  void named_address() const;
  void entry() const;
  void conversion_operands() const;
  void nary_arithmetic() const;
  void equality() const;
  void integer_arithmetic() const;
  void float_arithmetic() const;
  void machine_access() const;
  void machine_to_float() const;
  void machine_compare() const;
  void machine_float_compare() const;
  void machine_shift() const;
  void machine_bitwise() const;

  const STAT* stat;
  const OPER* op;
  operand_type_code type;
  const VALUE *dest, *a, *b;
};

void Verifier::reject(int line) const {
  constexpr const char* VERIFIER_PATH = "il/verify";
  fprintf(stderr, "%s: Illegal IL detected: %s, line %d\n", GLOB_drv_name, VERIFIER_PATH, line);
  {
    scoped_value to_stderr(info_output_file, stderr);
    dump_stat(stat);
    dump_newline();
  }
  if (internal_error_observer) internal_error_observer(__FILE__, line);
  jump_to_recovery_point(RECOVERY_INTERNAL_ERROR);
}

void Verifier::typed_access() const {
  check(is_legal(type));
  check(!dest || is_temp(dest));
  check(matches(type, moved()));
}

void Verifier::named_access() const {
  const bool subscripted = op->has(MOD_scale);
  check(!OPER_Is_Load(op) || !op->dismissable());
  check(!subscripted || op->scale() <= largest_scale);
  check(!op->has(SLOT_base) || is_address(op->base()));
  check(op->var() && (subscripted || op->var()->dinfo_count <= 1));
  typed_access();
  check(!OPER_Is_Load(op) || DTYPE_Width(op->var()->dtype) == width(dest));
}

void Verifier::named_address() const {
  check(!op->has(MOD_scale) || op->scale() <= largest_scale);
  check(is_temp(dest) && is_address(dest));
  check(!op->is(OP_STADDR) || is_address(op->base()));
}

void Verifier::entry() const {
  check(op->args() == ARGS_REGS);
  for (operand_type_code result : op->result_types()) check(is_legal(result));
  for (int i = 0; i < op->arguments().size(); ++i) {
    check(is_legal(op->argument_types()[i]));
    check(op->arguments()[i] && op->argument_vars()[i]);
    check(matches(op->argument_types()[i], op->arguments()[i]));
  }
  check(op->routine());
}

void Verifier::conversion_operands() const {
  check(is_temp(dest));
  check(op->is(OP_CONV) || is_plain(a));
  check(matches(op->result_type(), dest));
  check(matches(type, a));
}

void Verifier::nary_arithmetic() const {
  check((TC_Is_Word_Integer(type) && !op->is(OP_GFMUL)) || (TC_Is_Float(type) && !op->is(OP_GIMUL)));
  check(is_temp(dest));
  for (const VALUE* operand : op->operands()) check(matches(type, operand));
  check(matches(type, dest));
}

void Verifier::equality() const {
  check(has_dtype(dest, DTYPE_SI32));
  check(width(a) >= 32);
  check(agrees(a, b));
  check(one_of(op->comparison(), CMP_EQ, CMP_NE));
  check(type == VALUE_Type_Code(a) || (DTYPE_Is_Pointer(a->dtype) && type == TC_SI64));
}

void Verifier::level1() const {
  switch (op->group()) {
    case OP_SLOAD:
    case OP_STLOAD:
    case OP_SSTORE:
    case OP_STSTORE:
    case OP_ALOAD:
    case OP_ATLOAD:
    case OP_ASTORE:
    case OP_ATSTORE: named_access(); break;
    case OP_SADDR:
    case OP_STADDR:
    case OP_AADDR:
    case OP_ATADDR: named_address(); break;
    case OP_DOT_FIELD: check(false); break;  // the producer's own lowering has replaced it by now
    case OP_ENTRY: entry(); break;
    case OP_IF_REL:
    case OP_REL:
    case OP_SLCT_REL:
      check(agrees(a, b));
      check(is_ordered_relation(op->comparison()));
      break;
    case OP_ASSIGN:
      check(is_legal(op->second_type()));
      check(is_temp(dest) && matches(op->second_type(), dest));
      check(width(a) == width(dest));
      break;
    case OP_CONV:
      check(TC_Is_Integer(op->result_type()) ? TC_Is_Integer(type)
                                             : TC_Is_Float(op->result_type()) && TC_Is_Float(type));
      conversion_operands();
      break;
    case OP_FIX:
      check(TC_Is_Integer(op->result_type()) && TC_Is_Float(type));
      conversion_operands();
      break;
    case OP_ILFLOAT:
      check(TC_Is_Float(op->result_type()) && TC_Is_Integer(type));
      conversion_operands();
      break;
    case OP_NEG:
      check(TC_Is_Word_Integer(type) || TC_Is_Float(type));
      check(is_temp(dest) && is_plain(a));
      check(matches(type, dest) && agrees(a, dest));
      break;
    case OP_GADD:
    case OP_GIMUL:
    case OP_GFMUL: nary_arithmetic(); break;
    case OP_DIV:
      check(TC_Is_Word_Integer(type));
      check(is_temp(dest) && matches(type, a));
      check(agrees(a, dest) && agrees(b, dest));
      break;
    case OP_EQT: equality(); break;
    case OP_SHIFT: check(one_of(op->shift(), SHIFT_LSL, SHIFT_LSR, SHIFT_ASHR)); break;
    case OP_GANDOR: check(op->inverted().size() >= 2 && !op->inverted()[0] && !op->inverted()[1]); break;
    default: break;
  }
  check(op->has(OPER_PROP_IL1));
}

// Before the loops are vectorised, entries, returns and scalar memory accesses are IL-2, with the arithmetic shifts
// that scale their subscripts, and common subexpression elimination may have made a reciprocal of IL-2; calls are
// halfway, their arguments in temps and their linkage still to come, which no level describes. The rest is IL-1.
void Verifier::vectorizer_input() const {
  if (op->is(OP_TCALL, OP_TCALL_V) || (op->is(OP_SHIFT) && op->shift() == SHIFT_ASHL)) return;
  const bool expanded_early = OPER_Is_Entry(op) || OPER_Is_Return(op) || op->is(OP_RECIP) ||
                              (op->has(OPER_PROP_VARIABLE) && !OPER_Is_Vector(op));
  if (expanded_early && !op->has(OPER_PROP_IL1))
    level2();
  else
    level1();
}

void Verifier::access_fits_variable(int level) const {
  const VAR* var = op->var();
  check(var);
  const int var_width = DTYPE_Width(var->dtype);
  const bool narrow_is_free = level == 3;
  switch (type) {
    case TC_P64: check(one_of(var->dtype, DTYPE_P64, DTYPE_SI64)); break;
    case TC_I8:
    case TC_SI8:
    case TC_I16:
    case TC_SI16:
    case TC_I32:
    case TC_SI32: check(narrow_is_free || var_width == TC_Width(type)); break;
    case TC_I64: check(one_of(var_width, 8, 64, 128) || var->parg_block_var); break;
    case TC_SI64:
    case TC_F32:
    case TC_F64:
    case TC_F128: check(var_width == TC_Width(type)); break;
    default: check(false);
  }
  if (level < 3) {
    check(!op->has(SLOT_base) || width(op->base()) == 64);
    check(!op->has(SLOT_array_displacement) || width(op->displacement()) == 64);
    check(!op->has(SLOT_offset) || is_address(op->offset()));
  }
  check(VAR_Is_Scalar(var));
}

void Verifier::integer_arithmetic() const {
  check(is_temp(dest) && matches(type, dest));
  check(is_integer(a) && is_integer(b));
}

void Verifier::float_arithmetic() const {
  check(is_temp(dest) && matches(type, dest));
  check(is_plain(a) && is_plain(b));
  check(is_float(dest) && a->dtype == dest->dtype && b->dtype == dest->dtype);
}

void Verifier::level2() const {
  switch (op->group()) {
    case OP_ALD:
    case OP_ALD2:
    case OP_AST:
    case OP_AST2:
    case OP_LD:
    case OP_ST:
      typed_access();
      access_fits_variable(2);
      break;
    case OP_LEA:
      check(is_temp(dest) && is_address(dest));
      check(op->base() && !is_temp(op->base()));
      break;
    case OP_CONV: check(TC_Is_Float(op->result_type()) == TC_Is_Float(type)); break;
    case OP_FIX: check(one_of(op->result_type(), TC_SI32, TC_SI64) && one_of(type, TC_F32, TC_F64)); break;
    case OP_ILFLOAT:
      check(op->result_type() != TC_F32 || type == TC_SI32);
      check(op->result_type() != TC_F64 || one_of(type, TC_P64, TC_SI32, TC_SI64));
      break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV: TC_Is_Float(type) ? float_arithmetic() : integer_arithmetic(); break;
    case OP_RECIP:
      check(TC_Is_Float(type));
      check(is_temp(dest) && is_plain(a));
      check(matches(type, dest) && agrees(a, dest));
      break;
    default: break;
  }
  check(op->has(OPER_PROP_IL2));
}

// A floating value may be stored into an argument slot in parts.
void Verifier::machine_access() const {
  access_fits_variable(3);
  const bool to_argument_slot = OPER_Is_Store(op) && op->var()->parg_block_var;
  check(!TC_Is_Float(type) || to_argument_slot || matches(type, moved()));
  check(OPER_Is_Store(op) || is_temp(dest));
}

void Verifier::machine_to_float() const {
  check(is_temp(dest) && is_plain(a));
  if (op->result_type() == TC_F32)
    check(type == TC_SI32 && one_of(a->dtype, DTYPE_SI8, DTYPE_SI16, DTYPE_SI32, DTYPE_I8, DTYPE_I16));
  else
    check(op->result_type() == TC_F64 && one_of(type, TC_P64, TC_SI32, TC_SI64) && a->dtype != DTYPE_I64);
  check(matches(op->result_type(), dest));
}

// Unsigned 32-bit values are compared as 64 bits, into a result of their own width.
void Verifier::machine_compare() const {
  check(is_temp(dest) && is_plain(a) && is_plain(b));
  if (one_of(type, TC_I32, TC_SI32))
    check(dest->dtype == DTYPE_SI32);
  else
    check(TC_Is_Word_Integer(type) && (matches(TC_SI64, dest) || (type == TC_I64 && dest->dtype == DTYPE_SI32)));
  check(is_integer(a) && is_integer(b));
}

void Verifier::machine_float_compare() const {
  check(is_temp(dest) && is_temp(a) && is_temp(b));
  check(TC_Is_Float(type));
  check(dest->dtype == (type == TC_F32 ? DTYPE_F32 : DTYPE_F64));
  check(matches(type, a) && matches(type, b));
}

void Verifier::machine_shift() const {
  check(is_temp(dest) && is_plain(a) && is_plain(b));
  if (one_of(op->shift(), SHIFT_LSL, SHIFT_LSR))
    check(one_of(op->second_type(), TC_P64, TC_I64) && is_real(a));
  else
    check(one_of(op->shift(), SHIFT_ASHL, SHIFT_ASHR) && is_integer(dest));
  check(DTYPE_Is_Integer(b->dtype));
}

// The machine negates no operand, and has no scalar equivalence.
void Verifier::machine_bitwise() const {
  check(op->is(OP_BANDOR) ? op->negated_operands() == NEGATE_NONE : op->equivalence() == LOGIC_NEQV);
  check(is_temp(dest) && is_plain(a) && is_plain(b));
  check(is_real(dest) && is_real(a) && is_real(b));
}

void Verifier::level3() const {
  switch (op->group()) {
    case OP_LD2:
    case OP_ST2: machine_access(); break;
    case OP_LEA:
      check(is_temp(dest) && width(dest) == 64);
      check(!VALUE_Is_Const(op->base()) && has_dtype(op->base(), DTYPE_P64));
      break;
    case OP_LI:
      check(op->upper() || is_real(dest));
      check(is_plain(a) && is_address(a));
      check(VALUE_Is_Const(b) && b->dtype == DTYPE_SI32);
      break;
    case OP_IF_EQT:
      check(one_of(op->comparison(), CMP_EQ, CMP_NE, CMP_EQNAN, CMP_NENAN, CMP_CNAN, CMP_CNUM));
      check(a && is_plain(b));
      break;
    case OP_IF_REL: check(is_relation(op->comparison()) && is_plain(b)); break;
    case OP_IF_CMPZ:
      check(one_of(type, TC_SI32, TC_SI64, TC_F32, TC_F64));
      check(is_temp(a) && VALUE_Type_Code(a) == type);
      break;
    case OP_ASSIGN: check(is_temp(dest) && matches(op->second_type(), dest)); break;
    case OP_FCNV:
      check(op->result_type() != type && TC_Is_Float(op->result_type()) && TC_Is_Float(type));
      conversion_operands();
      break;
    case OP_FIX:
      check(op->result_type() == TC_SI32 ? one_of(type, TC_F32, TC_F64)
                                         : op->result_type() == TC_SI64 && type == TC_F64);
      conversion_operands();
      break;
    case OP_ILFLOAT: machine_to_float(); break;
    case OP_COMB:
      check(is_temp(dest) && is_plain(a) && is_plain(b) && a->VALUE_type == b->VALUE_type);
      check(dest->dtype == DTYPE_F128 && a->dtype == DTYPE_I64 && b->dtype == DTYPE_I64);
      break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
      check(is_plain(a) && is_plain(b));
      integer_arithmetic();
      break;
    case OP_FADD:
    case OP_FMUL:
    case OP_FDIV:
      check(is_temp(a) && is_temp(b));
      float_arithmetic();
      break;
    case OP_CMP: machine_compare(); break;
    case OP_FCMP: machine_float_compare(); break;
    case OP_LSHIFT: machine_shift(); break;
    case OP_BANDOR:
    case OP_BEQVOP: machine_bitwise(); break;
    case OP_CMOV:
      check(op->comparison() <= CMP_LE);
      check(type == TC_SI32 ? has_dtype(a, DTYPE_SI32) : type == TC_SI64 && is_address(a));
      check(is_temp(dest) && is_temp(a) && is_plain(op->if_true()));
      break;
    case OP_FCMOV:
      check(op->comparison() <= CMP_CNUM);
      check(one_of(type, TC_F32, TC_F64) && matches(type, a));
      check(is_temp(dest) && is_temp(a) && is_plain(op->if_true()));
      break;
    default: break;
  }
  check(op->has(OPER_PROP_IL3));
}

// A check reads the operation and its operands' types.
template <class Check>
void check_each(Span<STAT* const> stats, const Check& check) {
  STAT_Walk_Ahead(
      stats.size(), [&](int at) { return stats[at]; }, stat_reads::operands,
      [&](const STAT* stat) { check(Verifier(stat)); });
}

}  // namespace

void IL_Verify_IL1(Span<STAT* const> stats) {
  check_each(stats, [](const Verifier& verifier) { verifier.level1(); });
}

void IL_Verify_IL2(Span<STAT* const> stats) {
  check_each(stats, [](const Verifier& verifier) { verifier.level2(); });
}

void IL_Verify_Vectorizer_Input(Span<STAT* const> stats) {
  check_each(stats, [](const Verifier& verifier) { verifier.vectorizer_input(); });
}

void IL_Verify_IL3(Span<STAT* const> stats) {
  check_each(stats, [](const Verifier& verifier) { verifier.level3(); });
}

void IL_Verify_Stat(const STAT* stat, int level) { Verifier(stat).access_fits_variable(level); }
