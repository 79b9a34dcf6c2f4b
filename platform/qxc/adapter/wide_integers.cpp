// 128-bit integers as records of two 64-bit words, low word first as the target lays them out. Nothing behind the
// front end computes with integers wider than 64 bits, so each operation on them becomes the operations on their
// words that give the same bits, with the operands held in generated variables.

#include "converter.h"
#include "kit/operations.h"
#include "region.h"

namespace qxc {

using namespace clang;

namespace {

// Looks through typedefs and qualifiers, so const __int128 counts. An _Atomic or enumeration type
// over a 128-bit integer does not, since its canonical type is another.
bool isWide(QualType type) {
  const QualType canonical = type.getCanonicalType();
  return canonical->isSpecificBuiltinType(BuiltinType::Int128) ||
         canonical->isSpecificBuiltinType(BuiltinType::UInt128);
}

}  // namespace

// The words of 128-bit values, for one expression: each operation appends the assignments that compute its result
// and gives the variable that holds it.
class WideArithmetic {
 public:
  // The source expression goes with the nodes built here. Each use of a variable gets a node of
  // its own through value(), low() or high(), so no node ends up in two places of a tree; a
  // computed value that is needed twice is first put in a variable by hold().
  WideArithmetic(Converter& converter, const Expr* source) : c_(converter), source_(source) {}

  kit::a_type* word() const { return kit::integer_type_of_kind(kit::ik_unsigned_long_long); }
  kit::a_type* signedWord() const { return kit::integer_type_of_kind(kit::ik_long_long); }
  kit::a_type* flag() const { return kit::integer_type_of_kind(kit::ik_int); }

  // Relies on the field order that wideIntegerType sets up, low first and high next. Typedefs and
  // qualifiers are skipped because the fields hang on the record itself.
  kit::a_field* lowField(kit::a_type* wide) const { return kit::skip_typedefs(wide)->class_info->field_list; }
  kit::a_field* highField(kit::a_type* wide) const { return lowField(wide)->next; }
  // The high word's type tells the signedness: long long in the signed type, unsigned long long in
  // the other.
  bool isSigned(kit::a_type* wide) const { return highField(wide)->type == signedWord(); }

  kit::an_expr_node* value(kit::a_variable* variable) { return c_.toRvalue(c_.variableNode(variable, source_)); }
  // A member access is a dot operation on the variable and a node that names the field. It is
  // marked an lvalue so that make() can assign to it and low() and high() can load from it.
  kit::an_expr_node* member(kit::a_variable* variable, kit::a_field* field) {
    kit::an_expr_node* selector = c_.node(kit::enk_field, field->type, source_);
    selector->field = field;
    kit::an_expr_node* selection =
        c_.operation(kit::eok_dot_field, field->type, {c_.variableNode(variable, source_), selector}, source_);
    selection->is_lvalue = true;
    return selection;
  }
  // The words, as unsigned 64-bit values.
  kit::an_expr_node* low(kit::a_variable* wide) { return c_.toRvalue(member(wide, lowField(wide->type))); }
  // The cast matters for the signed type, whose high field is long long: as an unsigned word it
  // wraps on overflow and shifts right with zeros. Code that needs the sign casts back itself.
  kit::an_expr_node* high(kit::a_variable* wide) {
    return as(word(), c_.toRvalue(member(wide, highField(wide->type))));
  }

  // Types are compared by address, so a node whose type is a typeref to the wanted type still gets
  // a cast.
  kit::an_expr_node* as(kit::a_type* type, kit::an_expr_node* node) {
    return node && node->type == type ? node : c_.castNode(type, node, source_);
  }
  kit::an_expr_node* constant(kit::a_type* type, uint64_t number) {
    return c_.constantNode(c_.integerConstant(type, number), source_);
  }
  // The type given is that of the result, not of the operands: comparisons of words pass flag().
  kit::an_expr_node* binary(kit::an_expr_operator_kind kind, kit::a_type* type, kit::an_expr_node* a,
                            kit::an_expr_node* b) {
    return c_.operation(kind, type, {a, b}, source_);
  }
  kit::an_expr_node* words(kit::an_expr_operator_kind kind, kit::an_expr_node* a, kit::an_expr_node* b) {
    return binary(kind, word(), a, b);
  }
  // Just the chosen arm is evaluated, as with ?: in C. shift() depends on this to keep
  // out-of-range counts from being used.
  kit::an_expr_node* choose(kit::an_expr_node* test, kit::a_type* type, kit::an_expr_node* yes, kit::an_expr_node* no) {
    return c_.operation(kit::eok_question, type, {test, yes, no}, source_);
  }

