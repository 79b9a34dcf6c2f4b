// <search.h>: the routines that search the program's records with the program's comparison, and the one hash table of
// hsearch. They keep structures of their own around calls back into the program, which is why they are C++ here and
// not the simulator's services.

#include <errno.h>
#include <search.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The records of a linear search: `count` of `size` bytes each from `base`.
char* record(const void* base, size_t index, size_t size) {
  return const_cast<char*>(static_cast<const char*>(base)) + index * size;
}

// A node of tsearch's tree. The program sees a pointer to the node as a pointer to its key, which comes first.
struct Node {
  const void* key;
  Node* left;
  Node* right;
  int height;
};

int height(const Node* node) { return node ? node->height : 0; }

void update(Node* node) {
  int left = height(node->left), right = height(node->right);
  node->height = 1 + (left > right ? left : right);
}

Node* rotate_right(Node* top) {
  Node* left = top->left;
  top->left = left->right;
  left->right = top;
  update(top);
  update(left);
  return left;
}

Node* rotate_left(Node* top) {
  Node* right = top->right;
  top->right = right->left;
  right->left = top;
  update(top);
  update(right);
  return right;
}

// Restores the balance of a subtree whose sides differ in height by two at most.
Node* balance(Node* node) {
  update(node);
  int tilt = height(node->left) - height(node->right);
  if (tilt > 1) {
    if (height(node->left->left) < height(node->left->right)) node->left = rotate_left(node->left);
    return rotate_right(node);
  }
  if (tilt < -1) {
    if (height(node->right->right) < height(node->right->left)) node->right = rotate_right(node->right);
    return rotate_left(node);
  }
  return node;
}

// The tree is balanced, so its height is below 1.45 log2 of the nodes' count: this many links hold any path.
constexpr int kLongestPath = 96;

// The links from the root down to where `key` is or would be, with the last one's comparison.
struct Path {
  Node** links[kLongestPath];
  int length = 0;

  Node** last() const { return links[length - 1]; }
};

int descend(Path& path, const void* key, Node** root, __compar_fn_t compare) {
  path.links[path.length++] = root;
  for (Node* node = *root; node; node = *path.last()) {
    int order = compare(key, node->key);
    if (order == 0) return 0;
    path.links[path.length++] = order < 0 ? &node->left : &node->right;
  }
  return 1;
}

// Rebalances each node above the end of the path, from the bottom up.
void rebalance(const Path& path, int above) {
  for (int i = above; i-- > 0;) *path.links[i] = balance(*path.links[i]);
}

void walk(const Node* node, void (*action)(const void*, VISIT, int), int depth) {
  if (!node->left && !node->right) {
    action(node, leaf, depth);
    return;
  }
  action(node, preorder, depth);
  if (node->left) walk(node->left, action, depth + 1);
  action(node, postorder, depth);
  if (node->right) walk(node->right, action, depth + 1);
  action(node, endorder, depth);
}

void destroy(Node* node, void (*free_key)(void*)) {
  while (node) {
    destroy(node->left, free_key);
    Node* right = node->right;
    free_key(const_cast<void*>(node->key));
    free(node);
    node = right;
  }
}

// hsearch's table: open addressing over a prime number of slots, the second hash giving the step.
struct Table {
  ENTRY* slots = nullptr;
  size_t size = 0, filled = 0;
};
Table table;

bool is_prime(size_t n) {
  for (size_t divisor = 3; divisor <= n / divisor; divisor += 2) {
    if (n % divisor == 0) return false;
  }
  return n % 2 != 0;
}

size_t hash_of(const char* key) {
  size_t hash = 5381;
  for (; *key; ++key) hash = hash * 33 + static_cast<unsigned char>(*key);
  return hash;
}

}  // namespace

