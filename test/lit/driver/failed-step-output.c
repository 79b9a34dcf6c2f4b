// A compilation that fails leaves no object or assembly, not even one of an earlier run, as with clang, whose compiler
// removes its own output. Here later steps write it, and they do not run once an earlier one has failed: in the front
// end, or in simdgen (a wrong option).
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: for step in -DBROKEN '-msimdgen-options -fno-such-option'; do for mode in -S -c; do \
// RUN:   echo old > out && not qx-clang -fsimdgen $mode $step %s -o out 2> /dev/null && test ! -e out || exit 1; \
// RUN: done; done
// RUN: qx-clang -fsimdgen -c %s -o out && test -s out

#ifdef BROKEN
#error broken
#endif

int answer(void) { return 42; }
