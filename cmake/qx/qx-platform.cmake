# What QX changes in CMake's description of Linux, read through CMAKE_USER_MAKE_RULES_OVERRIDE of qx.cmake.

# qxld makes static executables only, so a SHARED library, or BUILD_SHARED_LIBS, gives a static one, with CMake's
# warning.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

# The file is read once for each language; a command defined twice would call itself as its own original. The
# commands keep the policies of their definition, whatever version the project asks for.
get_property(qx_commands_defined GLOBAL PROPERTY QX_COMMANDS_DEFINED)
if(qx_commands_defined)
  return()
endif()
set_property(GLOBAL PROPERTY QX_COMMANDS_DEFINED TRUE)
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

# A project that builds a library both ways, as zlib does, often gives the two targets one output name (libz.a and
# libz.so): made static, the SHARED one would write the same file as the STATIC one. At the end of the configuration,
# when the names are known, such a library's archive goes to a folder of its own, where nothing else is written; the
# project links it through its target and installs it under its name. Every other library stays where it would be.
function(add_library name)
  _add_library(${ARGV})
  if(ARGC GREATER 1 AND ARGV1 MATCHES "^(ALIAS|INTERFACE|OBJECT|UNKNOWN|IMPORTED)$")
    return()
  endif()
  list(FIND ARGN IMPORTED imported)
  if(imported GREATER -1)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY QX_ARCHIVES ${name})
  if((ARGC GREATER 1 AND ARGV1 MATCHES "^(SHARED|MODULE)$") OR (BUILD_SHARED_LIBS AND NOT ARGV1 STREQUAL "STATIC"))
    set_property(GLOBAL APPEND PROPERTY QX_SHARED_AS_STATIC ${name})
  endif()
endfunction()

function(qx_archive_path target result)
  foreach(property ARCHIVE_OUTPUT_NAME OUTPUT_NAME)
    get_target_property(name ${target} ${property})
    if(name)
      break()
    endif()
  endforeach()
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(folder ${target} ARCHIVE_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  set(${result} "${folder}/${name}" PARENT_SCOPE)
endfunction()

function(qx_separate_archives)
  get_property(archives GLOBAL PROPERTY QX_ARCHIVES)
  get_property(made_static GLOBAL PROPERTY QX_SHARED_AS_STATIC)
  set(taken)
  foreach(target ${archives})
    list(FIND made_static ${target} index)
    if(index EQUAL -1)
      qx_archive_path(${target} path)
      list(APPEND taken "${path}")
    endif()
  endforeach()
  foreach(target ${made_static})
    qx_archive_path(${target} path)
    list(FIND taken "${path}" index)
    if(index GREATER -1)
      get_target_property(folder ${target} BINARY_DIR)
      set_target_properties(${target} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY "${folder}/CMakeFiles/${target}.dir")
    else()
      list(APPEND taken "${path}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL qx_separate_archives)

# ctest runs QX programs under CMAKE_CROSSCOMPILING_EMULATOR, which CMake puts in front of a test's command only when
# that is the bare name of the program's target in add_test(NAME ...). The old form, add_test(name program ...), and a
# program named by $<TARGET_FILE:...> are given the simulator here too. A command that names its program by a path
# (tests/runtests, ${CMAKE_CURRENT_BINARY_DIR}/prog) goes through qx-test-command, which looks at the file when the
# test runs: a QX executable runs under the simulator, anything else (a script, cmake -E) as it is.
set(qx_test_command "${CMAKE_CURRENT_LIST_DIR}/qx-test-command")
function(add_test)
  if(NOT ARGV0 STREQUAL "NAME")
    list(POP_FRONT ARGV name)
    add_test(NAME ${name} COMMAND ${ARGV})
    return()
  endif()
  list(FIND ARGV COMMAND command)
  math(EXPR program "${command} + 1")
  if(command GREATER 0 AND program LESS ARGC AND CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET ARGV ${program} executable)
    if(executable MATCHES "^\\$<TARGET_FILE:[^>]+>$")
      list(INSERT ARGV ${program} ${CMAKE_CROSSCOMPILING_EMULATOR})
    elseif(executable MATCHES "/" AND NOT executable MATCHES "\\$<")
      list(INSERT ARGV ${program} "${qx_test_command}" ${CMAKE_CROSSCOMPILING_EMULATOR} --)
    endif()
  endif()
  _add_test(${ARGV})
endfunction()

cmake_policy(POP)
