// Views of the DAG that the compiler never asks for: they are there to be called from a debugger.

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/queries.h"
#include "const/value_text.h"
#include "source_info/position.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Flushed at once, since a program stopped in a debugger would keep the text in its buffer; handed
// back so that a view can return what it printed.
std::string print(const std::string& text) {
  fputs(text.c_str(), info_output_file);
  fflush(info_output_file);
  return text;
}

// Null entries of the lists are skipped.
template <class Neighbours>
void print_tree(const VN* vn, int depth, Neighbours neighbours) {
  // `depth` counts the levels below `vn`, which is not printed itself: 1 prints its neighbours, 2
  // theirs as well. No node is marked, so one that two paths reach is printed for both, and only
  // `depth` bounds the output.
  if (!vn || depth <= 0) return;
  for (const VN* next : neighbours(vn))
    if (next) VN_Print_Json(next);
  // A null entry may be passed down here, as the test at the top ends that call at once.
  for (const VN* next : neighbours(vn)) print_tree(next, depth - 1, neighbours);
}

// ---- Pictures

// By number: every node that operand and reader links reach from the node's neighbours. A node without neighbours
// has an empty one.
std::map<int, const VN*> component_of(const VN* start) {
  // The start is work but not yet a member. It becomes one when a neighbour's list leads back to
  // it, which is why a node without neighbours leaves the map empty.
  std::map<int, const VN*> members;
  for (std::vector<const VN*> work = {start}; !work.empty();) {
    const VN* vn = work.back();
    work.pop_back();
    for (const vn_list<VN*>* list : {&vn->operands, &vn->reading})
      for (const VN* next : *list)
        if (next && members.emplace(next->number, next).second) work.push_back(next);
  }
  return members;
}

// Guards each use of `operands[0]` in this file, also the one inside VN_Source_Location_Text,
// which reads the slot without a test.
bool has_source(const VN* copy) { return copy->is(VN_COPY) && !copy->operands.empty() && copy->operands[0]; }

std::string kind_text(const VN* vn) {
  switch (vn->type) {
    case VN_DEF:
    case VN_DEF1:
    case VN_USE:
    case VN_USE1:
    case VN_CALL_ARG:
    case VN_CALL_RV:
    case VN_ASM_ARG:
    // Skips as many characters of the type's name as "VN_" has, so that VN_CALL_ARG shows as
    // CALL_ARG.
    case VN_ASM_RV: return format_text("%s %s", VN_Type_Name(vn) + strlen("VN_"), VALUE_Text(vn->value).c_str());
    case VN_COPY: {
      std::string text = "COPY " + VALUE_Text(vn->value);
      if (has_source(vn) && vn->operands[0]->value != vn->value) text += " " + VALUE_Text(vn->operands[0]->value);
      return text;
    }
    case VN_PSEUDO_OP: return "PSEUDO OP";
    case VN_WIND_DOWN_PS: return "WIND DOWN PARTIAL SCHEDULE";
    case VN_WIND_UP_PS: return "WIND UP PARTIAL SCHEDULE";
    default: break;
  }
  // A negative type turns into a huge size_t, so one comparison catches both ends of the range,
  // before the node is asked for its operation.
  if (size_t(vn->type) > size_t(VN_ASM_RV)) return "ERROR:  Unknown VN type)";
  return OPER_Text(VN_Oper(vn));
}

// The first role that applies wins: a stack pointer that is also an argument pointer shows only as
// the former. The JSON text lists them all.
const char* pointer_role(const VN* vn) {
  if (VN_Is_Stack_Pointer_Temp(vn)) return " stack pointer";
  if (VN_Is_Linkage_Pointer_Temp(vn)) return " linkage pointer";
  const TEMP* temp = VN_Temp(vn);
  if (!temp) return "";
  return temp->func_ptr ? " call pointer" : temp->argument_reg ? " argument pointer" : "";
}

