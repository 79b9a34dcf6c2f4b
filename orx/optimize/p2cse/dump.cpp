// Prints the nodes and the tables of the current chain.

#include <map>
#include <set>

#include "const/value_text.h"
#include "p2cse/graph.h"
#include "symtab/var.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Puts a space before the first item and a comma before each later one, told apart by whether the
// text is still empty. Items 3 and 7 between brackets give "[ 3, 7 ]", and an empty list gives "[
// ]".
template <class Items, class Text>
std::string listed(const char* open, const Items& items, const char* close, Text text_of) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? " " : ", ") + text_of(item);
  return open + text + " " + close;
}

// A plain function rather than std::to_string itself, whose overloads would keep the template
// above from deducing the type of text_of.
std::string number_text(int number) { return std::to_string(number); }

// A list of values prints into a buffer of this many characters; a longer one ends in "...".
constexpr size_t kValueListRoom = 1000;
constexpr std::string_view kCut = "...";

std::string values_text(const pool_array<TEMP*>& values) {
  std::string text = listed("{", values, "}", VALUE_Text);
  // The cut also takes the closing brace. A text of 1000 characters stays whole; one of 1001 keeps
  // its first 997 and gets the three dots, which makes 1000 again.
  if (text.size() > kValueListRoom) text.replace(kValueListRoom - kCut.size(), std::string::npos, kCut);
  return text;
}

template <class Nodes>
std::string nodes_text(const Nodes& nodes) {
  return listed("[", nodes, "]", [](const CSE_NODE* node) { return number_text(node->number); });
}

// An inverted operand has a tilde.
std::string entries_text(Span<const int> entries) {
  // An entry is twice the node's number, plus one if inverted: 14 prints as "7" and 15 as "~7".
  return listed("[", entries, "]", [](int entry) { return (entry % 2 ? "~" : "") + number_text(entry / 2); });
}

// The text goes in as an argument, never as the format, so a percent sign in it prints as it
// stands.
void print_field(const char* label, const std::string& text) {
  fprintf(info_output_file, "\t%s %s\n", label, text.c_str());
}

void print_last_read_wr(const CSE_NODE* node) {
  if (node->last_read_wr) print_field("last read-wr:", number_text(node->last_read_wr->number));
}

// Optional fields that are null or empty leave no line. A leaf ends early, after its successors
// and its last read-wr.
void dump_node(const CSE_NODE* node) {
  fprintf(info_output_file, "%d:\n", node->number);
  const bool is_leaf = node->kind == CSE_LEAF;
  if (node->name) print_field("name:", VALUE_Text(node->name));
  if (node->orig_name && !is_leaf) {
    std::string orig = VALUE_Text(node->orig_name);
    // The required type is worth a note only where it differs from that of the original name.
    if (node->required_dtype != node->orig_name->dtype)
      orig += " (requires (" + DTYPE_Text(node->required_dtype) + "))";
    print_field("orig name:", orig);
  }
  if (!node->labels.empty()) print_field("labels:", values_text(node->labels));
  if (!is_leaf) print_field("oper:", node->oper ? OPER_Text(node->oper) : "(nil)");
  if (!node->successors.empty()) print_field("successors:", nodes_text(node->successors));
  if (is_leaf) return print_last_read_wr(node);

  if (!node->operands.empty()) print_field("operands:", nodes_text(node->operands));
  if (!node->constraining.empty()) print_field("constraining:", nodes_text(node->constraining));
  if (!node->expr_key.entries.empty()) print_field("expr_key:", entries_text(node->expr_key.entries));
  // The set stays null until CSE_Compute_Descendants or an added edge makes one, so the pointer is
  // tested before the contents.
  if (node->descendants && !BITSET_Is_Empty(node->descendants))
    print_field("descendants:", listed("{", *node->descendants, "}", number_text));
  // Node numbers index CSE_all_nodes and so are not negative; here and in the leaf links below, -1
  // can stand for a null pointer.
  print_field("dead:", format_text("%d  killed: %d  miscellaneous: %d  written-def: %d  stat: %d", node->dead,
                                   node->killed, node->miscellaneous, node->written_def, node->stat ? node->stat->number : -1));
  print_last_read_wr(node);
  print_field("remaining-count:",
              format_text("%d  successor-count: %d", node->remaining_count, node->successor_count));
  if (node->on_leaf_list)
    print_field("previous-leaf:",
                format_text("%d  next-leaf: %d", node->previous_leaf ? node->previous_leaf->number : -1,
                            node->next_leaf ? node->next_leaf->number : -1));
}

