// The flow graph and the loop nest, for other programs to draw or read.

#include <vector>

#include "codegen/listings/listings.h"
#include "codegen/listings/loop_nest_queries.h"
#include "codegen/state.h"
#include "il/qloop.h"
#include "source_info/position.h"
#include "util/text.h"

namespace {

// Null gives -1, and so does a loop without a header, so the printers below can pass on missing
// blocks and loops without a test.
int number_of(const BBLOCK* block) { return block ? block->number : -1; }
int number_of(const QLOOP* loop) { return loop ? number_of(loop->header) : -1; }

std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string text;
  for (size_t i = 0; i < texts.size(); i++) text += (i ? separator : "") + texts[i];
  return text;
}

// Takes the range by value, so a caller can hand over a list that it has just built. An empty
// range gives "[]".
template <class Range>
std::string number_list(Range range) {
  std::string text = "[";
  // Once a number is in, the text is longer than its opening bracket, and only then is a comma
  // due: blocks 3 and 7 take it from "[" to "[3" to "[3,7".
  for (const auto* each : range) text += (text.size() > 1 ? "," : "") + std::to_string(number_of(each));
  return text + "]";
}

// Collects fields in the order of the calls to add, which is the order they print in. Values go in
// as they are, so a text must come already quoted and a list already in its brackets.
class json_object {
 public:
  void add(const char* key, const std::string& value) {
    fields_.push_back(format_text("      %-14s:%s", json_quoted(key).c_str(), value.c_str()));
  }
  void add(const char* key, int value) { add(key, std::to_string(value)); }
  // Line numbers are unsigned; through the int overload one above 2147483647 would print as
  // negative.
  void add(const char* key, uint32_t value) { add(key, std::to_string(value)); }
  // A missing link leaves its key out, while a link to a loop that has no header still prints, as
  // -1.
  void add_link(const char* key, const QLOOP* loop) {
    if (loop) add(key, number_of(loop));
  }
  std::string text() const { return "    {\n" + joined(fields_, ",\n") + "\n    }"; }

 private:
  std::vector<std::string> fields_;
};

std::string json_document(const char* key, const std::vector<std::string>& objects) {
  return "{\n  " + json_quoted(key) + ": [\n" + joined(objects, ",\n") + "\n  ]\n}";
}

std::string loop_object(const QLOOP* loop) {
  json_object object;
  if (loop->header) object.add("header", number_of(loop));
  // Unlike the header, this key is written in every case, with -1 for a missing pre-header.
  object.add("pre-header", number_of(loop->pre_header));
  object.add("entrances", number_list(QLOOP_Blocks_Of_Set(loop, QLOOP_ENTRANCES)));
  object.add("back_edges", number_list(QLOOP_Blocks_Of_Set(loop, QLOOP_BACK_EDGES)));
  object.add("exits", number_list(QLOOP_Blocks_Of_Set(loop, QLOOP_EXITS)));
  object.add("bblocks", number_list(QLOOP_Blocks_Of_Set(loop, QLOOP_BBLOCKS)));
  object.add_link("prev", loop->prev);
  object.add_link("next", loop->next);
  object.add_link("parent", loop->parent);
  object.add_link("first_child", loop->first_child);
  object.add_link("next_sibling", loop->next_sibling);
  object.add("ancestors", number_list(QLOOP_Ancestors(loop)));
  object.add("children", number_list(QLOOP_Children(loop)));
  // One position supplies both line and file, and it may belong to a statement near the loop. If
  // it has no line, they print as 0 and an empty name.
  const POSITION* position = QLOOP_Source_Position(loop);
  object.add("line", POSITION_Line_Or_Zero(position));
  object.add("file", json_quoted(POSITION_Listed_File_Name(position)));
  return object.text();
}

// Writes the loop's blocks and then, before its own closing brace, the clusters of its children,
// so that inner loops are drawn inside outer ones. Graphviz draws a box only for a subgraph whose
// name starts with "cluster".
void append_cluster(std::string& text, const QLOOP* loop, const std::string& indent) {
  text += indent + format_text("subgraph cluster_%d {\n ", number_of(loop)) + indent;
  for (const BBLOCK* block : loop->blocks()) append_format(text, " %d;", block->number);
  text += "\n  " + indent + "node [style=filled];\n  " + indent + format_text("label=\"QLOOP(%d)\"\n", number_of(loop));
  for (const QLOOP* child : loop->children()) append_cluster(text, child, indent + "  ");
  text += indent + "};\n";
}

}  // namespace

// Gives the body of a graph only; the callers put "digraph g{" and the closing brace around it.
std::string BBLOCK_Dump_Graph_Dot() {
  std::string text;
  for (const BBLOCK* block : BBLOCK_table) {
    // A block without successors gets a line of its own, or one that has no edges at all would be
    // missing from the drawing.
    if (block->succs.empty()) append_format(text, "  %d\n", block->number);
    for (const BBLOCK* succ : block->succs) append_format(text, "  %d->%d\n", block->number, succ->number);
  }
  return text;
}

std::string BBLOCK_Dump_Loops_Json() {
  std::vector<std::string> objects;
  for (const BBLOCK* block : BBLOCK_table) {
    json_object object;
    object.add("number", block->number);
    const std::vector<QLOOP*> loops = QLOOP_Loops_Containing(block);
    // A block outside all loops prints its number alone, without these two keys.
    if (!loops.empty()) {
      object.add("qloops", number_list(loops));
      object.add("deepest", number_of(QLOOP_Deepest(loops)));
    }
    objects.push_back(object.text());
  }
  return json_document("bblocks", objects) + "\n";
}

std::string QLOOP_Dump_Json() {
  std::vector<std::string> objects;
  for (const QLOOP* loop : routine_qloops()) objects.push_back(loop_object(loop));
  return json_document("qloops", objects);
}

std::string QLOOP_Dump_Tree_Dot() {
  std::string text = "digraph g{\n";
  for (const QLOOP* loop : routine_qloops()) {
    // A loop with a parent prints as an edge, and that edge also brings in the parent. Only an
    // outermost loop without children needs a line to itself: loop 4 around loop 6 gives just "4
    // -> 6", a lone loop 9 gives "9".
    if (loop->parent)
      append_format(text, "  %d -> %d\n", number_of(loop->parent), number_of(loop));
    else if (!loop->first_child)
      append_format(text, "  %d\n", number_of(loop));
  }
  return text + "}";
}

std::string QLOOP_Dump_Clusters_Dot() {
  std::string text;
  // These lines stand ahead of the graph, not in it. An operation with no statement prints -1 for
  // both block and loop.
  for (const MOP* mop : CG_Routine().CG_emitted_mops)
    append_format(text, "BBLOCK %d QLOOP %d\n", BBLOCK_Number(MOP_Listing_Block(mop)),
                  number_of(MOP_Listing_Loop(mop)));
  text += "digraph g{\n";
  for (const BBLOCK* block : BBLOCK_table)
    append_format(text, "  %d [shape=record,label=%d]\n", block->number, block->number);
  // Starts from the outermost loops only, since append_cluster goes down to the children itself;
  // with all loops here, inner ones would be written twice.
  for (const QLOOP* loop : outermost_qloops()) append_cluster(text, loop, "  ");
  return text + BBLOCK_Dump_Graph_Dot() + "}\n";
}
