# Installs the module, the platform libraries and the headers a caller needs, with exported targets
# under the TEVGNModel:: namespace, a package config and a version file, so that
# find_package(TEVGNModel) works against an installed prefix and against the build tree.
include(CMakePackageConfigHelpers)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TEVGNModel)

install(TARGETS TEVGNModel TEVSystem TEVModeler EXPORT TEVGNModelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The exported headers, flat: the shared ones and every layer's, and the platform's headers: the exported
# ones include them, and a caller builds bodies and journals with them.
get_property(exported_include_dirs GLOBAL PROPERTY TEV_EXPORTED_INCLUDE_DIRS)
list(TRANSFORM exported_include_dirs APPEND /*.h OUTPUT_VARIABLE exported_globs)
file(GLOB exported_headers ${PROJECT_SOURCE_DIR}/include/*.h ${exported_globs})
file(GLOB platform_headers ${PROJECT_SOURCE_DIR}/platform/system/*.h ${PROJECT_SOURCE_DIR}/platform/modeler/*.h)
# Platform headers that only the platform's own sources and the tests include stay out of the package:
# the failure switches of the tests and their countdown, the modeler's allocator and the small-block
# chunks behind it, and the string hash, which would make every caller find <xxhash.h>. No installed header includes them (scripts/example.sh
# compiles each installed header alone against the prefix).
set(platform_private_headers
  platform/system/TEVSysTestSwitches.h
  platform/system/TEVSysHashing.h
  platform/system/TEVSmallBlocks.h
  platform/modeler/TEVModelerTestSwitches.h
  platform/modeler/TEVFaultCountdown.h
  platform/modeler/TEVCountedAllocator.h)
list(TRANSFORM platform_private_headers PREPEND ${PROJECT_SOURCE_DIR}/)
list(REMOVE_ITEM platform_headers ${platform_private_headers})
install(FILES ${exported_headers} ${platform_headers} ${PROJECT_BINARY_DIR}/include/TEVGNModelVersion.h
  DESTINATION ${TEV_INSTALL_INCLUDEDIR})

install(EXPORT TEVGNModelTargets NAMESPACE TEVGNModel:: DESTINATION ${config_dir})
export(EXPORT TEVGNModelTargets NAMESPACE TEVGNModel:: FILE ${PROJECT_BINARY_DIR}/TEVGNModelTargets.cmake)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TEVGNModelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TEVGNModelConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TEVGNModelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TEVGNModelConfig.cmake ${PROJECT_BINARY_DIR}/TEVGNModelConfigVersion.cmake
  DESTINATION ${config_dir})

# pkg-config, for builds without CMake: `pkg-config --cflags --libs TEVGNModel` (the headers need C++20).
# The prefix is found from the file's own folder, so the package can be installed under any prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TEV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TEV_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(TEV_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}/TEVGNModel")
else()
  file(RELATIVE_PATH pc_to_prefix /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(TEV_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(TEV_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(TEV_PC_INCLUDEDIR "\${prefix}/${TEV_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/TEVGNModel.pc.in ${PROJECT_BINARY_DIR}/TEVGNModel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/TEVGNModel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documents: every page and schema of docs/, whoever adds it.
file(GLOB docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.json)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  ${docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
