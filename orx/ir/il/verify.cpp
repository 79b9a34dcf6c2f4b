/*
 * Checks statements one at a time against the rules of an IL level and abandons the work at the
 * first that breaks one. Each exported walk goes through check_each, which wraps every statement
 * in a short-lived Verifier and calls one of its level methods. That method switches on the
 * operation's group, runs the group's checks in order through shared helpers, and last asks
 * whether the operation belongs to the level at all. A failed check goes to reject, which prints
 * its number and the statement and jumps to the recovery point, so later checks may rely on
 * earlier ones having held.
 */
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

// An inclusive bound on op->scale(): 4 passes, 5 is rejected.
constexpr int largest_scale = 4;

template <class T, class... Candidates>
bool one_of(T value, Candidates... candidates) {
  // The fold stops at the first candidate that is equal, and gives false for an empty list.
  return ((value == candidates) || ...);
}

bool is_legal(operand_type_code type) { return TC_Is_Integer(type) || TC_Is_Float(type); }

bool is_temp(const VALUE* value) { return VALUE_Is_Temp(value); }
// Narrower than the tests of the form VALUE_type <= VALUE_LTCONST further down, which let an
// ltconst through as well.
bool is_plain(const VALUE* value) { return VALUE_Is_Temp(value) || VALUE_Is_Const(value); }
// Pointers count as integers here. This and the next few helpers take a null value and answer
// false, or a width of 0, so that a missing operand fails its check instead of being read.
bool is_integer(const VALUE* value) { return value && DTYPE_Is_Integer_Or_Pointer(value->dtype); }
bool is_float(const VALUE* value) { return value && DTYPE_Is_Float(value->dtype); }
bool is_real(const VALUE* value) { return is_integer(value) || is_float(value); }
bool has_dtype(const VALUE* value, DTYPE dtype) { return value && value->dtype == dtype; }
int width(const VALUE* value) { return value ? DTYPE_Width(value->dtype) : 0; }
bool is_address(const VALUE* value) { return is_integer(value) && width(value) == 64; }

// An integer of any width may stand beside one of 64 bits.
bool agrees(const VALUE* a, const VALUE* b) {
  // The order of the arguments matters. With a of SI64 and b of SI32 the second half holds, but
  // with the two exchanged neither does. Floating values agree only when their data types are
  // equal, and a null on either side gives false.
  return (a && has_dtype(b, a->dtype)) || (is_address(a) && is_integer(b));
}

// Signedness counts only at 64 bits, where a pointer goes with either.
bool matches(operand_type_code type, const VALUE* value) {
  // A missing value becomes DTYPE_NONE, so the cases below can compare data types without testing
  // for null.
  const DTYPE dtype = value ? value->dtype : DTYPE_NONE;
  switch (type) {
    case TC_P64: return is_address(value);
    case TC_I8:
    case TC_SI8:
    case TC_I16:
    case TC_SI16:
    case TC_I32:
    // Only the width is compared, so TC_I32 takes an SI32 value and TC_SI32 an I32 one.
    case TC_SI32: return DTYPE_Is_Integer(dtype) && DTYPE_Width(dtype) == TC_Width(type);
    case TC_I64:
    // Here the sign does count: TC_I64 takes I64 or P64 but not SI64. TC_P64 above is wider and
    // takes any integer or pointer of 64 bits.
    case TC_SI64: return one_of(dtype, DTYPE_P64, TC_Dtype(type));
    case TC_F32:
    case TC_F64:
    case TC_F128: return dtype == TC_Dtype(type);
    // A type outside the list is an internal error without a check number, which is why callers
    // test the type, where it could be something else, before they come here.
    default: internal_error("Illegal ASSIGN op field");
  }
}

bool is_ordered_relation(comparison_code code) { return one_of(code, CMP_GT, CMP_GE, CMP_LT, CMP_LE); }
bool is_relation(comparison_code code) {
  return is_ordered_relation(code) || one_of(code, CMP_GTNAN, CMP_GENAN, CMP_LTNAN, CMP_LENAN);
}

// The numbers of the checks of a load, a store or an address of a named variable, in the order they run; 0 where
// the group has no such check.
struct AccessChecks {
  // The rows of access_checks fill these by position, so a new field or a change of order means
  // changing every row.
  int dismissable, scale, legal, temp, base, dimensions, match, width;
};

// Stores leave temp and width at 0, since they have no loaded result to test. OP_ALOAD, for
// example, has 0 for base and dimensions: typed_access skips both and goes from check 255 straight
// to 256. A group that level1 or level2 sends to typed_access needs a row here, or it ends in the
// internal error.
AccessChecks access_checks(operation_group group) {
  switch (group) {
    case OP_SLOAD: return {193, 0, 194, 195, 0, 196, 197, 199};
    case OP_STLOAD: return {210, 0, 211, 212, 213, 214, 215, 217};
    case OP_SSTORE: return {0, 0, 226, 0, 0, 227, 228, 0};
    case OP_STSTORE: return {0, 0, 238, 0, 239, 240, 241, 0};
    case OP_ALOAD: return {252, 253, 254, 255, 0, 0, 256, 258};
    case OP_ATLOAD: return {270, 271, 272, 273, 274, 0, 275, 277};
    case OP_ASTORE: return {0, 287, 288, 0, 0, 0, 289, 0};
    case OP_ATSTORE: return {0, 300, 301, 0, 302, 0, 303, 0};
    case OP_ALD:
    case OP_ALD2: return {0, 716, 717, 718, 0, 0, 719, 0};
    case OP_AST:
    case OP_AST2: return {0, 730, 731, 0, 0, 0, 732, 0};
    case OP_LD: return {0, 0, 755, 756, 0, 0, 757, 0};
    case OP_ST: return {0, 0, 767, 0, 0, 0, 768, 0};
    default: internal_error("not a typed memory access");
  }
}

bool is_si32(const VALUE* value) { return has_dtype(value, DTYPE_SI32); }
bool is_f32(const VALUE* value) { return has_dtype(value, DTYPE_F32); }
bool is_f64(const VALUE* value) { return has_dtype(value, DTYPE_F64); }

// A conditional move takes two operand types, each with a check of the first operand's data type.
struct ConditionalMoveChecks {
  // types, first_fits and first are parallel: entry i of each belongs to the same operand type.
  // `other` is reported when the operation's type is neither of the two.
  int comparison;
  operand_type_code types[2];
  bool (*first_fits[2])(const VALUE*);
  int first[2], other, temp, temp_first, plain_word5;
};

// The checks of one statement. Each has its number, which a failure reports.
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
  // Returns only if the condition holds. The condition is evaluated before the call, so a test
  // that reads through a pointer must follow the check that the pointer is set, or be joined to it
  // with &&.
  void check(bool condition, int number) const {
    if (!condition) reject(number);
  }
  [[noreturn]] void reject(int number) const;

  // What a load loads or a store stores.
  const VALUE* moved() const { return OPER_Is_Store(op) ? a : dest; }

  void typed_access() const;
  void named_address(int scale, int temp, int base, int address) const;
  void entry() const;
  void conversion_operands(int temp, int plain, int result, int operand) const;
  void nary_arithmetic(bool allowed, int legal, int temp, int operands, int result) const;
  void equality() const;
  void integer_arithmetic(int temp, int first, int second, int result, int first_kind, int second_kind) const;
  // The level decides what an operand may be: plain or a temp.
  void float_arithmetic(bool (*operand_fits)(const VALUE*), const int (&number)[8]) const;
  void machine_access() const;
  void machine_to_float() const;
  void machine_compare() const;
  void machine_float_compare() const;
  void machine_shift() const;
  void machine_bitwise(bool allowed, const int (&number)[7]) const;
  void conditional_move(bool allowed, const ConditionalMoveChecks& number) const;

  const STAT* stat;
  // Members are initialised in the order of their declaration, and the type and the three values
  // are read through op, so op has to stay ahead of them.
  const OPER* op;
  operand_type_code type;
  const VALUE *dest, *a, *b;
};

void Verifier::reject(int number) const {
  constexpr const char* VERIFIER_PATH = "il/verify";
  fprintf(stderr, "%s: Illegal IL detected: %s, line %d\n", GLOB_drv_name, VERIFIER_PATH, number);
  {
    // The dump writes to info_output_file, so that is pointed at stderr for its duration. The
    // inner block ends before the observer and the jump, so the former file is back by then,
    // however the jump leaves this function.
    scoped_value to_stderr(info_output_file, stderr);
    dump_stat(stat);
    dump_newline();
  }
  // The observer is optional. It gets the number of the check that failed, the same one that was
  // printed.
  if (internal_error_observer) internal_error_observer(__FILE__, number);
  jump_to_recovery_point(RECOVERY_INTERNAL_ERROR);
}

// Loads and stores of the typed groups, which name their variable.
void Verifier::typed_access() const {
  const AccessChecks number = access_checks(op->group());
  // The scale is read only when the operation carries that modifier; without it the check passes.
  const bool subscripted = op->has(MOD_scale);
  if (number.dismissable) check(!op->dismissable(), number.dismissable);
  if (number.scale) check(!subscripted || op->scale() <= largest_scale, number.scale);
  // Has to precede the call of matches below, so that an illegal type is reported under the
  // group's own number.
  check(is_legal(type), number.legal);
  if (number.temp) check(is_temp(dest), number.temp);
  if (number.base) check(is_address(op->base()), number.base);
  if (number.dimensions) check(op->var() && op->var()->dinfo_count <= 1, number.dimensions);
  check(matches(type, moved()), number.match);
  // The variable must be as wide as the temp that receives it: a 32-bit variable loaded into a
  // 64-bit temp is rejected. Only the loads of level 1 have a number for this.
  if (number.width) check(op->var() && DTYPE_Width(op->var()->dtype) == width(dest), number.width);
}

void Verifier::named_address(int scale, int temp, int base, int address) const {
  // As in the table of accesses, 0 stands for a check that is not made: OP_SADDR passes neither
  // scale nor base, OP_STADDR a base, and OP_AADDR and OP_ATADDR a scale. The result must be 64
  // bits wide in every case.
  if (scale) check(op->scale() <= largest_scale, scale);
  check(is_temp(dest), temp);
  if (base) check(is_address(op->base()), base);
  check(is_address(dest), address);
}

void Verifier::entry() const {
  check(op->args() == ARGS_REGS, 350);
  for (operand_type_code result : op->result_types()) check(is_legal(result), 355);
  // Types, values and variables of the arguments are parallel lists under one index. The type and
  // the value are checked before they are matched with each other.
  for (int i = 0; i < op->arguments().size(); ++i) {
    check(is_legal(op->argument_types()[i]), 359);
    check(op->arguments()[i], 360);
    check(op->argument_vars()[i], 361);
    check(matches(op->argument_types()[i], op->arguments()[i]), 363);
  }
  check(op->routine(), 366);
}

// A check number of 0 is a check that the group does not make.
void Verifier::conversion_operands(int temp, int plain, int result, int operand) const {
  check(is_temp(dest), temp);
  if (plain) check(is_plain(a), plain);
  // The result is held against the result type and the operand against the operation's own type.
  // For an OP_FIX from TC_F64 to TC_SI32, dest must be an integer of 32 bits and the operand an
  // F64.
  check(matches(op->result_type(), dest), result);
  check(matches(type, a), operand);
}

void Verifier::nary_arithmetic(bool allowed, int legal, int temp, int operands, int result) const {
  // The caller has already worked out whether the group takes this type; the answer comes in with
  // the number to report if it does not.
  check(allowed, legal);
  check(is_temp(dest), temp);
  // Goes through the whole operand list, not just a and b, as these groups may have more than two
  // operands.
  for (const VALUE* operand : op->operands()) check(matches(type, operand), operands);
  check(matches(type, dest), result);
}

void Verifier::equality() const {
  check(has_dtype(dest, DTYPE_SI32), 566);
  // Also turns away a missing first operand, whose width counts as 0, so that reading its data
  // type below is sound.
  check(width(a) >= 32, 567);
  check(agrees(a, b), 568);
  check(one_of(op->comparison(), CMP_EQ, CMP_NE), 573);
  if (DTYPE_Is_Pointer(a->dtype))
    check(one_of(type, TC_P64, TC_SI64), 580);
  else
    check(type == VALUE_Type_Code(a), 583);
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
    case OP_ATSTORE: typed_access(); break;
    case OP_SADDR: named_address(0, 310, 0, 311); break;
    case OP_STADDR: named_address(0, 319, 320, 321); break;
    case OP_AADDR: named_address(329, 330, 0, 331); break;
    case OP_ATADDR: named_address(340, 341, 0, 342); break;
    case OP_DOT_FIELD: check(false, 149); break;  // the producer's own lowering has replaced it by now
    case OP_ENTRY: entry(); break;
    case OP_IF_REL:
    case OP_REL:
    case OP_SLCT_REL:
      // The first operand may be the wider of the two, not the second. Equality is refused here,
      // as it has a group of its own with its own checks.
      check(agrees(a, b), 594);
      check(is_ordered_relation(op->comparison()), 601);
      break;
    case OP_ASSIGN:
      // Keeps the type within what matches can handle before it is called. The test against
      // TC_F128 relies on the order of the enumerators.
      check(op->second_type() != TC_I128 && op->second_type() <= TC_F128, 385);
      check(is_temp(dest), 388);
      check(matches(op->second_type(), dest), 389);
      // The source is compared by width alone, so an assignment may carry bits between kinds: an
      // SI32 source and an F32 result are both 32 bits wide and pass.
      check(width(a) == width(dest), 391);
      break;
    case OP_CONV:
      // Result and operand must be of the same kind, integer or floating. Crossing between the
      // kinds is for OP_FIX and OP_ILFLOAT, which demand the opposite pairing.
      if (op->result_type() == TC_P64) {
        check(TC_Is_Integer(type), 402);
      } else if (TC_Is_Integer(op->result_type())) {
        check(TC_Is_Integer(type), 405);
      } else {
        check(TC_Is_Float(op->result_type()), 411);
        check(TC_Is_Float(type), 408);
      }
      conversion_operands(414, 0, 415, 416);
      break;
    case OP_FIX:
      check(TC_Is_Integer(op->result_type()), 426);
      check(TC_Is_Float(type), 427);
      conversion_operands(429, 431, 433, 434);
      break;
    case OP_ILFLOAT:
      check(TC_Is_Float(op->result_type()), 444);
      check(TC_Is_Integer(type), 445);
      conversion_operands(447, 449, 451, 452);
      break;
    case OP_NEG:
      check(TC_Is_Word_Integer(type) || TC_Is_Float(type), 461);
      check(is_temp(dest), 463);
      check(is_plain(a), 465);
      check(matches(type, dest), 467);
      // The operand comes first in the call, so a 64-bit integer may be negated into a narrower
      // result, but a 32-bit one not into a 64-bit result. OP_DIV treats both its operands in the
      // same way.
      check(agrees(a, dest), 468);
      break;
    case OP_GADD: nary_arithmetic(TC_Is_Word_Integer(type) || TC_Is_Float(type), 484, 487, 490, 492); break;
    case OP_GIMUL: nary_arithmetic(TC_Is_Word_Integer(type), 506, 509, 512, 514); break;
    case OP_GFMUL: nary_arithmetic(TC_Is_Float(type), 548, 551, 554, 556); break;
    case OP_DIV:
      check(TC_Is_Word_Integer(type), 525);
      check(is_temp(dest), 528);
      check(matches(type, a), 529);
      check(agrees(a, dest), 530);
      check(agrees(b, dest), 531);
      break;
    case OP_EQT: equality(); break;
    case OP_SHIFT: check(one_of(op->shift(), SHIFT_LSL, SHIFT_LSR, SHIFT_ASHR), 611); break;
    case OP_GANDOR:
      // The size is tested before the element is read. Together the two checks ask for at least
      // two entries, the first two of them not inverted; with a single entry the second check
      // fails.
      check(op->inverted().size() >= 1 && !op->inverted()[0], 617);
      check(op->inverted().size() >= 2 && !op->inverted()[1], 618);
      break;
    default: break;
  }
  // Reached by every group, including those without a case above, as each case breaks out of the
  // switch. Coming last, it lets a more specific failure be reported first.
  check(op->has(OPER_PROP_IL1), 173);
}

// Before the loops are vectorised, entries, returns and scalar memory accesses are IL-2, with the arithmetic shifts
// that scale their subscripts, and common subexpression elimination may have made a reciprocal of IL-2; calls are
// halfway, their arguments in temps and their linkage still to come, which no level describes. The rest is IL-1.
void Verifier::vectorizer_input() const {
  // These get no check whatever. The shift has to be let through here because level1 does not
  // accept SHIFT_ASHL.
  if (op->is(OP_TCALL, OP_TCALL_V) || (op->is(OP_SHIFT) && op->shift() == SHIFT_ASHL)) return;
  const bool expanded_early = OPER_Is_Entry(op) || OPER_Is_Return(op) || op->is(OP_RECIP) ||
                              (op->has(OPER_PROP_VARIABLE) && !OPER_Is_Vector(op));
  // An operation that also belongs to IL-1 is still held to the stricter description of level1.
  // One that is neither IL-1 nor in the list above goes to level1 too, and fails its final check
  // if nothing sooner.
  if (expanded_early && !op->has(OPER_PROP_IL1))
    level2();
  else
    level1();
}

void Verifier::access_fits_variable(int level) const {
  const VAR* var = op->var();
  check(var, 1936);
  const int var_width = DTYPE_Width(var->dtype);
  // At level 3 an integer access of 8, 16 or 32 bits may name a variable of any width. A TC_I16
  // access to a 32-bit variable thus fails check 1889 at level 2 and passes at level 3; the 64-bit
  // and floating types are treated alike at all levels.
  const bool narrow_is_free = level == 3;
  switch (type) {
    case TC_P64: check(one_of(var->dtype, DTYPE_P64, DTYPE_SI64), 1868); break;
    case TC_I8:
    case TC_SI8: check(narrow_is_free || var_width == 8, 1895); break;
    case TC_I16:
    case TC_SI16: check(narrow_is_free || var_width == 16, 1889); break;
    case TC_I32:
    case TC_SI32: check(narrow_is_free || var_width == 32, 1883); break;
    // Wider in what it takes than TC_SI64: a variable of 8 or 128 bits will do, and one in the
    // parg block may have any width. Any other variable of 32 bits is rejected.
    case TC_I64: check(one_of(var_width, 8, 64, 128) || var->parg_block_var, 1878); break;
    case TC_SI64: check(var_width == 64, 1871); break;
    case TC_F32: check(var_width == 32, 1906); break;
    case TC_F64: check(var_width == 64, 1903); break;
    case TC_F128: check(var_width == 128, 1900); break;
    default: check(false, 1909);
  }
  // The parts of the address are examined only below level 3, and only where the operation has the
  // slot. An offset must be present before its kind and width are read.
  if (level < 3) {
    if (op->has(SLOT_base)) check(width(op->base()) == 64, 1914);
    if (op->has(SLOT_array_displacement)) check(width(op->displacement()) == 64, 1920);
    if (op->has(SLOT_offset)) {
      check(op->offset() && op->offset()->VALUE_type <= VALUE_LTCONST, 1926);
      check(is_address(op->offset()), 1931);
    }
  }
  check(VAR_Is_Scalar(var), 1936);
}

void Verifier::integer_arithmetic(int temp, int first, int second, int result, int first_kind,
                                  int second_kind) const {
  // The result must fit the operation's type, but the operands need only be integers or pointers,
  // whatever their width. float_arithmetic is stricter and wants both operands to have exactly the
  // result's data type.
  check(is_temp(dest), temp);
  check(is_plain(a), first);
  check(is_plain(b), second);
  check(matches(type, dest), result);
  check(is_integer(a), first_kind);
  check(is_integer(b), second_kind);
}

void Verifier::float_arithmetic(bool (*operand_fits)(const VALUE*), const int (&number)[8]) const {
  check(is_temp(dest), number[0]);
  check(operand_fits(a), number[1]);
  check(operand_fits(b), number[2]);
  check(matches(type, dest), number[3]);
  // Fails for a null operand, so it must stay ahead of the comparisons of data types below.
  check(is_float(a), number[4]);
  check(is_float(b), number[5]);
  check(a->dtype == dest->dtype, number[6]);
  check(b->dtype == dest->dtype, number[7]);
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
      check(is_temp(dest), 742);
      check(is_address(dest), 743);
      // A constant base is legal here but not at level 3, where the base must be a temp or an
      // ltconst of type P64.
      check(op->base() && (VALUE_Is_Const(op->base()) || VALUE_Is_Ltconst(op->base())), 745);
      break;
    case OP_CONV:
      if (TC_Is_Float(op->result_type()))
        check(TC_Is_Float(type), 782);
      else
        check(!TC_Is_Float(type), 789);
      break;
    case OP_FIX:
      check(one_of(op->result_type(), TC_SI32, TC_SI64), 799);
      check(one_of(type, TC_F32, TC_F64), 805);
      break;
    case OP_ILFLOAT:
      // A 64-bit integer may become an F64 but not an F32: TC_SI64 to TC_F32 fails check 815.
      // Level 3 repeats the rule and refuses results of any other type.
      if (op->result_type() == TC_F32) check(type == TC_SI32, 815);
      if (op->result_type() == TC_F64) check(one_of(type, TC_P64, TC_SI32, TC_SI64), 824);
      break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
      // At this level one group serves both kinds of arithmetic. Level 3 has OP_FADD, OP_FMUL and
      // OP_FDIV for floating values, and takes these groups as integer.
      if (TC_Is_Float(type)) {
        float_arithmetic(is_plain, {944, 946, 948, 950, 952, 953, 954, 955});
      } else {
        check(is_temp(dest), 912);
        // An ltconst may still be an operand at this level; integer_arithmetic, used for level 3,
        // no longer takes one.
        check(a && a->VALUE_type <= VALUE_LTCONST, 915);
        check(b && b->VALUE_type <= VALUE_LTCONST, 918);
        check(matches(type, dest), 920);
        check(is_integer(a), 926);
        check(is_integer(b), 933);
      }
      break;
    case OP_RECIP:
      check(TC_Is_Float(type), 894);
      check(is_temp(dest), 897);
      check(is_plain(a), 899);
      check(matches(type, dest), 901);
      // The result is floating by now, so agreeing amounts to having the same data type.
      check(agrees(a, dest), 902);
      break;
    default: break;
  }
  check(op->has(OPER_PROP_IL2), 691);
}

// A floating value may be stored into an argument slot in parts.
void Verifier::machine_access() const {
  // Has to come first, as it makes sure that the variable exists before its parg_block_var is read
  // below.
  access_fits_variable(3);
  const bool load = OPER_Is_Load(op);
  // Loads are always held to the exact floating type, stores only when they go elsewhere than the
  // parg block. An SI64 value stored there as TC_F64 therefore passes. Integer types have no check
  // of the value in either case.
  if (load || !op->var()->parg_block_var) {
    const VALUE* value = moved();
    switch (type) {
      case TC_F32: check(has_dtype(value, DTYPE_F32), load ? 1145 : 1192); break;
      case TC_F64: check(has_dtype(value, DTYPE_F64), load ? 1148 : 1195); break;
      case TC_F128: check(has_dtype(value, DTYPE_F128), load ? 1151 : 1198); break;
      default: break;
    }
  }
  if (load) check(is_temp(dest), 1155);
}

void Verifier::machine_to_float() const {
  check(is_temp(dest), 1397);
  check(is_plain(a), 1399);
  if (op->result_type() == TC_F32) {
    check(type == TC_SI32, 1424);
    // Narrow unsigned values are accepted because a signed 32-bit integer holds them all: 65535
    // fits, while the largest I32, 4294967295, does not. An I32 operand fails check 1418.
    if (DTYPE_Is_Signed(a->dtype))
      check(one_of(a->dtype, DTYPE_SI8, DTYPE_SI16, DTYPE_SI32), 1411);
    else if (DTYPE_Is_Unsigned(a->dtype))
      check(one_of(a->dtype, DTYPE_I8, DTYPE_I16), 1418);
    else
      check(false, 1421);
  } else if (op->result_type() == TC_F64) {
    check(one_of(type, TC_P64, TC_SI32, TC_SI64), 1434);
    // The operation's type alone does not settle this, so an unsigned 64-bit operand is turned
    // away by its own data type.
    check(a->dtype != DTYPE_I64, 1432);
  } else {
    check(false, 1437);
  }
  check(matches(op->result_type(), dest), 1440);
}

// Unsigned 32-bit values are compared as 64 bits, into a result of their own width.
void Verifier::machine_compare() const {
  check(is_temp(dest), 1556);
  check(is_plain(a), 1558);
  check(is_plain(b), 1560);
  // For the 64-bit types the result is SI64 or P64; with TC_I64 it may also be SI32, the case of
  // an unsigned 32-bit comparison. TC_SI64 with an SI32 result fails check 1571.
  if (one_of(type, TC_P64, TC_I64, TC_SI64))
    check(matches(TC_SI64, dest) || (type == TC_I64 && dest->dtype == DTYPE_SI32), 1571);
  else if (one_of(type, TC_I32, TC_SI32))
    check(dest->dtype == DTYPE_SI32, 1565);
  else
    check(false, 1574);
  check(is_integer(a), 1581);
  check(is_integer(b), 1588);
}

