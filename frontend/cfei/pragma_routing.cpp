// The changes to the front end's pragma routines that route `_ORX` and OpenMP pragmas to the program's parsers. The
// rest of what the routines do is the front end's own handling of pending pragmas.

#include "cfei/pragma_routing.h"

#include "cfei/messages.h"
#include "cfei/pragma_orx.h"
#include "kit/operations.h"

using namespace kit;

namespace {

// Whether the pragma's first word, read again from its saved tokens, is `word`.
bool starts_with(const a_pending_pragma* pending, a_pragma_kind kind, const char* word) {
  if (pending->descriptor->kind != kind) return false;
  begin_rescan_of_tokens(pending->tokens, pending->position);
  const bool equal = !compare_pragma_names(pragma_identifier_text(), word);
  end_rescan_of_pragma_tokens(true);
  return equal;
}

bool is_silent(const a_pending_pragma* pending) { return pending->descriptor->unbound_severity == pds_silent; }

a_diag_severity unbound_severity(const a_pending_pragma* pending) {
  return a_diag_severity(pending->descriptor->unbound_severity);
}

// A pragma that precedes nothing it can bind to.
void report_unbound(const a_pending_pragma* pending) {
  if (is_silent(pending)) return;
  const uint8_t flags = pending->descriptor->flags;
  // Without the declaration-only flag the statement message is chosen, whatever the other flag
  // says; with both flags set, the message names declarations and statements.
  const int number = !(flags & pdf_declaration_only) ? msg_pragma_must_precede_statement
                     : flags & pdf_statement_only    ? msg_pragma_must_precede_decl_or_stmt
                                                     : msg_pragma_must_precede_declaration;
  pos_diagnostic(unbound_severity(pending), number, pending->position);
}

}  // namespace

bool current_scope_defers_pragmas() {
  const a_scope* scope = current_scope();
  return scope->suppress_il || scope->kind == sck_template_declaration;
}

bool is_orx_intrinsic_pragma(const a_pending_pragma* pending) {
  return !current_scope_defers_pragmas() && starts_with(pending, pk_orx, orx_directive(orx_intrinsic).keyword);
}

bool is_omp_threadprivate_pragma(const a_pending_pragma* pending) {
  return !current_scope_defers_pragmas() && starts_with(pending, pk_omp, "threadprivate");
}

void select_curr_construct_pragmas() {
  a_pending_pragma** tail = &curr_construct_pragmas();
  while (*tail) tail = &(*tail)->next;
  for (a_pending_pragma** link = &pending_pragmas(); a_pending_pragma* pending = *link;) {
    if (pending->descriptor->binding_kind != pbk_next_construct) {
      link = &pending->next;
    } else if (is_orx_intrinsic_pragma(pending)) {
      pending->status |= pending_kept_for_next_token;
      link = &pending->next;
    } else {
      *link = pending->next;
      // Cleared because the entry still points into the pending list; it is now the last one of
      // the construct's list.
      pending->next = nullptr;
      *tail = pending;
      tail = &pending->next;
    }
  }
  if (pending_pragmas()) process_curr_token_pragmas();
}

void process_curr_token_pragmas() {
  for (a_pending_pragma** link = &pending_pragmas(); a_pending_pragma* pending = *link;) {
    switch (pending->descriptor->binding_kind) {
      case pbk_next_construct:
        *link = pending->next;
        // The entry is taken out before its handler runs, and `link` stays where it is because it
        // already leads to the following entry.
        pending->next = nullptr;
        if (is_orx_intrinsic_pragma(pending))
          pragma_handlers().orx_next_token(pending);
        else if (is_omp_threadprivate_pragma(pending))
          pragma_handlers().omp_next_token(pending);
        else
          report_unbound(pending);
        break;
      // These kinds are stepped over and remain pending.
      case pbk_immediate:
      case pbk_immediate_in_scope:
      case pbk_end_of_scope: link = &pending->next; break;
      default: kit_assertion_failed(__FILE__, __LINE__, "process_curr_token_pragmas: bad binding kind");
    }
  }
}

void cannot_bind_to_curr_construct(a_statement* empty_statement) {
  for (a_pending_pragma* pending = curr_construct_pragmas(); pending; pending = pending->next) {
    switch (pending->descriptor->kind) {
      case pk_omp: pragma_handlers().omp(create_il_entry_for_pending_pragma(pending, empty_statement)); break;
      case pk_orx: pragma_handlers().orx(create_il_entry_for_pending_pragma(pending, empty_statement)); break;
      default:
        if (!is_silent(pending)) pos_diagnostic(es_error, msg_pragma_may_not_be_used_here, pending->position);
    }
  }
  curr_construct_pragmas() = nullptr;
}
