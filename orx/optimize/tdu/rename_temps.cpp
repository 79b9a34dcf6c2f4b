// Gives each web of a temp, the definitions and uses that reach one another, a temp of its own.

#include <vector>

#include "optimize_phases.h"
#include "symtab/names.h"
#include "tdu/tdu.h"
#include "util/prefetch.h"

namespace {

int new_temp_count = 0;

class Renamer {
 public:
  // Whether some web got a new temp; if none did, every slot holds the temp that it held.
  bool renamed() const { return renamed_; }
  // Gives each new temp the definitions of its web from its old temp's list.
  void mend_defining_lists() { defining_lists_.mend(); }

  void rename_web_of(TDEF* first) {
    if (def_seen_[first->number]) return;
    TEMP* temp = VALUE_As_Temp(first->value());
    // A web of another temp never reaches a definition of this one, so a temp that has one definition has one web,
    // and that web keeps the temp. Most temps are such, and on a long routine walking their webs would wait on memory
    // for every record met, only to write back what each slot holds.
    if (!temp->defining_tdefs.empty() && temp->defining_tdefs.rest().empty()) return;
    name_ = name_for_web(temp);
    add(first);
    while (!work_.empty()) {
      const TDEF* def = work_.back();
      work_.pop_back();
      *def->slot = name_;
      for (const TUSE* use : def->reached_uses) add(use);
      // An operand that is both read and written can have only one name.
      if (updates_a_slot(def->stat)) add(STAT_Tuse_At(def->stat, def->slot));
    }
  }

 private:
  TEMP* name_for_web(TEMP* temp) {
    if (TEMP_Has_Flags(temp) || !std::exchange(temp_taken_[temp->number], true)) return temp;
    renamed_ = true;
    defining_lists_.note(temp);
    return TEMP_Create(temp->dtype, SYMTAB_Make_Qualified_Name(temp->name, "tren", ++new_temp_count));
  }

  void add(const TDEF* def) {
    if (def && !std::exchange(def_seen_[def->number], true)) work_.push_back(def);
  }

  void add(const TUSE* use) {
    if (!use || std::exchange(use_seen_[use->number], true)) return;
    *use->slot = name_;
    for (const TDEF* def : use->reaching_defs) add(def);
    if (updates_a_slot(use->stat)) add(STAT_Tdef_At(use->stat, use->slot));
  }

  // Most operations read no slot that they write. Their operation lies next to the slot just written, which the
  // search among the statement's records would not: each of those waits on memory on a long routine.
  static bool updates_a_slot(const STAT* stat) { return stat->oper->properties().updates; }

  TEMP* name_ = nullptr;
  bool renamed_ = false;
  TDU_Mended_Defining_Lists defining_lists_;
  std::vector<const TDEF*> work_;
  std::vector<char> temp_taken_ = std::vector<char>(TEMP_Count());
  std::vector<char> def_seen_ = std::vector<char>(TDEF_Set_Size());
  std::vector<char> use_seen_ = std::vector<char>(TUSE_Set_Size());
};

}  // namespace

void TREN_Reset() { new_temp_count = 0; }

void TREN_Rename_Temps() {
  require_def_use_chains();
  Renamer renamer;
  // Most definitions are the only one of their temp and are passed over after a look at their record, their operand
  // and the temp's list: on a long routine each of those waits on memory unless it was asked for a few steps ahead.
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), TDEF_Set_Size(),
      [&](int at) {
        if (TDEF* def = TDEF_table[at]) renamer.rename_web_of(def);
      },
      [](int ahead) { prefetch(TDEF_table[ahead]); },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead]) prefetch(def->slot);
      },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead]) TEMP_Prefetch_Lists(def->value());
      },
      [](int ahead) {
        const TDEF* def = TDEF_table[ahead];
        if (const TEMP* temp = def ? VALUE_As_Temp(def->value()) : nullptr) prefetch(temp->defining_tdefs.head);
      });

  // A web holds, with each use, the last definition before it on every path, so giving the other webs other names
  // takes no definition off a path and puts none on: what reaches what stays as it was, in the order in which a fresh
  // build lists it, since that order follows the statements and not the names. The numbers stay too, so the lists of
  // definitions of the renamed temps are split among the new ones; the other lists kept on temps and the live temps
  // name the old temps, unless there were none.
  if (!renamer.renamed()) return;
  renamer.mend_defining_lists();
  invalidate_loop_infos_but_defining_lists();
}