// Written as they stand, like every dump: a debugging picture for people.
std::string node_line(const VN* vn) {
  // In a Graphviz record label each `|` begins a new field, so `add` puts one before its text. The
  // number is both the node's name, which the edges refer to, and its port.
  std::string line = format_text("%d [shape=record,label=<%d|{", vn->number, vn->number) + kind_text(vn) + "\n";
  auto add = [&](const std::string& text) { line += "|" + text + "\n"; };
  if (vn->value) add("Value: " + VALUE_Text(vn->value) + pointer_role(vn));
  add(format_text("Opcode:%d = %s", vn->opcode, OC_Name(vn->opcode).c_str()));
  if (vn->me)
    add(vn->me == ME_NOP ? "ME: nop_me" : format_text("ME: #%d = %s", vn->me->number, ME_Text(vn->me).c_str()));
  // The validity test has to come first: outside build_value_nodes the set may not even be asked
  // whether it is empty.
  if (PA_Likely_Mes_Valid() && !vn->likely_mes.empty()) add("Likely MEs: " + MESET_Text(vn->likely_mes));
  add("Location: " + (vn->location ? LOC_Both_Texts(vn->location) : ""));
  // The line appears for every copy that has a source, but stays empty until that source has a
  // location or is made by a constant generator.
  if (has_source(vn)) {
    const VN* source = vn->operands[0];
    add("Source location:" +
        (source->location || ME_Is_Constant_Generator(source->me) ? VN_Source_Location_Text(vn) : ""));
  }
  if (!vn->locations.empty()) add("Locations: " + LOCSET_Text(vn->locations));
  return line + "}>];\n";
}

// ---- Records

std::string bank_heading(const ME* bank) {
  switch (bank->bank_kind) {
    case REG_BANK_SCALAR: return "SREG BANK  :";
    case REG_BANK_VECTOR: return format_text("VA%dREG BANK:", ME_Get_First_Register(bank));
    default: return "VMREG BANK :";
  }
}

// Only the text for an empty list brings its own line end; otherwise each location is followed by
// a blank.
std::string locations_text(LIST<LOC> locations) {
  std::string text = locations.empty() ? "locations is NULL\n" : "";
  for (LOC location : locations) text += LOC_Format(location) + " ";
  return text;
}

std::string record_text(const dag_record* record) {
  return format_text("set_trace_number is %d\n", record->set_trace_number) + locations_text(record->entry_locations);
}

}  // namespace

void VN_Print_Json_By_Number(int number) { VN_Print_Json(VN_Table_Entry(number)); }

void VN_Print_Location_Occupants(const VN* vn) {
  // A place can have several occupants, and each is printed in full.
  for (int i = 0; i < LOC_Occupant_Count(vn->location); i++) VN_Print_Json(LOC_Nth_Occupant(vn->location, i));
}

void VN_Print_Operand_Tree(const VN* vn, int depth) {
  print_tree(vn, depth, [](const VN* each) { return each->operands; });
}

void VN_Print_Reader_Tree(const VN* vn, int depth) {
  print_tree(vn, depth, [](const VN* each) { return each->reading.reversed(); });
}

std::string VN_Graph_Edges_Dot(const VN* vn) {
  // Most links are met twice, as an operand of the reader and as a reader of the operand; the set
  // keeps one. If node 7 reads node 3 in two slots, there is still a single `3 -> 7;`.
  std::set<std::pair<int, int>> edges;
  for (const auto& [number, member] : component_of(vn)) {
    for (const VN* operand : member->operands)
      if (operand) edges.emplace(operand->number, number);
    for (const VN* reader : member->reading)
      if (reader) edges.emplace(number, reader->number);
  }
  std::string text;
  for (const auto& [from, to] : edges) append_format(text, "%d -> %d;\n", from, to);
  return print(text);
}

// Like the edges, this is only the inside of a graph. To draw it, put both texts between `digraph
// {` and `}`.
std::string VN_Graph_Nodes_Dot(const VN* vn) {
  std::string text;
  for (const auto& [number, member] : component_of(vn)) text += node_line(member);
  return print(text);
}

