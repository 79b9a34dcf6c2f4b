// Answers whether two memory accesses can touch the same bytes, or the same bank. Any doubt is a possible conflict.
#pragma once

#include <cstdint>

struct OPER;
struct PACK;
struct STAT;
struct VAR;

enum DIS_ANSWER { DIS_NO_CONFLICT, DIS_POSSIBLE_CONFLICT, DIS_DEFINITE_CONFLICT };

// The memory's unit: a narrower access counts as touching the whole word around it.
constexpr int64_t DIS_WORD_BYTES = 4;

// ---- By variable alone

// Whether two memory operations reach storage that cannot overlap.
bool DIS_Refs_Disjoint(const OPER* a, const OPER* b);
// The same answer as a number, 1 or 0, for callers that take it so.
int DIS_Refs_Disjoint_Callback(const OPER* a, const OPER* b);
// Whether accesses of the given sizes to two variables of the given packets cannot overlap.
bool DIS_Fields_Disjoint(const PACK* pack_a, const PACK* pack_b, const VAR* a, const VAR* b, int64_t size_a,
                         int64_t size_b);
// The bytes of one element that a load or store moves.
int64_t DIS_Access_Size(const OPER* op);

// What a call, at level 2, may do to the storage that a memory operation accesses.
struct call_effect {
  DIS_ANSWER answer;    // never definite
  bool call_may_write;  // judging by the callee alone
};
call_effect DIS_Oper_Call_Ref(const OPER* call, const OPER* ref);
call_effect DIS_Stat_Call_Ref(const STAT* call, const STAT* ref);

// ---- By address. These read the derivation() of an operation that has one, so its pool must still be open.

// A flag says whether the facts that hold at that operation may be used. A definite conflict is one between accesses
// to exactly the same bytes, or one with a variable that is marked `definite_conflict`.
DIS_ANSWER DIS_Oper_Ref_Ref(const OPER* a, bool use_facts_of_a, const OPER* b, bool use_facts_of_b);
DIS_ANSWER DIS_Oper_LocCon_Ref_Ref(const OPER* a, const OPER* b);
DIS_ANSWER DIS_Stat_LocCon_Ref_Ref(const STAT* a, const STAT* b);

// ---- Contention for the memory's cards and banks

enum DIS_RES_TYPE { DIS_RES_CARD, DIS_RES_BANK };

// From the settings; called when a module or a routine is opened.
void DIS_Set_Granules();

// An operand is a memory operation, and counts twice its size when paired. An address is a variable that is accessed
// without an operation: a spill slot.
DIS_ANSWER DIS_Operand_Operand(DIS_RES_TYPE resolution, const OPER* a, bool a_paired, const OPER* b, bool b_paired);
DIS_ANSWER DIS_Operand_Address(DIS_RES_TYPE resolution, const OPER* a, bool a_paired, const VAR* b, bool b_vector);
DIS_ANSWER DIS_Address_Address(DIS_RES_TYPE resolution, const VAR* a, bool a_vector, const VAR* b, bool b_vector);
