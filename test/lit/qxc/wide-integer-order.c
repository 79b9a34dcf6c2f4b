// The words of a 128-bit operation are computed in the order of its operands, whichever compiler built qxc: the
// generated variables are numbered and assigned left operand first.

// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O0 -Zgenerate_opt_c %s -o order.s 2>/dev/null
// RUN: FileCheck %s --input-file=wide-integer-order.opt.c

// The magnitude of the dividend is made before that of the divisor.
// CHECK-LABEL: struct __int128_words quotient(struct __int128_words a
// CHECK: (__wide_1 = a) , ((__wide_2 = b) ,
// CHECK: (__negative_3 = {{.*}}__wide_1.high
// CHECK: (__negative_4 = {{.*}}__wide_2.high
// CHECK: __wide_5.low) = (0ULL - (__wide_1.low))
// CHECK: __wide_6.low) = (__negative_3 ? (__wide_5.low) : (__wide_1.low))
// CHECK: __wide_7.low) = (0ULL - (__wide_2.low))
// CHECK: __wide_8.low) = (__negative_4 ? (__wide_7.low) : (__wide_2.low))
// CHECK: __dividend_9 = (__wide_6.low)
__int128 quotient(__int128 a, __int128 b) { return a / b; }

// The operand is held before the zero it is compared with.
// CHECK-LABEL: int is_zero(struct __int128_words a
// CHECK: ((__wide_1 = a) , (((__wide_2.low) = 0ULL)
int is_zero(__int128 a) { return !a; }
