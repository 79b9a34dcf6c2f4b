// Prints statements, and what the analyses have hung on them.

#include <cstdarg>

#include "const/value_text.h"
#include "dump_graph/dump_graph.h"
#include "dump_graph/print.h"
#include "il/flow_graph.h"
#include "il/phase.h"
#include "option/settings.h"
#include "source_info/position.h"
#include "symtab/pack.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

// The printers write into a buffer of this size. A text that fills it is cut before its last byte, where the zero would
// go, and marked as cut.
constexpr int text_buffer_size = 1000;

// `append` writes between the two pointers and returns where it stopped, so a result equal to
// `end` means the text filled the buffer. The precision limits the output to 999 bytes, which also
// keeps print from reading past the buffer when no zero was written. A text that fills it prints
// as 999 bytes and "...".
template <class Argument>
void print_bounded(char* (*append)(char*, char*, Argument), Argument argument) {
  char buffer[text_buffer_size];
  char* const end = buffer + text_buffer_size;
  const bool filled = append(buffer, end, argument) == end;
  print("%.*s%s", text_buffer_size - 1, buffer, filled ? "..." : "");
}

// With line numbers switched off, blanks take their place. With them on, a position that exists
// but is not known prints as UNKN, and a missing one as NULL.
void print_prefix(const STAT* stat) {
  const POSITION* position = stat->oper->position;
  if (!P2OPT_show_graph_lineno)
    print("    ");
  else if (POSITION_Is_Known(position))
    print(" %4d: ", POSITION_Get_Line(position));
  else
    print(position ? " UNKN " : " NULL ");
  print("%d ", stat->number);
}

// The words in which definitions and uses differ.
struct Direction {
  // `record` names the side being printed and `linked` the side it is connected to; both are used
  // in error messages.
  const char* record;
  const char* linked;
  const char* arrow;
  const char* bad_count;
  // The analysis that fills in the links. It is tested apart from the one that creates the
  // records, since records can exist while their links do not.
  info_id links_from;
};

// These overloads let print_links serve both directions: a definition lists the uses it reaches,
// and a use lists the definitions that reach it.
void dump_record(const TDEF* tdef) { dump_tdef(tdef); }
void dump_record(const TUSE* tuse) { dump_tuse(tuse); }
Span<TUSE*> links_of(const TDEF* tdef) { return tdef->reached_uses; }
Span<TDEF*> links_of(const TUSE* tuse) { return tuse->reaching_defs; }

// Records of an analysis that has been dropped may be gone, and count as missing.
template <class Record>
void print_links(const STAT* stat, const std::vector<VALUE**>& slots, Span<Record*> records, const Direction& words) {
  // Emptying the span here keeps the code below from touching the records. A statement that has
  // slots then gets the count error, while one without slots prints nothing.
  if (!phase_info_valid(info_id::TDU_Create_Tdefs_And_Tuses)) records = {};
  if (size_t(records.size()) != slots.size()) print_at(8, "ERROR:  %s\n", words.bad_count);

  // Records and slots are matched by position, so after a wrong count only the common part is
  // compared. With 3 slots and 2 records, the error is printed and then the first two pairs.
  for (int i = 0; i < std::min<int>(records.size(), slots.size()); ++i) {
    print_blanks(8);
    dump_record(records[i]);
    print(" %s\n", words.arrow);
    if (records[i]->stat != stat) print_at(8, "ERROR:  %s has bad stat.\n", words.record);
    // A slot is the address of the operand's place in the operation, not the operand itself. The
    // comparison therefore notices a record that belongs to another place, even if both hold the
    // same temp.
    if (records[i]->slot != slots[i]) print_at(8, "ERROR:  %s has bad temp_ptr.\n", words.record);
    if (!phase_info_valid(words.links_from)) continue;
    for (const auto* linked : links_of(records[i])) {
      print_blanks(12);
      dump_record(linked);
      dump_newline();
      // Both ends of a link must name the same value. A mismatch shows that an operand was
      // replaced while the links stayed as they were.
      if (linked->value() != *slots[i]) print_at(12, "ERROR:  %s has bad temp_ptr.\n", words.linked);
    }
  }
}

