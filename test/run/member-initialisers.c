// Automatic records and arrays initialised member by member rather than copied from a constant: nested records and
// arrays of them, designators, repeated elements, bit fields, unions, strings in members, complex members and
// addresses, and the whole-record copies that follow them.
// QX-FLAGS: -msimdgen-options -qP1OPT_init_aggregate_constant_by_each_member=true
// QX-FLAGS: -msimdgen-options -qP1OPT_memcpy_structure=1000
#include <stdio.h>
#include <string.h>

#define APART __attribute__((noinline))
// On common ABIs padding follows s, so the members do not cover every byte of the record.
struct in { short s; double d; int m[2][3]; };
struct out { char c; struct in a[2]; long l; };
union u { int i; float f; char b[8]; };
struct bits { unsigned a : 3, b : 7; int c : 5; long x; };
struct str { char name[10]; int k; char tag[3]; };
struct big { double v[12]; };
struct small { long a, b; };
struct cplx { _Complex double z; float f; };
struct wide_bits { unsigned a : 3; int b : 11; unsigned char c; long long d : 40; unsigned e : 1; };
// Packing puts l at offset 1, so it is accessed unaligned.
struct packed { char c; long long l; } __attribute__((packed));
struct out go; union u gu; struct bits gb; struct str gs;
// The result depends on the order of the bytes as well as their values, and wraps as unsigned
// arithmetic does. Callers pass only the bytes of name, which hold no padding.
static unsigned long sum(const void* p, size_t n) { const unsigned char* c = p; unsigned long s = 0; for (size_t i = 0; i < n; i++) s = s * 31 + c[i]; return s; }
APART void copy_out(struct out* d, const struct out* s) { *d = *s; }
APART void copy_small(struct small* d, struct small* s) { *d = *s; }
APART void copy_big(struct big* d, struct big* s) { *d = *s; }
// The volatile destination makes the stores observable, so they may not be dropped.
APART void copy_vol(volatile struct small* d, struct small* s) { *d = *s; }
APART void copy_c(struct cplx* d, struct cplx* s) { *d = *s; }
int main(void) {
  // Elements without a value become zero: the last matrix is { 7, 0, 0 }, { 8, 9, 0 }.
  struct out o = { 'x', { { 1, 2.5, { { 1, 2, 3 }, { 4, 5, 6 } } }, { -7, -0.25, { { 7 }, [1] = { 8, 9 } } } }, 99 };
  // Clearing p first gives a member that the copy missed a known value, zero, in the output.
  struct out p; memset(&p, 0, sizeof p);
  copy_out(&p, &o); printf("%c %d %g %d %d %ld\n", p.c, p.a[1].s, p.a[1].d, p.a[0].m[1][2], p.a[1].m[1][1], p.l);
  for (int i = 0; i < 2; i++) for (int j = 0; j < 2; j++) for (int k = 0; k < 3; k++) printf("%d ", p.a[i].m[j][k]); printf("\n");
  // Reading i shows the bits of the float, 3fc00000 for 1.5f.
  union u v = { .f = 1.5f }; union u w = v; printf("%x\n", w.i);
  struct bits b = { 5, 100, -3, 123456789 }; struct bits b2 = b; printf("%u %u %d %ld\n", b2.a, b2.b, b2.c, b2.x);
  // Storing b has to leave its neighbours in the same word alone, so a and c still print as 0.
  struct bits bz = { 0 }; bz.b = 9; printf("%u %u %d %ld\n", bz.a, bz.b, bz.c, bz.x);
  struct str s = { "hello", 3, "ab" }; struct str t = { .k = 4 }; printf("%s %d %s|%s %d %d\n", s.name, s.k, s.tag, t.name, t.k, t.tag[2]);
  // name is the first member, so the first bytes of t are t.name, all zero, and the second sum is
  // 0.
  printf("%lu %lu\n", sum(&s.name, sizeof s.name), sum(&t, sizeof t.name));
  struct small a = { 1, -2 }, c; copy_small(&c, &a); printf("%ld %ld\n", c.a, c.b);
  // Elements 3 to 10 are zero, so the weighted sum is 1 + 4 + 9 + 12 * 12 = 158.
  struct big x = { { 1, 2, 3, [11] = 12 } }, y; copy_big(&y, &x); double z = 0; for (int i = 0; i < 12; i++) z += y.v[i] * (i + 1); printf("%g\n", z);
  volatile struct small vs; copy_vol(&vs, &a); printf("%ld %ld\n", vs.a, vs.b);
  struct cplx cc = { 1.0 + 2.0i, 3.0f }, cd; copy_c(&cd, &cc); printf("%g %g %g\n", __real__ cd.z, __imag__ cd.z, cd.f);
  // The copy reverses the array, so the one element with values, arr[2], arrives in arr2[1].
  struct in arr[4] = { [2] = { 5, 6.0, { { 1 } } } }; struct in arr2[4]; for (int i = 0; i < 4; i++) arr2[i] = arr[3 - i];
  printf("%d %g %d %d\n", arr2[1].s, arr2[1].d, arr2[1].m[0][0], arr2[0].m[0][0]);
  go = o; gu = v; gb = b; gs = s; printf("%d %x %u %s\n", go.a[0].m[1][0], gu.i, gb.b, gs.name);
  struct small zero = { 0 }; printf("%ld %ld\n", zero.a, zero.b);
  // The rest of the array after the string is zero up to buf[19].
  char buf[20] = "abc"; printf("%s %d %d\n", buf, buf[3], buf[19]);
  int seven = 7;
  // The address of an automatic variable is not a constant, so p has to be stored at run time
  // among constant members.
  struct pr { int a; int* p; long b; unsigned f : 5, g : 9; double d; } r = { 1, &seven, 3, 17, 300, 2.5 };
  // Only b is given for rs[1], so its pointer is null and the last value printed below is 1.
  struct pr rs[2] = { { 2, &seven, 4, 3, 5, 1.5 }, [1].b = 9 };
  printf("%d %d %ld %u %u %g\n", r.a, *r.p, r.b, r.f, r.g, r.d);
  printf("%d %d %ld %u %u %g %ld %d\n", rs[0].a, *rs[0].p, rs[0].b, rs[0].f, rs[0].g, rs[0].d, rs[1].b, rs[1].p == 0);
  // wb[1] is skipped and thus all zero, and the designators of wb[2] run against the member order.
  // The values fit their fields: -700 lies within the -1024 to 1023 of 11 signed bits.
  struct wide_bits wb[3] = { { 5, -700, 200, -123456789012LL, 1 }, [2] = { .d = 7, .a = 2 } };
  for (int i = 0; i < 3; i++) printf("%u %d %u %lld %u\n", wb[i].a, wb[i].b, wb[i].c, (long long)wb[i].d, wb[i].e);
  struct packed pk = { 'p', 0x1122334455667788LL };
  union u us[2] = { { .i = 0x41424344 }, { .b = "xyz" } };
  // "cdefg" and its terminator fill the six bytes exactly; the third row has no string literal but
  // ends in zeros, so %s can print it.
  char rows[3][6] = { "ab", "cdefg", { 'h', 'i' } };
  long double ld[2] = { 1.25L, -3.0L };
  printf("%c %llx %x %s %s %s %s %Lg %Lg\n", pk.c, pk.l, us[0].i, us[1].b, rows[0], rows[1], rows[2], ld[0], ld[1]);
  return 0;
}
