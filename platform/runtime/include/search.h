/* Searches of tables, lists and trees of the program's records, and the queues of insque. */
#pragma once

#include <bits/common.h>

/* Works on records through void pointers and the caller's comparison, which returns 0 for a match.
   The hash table is a single one for the whole program, made by hcreate before any hsearch. */
__BEGIN_DECLS

typedef int (*__compar_fn_t)(const void*, const void*);

/* An element must begin with two pointers, to the next and the previous one. */
void insque(void* element, void* previous);
void remque(void* element);

void* lfind(const void* key, const void* base, size_t* count, size_t size, __compar_fn_t compare);
/* A missing key is appended and *count raised, so the array needs room for one more. */
void* lsearch(const void* key, void* base, size_t* count, size_t size, __compar_fn_t compare);

typedef enum { preorder, postorder, endorder, leaf } VISIT;

void* tsearch(const void* key, void** root, __compar_fn_t compare);
void* tfind(const void* key, void* const* root, __compar_fn_t compare);
void* tdelete(const void* __restrict key, void** __restrict root, __compar_fn_t compare);
void twalk(const void* root, void (*action)(const void* node, VISIT which, int depth));
#ifdef _GNU_SOURCE
void tdestroy(void* root, void (*free_key)(void* key));
#endif

typedef struct entry {
  char* key;
  void* data;
} ENTRY;
typedef enum { FIND, ENTER } ACTION;

int hcreate(size_t count);
void hdestroy(void);
ENTRY* hsearch(ENTRY item, ACTION action);

__END_DECLS
