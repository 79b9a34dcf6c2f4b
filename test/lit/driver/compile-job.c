// What QX and -fsimdgen add to clang's own command line.

// RUN: for options in '' -O0 '-O0 -O2' '-g0 -g' '-ffast-math -fno-fast-math' "-O2 --target=$(clang -dumpmachine)"; do \
// RUN:   qx-clang -### -fsimdgen -E %s $options; done 2>&1 | FileCheck %s --check-prefix=DEFAULTS
// DEFAULTS: "-cc1" "-O1" "-ffast-math" "-debug-info-kind=line-tables-only" "-triple" "qx-unknown-linux-gnu"
// DEFAULTS: "-cc1" "-debug-info-kind=line-tables-only" "-triple"
// DEFAULTS: "-cc1" "-ffast-math" "-debug-info-kind=line-tables-only" "-triple"
// DEFAULTS: "-cc1" "-O1" "-ffast-math" "-triple"
// DEFAULTS: "-cc1" "-O1" "-debug-info-kind=line-tables-only" "-triple"
// DEFAULTS: "-cc1" "-ffast-math" "-debug-info-kind=line-tables-only" "-triple" {{.*}} "-vectorize-loops" "-vectorize-slp"

// RUN: qx-clang -fsimdgen -fno-fast-math -S -emit-llvm %s -o - | grep 'fcmp uno'
int is_nan(double x) { return x != x; }

// RUN: for options in -O3 '-msoft-float -mno-qxvec -mqxvec -fvectorize -fno-use-init-array' \
// RUN:   '-mfloat-abi=soft -mfloat-abi= -mqxvec -mno-qxvec -fslp-vectorize'; do qx-clang -### -S %s $options; done 2>&1 \
// RUN:   | FileCheck %s --check-prefix=TARGET --implicit-check-not=-vectorize- --implicit-check-not=warning: \
// RUN:       --implicit-check-not=init-array
// TARGET:      "-cc1" "-triple" "qx-unknown-linux-gnu" "-target-feature" "-vec" "-mfloat-abi" "hard"
// TARGET-SAME: "-mrelocation-model" "static" {{.*}} "-nostdsysteminc" {{.*}} "-exception-model=sjlj"
// TARGET:      "-target-feature" "+soft-float" "-target-feature" "+vec" "-msoft-float" "-mfloat-abi" "soft"
// TARGET-SAME: "-fno-use-init-array" {{.*}} "-vectorize-loops"
// TARGET:      "-target-feature" "-vec" "-mfloat-abi" "hard" {{.*}} "-vectorize-slp"

// RUN: not qx-clang -fsyntax-only -mfloat-abi=softfp %s 2>&1 | grep "error: invalid float ABI '-mfloat-abi=softfp'"

// The integrated assembler gets the features, but not the float ABI. A wrong float ABI is reported wherever it is
// read: by the features of both jobs and by the compiler's float ABI.
// RUN: echo > %t.s
// RUN: not qx-clang -### -fintegrated-as -mqxvec -msoft-float -mfloat-abi=x -c %s %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=ASSEMBLER --implicit-check-not=error: --implicit-check-not=float-abi
// ASSEMBLER-COUNT-3: error: invalid float ABI '-mfloat-abi=x'
// ASSEMBLER:      "-cc1" "-triple" "qx-unknown-linux-gnu" "-target-feature" "+vec" "-mfloat-abi" "hard"
// ASSEMBLER:      "-cc1as" "-triple" "qx-unknown-linux-gnu" "-filetype" "obj" "-main-file-name" "{{[^"]*}}.s"
// ASSEMBLER-SAME: "-target-feature" "+vec" "-fdebug-compilation-dir

// RUN: (qx-clang -### -E %s -resource-dir=/r; \
// RUN:  qx-clang++ -### -E -x c++ %s -resource-dir=/r --sysroot=/s --target=qx-linux-musl; \
// RUN:  env QXC_C_INCLUDE_PATH=a::b QXC_CPLUS_INCLUDE_PATH=c qx-clang -### -E -x c++ %s -nobuiltininc; \
// RUN:  qx-clang -### -E -x c++ %s -resource-dir=/r -nostdlibinc; \
// RUN:  qx-clang -### -E -x c++ %s -nostdinc; \
// RUN: ) 2>&1 | FileCheck %s --check-prefix=INCLUDES --implicit-check-not=isystem -DBUILD=%build
// INCLUDES: "-internal-isystem" "/r/include" "-internal-isystem" "[[BUILD]]/sysroot/opt/orx/qx/include"
// INCLUDES: "-internal-isystem" "/r/include/c++/v1" "-internal-isystem" "/r/include" "-internal-isystem" "/s/opt/orx/qx/musl/include"
// INCLUDES: "-internal-isystem" "c" "-internal-isystem" "a" "-internal-isystem" "" "-internal-isystem" "b"
// INCLUDES: "-internal-isystem" "/r/include"
