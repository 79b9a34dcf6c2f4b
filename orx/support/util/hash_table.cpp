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

// Candidates skip the multiples of 2 and 3, stepping by 2 and 4 in turn; a trial divisor d stands for the pair d and
// d + 2, which covers every divisor above 7 that is not a multiple of 2 or 3. Below 25 the first odd candidate that is
// no multiple of 3 is prime already, for every n from 14.
int HASH_Next_Prime(int n) {
  constexpr int LARGEST_CHECKED_BY_STEPPING = 24;
  constexpr int FIRST_PAIRED_DIVISOR = 11;
  constexpr int PAIR_STRIDE = 6;
  if (n % 2 == 0) n++;
  int step = n % 3 == 1 ? 4 : 2;
  if (n % 3 == 0) n += 2;
  for (; n > LARGEST_CHECKED_BY_STEPPING; n += step, step = PAIR_STRIDE - step) {
    bool prime = n % 5 != 0 && n % 7 != 0;
    for (int64_t d = FIRST_PAIRED_DIVISOR; prime && d * d <= n; d += PAIR_STRIDE)
      prime = n % d != 0 && n % (d + 2) != 0;
    if (prime) return n;
  }
  return n;
}

void HASH_Print_Profile(const std::vector<int>& chain_lengths, int entry_count, int expansion_percent,
                        int load_factor) {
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
  fprintf(info_output_file, "Expansion factor: %d  Load factor: %d\n", expansion_percent, load_factor);
  fprintf(info_output_file, "Profile (bucket_length, count)\n");
  for (size_t length = 0; length < buckets_of_length.size(); length++)
    fprintf(info_output_file, "(%zu, %d)\n", length, buckets_of_length[length]);
}
