// The text of one value node, and the listing of a scheduled trace by connected components.

#include "codegen/valuenodes/dump.h"

#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "const/value_text.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Each of these arrays defines a single macro before including the list, and so picks out its own
// entries. They are indexed by the enumerators' values, so the order of the entries must agree
// with those.
constexpr const char* kind_names[] = {
#define VN_KIND(name) #name,
#include "codegen/valuenodes/vn_kinds.def"
};
constexpr const char* born_names[] = {
#define BORN(name) #name,
#include "codegen/valuenodes/vn_kinds.def"
};
constexpr const char* placed_names[] = {
#define PLACED(name) #name,
#include "codegen/valuenodes/vn_kinds.def"
};
constexpr const char* reason_names[] = {
#define REASON(name) #name,
#include "codegen/valuenodes/vn_kinds.def"
};
constexpr const char* spill_class_names[] = {
#define SPILL_CLASS(name) #name,
#include "codegen/valuenodes/vn_kinds.def"
};

template <size_t N>
const char* name_in(const char* const (&names)[N], int value, const char* otherwise) {
  // A negative value becomes a huge size_t and gets `otherwise` too.
  return size_t(value) < N ? names[value] : otherwise;
}

// Members in columns. Those that take no condition are left out while they have their initial value.
struct json_members {
  // Widths of the key column, quotes included. FOR_COPIES is one more than the 17 characters of
  // "source_location", which only copies have. A longer key is not cut; it merely pushes its own
  // value to the right.
  static constexpr int NARROW = 10, FOR_COPIES = 18, WIDE = 23;

  void member(const char* key, const std::string& rest) {
    append_format(text, "  %-*s%s,\n", width, format_text("\"%s\"", key).c_str(), rest.c_str());
  }
  // A debugging text, read by people: nothing is escaped.
  void string(const char* key, const std::string& value) { member(key, ": \"" + value + "\""); }
  void number(const char* key, int value, bool shown) {
    if (shown) member(key, ": " + std::to_string(value));
  }
  // Leaves out 0, so a missing number reads as 0. Where 0 has to be told from unset, the caller
  // uses the form with `shown`.
  void number(const char* key, int value) { number(key, value, value != 0); }
  // The pointer decides, not the number: a node numbered 0 is shown.
  void node(const char* key, const VN* vn) { number(key, vn ? vn->number : 0, vn); }
  void flag(const char* key, bool set) {
    if (set) string(key, "true");
  }
  // ME_NONE counts as no element, just like null.
  void element(const char* key, const ME* me) {
    if (me && me != ME_NONE) string(key, me == ME_NOP ? "nop" : format_text("%s(%d)", ME_Text(me).c_str(), me->number));
  }
  template <class T>
  void list(const char* key, const vn_list<T>& list) {
    // Tests the room, not the count: a list that has been emptied still shows, with a count of 0,
    // while one that never had room is left out.
    if (!list.capacity) return;
    const std::string entries = entries_text(Span<const T>(list.begin(), list.size()));
    member(key,
           format_text(":{\"list\":[%s], \"count\": %d,\"alloc\": %d}", entries.c_str(), list.count, list.capacity));
  }
  // The element type picks the overload: edges show as pairs of number and kind, plain nodes as
  // numbers.
  static std::string entries_text(Span<const VN_EDGE> edges) { return VN_Tagged_List_Text(edges); }
  static std::string entries_text(Span<VN* const> nodes) { return VN_List_Numbers_Text(nodes); }

  int width;
  std::string text = "{\n";
};

// Needs a value, and in a copy also a source. The source's value is added only where it differs
// from the copy's own. A temp with several roles gets all of them.
std::string value_text(const VN* vn) {
  std::string text = VALUE_Text(vn->value);
  if (vn->is(VN_COPY) && vn->operands[0]->value != vn->value) text += " " + VALUE_Text(vn->operands[0]->value);
  if (const TEMP* temp = VN_Temp(vn)) {
    if (temp->stack_ptr) text += "(stack pointer)";
    if (temp->linkage_reg) text += "(linkage pointer)";
    if (temp->func_ptr) text += "(call pointer)";
    if (temp->argument_reg) text += "(argument pointer)";
  }
  return text;
}

