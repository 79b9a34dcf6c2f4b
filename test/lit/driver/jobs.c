// Which tool chain is chosen, and which jobs it runs.

// RUN: qx-clang -fsimdgen -ccc-print-bindings %s %s 2>&1 | FileCheck %s --check-prefix=LINKED
// LINKED:      "qx-unknown-linux-gnu" - "clang", inputs: ["{{.*}}jobs.c"], output: "[[IR:.*\.ll]]"
// LINKED-NEXT: "QX Vectorizing Backend for LLVM", inputs: ["[[IR]]"], output: "[[ASM:.*\.s]]"
// LINKED-NEXT: "GNU::Assembler", inputs: ["[[ASM]]"], output: "[[OBJ:.*\.o]]"
// LINKED-NEXT: "clang"
// LINKED-NEXT: "QX Vectorizing Backend for LLVM"
// LINKED-NEXT: "GNU::Assembler"
// LINKED-NEXT: "QX Linker", inputs: ["[[OBJ]]", "{{.*}}.o"], output: "a.out"

// RUN: qx-clang -fsimdgen -ccc-print-bindings -S -save-temps %s 2>&1 | FileCheck %s --check-prefix=KEPT
// KEPT:      "clang", {{.*}} output: "jobs-host-qx-unknown-linux-gnu.i"
// KEPT-NEXT: "clang", {{.*}} output: "jobs-host-qx-unknown-linux-gnu.bc"
// KEPT-NEXT: "clang", {{.*}} output: "jobs-host-qx-unknown-linux-gnu.ll"
// KEPT-NEXT: "QX Vectorizing Backend for LLVM", {{.*}} output: "jobs.s"

// RUN: qx-clang -fsimdgen -ccc-print-bindings -S -x ir %s 2>&1 | grep Vectorizing
// RUN: echo '-fsimdgen --target=qx-musl -mvector' > %t.cfg
// RUN: qx-clang --config %t.cfg -ccc-print-bindings -S %s 2>&1 | grep 'linux-musl" - "QX Vectorizing'

// RUN: (qx-clang -ccc-print-bindings %s; \
// RUN:  qx-clang -fsimdgen -ccc-print-bindings -c -emit-llvm %s; \
// RUN:  qx-clang -fsimdgen -ccc-print-bindings -c -x assembler-with-cpp %s; \
// RUN:  qx-clang -fsimdgen -ccc-print-bindings -S --target=qx-unknown-freebsd %s; \
// RUN:  qx-clang -fsimdgen -ccc-print-bindings -S --target=qx-nobody-linux -emit-llvm %s; \
// RUN: ) 2>&1 | FileCheck %s --check-prefix=BYPASSED --implicit-check-not=Vectorizing --implicit-check-not=warning:
// BYPASSED: "GNU::Linker"
// BYPASSED: "qx-unknown-freebsd-gnu" - "clang"
// BYPASSED: "qx-unknown-linux-gnu" - "clang"

// Without -fsimdgen nothing makes code: said once, before any step, with what to add.
// RUN: not qx-clang -c %s %s -o %t.o 2>&1 | FileCheck %s --check-prefix=PLAIN
// RUN: not qx-clang %s -o %t 2>&1 | FileCheck %s --check-prefix=PLAIN
// PLAIN: qx-clang: error: the QX target makes code only through simdgen: add '-fsimdgen' (for a configure script, CC='qx-clang -fsimdgen'){{$}}
// PLAIN-NOT: {{.}}

// Another target is compiled as clang would, and nothing there reads -fsimdgen.
// RUN: qx-clang --target=$(clang -dumpmachine) -fsimdgen %s -o %t 2>&1 | grep -x "qx-clang: warning: argument unused during compilation: '-fsimdgen' \[-Wunused-command-line-argument\]"
// RUN: %exits 3 %t

// Only the last --simdgen-path= is searched, and before all else.
// RUN: rm -rf %t.p && mkdir -p %t.p/first %t.p/second && touch %t.p/first/simdgen %t.p/second/simdgen
// RUN: chmod +x %t.p/first/simdgen %t.p/second/simdgen && rm %t.p/second/simdgen
// RUN: qx-clang -fsimdgen -S %s --simdgen-path=%t.p/first --simdgen-path=%t.p/second -### 2>&1 \
// RUN:   | FileCheck %s --check-prefix=SEARCH --implicit-check-not=first/simdgen
// RUN: qx-clang -fsimdgen -S %s --simdgen-path=%t.p/second --simdgen-path=%t.p/first -### 2>&1 \
// RUN:   | FileCheck %s --check-prefix=SEARCH-LAST
// SEARCH: "{{.*}}bin/simdgen"
// SEARCH-LAST: "{{.*}}first/simdgen"

// A failing child stops the run, and its files go.
// RUN: rm -rf %t.d && mkdir -p %t.d/bin %t.d/tmp && cd %t.d
// RUN: printf '#!/bin/sh\ntouch $2; exit 7\n' > bin/simdgen && chmod +x bin/simdgen
// RUN: env TMPDIR=tmp %exits 7 qx-clang -fsimdgen --simdgen-path=nowhere --simdgen-path=bin %s 2> log
// RUN: printf '#!/bin/sh\nkill -SEGV $$\n' > bin/simdgen
// RUN: env TMPDIR=tmp %exits 1 qx-clang -fsimdgen --simdgen-path=bin %s 2>> log
// RUN: FileCheck %s --check-prefix=FAILED --implicit-check-not=assembler < log
// RUN: rmdir tmp
// FAILED: error: simdgen command failed with exit code 7 (use -v to see invocation)
// FAILED: error: simdgen command failed due to signal (use -v to see invocation)

int main(void) { return 3; }
