// Evaluates expressions with what is known of the symbols so far.
#pragma once

#include "object.h"
#include "scanner.h"

namespace qx::as {

// plus - minus + constant. Two symbols of one section have been replaced by their distance.
struct Value {
  int64_t constant = 0;
  Symbol* plus = nullptr;
  Symbol* minus = nullptr;

  bool is_constant() const { return !plus && !minus; }
};

// `here` is the value of ".".
Value evaluate(Scanner& scanner, Object& object, const Value& here);

// Fails unless the value is a number.
int64_t require_constant(const Value& value);

Value subtract(const Value& left, const Value& right);

}  // namespace qx::as
