// A hash table with open addressing and linear probing: insert, look up, delete with tombstones, grow.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// Stores 64-bit keys with 32-bit values in three parallel arrays, where a state byte per slot says
// whether its key and value count. Lookups, inserts and removals all go through find_slot, which
// walks from the hashed position until it meets the key or an EMPTY slot. Inserts keep a quarter
// of the slots EMPTY, so that walk ends. EMPTY must stay 0, since new tables come zeroed from
// calloc.
enum { EMPTY = 0, FULL = 1, GONE = 2 };

// The capacity must be a power of two, as find_slot wraps with capacity - 1 as a mask. FULL slots
// are counted in used and GONE ones in tombs.
typedef struct {
  uint64_t* keys;
  int32_t* values;
  uint8_t* state;
  size_t capacity, used, tombs;
} Table;

static uint64_t mix(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  return k ^ (k >> 33);
}

static void table_init(Table* t, size_t capacity) {
  t->capacity = capacity;
  t->used = t->tombs = 0;
  t->keys = calloc(capacity, sizeof *t->keys);
  t->values = calloc(capacity, sizeof *t->values);
  t->state = calloc(capacity, 1);
}

static void table_free(Table* t) {
  free(t->keys);
  free(t->values);
  free(t->state);
}

// Returns the key's slot, or the slot where an insert should put it. The first GONE slot is only
// remembered, since the key may still lie further on; it is reused once an EMPTY slot proves the
// key absent.
static size_t find_slot(const Table* t, uint64_t key, int* found) {
  size_t mask = t->capacity - 1, i = mix(key) & mask, first_gone = (size_t)-1;
  for (;;) {
    if (t->state[i] == EMPTY) {
      *found = 0;
      return first_gone != (size_t)-1 ? first_gone : i;
    }
    if (t->state[i] == FULL && t->keys[i] == key) {
      *found = 1;
      return i;
    }
    if (t->state[i] == GONE && first_gone == (size_t)-1) first_gone = i;
    i = (i + 1) & mask;
  }
}

static void table_put(Table* t, uint64_t key, int32_t value);

// Only FULL slots are copied, so the tombstones vanish. The new table is at most about three
// eighths full, so these puts never grow it in turn.
static void grow(Table* t) {
  Table bigger;
  table_init(&bigger, t->capacity * 2);
  for (size_t i = 0; i < t->capacity; i++)
    if (t->state[i] == FULL) table_put(&bigger, t->keys[i], t->values[i]);
  table_free(t);
  *t = bigger;
}

static void table_put(Table* t, uint64_t key, int32_t value) {
  // Growing comes before the search because it moves every slot. Tombstones count as load: at
  // capacity 8, a put that finds 6 slots taken grows the table, as 7 * 4 > 24.
  if ((t->used + t->tombs + 1) * 4 > t->capacity * 3) grow(t);
  int found;
  size_t i = find_slot(t, key, &found);
  if (!found) {
    if (t->state[i] == GONE) t->tombs--;
    t->used++;
    t->state[i] = FULL;
    t->keys[i] = key;
  }
  t->values[i] = value;
}

// Leaves *value alone on a miss; the word count relies on this to start from 0.
static int table_get(const Table* t, uint64_t key, int32_t* value) {
  int found;
  size_t i = find_slot(t, key, &found);
  if (found) *value = t->values[i];
  return found;
}

static int table_remove(Table* t, uint64_t key) {
  int found;
  size_t i = find_slot(t, key, &found);
  if (!found) return 0;
  // Marking the slot EMPTY instead would cut off keys that were placed beyond it.
  t->state[i] = GONE;
  t->used--;
  t->tombs++;
  return 1;
}

// Longest run of occupied slots: what probing costs at worst.
static size_t longest_cluster(const Table* t) {
  size_t best = 0, run = 0;
  for (size_t i = 0; i < t->capacity; i++) {
    // Tombstones extend a run too, as a search has to step over them.
    run = t->state[i] != EMPTY ? run + 1 : 0;
    if (run > best) best = run;
  }
  return best;
}

int main(void) {
  Table t;
  table_init(&t, 8);
  for (uint64_t k = 1; k <= 5000; k++) table_put(&t, k * 2654435761u, (int32_t)(k * 3));
  printf("used %zu capacity %zu\n", t.used, t.capacity);

  long long sum = 0;
  int misses = 0;
  for (uint64_t k = 1; k <= 6000; k++) {
    int32_t v;
    if (table_get(&t, k * 2654435761u, &v))
      sum += v;
    else
      misses++;
  }
  printf("sum %lld misses %d\n", sum, misses);

  int removed = 0;
  // Removes keys 1, 4, 7 up to 4999, which makes 1667; the key 12345 was never inserted and adds
  // 0.
  for (uint64_t k = 1; k <= 5000; k += 3) removed += table_remove(&t, k * 2654435761u);
  removed += table_remove(&t, 12345);
  printf("removed %d used %zu tombs %zu\n", removed, t.used, t.tombs);

  for (uint64_t k = 1; k <= 5000; k += 6) table_put(&t, k * 2654435761u, -1);
  sum = 0;
  int negatives = 0;
  for (size_t i = 0; i < t.capacity; i++)
    if (t.state[i] == FULL) {
      sum += t.values[i];
      negatives += t.values[i] < 0;
    }
  printf("after reinsert used %zu sum %lld negatives %d\n", t.used, sum, negatives);

  // Word counting with string keys folded into 64 bits.
  const char* text = "the cat and the dog and the bird saw the cat run and the dog sit";
  Table words;
  table_init(&words, 16);
  uint64_t h = 1469598103934665603ull;
  int distinct = 0;
  for (const char* p = text;; p++) {
    // The terminator ends a word as a space does, so the last word is counted before the loop
    // breaks.
    if (*p == ' ' || *p == 0) {
      int32_t c = 0;
      if (!table_get(&words, h, &c)) distinct++;
      table_put(&words, h, c + 1);
      h = 1469598103934665603ull;
      if (*p == 0) break;
    } else {
      h = (h ^ (uint8_t)*p) * 1099511628211ull;
    }
  }
  int32_t the = 0;
  // Must start from the same value and fold the same way as the loop above, or the lookup misses.
  uint64_t key = 1469598103934665603ull;
  for (const char* p = "the"; *p; p++) key = (key ^ (uint8_t)*p) * 1099511628211ull;
  table_get(&words, key, &the);
  printf("distinct %d the %d cluster %zu\n", distinct, the, longest_cluster(&words));
  table_free(&t);
  table_free(&words);
  return 0;
}
