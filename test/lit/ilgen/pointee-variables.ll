; Each pointer of a variable gets a template for what it points to while the variable is made, and so does each pointer
; inside such a template, down to the depth that the settings allow. A pointer to a function or to nothing gets none.
; RUN: simdgen -mbasic-cg -qP1OPT_show_file_scope_symtab=true %s -o %t.s > %t.sym 2>&1
; RUN: grep -E "^ *name: [UR]\." %t.sym | sed "s/^ *//" | sort | FileCheck %s
; RUN: FileCheck %s --check-prefix=NAMES < %t.sym
; RUN: simdgen -mbasic-cg --Zdebug --dump-module-syminfo %s -o %t.s 2>&1 | awk -v RS= "/gpp\n/" \
; RUN:   | FileCheck %s --check-prefix=INFO
; RUN: simdgen -mbasic-cg -qP1OPT_generate_symbol_indirect_level=-1 -qP1OPT_show_file_scope_symtab=true %s -o %t.s \
; RUN:   2>&1 | grep -E "^ *name: [UR]\." | sed "s/^ *//" | sort | FileCheck %s --check-prefix=TOP
; RUN: simdgen -mbasic-cg -qP1OPT_generate_symbol_indirect_level=-2 -qP1OPT_show_file_scope_symtab=true %s -o %t.s \
; RUN:   2>&1 | FileCheck %s --check-prefix=NONE

target datalayout = "e-m:e-i64:64-n32:64-S128"
target triple = "qx-unknown-linux-gnu"

%node = type { i32, %node* }
%pair = type { i32, i32* }

@gp = global i32* null
@gpp = global i32** null
@g4 = global i32**** null
@s = global %pair zeroinitializer
@c = global i8* null
@f = global void ()* null
@n = global %node zeroinitializer

; CHECK:      name: R.0.c
; CHECK-NEXT: name: R.0.g4
; CHECK-NEXT: name: R.0.gp
; CHECK-NEXT: name: R.0.gpp
; CHECK-NEXT: name: R.0.n.elem1
; CHECK-NEXT: name: R.0.s.elem1
; CHECK-NEXT: name: R.1.g4
; CHECK-NEXT: name: R.1.gpp
; CHECK-NEXT: name: R.1.n.elem1.elem1
; CHECK-NEXT: name: R.2.g4
; CHECK-NEXT: name: R.2.n.elem1.elem1.elem1
; CHECK-NEXT: name: U.0.c
; CHECK-NEXT: name: U.0.g4
; CHECK-NEXT: name: U.0.gp
; CHECK-NEXT: name: U.0.gpp
; CHECK-NEXT: name: U.0.n.elem1
; CHECK-NEXT: name: U.0.n.elem1.elem0
; CHECK-NEXT: name: U.0.n.elem1.elem1
; CHECK-NEXT: name: U.0.s.elem1
; CHECK-NEXT: name: U.1.g4
; CHECK-NEXT: name: U.1.gpp
; CHECK-NEXT: name: U.1.n.elem1.elem1
; CHECK-NEXT: name: U.1.n.elem1.elem1.elem0
; CHECK-NEXT: name: U.1.n.elem1.elem1.elem1
; CHECK-NEXT: name: U.2.g4
; CHECK-NEXT: name: U.2.n.elem1.elem1.elem1
; CHECK-NEXT: name: U.2.n.elem1.elem1.elem1.elem0
; CHECK-NEXT: name: U.2.n.elem1.elem1.elem1.elem1
; CHECK-NOT:  name:

; The template is flagged as pointed to, and the pointer as having one.
; NAMES:      name: U.0.s.elem1
; NAMES-NEXT: user_defined_name: *(s.elem1)
; NAMES:      name: U.1.gpp
; NAMES-NEXT: user_defined_name: *(*(gpp))
; NAMES:      pointer: FALSE
; NAMES-NEXT: pointed_to_by: TRUE
; NAMES:      name: V.gp
; NAMES-NEXT: user_defined_name: gp
; NAMES:      pointer: TRUE
; NAMES-NEXT: pointed_to_by: FALSE

; The description of each pointer and that of its template point to each other, level by level.
; INFO:      file-scope sym-info@[[VGPP:[0-9a-f]+]]
; INFO-NEXT: kind: scalar
; INFO-NEXT: attribute: none
; INFO-NEXT: pointed_to: file-scope sym-info@[[U0:[0-9a-f]+]]
; INFO:      var: {{.*}}: V.gpp
; INFO:      file-scope sym-info@[[U0]]
; INFO-NEXT: kind: type scalar
; INFO-NEXT: attribute: none
; INFO-NEXT: pointer: file-scope sym-info@[[VGPP]]
; INFO-NEXT: pointed_to: file-scope sym-info@[[U1:[0-9a-f]+]]
; INFO:      var: {{.*}}: U.0.gpp
; INFO:      file-scope sym-info@[[U1]]
; INFO-NEXT: kind: type scalar
; INFO-NEXT: attribute: none
; INFO-NEXT: pointer: file-scope sym-info@[[U0]]
; INFO-NEXT: aliases:
; INFO:      var: {{.*}}: U.1.gpp

; TOP:      name: R.0.c
; TOP-NEXT: name: R.0.g4
; TOP-NEXT: name: R.0.gp
; TOP-NEXT: name: R.0.gpp
; TOP-NEXT: name: R.0.n.elem1
; TOP-NEXT: name: R.0.s.elem1
; TOP-NEXT: name: U.0.c
; TOP-NEXT: name: U.0.g4
; TOP-NEXT: name: U.0.gp
; TOP-NEXT: name: U.0.gpp
; TOP-NEXT: name: U.0.n.elem1
; TOP-NEXT: name: U.0.n.elem1.elem0
; TOP-NEXT: name: U.0.n.elem1.elem1
; TOP-NEXT: name: U.0.s.elem1
; TOP-NOT:  name:

; NONE-NOT: name: {{[UR]}}.