void Verifier::machine_float_compare() const {
  check(is_temp(dest), 1599);
  check(is_temp(a), 1600);
  check(is_temp(b), 1601);
  switch (type) {
    case TC_F32:
      // The outcome of a floating comparison is itself held in a floating temp, as wide as the
      // operands except for F128, whose outcome is an F64.
      check(dest->dtype == DTYPE_F32, 1605);
      check(a->dtype == DTYPE_F32, 1606);
      break;
    case TC_F64:
      check(dest->dtype == DTYPE_F64, 1609);
      check(a->dtype == DTYPE_F64, 1610);
      break;
    case TC_F128:
      check(dest->dtype == DTYPE_F64, 1613);
      check(a->dtype == DTYPE_F128, 1614);
      break;
    default: check(false, 1617);
  }
  check(b->dtype == a->dtype, 1620);
}

void Verifier::machine_shift() const {
  check(is_temp(dest), 1631);
  check(is_plain(a), 1633);
  check(is_plain(b), 1635);
  // Logical shifts work on 64 bits and may take a floating value's bits as input. Arithmetic ones,
  // which unlike at level 1 include SHIFT_ASHL, need an integer result.
  if (one_of(op->shift(), SHIFT_LSL, SHIFT_LSR)) {
    check(one_of(op->second_type(), TC_P64, TC_I64), 1640);
    check(is_real(a), 1646);
  } else {
    check(one_of(op->shift(), SHIFT_ASHL, SHIFT_ASHR), 1690);
    check(is_integer(dest), 1655);
  }
  // The count must be a true integer: a pointer, which is_integer would let through, is refused.
  check(DTYPE_Is_Integer(b->dtype), 1696);
}

// The machine negates no operand, and has no scalar equivalence.
void Verifier::machine_bitwise(bool allowed, const int (&number)[7]) const {
  check(allowed, number[0]);
  check(is_temp(dest), number[1]);
  check(is_plain(a), number[2]);
  check(is_plain(b), number[3]);
  // Floating values are allowed throughout, so bits may be masked or toggled without leaving a
  // floating temp.
  check(is_real(dest), number[4]);
  check(is_real(a), number[5]);
  check(is_real(b), number[6]);
}

// The first operand's data type for each T that the group takes.
void Verifier::conditional_move(bool allowed, const ConditionalMoveChecks& number) const {
  check(allowed, number.comparison);
  // For OP_CMOV with TC_SI64 the second entry applies: is_address must hold for the first operand,
  // or check 1805 fails. With TC_SI32 the operand must be exactly SI32, and with any other type
  // check 1807 fails.
  if (type == number.types[0])
    check(number.first_fits[0](a), number.first[0]);
  else if (type == number.types[1])
    check(number.first_fits[1](a), number.first[1]);
  else
    check(false, number.other);
  check(is_temp(dest), number.temp);
  check(is_temp(a), number.temp_first);
  check(is_plain(op->if_true()), number.plain_word5);
}

