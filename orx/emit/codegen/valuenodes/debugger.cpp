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

std::string print(const std::string& text) {
  fputs(text.c_str(), info_output_file);
  fflush(info_output_file);
  return text;
}

template <class Neighbours>
void print_tree(const VN* vn, int depth, Neighbours neighbours) {
  if (!vn || depth <= 0) return;
  for (const VN* next : neighbours(vn)) VN_Print_Json(next);
  for (const VN* next : neighbours(vn)) print_tree(next, depth - 1, neighbours);
}

// ---- Pictures

// By number. A node without neighbours has an empty one.
std::map<int, const VN*> component_of(const VN* start) {
  std::map<int, const VN*> members;
  for (std::vector<const VN*> work = {start}; !work.empty();) {
    const VN* vn = work.back();
    work.pop_back();
    for (const vn_list<VN*>* list : {&vn->operands, &vn->reading})
      for (const VN* next : *list)
        if (members.emplace(next->number, next).second) work.push_back(next);
  }
  return members;
}

std::string kind_text(const VN* vn) {
  switch (vn->type) {
    case VN_PSEUDO_OP: return "PSEUDO OP";
    case VN_WIND_DOWN_PS: return "WIND DOWN PARTIAL SCHEDULE";
    case VN_WIND_UP_PS: return "WIND UP PARTIAL SCHEDULE";
    default: break;
  }
  if (VN_Oper(vn) && !vn->is(VN_COPY)) return OPER_Text(VN_Oper(vn));
  std::string text = format_text("%s %s", VN_Type_Name(vn->type) + strlen("VN_"), VALUE_Text(vn->value).c_str());
  if (vn->is(VN_COPY) && vn->operands[0]->value != vn->value) text += " " + VALUE_Text(vn->operands[0]->value);
  return text;
}

const char* pointer_role(const TEMP* temp) {
  if (!temp) return "";
  if (temp->stack_ptr) return " stack pointer";
  if (temp->linkage_reg) return " linkage pointer";
  return temp->func_ptr ? " call pointer" : temp->argument_reg ? " argument pointer" : "";
}

// A label between angle brackets is markup, in which braces and bars still part the fields of a record.
std::string label_field(const std::string& text) {
  std::string field;
  for (char c : text) field += strchr("<>&{}|\"", c) ? format_text("&#%d;", c) : std::string(1, c);
  return field + "\n";
}

std::string node_line(const VN* vn) {
  std::string line = format_text("%d [shape=record,label=<%d|{", vn->number, vn->number) + label_field(kind_text(vn));
  auto add = [&](const std::string& text) { line += "|" + label_field(text); };
  if (vn->value) add("Value: " + VALUE_Text(vn->value) + pointer_role(VN_Temp(vn)));
  add(format_text("Opcode:%d = %s", vn->opcode, OC_Name(vn->opcode).c_str()));
  if (vn->me)
    add(vn->me == ME_NOP ? "ME: nop_me" : format_text("ME: #%d = %s", vn->me->number, ME_Text(vn->me).c_str()));
  if (PA_Likely_Mes_Valid() && !vn->likely_mes.empty()) add("Likely MEs: " + MESET_Text(vn->likely_mes));
  add("Location: " + (vn->location ? LOC_Both_Texts(vn->location) : ""));
  if (vn->is(VN_COPY)) {
    const bool has_source = vn->operands[0]->location || ME_Is_Constant_Generator(vn->operands[0]->me);
    add("Source location:" + (has_source ? VN_Source_Location_Text(vn) : ""));
  }
  if (!vn->locations.empty()) add("Locations: " + LOCSET_Text(vn->locations));
  return line + "}>];\n";
}

// ---- Records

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
  for (int i = 0; i < LOC_Occupant_Count(vn->location); i++) VN_Print_Json(LOC_Nth_Occupant(vn->location, i));
}

void VN_Print_Operand_Tree(const VN* vn, int depth) {
  print_tree(vn, depth, [](const VN* each) { return each->operands; });
}

void VN_Print_Reader_Tree(const VN* vn, int depth) {
  print_tree(vn, depth, [](const VN* each) { return each->reading.reversed(); });
}

