# The library's subsystems: each folder is one static library with position-independent code and hidden
# symbols, linked whole into the module.
#
#   tev_add_subsystem(<target> FOLDER <folder> SOURCES <file>... [USES <lower subsystem>...])
#
# The folder itself is a PRIVATE include directory: its own sources include its headers by file name.
# Callers above include them with the folder in the path ("names/TEVGNNameRoot.h"), through a directory
# that holds nothing but a link to this one folder, so a subsystem sees only the layers it declares
# and a wrong-way include does not compile.
#
# With TEV_LAYER_CHECK on, <target>LayerCheck links the whole archive alone as a shared object with
# --no-undefined against the platform and the declared lower layers only: a call that runs upward,
# or to a layer not declared, fails the build.

option(TEV_LAYER_CHECK "Link each subsystem alone to check its dependencies" ON)

set_property(GLOBAL PROPERTY TEV_SUBSYSTEMS "")

function(tev_add_subsystem target)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;USES" ${ARGN})
  if(NOT ARG_FOLDER OR NOT ARG_SOURCES)
    message(FATAL_ERROR "tev_add_subsystem(${target}) needs FOLDER and SOURCES")
  endif()

  add_library(${target} STATIC ${ARG_SOURCES})
  set(view ${PROJECT_BINARY_DIR}/layers/${ARG_FOLDER})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${ARG_FOLDER} SYMBOLIC)
  target_include_directories(${target}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
    PUBLIC ${view} ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
  target_link_libraries(${target} PUBLIC ${ARG_USES} TEVSystem TEVModeler)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tev_set_warnings(${target})
  tev_set_unloadable(${target})
  set_property(GLOBAL APPEND PROPERTY TEV_SUBSYSTEMS ${target})

  # The sanitizer runtimes resolve their symbols in the executable, so the check needs a plain build.
  if(TEV_LAYER_CHECK AND NOT TEV_SANITIZE)
    add_library(${target}LayerCheck SHARED ${PROJECT_SOURCE_DIR}/cmake/TEVLayerCheck.cpp)
    target_link_libraries(${target}LayerCheck PRIVATE
      $<LINK_LIBRARY:WHOLE_ARCHIVE,${target}> ${ARG_USES} TEVSystem TEVModeler)
    target_link_options(${target}LayerCheck PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
