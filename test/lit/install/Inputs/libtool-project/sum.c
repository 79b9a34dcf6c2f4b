/* Adds up count values; a count of zero or less gives 0. */
long sum(const long* values, int count) {
  long total = 0;
  for (int i = 0; i < count; ++i) total += values[i];
  return total;
}
