# RUN: qxas %s -o %t.o
# RUN: nm -S -p %t.o | FileCheck %s --check-prefix=NM --implicit-check-not=.L --implicit-check-not=unused
# RUN: readelf -W -S -r -s %t.o | FileCheck %s

# NM-DAG: 0000000000000008 0000000000000040 T f
# NM-DAG: 0000000000000008 0000000000000040 W f_too
# NM-DAG: 0000000000000018 0000000000000018 C shared
# NM-DAG: 0000000000000000 0000000000000001 b small
# NM-DAG: 0000000000000010 0000000000000020 B aliased
# NM-DAG: 0000000000000010 0000000000000020 B alias
# NM-DAG: U g
# NM-DAG: w maybe
# NM-DAG: d odd name

# CHECK-DAG: .text.f           PROGBITS   {{.*}} AX  0 0 16
# CHECK-DAG: .bss              NOBITS     {{.*}} 000030 00 WA 0 0 16
# CHECK-DAG: .tdata            PROGBITS   {{.*}} WAT
# CHECK-DAG: .init_array.00101 INIT_ARRAY {{.*}} WA

# CHECK-LABEL: '.rela.text.f'
# CHECK:      0000000000000000 {{.*}}: 44 {{.*}} .data - 8
# CHECK-NEXT: 0000000000000008 {{.*}}: 60 {{.*}} shared + 10
# CHECK-NEXT: 0000000000000010 {{.*}}: 61 {{.*}} shared + 18
# CHECK-NEXT: 0000000000000018 {{.*}}: 66 {{.*}} g + 0
# CHECK-NEXT: 0000000000000020 {{.*}}: 6d {{.*}} counter + 0
# CHECK-NEXT: 0000000000000028 {{.*}}: 6a {{.*}} .data + 4
# CHECK-NEXT: 0000000000000030 {{.*}}: 51 {{.*}} f_too + 0
# CHECK-NEXT: 0000000000000038 {{.*}}: 51 {{.*}} g + 0
# CHECK-EMPTY:
# CHECK-DAG: TLS  LOCAL  DEFAULT {{.*}} counter
# CHECK-DAG: TLS  GLOBAL DEFAULT COM each
# CHECK-DAG: FUNC GLOBAL HIDDEN {{.*}} f

        .section .text.f,"ax",@progbits
        .balign 16
        .globl f
        .hidden f
        .type f,@function
        .long .Lname-8-.
f:      lea %s0,shared + 0x10@LO
        lea.sl %s0,(shared + 0x10)+8@HI(,%s0)
        lea %s12,g@PLT_LO(-24)
        lea.sl %s0,counter@TLS_GD_HI(%s0,%lr)
        lea %s0,.Lname+4@GOTOFF_LO
        br.l f_too
        br.l g
        br.l f
        .size f,        .-f
        .weak f_too
        .set f_too,f
        .weak maybe
        .hidden unused

.comm shared,24,8
        .local small
.comm small,1,1
.comm aliased,32,16
        .globl alias
        .set alias,aliased
        .tls_common each,4,4
        .section .tdata
counter: .int 1
        .data
.Lname:
"odd name": .long maybe
        .section .init_array.00101,"aw"
        .long f
