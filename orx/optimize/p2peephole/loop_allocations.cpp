// Allocates once, in front of an innermost loop, the small work areas that each of its trips allocates and releases.

#include <string_view>

#include "const/const.h"
#include "il/dominators.h"
#include "intrin/intrin.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2peephole/loops.h"
#include "symtab/rdecl.h"

namespace {

// Finds in each simple innermost loop the constant-size allocations whose area has one matching
// release in the same loop, and then moves them all to new blocks in front of their loops. A stack
// area loses its release, while a heap area has its release moved to a new block behind the loop's
// exit. The search is finished before the first move, because it relies on dominators and use
// records that the moves do not update.
enum class Role { other, stack_allocation, heap_allocation, release };

Role role_of(const STAT* stat) {
  const RDECL* callee = stat->oper->is(OP_TCALL) ? STAT_Callee(stat) : nullptr;
  if (!callee) return Role::other;
  if (INTRIN_Kind(callee) == BFK_allocate_on_stack) return Role::stack_allocation;
  const std::string_view name = callee->name;
  if (name == "__ORXf2003_Alloc_var" || name == "__ORXf2003_Alloc_zvar") return Role::heap_allocation;
  return name == "__ORXf2003_DeAlloc_o" ? Role::release : Role::other;
}

// None if the loop calls anything that might keep the address of an area.
std::vector<STAT*> allocations_in(const QLOOP* loop) {
  std::vector<STAT*> allocations;
  for (const BBLOCK* block : loop->blocks()) {
    for (STAT* stat : block->stats()) {
      const Role role = role_of(stat);
      // One such call drops the whole loop, with the allocations already collected from it.
      if (role == Role::other && PEEPHOLE_Call_Is_Barrier(stat->oper)) return {};
      if (role == Role::stack_allocation || role == Role::heap_allocation) allocations.push_back(stat);
    }
  }
  return allocations;
}

bool is_sole_definition(const TDEF* def) { return VALUE_As_Temp(def->value())->defining_tdefs.rest().empty(); }

// Null unless exactly one use of the definition passes the test.
template <class Test>
const TUSE* sole_use(const TDEF* def, Test test) {
  const Span<TUSE*> uses = def->reached_uses;
  return std::count_if(uses.begin(), uses.end(), test) == 1 ? *std::find_if(uses.begin(), uses.end(), test) : nullptr;
}

bool is_release(const TUSE* use) { return role_of(use->stat) == Role::release; }
bool is_copy(const TUSE* use) { return use->stat->oper->is(OP_ASSIGN); }

// The one call that releases the area, by its own temp or by a copy of that.
STAT* release_of(const TDEF* area) {
  // A release is exempt from this test; another use must lie where the allocation has surely run.
  for (const TUSE* use : area->reached_uses)
    if (!is_release(use) && !DOM_Dominates(area->stat->bblock, use->stat->bblock)) return nullptr;
  // Only one step of copying is followed: a release that reads a copy of the copy is not found.
  if (std::none_of(area->reached_uses.begin(), area->reached_uses.end(), is_release)) {
    const TUSE* copy = sole_use(area, is_copy);
    if (!copy || !is_sole_definition(copy->stat->tdefs[0])) return nullptr;
    area = copy->stat->tdefs[0];
  }
  const TUSE* use = sole_use(area, is_release);
  // The area must be the release's first argument, so a use as its second one, the size, does not
  // count.
  return use && use->slot == use->stat->oper->arguments().data() ? use->stat : nullptr;
}

// Where the loop's only exit leads, if that exit is the test at its bottom.
BBLOCK* block_after(const QLOOP* loop) {
  const BBLOCK* exit = PEEPHOLE_Only_Block(loop->exits);
  // With successors {header, B} in either order the answer is B; an exit that does not itself
  // branch back to the header gives null.
  if (!exit || LIST_Length(exit->succs) != 2 || !LIST_Member(exit->succs, loop->header)) return nullptr;
  return BBLOCK_First_Succ(exit) == loop->header ? BBLOCK_Second_Succ(exit) : BBLOCK_First_Succ(exit);
}

BBLOCK* new_pre_header(QLOOP* loop) {
  BBLOCK* block = BBLOCK_Split_Edge(loop->pre_header, loop->header);
  block->qloop = loop->pre_header->qloop;
  return loop->pre_header = block;
}

struct Area {
  QLOOP* loop;
  STAT* allocation;
  STAT* release;
};

void find_movable_areas(QLOOP* loop, std::vector<Area>& areas) {
  for (STAT* allocation : allocations_in(loop)) {
    const OPER* op = allocation->oper;
    if (op->arguments().size() != 1 || op->results().size() != 1 || !is_sole_definition(allocation->tdefs[0])) continue;
    const VALUE* size = op->arguments()[0];
    // A size equal to the limit still passes.
    if (!CONST_Is_Int(size) || CONST_Unsigned_Value(size) > uint64_t(P2OPT_peephole_move_allocate_limit)) continue;
    // A heap release needs a place behind the loop, and a stack release just goes away.
    if (role_of(allocation) == Role::heap_allocation && !block_after(loop)) continue;

    STAT* release = release_of(allocation->tdefs[0]);
    if (!release || !loop->contains(release->bblock) || release->oper->arguments().size() != 2) continue;
    const VALUE* released = release->oper->arguments()[1];
    // A size that is no constant is accepted here, since move_out puts the allocated size in its
    // place.
    if (!VALUE_Is_Const(released) || CONST_Equal(released, size) == 1) areas.push_back({loop, allocation, release});
  }
}

void move_out(const Area& area) {
  const auto [loop, allocation, release] = area;
  STAT_Unlink(allocation);
  BBLOCK_Append_Stat(new_pre_header(loop), allocation);
  // This second, empty block becomes the pre-header, so the allocation keeps a block of its own
  // and the next area of the loop is allocated after it.
  new_pre_header(loop);
  PEEPHOLE15_changed = true;
  if (role_of(allocation) == Role::stack_allocation) return STAT_Remove(release);

  OPER* op = release->oper;
  VALUE* size = VALUE_Is_Const(op->arguments()[1]) ? op->arguments()[1] : allocation->oper->arguments()[0];
  // The release may have read a copy made inside the loop, so it is given the allocation's own
  // result.
  OPER_Set_Arguments(op, {{allocation->oper->results()[0], op->argument_vars()[0]}, {size, op->argument_vars()[1]}});
  // Asked anew for each area, as an earlier move may have put a release block here. With areas A
  // and B moved in that order, the exit leads to the release of B and then to that of A.
  BBLOCK* after = block_after(loop);
  BBLOCK* block = BBLOCK_Split_Edge(PEEPHOLE_Only_Block(loop->exits), after);
  block->qloop = after->qloop;
  STAT_Unlink(release);
  BBLOCK_Append_Stat(block, release);
}

}  // namespace

void PEEPHOLE_Optimization15() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_DOM_Compute);
  require_def_use_chains();
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);

  std::vector<Area> areas;
  for (QLOOP* loop : routine_qloops())
    if (loop->pre_header && PEEPHOLE_Is_Simple_Innermost(loop)) find_movable_areas(loop, areas);
  for (const Area& area : areas) move_out(area);
  // What nothing changed stays as it was built.
  if (PEEPHOLE15_changed) invalidate_all_infos();
}
