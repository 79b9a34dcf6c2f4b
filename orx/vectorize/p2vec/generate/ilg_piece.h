// A vector piece while it is generated, and the templates that turn its statements into vector code.
//
//   set-up    once: the first length, accumulators, the indexes' vectors
//   head      of each strip
//   body      the statements in list order, each under the mask of its block
//   control   the next strip's indexes and length
//   after     once: what the accumulators hold
#pragma once

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "il/dominators.h"
#include "intrin/builtin.h"
#include "p2vec/generate/ilg_emit.h"
#include "p2vec/records/queries.h"

// The statements of a reduction or a recurrence, from the one that takes the carried value to the one that leaves it.
struct idiom_chain {
  std::vector<VSTAT*> members;
  // The members outside these two only load, copy or store the value.
  int first_step = 0;
  int last_step = 0;
  VALUE* loaded = nullptr;  // of a recurrence through memory: the value that the strip starts from

  VSTAT* head() const { return members.back(); }
  // The carried value as member `k` reads it.
  VALUE* running(int k) const { return (k == 0 ? head() : members[k - 1])->oper()->value_in(SLOT_dest); }
  DTYPE dtype() const { return members[last_step]->oper()->dest()->dtype; }
};

// What the members of a chain combine with the carried value.
struct chain_step {
  operation_word word;   // of a scalar operation: GADD, GIMUL, GFMUL, GBANDOR, GBXOROP, MAX, MIN, FMAX or FMIN
  bool negates = false;  // the carried value is subtracted
  operand_list operands;
};

// The detection of equal addresses that a list-vector sum may leave to the next one.
struct list_conflicts {
  const VSTAT* store = nullptr;
  TEMP* mask = nullptr;
  VALUE* count = nullptr;
};

// The operands of an address in the strip's first iteration that have been computed already.
using start_values = std::unordered_map<const TDEF*, TEMP*>;

struct vector_piece {
  QLOOP* loop;
  PLOOP* ploop;
  TEMP* length;  // of the strip
  // The set-up and the code after the loop work at the greatest length that any strip has.
  ILG_cursor setup, head, body, after;

  // Of the scalar block in hand.
  BBLOCK* block = nullptr;
  bool needs_empty_test = false;  // its code must not run under an empty mask
  start_values starts;
  list_conflicts conflicts;

  std::unordered_map<const VSTAT*, idiom_chain*> chain_of;
  // The searches that a combined search has generated with its own, and the blocks of their assignments.
  std::unordered_map<const VSTAT*, BBLOCK*> nested_extremes;
  std::unordered_set<const VALUE*> chain_temps;
  // Operands of statements that are generated later than their place, as they were there.
  std::map<std::pair<const VSTAT*, const VALUE*>, VALUE*> captured;
  std::vector<VTEMP_INFO*> infos_with_masks;
  std::vector<const SUM*> certain_addresses;  // that every iteration accesses
  BBLOCK* hoisted_end = nullptr;              // of the loads that have been moved out of the outer loop

  QLOOP_INFO& info() const { return *loop->info; }
  bool runs_always(const BBLOCK* other) const { return DOM_Dominates(other, info().latch_block); }
};

// ---- Operands and results (ilg_operand.cpp)

bool ILG_Is_Scalar_Operand(const VALUE* value);
bool ILG_Uses_Only_Scalars(const OPER* op);
// The scalar that stands for `value` in the strip's first iteration, where `reader` reads it.
VALUE* ILG_Scalar_Operand(const ILG_cursor& at, const VSTAT* reader, VALUE* value);
// The operation with such operands, and without its subscript lists, whose temps generated code does not keep.
OPER* ILG_Copy_Scalar_Oper(const ILG_cursor& at, const STAT* stat);
STAT* ILG_Copy_Scalar_Stat(ILG_cursor& at, const STAT* stat);
// The type of an index's steps and vectors.
DTYPE ILG_Index_Dtype(const INDEX_INFO* index);
// The value that the index starts from, through the chain of indexes of the loop that start from one another.
VALUE* ILG_Index_Init(const QLOOP* loop, const INDEX_INFO* index);
// Gives the index and its copy their initial values, or moves them on by `amount`.
void ILG_Start_Index(const ILG_cursor& at, const INDEX_INFO* index);
void ILG_Step_Index(const ILG_cursor& at, const INDEX_INFO* index, VALUE* amount);

