// The searches of <search.h> over the program's records with its own comparisons, the reads and writes of many buffers
// of <sys/uio.h>, and the BSD names of <sys/types.h>.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <search.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Runs each family of calls on small fixed data and prints what comes back, one function per
// family and independent of the others. The tree and list searches order plain ints through this
// comparison, which returns -1, 0 or 1 from two tests because x - y could overflow. The tree, walk
// and hash parts keep their keys in static storage, as those structures hold pointers to keys
// rather than copies.
static int compare_ints(const void* a, const void* b) {
  int x = *(const int*)a, y = *(const int*)b;
  return (x > y) - (x < y);
}

// Counts the comparisons of the insertions only: the later finds and deletes pass compare_ints
// directly.
static int compared;
static int counting_compare(const void* a, const void* b) {
  ++compared;
  return compare_ints(a, b);
}

// In-order visits only: the depths depend on how the tree is balanced, which is the library's own.
static int walked[64], walked_count;
// An inner node is visited three times and a leaf once; taking postorder, the visit between the
// two subtrees, and leaf gives each key once, in ascending order. A node starts with its key
// pointer, hence the double dereference.
static void collect(const void* node, VISIT which, int depth) {
  (void)depth;
  if (which == postorder || which == leaf) walked[walked_count++] = **(int* const*)node;
}

// twalk hands no context to its callback, so the keys arrive through the statics and the count
// must restart here. A null root visits nothing and prints just "walk:".
static void print_walk(const void* root) {
  walked_count = 0;
  twalk(root, collect);
  printf("walk:");
  for (int i = 0; i < walked_count; ++i) printf(" %d", walked[i]);
  printf("\n");
}

static void linear_searches(void) {
  int table[8] = {5, 3, 9};
  size_t count = 3;
  int key = 9, absent = 4;
  int* found = lfind(&key, table, &count, sizeof(int), compare_ints);
  int* missing = lfind(&absent, table, &count, sizeof(int), compare_ints);
  printf("lfind 9 at %d, 4 %s\n", (int)(found - table), missing ? "found" : "absent");
  // The absent 4 is appended at index 3 and count becomes 4; the second call finds it there and
  // adds nothing. The table needs room beyond count for this.
  int* added = lsearch(&absent, table, &count, sizeof(int), compare_ints);
  int* again = lsearch(&absent, table, &count, sizeof(int), compare_ints);
  printf("lsearch 4 at %d then %d, count %zu, last %d\n", (int)(added - table), (int)(again - table), count, table[3]);
}

static void tree_searches(void) {
  static int keys[40];
  void* root = NULL;
  // Ascending keys, which an unbalanced tree would turn into a list: the comparisons stay few.
  for (int i = 0; i < 40; ++i) {
    // 3 and 40 share no factor, so the 40 keys are 0 to 39, each once.
    keys[i] = i * 3 % 40;
    int** node = tsearch(&keys[i], &root, counting_compare);
    if (!node || *node != &keys[i]) printf("tsearch %d gave another node\n", keys[i]);
  }
  printf("comparisons for 40 keys below 400: %d\n", compared < 400);
  int duplicate = 9;
  // keys[3] is already 9, so the tree returns that node and does not keep the address of the
  // local.
  int** existing = tsearch(&duplicate, &root, compare_ints);
  printf("tsearch of a present key gives the first: %d\n", *existing == &keys[3]);
  int wanted = 27, missing = 41;
  int** hit = tfind(&wanted, &root, compare_ints);
  printf("tfind 27 %d, 41 %s\n", **hit, tfind(&missing, &root, compare_ints) ? "found" : "absent");
  // Removes 0, 7, 14, 21, 28 and 35, which leaves 34 keys for the walk.
  for (int gone = 0; gone < 40; gone += 7) {
    if (!tdelete(&gone, &root, compare_ints)) printf("tdelete %d failed\n", gone);
  }
  int deleted = 7;
  printf("tdelete of a deleted key: %s\n", tdelete(&deleted, &root, compare_ints) ? "found" : "null");
  print_walk(root);
  // Deleting whatever key is at the root shrinks the tree on each pass, and tdelete sets root to
  // null with the last one.
  while (root) {
    int first = **(int**)root;
    tdelete(&first, &root, compare_ints);
  }
  printf("empty: %d\n", root == NULL);
  print_walk(root);
}

