// Prints the flow graph. What an analysis leaves on the blocks is printed only while the analysis is valid, since
// afterwards it may point to anything.

#include "dump_graph/dump_graph.h"

#include <map>
#include <vector>

#include "const/temp_set.h"
#include "dump_graph/print.h"
#include "il/dominators.h"
#include "il/phase.h"
#include "il/qloop.h"
#include "option/settings.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"

namespace {

// Only the pointer itself is copied before the test, and it is not followed, so a stale field can
// be passed in. A dropped analysis and a field that was never set both come back as null, and the
// callers cannot tell them apart.
template <class T>
T* if_valid(info_id info, T* result) {
  return phase_info_valid(info) ? result : nullptr;
}

void print_block_line(const char* label, const BBLOCK* block) {
  block ? print("%s%d\n", label, block->number) : print("%sNULL\n", label);
}

// The neighbours print in list order, and no analysis has to be valid for them.
void print_list_line(const char* label, LIST<BBLOCK*> blocks) {
  print("%s", label);
  for (const BBLOCK* block : blocks) print(" %d", block->number);
  dump_newline();
}

// With a `continuation` indent, a line holds ten numbers.
template <class Blocks>
void print_blocks_line(const char* label, const Blocks& blocks, int continuation) {
  constexpr int per_line = 10;
  print("%s", label);
  int count = 0;
  for (const BBLOCK* block : blocks) {
    // The break comes before a number, so exactly ten blocks leave no empty line behind. With 23
    // blocks it falls before the 11th and the 21st. The test of `count` itself keeps 0 % 10 == 0
    // from breaking the line before the first number.
    if (continuation && count && count % per_line == 0) print("\n%*s", continuation, "");
    print(" %d", block->number);
    ++count;
  }
  dump_newline();
}

void print_set_line(const char* label, const bit_set* set, int continuation = 0) {
  // A null set prints like an empty one: the label and nothing after it. The empty vector is there
  // only to give the template something to loop over.
  if (!set) return print_blocks_line(label, std::vector<const BBLOCK*>(), continuation);
  print_blocks_line(label, BBLOCK_table.members(set), continuation);
}

// The blocks that stand in the relation to `block`, as a set of them would print.
void print_related_line(const char* label, info_id info, bool (*related)(const BBLOCK*, const BBLOCK*),
                        const BBLOCK* block, int continuation = 0) {
  // Tries every block of the table against `block`, with the candidate as the first argument:
  // DOM_Dominates(other, block) therefore collects the dominators of `block`. If the analysis is
  // not valid, `related` is never called and the label stands alone.
  std::vector<const BBLOCK*> blocks;
  if (phase_info_valid(info))
    for (const BBLOCK* other : BBLOCK_table)
      if (related(other, block)) blocks.push_back(other);
  print_blocks_line(label, blocks, continuation);
}

void print_qloop_line(const char* label, const QLOOP* qloop) {
  print("%s", label);
  dump_qloop_header(qloop);
  dump_newline();
}

void print_entries() {
  print("Entry bblocks:");
  for (const BBLOCK* block : entry_bblocks) {
    // The routine is read from the first statement, which is looked at only when the block passes
    // as an entry. A listed block that does not pass prints with empty brackets, as in " 5()".
    const RDECL* routine = BBLOCK_Is_Entry(block) ? block->first_stat->oper->routine() : nullptr;
    print(" %d(%s", block->number, routine ? routine->name : "");
    if (routine && routine->user_defined_name && *routine->user_defined_name) print(",%s", routine->user_defined_name);
    print(")");
  }
  dump_newline();
}

// Prints one value to a line below the label. `temps` must not be null here, and print_live_temps
// sees to that.
void print_temps(const char* label, const bit_set* temps) {
  print("%s:\n", label);
  for (const TEMP* temp : TEMP_Set_Members(temps)) {
    print_blanks(4);
    dump_value(temp);
    dump_newline();
  }
}

// The two halves differ when there is nothing to show: a missing in-set leaves no trace, while a
// missing out-set is reported as not calculated. A set that exists but is empty prints its heading
// alone.
void print_live_temps(const BBLOCK* block) {
  if (const bit_set* in = if_valid(info_id::LT_Compute, block->live_temps_in)) print_temps("live_temps_in", in);
  if (const bit_set* out = if_valid(info_id::LT_Compute, block->live_temps_out))
    print_temps("live_temps_out", out);
  else
    print("live_temps_out: Not calculated.\n");
}

void print_rtc_in(const BBLOCK* block) {
  print("rtc_in:\n");
  // Members are turned into tdefs through TDEF_table, so the set is of use only while its analysis
  // holds. Otherwise the heading stands alone.
  if (!if_valid(info_id::RTC_Compute, block->rtc_in)) return;
  for (const TDEF* tdef : TDEF_table.members(block->rtc_in)) {
    print_blanks(4);
    dump_tdef(tdef);
    dump_newline();
  }
}

// Walks the statements and checks the links on the way. `previous` starts as null, so a first
// statement with a predecessor is reported too. The messages come before the statement they
// concern, hence "following stat".
void print_stats(const BBLOCK* block) {
  print("stats:\n");
  const STAT* previous = nullptr;
  for (const STAT* stat : block->stats()) {
    if (stat->prev != previous) print("    ERROR:  following stat has bad pred.\n");
    if (stat->bblock != block) print("    ERROR:  following stat has bad bblock.\n");
    dump_stat(stat);
    previous = stat;
  }
  // After the walk `previous` is the last statement reached, or null for a block without
  // statements, and last_stat has to agree in both cases.
  if (block->last_stat != previous) print("ERROR:  bblock has bad last_stat.\n");
}

void print_block(const BBLOCK* block) {
  print("BBLOCK %d:\n", block->number);
  if (BBLOCK_Is_Entry(block)) print("(an entry bblock)\n");
  print_list_line("preds:", block->preds);
  print_list_line("succs:", block->succs);

  // Prefers the wider analysis if it is valid. The choice is tested again in print_related_line,
  // so when neither is valid the reachables line is empty.
  const info_id reachability = phase_info_valid(info_id::DOM_All_Reachable_Compute) ? info_id::DOM_All_Reachable_Compute
                                                                                    : info_id::DOM_Reachable_Compute;
  // A plain number leads nowhere, so it is printed without the validity test that the pointers
  // below need.
  if (DGOPT_show_dfo_number) print("dfo number: %d\n", block->dfo_number);
  if (DGOPT_show_dfo_parent) print_block_line("dfo parent: ", if_valid(info_id::DFO_Compute, block->dfo_parent));
  if (DGOPT_show_dominators) print_related_line("dominators:", info_id::DOM_Compute, DOM_Dominates, block);
  if (DGOPT_show_dom_parent)
    print_block_line("dom parent:", if_valid(info_id::DOM_Compute_Immediates, block->dom_parent));
  if (DGOPT_show_rev_doms)
    print_related_line("rev_doms:    ", info_id::DOM_Reverse_Dominate_Compute, DOM_Post_Dominates, block, 13);
  if (DGOPT_show_rev_dom_immd)
    print_block_line("rev dom immd: ", if_valid(info_id::DOM_Compute_Reverse_Dominate_Immediates, block->rev_dom_immd));
  if (DGOPT_show_reachables) {
    // DOM_Reaches takes the starting block first, whereas print_related_line passes the candidate
    // first. The swap makes the line list the blocks that `block` reaches, not those that reach
    // it.
    auto reached_from = [](const BBLOCK* other, const BBLOCK* from) { return DOM_Reaches(from, other); };
    print_related_line("reachables:  ", reachability, reached_from, block, 11);
  }
  if (DGOPT_show_qloop_parent) print_qloop_line("qloop parent: ", if_valid(info_id::QLOOP_Compute, block->qloop));
  if (DGOPT_show_live_temps_out) print_live_temps(block);
  if (DGOPT_show_rtc_in) print_rtc_in(block);
  if (DGOPT_show_stats) print_stats(block);
}

// The type is passed in because it comes from the list on which the fact was found. `next_assrt`
// is the next fact of that same list. The gcd and base are printed for the two modulo types only.
void print_assertion(const ASSRT* fact, ASSRT_TYPE type) {
  print("\nAssertion %d:\ntype: ", fact->number);
  dump_assertion_type(type);
  fact->next_assrt ? print("\nnext_assrt: %d\n", fact->next_assrt->number) : print("\nnext_assrt: NULL\n");
  print("expr:\n");
  dump_address_factor(4, fact->expr);
  if (type == ASSRT_EQ_MOD || type == ASSRT_NE_MOD)
    print("non_const_gcd: %d\nbase: %d\n", fact->non_const_gcd, fact->base);
}

void print_assertions() {
  // Several derivations may lead to the same fact. The map keeps the first find for each number
  // and puts the facts in ascending order, whatever order the statements had.
  std::map<int, std::pair<const ASSRT*, ASSRT_TYPE>> by_number;
  for (const STAT* stat : STAT_table) {
    const derivation* derived = stat->oper->has(OPER_PROP_DERIVED) ? stat->oper->derivation() : nullptr;
    // A removed derivation is passed over before its facts are touched. A fact that no remaining
    // derivation leads to does not appear in the dump.
    if (!derived || derived->size == derivation::removed || !derived->assrt_info) continue;
    for (ASSRT_TYPE type : assertion_types)
      for (const ASSRT* fact = derived->assrt_info->facts[type]; fact; fact = fact->next_assrt)
        by_number.try_emplace(fact->number, fact, type);
  }
  print("Assertions:\n");
  for (const auto& [number, fact] : by_number) print_assertion(fact.first, fact.second);
  dump_newline();
}

void print_qloops() {
  const QLOOP* first = if_valid(info_id::QLOOP_Compute, QLOOP_first);
  print_qloop_line("Qloop tree root: ", first);
  print("Qloops:\n");
  // The numbers are counted along the `next` chain during this dump and are not stored in the
  // qloops. References between qloops are therefore printed by header block instead.
  int number = 0;
  for (const QLOOP* qloop = first; qloop; qloop = qloop->next) {
    print("\nQloop %d:\n", ++number);
    print_block_line("header: ", qloop->header);
    print_block_line("pre-header: ", qloop->pre_header);
    print_set_line("entrances:", qloop->entrances);
    print_set_line("back_edges:", qloop->back_edges);
    print_set_line("exits:", qloop->exits);
    print_set_line("bblocks:", qloop->bblocks);
    print_qloop_line("prev: ", qloop->prev);
    print_qloop_line("next: ", qloop->next);
    print_qloop_line("parent: ", qloop->parent);
    print_qloop_line("first_child: ", qloop->first_child);
    print_qloop_line("next_sibling: ", qloop->next_sibling);
  }
  dump_newline();
}

// Two loads cannot conflict over a location, since neither writes, so that question is skipped for
// them. They may still compete for a card or a bank, so those two answers are always asked for.
// "NA" is padded to the eight columns of the other answers.
void print_conflict(const STAT* s, const STAT* t) {
  auto contention = [&](DIS_RES_TYPE resolution) {
    return dis_answer_name(DIS_Operand_Operand(resolution, s->oper, false, t->oper, false));
  };
  const bool both_load = OPER_Is_Load(s->oper) && OPER_Is_Load(t->oper);
  const char* location = both_load ? "NA      " : dis_answer_name(DIS_Stat_LocCon_Ref_Ref(s, t));
  print("    stat %-4d vs. stat %-4d  loc: %s  bus/card: %s  bank: %s\n", s->number, t->number, location,
        contention(DIS_RES_CARD), contention(DIS_RES_BANK));
}

void print_disambiguation() {
  std::vector<const STAT*> accesses;
  for (const STAT* stat : STAT_table)
    if (OPER_Is_Memref(stat->oper) && stat->oper->has(OPER_PROP_DERIVED)) accesses.push_back(stat);
  print("Disambiguation results:\n\n");
  // Each pair is printed in both orders, so n accesses give n * (n - 1) lines: 4 accesses give 12.
  for (const STAT* s : accesses)
    for (const STAT* t : accesses)
      if (s != t) print_conflict(s, t);
}

}  // namespace