void print_uses(const STAT* stat) {
  std::vector<VALUE**> slots;
  // Only temps have tuses, so other operands must not take up a slot, or the later records would
  // be matched with the wrong places. The loop variable is a reference because the address of the
  // operand's own place is needed, not that of a copy.
  for (VALUE*& value : stat->oper->uses())
    if (VALUE_Is_Temp(value)) slots.push_back(&value);
  print_links(stat, slots, Span<TUSE*>(stat->tuses),
              {"tuse", "tdef", ":=", "stat has bad tuse_cnt.", info_id::TDEF_Compute_Reaching_Tdefs});
}

void print_definitions(const STAT* stat) {
  std::vector<VALUE**> slots;
  // Unlike the uses, every definition counts, with no test for a temp.
  for (VALUE*& value : stat->oper->defs()) slots.push_back(&value);
  print_links(stat, slots, Span<TDEF*>(stat->tdefs),
              {"tdef", "tuse", "=:", "Bad tdef_cnt", info_id::TUSE_Compute_Reaching_Tuses});
}

// Prints one factor of a product, on a line of its own except for an expanded tdef_vec. An
// unrecognized kind gives an error line, and the dump goes on.
void print_factor(int indent, const DE_FACTOR* factor) {
  print_blanks(indent);
  switch (factor->kind) {
    case DE_TEMP:
      print("temp(");
      dump_value(factor->temp);
      print(")\n");
      return;
    case DE_RDECL: print("rdecl(%s)\n", factor->rdecl->name); return;
    case DE_PACK: print("pack(%s)\n", factor->pack->name); return;
    case DE_PACK_SEED: print("pack_seed(%s)\n", factor->pack->name); return;
    case DE_BSS_STATIC_SEED: print("bss_static_seed\n"); return;
    case DE_DEF_STATIC_SEED: print("def_static_seed\n"); return;
    case DE_AUTO_SIZE_SEED: print("auto_size_seed\n"); return;
    case DE_STACK_PTR_SEED: print("stack_ptr_seed\n"); return;
    case DE_ARG_PTR_SEED: print("arg_ptr_seed\n"); return;
    case DE_RET_PTR_SEED: print("ret_ptr_seed\n"); return;
    case DE_TDEF:
      print("tdef(");
      // With the setting off, the tdef is not followed. Its address still shows whether two
      // factors refer to the same one.
      DGOPT_show_deriv_tdefs ? dump_tdef(factor->tdef) : print("0x%lx", uintptr_t(factor->tdef));
      print(")\n");
      return;
    case DE_TDEF_VEC:
      if (!DGOPT_show_deriv_tdefs) return print("tdef_vec(0x%lx)\n", uintptr_t(factor->tdefs.data()));
      print("tdef_vec(\n");
      for (const TDEF* tdef : factor->tdefs) {
        print_blanks(indent + 4);
        dump_tdef(tdef);
        dump_newline();
      }
      print_at(indent, ")\n");
      return;
    default: print("ERROR:  unrecognized factor type.\n");
  }
}

// dump_address_factor reads the sum without a test, so null is caught here and shown on the
// label's own line.
void print_labelled_sum(int indent, const std::string& label, const SUM* sum) {
  print_at(indent, "%s:%s\n", label.c_str(), sum ? "" : " NULL");
  if (sum) dump_address_factor(indent + 4, sum);
}

void print_fact_numbers(const ASSRT_INFO* info) {
  print_at(12, "assrt_info:");
  for (ASSRT_TYPE type : assertion_types) {
    // A statement without facts still gets the label and the line end. Types with an empty list
    // are left out.
    if (!info || !info->facts[type]) continue;
    print("  ");
    dump_assertion_type(type);
    print(":");
    for (const ASSRT* fact = info->facts[type]; fact; fact = fact->next_assrt) print(" %d", fact->number);
  }
  dump_newline();
}

