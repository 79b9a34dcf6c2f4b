// A node that can issue now waits in the heap of its scheduling class, and any other in one heap ordered by cycle.
// Counters kept on every move tell the scheduler, without a look into the heaps, whether some class can issue.

#include "codegen/scheduler/queues.h"

#include <tuple>

#include "codegen/machine/me_services.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/queries.h"
#include "p3mem/p3mem.h"

namespace {

constexpr int HEAP_INITIAL_ENTRIES = 1000;
constexpr int HEAP_GROWTH_PERCENT = 200;
constexpr int IDLE_CYCLES_WORTH_REPORTING = 10000;
constexpr int NO_QUEUE = -1;

struct SCH_CLASS_QUEUE {
  int issued = 0;    // charged to it in the current cycle
  int capacity = 0;  // that may issue in one cycle
  int queued = 0;    // its enqueued nodes, on its heap or on sch_heap
  sch_fu_heap heap;  // those that may issue now
};

// The last is for the nodes of no class. The table lives from the code generator's start to the end of the process.
constexpr int SCH_class_queue_count = ME_CLASS_COUNT + 1;
SCH_CLASS_QUEUE SCH_class_queues[SCH_class_queue_count];
SCH_CLASS_QUEUE& SCH_default_queue = SCH_class_queues[SCH_class_queue_count - 1];
sch_fu_heap sch_heap;

int SCH_enqueued_count = 0;       // on all heaps
int SCH_enqueued_load_count = 0;  // of those, loads of the trace's statements
int SCH_ready_class_count = 0;    // queues with capacity left and a node on their heap
int SCH_class_queued_count = 0;   // on all class heaps

bool VN_Priority_Before(const VN* a, const VN* b) {
  return std::tie(a->sch_priority, a->number) < std::tie(b->sch_priority, b->number);
}

bool SCH_Heap_Before(const VN* a, const VN* b) {
  return a->cycle != b->cycle ? a->cycle < b->cycle : VN_Priority_Before(a, b);
}

VN*& entry_at(sch_fu_heap& heap, int position) { return heap.entries[position - 1]; }

bool is_counted_load(const VN* vn) { return vn->trace_stat && VN_Is_Load(vn); }

SCH_CLASS_QUEUE& queue_of_class(const ME* me) {
  return me ? SCH_class_queues[ME_Get_Class_Index(me)] : SCH_default_queue;
}

bool has_room(const SCH_CLASS_QUEUE& queue) { return queue.issued < queue.capacity; }

// A restore waits for the unit that loads it, any other copy for the element that holds its source. Where the copy
// itself lands in memory, it is a spill, which issues on its own element.
SCH_CLASS_QUEUE& queue_of(const VN* vn, bool is_issued) {
  if (vn->dead) return SCH_default_queue;
  if (vn->is(VN_OPERATION)) return queue_of_class(vn->me);
  if (!vn->is(VN_COPY) || vn->operands.empty()) return SCH_default_queue;
  const VN* source = vn->operands[0];
  if (is_issued && (LOC_Is_Memory(source->location) || LOC_Is_Memory(vn->location))) return queue_of_class(vn->me);
  if (LOC_Is_Memory(source->location)) return queue_of_class(VN_Load_Unit(vn));
  return queue_of_class(VN_Get_Holding_Me(source));
}

SCH_CLASS_QUEUE& SCH_Queue_Of(const VN* vn) { return queue_of(vn, false); }
SCH_CLASS_QUEUE& SCH_Issue_Queue_Of(const VN* vn) { return queue_of(vn, true); }

// A node stays counted in the queue that it joined, whatever it has become since, until it leaves.
SCH_CLASS_QUEUE& joined_queue(const VN* vn) { return SCH_class_queues[vn->queue_index]; }

void class_push(SCH_CLASS_QUEUE& queue, VN* vn) {
  if (has_room(queue) && HEAP_Size(queue.heap) == 0) SCH_ready_class_count++;
  SCH_class_queued_count++;
  HEAP_Push(queue.heap, vn);
}

// For a node that has just left its heap.
void note_off_queue(VN* vn) {
  joined_queue(vn).queued--;
  vn->queue_index = NO_QUEUE;
  vn->enqueued = false;
  SCH_enqueued_count--;
  SCH_enqueued_load_count -= is_counted_load(vn);
}

void note_off_class_heap(SCH_CLASS_QUEUE& queue) {
  if (HEAP_Size(queue.heap) == 0 && has_room(queue)) SCH_ready_class_count--;
  SCH_class_queued_count--;
}

void dump_enqueued_vector_operations(int now) {
  fprintf(info_output_file, "\n((( Enqueued vn dump... %d cycle )))\n", now);
  auto print = [](const char* label, const VN* vn) {
    if (!vn->trace_stat || !VN_Has_Property(vn, OPER_PROP_VECTOR)) return false;
    fprintf(info_output_file, "%s #VN%d(%d,%s)\n", label, vn->number, vn->cycle, vn->me ? vn->me->name : "no-me");
    return true;
  };
  for (const VN* vn : VN_Store().VN_table)
    if (vn->enqueued && print("   Q", vn) && vn->is(VN_COPY))
      for (const VN* reader : vn->reading.reversed()) print("      copy...", reader);
}

}  // namespace

