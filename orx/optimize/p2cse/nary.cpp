// Sums, products and logical chains: their operands are put in one order, so that equal ones are found, and those
// that two of them have in common are combined once.
//
//   x = a + b + d           t = a + b
//   y = a + b + c     =>    x = t + d
//                           y = t + c

#include <optional>
#include <tuple>

#include "const/const.h"
#include "option/settings.h"
#include "p2cse/graph.h"
#include "util/small_vector.h"

namespace {

struct Term {
  CSE_NODE* node;
  VALUE* value;  // what the operation's slot says
  bool inverted;
  CSE_NODE* inverse = nullptr;  // of a subtracted term or a divisor: its negation or reciprocal, which keys it
};

// Most expressions have two or three terms: their lists stay on the stack.
using Terms = SmallVector<Term, 4>;

Term term_of(CSE_NODE* node) { return {node, node->name ? node->name : node->orig_name, false}; }

// The word of the node that stands for a subtracted term or a divisor of the operation: its negation or its
// reciprocal. A scalar division is a product by a reciprocal only where divisions may become products; the bitwise
// groups key such a term by its flag.
std::optional<operation_word> inverse_word(const OPER* op) {
  switch (op->group()) {
    case OP_GADD: return operation_word{OP_NEG, op->type()};
    case OP_GFMUL: return P2OPT_divide_to_multiply ? std::optional(operation_word{OP_RECIP, op->type()}) : std::nullopt;
    case OP_VGADD: return operation_word{OP_VNEG, op->type()};
    case OP_PVGADD: return operation_word{OP_PVNEG, op->type()}.with_half(op->half());
    case OP_VGFMUL:
    case OP_PVGFMUL: return op->word().with_volatility(NV);
    default: return {};
  }
}

bool is_vector_negation(const CSE_NODE* node, const OPER* sum);

// The operand whose inverse keys the term: a subtracted term or a divisor itself, or the operand of a vector negation
// that the sum adds, which stands for the same value.
CSE_NODE* inverted_operand(CSE_NODE* node, bool inverted, const OPER* op) {
  if (inverted) return node;
  return is_vector_negation(node, op) ? CSE_Operand_In(node, SLOT_src1) : nullptr;
}

// The inverse node of a term that the chain knows, whether or not its value is at hand: in a key it only names a
// value.
CSE_NODE* known_inverse(CSE_NODE* node, bool inverted, const OPER* op) {
  const auto word = inverse_word(op);
  const CSE_NODE* operand = word ? inverted_operand(node, inverted, op) : nullptr;
  if (!operand) return nullptr;
  const int entry = CSE_Key_Entry(operand);
  return CSE_EXPR_Lookup({*word, {&entry, 1}});
}

// An n-ary operation with the nodes of its operands.
struct Expression {
  OPER* op;
  CSE_NODE* old_dest = nullptr;  // of a vector operation
  Terms terms;
  cse_nodes lanes;

  template <class Nodes>
  Expression(OPER* op, const Nodes& operands) : op(op) {
    auto node = operands.begin();
    if (op->has(OPER_PROP_UPDATES_DEST)) old_dest = *node++;
    for (int i = 0; i < op->operands().size(); ++i) {
      const bool inverted = op->has(SLOT_inverted) && op->inverted()[i];
      terms.push_back({*node, op->operands()[i], inverted, known_inverse(*node, inverted, op)});
      ++node;
    }
    lanes.assign(node, operands.end());
  }
  explicit Expression(const CSE_NODE* node) : Expression(node->oper, node->operands) {}