// Their operation is the statement's; that of copies, arguments and results would tell nothing of the node.
bool shows_operation(const VN* vn) {
  return vn->is(VN_OPERATION, VN_CALL, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM) && VN_Oper(vn);
}

// One slot after the other, up to the room of the node: the number of the node whose issue the operand waits for.
void add_operand_constraining(json_members& json, const VN* vn) {
  // The array runs parallel to the operand slots, so empty ones must show to keep the positions
  // readable: with room for four and node 12 in slot 1 the text is ` --- 12 --- ---`.
  if (!vn->operand_constraining) return;
  std::string numbers;
  for (int slot = 0; slot < vn->operands.capacity; slot++) {
    const VN* each = vn->operand_constraining[slot];
    numbers += each ? " " + std::to_string(each->number) : " ---";
  }
  append_format(json.text, "  \"operand_constraining\": \"%s\",\n", numbers.c_str());
}

void add_contents(json_members& json, const VN* vn) {
  if (shows_operation(vn)) json.string("oper", OPER_Text(VN_Oper(vn)));
  if (vn->value) json.string("value", value_text(vn));
  if (vn->opcode) json.string("opcode", format_text("%s(%d)", OC_Name(vn->opcode).c_str(), vn->opcode));
  if (vn->location) json.string("location", LOC_Both_Texts(vn->location));
  if (vn->is(VN_COPY)) json.string("source_location", VN_Source_Location_Text(vn));
  if (!vn->locations.empty()) json.string("locations", LOCSET_Text(vn->locations));
  json.element("me", vn->me);
  json.list("operand", vn->operands);
  json.list("reading", vn->reading);
  json.list("constraining", vn->constraining);
  json.list("constrained", vn->constrained);
  json.list("off_live", vn->off_live);
  json.list("off_live_reading", vn->off_live_reading);
  add_operand_constraining(json, vn);
}

// Uses the field's name as key and as member: FIELD(flag, spill) becomes json.flag("spill",
// vn->spill). It relies on the parameters being called `json` and `vn`.
#define FIELD(kind, name) json.kind(#name, vn->name)

void add_estimates(json_members& json, const VN* vn) {
  FIELD(node, preceding_branch), FIELD(node, following_branch), FIELD(node, preceding_call);
  FIELD(node, following_call), FIELD(node, previous_leaf), FIELD(node, next_leaf), FIELD(node, delay_slot);
  if (PA_Likely_Mes_Valid() && !vn->likely_mes.empty()) json.string("likely_mes", MESET_Text(vn->likely_mes));
  FIELD(flag, need_preserved_loc), FIELD(number, readers_left), FIELD(number, predecessors_left);
  // Shown for every transfer, even at 0, and for no other node.
  json.number("branch_predecessors_left", vn->branch_predecessors_left, VN_Has_Property(vn, OPER_PROP_TRANSFER));
  FIELD(number, successor_count);
  FIELD(number, successors_left);
  // Both are -1 until the path lengths have been worked out. The comma puts both calls under the
  // condition; a depth of 0 is then printed, while a height of 0 is still left out.
  if (vn->depth != -1 || vn->height != -1) json.number("depth", vn->depth, true), FIELD(number, height);
  // Cycle 0 is a real cycle here, so NO_CYCLE marks the unset state.
  json.number("bug_cycle", vn->bug_cycle, vn->bug_cycle != NO_CYCLE);
}

void add_schedule(json_members& json, const VN* vn) {
  // These cycles have no such mark: one that is 0 is simply missing from the text.
  FIELD(number, cycle), FIELD(number, scheduled_cycle), FIELD(number, register_cycle);
  FIELD(number, final_register_cycle), FIELD(number, final_cycle);
  FIELD(flag, enqueued), FIELD(flag, scheduled), FIELD(flag, constant), FIELD(flag, spill), FIELD(flag, restore);
  FIELD(flag, call_restore), FIELD(flag, vacate), FIELD(flag, dead), FIELD(flag, constrains_mem_ref);
  FIELD(flag, open), FIELD(flag, pseudo_vmad), FIELD(flag, need_mvmc), FIELD(flag, need_lvl), FIELD(flag, need_maxvl);
  // -1 stands for no number, so 0 is printed.
  if (vn->rd_number != -1) json.number("rd_number", vn->rd_number, true), FIELD(node, rd_next_vn);
  FIELD(number, sch_priority), FIELD(number, search_mark), FIELD(node, dest_vn), FIELD(element, dest_me);
  FIELD(node, vl_define_vn), FIELD(node, vl_containing_vn);
}

