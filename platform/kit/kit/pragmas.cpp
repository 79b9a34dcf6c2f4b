// The pending pragmas and the IL entries that they become. Which pragma binds to what is decided by the routines
// declared at the end of pragmas.h; this holds only their state.

#include "kit/pragmas.h"

#include <cstring>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

// Each of the program's pragmas goes with the construct that follows it; one that precedes nothing is a warning.
const a_pragma_descriptor descriptors[] = {
    {pk_orx, "_ORX", pbk_next_construct, es_warning,
     pdf_declaration_only | pdf_statement_only | pdf_create_il_entry_first},
    {pk_omp, "omp", pbk_next_construct, es_warning,
     pdf_declaration_only | pdf_statement_only | pdf_create_il_entry_first},
    {pk_ivdep, "ivdep", pbk_next_construct, es_warning, pdf_statement_only | pdf_create_il_entry_first},
};

struct PendingState {
  a_pending_pragma* pending = nullptr;
  a_pending_pragma* construct = nullptr;
};

PendingState state;
a_pragma_handler_table handlers{};

template <typename T>
void append_to(T*& list, T* entry) {
  T** end = &list;
  while (*end) end = &(*end)->next;
  *end = entry;
}

}  // namespace

void reset_pragmas() { state = PendingState(); }

const a_pragma_descriptor* pragma_descriptor_for(const char* name) {
  if (name)
    for (const a_pragma_descriptor& descriptor : descriptors)
      if (std::strcmp(descriptor.name, name) == 0) return &descriptor;
  return nullptr;
}

a_pending_pragma*& pending_pragmas() { return state.pending; }
a_pending_pragma*& curr_construct_pragmas() { return state.construct; }
a_pragma_handler_table& pragma_handlers() { return handlers; }

a_pragma* alloc_pragma(a_pragma_kind kind) {
  a_pragma* pragma = il_new<a_pragma>();
  pragma->kind = kind;
  return pragma;
}

a_pragma* create_il_entry_for_pending_pragma(a_pending_pragma* pending, a_statement* statement) {
  if (pending->il_entry) return pending->il_entry;
  a_pragma* pragma = alloc_pragma(pending->descriptor->kind);
  pragma->position = pending->position;
  pragma->tokens = pending->tokens;
  // The processors still read the record, but it joins no list of the IL.
  if (current_scope()->suppress_il) {
    pending->il_entry = pragma;
    return pragma;
  }
  if (statement) {
    pragma->statement = statement;
    append_to(statement->pragmas, pragma);
  } else {
    append_to(current_scope()->pragmas, pragma);
  }
  pending->il_entry = pragma;
  return pragma;
}

a_pragma* add_pragma_to_il(a_pending_pragma* pending, an_il_entry_kind entity_kind, void* entity) {
  a_pragma* pragma = create_il_entry_for_pending_pragma(pending, nullptr);
  pragma->entity_kind = entity_kind;
  pragma->entity = entity;
  return pragma;
}

}  // namespace kit
