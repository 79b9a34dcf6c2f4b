// Prints the symbol table of the current level.

#include "const/ltconst.h"
#include "const/temp_set.h"
#include "const/value_text.h"
#include "dump_graph/dump_graph.h"
#include "dump_graph/print.h"
#include "option/settings.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// Writes the packs, temps, ltconsts and rdecls of the current symbol level as indented text, each
// kind under its own DGOPT setting. dump_symbol_record drives it: it hands a printer for each pack
// and one for each other kind to a DumpSections, which parts those that run by empty lines. A pack
// prints its variables through dump_variable_record, which calls itself for the members of a
// record. Many lines are built in pieces: a label is printed at its indent, a dump_ function adds
// the value without ending the line, and dump_newline ends it.
constexpr int step = 4;

// Pairs a printed name with a flag's value, so that print_set_flags can take a whole list and a
// name may differ from its field, as "register" does from is_register.
struct NamedFlag {
  const char* name;
  bool set;
};

char letter(bool flag) { return flag ? 'T' : 'F'; }
const char* or_else(const char* text, const char* absent) { return text ? text : absent; }

// Shows a clear flag as FALSE, where print_set_flags leaves it out.
void print_flag_line(int indent, const char* name, bool flag) {
  print_at(indent, "%s: %s\n", name, flag ? "TRUE" : "FALSE");
}

void print_size_line(int indent, const char* name, uint64_t size) {
  print_at(indent, "%s: ", name);
  dump_size(size);
  dump_newline();
}

void print_alignment_line(int indent, const char* name, PALIGN align) {
  print_at(indent, "%s: ", name);
  dump_mod_value(align);
  dump_newline();
}

// Each name brings its own leading blank, so callers end their label without one, and a list with
// no flag set adds nothing. Names keep the order of the list: with only common and weak set, the
// text is " common weak".
void print_set_flags(std::initializer_list<NamedFlag> flags) {
  for (const NamedFlag& flag : flags)
    if (flag.set) print(" %s", flag.name);
}

// Any bank but the vector and mask ones gets "%s", REG_BANK_NONE included, so callers test for
// that bank first. Number 3 gives "%v3" in the vector bank and "%vm3" in the mask bank. The result
// starts with a percent sign, so it has to be printed as an argument and not as the format.
std::string register_name(REG_BANK bank, int number) {
  const char* prefix = bank == REG_BANK_VECTOR ? "%v" : bank == REG_BANK_MASK ? "%vm" : "%s";
  return prefix + std::to_string(number);
}

const char* allocation_name(ALLOC_TYPE alloc) {
  // Indexed by the enumerator's value, so the names must stand in the order of ALLOC_TYPE: value 3
  // gives ALLOC_AUTO.
  static constexpr const char* names[] = {"ALLOC_KSTATIC", "ALLOC_STATIC", "ALLOC_ESTATIC", "ALLOC_AUTO",
                                          "ALLOC_TEMPLATE"};
  // As size_t a negative value becomes a huge one, so this one comparison guards both ends of the
  // table.
  require(size_t(alloc) < std::size(names), "Unknown allocation.");
  return names[alloc];
}

const char* loader_info_name(LINFO_TYPE linfo) {
  // The position is the LINFO_TYPE value here too. An enumerator added at the end is rejected by
  // the check below until its name is added.
  static constexpr const char* names[] = {"LINFO_EXTERN", "LINFO_COMMON", "LINFO_DEFINED", "LINFO_INTERN"};
  require(size_t(linfo) < std::size(names), "Unknown loader info.");
  return names[linfo];
}

void print_initial_items(const PACK* pack) {
  print_at(step, "init list:\n");
  // The items lie in one array of init_count elements, not in a chain as the variables do.
  for (const init_item& item : Span<init_item>(pack->init_items, pack->init_count)) {
    print_at(2 * step, "offset: %ld  repeat: %lu  data: ", item.offset, item.repeat);
    dump_value(item.data);
    dump_newline();
  }
}

