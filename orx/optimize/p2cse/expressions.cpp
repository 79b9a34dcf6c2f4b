// Finds a node by its operation and its operands.

#include "p2cse/graph.h"
#include "util/hash_table.h"

namespace {

struct key_traits {
  static int hash(cse_key key) {
    uint32_t sum = key.word.bits();
    for (int entry : key.entries) sum = sum * 1000003 + entry;
    return sum & INT32_MAX;
  }
  static bool equal(cse_key a, cse_key b) {
    return a.word == b.word && std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end());
  }
};

hash_table<cse_key, CSE_NODE*, key_traits> expressions;

// Two terms of an expression, the smaller entry first.
struct term_pair {
  uint32_t word;
  int first, second;
};

struct term_pair_traits {
  static int hash(term_pair key) { return (key.word * 1000003u + key.first) * 1000003u + key.second & INT32_MAX; }
  static bool equal(term_pair a, term_pair b) {
    return a.word == b.word && a.first == b.first && a.second == b.second;
  }
};

// The expressions that have been entered with both terms of a pair, oldest first. A sum that shares terms with another
// shares two of them, so these are what the search for shared terms scores, and it need not score each of the
// thousands of readers that a constant can have. Entries are never taken out: the search scores an expression as its
// operands are now.
hash_table<term_pair, pool_array<CSE_NODE*>, term_pair_traits> by_term_pair;

term_pair pair_of(operation_word word, int one, int other) {
  return {word.bits(), std::min(one, other), std::max(one, other)};
}

// Only the terms of an n-ary expression are paired, not the lengths that follow them in its key.
void index_term_pairs(CSE_NODE* node) {
  if (!node->oper || !node->oper->has(SLOT_operands)) return;
  const Span<const int> entries = node->expr_key.entries;
  const int terms = std::min<int>(entries.size(), node->oper->operands().size());
  for (int i = 0; i < terms; ++i)
    for (int k = i + 1; k < terms; ++k) {
      const term_pair key = pair_of(node->expr_key.word, entries[i], entries[k]);
      pool_array<CSE_NODE*>* nodes = HASH_Lookup(by_term_pair, key);
      if (!nodes) {
        HASH_Insert(by_term_pair, key, {});
        nodes = HASH_Lookup(by_term_pair, key);
      }
      if (nodes->empty() || nodes->back() != node) nodes->push_back(node, CSE_node_pool);
    }
}

// The table keeps its keys, which the caller's lists would not outlive.
cse_key kept(cse_key key) {
  int* entries = pool_new_array<int>(CSE_node_pool, key.entries.size());
  std::copy(key.entries.begin(), key.entries.end(), entries);
  return {key.word, {entries, size_t(key.entries.size())}};
}

}  // namespace

void CSE_EXPR_Init() {
  HASH_Create(expressions, 0, CSE_EXPR_table_pool, CSE_entry_pool);
  HASH_Create(by_term_pair, 0, CSE_EXPR_table_pool, CSE_entry_pool);
}

CSE_NODE* CSE_EXPR_Lookup(cse_key key) {
  CSE_NODE** found = HASH_Lookup(expressions, key);
  return found ? *found : nullptr;
}

void CSE_EXPR_Insert(cse_key key, CSE_NODE* node) { HASH_Insert(expressions, kept(key), node); }

void CSE_EXPR_Remove(cse_key key) {
  if (HASH_Lookup(expressions, key)) HASH_Delete(expressions, key);
}

void CSE_Lookup_Expr_Node(cse_key key, CSE_NODE* node) {
  node->expr_key = kept(key);
  HASH_Insert(expressions, node->expr_key, node);
  index_term_pairs(node);
}

// A later node may have taken over the key.
void CSE_Forget_Expr(CSE_NODE* node) {
  if (CSE_EXPR_Lookup(node->expr_key) == node) CSE_EXPR_Remove(node->expr_key);
  node->expr_key = {};
}

CSE_NODE* CSE_Find_Available_Node(cse_key key, const VALUE* result) {
  CSE_NODE* node = CSE_EXPR_Lookup(key);
  return node && CSE_Same_Kind(node->orig_name, result) ? CSE_Use(node) : nullptr;
}

void CSE_Rekey(CSE_NODE* node, const CSE_NODE* from, const CSE_NODE* to) {
  if (node->expr_key.entries.empty()) return;
  const bool entered = CSE_EXPR_Lookup(node->expr_key) == node;
  std::vector<int> entries(node->expr_key.entries.begin(), node->expr_key.entries.end());
  for (int& entry : entries)
    if (entry / 2 == from->number) entry = CSE_Key_Entry(to, entry % 2);
  if (entered) CSE_EXPR_Remove(node->expr_key);
  node->expr_key = kept({node->expr_key.word, {entries.data(), entries.size()}});
  if (entered) HASH_Insert(expressions, node->expr_key, node);
  index_term_pairs(node);
}

Span<CSE_NODE* const> CSE_Expressions_With_Terms(operation_word word, int one, int other) {
  const pool_array<CSE_NODE*>* nodes = HASH_Lookup(by_term_pair, pair_of(word, one, other));
  if (!nodes) return {};
  return {nodes->begin(), size_t(nodes->size())};
}