// Writes the frame of a table and hands print_entries a function that prints one pair, so each
// caller keeps its own walk and its own filter.
template <class Print>
void dump_table(const char* title, Print print_entries) {
  fprintf(info_output_file, "\n%s = {\n", title);
  print_entries([](const std::string& key, const std::string& value) {
    fprintf(info_output_file, "\t[ %s, %s ]\n", key.c_str(), value.c_str());
  });
  fputs("}\n", info_output_file);
}

}  // namespace

std::string CSE_Node_List_Text(Span<CSE_NODE* const> nodes) { return nodes_text(nodes); }

// Prints the nodes in the reverse of their order in CSE_all_nodes. It has to run before
// CSE_Full_Reset, which rewinds the pools behind them.
void CSE_Dump_Nodes() {
  fputs("\nCSE_NODEs = \n", info_output_file);
  std::for_each(CSE_all_nodes.rbegin(), CSE_all_nodes.rend(), dump_node);
}

void CSE_EXPR_Dump() {
  dump_table("CSE_EXPR", [](auto print) {
    for (const CSE_NODE* node : CSE_all_nodes) {
      // The walk goes over the nodes, not the table. A node whose key was forgotten or taken over
      // by a later node is not what the lookup returns, and is passed over.
      if (CSE_EXPR_Lookup(node->expr_key) != node) continue;
      std::string word;
      OP_Format(word, node->expr_key.word);
      print("[ " + word + " " + entries_text(node->expr_key.entries) + " ]", number_text(node->number));
    }
  });
}

void CSE_PACK_Dump() {
  // Ordered containers make the output go by pack name and then by node number. They hold copies,
  // so nothing printed after the mark is restored depends on the scratch pool.
  std::map<std::string, std::set<int>> packs;
  pool_mark_record mark;
  pool_save_mark(CSE_pack_scratch_pool, &mark);
  for (int number : *CSE_PACK_All_Nodes()) {
    const CSE_NODE* node = CSE_all_nodes[number];
    const PACK* pack = node->oper->var()->pack;
    // Variables without a pack and those in a template pack share one entry.
    packs[pack && pack->alloc != ALLOC_TEMPLATE ? pack->name : "<template>"].insert(node->number);
  }
  pool_restore_mark(CSE_pack_scratch_pool, mark);
  dump_table("CSE_PACK", [&](auto print) {
    for (const auto& [name, nodes] : packs) print(name, listed("{", nodes, "}", number_text));
  });
}

// A constant keeps its leaf for the whole chain, so its two maps are alike.
void CSE_NAME_Dump() {
  for (const std::string map : {"initial", "interior"}) {
    dump_table(("CSE_NAME " + map + " hash map").c_str(), [](auto print) {
      for (const CSE_NODE* node : CSE_all_nodes)
        if (node->name && !VALUE_Is_Temp(node->name)) print(VALUE_Text(node->name), number_text(node->number));
    });
    dump_table(("CSE_NAME " + map + " ptr map").c_str(), [&](auto print) {
      for (const TEMP* temp : temp_table) {
        if (!temp->cse) continue;
        // The initial node is read only for a temp written in the current block; for others the
        // interior node serves both maps. With initial node 4 and interior node 9, a temp written
        // in this block prints 4 in the first map and 9 in the second. A null choice prints
        // nothing.
        const bool overwritten = map == "initial" && temp->cse->written_in == CSE_block.block;
        if (const CSE_NODE* node = overwritten ? temp->cse->initial : temp->cse->interior)
          print(VALUE_Text(temp), number_text(node->number));
      }
    });
  }
}

// The raw forms: one line per value, with the level at which it was mapped. A temp's map counts for the current level
// only, so every one printed has that level.
namespace {

void raw_map_header(const char* title) {
  fprintf(info_output_file, "%s\t(guard level =  %d)\n", title, CSE_guard_level);
  fputs("Value\t  ->\tcse_node\tguard level\n", info_output_file);
}

void raw_map_entry(const VALUE* value, const CSE_NODE* node) {
  fprintf(info_output_file, "%s\t  ->\t%d\t%d\n", VALUE_Text(value).c_str(), node->number, CSE_guard_level);
}

}  // namespace

void CSE_NAME_Initial_Hash_Map_Dump() {
  raw_map_header("CSE_NAME Initial Hash Map Dump\n");
  for (const CSE_NODE* node : CSE_all_nodes)
    if (node->name && !VALUE_Is_Temp(node->name)) raw_map_entry(node->name, node);
}

// Shows the interior nodes alone, so a temp written in the current block appears with its latest
// node, not its initial one.
void CSE_NAME_Interior_Ptr_Map_Dump() {
  raw_map_header("CSE_NAME Interior Ptr Map Dump\n");
  for (const TEMP* temp : temp_table)
    if (temp->cse && temp->cse->interior) raw_map_entry(temp, temp->cse->interior);
}