#undef FIELD

// The named file, else the information file; null, once said so, when the named file cannot be written.
FILE* open_output(const char* file_name) {
  if (!file_name || !*file_name) return info_output_file;
  FILE* file = fopen(file_name, "w");
  if (!file) fprintf(stderr, "Cannot open %s for output.\n", file_name);
  return file;
}

void write_and_close(FILE* file, const std::string& text) {
  fputs(text.c_str(), file);
  // The information file is shared and stays open; only a file that open_output opened is closed.
  file == info_output_file ? fflush(file) : fclose(file);
}

// Lists what the anchor depends on, predecessors first, and tells how many operations that issue it has listed.
int append_component(std::string& text, VN* anchor, int component) {
  // A depth-first walk with its own stack, so long chains cannot exhaust the call stack. Each
  // entry of `path` holds a node and those of its predecessors that still wait. If A follows C and
  // B, and C follows B, the listing is B, C, A.
  int size = 0;
  std::vector<std::pair<VN*, Span<VN*>>> path;
  auto enter = [&](VN* vn) {
    // The exchange marks the node and tells whether this listing had already reached it.
    // Definitions are turned away before that, so they are neither marked nor listed.
    if (vn->is(VN_DEF, VN_DEF1) ||
        std::exchange(vn->search_mark, VN_Store().VN_search_generation) == VN_Store().VN_search_generation)
      return;
    path.emplace_back(vn, VN_Collect_Predecessors(vn));
  };
  for (enter(anchor); !path.empty();) {
    auto [vn, waiting] = path.back();
    if (!waiting.empty()) {
      // The shortened list is stored before `enter` is called, because that may add to `path` and
      // move its entries.
      path.back().second = waiting.drop_front();
      enter(waiting.front());
      continue;
    }
    path.pop_back();
    // All predecessors are listed by now. A node that stands for no statement of the trace is
    // passed over, but what it depends on has been listed.
    if (!vn->trace_stat) continue;
    const std::string operation = OPER_Text(VN_Oper(vn));
    // A cancelled operation gets -1 in place of its component and is not counted, so an anchor
    // that yields only such lines does not use up a component number.
    if (!vn->me || vn->me == ME_NOP)
      append_format(text, "  -1. -1  %4d  %-9s %.199s\n", vn->scheduled_cycle, "CANCELED", operation.c_str());
    else
      append_format(text, "%3d.%3d  %4d  %-9s  %4d  %.199s\n", component, size++, vn->scheduled_cycle, vn->me->name,
                    vn->number, operation.c_str());
  }
  return size;
}

}  // namespace

const char* VN_Type_Name(const VN* vn) { return name_in(kind_names, vn->type, "UNKNOWN"); }
const char* VN_Reason_Name(REASON_SPILL_RESTORE_TYPE reason) { return name_in(reason_names, reason, "unsetting"); }
const char* SPILL_Type_Name(SPILL_TYPE type) { return name_in(spill_class_names, type, "UNKNOWN"); }

// With resource 1 and sub-index 2, a unit U that is neither functional nor a bank gives `U.1.2`,
// and a bank B gives `B1.2`. A vector bank shows its first register instead: `B8b.2` if that is 8.
std::string ME_Text(const ME* me) {
  if (me->type == ME_FUNCTIONAL_UNIT) return me->name;
  if (!ME_Is_Bank(me)) return format_text("%s.%d.%d", me->name, me->resource_index, me->sub_index);
  if (me->bank_kind == REG_BANK_VECTOR)
    return format_text("%s%db.%d", me->name, ME_Get_First_Register(me), me->sub_index);
  return format_text("%s%d.%d", me->name, me->resource_index, me->sub_index);
}

