// Kernels on which each option of option_effects.py changes the code.
#include <stdio.h>
#include <math.h>
// Small loops and copies, each with its own shape of memory access, dependence or arithmetic,
// mostly over the global arrays declared here. The functions don't call one another and main
// returns at once, so they matter only as compiled code. No bound is checked: a caller must keep n
// within the arrays.
double a[1000], b[1000], c[1000], m[100][100], mm[100][100];
float f[1000], g[1000];
int ix[1000], cnt;
struct S { double x; int y; } st[1000];
double sum(long n) { double s = 0; for (long i = 0; i < n; i++) s += a[i] * b[i]; return s; }
void cond(long n) { for (long i = 0; i < n; i++) if (a[i] > 0) b[i] = a[i] / c[i]; else b[i] = sqrt(c[i]); }
void gat(long n) { for (long i = 0; i < n; i++) a[ix[i]] = b[ix[i]] + c[i]; }
void powk(long n) { for (long i = 0; i < n; i++) a[i] = pow(b[i], c[i]) + pow(b[i], 0.5) + pow(b[i], 4.0 / 3) + exp(c[i]) + log(a[i]); }
// The inner loop steps the first index, so successive accesses lie 100 doubles apart; swapping the
// loops would make them adjacent.
void nest(void) { for (int i = 0; i < 100; i++) for (int j = 0; j < 100; j++) m[j][i] = mm[j][i] * 2 + m[j][i]; }
void shortl(void) { for (int i = 0; i < 7; i++) a[i] += b[i]; }
// Reads p[i + 1] before the next iteration overwrites it, so p needs n + 1 elements; q may overlap
// p.
void unk(double *p, double *q, long n) { for (long i = 0; i < n; i++) p[i] = q[i] * p[i + 1]; }
// Each element needs the one just stored, hence the start at 1.
void rec(long n) { for (long i = 1; i < n; i++) a[i] = a[i - 1] * b[i] + c[i]; }
long search(long n) { for (long i = 0; i < n; i++) if (a[i] == 3.0) return i; return -1; }
void inv(long n, double x, double y) { for (long i = 0; i < n; i++) { double t = x * y + x / y; if (a[i] > t) b[i] = t / a[i]; } }
void strct(long n) { for (long i = 0; i < n; i++) st[i].x = st[i].y * 2.0; }
void fl(long n) { for (long i = 0; i < n; i++) f[i] = f[i] / g[i] + sqrtf(g[i]); }
void mix(long n) { for (long i = 0; i < n; i++) { a[i] = b[i] + 1; cnt += ix[i]; printf("%d", 1); c[i] = a[i + 1]; } }
double dv(double x, double y) { return x / y + x / 3.0; }
// With s = 90 and p[i] = 20, s becomes 110, then 50.
int loopcnt(int *p, int n) { int s = 0; for (int i = 0; i < n; i++) { s += p[i]; if (s > 100) s -= p[i] * 3; } return s; }
void two(long n) { for (long i = 0; i < n; i++) { a[i] = b[i] * c[i]; } for (long i = 0; i < n; i++) { b[i] = a[i] + c[i]; } }
int main(void) { return 0; }
struct B { char c[64]; } bb, cc;
void cp(void) { bb = cc; }
void cp2(char *p, char *q) { __builtin_memcpy(p, q, 24); }
volatile int vol; int rdv(void) { return vol + vol; }
unsigned su(unsigned n) { unsigned s = 0; for (unsigned i = 0; i < n; i += 2) s += ix[i]; return s; }
int iv(int n, int k) { int s = 0; for (int i = 0; i < n; i++) { s += i * k; a[i] = s; } return s; }
// Writes odd elements from even ones, so no iteration depends on another.
void lin(int *p, int n) { for (int i = 0; i < n; i++) { int j = 2 * i + 1; p[j] = p[j - 1] + 1; } }
double mx(long n) { double m = a[0]; for (long i = 0; i < n; i++) if (a[i] > m) m = a[i]; return m; }
void vdiv(long n) { for (long i = 0; i < n; i++) a[i] = b[i] / c[i]; }
void gath2(long n) { for (long i = 0; i < n; i++) { a[i] = b[ix[i]] + c[ix[i]] + a[ix[i]]; } }
// Where ix repeats an index, the last store must win.
void scat(long n) { for (long i = 0; i < n; i++) { a[ix[i]] = b[i]; } }
void fm(long n) { for (long i = 0; i < n; i++) f[i] = f[i] * g[i] + 1.0f; }
void ptrs(double *p, double *q, long n) { for (long i = 0; i < n; i++) p[i] = q[i] * 2; }
void ints(int *p, float *q, long n) { for (long i = 0; i < n; i++) { p[i] = 1; q[i] = 2.0f; } }
void u(unsigned n, unsigned k) { for (unsigned i = 0; i < n; i++) a[i * 2] = b[i + k]; }
void s(int n, int k) { for (int i = k; i < n; i += 3) a[i] = b[i]; }
// For n = 3 this stores a[2], a[4] and a[6], and returns 6.
int w(int n) { int j = 0; for (int i = 0; i < n; i++) { j += 2; a[j] = 1; } return j; }