  // Appends an assignment, so the order of calls to hold(), make() and step() is the order of
  // evaluation at run time. The node is evaluated once, at this point, however often the variable
  // is read afterwards.
  kit::a_variable* hold(kit::a_type* type, kit::an_expr_node* node, const char* stem) {
    kit::a_variable* variable = c_.generatedVariable(type, stem);
    steps_.push_back(c_.operation(kit::eok_assign, type, {c_.variableNode(variable, source_), node}, source_));
    return variable;
  }
  void step(kit::an_expr_node* node) { steps_.push_back(node); }
  // The result is a new variable and not one of the operands, so high_word can still read the
  // operands after the low word has been stored. The cast to the high field's type changes no
  // bits.
  kit::a_variable* make(kit::a_type* wide, kit::an_expr_node* low_word, kit::an_expr_node* high_word) {
    kit::a_variable* result = c_.generatedVariable(wide, "wide");
    kit::a_field* low_field = lowField(wide);
    kit::a_field* high_field = highField(wide);
    steps_.push_back(c_.operation(kit::eok_assign, low_field->type, {member(result, low_field), as(word(), low_word)},
                                  source_));
    steps_.push_back(c_.operation(kit::eok_assign, high_field->type,
                                  {member(result, high_field), as(high_field->type, high_word)}, source_));
    return result;
  }

  // The steps, then the value of the last expression.
  kit::an_expr_node* sequence(kit::an_expr_node* last) {
    // Built from the back: steps s0 and s1 and a last expression v become (s0, (s1, v)), which
    // runs the steps in order and has the type of v. Without steps the result is v itself.
    kit::an_expr_node* result = last;
    for (size_t i = steps_.size(); i-- > 0;)
      result = c_.operation(kit::eok_comma, last->type, {steps_[i], result}, source_);
    steps_.clear();
    return result;
  }

  // A value of any integer type as one of the 128-bit type `wide`: a narrower one is extended by its own signedness.
  kit::a_variable* widen(kit::an_expr_node* node, QualType from, kit::a_type* wide) {
    // A value that is already 128 bits wide keeps its bits. Between __int128 and unsigned __int128
    // the record type differs, so the words are copied into a variable of the wanted type.
    if (isWide(from)) {
      kit::a_variable* held = hold(node->type, node, "wide");
      return node->type == wide ? held : make(wide, low(held), high(held));
    }
    // The cast to the unsigned word already extends by the source's sign: int -1 becomes
    // 0xffffffffffffffff. An arithmetic shift by 63 then spreads the sign bit over the high word,
    // here all ones. An unsigned int 0xffffffff gives a low word of 0x00000000ffffffff and a high
    // word of 0.
    kit::a_variable* low_word = hold(word(), as(word(), node), "low");
    kit::an_expr_node* high_word =
        from->isSignedIntegerOrEnumerationType()
            ? as(word(), binary(kit::eok_shiftr, signedWord(), as(signedWord(), value(low_word)), constant(flag(), 63)))
            : constant(word(), 0);
    return make(wide, value(low_word), high_word);
  }

  // The sum of the low words wraps, and it has wrapped exactly when it is less than an operand.
  // For low words 0xffffffffffffffff and 1 the sum is 0, which is less than the first, so a carry
  // of 1 goes into the high word. The bits are the same for signed and unsigned types.
  kit::a_variable* add(kit::a_type* wide, kit::a_variable* a, kit::a_variable* b) {
    kit::a_variable* sum = hold(word(), words(kit::eok_add, low(a), low(b)), "low");
    kit::an_expr_node* carry = as(word(), binary(kit::eok_lt, flag(), value(sum), low(a)));
    return make(wide, value(sum), words(kit::eok_add, words(kit::eok_add, high(a), high(b)), carry));
  }

  // A borrow is due when a's low word is less than b's. For 2^64 - 1 the low words are 0 and 1:
  // the low result wraps to 0xffffffffffffffff, the borrow is 1 and the high word becomes 1 - 0 -
  // 1 = 0.
  kit::a_variable* subtract(kit::a_type* wide, kit::a_variable* a, kit::a_variable* b) {
    kit::an_expr_node* borrow = as(word(), binary(kit::eok_lt, flag(), low(a), low(b)));
    return make(wide, words(kit::eok_subtract, low(a), low(b)),
                words(kit::eok_subtract, words(kit::eok_subtract, high(a), high(b)), borrow));
  }