// A vector, or a scalar if the value is the same for all elements.
VALUE* ILG_Vector_Operand(vector_piece& piece, const VSTAT* reader, VALUE* value);
template <typename Values>
std::vector<VALUE*> ILG_Vector_Operands(vector_piece& piece, const VSTAT* reader, const Values& values) {
  std::vector<VALUE*> vectors;
  for (VALUE* value : values) vectors.push_back(ILG_Vector_Operand(piece, reader, value));
  return vectors;
}
void ILG_Capture_Operands(vector_piece& piece, const VSTAT* vstat);
// Where to compute `temp`, by an operation that does or does not leave the elements outside its mask alone.
TEMP* ILG_Result_Vector(vector_piece& piece, VALUE* temp, bool keeps_other_elements);
// `temp` gets `value`, a vector or a scalar, in the elements of the mask.
void ILG_Finish_Result(vector_piece& piece, VALUE* temp, VALUE* value);
// For an operation that gives the same result in all elements. `op` is a copy, which is appended.
// `source` is the statement of the loop that it copies.
void ILG_Emit_Scalar_Stat(vector_piece& piece, OPER* op, const STAT* source);
// After a scalar statement has defined the temp of `info` as `scalar` (the temp itself, or another where the temp
// cannot stay scalar), the temp's vector holds the value.
void ILG_Refresh_Vector_Copy(vector_piece& piece, VTEMP_INFO* info, VALUE* scalar);

// The value of the last iteration that the cursor works on. Under a mask there is one only if `count` is positive.
struct last_element {
  VALUE* value;
  VALUE* count;
};
last_element ILG_Last_Element(const ILG_cursor& at, VALUE* value, TEMP* dest = nullptr);
// dest := the last element of `vector`, or under the cursor's mask its last true element; nothing when dest is the
// vector itself. Under a mask the answer is the count of true elements, and the element is there only when that is
// positive: where no element is true the index would be -1, so a store of dest must be skipped then.
VALUE* ILG_Store_Last_Element(const ILG_cursor& at, TEMP* dest, VALUE* vector);
// dest := the last element of `vector` under the cursor's mask, where there is one; else dest keeps its value. The
// answer is the count of true elements under a mask, else null.
VALUE* ILG_Last_Value(const ILG_cursor& at, TEMP* dest, VALUE* value);
// The body's cursor, under the elements that this and earlier statements of the strip have assigned.
ILG_cursor ILG_Accumulate_Mask(vector_piece& piece, VTEMP_INFO* info);

TEMP* ILG_Offset_Temp(const ILG_cursor& at, const WORK_VECTOR* work_vector);
void ILG_Store_Work_Element(const ILG_cursor& at, VALUE* value, WORK_VECTOR* work_vector);
VALUE* ILG_Work_Vector_Value(vector_piece& piece, WORK_VECTOR* work_vector);
void ILG_Store_Work_Vector(vector_piece& piece, VALUE* value, WORK_VECTOR* work_vector);

// Opens a generated loop that stands for `model`.
OPER* ILG_New_Loop_Begin(BBLOCK* header, const QLOOP* model);

// ---- Statements

// A copy whose value nothing reads, which the generated code leaves out.
bool ILG_Is_Dead_Copy(const STAT* stat);
void ILG_Vectorize_Arith_Stat(vector_piece& piece, const VSTAT* vstat);
// The templates of memory statements work at `block`, under `mask` (null for all elements) for `vl` elements, for
// `ploop`; each returns the last statement that it made.
STAT* ILG_Vectorize_Memory_Stat(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* vl, TEMP* mask,
                                PLOOP* ploop);
STAT* ILG_Vectorize_Load(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* vl, TEMP* mask, PLOOP* ploop);
void ILG_Vectorize_Call_Stat(vector_piece& piece, const VSTAT* vstat);

