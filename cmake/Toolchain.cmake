# Compiler flags, output folders and the installed LLVM.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(QX_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)

# An installed program finds the driver library beside itself, wherever the tree has been moved.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH ON)

# The optimised build compiles to LLVM bitcode and optimises each program across its files when it is linked: calls
# between files inline, and a compilation by simdgen takes about 5 per cent fewer instructions (-O3 alone saves about
# one). lld's cache keeps a relink after an edit to a few seconds; one link at a time, with as many threads as the
# build has jobs, keeps the build within its share of the machine. The sanitizers and the counters of `make coverage`
# want each file as it was written: those builds, and a machine without lld, compile and link as before.
find_program(LLD ld.lld HINTS /usr/lib/llvm-14/bin NO_DEFAULT_PATH)
set(SIMDGEN_LINK_JOBS 3 CACHE STRING "Threads of a link that optimises the whole program")
if(LLD AND NOT CMAKE_BUILD_TYPE AND NOT SIMDGEN_SANITIZE AND NOT SIMDGEN_COVERAGE)
  set(SIMDGEN_WHOLE_PROGRAM ON)
  add_compile_options(-flto=thin)
  add_link_options(-flto=thin -fuse-ld=lld -Wl,--thinlto-cache-dir=${CMAKE_BINARY_DIR}/link-cache
                   -Wl,--thinlto-jobs=${SIMDGEN_LINK_JOBS})
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS whole_program_link=1)
  set(CMAKE_JOB_POOL_LINK whole_program_link)
endif()

# Assertions stay on in every build: a stopped compilation is better than wrong code.
if(NOT CMAKE_BUILD_TYPE)
  add_compile_options(-O2 -g1)
endif()
add_compile_options(-Wall -Wextra)

# Internal errors name their file relative to the top of the tree, wherever that is.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/= -fmacro-prefix-map=../=)

if(SIMDGEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Each program run writes its counts where LLVM_PROFILE_FILE says; `make coverage` reads them.
if(SIMDGEN_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()
find_program(MOLD mold)
if(MOLD AND NOT SIMDGEN_WHOLE_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

find_program(LLVM_CONFIG llvm-config-14 REQUIRED)
foreach(query prefix bindir includedir libdir version)
  string(TOUPPER ${query} name)
  execute_process(COMMAND ${LLVM_CONFIG} --${query} OUTPUT_VARIABLE LLVM_${name} OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()

# Where qx-clang looks for its builtin headers, and for the C++ headers under include/c++/v1.
set(QX_RESOURCE_DIR ${CMAKE_BINARY_DIR}/lib/clang/${LLVM_VERSION})

execute_process(COMMAND ${LLVM_CONFIG} --link-static --libfiles passes codegen irreader object debuginfodwarf
                OUTPUT_VARIABLE llvm_archives OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(llvm_archives)
add_library(llvm_archives INTERFACE)
target_link_libraries(llvm_archives INTERFACE ${llvm_archives} -l:libz.so.1 -l:libtinfo.so.6)

# Only targets that link `installed_llvm` can include an LLVM or clang header.
add_library(installed_llvm INTERFACE)
target_include_directories(installed_llvm SYSTEM INTERFACE ${LLVM_INCLUDEDIR})
target_link_libraries(installed_llvm INTERFACE
  $<IF:$<BOOL:$<TARGET_PROPERTY:STARTS_QUICKLY>>,llvm_archives,${LLVM_LIBDIR}/libLLVM-14.so>)

# Relocating the shared LLVM takes many times as long as compiling a small file, so a program that does not need clang
# links just what it uses of LLVM and of the C++ library.
function(starts_quickly program)
  set_target_properties(${program} PROPERTIES STARTS_QUICKLY ON)
  target_link_options(${program} PRIVATE -no-pie -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--as-needed)
endfunction()