  // The low 128 bits of the product: the full product of the low words, from their 32-bit halves, and the low
  // words of the products of each low word with the other high word.
  kit::a_variable* multiply(kit::a_type* wide, kit::a_variable* a, kit::a_variable* b) {
    // A multiplication of words gives just the low 64 bits of the product, so the words are cut
    // into 32-bit halves, whose products fit in 64 bits.
    auto half = [&](kit::an_expr_node* w, bool upper) {
      return hold(word(), upper ? words(kit::eok_shiftr, w, constant(flag(), 32))
                                : words(kit::eok_and, w, constant(word(), 0xffffffffu)),
                  "half");
    };
    kit::a_variable* a0 = half(low(a), false);
    kit::a_variable* a1 = half(low(a), true);
    kit::a_variable* b0 = half(low(b), false);
    kit::a_variable* b1 = half(low(b), true);
    auto product = [&](kit::a_variable* x, kit::a_variable* y) {
      return hold(word(), words(kit::eok_multiply, value(x), value(y)), "product");
    };
    kit::a_variable* p00 = product(a0, b0);
    kit::a_variable* p01 = product(a0, b1);
    kit::a_variable* p10 = product(a1, b0);
    kit::a_variable* p11 = product(a1, b1);
    auto upper = [&](kit::an_expr_node* w) { return words(kit::eok_shiftr, w, constant(flag(), 32)); };
    auto lower = [&](kit::an_expr_node* w) { return words(kit::eok_and, w, constant(word(), 0xffffffffu)); };
    // Gathers what lands in bits 32 to 63. Each of the three terms is below 2^32, so the sum
    // cannot overflow, and its upper half is the carry into the high word.
    kit::a_variable* middle = hold(
        word(), words(kit::eok_add, words(kit::eok_add, upper(value(p00)), lower(value(p01))), lower(value(p10))),
        "middle");
    // With both low words 0xffffffffffffffff, the four products are 0xfffffffe00000001 each,
    // middle is 0xfffffffe + 1 + 1 = 0x100000000, and this sum is 0xfffffffe00000001 + 0xfffffffe
    // + 0xfffffffe + 1 = 0xfffffffffffffffe, the high word of the full product.
    kit::an_expr_node* carried = words(
        kit::eok_add, words(kit::eok_add, words(kit::eok_add, value(p11), upper(value(p01))), upper(value(p10))),
        upper(value(middle)));
    // These products start at bit 64, so their low words are enough and wrapping does no harm. The
    // product of the two high words would start at bit 128 and is left out. In two's complement
    // the same bits serve signed operands.
    kit::an_expr_node* crossed =
        words(kit::eok_add, words(kit::eok_multiply, low(a), high(b)), words(kit::eok_multiply, high(a), low(b)));
    return make(wide, words(kit::eok_multiply, low(a), low(b)), words(kit::eok_add, carried, crossed));
  }

  kit::a_variable* bitwise(kit::an_expr_operator_kind kind, kit::a_type* wide, kit::a_variable* a, kit::a_variable* b) {
    return make(wide, words(kind, low(a), low(b)), words(kind, high(a), high(b)));
  }

  // Computes zero minus a, with a borrow unless the low word is 0. For 1 the low word becomes
  // 0xffffffffffffffff and the high word 0 - 0 - 1, all ones, which is -1. The lowest signed value
  // gives itself back.
  kit::a_variable* negate(kit::a_type* wide, kit::a_variable* a) {
    kit::an_expr_node* borrow = as(word(), binary(kit::eok_ne, flag(), low(a), constant(word(), 0)));
    return make(wide, words(kit::eok_subtract, constant(word(), 0), low(a)),
                words(kit::eok_subtract, words(kit::eok_subtract, constant(word(), 0), high(a)), borrow));
  }

  kit::a_variable* complement(kit::a_type* wide, kit::a_variable* a) {
    return make(wide, c_.operation(kit::eok_complement, word(), {low(a)}, source_),
                c_.operation(kit::eok_complement, word(), {high(a)}, source_));
  }

  // Shifts by a count below 128. No word is shifted by 64 or more: the bits that cross from one word to the other
  // are shifted in two steps.
  kit::a_variable* shift(bool left, kit::a_type* wide, kit::a_variable* a, kit::an_expr_node* count_node) {
    // Held because the count is read in several places, while its expression must be evaluated
    // once.
    kit::a_variable* count = hold(flag(), count_node, "count");
    kit::an_expr_node* within = binary(kit::eok_lt, flag(), value(count), constant(flag(), 64));
    auto n = [&] { return value(count); };
    auto beyond = [&] { return binary(kit::eok_subtract, flag(), value(count), constant(flag(), 64)); };
    // Bits that cross between the words need a shift by 64 - count, which would be 64 for a count
    // of 0. A shift by 1 and then by 63 - count does the same: a count of 4 gives 1 + 59 = 60, and
    // a count of 0 gives 1 + 63, which leaves 0 as wanted.
    auto rest = [&] { return binary(kit::eok_subtract, flag(), constant(flag(), 63), value(count)); };
    kit::a_variable* inside = hold(flag(), within, "within");
    if (left) {
      kit::an_expr_node* crossing =
          words(kit::eok_shiftr, words(kit::eok_shiftr, low(a), constant(flag(), 1)), rest());
      // For a count of 70 the low word is 0 and the high word is the old low word shifted by 6.
      // beyond() is negative below 64 and rest() is negative from 64 on, but each stands in the
      // arm that is not evaluated then.
      return make(wide, choose(value(inside), word(), words(kit::eok_shiftl, low(a), n()), constant(word(), 0)),
                  choose(value(inside), word(), words(kit::eok_or, words(kit::eok_shiftl, high(a), n()), crossing),
                         words(kit::eok_shiftl, low(a), beyond())));
    }
    // The mirror of the left shift: bits leave the high word at the bottom and enter the low word
    // at the top.
    kit::an_expr_node* crossing = words(kit::eok_shiftl, words(kit::eok_shiftl, high(a), constant(flag(), 1)), rest());
    kit::an_expr_node* low_inside = words(kit::eok_or, words(kit::eok_shiftr, low(a), n()), crossing);
    if (!isSigned(wide))
      return make(wide, choose(value(inside), word(), low_inside, words(kit::eok_shiftr, high(a), beyond())),
                  choose(value(inside), word(), words(kit::eok_shiftr, high(a), n()), constant(word(), 0)));
    // In a signed type the high word is shifted as a signed one, so the vacated bits copy the
    // sign. From 64 on the high word becomes nothing but sign bits: -2^64, with a low word of 0
    // and a high word of all ones, shifted right by 64 gives all ones in both words, which is -1.
    auto signed_high = [&] { return as(signedWord(), high(a)); };
    auto arithmetic = [&](kit::an_expr_node* by) {
      return as(word(), binary(kit::eok_shiftr, signedWord(), signed_high(), by));
    };
    return make(wide, choose(value(inside), word(), low_inside, arithmetic(beyond())),
                choose(value(inside), word(), arithmetic(n()), arithmetic(constant(flag(), 63))));
  }

