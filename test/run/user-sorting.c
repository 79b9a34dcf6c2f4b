// Sorting: the library's qsort with comparators, a top-down merge sort, and a radix sort on unsigned keys.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Sorts the same generated keys by the library and by two hand-written routines, using the
// library's result as the reference for each length. Keys come from one running generator, so
// every draw shifts the data that follows. Records are then sorted by several fields and checked
// pair by pair, and a small array exercises a descending insertion sort.
#define N 777

struct record {
  int key;
  short group;
  char name[6];
};

static uint32_t keys[N], tmp[N], ref[N];
static struct record recs[N];

// The state must not be zero, since shifts and exclusive-ors would keep it at zero.
static uint64_t state = 88172645463325252ull;
static uint64_t xorshift(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

static int by_value(const void* a, const void* b) {
  uint32_t x = *(const uint32_t*)a, y = *(const uint32_t*)b;
  // A subtraction would give the wrong sign for distant keys: 0 - 4000000000 wraps to 294967296,
  // which is positive.
  return (x > y) - (x < y);
}

static int by_group_then_key_descending(const void* a, const void* b) {
  const struct record *x = a, *y = b;
  // Subtracting is fine here because shorts widen to int first.
  if (x->group != y->group) return x->group - y->group;
  if (x->key != y->key) return x->key < y->key ? 1 : -1;
  return strcmp(x->name, y->name);
}

// Both halves may share the start of scratch, because each call copies its result back into a
// before returning. Lengths 0 and 1 return at once.
static void merge_sort(uint32_t* a, uint32_t* scratch, int n) {
  if (n < 2) return;
  int half = n / 2;
  merge_sort(a, scratch, half);
  merge_sort(a + half, scratch, n - half);
  // The right side wins only when strictly smaller, so equal keys keep their order.
  int i = 0, j = half, k = 0;
  while (i < half && j < n) scratch[k++] = a[j] < a[i] ? a[j++] : a[i++];
  while (i < half) scratch[k++] = a[i++];
  while (j < n) scratch[k++] = a[j++];
  memcpy(a, scratch, n * sizeof *a);
}

static void radix_sort(uint32_t* a, uint32_t* scratch, int n) {
  for (int shift = 0; shift < 32; shift += 8) {
    unsigned count[257] = {0};
    // Counting one slot higher makes the running sum turn count[d] into the first position for
    // digit d.
    for (int i = 0; i < n; i++) count[((a[i] >> shift) & 0xff) + 1]++;
    for (int d = 0; d < 256; d++) count[d + 1] += count[d];
    // Walking forward keeps equal digits in their earlier order, which later passes rely on:
    // 0x0201 precedes 0x0102 after the low byte, and the next pass swaps them.
    for (int i = 0; i < n; i++) scratch[count[(a[i] >> shift) & 0xff]++] = a[i];
    memcpy(a, scratch, n * sizeof *a);
  }
}

static void insertion_sort_desc(int* a, int n) {
  for (int i = 1; i < n; i++) {
    int v = a[i], j = i - 1;
    while (j >= 0 && a[j] < v) a[j + 1] = a[j], j--;
    a[j + 1] = v;
  }
}

static uint32_t fold(const uint32_t* a, int n) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < n; i++) h = (h ^ a[i]) * 16777619u;
  return h;
}

int main(void) {
  // Lengths run from 0 to 10 and then 203, 396 and 589.
  for (int n = 0; n <= N; n += n < 10 ? 1 : 193) {
    // Every third key is shifted down to 24 bits, so its top byte is zero; the others use all 32.
    for (int i = 0; i < n; i++) ref[i] = keys[i] = (uint32_t)(xorshift() >> (i % 3 == 0 ? 40 : 8));
    qsort(ref, n, sizeof *ref, by_value);
    memcpy(tmp, keys, sizeof keys);
    uint32_t* work = malloc(N * sizeof *work);
    merge_sort(tmp, work, n);
    free(work);
    int merge_ok = memcmp(tmp, ref, n * sizeof *ref) == 0;
    memcpy(tmp, keys, n * sizeof *keys);
    uint32_t scratch[N];
    radix_sort(tmp, scratch, n);
    int radix_ok = memcmp(tmp, ref, n * sizeof *ref) == 0;
    printf("n %d merge %d radix %d fold %08x first %u last %u\n", n, merge_ok, radix_ok, (unsigned)fold(ref, n),
           n ? (unsigned)ref[0] : 0u, n ? (unsigned)ref[n - 1] : 0u);
  }
  for (int i = 0; i < N; i++) {
    recs[i].key = (int)(xorshift() % 50) - 25;
    recs[i].group = (short)(xorshift() % 4);
    for (int c = 0; c < 5; c++) recs[i].name[c] = (char)('a' + xorshift() % 3);
    recs[i].name[5] = 0;
  }
  qsort(recs, N, sizeof *recs, by_group_then_key_descending);
  int ordered = 1;
  // Checking neighbours is enough, as the ordering is transitive.
  for (int i = 1; i < N; i++) ordered &= by_group_then_key_descending(&recs[i - 1], &recs[i]) <= 0;
  printf("records ordered %d first %d/%d/%s last %d/%d/%s\n", ordered, recs[0].group, recs[0].key, recs[0].name,
         recs[N - 1].group, recs[N - 1].key, recs[N - 1].name);
  int small[40];
  for (int i = 0; i < 40; i++) small[i] = (int)(xorshift() % 200) - 100;
  insertion_sort_desc(small, 40);
  for (int i = 0; i < 40; i += 5) printf("%d ", small[i]);
  printf("\n");
  uint32_t* found = bsearch(&ref[100], ref, N, sizeof *ref, by_value);
  printf("bsearch finds %d\n", found != NULL && *found == ref[100]);
  return 0;
}
