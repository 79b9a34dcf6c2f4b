// The records of strength reduction, for the loop in hand.
//
// Every linear function `coefficient * variable + offset` that the loop needs gets a temp that is set before the loop
// and advanced wherever the variable is, so the two agree at every statement. The sums are over values that the loop
// does not change. In 64 bits all of this is exact even where it wraps. A 32-bit function may be widened only because
// a signed counter is taken not to overflow, so it is followed only while it keeps the counter's type.
#pragma once

#include <deque>
#include <optional>
#include <unordered_map>

#include "analysis/loop_temps.h"
#include "diophantine/diophantine.h"

struct LinearFunction {
  const SUM* coefficient;
  const SUM* offset;
};

struct DerivedTemp {
  LinearFunction function;
  DTYPE dtype;
  const TEMP* namesake = nullptr;
  TEMP* temp = nullptr;  // made when it is first asked for; the variable itself for 1 * variable + 0
  bool needed = false;
  std::vector<STAT*> replaces = {};  // the statements that compute the function and are to copy it instead
};

// Functions that differ only by a small constant, and so can share a temp.
struct Base {
  LinearFunction function;
  bool wide;  // 64 bits
  bool used = false;
  int use_count = 0;
  std::optional<int64_t> smallest_constant = {};  // of the addresses that took it
  std::optional<int64_t> largest_constant = {};   // of the comparisons
  std::deque<DerivedTemp> derived = {};
};

// The accesses of one size to one address.
struct MemoryGroup {
  LinearFunction address;
  int64_t size;
  bool array_form;  // ALD and AST
  std::vector<STAT*> accesses = {};
  bool used = false;
  Base* base = nullptr;
};

// `difference relation 0`
struct Comparison {
  STAT* stat;
  LinearFunction difference;
  comparison_code relation;
  bool used = false;
  Base* base = nullptr;
};

// A temp that the loop changes only by adding values that it does not change.
struct BasicVariable {
  TEMP* temp;
  std::vector<STAT*> increments;
  std::deque<Base> bases = {};
  std::deque<MemoryGroup> groups = {};
  std::deque<Comparison> comparisons = {};
};

struct LoopReduction {
  explicit LoopReduction(const QLOOP* loop) : loop(loop), definitions(loop) {}

  const QLOOP* loop;
  const LoopDefinitions definitions;
  std::deque<BasicVariable> variables;

  // What was found at a statement.
  std::unordered_map<const STAT*, std::pair<Base*, DerivedTemp*>> functions;
  std::unordered_map<const STAT*, MemoryGroup*> accesses;
  std::unordered_map<const STAT*, Comparison*> comparisons;

  // Whether the loop's statements were changed: the later steps tell it by what they found needed.
  bool edited = false;
  // Whether increments were moved down their blocks: past statements that neither read nor write the variable, with
  // a step that the loop does not write, so every temp stays live where it was.
  bool sunk = false;
};

// The steps, in order.
void IVS_Collect(LoopReduction& reduction);
void IVS_Mark_Needed(LoopReduction& reduction);
void IVS_Choose_Bases(BasicVariable& variable);
void IVS_Prepare_Comparisons(BasicVariable& variable);
void IVS_Rewrite_Memory_References(const QLOOP* loop, BasicVariable& variable);
void IVS_Rewrite_Comparisons(BasicVariable& variable);
void IVS_Rewrite(const QLOOP* loop, BasicVariable& variable);

Base& IVS_Find_Or_Add_Base(BasicVariable& variable, LinearFunction function, bool wide);
DerivedTemp& IVS_Find_Or_Add_Derived(const BasicVariable& variable, Base& base, LinearFunction function);
// The temp that serves all the accesses and comparisons of a base.
DerivedTemp& IVS_Base_Derived(const BasicVariable& variable, Base& base);

// A temp or an unresolved load-time constant is a factor; a constant counts as in an operation of `dtype`.
const SUM* IVS_Value_Sum(VALUE* value, DTYPE dtype);
// The address among the terms of a sum, if there is just one.
const SUM_PAIR* IVS_Pointer_Term(const SUM* sum);
// The sum without the term that IVS_Pointer_Term found, given as a sum of its own.
const SUM* IVS_Strip_Symbol(const SUM* sum, const SUM* symbol);

// The bytes of one element of an access of the memory part: the accesses of one size make one group.
int64_t IVS_Element_Size(operand_type_code memory_part);

TEMP* IVS_New_Temp(DTYPE dtype, const TEMP* namesake = nullptr);

// Where the statements that compute a sum go.
enum class Destination {
  before_stat,  // in front of the anchor
  after_stat,   // behind the anchor, each behind the one written before it
  block_start,  // at the top of the block, in the order written
  block_end,
};

// Writes the statements that compute sums.
class SumWriter {
 public:
  SumWriter(Destination destination, BBLOCK* block, STAT* anchor, POSITION* position);

  VALUE* IVS_Gen_Sum(const SUM* sum, DTYPE dtype);
  VALUE* converted(VALUE* value, DTYPE dtype);
  STAT* write(OPER* op);

 private:
  VALUE* IVS_Gen_Term(int64_t coefficient, const TERM* term, DTYPE dtype);
  VALUE* IVS_Gen_Factor(const DE_FACTOR* factor, DTYPE dtype);

  Destination destination_;
  BBLOCK* block_;
  STAT* anchor_;
  POSITION* position_;
};
