// A node that can issue now waits in the heap of its scheduling class, and any other in one heap ordered by cycle.

#include "codegen/scheduler/queues.h"

#include <tuple>

#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dump.h"
#include "util/priority_heap.h"

namespace {

constexpr int IDLE_CYCLES_WORTH_REPORTING = 10000;

struct SCH_CLASS_QUEUE {
  int issued = 0;  // in the current cycle
  int capacity = 0;
  priority_heap<VN> heap;

  bool can_issue() const { return issued < capacity && !heap.empty(); }
};

// The last is for the nodes of no class.
SCH_CLASS_QUEUE SCH_class_queues[ME_CLASS_COUNT + 1];
SCH_CLASS_QUEUE& SCH_default_queue = SCH_class_queues[ME_CLASS_COUNT];
priority_heap<VN> sch_heap;
int enqueued_count = 0, enqueued_load_count = 0;

bool VN_Priority_Before(VN* a, VN* b) {
  return std::tie(a->sch_priority, a->number) < std::tie(b->sch_priority, b->number);
}

bool SCH_Heap_Before(VN* a, VN* b) { return a->cycle != b->cycle ? a->cycle < b->cycle : VN_Priority_Before(a, b); }

int* position_of(VN* vn) { return &vn->heap_position; }

SCH_CLASS_QUEUE& SCH_Queue_Of(const VN* vn) {
  return vn->is(VN_OPERATION, VN_COPY) && !vn->dead ? SCH_class_queues[ME::class_index] : SCH_default_queue;
}

void dump_enqueued_vector_operations(int now) {
  fprintf(info_output_file, "\n((( Enqueued vn dump... %d cycle )))\n", now);
  auto print = [](const char* label, const VN* vn) {
    if (!VN_Has_Property(vn, OPER_PROP_VECTOR)) return false;
    fprintf(info_output_file, "%s #VN%d(%d,%s)\n", label, vn->number, vn->cycle, vn->me ? vn->me->name : "no-me");
    return true;
  };
  for (const VN* vn : VN_Store().VN_table)
    if (vn->enqueued && print("   Q", vn) && vn->is(VN_COPY))
      for (const VN* reader : vn->reading.reversed()) print("      copy...", reader);
}

void dump_heap(const char* name, const priority_heap<VN>& heap) {
  constexpr int GROWTH_PERCENT = 200;
  fprintf(info_output_file, "Size %d\nAllocated size %d\nExpansion factor %d\n", heap.size(), heap.items.capacity,
          GROWTH_PERCENT);
  for (int position = 1; position <= heap.size(); position++)
    fprintf(info_output_file, "%s[%d] = %s\n", name, position, VN_Dump_Json(heap.at(position)).c_str());
}

// For a node that has just left its heap.
void note_off_queue(VN* vn) {
  vn->enqueued = false;
  enqueued_count--;
  enqueued_load_count -= VN_Is_Load(vn);
}

}  // namespace

void SCH_Queues_Reset() {
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues) {
    queue.issued = 0;
    queue.capacity = &queue == &SCH_default_queue ? INT32_MAX : ME_CLASS_CAPACITY;
    BHEAP_Init(queue.heap, VN_Priority_Before, P3MEM_Scheduler_Pool, position_of);
  }
  BHEAP_Init(sch_heap, SCH_Heap_Before, P3MEM_Scheduler_Pool, position_of);
  enqueued_count = enqueued_load_count = 0;
}

int SCH_Enqueued_Count() { return enqueued_count; }
int SCH_Enqueued_Load_Count() { return enqueued_load_count; }

void SCH_Enqueue_Vn(const sch_cycle_state& clock, VN* vn, int cycle) {
  // A copy can be discarded by the very eviction that it has asked for.
  if (vn->scheduled) return;
  SCH_Remove_From_Queue(vn);
  vn->enqueued = true;
  enqueued_count++;
  enqueued_load_count += VN_Is_Load(vn);
  vn->cycle = vn->is(VN_USE1) ? LAST_CYCLE : std::max({cycle, vn->cycle, clock.SCH_current_cycle});
  vn->sch_priority = SCH_Vn_Priority(vn);
  BHEAP_Push(vn->cycle == clock.SCH_current_cycle ? SCH_Queue_Of(vn).heap : sch_heap, vn);
  if (P3OPT_cg_scheduler_chase_level > 0)
    fprintf(info_output_file, ">>> #VN%d(%d cycle) enqueued.\n", vn->number, vn->cycle);
}

void SCH_Enqueue_Restore(const sch_cycle_state& clock, VN* vn) {
  vn->restore = true;
  SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
}

void SCH_Remove_From_Queue(VN* vn) {
  if (!vn->enqueued) return;
  note_off_queue(vn);
  // A node lies in one heap at most, so the first that holds it at its position is the one.
  auto holds = [vn](const priority_heap<VN>& heap) {
    return vn->heap_position >= 1 && vn->heap_position <= heap.size() && heap.at(vn->heap_position) == vn;
  };
  if (holds(sch_heap)) return BHEAP_Remove(sch_heap, vn);
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues)
    if (holds(queue.heap)) return BHEAP_Remove(queue.heap, vn);
}

void VN_Requeue(const sch_cycle_state& clock, VN* vn) {
  if (vn->enqueued) SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
}

int SCH_Next_Cycle(const sch_cycle_state& clock) {
  for (const SCH_CLASS_QUEUE& queue : SCH_class_queues)
    if (queue.can_issue()) return clock.SCH_current_cycle;
  if (enqueued_count > sch_heap.size()) return clock.SCH_current_cycle + 1;
  return sch_heap.empty() ? LAST_CYCLE : BHEAP_First(sch_heap)->cycle;
}

void SCH_Advance_Cycle(const sch_cycle_state& clock) {
  if (clock.SCH_last_issue_cycle + IDLE_CYCLES_WORTH_REPORTING < clock.SCH_current_cycle)
    fprintf(info_output_file, "cycle is %d\n", clock.SCH_current_cycle);
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues) queue.issued = 0;
  while (!sch_heap.empty() && BHEAP_First(sch_heap)->cycle <= clock.SCH_current_cycle) {
    VN* vn = BHEAP_Pop(sch_heap);
    BHEAP_Push(SCH_Queue_Of(vn).heap, vn);
  }
}

// The best node is the first of the heap that it is taken from, so it is popped there, without the search for its
// heap that SCH_Remove_From_Queue makes.
VN* SCH_Dequeue_Best(const sch_cycle_state& clock) {
  if (P3OPT_cg_scheduler_chase_level > 1) dump_enqueued_vector_operations(clock.SCH_current_cycle);
  priority_heap<VN>* best = nullptr;
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues)
    if (queue.can_issue() && (!best || BHEAP_First(queue.heap)->sch_priority <= BHEAP_First(*best)->sch_priority))
      best = &queue.heap;
  VN* vn = BHEAP_Pop(best ? *best : sch_heap);
  note_off_queue(vn);
  vn->cycle = clock.SCH_current_cycle;
  return vn;
}

void SCH_Note_Issue(const VN* vn) { SCH_Queue_Of(vn).issued++; }

void HEAP_Dump() {
  for (const SCH_CLASS_QUEUE& queue : SCH_class_queues) dump_heap("sch_fu_heap", queue.heap);
  dump_heap("sch_heap", sch_heap);
  fputs("\n", info_output_file);
}
