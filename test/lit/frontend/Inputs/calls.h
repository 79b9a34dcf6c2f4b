/* Gives caller and callee the same types and prototypes, so that both sides derive argument
   passing from identical declarations; include it once per source file, since a second inclusion
   would redefine the structures. */
struct pair { int a; double b; };
struct big { long v[9]; };
union word { float f; unsigned u; };
struct tiny { char c; short s; };
enum hue { RED = 1, BLUE = 7 };
struct pair make_pair(int a, double b);
struct big scale_big(struct big b, int k);
union word flip(union word w);
long double mad(long double a, long double b, long double c);
_Complex double rotate(_Complex double z, _Complex float w);
_Complex float conj_f(_Complex float z);
long narrow(signed char c, unsigned char uc, short s, unsigned short us, _Bool b, enum hue h, unsigned u);
struct tiny shrink(struct tiny t, char pad);
/* The compiler cannot check the tags against the values that follow them. */
double sum_va(int n, ...);
int many(int a, double b, long c, float d, long double e, struct pair f, int g, char h, double i, short j, long k,
         struct tiny l, long double m);