  int size() const { return terms.size(); }
  int key_entry(const Term& term) const;
  void add_key_entries(std::vector<int>& entries) const;
  // Puts the terms into the operation, and adds its operand nodes to the list.
  void write_back(cse_nodes& operands) const;
};

// Floating terms beyond two are rounded in the order in which they stand.
bool may_regroup(const OPER* op) {
  return !op->has(MOD_type) || !TC_Is_Float(op->type()) || P2OPT_associative_transformation;
}

bool may_reorder(const Expression& e) { return e.size() == 2 || may_regroup(e.op); }

// Whether an expression of the word may take an earlier one of its operands whole, or lend itself whole to a later
// one. The complement of an exclusive or is not made of complements of exclusive ors: ~(~(a ^ b) ^ c) is a ^ b ^ c.
bool CSE_Is_Commutative_Group(operation_word word) {
  if (word.is(OP_GBXOROP, OP_VGBXOROP, OP_PVGBXOROP)) return !word.complemented();
  return word.is(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GANDOR, OP_GBANDOR, OP_VGADD, OP_VGIMUL, OP_VGANDOR, OP_VGBANDOR,
                 OP_VGFMUL, OP_PVGADD, OP_PVGIMUL, OP_PVGANDOR, OP_PVGBANDOR, OP_PVGFMUL);
}

// Of a vector sum: the negation of a term, over all the sum's lanes.
bool is_vector_negation(const CSE_NODE* node, const OPER* sum) {
  return sum->is(OP_VGADD) && CSE_Node_Is(node, OP_VNEG) && node->oper->type() == sum->type() &&
         !OPER_Is_Masked(node->oper) && !OPER_Is_Masked(sum) &&
         CSE_Operand_In(node, SLOT_vector_length) == CSE_Node_Of_Value(sum->value_in(SLOT_vector_length));
}

// a - b and a + (-b) have one key, and so have a / b and a * (1 / b).
int Expression::key_entry(const Term& term) const {
  return term.inverse ? CSE_Key_Entry(term.inverse) : CSE_Key_Entry(term.node, term.inverted);
}

// The inverse of a vector term: a negation, or a product that divides 1.0 by it, over the expression's lanes. It only
// keys the expression, so it is made dead and has neither a name nor its lanes among its operands: nothing reads it.
CSE_NODE* new_vector_inverse(operation_word word, const Term& term, const OPER* op) {
  TEMP* result = CSE_New_Reassoc_Temp(op->word(), op->dest());
  OPER* inverse;
  if (word.is(OP_VGFMUL, OP_PVGFMUL)) {
    VALUE* const terms[] = {CONST_Float(TC_Dtype(op->type()), 1.0), term.value};
    const int32_t flags[] = {0, 1};
    inverse = OPER_New_Nary(word, result, {terms, 2}, {flags, 2}, op->lanes());
  } else {
    inverse = OPER_New_Unary(word, result, term.value, op->lanes());
  }
  CSE_NODE* node = CSE_New_Node(OPER_Inherit(inverse, op), {term.node});
  CSE_Order_Node(node, node->oper);
  node->dead = true;
  return node;
}

// Gives each subtracted term and divisor its inverse node, made where the chain has none. An inverse costs nothing
// unless an expression comes to read it: only what is read is written.
void add_inverses(Expression& e) {
  const auto word = inverse_word(e.op);
  if (!word) return;
  for (Term& term : e.terms) {
    CSE_NODE* operand = term.inverse ? nullptr : inverted_operand(term.node, term.inverted, e.op);
    if (!operand) continue;
    if (OPER_Is_Vector(e.op)) {
      term.inverse = new_vector_inverse(*word, operand == term.node ? term : term_of(operand), e.op);
    } else {
      OPER* op = OPER_New_Unary(*word, CSE_New_Reassoc_Temp(e.op->word(), e.op->dest()), term.value);
      term.inverse = CSE_Build_Node(OPER_Inherit(op, e.op), {term.node});
    }
    const int entry = CSE_Key_Entry(operand);
    CSE_Lookup_Expr_Node({*word, {&entry, 1}}, term.inverse);
  }
}

void Expression::add_key_entries(std::vector<int>& entries) const {
  const size_t first = entries.size();
  for (const Term& term : terms) entries.push_back(key_entry(term));
  if (may_reorder(*this)) std::sort(entries.begin() + first, entries.end());
  for (const CSE_NODE* lane : lanes) entries.push_back(CSE_Key_Entry(lane));
}

void Expression::write_back(cse_nodes& operands) const {
  if (op->operands().size() != size()) OPER_Resize(op, SLOT_operands, size());
  if (old_dest) operands.push_back(old_dest);
  for (int i = 0; i < size(); ++i) {
    op->operands()[i] = terms[i].value;
    if (op->has(SLOT_inverted)) op->inverted()[i] = terms[i].inverted;
    operands.push_back(terms[i].node);
  }
  operands.insert(operands.end(), lanes.begin(), lanes.end());
}

// Temps, then addresses, then numbers; among each kind by the key entry, so that a term and its inverse stand
// together and two expressions with terms in common list them in the same order. Equal terms keep their places. The
// lists are short, and an exchange sort leaves a sorted one after a single pass.
void CSE_Sort_Operands(Expression& e) {
  if (!may_reorder(e)) return;
  auto rank = [&](const Term& term) {
    const int kind = VALUE_Is_Const(term.node->name) ? 2 : VALUE_Is_Ltconst(term.node->name);
    return std::pair(kind, e.key_entry(term));
  };
  for (int end = e.size(), exchanged = true; exchanged; --end) {
    exchanged = false;
    for (int i = 1; i < end; ++i)
      if (rank(e.terms[i]) < rank(e.terms[i - 1])) std::swap(e.terms[i], e.terms[i - 1]), exchanged = true;
  }
}

void enter(const Expression& e, CSE_NODE* node, cse_scratch& scratch) {
  cse_lists<int>::held entries(scratch.entries);
  e.add_key_entries(*entries);
  CSE_Lookup_Expr_Node({e.op->word(), *entries}, node);
}

// ---- Common terms

// Which terms of the new expression and of an earlier one are the same.
struct Overlap {
  CSE_NODE* earlier = nullptr;
  std::vector<bool> in_new, in_earlier;
  int count = 0;

