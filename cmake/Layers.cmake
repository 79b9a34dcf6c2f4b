# add_layer(<target> <folder> [USES <target>...] [PRIVATELY_USES <target>...])
#
# Makes a library of every source under <folder>. The folder is the include root of the layer and of those that use it,
# and of nothing else, so an include that goes against the layers is not found.
function(add_layer target folder)
  cmake_parse_arguments(ARG "" "" "USES;PRIVATELY_USES" ${ARGN})
  get_filename_component(root ${folder} ABSOLUTE)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_USES} PRIVATE ${ARG_PRIVATELY_USES})
    set(library $<TARGET_FILE:${target}>)
  else()
    set(library -)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_USES})
  endif()
  string(REPLACE ";" " " uses "${ARG_USES};${ARG_PRIVATELY_USES}")
  set_property(GLOBAL APPEND_STRING PROPERTY SIMDGEN_LAYERS "${target} ${library} ${uses}\n")
endfunction()

# write_layer_list(<file>)
#
# Writes each layer as a line: its name, its library ("-" when it has no sources) and the targets that it uses, for the
# test that the calls between the layers go the same way as their includes.
function(write_layer_list file)
  get_property(layers GLOBAL PROPERTY SIMDGEN_LAYERS)
  file(GENERATE OUTPUT ${file} CONTENT "${layers}")
endfunction()