void print_pack(const PACK* pack) {
  print("Packet:\n");
  print_at(step, "name: %s\n", pack->name);
  print_alignment_line(step, "align", pack->align);
  print_size_line(step, "size", pack->size);
  print_at(step, "alloc: %s\n", allocation_name(pack->alloc));
  print_at(step, "linfo: %s\n", loader_info_name(pack->linfo));
  print_at(step, "patt:");
  print_set_flags({{"arg_block", pack->arg_block},
                   {"common", pack->common},
                   {"nocommon", pack->nocommon},
                   {"entry_args_mem", pack->entry_args_mem},
                   {"local_parg_copy", pack->local_parg_copy},
                   {"parg_block", pack->parg_block},
                   {"register", pack->is_register},
                   {"ret_block", pack->ret_block},
                   {"spill_pack", pack->spill_pack},
                   {"thread", pack->thread},
                   {"weak", pack->weak}});
  dump_newline();
  print_at(step, "level: %d\n", pack->level);
  // The offset is left out until the pack is allocated; the "allocated" line further down tells
  // the reader why it is missing.
  if (pack->allocated) print_at(step, "offset: %ld\n", pack->offset);
  // Without this option the line is left out rather than shown as FALSE, here and in
  // dump_variable_record.
  if (P2OPT_compute_address_taken) print_flag_line(step, "address_taken", pack->address_taken);
  print_flag_line(step, "seen", pack->seen);
  print_flag_line(step, "raddr_seen", pack->raddr_seen);
  print_flag_line(step, "delayed", pack->delayed);
  print_flag_line(step, "bss", pack->bss);
  print_flag_line(step, "rodata", pack->rodata);
  print_flag_line(step, "allocated", pack->allocated);
  print_at(step, "section: %s\n", or_else(pack->section, "NULL"));

  // A variable's first line stands at the same indent as the pack's own fields; its details go one
  // step deeper.
  if (DGOPT_show_vars)
    for (const VAR* var : chain_from(pack->vars)) dump_variable_record(var, pack, step);
  if (DGOPT_show_init && pack->init_count > 0) print_initial_items(pack);
}

void print_dimensions(const VAR* var, int indent) {
  print_at(indent, "dinfo list:\n");
  // One line for each dimension, in the order of dinfo.
  for (const dimension& bounds : Span<dimension>(var->dinfo, var->dinfo_count)) {
    print_at(indent + step, "lbound: ");
    dump_value(bounds.lbound);
    print("  ubound: ");
    dump_value(bounds.ubound);
    dump_newline();
  }
}

void print_ltconsts() {
  print("Ltconsts:\n\n");
  for (const LTCONST* ltconst : current_symbol_level().ltconsts) {
    // dump_value takes no indent, so the blanks are printed ahead of it.
    print_blanks(step);
    dump_value(ltconst);
    print(", seen: %c, raddr_seen: %c\n", letter(ltconst->seen), letter(ltconst->raddr_seen));
  }
}

// The name stands at one step and the details at two, so the start of each rdecl can be found by
// its indent. The entries in parentheses are T or F, except vi, which is the visibility as a
// number.
void print_rdecl(const RDECL* r) {
  constexpr int in = 2 * step;
  print_at(step, "%s\n", or_else(r->name, "NULL"));
  print_at(in, "kind: (in=%c, cg=%c, al=%c, pa=%c, na=%c, va=%c)\n", letter(r->in), letter(r->cg), letter(r->al),
           letter(r->pa), letter(r->na), letter(r->va));
  print_at(in, "ratt: (ex=%c, we=%c, nma=%c, dr=%c, nse=%c, ar=%c, nr=%c, qx=%c)\n", letter(r->ex), letter(r->we),
           letter(r->nma), letter(r->dr), letter(r->nse), letter(r->ar), letter(r->nr), letter(r->qx));
  print_at(in, "attr: (am=%c, co=%c, le=%c, vi=%d, ini=%c, fin=%c, hc=%c, hd=%c, vm=%c)\n", letter(r->am),
           letter(r->co), letter(r->le), r->visibility, letter(r->ini), letter(r->fin), letter(r->hc), letter(r->hd),
           letter(r->vm));
  print_at(in, "seen: %c, raddr_seen: %c\n", letter(r->seen), letter(r->raddr_seen));
  // The alias is tested before its name is read; an rdecl without one prints NULL, as does a
  // missing user-defined name.
  print_at(in, "intrinsic: %d, user_defined_name: %s, aliased: %s\n", r->intrinsic,
           or_else(r->user_defined_name, "NULL"), r->aliased ? r->aliased->name : "NULL");
  print_at(in, "ctor_priority: %d, dtor_priority: %d\n", r->ctor_priority, r->dtor_priority);
}

void print_rdecls() {
  print("Rdecls:\n\n");
  for (const RDECL* rdecl : current_symbol_level().rdecls) print_rdecl(rdecl);
}

}  // namespace

