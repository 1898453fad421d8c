# Installs the module, the platform libraries and the headers a caller needs, with exported targets
# under the TEVGNModel:: namespace, a package config and a version file, so that
# find_package(TEVGNModel) works against an installed prefix and against the build tree.
include(CMakePackageConfigHelpers)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TEVGNModel)

install(TARGETS TEVGNModel TEVSystem TEVModeler EXPORT TEVGNModelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The exported headers, flat: the shared ones and every layer's, and every platform header: the exported
# ones include them.
get_property(exported_include_dirs GLOBAL PROPERTY TEV_EXPORTED_INCLUDE_DIRS)
list(TRANSFORM exported_include_dirs APPEND /*.h OUTPUT_VARIABLE exported_globs)
file(GLOB exported_headers ${PROJECT_SOURCE_DIR}/include/*.h ${exported_globs})
file(GLOB platform_headers ${PROJECT_SOURCE_DIR}/platform/system/*.h ${PROJECT_SOURCE_DIR}/platform/modeler/*.h)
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

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