// A power of a constant exponent that is computed from a root of the base: a row of root_powers.def.
enum root_use : bool { ROOT_ONCE, ROOT_SQUARED };
struct root_power {
  int numerator, denominator;
  double exponent;  // of pow
  builtin_kind root;
  float exponent_f;  // of powf
  builtin_kind root_f;
  root_use squared;
  int multiplications;
};
Span<const root_power> ILG_Root_Powers();

// A routine of two operands with the variants that take the first or the second as a scalar: a row of
// scalar_variants.def.
struct scalar_variants {
  builtin_kind routine, scalar_first, scalar_second;
  int first_parts;  // the arguments that make up the first operand
};
Span<const scalar_variants> ILG_Scalar_Variants();

// A routine whose vector call may take the mask, and the routine that does: a row of masked_routines.def.
struct masked_form {
  builtin_kind routine, masked;
};
Span<const masked_form> ILG_Masked_Routines();

// How a vector call honours the mask of its statement.
enum call_form {
  CALL_PLAIN,       // there is none
  CALL_MASKED,      // the routine takes it
  CALL_FILLED,      // the other elements get an argument with a harmless result, and the results are merged
  CALL_COMPRESSED,  // the active elements are moved together, the call runs on their count, and they are moved back
};
// The operands of a vector call of `routine` on the statement's `arguments`, in the form given; scalars are broadcast
// if asked. `length` receives the length with which the call runs.
std::vector<VALUE*> ILG_Vectorize_Call_Args(vector_piece& piece, const VSTAT* vstat, builtin_kind routine,
                                            call_form form, bool broadcast, Span<VALUE* const> arguments,
                                            VALUE** length);
// A TCALL_V at the lanes of `at`, or a TCALL, of `routine` in place of the one that `model` calls, with its linkage.
// Either is appended to the body. The arguments take the memory references of the model's from `first_argument` on.
STAT* ILG_Emit_Vector_Call(vector_piece& piece, const ILG_cursor& at, const OPER* model, RDECL* routine,
                           Span<VALUE* const> results, Span<VALUE* const> arguments, int first_argument = 0);
STAT* ILG_Emit_Scalar_Call(vector_piece& piece, const OPER* model, RDECL* routine, Span<VALUE* const> results,
                           Span<VALUE* const> arguments);
// Any of the three.
void ILG_Vectorize_Stat(vector_piece& piece, const VSTAT* vstat);

// ---- Idioms

std::vector<chain_step> ILG_Collect_Steps(vector_piece& piece, const idiom_chain& chain);
// The terms that the chain of the reduction `vstat` combines with `variable`, the value that the chain starts from,
// each vectorised under `mask` for `length` elements. Out: the terms with their sign or inverse flags, their count,
// whether every term is the same in all elements, whether the variable itself ends subtracted (which inverts the
// signs collected before it), and the operation that combines them. Returns the member that ends the chain.
const VSTAT* ILG_Collect_Sum_Terms(vector_piece& piece, const VSTAT* vstat, VALUE* variable, operand_list* terms,
                                   int* count, bool* all_invariant, bool* variable_negated, operation_word* word,
                                   TEMP* mask, VALUE* length);
// The same for the factors of an integer product: a shift left by c counts as the factor 2 to the c, a negation as -1.
const VSTAT* ILG_Collect_Product_Factors(vector_piece& piece, const VSTAT* vstat, VALUE* variable, operand_list* terms,
                                         int* count, bool* all_invariant, bool* variable_negated, operation_word* word,
                                         TEMP* mask, VALUE* length);
// The same for the operands of AND, OR and XOR steps, whose flags are all clear.
const VSTAT* ILG_Collect_Bitop_Terms(vector_piece& piece, const VSTAT* vstat, VALUE* variable, operand_list* terms,
                                     int* count, bool* all_invariant, bool* variable_negated, operation_word* word,
                                     TEMP* mask, VALUE* length);