std::string VN_Graph_Edges_Dot(const VN* vn) {
  std::set<std::pair<int, int>> edges;
  for (const auto& [number, member] : component_of(vn))
    for (const VN* operand : member->operands) edges.emplace(operand->number, number);
  std::string text;
  for (const auto& [from, to] : edges) append_format(text, "%d -> %d;\n", from, to);
  return print(text);
}

std::string VN_Graph_Nodes_Dot(const VN* vn) {
  std::string text;
  for (const auto& [number, member] : component_of(vn)) text += node_line(member);
  return print(text);
}

void VN_Location_Json(const VN* vn, const std::string& id, const char* file, int line, const char* function) {
  std::string text = "{\n";
  const char* indent = "  ";
  auto number = [&](const char* key, int value) { append_format(text, "%s\"%s\": %d,\n", indent, key, value); };
  auto string = [&](const char* key, const std::string& value) {
    append_format(text, "%s\"%s\": \"%s\",\n", indent, key, value.c_str());
  };
  const OPER* op = VN_Oper(vn);
  const LOC preference = vn->value ? DAG_Record_Get_Location(VN_Record(vn)) : LOC_NULL;

  string("id", id), string("function", function), string("file", file), number("line", line);
  string("source file", op && op->position ? POSITION_Get_File_Name(op->position) : "");
  number("source line", op && op->position ? POSITION_Get_Line(op->position) : 0);
  number("trace_number", TSCG_Trace().TSCG_trace_number);
  text += "  \"vn\": {\n";
  indent = "      ";
  number("number", vn->number), string("type", VN_Type_Name(vn->type));
  string("stat", op ? OPER_Text(op) : "NULL"), string("value", VALUE_Text(vn->value));
  string("location", LOC_Format(vn->location));
  string("source location", vn->is(VN_COPY) ? VN_Source_Location_Text(vn) : "NULL");
  string("locations", LOCSET_Entries_Text(vn->locations));
  string("global_preference", preference ? LOC_Format(preference) : "");
  number("vreg", VN_Is_Vreg_Value(vn)), number("spill", vn->spill), number("restore", vn->restore);
  number("vacate", vn->vacate);
  print(text + format_text("%s\"open\": %d\n  }\n},\n", indent, vn->open));
}

void VN_Trace_Set_Open(const VN* vn, int n, const char* file, int line, const char* function) {
  if (P3OPT_set_open) VN_Location_Json(vn, "set_open_" + std::to_string(n), file, line, function);
}

void VN_Trace_Set_Location(const VN* vn, int n, const char* file, int line, const char* function) {
  if (P3OPT_set_location) VN_Location_Json(vn, "set_location_" + std::to_string(n), file, line, function);
}

void DAG_Locations_Dump(LIST<LOC> locations) { print(locations_text(locations)); }

void DAG_Record_Dump_Of_Value(const VALUE* value) {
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
  constexpr const char* headings[ME_BANK_COUNT] = {"SREG BANK  :", "VA0REG BANK:", "VMREG BANK :"};
  for (const ME& bank : ME_Register_Banks()) {
    if (!bank.register_count) continue;
    std::string line = headings[bank.bank_number];
    for (int reg = 0; reg < bank.register_count; reg++)
      if (REG_Location_Free_In_Set(*set, LOC_Make_Register(&bank, reg))) append_format(line, " %3d", reg);
    print(line + "\n");
  }
}

int dag_PrintVn(const VN* vn) {
  VN_Print_Json(vn);
  if (vn) print("    @@@ scheduler make vn\n");
  return 0;
}

int dag_PrintVnNumber(int number) { return dag_PrintVn(VN_Table_Entry(number)); }

int dag_DebugPrompt() {
  FILE* terminal = fopen("/dev/tty", "r");
  if (!terminal) return 0;
  for (char line[80];;) {
    fputs("\n> ", stderr);
    fflush(stderr);
    if (!fgets(line, sizeof line, terminal) || strcmp(line, "q\n") == 0) break;
    dag_PrintVnNumber(atoi(line));
  }
  fclose(terminal);
  return 0;
}

// Its caller lies in another file, which keeps it, and this whole file, in the program.
void dag_DebugTraceHook() {}
