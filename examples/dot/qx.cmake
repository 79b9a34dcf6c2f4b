# Builds for QX, and runs what it builds under the simulator: cmake --toolchain qx.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR qx)
set(CMAKE_C_COMPILER qx-clang)
set(CMAKE_CXX_COMPILER qx-clang++)
set(CMAKE_C_FLAGS_INIT -fsimdgen)
set(CMAKE_CXX_FLAGS_INIT -fsimdgen)
set(CMAKE_CROSSCOMPILING_EMULATOR qxsim)