  bool is_all_of_new() const { return count == int(in_new.size()); }
  bool is_all_of_earlier() const { return count == int(in_earlier.size()); }
};

// The new expression's terms are taken in order, and each is looked for among the earlier one's terms after the last
// that matched. A term that the earlier expression subtracts or divides by is only matched by one that the new
// expression subtracts or divides by too.
Overlap overlap_of(const Expression& e, CSE_NODE* node) {
  const Expression earlier(node);
  Overlap overlap{node, std::vector<bool>(e.size()), std::vector<bool>(earlier.size())};
  if (earlier.lanes != e.lanes) return overlap;
  int next = 0;
  for (int i = 0; i < e.size(); ++i)
    for (int k = next; k < earlier.size(); ++k) {
      if (earlier.terms[k].inverted && !e.terms[i].inverted) continue;
      if (e.key_entry(e.terms[i]) != earlier.key_entry(earlier.terms[k])) continue;
      overlap.in_new[i] = overlap.in_earlier[k] = true;
      ++overlap.count;
      next = k + 1;
      break;
    }
  return overlap;
}

// Whether the earlier expression may lend terms: it is still to be written, keeps some terms of its own, or its name
// still holds its value.
bool is_candidate(const Overlap& overlap) {
  return CSE_Node_Is_Pending(overlap.earlier) || !overlap.is_all_of_earlier() || CSE_Holder(overlap.earlier);
}

bool can_be_shared(const Overlap& overlap) {
  if (overlap.count < 2 || (overlap.is_all_of_new() && overlap.is_all_of_earlier())) return false;
  if (!overlap.is_all_of_new() && !overlap.is_all_of_earlier()) return true;
  return CSE_Is_Commutative_Group(overlap.earlier->oper->word()) &&
         (overlap.is_all_of_new() || CSE_Is_Available(overlap.earlier));
}

// Whether an earlier expression of the same word can be scored against this one. A vector inverse has the word of its
// product but no terms of its own: it only keys others.
bool is_comparable(const CSE_NODE* other, const Expression& e) {
  return other->oper && other->oper->word() == e.op->word() && other->orig_name &&
         CSE_Same_Kind(other->orig_name, e.op->dest()) && CSE_Is_Reusable(other->oper);
}

// Where the search meets an earlier expression: the first of this one's terms that it reads or follows, or once did,
// and then how many newer readers of that term come before it. None if it is no reader of any term.
std::optional<std::pair<int, int>> place_among_readers(const Expression& e, const CSE_NODE* other) {
  for (int j = 0; j < e.size(); ++j) {
    const pool_array<CSE_NODE*>& readers = e.terms[j].node->successors;
    for (int k = readers.size(); k-- > 0;)
      if (readers[k] == other) return std::pair(j, readers.size() - 1 - k);
  }
  return std::nullopt;
}

// The first of the expressions that share the most terms with this one, each term's readers taken newest first. Whether
// they are shared is its decision alone: a smaller overlap with another is not tried in its place.
//
// Only an overlap of two terms or more is shared, or of one divisor of a product, so the readers need not all be
// scored: those that share two terms are found by the pairs of terms that they were entered with, and only a product
// walks the readers, up to the first that shares a term.
Overlap largest_overlap(const Expression& e) {
  Overlap best;
  std::optional<std::pair<int, int>> best_place;
  const int seen = CSE_New_Stamp();
  for (int i = 0; i < e.size(); ++i)
    for (int k = i + 1; k < e.size(); ++k)
      for (CSE_NODE* other :
           CSE_Expressions_With_Terms(e.op->word(), e.key_entry(e.terms[i]), e.key_entry(e.terms[k]))) {
        if (std::exchange(other->stamp, seen) == seen || !is_comparable(other, e)) continue;
        Overlap overlap = overlap_of(e, other);
        if (overlap.count < 2 || overlap.count < best.count || !is_candidate(overlap)) continue;
        const auto place = place_among_readers(e, other);
        if (!place || (overlap.count == best.count && *place > *best_place)) continue;
        best = std::move(overlap);
        best_place = place;
      }
  if (best.count || !e.op->is(OP_GFMUL)) return best;
  // Those scored above may share a single term too.
  const int walked = CSE_New_Stamp();
  for (const Term& term : e.terms)
    for (int k = term.node->successors.size(); k-- > 0;) {
      CSE_NODE* other = term.node->successors[k];
      if (std::exchange(other->stamp, walked) == walked || !is_comparable(other, e)) continue;
      if (Overlap overlap = overlap_of(e, other); overlap.count > 0 && is_candidate(overlap)) return overlap;
    }
  return best;
}

// Takes the chosen terms out of the list, and returns them.
Terms take_terms(Terms& terms, const std::vector<bool>& chosen) {
  Terms taken, left;
  for (size_t i = 0; i < terms.size(); ++i) (chosen[i] ? taken : left).push_back(terms[i]);
  terms = left;
  return taken;
}

// Whether `node` may be read by `reader`: not if it already waits for the reader.
bool can_precede(CSE_NODE* node, CSE_NODE* reader) {
  return node->stat || CSE_Dependents_Among(reader, {node}).empty();
}

// The node of a part of `whole`: one at hand for the key if `whole` may read it, else a new one computed just before
// `whole`, in whichever block that is. A node that is to be dropped is not taken, as nothing would compute it.
CSE_NODE* CSE_Build_Expression_Node(OPER* op, Span<CSE_NODE* const> operands, cse_key key, CSE_NODE* whole) {
  CSE_NODE* found = whole->stat ? nullptr : CSE_EXPR_Lookup(key);
  if (found && !found->dead && can_precede(found, whole) && CSE_Find_Available_Node(key, op->dest())) {
    CSE_Reuse(op, found);
    return found;
  }
  CSE_NODE* node = CSE_New_Node(op, operands, whole->order);
  TEMP* result = VALUE_As_Temp(op->dest());
  if (whole->stat) {
    node->stat = STAT_Insert_Before(whole->stat, new_stat(op));
    CSE_Node_Set_Orig_Name(node, node->name = result);
    CSE_Name(result).interior = node;
  } else {
    // What `whole` follows, the part follows too: it takes the place of some of its terms.
    node->barrier = whole->barrier;
    CSE_Node_Add_Dependence(node, node->barrier);
    for (CSE_NODE* pred : whole->constraining) CSE_Node_Add_Dependence(node, pred);
    CSE_Node_Add_Label(node, result, op->position);
  }
  CSE_Lookup_Expr_Node(key, node);
  return node;
}

// Makes the common terms a node of their own, which the earlier expression reads from now on. The part subtracts or
// divides by what the new expression does. A part written at once into an earlier block keeps the earlier
// expression's names, which are the ones that hold the terms there.
CSE_NODE* split_off(const Overlap& overlap, const Expression& e, cse_scratch& scratch) {
  CSE_NODE* whole = overlap.earlier;
  Expression rest(whole), part(whole);
  Terms earlier_terms = take_terms(rest.terms, overlap.in_earlier);
  if (whole->stat) {
    part.terms = earlier_terms;
  } else {
    Terms terms = e.terms;
    part.terms = take_terms(terms, overlap.in_new);
  }
  part.op = OPER_Copy(whole->oper);
  part.op->dest() = CSE_New_Reassoc_Temp(part.op->word(), whole->orig_name);
  if (part.op->has(MOD_complemented)) part.op->set_complemented(false);
  if (part.old_dest) part.old_dest = CSE_Node_Of_Value(part.op->dest());
  cse_lists<CSE_NODE*>::held part_operands(scratch.nodes);
  part.write_back(*part_operands);
  cse_lists<int>::held entries(scratch.entries);
  part.add_key_entries(*entries);
  CSE_NODE* node = CSE_Build_Expression_Node(part.op, *part_operands, {part.op->word(), *entries}, whole);

  rest.terms.insert(rest.terms.begin(), term_of(node));
  CSE_Forget_Expr(whole);
  cse_lists<CSE_NODE*>::held operands(scratch.nodes);
  rest.write_back(*operands);
  CSE_Node_Set_Operands(whole, *operands);
  enter(rest, whole, scratch);
  return node;
}

// An earlier expression taken whole: by its name once written, and otherwise by a new temp that it gives its value.
Term whole(CSE_NODE* earlier, const OPER* op) {
  CSE_Use(earlier);
  if (!CSE_Node_Is_Pending(earlier)) return term_of(earlier);
  TEMP* name = CSE_New_Reassoc_Temp(op->word(), earlier->orig_name);
  CSE_Node_Add_Label(earlier, name, op->position);
  return {earlier, name, false};
}

// ---- Reciprocals

// Where among the node's operands it divides by `divisor`.
std::vector<int> divisions_by(const CSE_NODE* divisor, const CSE_NODE* node, operand_type_code type) {
  std::vector<int> places;
  if (!CSE_Node_Is(node, OP_GFMUL) || !CSE_Node_Is_Pending(node) || node->oper->type() != type) return places;
  for (int i = 0; i < node->operands.size(); ++i)
    if (node->oper->inverted()[i] && node->operands[i] == divisor) places.push_back(i);
  return places;
}

// The reciprocal of the divisor: one at hand, read as a sum taken whole is, or a new one.
Term reciprocal_of(const Term& divisor, const OPER* product) {
  const int entry = CSE_Key_Entry(divisor.node);
  const cse_key key = {{OP_RECIP, product->type()}, {&entry, 1}};
  if (CSE_NODE* found = CSE_Find_Available_Node(key, product->dest())) return whole(found, product);
  OPER* op = OPER_New_Unary(key.word, CSE_New_Reassoc_Temp(product->word(), product->dest()), divisor.value);
  CSE_NODE* node = CSE_Build_Node(OPER_Inherit(op, product), {divisor.node});
  CSE_Lookup_Expr_Node(key, node);
  return term_of(node);
}

// A product that has a single term in common with an earlier one that is still to be written: when the first term
// that they share is a divisor, both may multiply by its reciprocal. The new product does so from now on; the earlier
// one stays a division. Whether there was such a divisor.
bool multiply_by_shared_reciprocal(Expression& e, const Overlap& overlap) {
  const int shared = std::find(overlap.in_new.begin(), overlap.in_new.end(), true) - overlap.in_new.begin();
  Term& divisor = e.terms[shared];
  if (!divisor.inverted) return false;
  divisor = reciprocal_of(divisor, e.op);
  return true;
}

// The node that has the expression's value, if there is one or can be. Otherwise as many of its terms as possible have
// been replaced by nodes that combine them.
CSE_NODE* find_or_share(Expression& e, cse_scratch& scratch) {
  for (;;) {
    CSE_Sort_Operands(e);
    cse_lists<int>::held entries(scratch.entries);
    e.add_key_entries(*entries);
    if (CSE_NODE* found = CSE_Find_Available_Node({e.op->word(), *entries}, e.op->dest())) return found;
    if (!P2OPT_divide_to_multiply) return nullptr;

    // Taking a reciprocal for a divisor regroups nothing.
    const bool regroups = may_regroup(e.op);
    const Overlap overlap = regroups || e.op->is(OP_GFMUL) ? largest_overlap(e) : Overlap();
    if (overlap.count == 1 && e.op->is(OP_GFMUL) && CSE_Node_Is_Pending(overlap.earlier)) {
      if (multiply_by_shared_reciprocal(e, overlap)) continue;
      return nullptr;
    }
    if (!regroups || !can_be_shared(overlap)) return nullptr;
    if (overlap.is_all_of_new()) return split_off(overlap, e, scratch);
    const Term common =
        overlap.is_all_of_earlier() ? whole(overlap.earlier, e.op) : term_of(split_off(overlap, e, scratch));
    take_terms(e.terms, overlap.in_new);
    e.terms.push_back(common);
  }
}

}  // namespace

