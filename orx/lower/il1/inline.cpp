// Replaces the calls of those builtins that need no routine, and turns the legacy atomics and the C11 fences into the
// library's.

#include "il1/inline.h"

#include "const/const.h"
#include "il1/call.h"
#include "il1/mem.h"
#include "il1/parameters.h"
#include "il1/passes.h"
#include "il1/rewrite.h"
#include "il1/support_symbols.h"
#include "il1/symbol.h"
#include "intrin/intrin.h"
#include "source_info/position.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// The value of __ATOMIC_SEQ_CST in GCC and Clang, passed as the order argument.
constexpr int kSequentiallyConsistent = 5;

// The call in hand. Its operation is gone once the rewrite has finished.
struct Call : Il1Rewriter {
  explicit Call(STAT* stat) : Il1Rewriter(stat), stat(stat), op(stat->oper), builtin(INTRIN_Kind(op->routine())) {}

  // This and argument() do not check the index. IL1_Inline_Intrinsic_Call compares the counts with
  // those in the expansion's table entry before it runs the expansion.
  VALUE* result() const { return op->results()[0]; }
  VALUE* argument(int index) const { return op->arguments()[index]; }
  void yield(VALUE* value) const { finish_with(result(), value); }
  void yield_number(int64_t n) const { yield(CONST_Int(result()->dtype, n)); }

  STAT* stat;
  OPER* op;
  builtin_kind builtin;
};

call_argument argument_of(VALUE* value, DTYPE type) {
  return {value, Internal_Variable_Template(type), IL1_Dtype_Index(type)};
}

// Looks in the first entry block only, and stops the compilation if no entry operation is there.
// The entry's arguments are the routine's named parameters.
const OPER* routine_entry() {
  for (const STAT* stat : entry_bblocks.front()->stats())
    if (OPER_Is_Entry(stat->oper)) return stat->oper;
  internal_error("The routine has no entry.");
}

// ---- Values that need no computing

void remove_call(const Call& call) { IL1_Remove_Stat(call.stat); }
void first_argument(const Call& call) { call.yield(call.argument(0)); }
void all_zeros(const Call& call) { call.yield_number(0); }
void all_ones(const Call& call) { call.yield_number(-1); }
void line_number(const Call& call) { call.yield_number(POSITION_Get_Location(call.stat->position).line); }

void file_name(const Call& call) {
  const char* name = POSITION_Get_Location(call.stat->position).file_name;
  call.finish(IL1_New_Saddr(call.result(), IL1_Pack_String_Literal(name ? name : "")));
}

// The answers that stand for "not known".
void object_size(const Call& call) {
  constexpr uint64_t kLastKind = 3, kWantsMinimum = 2;
  const VALUE* kind = call.argument(1);
  require(CONST_Is_Int(kind) && kind->dtype == DTYPE_SI32 && CONST_Unsigned_Value(kind) <= kLastKind,
          "last argument of __builtin_object_size is not integer constant between 0 and 3");
  // Kinds 0 and 1 ask for an upper bound and get -1, which is the largest value in an unsigned
  // result. Kinds 2 and 3 have the bit for a lower bound and get 0.
  call.yield_number(CONST_Unsigned_Value(kind) & kWantsMinimum ? 0 : -1);
}

// Only a constant is handled here, and any other argument leaves the call in place. For 32 bits,
// 0x11223344 becomes 0x44332211.
void constant_byte_swap(const Call& call) {
  if (!CONST_Is_Int(call.argument(0))) return;
  const uint64_t x = CONST_Unsigned_Value(call.argument(0));
  call.yield_number(call.builtin == BFK_bswap32 ? __builtin_bswap32(x) : __builtin_bswap64(x));
}

void constant_leading_zeros(const Call& call) {
  const VALUE* x = call.argument(0);
  if (!CONST_Is_Int(x)) return;
  const int width = DTYPE_Width(x->dtype);
  require(width == 32 || width == 64);
  // Moving the value to the top of 64 bits drops whatever lies above its width, and lets one
  // 64-bit count serve both widths: a 32-bit 1 becomes 1 << 32, which has 31 leading zeros. Zero
  // is answered with the width, because __builtin_clzll is undefined for it.
  const uint64_t at_top = CONST_Unsigned_Value(x) << (64 - width);
  call.yield_number(at_top ? __builtin_clzll(at_top) : width);
}

// ---- Arithmetic

