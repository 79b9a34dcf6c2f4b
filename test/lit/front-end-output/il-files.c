// An IL file begins with its header; qxc reads the headers of the IL files that it is given and refuses one whose
// header is damaged. A file without the header text is not an IL file and is passed over.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O0 -mgenerate-il-file %s -o first.s 2> /dev/null
// RUN: head -c 20 il-files.il | cat -v | FileCheck --check-prefix=HEADER %s
// RUN: qxc -O0 -mread-il-file il-files.il %s -o again.s 2> /dev/null && test -s again.s
// RUN: head -c 40 il-files.il > cut.il
// RUN: %exits 1 qxc -O0 -mread-il-file cut.il %s -o cut.s 2>&1 | FileCheck --check-prefix=DAMAGED %s
// RUN: printf 'not an IL file' > other.il
// RUN: qxc -O0 -mread-il-file other.il %s -o other.s 2>&1 | count 0

// HEADER: {{^}}ORX IL file (v6.0)^L^L{{$}}
// DAMAGED: error #190: invalid intermediate language file

int main(void) { return 0; }