bool CSE_Is_Increment_Candidate(const OPER* op) {
  return op->is(OP_GADD) && !OPER_Is_Volatile(op) && TC_Is_Word_Integer(op->type());
}

void CSE_Build_Nary(OPER* op, bool is_protected, cse_scratch& scratch) {
  cse_operand_nodes operands(op, scratch);
  Expression e(op, *operands);
  const bool reusable = CSE_Is_Reusable(op);
  // The subtracted term first: a - b and -b + a are one sum, also where the terms keep their order.
  if (op->is(OP_GADD, OP_VGADD, OP_PVGADD) && e.size() >= 2 && !e.terms[0].inverted && e.terms[1].inverted)
    std::swap(e.terms[0], e.terms[1]);
  if (reusable) add_inverses(e);
  if (!is_protected || !op->is(OP_GADD)) {
    if (CSE_NODE* found = reusable ? find_or_share(e, scratch) : nullptr) return CSE_Reuse(op, found);
    CSE_Sort_Operands(e);
  }
  // The operand nodes were copied into the expression, so their list is free to take the written ones.
  operands->clear();
  e.write_back(*operands);
  CSE_NODE* node = CSE_Build_Node(op, *operands);
  if (reusable) enter(e, node, scratch);
}

void CSE_Share_Reciprocal(CSE_NODE* reciprocal) {
  if (!P2OPT_divide_to_multiply || CSE_Is_Pinned(reciprocal->name) || !CSE_Is_Reusable(reciprocal->oper)) return;
  CSE_NODE* divisor = reciprocal->operands[0];
  for (CSE_NODE* product : CSE_Readers(divisor)) {
    // The reciprocal cannot move up across a barrier.
    if (product->barrier != reciprocal->barrier || product == reciprocal->barrier) continue;
    for (int place : divisions_by(divisor, product, reciprocal->oper->type())) {
      reciprocal->order = std::min(reciprocal->order, product->order);
      product->oper->inverted()[place] = false;
      CSE_Node_Set_Operand(product, place, reciprocal);
    }
  }
}