extern "C" {

// The elements of a queue begin with the links forward and back.
struct QueueElement {
  QueueElement* next;
  QueueElement* previous;
};

void insque(void* element, void* previous) {
  auto* added = static_cast<QueueElement*>(element);
  auto* before = static_cast<QueueElement*>(previous);
  if (!before) {
    added->next = added->previous = nullptr;
    return;
  }
  added->next = before->next;
  added->previous = before;
  before->next = added;
  if (added->next) added->next->previous = added;
}

void remque(void* element) {
  auto* removed = static_cast<QueueElement*>(element);
  if (removed->next) removed->next->previous = removed->previous;
  if (removed->previous) removed->previous->next = removed->next;
}

void* lfind(const void* key, const void* base, size_t* count, size_t size, __compar_fn_t compare) {
  for (size_t i = 0; i < *count; ++i) {
    if (compare(key, record(base, i, size)) == 0) return record(base, i, size);
  }
  return nullptr;
}

// The program has made room for one more record after the last.
void* lsearch(const void* key, void* base, size_t* count, size_t size, __compar_fn_t compare) {
  if (void* found = lfind(key, base, count, size, compare)) return found;
  return memcpy(record(base, (*count)++, size), key, size);
}

void* tsearch(const void* key, void** root, __compar_fn_t compare) {
  if (!root) return nullptr;
  Path path;
  if (descend(path, key, reinterpret_cast<Node**>(root), compare) == 0) return *path.last();
  auto* node = static_cast<Node*>(malloc(sizeof(Node)));
  if (!node) return nullptr;
  *node = {key, nullptr, nullptr, 1};
  *path.last() = node;
  rebalance(path, path.length - 1);
  return node;
}

void* tfind(const void* key, void* const* root, __compar_fn_t compare) {
  if (!root) return nullptr;
  for (auto* node = static_cast<Node*>(*root); node;) {
    int order = compare(key, node->key);
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

// Gives the parent of the node that goes, or the new root when it was the root; null when there is no such key.
void* tdelete(const void* __restrict key, void** __restrict root, __compar_fn_t compare) {
  if (!root || !*root) return nullptr;
  Path path;
  if (descend(path, key, reinterpret_cast<Node**>(root), compare) != 0) return nullptr;
  const int found = path.length - 1;
  Node* gone = *path.last();
  if (gone->left && gone->right) {
    // The next key in order takes the place of the one that goes.
    path.links[path.length++] = &gone->right;
    while ((*path.last())->left) path.links[path.length++] = &(*path.last())->left;
    Node* next = *path.last();
    *path.last() = next->right;
    next->left = gone->left;
    next->right = gone->right;
    *path.links[found] = next;
    if (path.links[found + 1] == &gone->right) path.links[found + 1] = &next->right;
    rebalance(path, path.length - 1);
  } else {
    *path.links[found] = gone->left ? gone->left : gone->right;
    rebalance(path, found);
  }
  free(gone);
  void* parent = found > 0 ? *path.links[found - 1] : *root;
  return parent ? parent : root;
}

void twalk(const void* root, void (*action)(const void* node, VISIT which, int depth)) {
  if (root && action) walk(static_cast<const Node*>(root), action, 0);
}

void tdestroy(void* root, void (*free_key)(void* key)) { destroy(static_cast<Node*>(root), free_key); }

int hcreate(size_t count) {
  if (table.slots) return 0;
  size_t size = count < 3 ? 3 : count | 1;
  while (!is_prime(size)) size += 2;
  table.slots = static_cast<ENTRY*>(calloc(size, sizeof(ENTRY)));
  if (!table.slots) return 0;
  table.size = size;
  table.filled = 0;
  return 1;
}

void hdestroy(void) {
  free(table.slots);
  table = Table();
}

ENTRY* hsearch(ENTRY item, ACTION action) {
  if (!table.slots) {
    errno = ESRCH;
    return nullptr;
  }
  const size_t hash = hash_of(item.key);
  const size_t step = 1 + hash % (table.size - 2);
  for (size_t i = hash % table.size, tried = 0; tried < table.size; i = (i + step) % table.size, ++tried) {
    ENTRY& slot = table.slots[i];
    if (!slot.key) {
      if (action == FIND || table.filled == table.size) break;
      ++table.filled;
      slot = item;
      return &slot;
    }
    if (strcmp(slot.key, item.key) == 0) return &slot;
  }
  errno = action == FIND ? ESRCH : ENOMEM;
  return nullptr;
}

}  // extern "C"