std::string MESET_Text(ME_SET set) {
  // Tested before the set is touched, since its elements may be read only within
  // build_value_nodes.
  if (!PA_Likely_Mes_Valid()) return "[Invalid set]";
  std::string text;
  // The first entry brings a blank and the later ones a comma, so two elements give `[ a, b ]` and
  // an empty set `[ ]`.
  for (const ME* me : set) text += (text.empty() ? " " : ", ") + ME_Text(me);
  return "[" + text + " ]";
}

std::string LOCSET_Entries_Text(LIST<LOC> locations) {
  std::string text;
  for (LOC location : locations) text += (text.empty() ? " " : ", ") + LOC_Format(location);
  return text;
}

std::string LOCSET_Text(LIST<LOC> locations) { return "[" + LOCSET_Entries_Text(locations) + " ]"; }

std::string LOC_Both_Texts(LOC location) {
  return LOC_Format(location) + (LOC_Is_Register(location) ? " = " + LOC_Format_Short(location) : "");
}

std::string VN_Source_Location_Text(const VN* vn) {
  const VN* source = vn->operands[0];
  // What a constant generator makes is described by the element instead of a location. The caller
  // has to make sure that the copy has a source.
  if (!ME_Is_Constant_Generator(source->me)) return LOC_Both_Texts(source->location);
  return format_text("ME #%d = %s", source->me->number, ME_Text(source->me).c_str());
}

std::string VN_List_Numbers_Text(Span<VN* const> nodes) {
  std::string text;
  for (const VN* vn : nodes) text += (text.empty() ? "" : " ") + std::to_string(vn->number);
  return text;
}

std::string VN_Tagged_List_Text(Span<const VN_EDGE> edges) {
  std::string text;
  for (VN_EDGE edge : edges) text += format_text(text.empty() ? "(%d %d)" : " (%d %d)", edge.vn()->number, edge.kind());
  return text;
}

std::string VN_Dump_Json(const VN* vn) {
  if (!vn) return "(nil)\n";
  json_members json{vn->is(VN_COPY) ? json_members::FOR_COPIES : json_members::NARROW};
  json.number("number", vn->number, true);
  json.number("trace", vn->trace, true);
  json.string("type", VN_Type_Name(vn));
  // With an unknown type the text ends here, after number, trace and type, before the members that
  // depend on the kind are looked at.
  if (size_t(vn->type) >= std::size(kind_names)) return json.text + "(ERROR:  Unknown VN type)\n";
  add_contents(json, vn);
  // The keys from here on are longer, so the column moves to the right.
  json.width = json_members::WIDE;
  add_estimates(json, vn);
  add_schedule(json, vn);
  json.string("reason_spill_restore", VN_Reason_Name(vn->reason_spill_restore));
  json.string("where_to_location", name_in(placed_names, vn->where_to_location, "unsetting"));
  json.string("where_to_born", name_in(born_names, vn->where_to_born, "unsetting"));
  // Every member ends with a comma, the last one too.
  return json.text + "},\n";
}

void VN_Print_Json(const VN* vn) { write_and_close(info_output_file, VN_Dump_Json(vn)); }

void VN_Dump_All_Json(const char* file_name) {
  FILE* file = open_output(file_name);
  if (!file) return;
  std::vector<VN*> nodes;
  VN_Copy_Table(nodes, VN_Store().VN_table);
  std::string text;
  for (const VN* vn : nodes) text += VN_Dump_Json(vn);
  write_and_close(file, text);
}

// The file is opened first: one that cannot be opened leaves the marks of the nodes as they were.
void SCH_Print_Scheduled_Components(const trace_dag& dag, const char* file_name) {
  FILE* file = open_output(file_name);
  if (!file) return;
  std::string text = format_text("\nScheduled components for Trace %d:\n", TSCG_Trace().TSCG_trace_number);
  // One new generation serves all anchors: a node that several of them depend on is listed only
  // with the first.
  ++VN_Store().VN_search_generation;
  int component = 0;
  // The number advances only if the anchor issued something new. One whose operations were all
  // listed before, or cancelled, leaves it to the next anchor.
  for (VN* anchor : DAG_Anchor_Nodes(dag)) component += append_component(text, anchor, component) > 0;
  write_and_close(file, text);
}
