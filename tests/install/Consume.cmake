# Uses korva as another project does, from outside the tree. MODE is one of
#   install     cmake --install into WORK/prefix, then build the quick start with
#               find_package(korva) and with pkg-config, and run both
#   deb         cpack the Debian packages, install them into a dpkg root of their own in
#               WORK, and build the quick start against that with find_package(korva)
#   subproject  configure an application that add_subdirectory()s korva, with GoogleTest and
#               Google Benchmark hidden, and check that no korva source gets -Werror, that
#               the application compiles as C++20 and that korva leaves packaging to it
# Variables: MODE, BUILD (korva's build tree), SOURCE (korva's source tree), WORK, CXX,
# VERSION, GENERATOR.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

set(app ${SOURCE}/examples/quickstart/main.cpp)
set(expected "Room A: 1 appointment(s)\n  09:00 Standup\nRoom B: 1 appointment(s)\n  09:00 Standup\nRoom C: 0 appointment(s)\nkorva ${VERSION}\n")

function(check_program exe)
  run(${exe})
  if(NOT run_out STREQUAL expected)
    message(FATAL_ERROR "${exe} printed\n${run_out}\ninstead of\n${expected}")
  endif()
  # Only the korva libraries are linked; what they use (X11, CUPS, cairo, FreeType) they load
  # themselves.
  run(readelf -d ${exe})
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${run_out}")
  foreach(n ${needed})
    if(n MATCHES "libX11|libcups|libcairo|libfreetype|libpng")
      message(FATAL_ERROR "${exe} links what korva uses privately: ${n}")
    endif()
  endforeach()
endfunction()

# The installed headers: all under korva/, no private header, every korva include rewritten.
function(check_headers include_dir)
  file(GLOB_RECURSE headers ${include_dir}/*.h)
  foreach(h ${headers})
    file(RELATIVE_PATH rel ${include_dir} ${h})
    if(NOT rel MATCHES "^korva/" OR rel MATCHES "_p\\.h$")
      message(FATAL_ERROR "installed header outside korva/ or private: ${rel}")
    endif()
    file(STRINGS ${h} bad REGEX "#include \"(host|server|print|days)/")
    if(bad)
      message(FATAL_ERROR "${rel} still includes by a source-tree path: ${bad}")
    endif()
  endforeach()
endfunction()

function(build_with_package prefix dir)
  run(${CMAKE_COMMAND} -S ${SOURCE}/tests/install/consumer -B ${dir} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} -DAPP_SOURCE=${app}
      -DEXPECT_VERSION=${VERSION})
  run(${CMAKE_COMMAND} --build ${dir})
  check_program(${dir}/quickstart)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "install")
  set(prefix ${WORK}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
  check_headers(${prefix}/include)
  run(readelf -d ${prefix}/lib/libKORVAServer_R40.so)
  if(NOT run_out MATCHES "SONAME[^\n]*libKORVAServer_R40\\.so\\.0\\.1\\]" OR
     NOT run_out MATCHES "RUNPATH[^\n]*\\[\\$ORIGIN\\]")
    message(FATAL_ERROR "soname or runpath of the installed server library:\n${run_out}")
  endif()
  build_with_package(${prefix} ${WORK}/cmake)
  # The pkg-config way, as a Makefile would do it.
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(pkg-config --cflags --libs korva-server)
  string(STRIP "${run_out}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(pkg-config --modversion korva-server)
  if(NOT run_out STREQUAL "${VERSION}\n")
    message(FATAL_ERROR "korva-server.pc says version ${run_out}")
  endif()
  run(${CXX} -o ${WORK}/quickstart-pc ${app} ${flags} -Wl,-rpath,${prefix}/lib)
  check_program(${WORK}/quickstart-pc)
elseif(MODE STREQUAL "deb")
  run(cpack --config ${BUILD}/CPackConfig.cmake -B ${WORK}/deb)
  file(GLOB debs ${WORK}/deb/*.deb)
  list(LENGTH debs n)
  if(NOT n EQUAL 2)
    message(FATAL_ERROR "expected a runtime and a development package, got: ${debs}")
  endif()
  # dpkg installs them into a root of their own (the libraries they need are this machine's,
  # outside that root, hence --force-depends); both must unpack without conflicts.
  set(root ${WORK}/root)
  file(MAKE_DIRECTORY ${root}/var/lib/dpkg/info ${root}/var/lib/dpkg/updates)
  file(TOUCH ${root}/var/lib/dpkg/status)
  run(dpkg --root=${root} --force-depends --force-script-chrootless --force-not-root
      --log=${WORK}/dpkg.log -i ${debs})
  run(dpkg --root=${root} -s libkorva-dev)
  if(NOT run_out MATCHES "Status: install ok installed" OR
     NOT run_out MATCHES "Depends: [^\n]*libkorva")
    message(FATAL_ERROR "libkorva-dev not installed or without its runtime:\n${run_out}")
  endif()
  check_headers(${root}/usr/include)
  build_with_package(${root}/usr ${WORK}/cmake)
elseif(MODE STREQUAL "subproject")
  run(${CMAKE_COMMAND} -S ${SOURCE}/tests/install/subproject -B ${WORK}/sub -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DKORVA_SOURCE=${SOURCE} -DAPP_SOURCE=${app}
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
  file(READ ${WORK}/sub/compile_commands.json commands)
  if(commands MATCHES "-Werror")
    message(FATAL_ERROR "a subproject build turns warnings into errors")
  endif()
  if(NOT commands MATCHES "KORVAServerComp.cpp")
    message(FATAL_ERROR "the subproject build does not build the server library")
  endif()
  if(EXISTS ${WORK}/sub/CPackConfig.cmake)
    message(FATAL_ERROR "korva as a subproject configured packaging for the application")
  endif()
  # The application sets no standard: linking korva::server makes it C++20.
  string(REGEX MATCH "\"command\": \"[^\"]*examples/quickstart/main.cpp\"" app_command
         "${commands}")
  if(NOT app_command MATCHES "-std=(c|gnu)\\+\\+20")
    message(FATAL_ERROR "the application is not compiled as C++20: ${app_command}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
