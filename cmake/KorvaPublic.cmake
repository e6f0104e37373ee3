# The libraries and public headers as an application sees them.
#
# Headers: <build>/include/korva/<folder>/..., made by StageHeaders.cmake whenever a
# header changes, installed as <prefix>/include/korva/. Every folder of the tree that holds a library's headers is public, picked up by glob, so
# a new folder (and each new header in it) is staged and installed without editing this
# file. The folders listed here hold no public headers: tests, tools, the installer
# extension (a plug-in loaded at run time, whose interface is its four C exports) and the
# registry layer it links statically.
set(korva_not_public tests bench fuzz examples docs tools cmake installer .git .ci)
set(korva_not_public_sub host/sys)

file(GLOB korva_tops RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*)
set(korva_public_headers "")
set(korva_all_headers "") # private ones too: a public header may reach them
foreach(top ${korva_tops})
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${top} OR top IN_LIST korva_not_public OR
     top MATCHES "^build" OR EXISTS ${PROJECT_SOURCE_DIR}/${top}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE hs CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${top}/*.h)
  foreach(h ${hs})
    list(APPEND korva_all_headers ${PROJECT_SOURCE_DIR}/${h})
    string(REGEX MATCH "^[^/]+/[^/]+" sub "${h}")
    if(h MATCHES "_p\\.h$" OR sub IN_LIST korva_not_public_sub)
      continue()
    endif()
    list(APPEND korva_public_headers ${h})
  endforeach()
endforeach()

set(korva_staged ${PROJECT_BINARY_DIR}/include)
set(korva_header_list ${PROJECT_BINARY_DIR}/korva-public-headers.txt)
string(JOIN "\n" korva_header_text ${korva_public_headers})
file(CONFIGURE OUTPUT ${korva_header_list} CONTENT "${korva_header_text}\n")
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/korva-headers.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DDEST=${korva_staged}
          -DLIST=${korva_header_list} -P ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/korva-headers.stamp
  DEPENDS ${korva_all_headers} ${korva_header_list} ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
  COMMENT "Staging the public headers under include/korva")
add_custom_target(korva_headers ALL DEPENDS ${PROJECT_BINARY_DIR}/korva-headers.stamp)
# What a target compiling against the staged headers links: their include path, and a
# dependency on staging them, so its sources are compiled only after the headers are
# staged anew (with Ninja a linked library's own dependencies do not order the compiling
# of its users, and a stale staged header would give them another class layout).
add_library(korva_staged_headers INTERFACE)
target_include_directories(korva_staged_headers INTERFACE ${korva_staged})
add_dependencies(korva_staged_headers korva_headers)

# The libraries an application links, under the names it uses: korva::server (the data
# server and the print framework), korva::days (the day-view grid, once built), korva::qt
# (the Qt backend, where Qt is installed), korva::host and its layers korva::host_core ...
# The same names work from the installed CMake package and from add_subdirectory(korva).
# Each carries its include path (<build>/include here, <prefix>/include installed).
set(korva_public_targets "")
foreach(pair korva_host_core:host_core korva_host_datetime:host_datetime
             korva_host_graphics:host_graphics korva_host_controls:host_controls
             korva_host_printing:host_printing korva_host_stream:host_stream korva_host:host
             KORVAServer_R40:server KORVADays_R40:days korva_qt:qt)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 target)
  list(GET pair 1 name)
  if(NOT TARGET ${target})
    continue()
  endif()
  list(APPEND korva_public_targets ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(korva::${name} ALIAS ${target})
  # The headers are C++20: an application linking the target compiles as C++20 at least.
  target_compile_features(${target} INTERFACE cxx_std_20)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    continue()
  endif()
  target_link_libraries(${target} INTERFACE $<BUILD_INTERFACE:korva_staged_headers>)
  add_dependencies(${target} korva_headers)
  # Until 1.0 every minor version may change the ABI, so the soname carries it.
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    INSTALL_RPATH "$ORIGIN")
endforeach()

# `cmake --build <dir> --target korva_libraries`: everything that is installed, no tests.
add_custom_target(korva_libraries DEPENDS korva_headers ${korva_public_targets})
if(TARGET KORVAInstallExt)
  add_dependencies(korva_libraries KORVAInstallExt korva-setup)
endif()

# `cmake --build <dir> --target korva_api`: the API reference, made by Doxygen from the
# comments of the public headers as installed (build/api/html/index.html). Optional: the
# target exists where doxygen is installed (Debian package doxygen).
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(DOXYGEN_PROJECT_NAME korva)
  set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
  set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/api)
  set(DOXYGEN_STRIP_FROM_PATH ${korva_staged})
  set(DOXYGEN_STRIP_FROM_INC_PATH ${korva_staged})
  set(DOXYGEN_EXCLUDE_PATTERNS */detail/*)
  set(DOXYGEN_EXCLUDE_SYMBOLS detail)
  set(DOXYGEN_EXTRACT_ALL YES)
  set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
  set(DOXYGEN_GENERATE_LATEX NO)
  set(DOXYGEN_WARN_IF_UNDOCUMENTED NO)
  set(DOXYGEN_QUIET YES)
  set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/api/warnings.txt)
  set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/README.md)
  doxygen_add_docs(korva_api ${korva_staged}/korva ${PROJECT_SOURCE_DIR}/README.md
                   ${PROJECT_SOURCE_DIR}/docs
                   COMMENT "Making the API reference in ${PROJECT_BINARY_DIR}/api/html")
  add_dependencies(korva_api korva_headers)
endif()
