# `cmake --install`: the libraries (component "runtime"), the headers, the CMake package
# and the pkg-config files (component "dev"); `cpack` makes one Debian package of each.
#
#   <prefix>/lib/libKORVAServer_R40.so.0.1 ...     runtime, found through $ORIGIN
#   <prefix>/include/korva/{host,server,print,...}  an application includes <korva/...>
#   <prefix>/lib/cmake/korva/                      find_package(korva): korva::server ...
#   <prefix>/lib/pkgconfig/korva-server.pc ...     one file per library
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# A prefix of /usr would make the library folder Debian's multiarch one; korva keeps lib/
# wherever it goes, so that the package, the runpaths and the .pc files agree.
set(CMAKE_INSTALL_LIBDIR lib)
set(korva_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/korva)

install(TARGETS ${korva_public_targets} EXPORT korvaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${korva_staged}/korva DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT korvaTargets NAMESPACE korva:: DESTINATION ${korva_cmake_dir} COMPONENT dev)

# The installer extension is a plug-in loaded by file name, next to the setup program's
# lib/ folder.
if(TARGET KORVAInstallExt)
  install(TARGETS KORVAInstallExt LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
  install(TARGETS korva-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  set_target_properties(korva-setup PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

set(KORVA_WITH_QT OFF)
if(TARGET korva_qt)
  set(KORVA_WITH_QT ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/korvaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/korvaConfig.cmake INSTALL_DESTINATION ${korva_cmake_dir})
# Before 1.0 only the same minor version is compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/korvaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/korvaConfig.cmake ${PROJECT_BINARY_DIR}/korvaConfigVersion.cmake
        DESTINATION ${korva_cmake_dir} COMPONENT dev)

# pkg-config: korva-<name>.pc for each library, requiring the ones it links publicly. The
# prefix is found from the file's own place, so an installed tree can be moved.
file(RELATIVE_PATH korva_pc_up /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
foreach(target ${korva_public_targets})
  get_target_property(name ${target} EXPORT_NAME)
  string(REPLACE "_" "-" pcname "korva-${name}")
  set(requires "")
  get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dep ${deps})
    if(dep IN_LIST korva_public_targets)
      get_target_property(depname ${dep} EXPORT_NAME)
      string(REPLACE "_" "-" depname "korva-${depname}")
      list(APPEND requires ${depname})
    elseif(dep MATCHES "^Qt6::(.*)$")
      list(APPEND requires Qt6${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(JOIN ", " requires ${requires})
  get_target_property(type ${target} TYPE)
  set(libs "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set(libs "-L\${libdir} -l${target}")
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/${pcname}.pc CONTENT
"prefix=\${pcfiledir}/${korva_pc_up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${pcname}
Description: korva scheduling components: ${name}
Version: ${PROJECT_VERSION}
Requires: ${requires}
Cflags: -I\${includedir} -std=c++20
Libs: ${libs}
")
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pcname}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()

# Debian packages: libkorva<major.minor> (the libraries, the setup program) and libkorva-dev
# (headers, CMake package, pkg-config files, the libraries' link names). A project that
# builds korva as its subproject makes its own packages: korva leaves CPack to it.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(korva_abi ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "korva developers <korva@korva.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Scheduling components for C++ desktop applications")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkorva${korva_abi})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkorva-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "korva scheduling components (shared libraries)")
set(CPACK_COMPONENT_DEV_DESCRIPTION "korva scheduling components (development files)")
# The runtime package depends on the libraries it loads, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
if(KORVA_WITH_QT)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev")
endif()
include(CPack)
