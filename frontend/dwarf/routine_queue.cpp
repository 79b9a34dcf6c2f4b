// The routine queue: definition DIEs of member and namespace routines, and the definitions of namespace variables,
// wait here until the unit ends, so that they stand among the unit's children in the order of their declarations
// however late their routines were compiled.

#include "dwarf/collector.h"

namespace {

struct RoutineQueue {
  // The namespace entries, made by the namespace collection in creation order, and the entries of other DIEs,
  // made when a DIE is first queued under them.
  routine_queue_entry* namespaces_first = nullptr;
  routine_queue_entry* namespaces_last = nullptr;
  routine_queue_entry* others_first = nullptr;
  routine_queue_entry* others_last = nullptr;
};

RoutineQueue queue;

routine_queue_entry* new_entry(die_record* die, routine_queue_entry*& first, routine_queue_entry*& last) {
  auto* entry = static_cast<routine_queue_entry*>(dwarf_alloc(sizeof(routine_queue_entry)));
  *entry = routine_queue_entry{};
  entry->die = die;
  entry->previous = last;
  (last ? last->next : first) = entry;
  last = entry;
  return entry;
}

routine_queue_entry* find_entry(routine_queue_entry* first, const die_record* die) {
  for (routine_queue_entry* entry = first; entry; entry = entry->next)
    if (entry->die == die) return entry;
  return nullptr;
}

queued_die* new_queued(die_record* die, int64_t key) {
  auto* node = static_cast<queued_die*>(dwarf_alloc(sizeof(queued_die)));
  *node = queued_die{nullptr, die, key};
  return node;
}

// After the routines with a key not above this one, so that equal keys keep their order of arrival.
void insert_by_key(queued_die*& first, queued_die* node) {
  queued_die** link = &first;
  while (*link && (*link)->key <= node->key) link = &(*link)->next;
  node->next = *link;
  *link = node;
}

// Before the first subprogram of the unit declared on a later line, never before the unit's first child.
void place_among_unit_children(die_record* die, int64_t key) {
  die->parent = nullptr;
  die_record* at = dwarf_unit_die->first_child;
  if (!at) {
    dwarf_append_child(&dwarf_unit_die, &die);
    return;
  }
  for (;;) {
    const die_record* next = at->next_sibling;
    if (!next) break;
    if (next->tag == DW_TAG_subprogram && dwarf_has_attribute(next, slot_decl_line) &&
        dwarf_attribute_value(next, slot_decl_line) > key)
      break;
    at = at->next_sibling;
  }
  dwarf_insert_after(dwarf_unit_die, at, die);
}

void place_routines(const routine_queue_entry* first) {
  for (const routine_queue_entry* entry = first; entry; entry = entry->next)
    for (const queued_die* node = entry->routines; node; node = node->next)
      place_among_unit_children(node->die, node->key);
}

}  // namespace

routine_queue_entry* dwarf_queue_namespace(die_record* namespace_die) {
  return new_entry(namespace_die, queue.namespaces_first, queue.namespaces_last);
}

routine_queue_entry* dwarf_queued_namespaces() { return queue.namespaces_first; }

void dwarf_queue_routine(die_record* outer, die_record* routine_die, int64_t key) {
  routine_queue_entry* entry = nullptr;
  if (outer->tag == DW_TAG_namespace) entry = find_entry(queue.namespaces_first, outer);
  // A namespace that the namespace collection never queued still keeps its routines.
  if (!entry) entry = find_entry(queue.others_first, outer);
  if (!entry) entry = new_entry(outer, queue.others_first, queue.others_last);
  insert_by_key(entry->routines, new_queued(routine_die, key));
}

bool dwarf_queue_namespace_variable(die_record* namespace_die, die_record* variable_die) {
  routine_queue_entry* entry = find_entry(queue.namespaces_first, namespace_die);
  if (!entry) return false;
  queued_die* node = new_queued(variable_die, 0);
  queued_die** link = &entry->variables;
  while (*link) link = &(*link)->next;
  *link = node;
  return true;
}

void dwarf_place_queued_dies() {
  place_routines(queue.namespaces_first);
  place_routines(queue.others_first);
  for (routine_queue_entry* entry = queue.namespaces_last; entry; entry = entry->previous) {
    die_record* space = entry->die;
    if (!dwarf_is_unit_child(space) && !space->needed) dwarf_append_child(&dwarf_unit_die, &space);
    for (queued_die* node = entry->variables; node; node = node->next) {
      die_record* variable = node->die;
      variable->parent = nullptr;
      dwarf_append_child(&dwarf_unit_die, &variable);
      variable->needed = 1;
    }
  }
}

void dwarf_clear_routine_queue() { queue = RoutineQueue{}; }
