# `cmake --install` lays out the tree that the programs expect around themselves, as the build folder does: programs in
# bin/ (qx-binfmt among them, from platform/qxsim), the driver library and clang's builtin headers in lib/, the stand-in
# QX installation in sysroot/, the CMake tool-chain file in share/qx/. Every path the programs use is found from the
# folder they run from, so the installed tree may be moved as a whole.

install(TARGETS qx-clang simdgen qxc qxas qxld qxsim RUNTIME DESTINATION bin)
install(TARGETS clang-cpp-qx LIBRARY DESTINATION lib)
install(CODE "file(CREATE_LINK qx-clang \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/qx-clang++ SYMBOLIC)")

file(RELATIVE_PATH resource_dir ${CMAKE_BINARY_DIR} ${QX_RESOURCE_DIR})
install(DIRECTORY ${QX_RESOURCE_DIR}/include DESTINATION ${resource_dir})

# The sysroot's headers are a link into the source tree, which the installed tree must not need.
install(DIRECTORY ${QX_SYSROOT}/ DESTINATION sysroot REGEX "/opt/orx/qx/include$" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/runtime/include/ DESTINATION sysroot/opt/orx/qx/include)

# The tool-chain file finds the programs from where it lies, so the build folder gets a copy too.
set(qx_cmake_files ${CMAKE_SOURCE_DIR}/cmake/qx/qx.cmake ${CMAKE_SOURCE_DIR}/cmake/qx/qx-platform.cmake)
foreach(file ${qx_cmake_files})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${CMAKE_BINARY_DIR}/share/qx/${name} COPYONLY)
endforeach()
install(FILES ${qx_cmake_files} DESTINATION share/qx)
configure_file(${CMAKE_SOURCE_DIR}/cmake/qx/qx-test-command ${CMAKE_BINARY_DIR}/share/qx/qx-test-command COPYONLY)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/cmake/qx/qx-test-command DESTINATION share/qx)