  // The xor of equal words is 0, so the or of both is 0 exactly when all 128 bits agree.
  kit::an_expr_node* equal(kit::a_variable* a, kit::a_variable* b, bool equal) {
    kit::an_expr_node* differing =
        words(kit::eok_or, words(kit::eok_xor, low(a), low(b)), words(kit::eok_xor, high(a), high(b)));
    return binary(equal ? kit::eok_eq : kit::eok_ne, flag(), differing, constant(word(), 0));
  }

  // a < b: the high words decide unless they are equal, compared with the type's signedness.
  kit::an_expr_node* less(kit::a_variable* a, kit::a_variable* b) {
    // The low words carry no sign and are compared unsigned in either case. For -1 < 1 the high
    // words are all ones and 0: as long long, -1 < 0 holds, while in the unsigned type the same
    // bits compare as greater. Both operands have to be of one wide type, since a's type decides.
    kit::a_type* high_type = highField(a->type)->type;
    auto high_of = [&](kit::a_variable* v) { return as(high_type, high(v)); };
    return choose(binary(kit::eok_eq, flag(), high(a), high(b)), flag(), binary(kit::eok_lt, flag(), low(a), low(b)),
                  binary(kit::eok_lt, flag(), high_of(a), high_of(b)));
  }

  // Division, one bit a turn: the dividend is shifted into the remainder, and each bit of the quotient takes its
  // place in the dividend's low word. Signed operands are divided by their magnitudes; the quotient is negative when
  // their signs differ, the remainder when the dividend is negative.
  kit::a_variable* divide(kit::a_type* wide, kit::a_variable* a, kit::a_variable* b, bool remainder) {
    if (!isSigned(wide)) return unsignedDivide(wide, a, b, remainder);
    auto negative = [&](kit::a_variable* v) {
      return hold(flag(), binary(kit::eok_lt, flag(), as(signedWord(), high(v)), constant(signedWord(), 0)),
                  "negative");
    };
    // The negated value is computed for either sign, and a choice for each word picks it or the
    // original. The lowest signed value negates to itself, but its bits read as unsigned are
    // 2^127, its magnitude, and unsignedDivide reads them so.
    auto magnitude = [&](kit::a_variable* v, kit::a_variable* is_negative) {
      kit::a_variable* negated = negate(wide, v);
      return make(wide, choose(value(is_negative), word(), low(negated), low(v)),
                  choose(value(is_negative), word(), high(negated), high(v)));
    };
    kit::a_variable* a_negative = negative(a);
    kit::a_variable* b_negative = negative(b);
    kit::a_variable* a_magnitude = magnitude(a, a_negative);
    kit::a_variable* b_magnitude = magnitude(b, b_negative);
    kit::a_variable* result = unsignedDivide(wide, a_magnitude, b_magnitude, remainder);
    // For -7 and 2 the magnitudes give quotient 3 and remainder 1. The signs differ, so the
    // quotient becomes -3; the dividend is negative, so the remainder becomes -1; and -3 * 2 - 1
    // is -7 again.
    kit::an_expr_node* flips =
        remainder ? value(a_negative) : binary(kit::eok_ne, flag(), value(a_negative), value(b_negative));
    kit::a_variable* flipped = hold(flag(), flips, "flips");
    kit::a_variable* negated = negate(wide, result);
    return make(wide, choose(value(flipped), word(), low(negated), low(result)),
                choose(value(flipped), word(), high(negated), high(result)));
  }

