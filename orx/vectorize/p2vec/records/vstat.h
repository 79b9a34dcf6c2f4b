// What the vectoriser knows about one statement, and the list of these records that stands for a loop's body.
//
// The list starts in block order and is then reordered by the statement exchange; code is generated in its order. The
// list of an inner loop is a part of its outer loop's.
#pragma once

#include "il/flow_graph.h"
#include "p2vec/records/dep_info.h"
#include "util/chain.h"

struct TEMP;
struct VTEMP_INFO;
struct WORK_VECTOR;

enum VS_TYPE : int32_t {
#define VS_TYPE(name) name,
#include "p2vec/records/vs_types.def"
};

const char* VS_TYPE_Name(VS_TYPE type);
inline bool VS_TYPE_Is_Idiom(VS_TYPE type) { return type >= VS_MACRO_LD && type <= VS_MAXMIN_COMB; }
inline bool VS_TYPE_Is_Iteration(VS_TYPE type) { return type >= VS_IT_A && type <= VS_IT_MA; }

// What is decided afresh for each loop of a nest that holds the statement: `vstat->marks() = {}` forgets it.
struct vstat_marks {
  bool rejected = false;     // stays scalar
  bool dep_blocked = false;  // an unvectorisable dependence touches it
  bool dep_reported = false;

  bool safe_load = false;        // its address varies only through loads that the loop does not change
  bool no_vovertake = false;     // a store that later accesses must not overtake
  bool invariant_store = false;  // to a fixed place that some iterations leave alone, so it is made in each strip
  bool shared_store = false;     // one of several such stores, which share `store_vtemp`
  bool list_pair = false;        // the load or the store of a[ix[i]] += x
  bool list_vector = false;      // the head of a sum over such a pair

  bool it_used = false;           // reads a value of the recurrence that `it_partner` belongs to
  bool assigns_if_false = false;  // the test of a max/min search whose assignments are in its second successor
  bool moved = false;             // a memory access that is made outside the outer loop
  bool reads_rsqrt = false;       // its divisor has become a reciprocal square root

  WORK_VECTOR* work_vector = nullptr;  // that stands for the fixed place which it loads or stores
};

// The state of a statement during idiom recognition.
struct idiom_marks {
  bool consumed = false;    // belongs to an idiom already, or waits for one
  bool outside_ok = false;  // reads a recorded chain's value from outside the chain, which is allowed
  bool in_chain = false;    // of the chain under examination
  bool visiting = false;    // the chain's value reaches it
  bool candidate = false;   // closes a carried dependence that may be an idiom's
};

struct VSTAT : vstat_marks {
  STAT* stat = nullptr;
  VSTAT* next = nullptr;
  VSTAT* prev = nullptr;
  int bblock_order = 0;  // its block's place in the depth-first order
  int isn = 0;           // its place in the list
  int before_isn = 0;    // before the statement exchange
  VS_TYPE vs_type = VS_NORMAL;

  bool unsupported = false;  // the operation or its type has no vector form
  bool loop_first = false;   // of some loop
  bool loop_last = false;
  bool not_movable = false;  // out of the outer loop
  bool packable = false;
  bool address_stat = false;  // computes an address, so that a packed loop may hold it whatever its type

  Chain<DEP_INFO> deps;
  TEMP* store_vtemp = nullptr;

  // Idioms. The members of a chain form a ring through `macro_next`: head, first member, ..., head.
  idiom_marks idiom;
  VSTAT* macro_next = nullptr;
  VSTAT* it_partner = nullptr;
  VALUE* running_value = nullptr;  // on the test of a max/min search: the extreme so far
  int maxmin_group = 0;            // of a max/min search: shared by its test and the statements of its group
  LIST<VSTAT*> deferred;           // on a recurrence's head: the earlier statements that wait for its vector

  // The statement exchange.
  LIST<VSTAT*> vdirection;  // must come after this one
  LIST<VSTAT*> rev_vdirection;
  int Dep_Counter = 0;  // predecessors not yet scheduled
  int Gather_Distance = 0;
  int Scatter_Distance = 0;
  bool ddp_scheduled = false;
  bool vdirection_reachable = false;
  bool linear_cached = false;
  bool gather_cached = false;

  // Accesses to the same elements that are moved out of the outer loop together.
  VTEMP_INFO* vmem_group = nullptr;
  VSTAT* next_in_group = nullptr;

  vstat_marks& marks() { return *this; }
  OPER* oper() const { return stat->oper; }
  BBLOCK* block() const { return stat->bblock; }
  bool vectorizable() const { return !rejected && !unsupported && !dep_blocked; }

  // True when the type is one of those given.
  template <class... Types>
  bool is(Types... types) const {
    return ((vs_type == types) || ...);
  }
};

// `for (VSTAT* vstat : vstats_between(first, last))`, both included.
class vstats_between {
 public:
  vstats_between(VSTAT* first, VSTAT* last) : at_(first), last_(last) {}

  vstats_between begin() const { return *this; }
  std::nullptr_t end() const { return nullptr; }
  VSTAT* operator*() const { return at_; }
  bool operator!=(std::nullptr_t) const { return at_; }
  void operator++() { at_ = at_ == last_ ? nullptr : at_->next; }

 private:
  VSTAT* at_;
  VSTAT* last_;
};

// Does not set the statement's link to it.
VSTAT* VSTAT_New(STAT* stat);
void VSTAT_Number(VSTAT* first, VSTAT* last);

// Builds the list of a whole nest, and marks the statements that have no vector form.
void VEC_Create_Loop_Vstats(QLOOP* loop);

// Whether a memory operation reads the value as what it stores or in its address, and not just in its subscript lists.
bool VEC_Reads_As_Operand(const OPER* op, const VALUE* value);
