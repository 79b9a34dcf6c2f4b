// The macro report: the predefined macros after their marker, then those of the command line and of the source, in
// the order in which the front end meets them.

// RUN: qxc -qP1OPT_output_defined_macros=true -DFROM_COMMAND_LINE=3 -UNEVER %s -o %t.s 2>/dev/null \
// RUN:   | FileCheck %s --check-prefix=NAMES --implicit-check-not=__LINE__
// RUN: qxc -qP1OPT_output_defined_macros=true -qP1OPT_output_macro_definitions=true %s -o %t.s 2>/dev/null \
// RUN:   | FileCheck %s --check-prefix=TEXTS
// RUN: qxc %s -o %t.s 2>/dev/null | count 0

// NAMES:      #line 1 "<predefined>"
// NAMES:      #define __ORX__{{$}}
// NAMES:      #line 1 "<command-line>"
// NAMES-NEXT: #define FROM_COMMAND_LINE{{$}}
// NAMES-NEXT: #undef NEVER
// NAMES-NEXT: #define MAX{{$}}
// NAMES-NEXT: #define STR{{$}}
// NAMES-NEXT: #define CAT{{$}}
// NAMES-NEXT: #define LOG{{$}}
// NAMES-NEXT: #undef NOT_DEFINED
// NAMES-NEXT: #define TWICE{{$}}
// NAMES-NEXT: #undef TWICE
// NAMES-NEXT: #define TWICE{{$}}
// NAMES-NOT:  #

// TEXTS:      #define __ORX__ 1
// TEXTS:      #line 1 "<command-line>"
// TEXTS-NEXT: #define MAX(a,b) ((a)>(b)?(a):(b))
// TEXTS-NEXT: #define STR(x) #x
// TEXTS-NEXT: #define CAT(a,b) a##b
// TEXTS-NEXT: #define LOG(fmt,...) f(fmt, __VA_ARGS__)
// TEXTS-NEXT: #undef NOT_DEFINED
// TEXTS-NEXT: #define TWICE 1
// TEXTS-NEXT: #undef TWICE
// TEXTS-NEXT: #define TWICE 2

#define MAX(a,b) ((a)>(b)?(a):(b))
#define STR(x) #x
#define CAT(a,b) a##b
#define LOG(fmt, ...) f(fmt, __VA_ARGS__)
#undef NOT_DEFINED
#define TWICE 1
#define TWICE 1
#undef TWICE
#define TWICE 2
int line = __LINE__;
