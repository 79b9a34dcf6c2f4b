// A program that replaces the plain and the aligned operator new sees the allocations of the forms that do not throw
// too, and what its operator new throws comes back from them as null.
// FLAGS: -std=c++17
#include <stdio.h>
#include <stdlib.h>

#include <new>

static long plain_calls = 0, array_calls = 0, aligned_calls = 0;
static bool refuse = false;

void* operator new(size_t size) {
  ++plain_calls;
  void* block = refuse ? nullptr : malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) {
  ++array_calls;
  return operator new(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
  ++aligned_calls;
  void* block = refuse ? nullptr : aligned_alloc(size_t(alignment), size);
  if (!block) throw std::bad_alloc();
  return block;
}
void operator delete(void* block) noexcept { free(block); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }

struct alignas(64) Wide {
  double lanes[8];
};

struct Counted {
  Counted() : value(7) {}
  int value;
};

int main() {
  int* volatile one = new (std::nothrow) int(5);
  Counted* volatile some = new (std::nothrow) Counted[4];
  Wide* volatile wide = new (std::nothrow) Wide;
  printf("plain %ld, array %ld, aligned %ld: %d %d %d\n", plain_calls, array_calls, aligned_calls, *one, some[3].value,
         int(reinterpret_cast<unsigned long>(wide) % alignof(Wide)));
  delete one;
  delete[] some;
  delete wide;
  refuse = true;
  int* volatile none = new (std::nothrow) int(1);
  Counted* volatile no_array = new (std::nothrow) Counted[2];
  Wide* volatile no_wide = new (std::nothrow) Wide;
  printf("refused: %d %d %d, plain %ld, array %ld, aligned %ld\n", int(none == nullptr), int(no_array == nullptr),
         int(no_wide == nullptr), plain_calls, array_calls, aligned_calls);
  try {
    throw 3;
  } catch (int thrown) {
    printf("a later throw is caught: %d\n", thrown);
  }
  return 0;
}
