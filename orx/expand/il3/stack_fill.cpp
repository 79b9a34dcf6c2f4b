// Fills a routine's automatic storage with a pattern, so that reading a variable before it is set shows.

#include "il1/symbol.h"
#include "il2/state.h"
#include "il3/call.h"
#include "il3/expand.h"
#include "option/settings.h"
#include "symtab/frame.h"

using namespace formula;

namespace {

// Each word's address is the last one's plus a word.
void fill_by_words(Rewriter& r, VALUE* start, int64_t words) {
  // One temp holds the pattern for every store.
  VALUE* pattern = r.in_temp(u64(init_stack_pattern));
  VALUE* address = start;
  for (int64_t i = 0; i < words; ++i) {
    if (i > 0) address = r.let(add(address, si64(WORD_BYTES)));
    const memory_address word(Internal_Variable_Template(DTYPE_I64), address, si64(0));
    r.emit(OPER_New_Store({OP_ST, TC_I64}, pattern, word));
  }
}

void store_vector(Rewriter& r, VALUE* vector, VALUE* address, VALUE* length) {
  const operation_word word = operation_word(OP_VST, TC_I64).with_uncached(true).with_non_overtaking(true);
  const memory_address place(Internal_Variable_Template(DTYPE_I64), address);
  r.emit(OPER_New_Store(word, vector, place.strided(si64(WORD_BYTES)), {nullptr, length}));
}

// The odd words first, then whole vectors up to the frame pointer.
void fill_by_vectors(Rewriter& r, VALUE* address, int64_t words, BBLOCK* body) {
  // With a maximum of 256, 600 words give 88 odd ones and two whole vectors. Below the maximum,
  // all words are odd and the first store covers them; for an exact multiple its length is zero.
  const int64_t whole = GLOB_max_vector_length, odd = words % whole;
  // The broadcast has to fill every lane, since the loop stores the same vector at full length.
  r.lanes.length = r.in_temp(si32(whole));
  VALUE* pattern = r.let(compute(OP_VBRD, DTYPE_I64, u64(init_stack_pattern)));
  store_vector(r, pattern, address, r.in_temp(si32(odd)));
  if (words < whole) return;

  // Set in place, because the loop advances this same temp on each pass.
  r.set(address, add(address, si64(odd * WORD_BYTES)));
  VALUE* length = r.in_temp(si32(whole));
  VALUE* step = r.in_temp(si64(whole * WORD_BYTES));
  Rewriter loop = r.new_block();
  // The edge to the body must go before the jump makes the loop the successor.
  BBLOCK_Remove_Succs(r.block());
  r.jump(loop);
  store_vector(loop, pattern, address, length);
  loop.set(address, add(address, step));
  // Tested at the bottom, as at least one whole vector remains here. The remainder is a multiple
  // of the step, so the address ends exactly on the frame pointer.
  loop.branch({OP_IF_REL, TC_SI64, CMP_LT}, address, il2_frame_pointer_temp, BRANCH_SLIGHTLY_LIKELY, loop,
              r.at_end_of(body));
}

}  // namespace

void IL3_Initialize_Stack(STAT* entry) {
  const int64_t words = CONST_Int_Value(il3_frame_size) / WORD_BYTES;
  if (words == 0) return;
  // Splitting puts the fill ahead of the statements after the entry, and gives the loop a block to
  // leave to.
  BBLOCK* body = STAT_Always_Split_Bblock_After(entry);
  Rewriter r = IL3_Rewriter(entry).at_end_of(entry->bblock);
  VALUE* start = r.let(sub(il2_frame_pointer_temp, si64(words * WORD_BYTES)));
  words < P2OPT_vec_threshold ? fill_by_words(r, start, words) : fill_by_vectors(r, start, words, body);
}
