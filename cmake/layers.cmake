# The layer rule, enforced by the build. Each folder is a library (or a program) with an include
# root of its own: a target sees the headers of the folders it links and no others. On top of
# that, every library and program declares which folders its own sources may include, and a
# build step refuses any other include: this is what keeps a program (which links common/, and
# so sees the machine's headers that common/'s own headers need) from reaching past common/.
# A build tool (a program the build runs to make a file of the suite, such as the menu's
# background) never runs inside the suite's machine: it may declare screen/ beside common/.

# Gives `target` the include root of `folder`, so that "folder/header.h" resolves for the target
# and for everything that links it PUBLICly.
function(dosdeck_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Refuses, at build time, any `#include "x/..."` in the target's own sources (and the headers of
# its folder) whose folder x is not among ALLOWS. The target's own folder is always allowed.
function(dosdeck_layer_check target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "ALLOWS")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_target_property(sources ${target} SOURCES)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(files)
  foreach(source ${sources} ${headers})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${path})
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layers)
  string(REPLACE ";" "," allowed "${folder};${ARG_ALLOWS}")
  string(REPLACE ";" "," checked "${files}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} -DALLOWED=${allowed} -DFILES=${checked}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the layers of ${target}")
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()