// The producer may have no signed integers: the choice is made on the signed value, and given the result's type.
void absolute_value(const Call& call) {
  const DTYPE type = DTYPE_Make(BTYPE_SI, DTYPE_Width(call.argument(0)->dtype));
  const operand_type_code code = IL1_Dtype_Index(type);
  VALUE* x = call.converted(type, call.argument(0));
  VALUE* negated = call.emit(OPER_New_Unary({OP_NEG, code}, IL1_New_Temp(type), x));
  const bool in_place = call.result()->dtype == type;
  // Gives x if x >= 0, else the negation: for -5 the negation 5 is chosen. When the result has
  // another type, the choice goes to a temp first and yield brings it over.
  OPER* choice = OPER_New_Select({OP_SLCT_REL, code, CMP_GE}, in_place ? call.result() : IL1_New_Temp(type), x,
                                 CONST_Make(type, 0), x, negated);
  in_place ? call.finish(choice) : call.yield(call.emit(choice));
}

// Selects a if "a keeps_first b" holds, else b: with CMP_GE, 3 and 7 give 7, the maximum. Both
// arguments are first converted to the result's type, so that the comparison has the signedness
// that the table entry names.
template <BTYPE signedness, comparison_code keeps_first>
void integer_extreme(const Call& call) {
  const DTYPE type = call.result()->dtype;
  const int width = DTYPE_Width(type);
  require(DTYPE_Btype(type) == signedness && (width == 32 || width == 64), "Unknown kind of integer max/min.");
  VALUE* a = call.converted(type, call.argument(0));
  VALUE* b = call.converted(type, call.argument(1));
  call.finish(OPER_New_Select({OP_SLCT_REL, IL1_Dtype_Index(type), keeps_first}, call.result(), a, b, a, b));
}

void float_magnitude(const Call& call) {
  if (DTYPE_Is_Float(call.result()->dtype))
    call.finish(OPER_New_Unary({OP_FABS, VALUE_Type_Code(call.result())}, call.result(), call.argument(0)));
}

// A result of any type but F32 and F64 leaves the call alone.
template <operation_group group>
void float_extreme(const Call& call) {
  if (call.result()->dtype == DTYPE_F32 || call.result()->dtype == DTYPE_F64)
    call.finish(
        OPER_New_Binary({group, VALUE_Type_Code(call.result())}, call.result(), call.argument(0), call.argument(1)));
}

// These expansions replace the call themselves, or leave it, so nothing may be finished here.
template <void (*expand)(STAT*)>
void sequence(const Call& call) {
  expand(call.stat);
}

template <OPER* (*expand)(VALUE*, VALUE*, STAT*)>
void rounding(const Call& call) {
  call.finish(expand(call.result(), call.argument(0), call.stat));
}

// The routine gives both values in registers.
void sine_and_cosine(const Call& call) {
  OPER* both = INTRIN_Gen_Sincos_Call(call.builtin, call.op);
  VAR* type = both->argument_vars()[0];
  both->set_saves(HYBRID_SAVES);
  both->arguments()[0] = call.argument(0);
  // The copied results are replaced by fresh temps, which the two stores below then write through
  // the caller's pointers.
  for (VALUE*& result : both->results()) result = IL1_New_Temp(type->dtype);
  call.emit(both);
  call.emit(IL1_New_Ststore(both->results()[0], call.argument(1), type));
  // The second store takes the place of the original call. It has to come last, because the
  // arguments are read from the call's operation, which finish does away with.
  call.finish(IL1_New_Ststore(both->results()[1], call.argument(2), type));
}

// ---- The frame

void return_first_argument(const Call& call) { call.finish(OPER_New_Return(OP_RET, {call.argument(0)})); }

// The result is the address of the first parameter alone, but each parameter is marked, since the
// others may be reached from that address too. Without parameters the result is 0.
void argument_block(const Call& call) {
  const Span<VAR*> parameters = routine_entry()->argument_vars();
  if (parameters.empty()) return all_zeros(call);
  for (VAR* parameter : parameters) parameter->address_taken = true;
  call.finish(IL1_New_Saddr(call.result(), parameters[0]));
}

// Argument 1 is the size to allocate. The address obtained is stored through argument 0, with that
// argument's own variable describing the access.
void allocate_variable_array(const Call& call) {
  VALUE* storage = IL1_New_Temp(DTYPE_P64);
  call.emit(IL1_Gen_Alloca_Call(storage, call.argument(1)));
  call.finish(IL1_New_Ststore(storage, call.argument(0), call.op->argument_vars()[0]));
}

VALUE* named_argument_count() { return CONST_Int(DTYPE_I64, routine_entry()->arguments().size()); }

