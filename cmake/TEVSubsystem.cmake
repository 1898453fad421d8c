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
# The subsystem's exported headers sit in <folder>/include. That folder is PUBLIC: the subsystem and
# the layers above it include them by file name ("TEVGNName.h"), as callers of the installed package do;
# a layer below does not see it, so an upward include of an exported header does not compile either.
# The top-level include/ holds only what every layer shares (export mark, counted pointer, version).
#
# With TEV_LAYER_CHECK on, <target>LayerCheck links the whole archive alone as a shared object with
# --no-undefined against the platform and the declared lower layers only: a call that runs upward,
# or to a layer not declared, fails the build.

option(TEV_LAYER_CHECK "Link each subsystem alone to check its dependencies" ON)

set_property(GLOBAL PROPERTY TEV_SUBSYSTEMS "")
# Every subsystem's exported-header folder, bottom layer first: the module's build interface and the
# package's installed headers.
set_property(GLOBAL PROPERTY TEV_EXPORTED_INCLUDE_DIRS "")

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
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set_property(GLOBAL APPEND PROPERTY TEV_EXPORTED_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_USES} TEVSystem TEVModeler)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tev_set_warnings(${target})
  tev_set_unloadable(${target})
  set_property(GLOBAL APPEND PROPERTY TEV_SUBSYSTEMS ${target})
  set_target_properties(${target} PROPERTIES TEV_FOLDER ${ARG_FOLDER} TEV_USES "${ARG_USES}")

  # The sanitizer runtimes resolve their symbols in the executable, so the check needs a plain build.
  if(TEV_LAYER_CHECK AND NOT TEV_SANITIZE)
    add_library(${target}LayerCheck SHARED ${PROJECT_SOURCE_DIR}/cmake/TEVLayerCheck.cpp)
    target_link_libraries(${target}LayerCheck PRIVATE
      $<LINK_LIBRARY:WHOLE_ARCHIVE,${target}> ${ARG_USES} TEVSystem TEVModeler)
    target_link_options(${target}LayerCheck PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# The include half of the layer check, made once every subsystem is known (call it after the last one).
# For each subsystem, one probe object per header of a layer above it (every exported header, and one
# internal header by its folder path), compiled as if it were one of the subsystem's own sources: each
# must fail to compile. One more probe includes the subsystem's own exported headers and those of the
# layers below it and must compile, so that the failures show the layering, not a broken probe.
# The probes are outside the default build; scripts/check-layers.sh builds them one by one.
function(tev_add_layer_probes)
  if(NOT TEV_LAYER_CHECK OR TEV_SANITIZE)
    return()
  endif()
  get_property(subsystems GLOBAL PROPERTY TEV_SUBSYSTEMS)
  set(probe_dir ${PROJECT_BINARY_DIR}/layer-probes)
  foreach(target IN LISTS subsystems)
    # The layers this one may see: itself and everything it uses, directly or not.
    set(visible ${target})
    set(pending ${target})
    while(pending)
      list(POP_FRONT pending current)
      get_target_property(uses ${current} TEV_USES)
      foreach(used IN LISTS uses)
        if(NOT used IN_LIST visible)
          list(APPEND visible ${used})
          list(APPEND pending ${used})
        endif()
      endforeach()
    endwhile()

    set(allowed_includes "")
    foreach(other IN LISTS subsystems)
      get_target_property(folder ${other} TEV_FOLDER)
      get_target_property(source_dir ${other} SOURCE_DIR)
      file(GLOB exported RELATIVE ${source_dir}/include ${source_dir}/include/*.h)
      if(other IN_LIST visible)
        foreach(header IN LISTS exported)
          string(APPEND allowed_includes "#include \"${header}\"\n")
        endforeach()
        continue()
      endif()
      file(GLOB internal RELATIVE ${source_dir} ${source_dir}/*.h)
      list(SORT internal)
      set(upward ${exported})
      if(internal)
        list(GET internal 0 first_internal)
        list(APPEND upward ${folder}/${first_internal})
      endif()
      foreach(header IN LISTS upward)
        string(MAKE_C_IDENTIFIER ${header} header_id)
        set(probe ${target}IncludeProbe_${header_id})
        file(WRITE ${probe_dir}/${probe}.cpp "#include \"${header}\"\n")
        tev_add_include_probe(${probe} ${target} ${probe_dir}/${probe}.cpp)
        set_property(GLOBAL APPEND PROPERTY TEV_UPWARD_PROBES ${probe})
      endforeach()
    endforeach()
    set(probe ${target}IncludeProbe_own)
    file(WRITE ${probe_dir}/${probe}.cpp "${allowed_includes}")
    tev_add_include_probe(${probe} ${target} ${probe_dir}/${probe}.cpp)
  endforeach()
endfunction()

# One probe: an object library outside the default build, compiled with the include directories and
# flags of the subsystem's own sources.
function(tev_add_include_probe probe target source)
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${source})
  target_include_directories(${probe} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_options(${probe} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  target_compile_features(${probe} PRIVATE cxx_std_20)
endfunction()
