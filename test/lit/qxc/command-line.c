// What a build system asks of qxc besides assembly, as clang's driver answers it. Without -o the assembly goes to
// the source's name with .s in the current folder.
// RUN: rm -rf %t && mkdir -p %t/sub && cd %t && cp %s sub/unit.c && echo '#define LOCAL 3' > sub/local.h
// RUN: qxc -O0 sub/unit.c 2>&1 | count 0
// RUN: grep -q main unit.s
// One source at a time: a second one is refused, not passed over.
// RUN: %exits 1 qxc -O0 sub/unit.c sub/unit.c 2>&1 | FileCheck --check-prefix=TWO %s
// TWO: qxc: More than one C source file is specified.
// The options may come in a response file.
// RUN: echo '-O0 -o from-file.s' > options && qxc @options sub/unit.c && grep -q main from-file.s

// -E writes the preprocessed source, with the front end's macros, to standard output or to -o; -P, -dM and -undef
// mean what they mean to clang, and -trigraphs reaches the parser.
// RUN: qxc -E -P -trigraphs -DTRIGRAPHS sub/unit.c | FileCheck --check-prefix=SOURCE %s
// RUN: qxc -E -trigraphs -DTRIGRAPHS sub/unit.c -o unit.i && FileCheck --check-prefix=SOURCE %s < unit.i
// RUN: qxc -E -dM sub/unit.c | FileCheck --check-prefix=MACROS %s
// RUN: qxc -E -undef -dM sub/unit.c | FileCheck --check-prefix=UNDEF %s
// SOURCE: int answer = 3 + 1;
// MACROS: #define __ORX__ 1
// MACROS: #define __qx__ 1
// UNDEF-NOT: __ORX__
// UNDEF: #define __STDC__ 1
// UNDEF-NOT: __ORX__

// -idirafter adds a folder that is searched after the system's, joined to its option or not.
// RUN: mkdir -p after && echo '#define AFTER 1' > after/after.h
// RUN: qxc -O0 -DLATE -idirafter after sub/unit.c -o late.s && grep -q main late.s
// RUN: qxc -O0 -DLATE -idirafterafter sub/unit.c -o late.s && grep -q main late.s

// -nostdinc leaves the installation's headers out.
// RUN: %exits 1 qxc -O0 -nostdinc -DSYSTEM sub/unit.c -o none.s 2>&1 | FileCheck --check-prefix=NOSTDINC %s
// RUN: test ! -e none.s
// NOSTDINC: 'stdio.h' file not found

// The dependency options: -M and -MM instead of the assembly, -MD and -MMD beside it, with clang's default names and
// targets; -MF, -MT, -MQ and -MP as clang takes them.
// RUN: qxc -M -DSYSTEM sub/unit.c | FileCheck --check-prefix=M %s
// RUN: qxc -MM -DSYSTEM sub/unit.c -o unit.dep && FileCheck --check-prefix=MM %s < unit.dep
// RUN: qxc -O0 -MMD -DSYSTEM sub/unit.c -o sub/out.s 2>&1 | count 0
// RUN: FileCheck --check-prefix=MMD %s < sub/out.d
// RUN: qxc -O0 -MD -MF deps -MT first -MQ 'second $x' -MP -DSYSTEM sub/unit.c -o out.s
// RUN: FileCheck --check-prefix=MD %s < deps
// RUN: ls out.s | count 1
// M:      unit.o: sub/unit.c
// M:      /include/stdio.h
// M:      sub/local.h
// MM:     unit.o: sub/unit.c sub/local.h
// MM-NOT: stdio.h
// MMD:    sub/out.s: sub/unit.c sub/local.h
// MD:     first second\ $$x: sub/unit.c
// MD:     /include/stdio.h
// MD:     {{^}}sub/local.h:

// The parser's warnings follow -Wall, -Werror and the warnings of the table that clang knows.
// RUN: qxc -O0 -DWARN sub/unit.c -o warn.s 2>&1 | count 0
// RUN: qxc -O0 -Wall -DWARN sub/unit.c -o warn.s 2>&1 | FileCheck --check-prefix=WALL %s
// RUN: %exits 1 qxc -O0 -Wall -Werror -DWARN sub/unit.c -o werror.s 2>&1 | FileCheck --check-prefix=WERROR %s
// RUN: test ! -e werror.s
// RUN: qxc -O0 -Wall -Wno-unused-variable -Werror -DWARN sub/unit.c -o warn.s
// WALL:   warning: unused variable 'unused' [-Wunused-variable]
// WERROR: error: unused variable 'unused' [-Werror,-Wunused-variable]

// qxc makes no object: -c is refused rather than answered with assembly.
// RUN: %exits 1 qxc -c sub/unit.c -o unit.o 2>&1 | FileCheck --check-prefix=OBJECT %s
// RUN: test ! -e unit.o
// OBJECT: qxc: -c is not supported: qxc writes assembly, which qxas assembles.

#ifdef SYSTEM
#include <stdio.h>
#endif
#include "local.h"
#ifdef LATE
#include <after.h>
#endif

#ifdef TRIGRAPHS
??=define ONE 1
#else
#define ONE 1
#endif
int answer = LOCAL + ONE;

int main(void) {
#ifdef WARN
  int unused;
#endif
  return answer == 4 ? 0 : 1;
}
