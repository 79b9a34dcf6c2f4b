# A CMake tool-chain file for QX: builds with the tools of the tree it lies in, and runs what it builds, in try_run and
# in ctest, under the simulator.
#
#     cmake -S . -B build --toolchain PREFIX/share/qx/qx.cmake
#
# The tools are named by their paths in this tree, which may be moved as a whole. -fsimdgen is part of the compiler's
# command rather than of its flags, so that flags of the user's own, such as -DCMAKE_C_FLAGS=-O3, keep it.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR qx)

get_filename_component(qx_programs "${CMAKE_CURRENT_LIST_DIR}/../../bin" ABSOLUTE)
set(CMAKE_C_COMPILER "${qx_programs}/qx-clang" -fsimdgen)
set(CMAKE_CXX_COMPILER "${qx_programs}/qx-clang++" -fsimdgen)
# One of the user's own, such as "qxsim;--strict", stays.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${qx_programs}/qxsim")
endif()

# Read after CMake's files for Linux, which would say that shared libraries can be built.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/qx-platform.cmake")