void dump_flow_graph() {
  DumpSections sections;
  sections.add(DGOPT_show_entry_list, print_entries);
  for (const BBLOCK* block : BBLOCK_table) sections.add(DGOPT_show_graph, [&] { print_block(block); });
  sections.add(DGOPT_show_assertions, print_assertions);
  sections.add(DGOPT_show_qloops, print_qloops);
  sections.add(DGOPT_show_disambiguation, print_disambiguation);
  // Flushing hands the text to the system now, so the dump survives if the process stops
  // abnormally later.
  fflush(info_output_file);
}

// Writes the graph in the DOT language of Graphviz, using only block numbers and successors. The
// name goes in without quotes, so it has to be a valid DOT identifier as it stands.
void dump_flow_graph_dot(const char* graph_name) {
  print("digraph %s{\n", graph_name);
  for (const BBLOCK* block : BBLOCK_table) {
    // A block without successors starts no edge, and if none leads to it either it would be absent
    // from the drawing. Naming it alone makes it a node. For block 1 leading to block 2, the lines
    // are "1 -> 2" and "2".
    if (block->succs.empty()) print("  %d\n", block->number);
    for (const BBLOCK* succ : block->succs) print("  %d -> %d\n", block->number, succ->number);
  }
  print("}\n");
}

// Null is allowed for the qloop, but a qloop that exists must have a header.
void dump_qloop_header(const QLOOP* qloop) { qloop ? print("(header is %d)", qloop->header->number) : print("NULL"); }

const char* dis_answer_name(DIS_ANSWER answer) {
  // Indexed by the answer, so the order has to follow the enumerators of DIS_ANSWER. All names are
  // eight characters wide to keep the columns of print_conflict in line. The cast to size_t turns
  // a negative value into a huge one, which the check then rejects.
  static constexpr const char* names[] = {"no      ", "possible", "definite"};
  require(size_t(answer) < std::size(names), "Unrecognized DIS_ANSWER.");
  return names[answer];
}