// The count is printed even when it is zero, and the rest follows only if there are nodes. Nodes
// are numbered from 1, and the number is part of each label, as in "stride 1".
void print_subscripts(const derivation* derived) {
  print_at(12, "niinfo_node_cnt: %d\n", derived->iinfo_nodes.size());
  if (derived->iinfo_nodes.empty()) return;
  print_labelled_sum(12, "var_address", derived->var_address);
  print_labelled_sum(12, "address_offset", derived->address_offset);
  print_at(12, "iinfo nodes:\n");
  int count = 0;
  for (const iinfo_node& node : derived->iinfo_nodes) {
    const std::string number = std::to_string(++count);
    print_labelled_sum(16, "stride " + number, node.stride);
    print_labelled_sum(16, "index " + number, node.index);
    print_labelled_sum(16, "lower " + number, node.lower);
    print_labelled_sum(16, "absolute_index " + number, node.absolute_index);
  }
}

void print_derivation(const derivation* derived) {
  constexpr int64_t widest_access = 16;
  print_at(8, "derivation:\n");
  if (!derived) return print_at(12, "*not set*\n");
  // `removed` is a special value of `size`, so it is tested before the size is judged as a number.
  if (derived->size == derivation::removed) return print_at(12, "*removed*\n");
  // Sizes 1, 2, 4, 8 and 16 pass. 12 is no power of two, 32 is too wide, and a negative size
  // becomes huge in the unsigned comparison. After an illegal size the other fields are not read.
  if (!is_power_of_two(derived->size) || uint64_t(derived->size) > widest_access)
    return print_at(12, "*illegal size = %ld*\n", derived->size);

  print_at(12, "size: %ld\n", derived->size);
  print_at(12, "align: %ld\n", derived->align);
  if (derived->best_align.determined)
    print_at(12, "best_align:  %d mod %d\n", derived->best_align.residue, derived->best_align.modulus);
  else
    print_at(12, "best_align:  undetermined\n");
  print_labelled_sum(12, "address", derived->address);
  print_fact_numbers(derived->assrt_info);
  print_subscripts(derived);
}

void print_asm_list(const char* title, const char* tabs, Span<asm_operand_flags> list) {
  // An empty list prints "None." on the title line, and the tabs from the caller line these words
  // up under titles of different length. Otherwise each operand gets a line below.
  fprintf(stderr, "\t*%s:%s%s\n", title, list.empty() ? tabs : "", list.empty() ? "None." : "");
  for (int i = 0; i < list.size(); ++i) {
    IL1_Dump_Asm_Flags(i, list[i]);
    fputc('\n', stderr);
  }
}

}  // namespace

void print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vfprintf(info_output_file, format, arguments);
  va_end(arguments);
}

// Repeats the steps of print because a function with variable arguments cannot pass them on to
// another one as they are; only a va_list can be handed over.
void print_at(int indent, const char* format, ...) {
  print_blanks(indent);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(info_output_file, format, arguments);
  va_end(arguments);
}

void dump_newline() { print("\n"); }
void dump_value(const VALUE* value) { print_bounded<const VALUE*>(VALUE_Append, value); }
void dump_dtype(DTYPE dtype) { print_bounded<DTYPE>(DTYPE_Append, dtype); }

void dump_oper_line(const OPER* op) {
  print_bounded<const OPER*>(OPER_Format, op);
  dump_newline();
}

