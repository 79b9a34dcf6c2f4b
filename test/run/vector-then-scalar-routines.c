// A routine of vector code followed in the module by routines that have none: the vector clean-up phases stay on for
// the later routines and must leave their scalar sums, products, address arithmetic and calls as they were.

#include <stdio.h>

#define APART __attribute__((noinline))
#define LENGTH 203

float a[LENGTH], b[LENGTH], c[LENGTH];
double d[LENGTH];
int indices[LENGTH];

APART void multiply_add(float* restrict out, const float* restrict x, const float* restrict y, int n) {
  for (int i = 0; i < n; i++) out[i] = x[i] * y[i] + out[i];
}

// Scalar products and sums that a fusion would round differently.
APART double scalar_products(const double* x, int n) {
  double sum = 0;
  for (int i = 0; i < n; i++) {
    double p = x[i] * 1.0000001;
    sum = sum + p;
    if (sum > 1e6) sum = sum - p * 3.0;
  }
  return sum;
}

// Indexed loads through addresses that are sums of several terms, and a store the loop reads back.
APART int scalar_gathers(const int* index, int n, int stride) {
  int total = 0;
  for (int i = 1; i < n; i++) {
    int k = (index[i] + stride * i) % LENGTH;
    total += index[k] - index[i - 1];
    indices[i] = total & 0xff;
  }
  return total;
}

APART float scalar_floats(float x, float y, float z) { return x * y + z - (x * z - y); }

int main(void) {
  for (int i = 0; i < LENGTH; i++) {
    a[i] = (float)i / 7.0f;
    b[i] = (float)(LENGTH - i) * 0.25f;
    c[i] = 1.5f;
    d[i] = i * 1234.5678;
    indices[i] = (i * 37) % LENGTH;
  }
  multiply_add(c, a, b, LENGTH);
  float checksum = 0;
  for (int i = 0; i < LENGTH; i++) checksum += c[i];
  printf("vector %.6e\n", checksum);
  printf("products %.17g\n", scalar_products(d, LENGTH));
  printf("gathers %d\n", scalar_gathers(indices, LENGTH, 5));
  printf("floats %.9g\n", scalar_floats(1.1f, 3.3f, -0.7f));
  return 0;
}
