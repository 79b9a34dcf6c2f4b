// Gives each web of a temp, the definitions and uses that reach one another, a temp of its own.

#include <vector>

#include "const/temp_set.h"
#include "optimize_phases.h"
#include "symtab/names.h"
#include "tdu/tdu.h"

namespace {

// New temps made in this routine, which name them; counts on across the runs.
int32_t new_temp_count = 0;

constexpr const char* NEW_TEMP_QUALIFIER = "tren";

class Renamer {
 public:
  Renamer()
      : temps_(open(TEMP_temp_set_pool, TEMP_Count())),
        defs_(open(TDEF_temp_set_pool, TDEF_Set_Size())),
        uses_(open(TUSE_temp_set_pool, TUSE_Set_Size())) {}
  ~Renamer() {
    pool_release(TEMP_temp_set_pool);
    pool_release(TDEF_temp_set_pool);
    pool_release(TUSE_temp_set_pool);
  }

  void start_web_at(TDEF* def) {
    if (TDEF_Set_Contains(defs_, def)) return;
    choose_name(VALUE_As_Temp(def->value()));
    visit(def);
    finish_web();
  }

  // A use that no definition reaches is never rewritten.
  void start_web_at(TUSE* use) {
    if (TUSE_Set_Contains(uses_, use) || use->reaching_defs.empty()) return;
    choose_name(VALUE_As_Temp(use->value()));
    visit(use);
    finish_web();
  }

 private:
  static bit_set* open(pool_record& pool, int size) {
    pool_rewind(pool);
    return BITSET_New_Empty(size, pool);
  }

  void choose_name(TEMP* temp) {
    if (!TEMP_Set_Member(temps_, temp)) {
      TEMP_Set_Add(temps_, temp);
      name_ = temp;
    } else if (TEMP_Has_Flags(temp)) {
      name_ = temp;  // a temp with a fixed role is never split
    } else {
      name_ = TEMP_Create(temp->dtype, SYMTAB_Make_Qualified_Name(temp->name, NEW_TEMP_QUALIFIER, ++new_temp_count));
    }
  }

  // The visits of a web, in the order in which they recurse; a long chain of records would be as deep a recursion.
  void finish_web() {
    while (!pending_.empty()) {
      const auto [def, use] = pending_.back();
      pending_.pop_back();
      if (def) {
        for (TUSE* reached : def->reached_uses) visit(reached);
        tie(def->stat, def->slot, &Renamer::visit_use_at);
      } else {
        for (TDEF* reaching : use->reaching_defs) visit(reaching);
        tie(use->stat, use->slot, &Renamer::visit_def_at);
      }
    }
  }

  void visit(TDEF* def) {
    if (TDEF_Set_Contains(defs_, def)) return;
    TDEF_Set_Add(defs_, def);
    *def->slot = name_;
    pending_.push_back({def, nullptr});
  }
  void visit(TUSE* use) {
    if (TUSE_Set_Contains(uses_, use)) return;
    TUSE_Set_Add(uses_, use);
    *use->slot = name_;
    pending_.push_back({nullptr, use});
  }
  void visit_use_at(const STAT* stat, VALUE* const* slot) {
    if (TUSE* use = STAT_Tuse_At(stat, slot)) visit(use);
  }
  void visit_def_at(const STAT* stat, VALUE* const* slot) {
    if (TDEF* def = STAT_Tdef_At(stat, slot)) visit(def);
  }

  // An operand slot that is both read and written keeps one name: the record of the other kind at the slot joins the
  // web.
  void tie(const STAT* stat, VALUE* const* slot, void (Renamer::*visit_other)(const STAT*, VALUE* const*)) {
    OPER* oper = stat->oper;
    const OPER_properties& properties = oper->properties();
    if (properties.flags & OPER_PROP_UPDATES_DEST) {
      if (slot == &oper->dest()) (this->*visit_other)(stat, slot);
      return;
    }
    if (properties.has(SLOT_asm_inouts))
      for (VALUE* const& entry : oper->asm_inouts())
        if (slot == &entry) (this->*visit_other)(stat, slot);
  }

  struct Visit {
    TDEF* def;
    TUSE* use;
  };

  bit_set* temps_;
  bit_set* defs_;
  bit_set* uses_;
  TEMP* name_ = nullptr;
  std::vector<Visit> pending_;
};

}  // namespace

void TREN_Reset() { new_temp_count = 0; }

void TREN_Rename_Temps() {
  require_def_use_chains();
  {
    Renamer renamer;
    for (int number = 0; number < TDEF_Set_Size(); number++)
      if (TDEF* def = TDEF_table[number]) renamer.start_web_at(def);
    for (int number = 0; number < TUSE_Set_Size(); number++)
      if (TUSE* use = TUSE_table[number]) renamer.start_web_at(use);
  }
  // The records still name the right slots, but the temps' lists of definitions and uses are out of date.
  invalidate_loop_infos();
  invalidate_tdu_infos();
}