// ---- The heap

void HEAP_Init(sch_fu_heap& heap, sch_fu_heap::allocator allocate, sch_fu_heap::reallocator reallocate, int entries,
               int expansion_factor) {
  heap.reallocate = reallocate;
  heap.size = 0;
  heap.allocated = entries;
  heap.expansion_factor = expansion_factor;
  heap.entries = static_cast<VN**>(allocate(sizeof(VN*) * entries));
}

int HEAP_Size(const sch_fu_heap& heap) { return heap.size; }

VN* HEAP_Top(const sch_fu_heap& heap) { return heap.entries[0]; }

int HEAP_Sift_Up(sch_fu_heap& heap, int position) {
  VN* moving = entry_at(heap, position);
  for (; position > 1 && heap.before(moving, entry_at(heap, position / 2)); position /= 2)
    entry_at(heap, position) = entry_at(heap, position / 2);
  entry_at(heap, position) = moving;
  return position;
}

int HEAP_Sift_Down(sch_fu_heap& heap, int position) {
  VN* moving = entry_at(heap, position);
  for (;;) {
    const int left = 2 * position, right = left + 1;
    if (heap.size < left) break;
    const int child = right <= heap.size && heap.before(entry_at(heap, right), entry_at(heap, left)) ? right : left;
    if (!heap.before(entry_at(heap, child), moving)) break;
    entry_at(heap, position) = entry_at(heap, child);
    position = child;
  }
  entry_at(heap, position) = moving;
  return position;
}

void HEAP_Push(sch_fu_heap& heap, VN* vn) {
  if (heap.size == heap.allocated) {
    const int grown = std::max(heap.size * heap.expansion_factor / 100, heap.size + 1);
    heap.entries = static_cast<VN**>(heap.reallocate(heap.entries, sizeof(VN*) * heap.size, sizeof(VN*) * grown));
    heap.allocated = grown;
  }
  entry_at(heap, ++heap.size) = vn;
  HEAP_Sift_Up(heap, heap.size);
}

VN* HEAP_Pop(sch_fu_heap& heap) {
  VN* top = HEAP_Top(heap);
  if (--heap.size > 0) {
    entry_at(heap, 1) = entry_at(heap, heap.size + 1);
    HEAP_Sift_Down(heap, 1);
  }
  return top;
}

bool HEAP_Remove(sch_fu_heap& heap, const VN* vn) {
  int position = 1;
  while (position <= heap.size && entry_at(heap, position) != vn) position++;
  if (position > heap.size) return false;
  if (position == heap.size--) return true;
  entry_at(heap, position) = entry_at(heap, heap.size + 1);
  if (HEAP_Sift_Up(heap, position) == position) HEAP_Sift_Down(heap, position);
  return true;
}

void HEAP_Dump(const sch_fu_heap& heap) {
  fprintf(info_output_file, "Size %d\nAllocated size %d\nExpansion factor %d\n", heap.size, heap.allocated,
          heap.expansion_factor);
  const char* name = &heap == &sch_heap ? "sch_heap" : "sch_fu_heap";
  for (int position = 1; position <= heap.size; position++)
    fprintf(info_output_file, "%s[%d] = %s\n", name, position, VN_Dump_Json(heap.entries[position - 1]).c_str());
  if (&heap == &sch_heap) fputs("\n", info_output_file);
}

// ---- The queues

void SCH_Class_Queues_Init() {
  for (int index = 0; index < SCH_class_queue_count; index++)
    SCH_class_queues[index].capacity = index < ME_CLASS_COUNT ? SCH_CLASS_TABLE[index].issue_capacity : INT32_MAX;
}

void SCH_Queues_Reset() {
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues) {
    queue.heap.before = VN_Priority_Before;
    HEAP_Init(queue.heap, P3MEM_Alloc_Pool_D, P3MEM_Realloc_Pool_D, HEAP_INITIAL_ENTRIES, HEAP_GROWTH_PERCENT);
    queue.issued = queue.queued = 0;
  }
  sch_heap.before = SCH_Heap_Before;
  HEAP_Init(sch_heap, P3MEM_Alloc_Pool_D, P3MEM_Realloc_Pool_D, HEAP_INITIAL_ENTRIES, HEAP_GROWTH_PERCENT);
  SCH_enqueued_count = SCH_enqueued_load_count = SCH_ready_class_count = SCH_class_queued_count = 0;
}

