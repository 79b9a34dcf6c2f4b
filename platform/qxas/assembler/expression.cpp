/*
 * Reads an expression from the scanner and reduces it to a `Value`: a constant, plus at most one
 * symbol added and one subtracted. `Evaluator` calls itself for operands and parentheses, and
 * `apply` combines two operands at a time. Two symbols whose distance is known cancel into the
 * constant; others are left for the caller to relocate or refuse. Arithmetic wraps at 64 bits.
 */
#include "expression.h"

namespace qx::as {
namespace {

// Keeps deeply nested input from exhausting the stack through the calls between `term` and
// `binary`.
constexpr unsigned kMaxNesting = 500;

struct BinaryOperator {
  std::string_view token;
  int precedence;
};
// `apply` sees only the first character of a token, so no two operators may begin alike.
constexpr BinaryOperator kOperators[] = {{"|", 1}, {"^", 2}, {"&", 3}, {"<<", 4}, {">>", 4},
                                         {"+", 5}, {"-", 5}, {"*", 6}, {"/", 6},  {"%", 6}};

int64_t wrapping_sum(uint64_t left, uint64_t right) { return left + right; }

// The two symbols change places: the negative of a - b + 5 is b - a - 5.
Value negate(const Value& value) { return {wrapping_sum(~value.constant, 1), value.minus, value.plus}; }

// Equal symbols cancel even if undefined; different ones only within one section. With `plus` at
// 12 and `minus` at 4, the constant grows by 8.
void cancel(Symbol*& plus, Symbol*& minus, int64_t& constant) {
  if (!plus || !minus) return;
  if (plus != minus && (!plus->section || plus->section != minus->section)) return;
  constant = wrapping_sum(constant, plus->value - minus->value);
  plus = minus = nullptr;
}

Value add(Value left, Value right) {
  // Each side's added symbol is first matched with the other side's subtracted one, so (a - b) +
  // (b - c) comes to a - c without an error.
  int64_t constant = wrapping_sum(left.constant, right.constant);
  cancel(left.plus, right.minus, constant);
  cancel(right.plus, left.minus, constant);
  if ((left.plus && right.plus) || (left.minus && right.minus)) throw Error("two addresses cannot be added");
  return {constant, left.plus ? left.plus : right.plus, left.minus ? left.minus : right.minus};
}

Value apply(char operation, const Value& left, const Value& right) {
  if (operation == '+') return add(left, right);
  if (operation == '-') return subtract(left, right);
  const int64_t a = require_constant(left), b = require_constant(right);
  switch (operation) {
    case '|': return {a | b};
    case '^': return {a ^ b};
    case '&': return {a & b};
    case '*': return {static_cast<int64_t>(static_cast<uint64_t>(a) * b)};
    case '<':
    case '>':
      if (b < 0 || b > 63) throw Error("a shift count must be from 0 to 63");
      return {operation == '<' ? static_cast<int64_t>(static_cast<uint64_t>(a) << b) : a >> b};
    default:
      if (b == 0) throw Error("division by zero");
      // The lowest 64-bit number divided by -1 overflows, which is undefined; negation wraps
      // instead, and the remainder is always 0.
      if (b == -1) return operation == '/' ? negate(left) : Value{};
      return {operation == '/' ? a / b : a % b};
  }
}

// An alias stands for the end of its chain: taking one link a pass, a chain of names defined in reverse order would
// need as many passes as it has links. Every alias is made of a symbol that was no alias then, so a chain longer than
// the symbols are many has come round to where it began.
Value value_of(const Object& object, Symbol& symbol) {
  Value value{0, &symbol};
  for (size_t links = 0; value.plus->kind == Symbol::Kind::Alias; ++links) {
    if (links > object.symbols.size()) throw Error("'" + symbol.name + "' is defined by itself");
    // The offsets of the links add up: with a = b + 4 and b = c + 8, `a` gives c + 12.
    value = {wrapping_sum(value.constant, value.plus->value), value.plus->aliased};
  }
  if (value.plus->kind == Symbol::Kind::Absolute) return {wrapping_sum(value.constant, value.plus->value)};
  return value;
}

struct Evaluator {
  Scanner& scanner;
  Object& object;
  const Value& here;

  Value term(unsigned depth) {
    if (depth > kMaxNesting) throw Error("the expression is nested too deeply");
    if (scanner.at_name()) {
      const std::string_view name = scanner.name();
      return name == "." ? here : value_of(object, object.symbol(name));
    }
    // A sign applies to the next term alone, so it binds more tightly than any binary operator: -2
    // + 3 is 1.
    if (scanner.accept("-")) return negate(term(depth + 1));
    if (scanner.accept("+")) return term(depth + 1);
    if (scanner.accept("~")) return {~require_constant(term(depth + 1))};
    if (!scanner.accept("(")) return {static_cast<int64_t>(scanner.number())};
    const Value inner = binary(0, depth + 1);
    scanner.expect(")");
    return inner;
  }

  // Takes the operators that bind more tightly than `precedence`.
  Value binary(int precedence, unsigned depth) {
    Value left = term(depth);
    // The right operand takes only tighter operators, so equal ones group from the left: in 8 - 4
    // - 2 the first right side is just 4, and the result is 2.
    while (const BinaryOperator* next = accept_operator(precedence))
      left = apply(next->token.front(), left, binary(next->precedence, depth + 1));
    return left;
  }

  const BinaryOperator* accept_operator(int precedence) {
    if (scanner.at_end() || scanner.peek() == ',') return nullptr;
    for (const BinaryOperator& candidate : kOperators)
      if (candidate.precedence > precedence && scanner.accept(candidate.token)) return &candidate;
    return nullptr;
  }
};

}  // namespace

Value evaluate(Scanner& scanner, Object& object, const Value& here) {
  return Evaluator{scanner, object, here}.binary(0, 0);
}

int64_t require_constant(const Value& value) {
  // Tested first, so that a missing definition is reported by name and not as an address.
  for (const Symbol* symbol : {value.plus, value.minus})
    if (symbol && symbol->kind == Symbol::Kind::Undefined) throw Error("'" + symbol->name + "' is not defined");
  if (!value.is_constant()) throw Error("expected a number, not an address");
  return value.constant;
}

Value subtract(const Value& left, const Value& right) { return add(left, negate(right)); }

}  // namespace qx::as