void Verifier::level3() const {
  switch (op->group()) {
    case OP_LD2:
    case OP_ST2: machine_access(); break;
    case OP_LEA:
      check(is_temp(dest), 1065);
      check(op->base() && (is_temp(op->base()) || VALUE_Is_Ltconst(op->base())), 1071);
      check(width(dest) == 64, 1074);
      check(has_dtype(op->base(), DTYPE_P64), 1076);
      break;
    case OP_LI:
      // The destination is examined only when the operation is not marked upper.
      check(op->upper() || is_real(dest), 1088);
      check(is_plain(a), 1098);
      check(is_address(a), 1103);
      check(VALUE_Is_Const(b), 1106);
      check(b->dtype == DTYPE_SI32, 1109);
      break;
    case OP_IF_EQT:
      check(one_of(op->comparison(), CMP_EQ, CMP_NE, CMP_EQNAN, CMP_NENAN, CMP_CNAN, CMP_CNUM), 1219);
      check(a && a->VALUE_type <= VALUE_LTCONST, 1248);
      check(is_plain(b), 1254);
      break;
    case OP_IF_REL:
      // Also takes the four NaN forms of the relations, which level1 refuses.
      check(is_relation(op->comparison()), 1272);
      check(is_plain(b), 1300);
      break;
    case OP_IF_CMPZ:
      switch (type) {
        // Asks for the exact data type where matches would forgive the sign: an I32 value under
        // TC_SI32 is rejected.
        case TC_SI32: check(has_dtype(a, DTYPE_SI32), 1311); break;
        case TC_SI64: check(has_dtype(a, DTYPE_SI64), 1314); break;
        case TC_F32: check(has_dtype(a, DTYPE_F32), 1317); break;
        case TC_F64: check(has_dtype(a, DTYPE_F64), 1320); break;
        default: check(false, 1323);
      }
      check(is_temp(a), 1326);
      break;
    case OP_ASSIGN:
      check(is_temp(dest), 1335);
      check(matches(op->second_type(), dest), 1336);
      break;
    case OP_FCNV:
      check(is_temp(dest), 1346);
      check(is_plain(a), 1348);
      // A conversion of a floating type to itself is not legal; such a copy has to be an
      // assignment or a move of another group.
      check(op->result_type() != type, 1350);
      check(matches(op->result_type(), dest), 1352);
      check(matches(type, a), 1353);
      check(TC_Is_Float(op->result_type()), 1354);
      check(TC_Is_Float(type), 1355);
      break;
    case OP_FIX:
      check(is_temp(dest), 1365);
      check(is_plain(a), 1367);
      // An F32 can be fixed to 32 bits only. To reach SI64 the operand must already be an F64, or
      // check 1380 fails.
      if (op->result_type() == TC_SI32)
        check(one_of(type, TC_F32, TC_F64), 1374);
      else if (op->result_type() == TC_SI64)
        check(type == TC_F64, 1380);
      else
        check(false, 1383);
      check(matches(op->result_type(), dest), 1386);
      check(matches(type, a), 1387);
      break;
    case OP_ILFLOAT: machine_to_float(); break;
    case OP_COMB:
      check(is_temp(dest), 1449);
      check(is_plain(a), 1451);
      check(is_plain(b), 1453);
      // Both halves are temps or both are constants, never one of each. Two I64 halves of 64 bits
      // make up the 128 of the result.
      check(a->VALUE_type == b->VALUE_type, 1455);
      check(dest->dtype == DTYPE_F128, 1457);
      check(a->dtype == DTYPE_I64, 1458);
      check(b->dtype == DTYPE_I64, 1459);
      break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV: integer_arithmetic(1507, 1509, 1511, 1513, 1519, 1526); break;
    case OP_FADD:
    case OP_FMUL:
    case OP_FDIV:
      float_arithmetic(is_temp, {1537, 1538, 1539, 1541, 1543, 1544, 1545, 1546});
      break;
    case OP_CMP: machine_compare(); break;
    case OP_FCMP: machine_float_compare(); break;
    case OP_LSHIFT: machine_shift(); break;
    case OP_BANDOR:
      machine_bitwise(op->negated_operands() == NEGATE_NONE, {1707, 1710, 1712, 1714, 1721, 1729, 1737});
      break;
    case OP_BEQVOP: machine_bitwise(op->equivalence() == LOGIC_NEQV, {1748, 1750, 1752, 1754, 1761, 1769, 1777}); break;
    case OP_CMOV:
      // The limits here and for OP_FCMOV rely on the order of the comparison codes: everything up
      // to and including the named one is accepted.
      conditional_move(op->comparison() <= CMP_LE,
                       {1795, {TC_SI32, TC_SI64}, {is_si32, is_address}, {1800, 1805}, 1807, 1810, 1811, 1813});
      break;
    case OP_FCMOV:
      conditional_move(op->comparison() <= CMP_CNUM,
                       {1838, {TC_F32, TC_F64}, {is_f32, is_f64}, {1843, 1846}, 1848, 1851, 1852, 1854});
      break;
    default: break;
  }
  // As in the other levels, the last word on any group, including those without a case.
  check(op->has(OPER_PROP_IL3), 1048);
}

// A check reads the operation and its operands' types.
template <class Check>
void check_each(Span<STAT* const> stats, const Check& check) {
  // Statements are checked in the order of the span, so the earliest bad one is reported. Null
  // entries are passed over, and an empty span passes.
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

// For a routine in the mixed state before vectorisation, where the level is chosen afresh for each
// statement.
void IL_Verify_Vectorizer_Input(Span<STAT* const> stats) {
  check_each(stats, [](const Verifier& verifier) { verifier.vectorizer_input(); });
}

void IL_Verify_IL3(Span<STAT* const> stats) {
  check_each(stats, [](const Verifier& verifier) { verifier.level3(); });
}

// Tests only how the access fits its variable, not the other rules of the level. The statement
// must name a variable, or check 1936 fails.
void IL_Verify_Stat(const STAT* stat, int level) { Verifier(stat).access_fits_variable(level); }