  // Reads the words as unsigned whatever the type, as divide() needs for magnitudes. The loop
  // takes 128 turns for any operands. With a divisor of 0 the test succeeds on each turn, so the
  // quotient has all bits set and the remainder is the dividend.
  kit::a_variable* unsignedDivide(kit::a_type* wide, kit::a_variable* a, kit::a_variable* b, bool remainder) {
    // The words are copied because the loop overwrites those of the dividend with the quotient.
    kit::a_variable* dividend_low = hold(word(), low(a), "dividend");
    kit::a_variable* dividend_high = hold(word(), high(a), "dividend");
    kit::a_variable* divisor_low = hold(word(), low(b), "divisor");
    kit::a_variable* divisor_high = hold(word(), high(b), "divisor");
    kit::a_variable* rest_low = hold(word(), constant(word(), 0), "rest");
    kit::a_variable* rest_high = hold(word(), constant(word(), 0), "rest");
    kit::a_variable* turns = hold(flag(), constant(flag(), 128), "turns");

    // Builds an assignment without adding it to the steps, since these assignments belong in the
    // loop's body.
    auto assign = [&](kit::a_variable* to, kit::an_expr_node* from) {
      return c_.operation(kit::eok_assign, to->type, {c_.variableNode(to, source_), from}, source_);
    };
    auto top_bit = [&](kit::a_variable* v) { return words(kit::eok_shiftr, value(v), constant(flag(), 63)); };
    auto doubled = [&](kit::a_variable* v, kit::an_expr_node* carried) {
      return assign(v, words(kit::eok_or, words(kit::eok_shiftl, value(v), constant(flag(), 1)), carried));
    };
    kit::a_statement* loop = c_.newStatement(kit::stmk_while, nullptr, c_.current_statement_);
    loop->expr = binary(kit::eok_ne, flag(), value(turns), constant(flag(), 0));
    kit::a_statement* body = c_.newStatement(kit::stmk_block, nullptr, loop);
    loop->loop.statement = body;
    StatementList turn;
    // Order matters: a word is shifted before the word whose top bit it takes, as that bit is gone
    // once its own word has been shifted. After k turns the rest is no greater than the dividend's
    // top k bits, so doubling it loses nothing in 128 turns.
    for (kit::an_expr_node* shifted :
         {doubled(rest_high, top_bit(rest_low)), doubled(rest_low, top_bit(dividend_high)),
          doubled(dividend_high, top_bit(dividend_low)), doubled(dividend_low, constant(word(), 0)),
          assign(turns, binary(kit::eok_subtract, flag(), value(turns), constant(flag(), 1)))})
      turn.append(c_.expressionStatement(shifted, nullptr, body));
    kit::a_statement* test = c_.newStatement(kit::stmk_if, nullptr, body);
    // True when the rest is at least the divisor: its high word is greater, or the high words are
    // equal and its low word is not less.
    test->expr = binary(
        kit::eok_lor, flag(), binary(kit::eok_gt, flag(), value(rest_high), value(divisor_high)),
        binary(kit::eok_land, flag(), binary(kit::eok_eq, flag(), value(rest_high), value(divisor_high)),
               binary(kit::eok_ge, flag(), value(rest_low), value(divisor_low))));
    kit::a_statement* subtract = c_.newStatement(kit::stmk_block, nullptr, test);
    test->if_stmt.then_statement = subtract;
    StatementList taken;
    kit::an_expr_node* borrow = as(word(), binary(kit::eok_lt, flag(), value(rest_low), value(divisor_low)));
    // The high word is updated first because the borrow compares the low words as they were before
    // the subtraction. The doubling left bit 0 of the dividend's low word clear, so the or sets
    // this turn's quotient bit.
    for (kit::an_expr_node* step :
         {assign(rest_high, words(kit::eok_subtract, words(kit::eok_subtract, value(rest_high), value(divisor_high)),
                                  borrow)),
          assign(rest_low, words(kit::eok_subtract, value(rest_low), value(divisor_low))),
          assign(dividend_low, words(kit::eok_or, value(dividend_low), constant(word(), 1)))})
      taken.append(c_.expressionStatement(step, nullptr, subtract));
    subtract->block.statements = taken.first;
    turn.append(test);
    body->block.statements = turn.first;

    kit::a_statement* block = c_.newStatement(kit::stmk_block, nullptr, c_.current_statement_);
    // The loop was made before its enclosing block, so its parent is corrected here.
    loop->parent = block;
    block->block.statements = loop;
    // Steps are expressions and a loop is a statement; a statement expression of type void lets
    // the loop stand among the steps, after the assignments that set up its variables.
    kit::an_expr_node* statement = c_.node(kit::enk_statement, kit::void_type(), source_);
    statement->statement = block;
    step(statement);
    // By now the dividend's bits have been shifted out and the quotient's stand in their place.
    // For 7 / 2 the last three turns each bring in a 1: the rest goes 1, 3 - 2 = 1, 3 - 2 = 1 and
    // the quotient bits are 0, 1, 1, which makes 3 with remainder 1.
    return remainder ? make(wide, value(rest_low), value(rest_high))
                     : make(wide, value(dividend_low), value(dividend_high));
  }

  kit::an_expr_node* nonzero(kit::a_variable* a) {
    return binary(kit::eok_ne, flag(), words(kit::eok_or, low(a), high(a)), constant(word(), 0));
  }

