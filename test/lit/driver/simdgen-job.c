// The options that QX adds, and the command line of simdgen.

// RUN: qx-clang -### -fsimdgen -S %s -o t.s 2>&1 | FileCheck %s --check-prefix=BARE
// BARE: simdgen" "-o" "t.s" "-x" "ir" "{{[^"]*}}.ll"{{$}}

// RUN: qx-clang -### -fsimdgen -S %s -minit-stack= -fdiag-vector=1 -fdiag-vector=3 -mvector -mvector -fivdep -fno-fast-math \
// RUN:   -fno-ivdep -fargument-alias -fargument-noalias -traceback=verbose -cprobe -fpic -pg -O2 -g -mqxvec -DX \
// RUN:   -msimdgen-options 'a b' -msimdgen-options -Zverbose -fpie -fPIC -mwork-vector-kind=none 2>&1 \
// RUN:   | FileCheck %s --check-prefix=ORDER --implicit-check-not=warning:
// ORDER:      simdgen" "-fPIC" "a b" "-Zverbose" "-O2" "-pg" "-fpic" "-cprobe" "-traceback=verbose" "-fargument-noalias"
// ORDER-SAME: {{^}} "-fargument-alias" "-fivdep" "-fno-ivdep" "-mvector" "-fno-fast-math" "-mwork-vector-kind=none"
// ORDER-SAME: {{^}} "-fdiag-vector=3" "-minit-stack=" "-o"

// RUN: for level in -O0 -O -Os -Oz -Og -O3 -O4 -O5 '-O3 -Ofast' '-Ofast -O3'; do qx-clang -### -fsimdgen -S %s $level; \
// RUN:   done 2>&1 | grep 'simdgen" ' | sed 's/.*simdgen" "\([^"]*\).*/\1/' | xargs | FileCheck %s --check-prefix=LEVELS
// LEVELS: -O0 -O1 -O1 -O1 -O1 -O3 -O4 -O1 -o -O3

// RUN: not qx-clang -fsimdgen -S %s -mvectr -traceback=brief --simdgen-path bin -msimdgen-options 2>&1 | FileCheck %s --check-prefix=WRONG
// WRONG: error: argument to '-msimdgen-options' is missing
// WRONG: error: unsupported option '--simdgen-path'
// WRONG: error: unknown argument '-mvectr'; did you mean '-mvector'?
// WRONG: error: unknown argument: '-traceback=brief'
// The directory is always joined to the option; the bare name is no option at all.
// RUN: not qx-clang -fsimdgen -S %s -o /dev/null --simdgen-path 2>&1 | FileCheck %s --check-prefix=NOVALUE
// NOVALUE: error: unsupported option '--simdgen-path'

// RUN: qx-clang -### -S %s -mvector -runstat -no-runstat 2>&1 | grep -c 'argument unused during compilation' | grep -x 3

// Each option is listed once, except the two that have no help text.
// RUN: qx-clang --help | grep -E '^  -' > %t.ours && clang --help | grep -E '^  -' > %t.theirs
// RUN: test $(($(wc -l < %t.ours) - $(wc -l < %t.theirs))) -eq 82
// RUN: grep -e '-msimdgen-options <arg> *Pass <arg> to the QX LLVM vectorizer' %t.ours

// Each is found by the parser, whatever its neighbours in clang's table.
// RUN: grep -vxFf %t.theirs %t.ours | awk '{ print $1 }' | sed 's/=<value>/=1/; s/.*simdgen-options/& x/' > %t.all
// RUN: qx-clang -### @%t.all %s 2>&1 | FileCheck %s --check-prefix=ALL --implicit-check-not=error: --implicit-check-not=warning:
// ALL: warning: argument unused during compilation: '-no-cprobe'
// ALL: warning: argument unused during compilation: '-runstat'