// Prints the statement itself, then the details that the settings ask for. The derivation is
// requested only from an operation that has the property, as elsewhere in the dump.
void dump_stat(const STAT* stat) {
  const OPER* op = stat->oper;
  print_prefix(stat);
  dump_oper_line(op);
  // These lines go to standard error while the statement goes to the information stream, so the
  // two need not appear in this order if both end up in one place.
  if (DGOPT_show_asm_operands && op->is(OP_EASM)) IL1_Dump_Asm_Operands(stat);
  if (DGOPT_show_reaching_tdefs) print_uses(stat);
  if (DGOPT_show_reaching_tuses) print_definitions(stat);
  if (DGOPT_show_derivations && op->has(OPER_PROP_DERIVED)) print_derivation(op->derivation());
}

void dump_tdef(const TDEF* tdef) {
  // The numbers are compared with the table sizes before the value is read, and a tdef out of
  // range prints as a marker instead of its contents.
  if (tdef->number > TDEF_table.size() + 1 || tdef->stat->number > STAT_Count()) return print("*Illegal Tdef*");
  print("D%d{S%d,", tdef->number, tdef->stat->number);
  dump_value(tdef->value());
  print("}");
}

void dump_tuse(const TUSE* tuse) {
  print("U%d{S%d,", tuse->number, tuse->stat->number);
  dump_value(tuse->value());
  print("}");
}

// Prints a sum of products in nested form. A pair without factors shows only its coefficient, and
// a sum without pairs only the outer brackets. 8 times a temp prints as "times(", then 8 and the
// temp on lines of their own, then the closing bracket. `sum` must not be null.
void dump_address_factor(int indent, const SUM* sum) {
  print_at(indent, "plus(\n");
  for (const SUM_PAIR& pair : sum->pairs) {
    print_at(indent + 4, "times(\n");
    print_at(indent + 8, "%ld\n", pair.coefficient);
    for (const DE_FACTOR* factor : pair.term->factors) print_factor(indent + 8, factor);
    print_at(indent + 4, ")\n");
  }
  print_at(indent, ")\n");
}

void dump_assertion_type(ASSRT_TYPE type) {
  // The order has to match the values of ASSRT_TYPE, because the type is the index.
  static constexpr const char* names[] = {"eq", "ne", "gt", "eq_mod", "ne_mod"};
  require(size_t(type) < std::size(names), "Unrecognized ASSRT_TYPE.");
  print("%s", names[type]);
}

void IL1_Dump_Asm_Operands(const STAT* stat) {
  print_asm_list("Read/Written", "\t", stat->oper->asm_inout_flags());
  print_asm_list("Written", "\t\t", stat->oper->asm_output_flags());
  print_asm_list("Read", "\t\t", stat->oper->asm_input_flags());
  print_asm_list("Clobbers", "\t", stat->oper->asm_clobbers());
}

void IL1_Dump_Asm_Flags(int position, asm_operand_flags flags) {
  static constexpr const char* banks[] = {nullptr, "%s", "%v", "%vm"};
  std::string text = format_text("\t  #%d: ", position);
  // The table's null entry cannot be joined to a string, so an operand without a register is dealt
  // with before the table is read. Otherwise the bank prefix is followed by the register number:
  // the second entry with register 3 gives "%s3".
  text += flags.kind == asm_operand_flags::no_register ? "empty" : banks[flags.kind] + std::to_string(flags.reg);
  text += ", %" + std::to_string(flags.number);
  if (flags.memory) text += ", m";
  if (flags.in_register) text += ", r";
  if (flags.immediate) text += ", i";
  if (flags.floating) text += ", f";
  if (flags.constraint_u) text += ", U";
  if (flags.early_clobber) text += ", &";
  if (flags.commutative) text += ", %";
  // The operand number is stored plus one, which leaves 0 to mean no match. A stored 1 prints as
  // "matching=%0".
  if (flags.matching) text += ", matching=%" + std::to_string(flags.matching - 1);
  if (flags.clobbers_memory) text += ", memory%";
  // The text is full of percent signs, so it must be written as it is and never used as a format.
  fputs(text.c_str(), stderr);
}