int SCH_Enqueued_Count() { return SCH_enqueued_count; }
int SCH_Enqueued_Load_Count() { return SCH_enqueued_load_count; }
int SCH_Class_Queued_Count(const ME* me) { return queue_of_class(me).queued; }

// A ready cycle below the current one would hold the node on sch_heap behind a cycle that never comes again, and the
// scheduler would wait for it for ever: it is ready now instead.
void SCH_Enqueue_Vn(const sch_cycle_state& clock, VN* vn, int cycle) {
  // A copy can be discarded by the very eviction that it has asked for.
  if (vn->scheduled) return;
  SCH_Remove_From_Queue(vn);
  SCH_CLASS_QUEUE& queue = SCH_Queue_Of(vn);
  SCH_enqueued_count++;
  SCH_enqueued_load_count += is_counted_load(vn);
  queue.queued++;
  vn->queue_index = &queue - SCH_class_queues;
  vn->cycle = vn->is(VN_USE, VN_USE1) ? LAST_CYCLE : std::max({cycle, vn->cycle, clock.SCH_current_cycle});
  vn->enqueued = true;
  vn->sch_priority = SCH_Vn_Priority(vn);
  if (vn->cycle == clock.SCH_current_cycle)
    class_push(queue, vn);
  else
    HEAP_Push(sch_heap, vn);
  if (P3OPT_cg_scheduler_chase_level > 0)
    fprintf(info_output_file, ">>> #VN%d(%d cycle) enqueued.\n", vn->number, vn->cycle);
}

void SCH_Enqueue_Restore(const sch_cycle_state& clock, VN* vn) {
  vn->restore = true;
  SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
}

// Every node on sch_heap is later than every node on a class heap, so the top of sch_heap tells which heap holds it.
void SCH_Remove_From_Queue(VN* vn) {
  if (!vn->enqueued) return;
  SCH_CLASS_QUEUE& queue = joined_queue(vn);
  note_off_queue(vn);
  const bool is_waiting = HEAP_Size(sch_heap) > 0 && vn->cycle >= HEAP_Top(sch_heap)->cycle;
  if (is_waiting && HEAP_Remove(sch_heap, vn)) return;
  if (HEAP_Remove(queue.heap, vn)) return note_off_class_heap(queue);
  HEAP_Remove(sch_heap, vn);
}

void VN_Requeue(const sch_cycle_state& clock, VN* vn) {
  if (vn->enqueued) SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
}

int SCH_Next_Cycle(const sch_cycle_state& clock) {
  if (SCH_ready_class_count > 0) return clock.SCH_current_cycle;
  if (SCH_class_queued_count > 0) return clock.SCH_current_cycle + 1;
  return HEAP_Size(sch_heap) > 0 ? HEAP_Top(sch_heap)->cycle : LAST_CYCLE;
}

void SCH_Advance_Cycle(const sch_cycle_state& clock) {
  const int now = clock.SCH_current_cycle;
  if (clock.SCH_last_issue_cycle + IDLE_CYCLES_WORTH_REPORTING < now) fprintf(info_output_file, "cycle is %d\n", now);
  SCH_ready_class_count = 0;
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues) {
    queue.issued = 0;
    SCH_ready_class_count += queue.capacity > 0 && HEAP_Size(queue.heap) > 0;
  }
  while (HEAP_Size(sch_heap) > 0 && HEAP_Top(sch_heap)->cycle <= now) {
    VN* vn = HEAP_Pop(sch_heap);
    class_push(joined_queue(vn), vn);
  }
}

// A node taken from sch_heap, when no class can issue, is tried now: were it to keep a ready cycle of 2147483647, any
// retry would put it back there, to be taken again in the same cycle.
VN* SCH_Dequeue_Best(const sch_cycle_state& clock) {
  if (P3OPT_cg_scheduler_chase_level > 1) dump_enqueued_vector_operations(clock.SCH_current_cycle);
  SCH_CLASS_QUEUE* best = nullptr;
  int best_priority = INT32_MAX;
  for (SCH_CLASS_QUEUE& queue : SCH_class_queues) {
    if (!has_room(queue) || HEAP_Size(queue.heap) == 0) continue;
    const int priority = HEAP_Top(queue.heap)->sch_priority;
    if (priority > best_priority) continue;
    best_priority = priority;
    best = &queue;
  }
  VN* vn = HEAP_Pop(best ? best->heap : sch_heap);
  note_off_queue(vn);
  if (best) note_off_class_heap(*best);
  vn->cycle = clock.SCH_current_cycle;
  return vn;
}

void SCH_Note_Issue(const VN* vn) {
  SCH_CLASS_QUEUE& queue = SCH_Issue_Queue_Of(vn);
  if (++queue.issued == queue.capacity && HEAP_Size(queue.heap) > 0) SCH_ready_class_count--;
}