// SIZE_UNKNOWN is itself a uint64_t value, so it is tested before the number is printed. Other
// sizes are printed as signed, so one with the top bit set comes out negative.
void dump_size(uint64_t size) { size == SIZE_UNKNOWN ? print("SIZE_UNKNOWN") : print("%ld", int64_t(size)); }
// The residue comes first: residue 8 with modulus 16 gives "8 MOD 16".
void dump_mod_value(PALIGN value) { print("%d MOD %d", value.residue, value.modulus); }

void dump_symbol_record() {
  DumpSections sections;
  // Each pack is a section of its own, so empty lines part the packs from one another too. add
  // calls the lambda before it returns, so its reference to the loop variable does not outlive it.
  for (const PACK* pack : current_symbol_level().packs) sections.add(DGOPT_show_packs, [&] { print_pack(pack); });
  // temp_table is not reached through the current symbol level as the other tables are, so the
  // pool level is tested as well as the setting.
  sections.add(DGOPT_show_temps && current_pool_level == ROUTINE_LEVEL, dump_temps);
  sections.add(DGOPT_show_ltconsts, print_ltconsts);
  sections.add(DGOPT_show_rdecls, print_rdecls);
}

// Every level of nesting moves the text one step in. Called from print_pack with indent 4, the
// "var:" line stands at 4 and the fields at 8; a member of a record then has its "var:" line at 8
// and its fields at 12.
void dump_variable_record(const VAR* var, const PACK* pack, int indent) {
  // Past this check a variable that is no record is a scalar, which the type line and the last
  // else branch rely on.
  require(VAR_Is_Scalar(var) || VAR_Is_Record(var), "Unrecognized VAR_TYPE.");
  print_at(indent, "var: (0x%lx)\n", uintptr_t(var));
  indent += step;
  print_at(indent, "name: %s\n", var->name.c_str());
  print_at(indent, "user_defined_name: %s\n", or_else(var->user_defined_name, "(NULL)"));
  print_at(indent, "type: %s\n", VAR_Is_Scalar(var) ? "VAR_SCALAR" : "VAR_RECORD");
  print_at(indent, "vatt:\n");
  print_size_line(indent, "size", var->size);
  print_at(indent, "offset: %ld\n", var->offset);
  print_size_line(indent, "esize", var->esize);
  print_at(indent, "argument_number: %d\n", var->argument_number);
  if (VAR_Is_Array(var)) print_dimensions(var, indent);
  if (var->reg_bank != REG_BANK_NONE)
    print_at(indent, "reg: %s\n", register_name(var->reg_bank, var->reg_number).c_str());
  print_at(indent, "desc_addr: (0x%lx)\n", uintptr_t(var->desc_addr));
  if (P2OPT_compute_address_taken) {
    print_flag_line(indent, "address_directly_taken", var->address_directly_taken);
    print_flag_line(indent, "address_taken", var->address_taken);
  }
// Each VAR_FLAG entry of the list included next becomes one line, with the field's own name as its
// label, so a flag added to that list shows up here without a change to this function.
#define VAR_FLAG(flag) print_flag_line(indent, #flag, var->flag);
#include "symtab/var_flags.def"

  if (VAR_Is_Record(var)) {
    print_alignment_line(indent, "palign", var->palign);
    for (const VAR* member : chain_from(var->members)) dump_variable_record(member, pack, indent);
  } else {
    print_at(indent, "dtype: ");
    dump_dtype(var->dtype);
    dump_newline();
    print_at(indent, "desc_typed_addr: (0x%lx)\n", uintptr_t(var->desc_typed_addr));
  }
}

// Each temp takes two lines: its name, then its number, type, set flags and register. The second
// line is ended only after the register, since the flags and the register may both be absent.
void dump_temps() {
  print("Temps:\n\n");
  for (const TEMP* temp : temp_table) {
    print_at(step, "%s\n", temp->name);
    print_at(2 * step, "%d ", temp->number);
    dump_dtype(temp->dtype);
    print_set_flags({{"frame_ptr", temp->frame_ptr},
                     {"stack_ptr", temp->stack_ptr},
                     {"linkage_reg", temp->linkage_reg},
                     {"parameter_reg", temp->parameter_reg},
                     {"argument_reg", temp->argument_reg},
                     {"return_reg", temp->return_reg},
                     {"vector_reg", temp->vector_reg},
                     {"mask_reg", temp->mask_reg},
                     {"func_ptr", temp->func_ptr},
                     {"real", temp->real},
                     {"imaginary", temp->imaginary},
                     {"vreg", temp->vreg},
                     {"short-lived", temp->short_lived}});
    if (temp->reg_bank != REG_BANK_NONE) print(" %s", register_name(temp->reg_bank, temp->reg_number).c_str());
    dump_newline();
  }
}