// Arguments given minus named ones; the {0, 1} marks the second operand as subtracted. With 5
// given and 2 named the result is 3. The caller must have checked that il1_argument_count_var is
// not null.
VALUE* unnamed_argument_count(const Call& call) {
  VALUE* given = call.emit(IL1_New_Sload(IL1_New_Temp(DTYPE_I64), il1_argument_count_var));
  return call.emit(OPER_New_Nary({OP_GADD, TC_I64}, IL1_New_Temp(DTYPE_I64), {given, named_argument_count()}, {0, 1}));
}

void argument_pack_length(const Call& call) {
  if (il1_argument_count_var) call.yield(unnamed_argument_count(call));
}

// The call stays a call of the same routine but gets new arguments: the number of named arguments,
// its old last argument, and the size of the unnamed ones in bytes. It works on a copy, because
// finishing deletes the old operation.
void argument_pack(const Call& call) {
  if (!il1_argument_count_var) return;
  VALUE* count = unnamed_argument_count(call);
  VALUE* bytes = call.emit(IL1_New_Gimul(IL1_New_Temp(DTYPE_I64), count, CONST_Int(DTYPE_I64, ARGUMENT_SLOT_BYTES)));
  OPER* copier = OPER_Copy(call.op);
  OPER_Set_Arguments(copier, {argument_of(named_argument_count(), DTYPE_I64),
                              argument_of(call.op->arguments().back(), DTYPE_I64), argument_of(bytes, DTYPE_I64)});
  call.finish(copier);
}

// ---- Legacy atomics

template <builtin_kind modern>
void with_memory_order(const Call& call) {
  OPER* op = OPER_Copy(call.op);
  op->routine() = INTRIN_Routine(modern);
  // The fence takes nothing but the order, so old results and arguments are dropped before room
  // for one argument is made. The other builtins keep theirs and get the order at the end: (p, v)
  // becomes (p, v, 5).
  if (modern == BFK_atomic_thread_fence) {
    OPER_Resize(op, SLOT_results, 0);
    OPER_Resize(op, SLOT_arguments, 0);
  }
  OPER_Resize(op, SLOT_arguments, op->arguments().size() + 1);
  op->arguments().back() = CONST_Int(DTYPE_SI32, kSequentiallyConsistent);
  // The types and variables run parallel to the arguments, so the new last entry must be filled in
  // all three.
  op->argument_types().back() = TC_SI32;
  op->argument_vars().back() = Internal_Variable_Template(DTYPE_SI32);
  call.finish(op);
}

// The C11 fences, which the library has under the names of those that take the same order.
template <builtin_kind library>
void same_order(const Call& call) {
  OPER* op = OPER_Copy(call.op);
  op->routine() = INTRIN_Routine(library);
  call.finish(op);
}

// A null expand means that the builtin has no expansion, and its call stays.
struct Expansion {
  void (*expand)(const Call&) = nullptr;
  int results = 0, arguments = 0;  // those that it reads
};

Expansion expansion_of(builtin_kind builtin) {
  // clang-format off
  switch (builtin) {
// The expansion comes last in an entry because it may be a template with several arguments. The
// preprocessor splits at the commas between angle brackets, and __VA_ARGS__ puts the pieces
// together again.
#define INLINE(name, results, arguments, ...) case BFK_##name: return {__VA_ARGS__, results, arguments};
#include "il1/inline.def"
    default: return {};
  }
  // clang-format on
}

}  // namespace

// A program may declare a library function in its own way. Such a call stays.
void IL1_Inline_Intrinsic_Call(STAT* stat) {
  const Call call(stat);
  const auto [expand, results, arguments] = expansion_of(call.builtin);
  // The counts are lower bounds: a call with more results or arguments than the expansion reads is
  // still expanded.
  if (expand && call.op->results().size() >= results && call.op->arguments().size() >= arguments) expand(call);
}

void IL1_Inline_Intrinsics() {
  // The calls are collected first, since expanding them adds and removes statements in the blocks
  // being walked.
  std::vector<STAT*> calls;
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_CALL, OP_CALL_V)) calls.push_back(stat);
  IL1_Inline_Intrinsics(calls);
}

// An expansion replaces its call, or removes it, and puts what it adds before it: the later calls stay as they were.
void IL1_Inline_Intrinsics(const std::vector<STAT*>& calls) {
  // Templates made for an earlier routine bear its name, so they are dropped before the first
  // expansion can ask for one.
  IL1_Forget_Conflict_Templates();
  for (STAT* call : calls) IL1_Inline_Intrinsic_Call(call);
  // The expansions of argument packs read this variable, so it is cleared only after the last
  // call. While it is null they leave their calls alone.
  il1_argument_count_var = nullptr;
}