static void hash_table(void) {
  static char names[20][8];
  // The size is only a lower bound on capacity, so 20 entries may or may not fit; the check below
  // asks for no more than 10.
  printf("hcreate %d\n", hcreate(10) != 0);
  int entered = 0;
  for (int i = 0; i < 20; ++i) {
    snprintf(names[i], sizeof names[i], "k%d", i);
    ENTRY item = {names[i], (void*)(long)(i * i)};
    if (hsearch(item, ENTER)) ++entered;
  }
  printf("entered at least 10: %d\n", entered >= 10);
  ENTRY query = {"k3", NULL};
  ENTRY* found = hsearch(query, FIND);
  printf("k3 -> %ld\n", found ? (long)found->data : -1L);
  // Keys match by their text, not their address. ENTER on a present key returns the old entry
  // unchanged, so the data stays 9.
  ENTRY again = {"k3", (void*)99L};
  printf("entering k3 again keeps %ld\n", (long)hsearch(again, ENTER)->data);
  ENTRY absent = {"zz", NULL};
  errno = 0;
  printf("zz %s, errno %s\n", hsearch(absent, FIND) ? "found" : "absent", errno == ESRCH ? "ESRCH" : "other");
  hdestroy();
}

// insque and remque treat the start of an element as its forward and backward links, so these two
// pointers must come first, in this order.
struct element {
  struct element *next, *previous;
  int value;
};

static void queues(void) {
  struct element a = {.value = 1}, b = {.value = 2}, c = {.value = 3};
  insque(&a, NULL);
  insque(&c, &a);
  // Inserting after a puts b ahead of c, giving 1 2 3.
  insque(&b, &a);
  printf("queue:");
  for (struct element* e = &a; e; e = e->next) printf(" %d", e->value);
  remque(&b);
  printf(" | after remque:");
  for (struct element* e = &a; e; e = e->next) printf(" %d", e->value);
  printf(" | back from 3: %d\n", c.previous->value);
}

static void vectored_io(void) {
  int file = open("vectored.txt", O_CREAT | O_TRUNC | O_RDWR, 0600);
  char first[] = "hello, ", second[] = "", third[] = "vectors\n";
  struct iovec out[] = {{first, strlen(first)}, {second, 0}, {third, strlen(third)}};
  printf("writev %zd\n", writev(file, out, 3));
  // The 15 bytes written left the offset at the end of the file, where a read would return
  // nothing.
  lseek(file, 0, SEEK_SET);
  // Each buffer is zeroed and filled to at most one byte less than its size, so it stays a
  // terminated string: "hel", "lo, " and then the rest.
  char x[4] = {0}, y[5] = {0}, z[16] = {0};
  struct iovec in[] = {{x, 3}, {y, 4}, {z, sizeof z - 1}};
  printf("readv %zd: [%s] [%s] [%s]", readv(file, in, 3), x, y, z);
  errno = 0;
  printf("readv of -1 buffers %zd %s\n", readv(file, in, -1), errno == EINVAL ? "EINVAL" : "other");
  close(file);
  unlink("vectored.txt");
  errno = 0;
  printf("writev to a closed file %zd %s\n", writev(file, out, 3), errno == EBADF ? "EBADF" : "other");
}

static void bsd_names(void) {
  u_char c = 255;
  u_short s = 65535;
  u_int i = 1;
  u_long l = 2;
  u_int8_t i8 = 250;
  u_int16_t i16 = 1;
  u_int32_t i32 = 7;
  u_int64_t i64 = 1ull << 40;
  ushort us = 3;
  uint ui = 4;
  printf("bsd %zu %zu %zu %zu %zu %zu %zu %zu %zu %zu: %u %u %u %lu %u %u %u %llu %u %u\n", sizeof c, sizeof s,
         sizeof i, sizeof l, sizeof i8, sizeof i16, sizeof i32, sizeof i64, sizeof us, sizeof ui, c, s, i, l, i8, i16,
         i32, (unsigned long long)i64, us, ui);
}

int main(void) {
  linear_searches();
  tree_searches();
  hash_table();
  queues();
  vectored_io();
  bsd_names();
  return 0;
}
