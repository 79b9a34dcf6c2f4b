// What the two halves of the dependence analysis share: the marking of an edge, and the notes on why it was marked.
#pragma once

#include <optional>

#include "p2vec/records/qloop_info.h"
#include "p2vec/records/vstat.h"

// The numbers by which the internal notes tell the decisions apart.
enum dep_decision {
  DECISION_CARRIED_TEMP = 371,
  DECISION_FIRST_STORE_ORDERED = 602,
  DECISION_SECOND_STORE_ORDERED = 609,
  DECISION_FORWARD_MEMORY = 820,
  DECISION_BACKWARD_MEMORY = 881,
  DECISION_CALL = 1061,
  DECISION_EXPOSED_LOAD = 1236,
  DECISION_VARYING_ADDRESS = 1282,
  DECISION_CARRIED_LOCATION = 1347,
  DECISION_BLOCKED_LOCATION = 1411,
};

// Issues the note `message` on one statement, or on an edge when there is a second.
void VEC_Note_Decision(const QLOOP* loop, int message, dep_decision decision, const VSTAT* first,
                       const VSTAT* second = nullptr);

// `reason` is one of the DI_UNVEC_DEP_ flags.
inline void VEC_Block_Edge(VSTAT* source, DEP_INFO* dep, dep_flag reason) {
  dep->Dep_Flags.add(DI_UNVEC_DEP | reason);
  source->dep_blocked = dep->target->dep_blocked = true;
}

// The kind of the edge between a memory access and a call, of type `call_type`; none when neither writes what the
// other touches.
std::optional<dep_flag> VEC_Call_Edge_Kind(bool access_first, bool access_stores, VS_TYPE call_type);
// The edge between a memory access and a call; `mask` relates the earlier statement's block to the later one's.
void VEC_Memory_Call_Dependence(const QLOOP* loop, VSTAT* access, VSTAT* call, dep_flag mask);

// The edges between a memory statement or a call and the statements that follow it.
void VEC_Memory_Dependences(QLOOP* loop, VSTAT* vstat);
// After all of those: the edges that take the value of a fixed place from one iteration to the next.
void VEC_Invariant_Location_Dependences(QLOOP* loop);
