// Prints the order of a loop's statements, their dependences, and the state of the statement exchange.
#include "p2vec/analysis/exchange_dump.h"

#include <string_view>

#include "dump_graph/print.h"
#include "option/settings.h"

namespace {

using Stage = ExchangeDump::Stage;

// Each key selects one stage, except the first, whose ~0u sets every bit. DISTANCES has no key of
// its own, so it prints only under DDP_exch_all. A setting must equal a key in full to match.
constexpr std::pair<std::string_view, unsigned> keys[] = {
    {"DDP_exch_all", ~0u},
    {"DDP_exch_qloop", Stage::LOOP_ADDRESS},
    {"DDP_exch_vstat", Stage::LOOP_BEFORE},
    {"DDP_before_exch", Stage::BLOCK_BEFORE},
    {"DDP_unmove", Stage::FIXED_ORDER},
    {"DDP_movable", Stage::MOVABLE_ORDER},
    {"DDP_reset_unvec", Stage::BLOCKED_MARKS},
    {"DDP_after_exch", Stage::BLOCK_AFTER},
    {"DDP_exch_result", Stage::LOOP_AFTER},
};

// clang-format off
#define NAMED(flag) {flag, #flag}
// The table order is the print order, and the text is the flag's own identifier. A flag left out
// of the table still shows in the decimal value that print_dependences prints before the names.
constexpr std::pair<dep_flag, const char*> dep_flag_names[] = {
    NAMED(DI_ORDER), NAMED(DI_UNVEC_DEP), NAMED(DI_UNVEC_MOVE), NAMED(DI_UNVEC_MAC), NAMED(DI_UNVEC_ITER),
    NAMED(DI_NO_MASK), NAMED(DI_SAME_MASK), NAMED(DI_DOMINATE_MASK), NAMED(DI_DOMINATED_MASK), NAMED(DI_UNDOM_MASK),
    NAMED(DEF_REF_TEMP), NAMED(REF_DEF_TEMP), NAMED(DEF_DEF_TEMP),
    NAMED(DEF_REF_MEM), NAMED(REF_DEF_MEM), NAMED(DEF_DEF_MEM), NAMED(REF_REF_MEM),
    NAMED(DI_UNVEC_DEP_TEMP), NAMED(DI_UNVEC_DEP_MEM), NAMED(DI_UNVEC_DEP_CALL),
};
constexpr std::pair<dep_mem_flag, const char*> memory_flag_names[] = {
    NAMED(DI_LOOP_CONST_ADRS), NAMED(DI_INDEXED_ADRS), NAMED(DI_UNKNOWN_ADRS),
    NAMED(DI_NO_OVERLAP), NAMED(DI_POSSIBLE_OVERLAP),
    NAMED(DI_NO_CONFLICT), NAMED(DI_DEFINITE_CONFLICT), NAMED(DI_POSSIBLE_CONFLICT),
    NAMED(DI_NO_CARRIED), NAMED(DI_PRED_CARRIED), NAMED(DI_SUCC_CARRIED),
    NAMED(DI_COND_CARRIED), NAMED(DI_DEFINITE_CARRIED), NAMED(DI_UNKNOWN_CARRIED),
    NAMED(DI_PRED_USED), NAMED(DI_SUCC_USED), NAMED(DI_UNUSABLE), NAMED(DI_NODEP_SPECIFIED),
};
#undef NAMED
// clang-format on

const char* yes_or_no(const VSTAT* vstat) { return vstat->vectorizable() ? " Yes" : "  No"; }

// A template because it takes both a whole loop's statements and the span of one block. The
// letters after Yes or No are u for rejected, d for dep_blocked and s for unsupported; a blank
// stands in for an unset one, so the columns stay aligned.
template <class Vstats>
void print_order_table(const Vstats& vstats) {
  print("    BEFORE      AFTER       STAT      VECTORIZABLE      VS_TYPE\n\n");
  for (const VSTAT* vstat : vstats)
    print("    %5d      %5d      %5d           %s %c%c%c      %s\n", vstat->before_isn, vstat->isn, vstat->stat->number,
          yes_or_no(vstat), vstat->rejected ? 'u' : ' ', vstat->dep_blocked ? 'd' : ' ', vstat->unsupported ? 's' : ' ',
          VS_TYPE_Name(vstat->vs_type));
}

void print_exchange_fields(const VSTAT* vstat) {
  print(">VSTAT isn : %d  STAT number : %d\n", vstat->isn, vstat->stat->number);
  print("    Dep_Counter : %d\n", vstat->Dep_Counter);
  print("    Gather_Distance: %d\n", vstat->Gather_Distance);
  print("    Scatter_Distance: %d\n", vstat->Scatter_Distance);
  // The text "not set" appears only when both flags are off.
  print("    Stchg_Flags :%s%s%s\n", vstat->ddp_scheduled ? " DDP_SCHEDULED" : "",
        vstat->vdirection_reachable ? " VDIRECTION_REACHABLE" : "",
        vstat->ddp_scheduled || vstat->vdirection_reachable ? "" : " not set");
  for (const VSTAT* after : vstat->vdirection)
    print("   VDIRECTION --> VSTAT_isn : %d  STAT_number : %d\n", after->isn, after->stat->number);
  for (const VSTAT* before : vstat->rev_vdirection)
    print("   REV_VDIRECTION --> VSTAT_isn : %d  STAT_number : %d\n", before->isn, before->stat->number);
}

// Dependences are numbered from 1 in chain order. Both flag words are printed raw first, then by
// name, one to a line.
void print_dependences(const VSTAT* vstat) {
  constexpr int name_indent = 15;
  print(">VSTAT isn : %d  STAT number : %d%s\n", vstat->isn, vstat->stat->number,
        vstat->dep_blocked ? "  Unvec_Dep" : "  Not Unvec_Dep");
  int number = 0;
  for (const DEP_INFO* dep : vstat->deps) {
    print("        >>DEP_INFO(%d)\n           Dep_Flags : %d\n", ++number, dep->Dep_Flags.bits);
    for (auto [flag, name] : dep_flag_names)
      if (dep->has(flag)) print_at(name_indent, "%s\n", name);
    print("           Dep_Mem_Flags_Item : %d\n", dep->Dep_Mem_Flags_Item.bits);
    for (auto [flag, name] : memory_flag_names)
      if (dep->has(flag)) print_at(name_indent, "%s\n", name);
    // A dependence may have no target, so the pointer is tested before its numbers are read.
    if (dep->target)
      print("          --(Dep)-->  Vstat_isn:%d  (Stat No = %d)\n", dep->target->isn, dep->target->stat->number);
    else
      print("          --(Dep)-->  VSTAT is not chained.\n");
  }
}

const char* title_of(Stage stage) {
  switch (stage) {
    case Stage::BLOCK_BEFORE: return "Vstat Order Before Exchange";
    case Stage::FIXED_ORDER: return "Record Order of Unmovable Vstat";
    case Stage::MOVABLE_ORDER: return "Record Order of Movable Vstat";
    case Stage::DISTANCES: return "Set Distance";
    case Stage::BLOCKED_MARKS: return "Reset Vstat Unvec_Dep Flag";
    // Serves BLOCK_AFTER. The loop stages print their own headings in the constructor and
    // destructor and do not come here.
    default: return "VSTAT ORDER AFTER EXCHANGE";
  }
}

}  // namespace

