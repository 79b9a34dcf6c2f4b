/* Gives its includer an inline scaling and a function with two branches. */
static inline double scaled(double x) {
  return x * 3.0;
}

/* The second test sees the changed b: (1, 0) gives 2 + 1 = 3. */
int large(int a, int b) {
  if (a) b++;
  if (b) a++;
  return a + b;
}
