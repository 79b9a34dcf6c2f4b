// Rewrites one statement into a sequence. The statement keeps its identity and receives the last operation; the others
// go before it. All take the position and the volatility of the operation that they replace, and vector operations
// also its mask, its length and, where both are packed, its half.
//
//   Rewriter r(stat);
//   VALUE* wide = r.let(convert(DTYPE_F64, x));
//   r.become(fix(DTYPE_SI64, wide));
//
// Read what is needed of the old operation first: `become` deletes it.
#pragma once

#include <optional>

#include "il/flow_graph.h"
#include "rewrite/formula.h"

using expander = void (*)(STAT* stat);

// An integer constant as a register of the integer type `dtype` would hold it; any other value as it is.
VALUE* constant_in(DTYPE dtype, VALUE* value);

class Rewriter {
 public:
  // `expand`, if given, is applied to every statement that the rewriter makes or changes.
  explicit Rewriter(STAT* stat, expander expand = nullptr);

  // What new operations inherit. An expansion may change these as it goes.
  VALUE* dest;  // of the statement, or the first result of a call; null if there is none
  vector_lanes lanes;
  std::optional<packed_half> half;  // without one, a packed formula keeps the half of its word
  volatility_kind volatility;

  // Computes into a new temp, which is a scalar, a vector or a mask as the operation demands.
  TEMP* let(const Formula& formula);
  void set(VALUE* temp, const Formula& formula);
  // For operations that are no formulas: accesses, calls, longer n-ary operations. These keep their own lanes.
  STAT* emit(OPER* op);

  // Gives the statement its new operation, which for a formula writes `dest`.
  void become(const Formula& formula);
  void become(OPER* op);
  // Becomes a copy of `value`, unless that is null, as a failed fold is. Tells whether it did.
  bool fold(VALUE* value);

  // The value in `dtype`: itself, a converted constant, or a new temp.
  VALUE* converted(DTYPE dtype, VALUE* value);
  // The value itself if it is a temp, else a new temp that holds it.
  VALUE* in_temp(VALUE* value);

  // Control flow. Each of these three gives a rewriter that appends to a block, which is to end with `jump` or
  // `branch`:
  //
  //   Rewriter head = r.cut(), arm = r.new_block();
  //   head.branch({OP_IF_REL, TC_F64, CMP_LT}, x, y, 0.5f, arm, r);
  //   arm.set(x, copy(y));
  //   arm.jump(r);
  Rewriter cut();  // what stands before the statement, which now begins a block of its own
  Rewriter new_block() const;
  Rewriter at_end_of(BBLOCK* block) const;

  void jump(const Rewriter& target);
  void branch(operation_word word, VALUE* a, VALUE* b, float probability, const Rewriter& taken, const Rewriter& other);

  STAT* statement() const { return stat_; }
  BBLOCK* block() const { return appending_to_ ? appending_to_ : stat_->bblock; }

 private:
  OPER* build(const Formula& formula, VALUE* result) const;
  OPER* inherit(OPER* op) const;

  STAT* stat_;
  BBLOCK* appending_to_ = nullptr;
  expander expand_;
  POSITION* position_;
};
