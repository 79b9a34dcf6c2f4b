# RUN: qxas %s -o %t.o
# RUN: readelf -x .numbers -x .strings -x .repeats -x .lebs %t.o | FileCheck %s

# CHECK:      0x00000000 ff020003 00000004 00000000 00000000
# CHECK-NEXT: 0x00000010 00ffffff ffffffff 0f10
        .section .numbers,"a",@progbits
        .byte -1
        .short 2
        .int 3
        .long 4
        .balign 8
        .4byte frame&0xffffffff, frame>>32
        .byte 1 + 2*3 | 1<<3; .byte sixteen     # both are set further down
        .set frame,0-half-half
        .set half,      0x80    # a comment
sixteen := 0x10;

# CHECK:      0x00000000 233b2227 5c3f0708 090a0b0c 0d0031c8
# CHECK-NEXT: 0x00000010 00610062
        .section .strings
        .string "#;\"\'\\\?\a\b\t\n\v\f\r\0001\310"
        .asciz "a"
        .ascii "b"

# CHECK: 0x00000000 01020201 02020000 07
        .section .repeats
        .rept 2
        .byte 1
        .rept 2; .byte 2; .endr
        .endr
        .rept 0
        .rept 3; .byte 3; .endr
        .endr
        .pushsection .other
        .byte 4
        .popsection
        .zero 2
        .byte 7

# The distance is 128 if its number takes one byte and 127 if it takes two, so it is padded.
# CHECK: 0x00000000 bf7f8001 ff00
        .section .lebs
        .sleb128 -65
        .uleb128 128
        .uleb128 .Lend-.Lstart
.Lstart:
        .zero 125
        .balign 4
        .byte 0
.Lend:
