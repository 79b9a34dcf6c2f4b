// The prologue and the epilogue of the trace scheduler: which lines each kind of routine gets, and in what order.

// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s --implicit-check-not=.cfi_ < %t.s
// RUN: qx-clang -fsimdgen -O2 -fPIC -S %s -o %t.pic.s
// RUN: FileCheck %s --check-prefix=PIC < %t.pic.s
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -g -S %s -o %t.cfi.s
// RUN: FileCheck %s --check-prefix=CFI < %t.cfi.s
// RUN: FileCheck %s --check-prefix=CALL --strict-whitespace < %t.s
// RUN: for s in %t.s %t.pic.s %t.cfi.s; do qx-clang -c $s -o %t.o || exit 1; done
// RUN: qx-clang -fsimdgen -O2 %s -o %t && qxsim --strict %t

// A leaf keeps the table pointers of its caller, unless the code is position independent. The binding comes before the
// weakness, and the header is written with the first save.
// CHECK-LABEL: # ============ Begin  leaf
// CHECK:       .globl leaf
// CHECK-NEXT:  .weak leaf
// CHECK-NEXT:  .type leaf,@function
// CHECK-NEXT:  leaf:
// CHECK-NEXT:  st %fp,0x0(,%sp)
// CHECK-NEXT:  st %lr,0x8(,%sp)
// CHECK-NEXT:  or %fp,0,%sp
// CHECK-NEXT:  # End of prologue codes
// CHECK:       # Start of epilogue codes
// CHECK-NEXT:  or %sp,0,%fp
// CHECK-NEXT:  ld %lr,0x8(,%sp)
// CHECK-NEXT:  ld %fp,0x0(,%sp)
// CHECK-NEXT:  b.l.t (,%lr)
// CHECK-NEXT:  .L_1.EoE:

// PIC-LABEL:   leaf:
// PIC-NEXT:    st %fp,0x0(,%sp)
// PIC-NEXT:    st %lr,0x8(,%sp)
// PIC-NEXT:    st %got,0x18(,%sp)
// PIC-NEXT:    st %plt,0x20(,%sp)
// PIC-NEXT:    lea %got,_GLOBAL_OFFSET_TABLE_@PC_LO(-0x18)
// PIC-NEXT:    and %got,%got,(32)0
// PIC-NEXT:    sic %plt
// PIC-NEXT:    lea.sl %got,_GLOBAL_OFFSET_TABLE_@PC_HI(%plt,%got)
// PIC-NEXT:    or %fp,0,%sp
// PIC:         # Start of epilogue codes
// PIC-NEXT:    or %sp,0,%fp
// PIC-NEXT:    ld %got,0x18(,%sp)
// PIC-NEXT:    ld %plt,0x20(,%sp)

// CFI-LABEL:   leaf:
// CFI-NEXT:    .cfi_startproc
// CFI-NEXT:    st %fp,0x0(,%sp)
// CFI-NEXT:    .cfi_def_cfa_offset 0
// CFI-NEXT:    .cfi_offset 9,0
// CFI-NEXT:    st %lr,0x8(,%sp)
// CFI-NEXT:    or %fp,0,%sp
// CFI-NEXT:    .cfi_def_cfa_register 9
// CFI:         # Start of epilogue codes
// CFI-NEXT:    or %sp,0,%fp
// CFI-NEXT:    .cfi_def_cfa 11,8
// CFI:         .L_1.EoE:
// CFI-NEXT:    .cfi_endproc
__attribute__((weak)) int leaf(int x) { return x + 1; }

__attribute__((noinline)) int use(int* p) { return p[3] + ((long)p & 63); }

// A frame aligned to 64 bytes keeps the old frame pointer in %s18, and the saves of the preserved registers come
// before the realignment.
// CHECK-LABEL: aligned:
// CHECK:       or %fp,0,%sp
// CHECK-NEXT:  st %s18,48(,%fp)
// CHECK-NEXT:  or %s18,0,%fp
// CHECK-NEXT:  subu.l %fp,%fp,(58)0
// CHECK-NEXT:  srl %fp,%fp,6
// CHECK-NEXT:  sll %fp,%fp,6
// CHECK-NEXT:  lea %sp,-{{[0-9]+}}(,%fp)
// CHECK-NEXT:  brge.l.t %sp,%sl,.L_3.EoP
// CHECK:       .L_3.EoP:
// CHECK-NEXT:  # End of prologue codes
// CHECK:       # Start of epilogue codes
// CHECK-NEXT:  or %fp,0,%s18
// CHECK-NEXT:  ld %s18,48(,%fp)
// CHECK-NEXT:  or %sp,0,%fp
// CHECK-NEXT:  ld %got,0x18(,%sp)
// CHECK-NEXT:  ld %plt,0x20(,%sp)
// The branch of a call names its callee after one tab.
// CALL: {{^}}	bsic	%lr,(,%s12)	# use{{$}}
__attribute__((noinline)) int aligned(int n) {
  _Alignas(64) int a[16];
  for (int i = 0; i < 16; i++) a[i] = i * n;
  return use(a);
}

int main(void) { return aligned(leaf(2)) == 9 ? 0 : 1; }
