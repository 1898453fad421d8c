# Helpers shared by every target of the project: warning flags and shared-library versions.
function(tev_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TEV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The version and ABI version of a shared library of the project.
# Installed, the project's shared libraries find each other in their own folder.
function(tev_set_library_version target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
endfunction()

# Code that goes into the module. g++ gives some symbols (static locals of inline functions, static
# members of class templates) a unique binding that keeps a shared library loaded after dlclose; the
# module must really unload, taking its registrations with it.
function(tev_set_unloadable target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()
