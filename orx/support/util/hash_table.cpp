#include "util/hash_table.h"

int HASH_Equal_Int(int a, int b) { return a == b; }

int HASH_Equal_Pointer(const void* a, const void* b) { return a == b; }

int HASH_String_Equal(const char* a, const char* b) { return strcmp(a, b) == 0; }

int HASH_Identity(uintptr_t key) { return int(uint32_t(key)); }

// Mixes the bytes of an address that vary most between pool records.
int HASH_Pointer_Hash(const void* pointer) {
  const uintptr_t key = reinterpret_cast<uintptr_t>(pointer);
  return int((uint32_t((key >> 16) & 0xff00) | uint32_t(key & 0xff)) ^ uint32_t(key >> 8));
}

int HASH_String_Hash(const char* text) {
  unsigned hash = 0;
  for (; *text; text++) hash += static_cast<unsigned char>(*text);
  return int(hash);
}

static bool is_prime(int n) {
  for (int divisor = 2; divisor <= n / divisor; divisor++)
    if (n % divisor == 0) return false;
  return n >= 2;
}

int HASH_Next_Prime(int n) {
  while (!is_prime(n)) n++;
  return n;
}

void HASH_Print_Profile(const std::vector<int>& chain_lengths, int entry_count) {
  constexpr int LONGEST_LISTED = 999;
  std::vector<int> buckets_of_length;
  for (int length : chain_lengths) {
    size_t listed = std::min(length, LONGEST_LISTED);
    if (listed >= buckets_of_length.size()) buckets_of_length.resize(listed + 1);
    buckets_of_length[listed]++;
  }
  int buckets = chain_lengths.size();
  fprintf(info_output_file, "Buckets: %d  Entries: %d  Average chain: %f\n", buckets, entry_count,
          double(entry_count) / buckets);
  fprintf(info_output_file, "Expansion factor: %d  Load factor: %d\n", HASH_EXPANSION_PERCENT, HASH_LOAD_FACTOR);
  fprintf(info_output_file, "Profile (bucket_length, count)\n");
  for (size_t length = 0; length < buckets_of_length.size(); length++)
    fprintf(info_output_file, "(%zu, %d)\n", length, buckets_of_length[length]);
}
