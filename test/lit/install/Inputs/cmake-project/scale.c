/* Stores factor times b in a; restrict requires that the two not overlap. */
void scale(double* restrict a, const double* restrict b, int n, double factor) {
  for (int i = 0; i < n; i++) a[i] = factor * b[i];
}