// The chain that `vstat` heads, with the body's code to go to `block` for strips of `length` elements.
const idiom_chain& ILG_Enter_Idiom(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length);
// The reductions that `vstat` heads, appended to `block` for strips of `length` elements under `mask` (null for all).
void ILG_Gen_Sum(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask);
void ILG_Gen_Product(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask);
void ILG_Gen_Bitop(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask);
void ILG_Gen_Maxmin_F(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask);
// Reports the idiom that `vstat` heads.
void ILG_Report_Idiom(const vector_piece& piece, const VSTAT* vstat, const char* name);
// The per-element extreme of a candidate and what an element holds so far: VMAX or VMIN.
TEMP* ILG_Emit_Compare_Select(const ILG_cursor& at, operation_word extreme, vector_dest dest, VALUE* candidate,
                              VALUE* so_far);
// `best` takes the candidates that beat it, which the mask it gives says.
TEMP* ILG_Emit_Masked_Merge(const ILG_cursor& at, comparison_code relation, operand_type_code type, TEMP* best,
                            VALUE* candidates);
// Returns the block where the generation goes on, after the blocks of the conflicting elements.
BBLOCK* ILG_Gen_List_Vector_Sum(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask);
void ILG_Gen_Recurrence(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length);
// The coefficients of a recurrence, as floating vectors, from the run of additions or of multiplications of its steps
// that starts at `*chain_end`, which is moved past it. `variable_negated` tells whether the additions subtract x, and
// `subtracts` whether the addend is to be subtracted.
TEMP* ILG_Recurrence_Addend(const ILG_cursor& at, const std::vector<chain_step>& steps, DTYPE kind,
                            bool* variable_negated, bool* subtracts, size_t* chain_end);
TEMP* ILG_Recurrence_Factor(const ILG_cursor& at, const std::vector<chain_step>& steps, DTYPE kind, bool negate,
                            size_t* chain_end);
// `value` of the value kind `kind` as a floating vector, negated if asked.
TEMP* ILG_Float_Coefficient(bool scalar, const ILG_cursor& at, DTYPE kind, VALUE* value, bool negate);
// Gives the chain's members their vector values, from the values that the iteration made, for those who read them.
void ILG_Rebase_Moved_Stat(vector_piece& piece, const idiom_chain& chain, TEMP* values, VALUE* carried);
// The search loop's exit `exit`, tested in `block` over strips of `length` elements: the rest of a strip is cut down to
// the iterations before the first that leaves. Returns the block where the generation goes on, and in `exit_block`
// the block that branches when the strip's first iteration leaves, for the caller to give its way past the body.
BBLOCK* ILG_Gen_Search(vector_piece& piece, BBLOCK* block, const VSTAT* exit, VALUE* length, BBLOCK** exit_block);
// The search for an extreme that `test` heads. Returns the block of its assignments, which it has generated too.
BBLOCK* ILG_Gen_Maxmin(vector_piece& piece, const VSTAT* test);
// The same search where the loop also keeps where it found the extreme.
BBLOCK* ILG_Gen_Maxmin_Loc(vector_piece& piece, const VSTAT* test);

// Whether the statements that initialise a search's running value in the loop can be made once before it, from the
// values that the loop starts with.
bool ILG_Init_Moves_Before_Loop(const vector_piece& piece, const std::vector<const VSTAT*>& init);
// Appends a copy of such a statement to the block before the loop.
void ILG_Gen_Maxmin_Init(vector_piece& piece, const VSTAT* init);

// What the accumulator of a reduction by `step` starts from in every element: the value that the step leaves every
// other one as it is with.
VALUE* ILG_Reduction_Identity(operation_word step, DTYPE dtype);
// The value that every other one beats or equals.
VALUE* ILG_Weakest_Value(DTYPE dtype, bool is_min);
struct vector_extreme {
  VALUE* value;
  TEMP* element;  // SI64; negative if there is no number among the elements
};
vector_extreme ILG_Emit_Maxmin_Reduction(const ILG_cursor& at, TEMP* vector, bool is_min, bool last = false);
// A scalar copy of a member of a chain, with the address that the vector code has for it.
void ILG_Replay_Member(vector_piece& piece, ILG_cursor& at, const VSTAT* member);