 private:
  Converter& c_;
  const Expr* source_;
  std::vector<kit::an_expr_node*> steps_;
};

kit::a_type* Converter::wideIntegerType(bool is_signed) {
  // There is one record for each signedness, made on first use; the reference makes the assignment
  // below fill the cached slot.
  kit::a_type*& made = wide_integer_types_[is_signed];
  if (made) return made;
  // Measured as clang's own 128-bit type, so that the record gets the alignment of __int128, which
  // can be stricter than that of two 64-bit words.
  made = newType(kit::tk_struct, is_signed ? context_.Int128Ty : context_.UnsignedInt128Ty);
  made->name = kit::il_string(is_signed ? "__int128_words" : "__uint128_words");
  RegionScope file_scope(kit::file_scope_region);
  made->class_info = kit::il_new<kit::a_class_type_supplement>();
  made->class_info->is_complete = true;
  made->class_info->words_of_int128 = true;
  auto* low = kit::il_new<kit::a_field>();
  low->name = kit::il_string("low");
  low->type = kit::integer_type_of_kind(kit::ik_unsigned_long_long);
  auto* high = kit::il_new<kit::a_field>();
  high->name = kit::il_string("high");
  // The high word carries the signedness, which isSigned() reads back; the low word is unsigned in
  // both types.
  high->type = kit::integer_type_of_kind(is_signed ? kit::ik_long_long : kit::ik_unsigned_long_long);
  high->offset = 8;
  low->next = high;
  made->class_info->field_list = low;
  return made;
}

kit::a_constant* Converter::wideConstant(kit::a_type* wide, const llvm::APSInt& value) {
  // The value, at most 128 bits wide, is extended by its own signedness, so a signed -1 of any
  // width gives two words of all ones. Bits 0 to 63 and 64 to 127 then become the constants of the
  // two fields, chained in field order.
  const llvm::APSInt bits = value.extend(128);
  kit::a_constant* constant = newConstant(kit::ck_aggregate, wide);
  kit::a_field* low = kit::skip_typedefs(wide)->class_info->field_list;
  constant->first_constant = integerConstant(low->type, bits.extractBitsAsZExtValue(64, 0));
  constant->first_constant->next = integerConstant(low->next->type, bits.extractBitsAsZExtValue(64, 64));
  return constant;
}

// Whether a 128-bit value is not zero, for a condition.
kit::an_expr_node* Converter::wideTruth(const Expr* test) {
  // Lets the caller pass either operand of a logical operator without asking whether it is wide.
  if (!isWide(test->getType())) return rvalue(test);
  WideArithmetic w(*this, test);
  kit::a_type* wide = type(test->getType());
  kit::an_expr_node* value = rvalue(test);
  // hold() runs while the argument is being built, so its assignment is among the steps by the
  // time sequence() joins them.
  return w.sequence(w.nonzero(w.hold(wide, value, "wide")));
}

// Null when the expression is not one on 128-bit integers, or is one that records of any type allow: a variable,
// a member, an assignment, a call.
kit::an_expr_node* Converter::wideIntegerExpr(const Expr* e, kit::a_type* result_type) {
  const auto* cast_expr = dyn_cast<CastExpr>(e);
  const auto* unary = dyn_cast<UnaryOperator>(e);
  const auto* binary = dyn_cast<BinaryOperator>(e);
  // Result and operands are both looked at, because a comparison or a narrowing cast has a narrow
  // result but a wide operand.
  const bool wide_result = isWide(e->getType());
  const bool wide_operand = (cast_expr && isWide(cast_expr->getSubExpr()->getType())) ||
                            (unary && isWide(unary->getSubExpr()->getType())) ||
                            (binary && (isWide(binary->getLHS()->getType()) || isWide(binary->getRHS()->getType())));
  const auto* subscript = dyn_cast<ArraySubscriptExpr>(e);
  // Tested on its own, since wide_operand does not cover subscripts.
  if (subscript && isWide(subscript->getIdx()->getType())) {
    unsupported(e->getExprLoc(), "a subscript of a 128-bit integer type is not supported");
    return errorNode(result_type, e);
  }
  // Just the condition needs its words here. A conditional with a narrow condition and a wide
  // result ends in null further down unless it folds, as its arms are plain record values.
  if (const auto* conditional = dyn_cast<ConditionalOperator>(e); conditional && isWide(conditional->getCond()->getType()))
    return operation(kit::eok_question, result_type,
                     {wideTruth(conditional->getCond()), rvalue(conditional->getTrueExpr()),
                      rvalue(conditional->getFalseExpr())},
                     e);
  if (!wide_result && !wide_operand) return nullptr;

  // What folds is left to the folding of constants, but for a wide value in a routine, which is made of its words:
  // a wide constant is a record constant, which only data can hold.
  Expr::EvalResult folded;
  // An expression with side effects is not replaced by its value. A folded narrow result, or a
  // wide one outside a routine, goes back to the caller as null; a wide one inside a routine is
  // built from two word constants.
  if (!e->isGLValue() && e->EvaluateAsRValue(folded, context_) && !folded.HasSideEffects && folded.Val.isInt()) {
    if (!wide_result || !routine_state_.routine) return nullptr;
    WideArithmetic w(*this, e);
    const llvm::APSInt bits = folded.Val.getInt().extend(128);
    kit::a_variable* made = w.make(result_type, w.constant(w.word(), bits.extractBitsAsZExtValue(64, 0)),
                                   w.constant(w.word(), bits.extractBitsAsZExtValue(64, 64)));
    return w.sequence(w.value(made));
  }
  // These casts leave the value's bits alone, so they work on the record as a whole.
  if (cast_expr && (cast_expr->getCastKind() == CK_LValueToRValue || cast_expr->getCastKind() == CK_NoOp ||
                    cast_expr->getCastKind() == CK_ToVoid))
    return nullptr;
  if (binary && (binary->getOpcode() == BO_Assign || binary->getOpcode() == BO_Comma)) return nullptr;
  // The steps of each side stay inside that side's own comma expression, so those of the right
  // side do not run when the left side decides.
  if (binary && binary->isLogicalOp())
    return operation(binary->getOpcode() == BO_LAnd ? kit::eok_land : kit::eok_lor, result_type,
                     {wideTruth(binary->getLHS()), wideTruth(binary->getRHS())}, e);
  if (!unary && !binary && !cast_expr) return nullptr;
  // What follows needs generated variables and, for division, a loop, and these have their place
  // in a routine.
  if (!routine_state_.routine) {
    unsupported(e->getExprLoc(), "arithmetic on 128-bit integers outside a function is not supported");
    return errorNode(result_type, e);
  }

  WideArithmetic w(*this, e);
  auto refuse = [&](const char* what) {
    unsupported(e->getExprLoc(), what);
    return errorNode(result_type, e);
  };

  if (cast_expr) {
    const Expr* operand = cast_expr->getSubExpr();
    const CastKind kind = cast_expr->getCastKind();
    // Conversions from and to floating types and pointers end here.
    if (kind != CK_IntegralCast && kind != CK_IntegralToBoolean)
      return refuse("converting a 128-bit integer from or to anything but an integer is not supported");
    kit::a_type* operand_type = type(operand->getType());
    kit::an_expr_node* value = rvalue(operand);
    // Both words count: 2^64 has a low word of 0 and is still true.
    if (kind == CK_IntegralToBoolean) return w.sequence(w.as(result_type, w.nonzero(w.hold(operand_type, value, "wide"))));
    if (wide_result) return w.sequence(w.value(w.widen(value, operand->getType(), result_type)));
    // Narrowing keeps the low word and casts it further: 2^64 + 5 converted to int gives 5.
    return w.sequence(w.as(result_type, w.low(w.hold(operand_type, value, "wide"))));
  }

  // Adds the operand's steps at the moment of the call, so the order of the calls fixes the order
  // in which operands are evaluated.
  auto operand = [&](const Expr* source, kit::a_type* wide) { return w.widen(rvalue(source), source->getType(), wide); };
  if (unary) {
    const Expr* source = unary->getSubExpr();
    kit::a_type* wide = type(source->getType());
    switch (unary->getOpcode()) {
      case UO_Plus: return w.sequence(w.value(operand(source, result_type)));
      case UO_Minus: return w.sequence(w.value(w.negate(result_type, operand(source, result_type))));
      case UO_Not: return w.sequence(w.value(w.complement(result_type, operand(source, result_type))));
      case UO_LNot: {
        // The result of ! is an int, so the operand is widened to its own type and not to
        // result_type.
        kit::a_variable* value = operand(source, wide);
        kit::a_variable* zero = w.make(wide, w.constant(w.word(), 0), w.constant(w.word(), 0));
        return w.sequence(w.as(result_type, w.equal(value, zero, true)));
      }
      case UO_PreInc:
      case UO_PreDec:
      case UO_PostInc:
      case UO_PostDec: {
        // The object is reached through its address, taken once.
        kit::an_expr_node* object = expr(source);
        markAddressTaken(object);
        kit::a_type* pointer = kit::make_pointer_type(wide);
        kit::a_variable* place = w.hold(pointer, operation(kit::eok_address_of, pointer, {object}, e), "place");
        // Makes a new node for each access, one for the load and one for the store, both through
        // the held pointer.
        auto target = [&] {
          kit::an_expr_node* at = operation(kit::eok_indirect, wide, {w.value(place)}, e);
          at->is_lvalue = true;
          return at;
        };
        // Loaded before the store so that the postfix forms can still give it. For x++ at 2^64 - 1
        // the object gets a low word of 0 and a high word of 1, while the value of the expression
        // stays 2^64 - 1.
        kit::a_variable* old = w.hold(wide, toRvalue(target()), "old");
        kit::a_variable* one = w.make(wide, w.constant(w.word(), 1), w.constant(w.word(), 0));
        const bool up = unary->getOpcode() == UO_PreInc || unary->getOpcode() == UO_PostInc;
        kit::a_variable* updated = up ? w.add(wide, old, one) : w.subtract(wide, old, one);
        w.step(operation(kit::eok_assign, wide, {target(), w.value(updated)}, e));
        return w.sequence(w.value(unary->isPrefix() ? updated : old));
      }
      // Operators such as taking an address work the same on any record and are left to the
      // caller.
      default: return nullptr;
    }
  }

  // Binary operators and compound assignments: the computation is in the type of the (converted) left operand.
  const BinaryOperatorKind opcode = binary->getOpcode();
  const auto* compound = dyn_cast<CompoundAssignOperator>(binary);
  // A compound assignment may compute in a wider type than that of its left operand: for int i and
  // __int128 w, i += w computes in __int128 and converts back at the end.
  const QualType computed = compound ? compound->getComputationLHSType() : binary->getLHS()->getType();
  // A shift count is not converted to the left operand's type, so shifts are checked apart: they
  // need a wide left side and a narrow count. The other operators need both sides wide;
  // comparisons are judged by the left side alone, as clang has already brought both to one type.
  if (binary->isShiftOp() || (compound && (opcode == BO_ShlAssign || opcode == BO_ShrAssign))) {
    if (!isWide(computed) || isWide(binary->getRHS()->getType()))
      return refuse("a shift by a 128-bit count is not supported");
  } else if (!isWide(computed) || (!binary->isComparisonOp() && !isWide(binary->getRHS()->getType()))) {
    return refuse("this operation on 128-bit integers is not supported");
  }
  // The left operand is reached through its address below, and a bit field has none.
  if (compound && binary->getLHS()->refersToBitField())
    return refuse("a compound assignment of a 128-bit value to a bit field is not supported");
  kit::a_type* wide = type(computed);
  kit::a_variable* place = nullptr;
  kit::an_expr_node* left_object = nullptr;
  // Reads left_object and place at the time of the call, so it can be used once the compound
  // branch below has set them.
  auto target = [&] {
    kit::an_expr_node* at = operation(kit::eok_indirect, left_object->type, {w.value(place)}, e);
    at->is_lvalue = true;
    return at;
  };
  kit::a_variable* a;
  if (compound) {
    left_object = expr(binary->getLHS());
    markAddressTaken(left_object);
    kit::a_type* pointer = kit::make_pointer_type(left_object->type);
    // The left operand's expression is evaluated once, here. The load and the later store both go
    // through the held pointer, so *p++ += w moves p once.
    place = w.hold(pointer, operation(kit::eok_address_of, pointer, {left_object}, e), "place");
    a = w.widen(toRvalue(target()), binary->getLHS()->getType(), wide);
  } else {
    a = operand(binary->getLHS(), wide);
  }

  kit::a_variable* result = nullptr;
  switch (opcode) {
    case BO_Shl:
    case BO_Shr:
    case BO_ShlAssign:
    case BO_ShrAssign:
      // The count is brought to int, the type in which shift() computes with it.
      result = w.shift(opcode == BO_Shl || opcode == BO_ShlAssign, wide, a, w.as(w.flag(), rvalue(binary->getRHS())));
      break;
    case BO_EQ:
    case BO_NE:
    case BO_LT:
    case BO_GT:
    case BO_LE:
    case BO_GE: {
      kit::a_variable* b = operand(binary->getRHS(), wide);
      kit::an_expr_node* truth;
      // The six comparisons come from two: a > b is b < a, a <= b is not b < a, and a >= b is not
      // a < b.
      if (opcode == BO_EQ || opcode == BO_NE) truth = w.equal(a, b, opcode == BO_EQ);
      else if (opcode == BO_LT) truth = w.less(a, b);
      else if (opcode == BO_GT) truth = w.less(b, a);
      else truth = operation(kit::eok_not, w.flag(), {opcode == BO_LE ? w.less(b, a) : w.less(a, b)}, e);
      return w.sequence(w.as(result_type, truth));
    }
    default: {
      kit::a_variable* b = operand(binary->getRHS(), wide);
      switch (opcode) {
        case BO_Add:
        case BO_AddAssign: result = w.add(wide, a, b); break;
        case BO_Sub:
        case BO_SubAssign: result = w.subtract(wide, a, b); break;
        case BO_Mul:
        case BO_MulAssign: result = w.multiply(wide, a, b); break;
        case BO_And:
        case BO_AndAssign: result = w.bitwise(kit::eok_and, wide, a, b); break;
        case BO_Or:
        case BO_OrAssign: result = w.bitwise(kit::eok_or, wide, a, b); break;
        case BO_Xor:
        case BO_XorAssign: result = w.bitwise(kit::eok_xor, wide, a, b); break;
        case BO_Div:
        case BO_DivAssign: result = w.divide(wide, a, b, false); break;
        case BO_Rem:
        case BO_RemAssign: result = w.divide(wide, a, b, true); break;
        default: return refuse("this operation on 128-bit integers is not supported");
      }
    }
  }
  if (!compound) return w.sequence(w.value(result));
  // The result, converted back to the left operand's type, is stored and is the value of the assignment.
  kit::a_type* left_type = left_object->type;
  // Another wide type takes the same words, a _Bool is true if any bit of either word is set, and
  // a narrower integer keeps the low word cut to its width. With int i at 5 and a right side of
  // 2^32, the sum 0x100000005 is stored as 5.
  const QualType left = binary->getLHS()->getType();
  kit::an_expr_node* converted;
  if (isWide(left))
    converted = w.value(left_type == wide ? result : w.make(left_type, w.low(result), w.high(result)));
  else if (left->isBooleanType())
    converted = w.as(left_type, w.nonzero(result));
  else
    converted = w.as(left_type, w.low(result));
  // Held so that the value of the whole expression is the one that was stored, without loading the
  // object again.
  kit::a_variable* stored = w.hold(left_type, converted, "stored");
  w.step(operation(kit::eok_assign, left_type, {target(), w.value(stored)}, e));
  return w.sequence(w.value(stored));
}

}  // namespace qxc
