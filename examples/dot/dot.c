// A reduction in a unit of its own, so that its loop is vectorised without seeing the arrays.
double dot(const double* a, const double* b, int n) {
  double s = 0;
  for (int i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}