// Fixes the stages for the object's whole life. With a null setting or no matching key, stages_
// stays 0 and every later print is skipped. The null test must come first, since comparing a
// string_view with a null pointer is undefined.
ExchangeDump::ExchangeDump(const QLOOP* loop) : loop_(loop) {
  // An empty setting leaves no text at all.
  for (auto [key, stages] : keys)
    if (P2OPT_vec_debug && key == P2OPT_vec_debug) stages_ = stages;
  if (stages_) print("\n\n>>>>>>  Vstat Exchange Starts.  <<<<<<\n");
  if (stages_ & (LOOP_ADDRESS | LOOP_BEFORE)) print("\n============  BEFORE VSTAT EXCHANGE  ============\n");
  if (stages_ & LOOP_ADDRESS) print("QLOOP=%p\n\n", static_cast<const void*>(loop));
  if (stages_ & LOOP_BEFORE) {
    print_order_table(loop->info->vstats());
    print("\n\n");
  }
}

// Reads the statements through loop_ at this moment, so the loop and its info must outlive this
// object, and the object must live until the exchange is done for the table to show the final
// order.
ExchangeDump::~ExchangeDump() {
  if (stages_ & LOOP_AFTER) {
    print("\n============  RESULT OF VSTAT EXCHANGE  ============\n\n");
    print_order_table(loop_->info->vstats());
    print("\n");
  }
  if (stages_) print("\n>>>>>>   Vstat Exchange Ends.   <<<<<<\n");
}

void ExchangeDump::block(Stage stage, Span<VSTAT* const> vstats) const {
  // A numeric comparison, not a bit test: any selection of 4 or more gets the block heading, so
  // DDP_movable (16) does and DDP_exch_vstat (2) does not. The heading comes only with the
  // BLOCK_BEFORE call, which therefore has to precede the block's other stages. The span must not
  // be empty here, as front() is read.
  if (stage == BLOCK_BEFORE && stages_ >= BLOCK_BEFORE)
    print("\n************   Processing Bblock No.%d   ************\n", vstats.front()->block()->number);
  // Comes after the heading, so that a dump of a later stage still shows which block it belongs
  // to.
  if (!(stages_ & stage)) return;
  print("\n%s\n", title_of(stage));
  if (stage == BLOCK_AFTER) return print_order_table(vstats);
  if (stage == BLOCK_BEFORE) print("\n     VSTAT      STAT     VECTORIZABLE\n\n");
  for (const VSTAT* vstat : vstats) {
    if (stage == BLOCK_BEFORE)
      print("    %5d     %5d          %s\n", vstat->isn, vstat->stat->number, yes_or_no(vstat));
    else
      print_exchange_fields(vstat);
    // Only this stage lists the dependences, following the fields of each statement.
    if (stage == BLOCKED_MARKS) print_dependences(vstat);
  }
}