void VN_Location_Json(const VN* vn, const std::string& id, const char* file, int line, const char* function) {
  std::string text = "{\n";
  // The two lambdas hold `indent` by reference, so changing it further down indents the members of
  // the inner object.
  const char* indent = "  ";
  auto number = [&](const char* key, int value) { append_format(text, "%s\"%s\": %d,\n", indent, key, value); };
  auto string = [&](const char* key, const std::string& value) {
    append_format(text, "%s\"%s\": \"%s\",\n", indent, key, value.c_str());
  };
  const OPER* op = VN_Oper(vn);
  // A node without a value has no record. For the others the lookup is not a mere read: it makes a
  // missing record and clears the trace part of one that an earlier trace left.
  const LOC preference = vn->value ? DAG_Record_Get_Location(VN_Record(vn)) : LOC_NULL;

  string("id", id), string("function", function), string("file", file), number("line", line);
  string("source file", op && op->position ? POSITION_Get_File_Name(op->position) : "");
  number("source line", op && op->position ? POSITION_Get_Line(op->position) : 0);
  number("trace_number", TSCG_Trace().TSCG_trace_number);
  text += "  \"vn\": {\n";
  indent = "      ";
  number("number", vn->number), string("type", VN_Type_Name(vn));
  string("stat", op ? OPER_Text(op) : "NULL"), string("value", VALUE_Text(vn->value));
  string("location", LOC_Format(vn->location));
  string("source location", has_source(vn) ? VN_Source_Location_Text(vn) : "NULL");
  string("locations", LOCSET_Entries_Text(vn->locations));
  string("global_preference", preference ? LOC_Format(preference) : "");
  number("vreg", VN_Is_Vreg_Value(vn)), number("spill", vn->spill), number("restore", vn->restore);
  number("vacate", vn->vacate);
  // The last member is written by hand because it takes no comma. The braces close the inner and
  // the outer object, and the comma after them lets the next text follow as another element of a
  // list.
  print(text + format_text("%s\"open\": %d\n  }\n},\n", indent, vn->open));
}

void VN_Trace_Set_Open(const VN* vn, int n, const char* file, int line, const char* function) {
  // `n` tells the calling places apart: 3 gives the id `set_open_3`. Without the option no text is
  // built.
  if (P3OPT_set_open) VN_Location_Json(vn, "set_open_" + std::to_string(n), file, line, function);
}

void VN_Trace_Set_Location(const VN* vn, int n, const char* file, int line, const char* function) {
  if (P3OPT_set_location) VN_Location_Json(vn, "set_location_" + std::to_string(n), file, line, function);
}

void DAG_Locations_Dump(LIST<LOC> locations) { print(locations_text(locations)); }

void DAG_Record_Dump_Of_Value(const VALUE* value) {
  // Reads `value->dag` directly instead of through DAG_Record_Of_Value, which would clear what an
  // earlier trace left. The printed trace number tells which trace the locations belong to.
  print(!value ? "value is null\n" : !value->dag ? "dag_record is null\n" : record_text(value->dag));
}

void DAG_Record_Dump(const dag_record* record) {
  if (!record)
    print("dag_record is null\n");
  else
    print((record->value ? VALUE_Text(record->value) : "VALUE is NULL") + "\n" + record_text(record));
}

void LOC_SET_Dump(const LOC_SET* set) {
  if (!set) {
    print("LOC_SET is null\n");
    return;
  }
  for (const ME& bank : ME_Register_Banks()) {
    if (!bank.register_count) continue;
    std::string line = bank_heading(&bank);
    // Lists the registers that the set still holds as free; a heading with nothing after it means
    // that the bank has none left.
    for (int reg = 0; reg < bank.register_count; reg++)
      if (REG_Location_Free_In_Set(*set, LOC_Make_Register(&bank, reg))) append_format(line, " %3d", reg);
    print(line + "\n");
  }
}

int dag_PrintVn(const VN* vn) {
  VN_Print_Json(vn);
  // A null node prints as `(nil)`, without this closing line.
  if (vn) print("    @@@ scheduler make vn\n");
  return 0;
}

int dag_PrintVnNumber(int number) { return dag_PrintVn(VN_Table_Entry(number)); }

int dag_DebugPrompt() {
  // Reads the terminal itself, so the prompt works even when standard input is redirected. Without
  // a terminal it returns at once.
  FILE* terminal = fopen("/dev/tty", "r");
  if (!terminal) return 0;
  for (char line[80];;) {
    fputs("\n> ", stderr);
    fflush(stderr);
    // Ends at the end of input or at a line that is exactly `q`. For other lines atoi decides:
    // `12` shows node 12, and text without a leading number counts as 0.
    if (!fgets(line, sizeof line, terminal) || strcmp(line, "q\n") == 0) break;
    dag_PrintVnNumber(atoi(line));
  }
  fclose(terminal);
  return 0;
}

// Its caller lies in another file, which keeps it, and this whole file, in the program.
void dag_DebugTraceHook() {}
