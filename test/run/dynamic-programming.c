// Dynamic programming over tables: edit distance, knapsack, longest common subsequence and coin change.

#include <stdio.h>
#include <string.h>

// Solves small problems by building each answer from those of shorter prefixes or smaller amounts,
// mostly in fixed-size arrays whose bounds the callers must respect. The main routine feeds in
// fixed strings and coins, and numbers drawn from one generator. Its state s runs on from the
// knapsack items into the sequence for the last two routines, so changing the number or order of
// draws changes the later output.
static int min3(int a, int b, int c) {
  int m = a < b ? a : b;
  return m < c ? m : c;
}

static int edit_distance(const char* a, const char* b) {
  int n = (int)strlen(a), m = (int)strlen(b);
  // A row has m + 1 entries, so b may hold at most 63 characters; the length of a is not limited
  // by these rows.
  int prev[64], cur[64];
  for (int j = 0; j <= m; j++) prev[j] = j;
  for (int i = 1; i <= n; i++) {
    cur[0] = i;
    for (int j = 1; j <= m; j++) {
      int cost = a[i - 1] != b[j - 1];
      cur[j] = min3(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost);
    }
    // The finished row becomes the previous one, so the result is in prev even when a is empty:
    // for "" and "abc" the loop never runs and prev[3] is 3.
    memcpy(prev, cur, sizeof(int) * (m + 1));
  }
  return prev[m];
}

static int knapsack(const int* weight, const int* value, int n, int capacity) {
  int best[256];
  for (int c = 0; c <= capacity; c++) best[c] = 0;
  // Capacities go downwards so that best[c - weight[i]] does not yet include item i; going upwards
  // would let one item be taken several times.
  for (int i = 0; i < n; i++)
    for (int c = capacity; c >= weight[i]; c--) {
      int with = best[c - weight[i]] + value[i];
      if (with > best[c]) best[c] = with;
    }
  return best[capacity];
}

static short lcs_table[81][81];

static int lcs(const char* a, const char* b, char* out) {
  int n = (int)strlen(a), m = (int)strlen(b);
  for (int i = 0; i <= n; i++) lcs_table[i][0] = 0;
  for (int j = 0; j <= m; j++) lcs_table[0][j] = 0;
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= m; j++)
      lcs_table[i][j] = a[i - 1] == b[j - 1]                         ? (short)(lcs_table[i - 1][j - 1] + 1)
                        : lcs_table[i - 1][j] >= lcs_table[i][j - 1] ? lcs_table[i - 1][j]
                                                                     : lcs_table[i][j - 1];
  // The walk back from the last cell meets the common characters in reverse, so out is filled from
  // its end; it needs len + 1 bytes.
  int len = lcs_table[n][m], k = len;
  out[k] = 0;
  for (int i = n, j = m; i > 0 && j > 0;) {
    if (a[i - 1] == b[j - 1]) {
      out[--k] = a[i - 1];
      i--, j--;
    } else if (lcs_table[i - 1][j] >= lcs_table[i][j - 1]) {
      // On a tie the walk goes up rather than left, which decides which of several equally long
      // subsequences is written.
      i--;
    } else {
      j--;
    }
  }
  return len;
}

// Fewest coins for each amount; 0x3fffffff marks an amount that cannot be paid.
static int coin_change(const int* coins, int n, int amount, long long* ways) {
  int fewest[512];
  long long count[512];
  fewest[0] = 0;
  count[0] = 1;
  for (int a = 1; a <= amount; a++) fewest[a] = 0x3fffffff, count[a] = 0;
  // With the coins in the outer loop, each combination is counted once whatever its order; amounts
  // go upwards so that a coin can be used again.
  for (int i = 0; i < n; i++)
    for (int a = coins[i]; a <= amount; a++) {
      count[a] += count[a - coins[i]];
      // The mark plus one still fits an int and is never less than the mark, so unpayable amounts
      // keep it: 20 from 7 and 11 stays at 0x3fffffff with 0 ways.
      int t = fewest[a - coins[i]] + 1;
      fewest[a] = t < fewest[a] ? t : fewest[a];
    }
  *ways = count[amount];
  return fewest[amount];
}

// Longest increasing subsequence by patience sorting, with a binary search per element.
static int lis(const int* v, int n) {
  // tails[k] is the smallest value that ends an increasing run of k + 1 elements, so it stays
  // sorted for the search. For 3, 1, 2 it goes from {3} to {1} to {1, 2}, and the length is 2.
  int tails[128], len = 0;
  for (int i = 0; i < n; i++) {
    int lo = 0, hi = len;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (tails[mid] < v[i])
        lo = mid + 1;
      else
        hi = mid;
    }
    tails[lo] = v[i];
    if (lo == len) len++;
  }
  return len;
}

// Largest sum of a contiguous run (Kadane), with its bounds.
static long long max_subarray(const int* v, int n, int* from, int* to) {
  // Starting from v[0] instead of 0 gives the right answer when all values are negative, but needs
  // n to be at least 1.
  long long best = v[0], here = v[0];
  int start = 0;
  *from = *to = 0;
  for (int i = 1; i < n; i++) {
    if (here < 0)
      here = v[i], start = i;
    else
      here += v[i];
    if (here > best) best = here, *from = start, *to = i;
  }
  return best;
}

int main(void) {
  const char* words[][2] = {{"kitten", "sitting"},      {"flaw", "lawn"},           {"", "abc"},
                            {"intention", "execution"}, {"vectorise", "vectorize"}, {"same", "same"}};
  for (unsigned i = 0; i < sizeof words / sizeof words[0]; i++)
    printf("edit %s %s %d\n", words[i][0], words[i][1], edit_distance(words[i][0], words[i][1]));

  int weight[40], value[40];
  unsigned s = 7;
  for (int i = 0; i < 40; i++) {
    s = s * 69069u + 1;
    weight[i] = 1 + (s >> 24) % 30;
    value[i] = 1 + (s >> 8) % 97;
  }
  for (int cap = 0; cap <= 250; cap += 50) printf("knapsack %d %d\n", cap, knapsack(weight, value, 40, cap));

  char common[81];
  int len = lcs("ACCGGTCGAGTGCGCGGAAGCCGGCCGAA", "GTCGTTCGGAATGCCGTTGCTCTGTAAA", common);
  printf("lcs %d %s\n", len, common);
  len = lcs("the quick brown fox jumps", "a quick brown dog jumped", common);
  printf("lcs %d '%s'\n", len, common);

  const int coins[] = {1, 5, 10, 25, 50};
  const int odd_coins[] = {7, 11};
  long long ways;
  for (int a = 0; a <= 500; a += 125) {
    int f = coin_change(coins, 5, a, &ways);
    printf("coins %d fewest %d ways %lld\n", a, f, ways);
  }
  int f = coin_change(odd_coins, 2, 20, &ways);
  printf("odd coins 20 fewest %d ways %lld\n", f, ways);

  int seq[128];
  for (int i = 0; i < 128; i++) {
    s = s * 69069u + 1;
    // The top 12 bits of s give 0 to 4095, shifted here to -2048 to 2047.
    seq[i] = (int)(s >> 20) - 2048;
  }
  printf("lis %d\n", lis(seq, 128));
  int from, to;
  long long best = max_subarray(seq, 128, &from, &to);
  printf("max run %lld from %d to %d\n", best, from, to);
  return 0;
}
