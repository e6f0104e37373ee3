# Helpers shared by every folder of the build.

# Fuzzing with libFuzzer (clang only): every library is compiled with coverage
# instrumentation, so that the fuzzer sees which paths of the code under test an input
# takes (instrumenting only the harnesses gives it next to nothing to go on). Build just
# the fuzz_* targets in such a tree: the other programs are not linked with the fuzzer's
# runtime. See the README for the campaign command.
option(KORVA_LIBFUZZER "Link fuzz targets with libFuzzer and instrument all code (clang only)" OFF)
if(KORVA_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVA_LIBFUZZER needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# korva_layer(NAME DIR [SHARED|STATIC] LIBS ...): a library made of every .cpp in DIR.
# New source files are picked up without editing a CMakeLists (CONFIGURE_DEPENDS).
function(korva_layer name dir)
  cmake_parse_arguments(L "SHARED;STATIC" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(L_STATIC)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} SHARED ${srcs})
    # Calls inside a library bind to its own functions (no lookup through the PLT) and can
    # be inlined; nobody replaces single functions of our libraries at load time.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    endif()
  endif()
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

if(KORVA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# korva_test(NAME SOURCES ... LIBS ... [ONE_PROCESS]): a GoogleTest program registered with
# CTest, each of its tests on its own; with ONE_PROCESS the program is one CTest test, for
# tests that share a costly service the program starts once (a database server).
# Tests run with the source tree in KORVA_SOURCE_DIR so they can find fixtures and
# reference images, and write what they produce below KORVA_TEST_OUT. Windows they open
# are in-memory ones (KORVA_BACKEND=headless) even where a display is available.
function(korva_test name)
  cmake_parse_arguments(T "ONE_PROCESS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test code is compiled for speed of building: the libraries under test keep the build's
  # optimisation, the test bodies (large macro expansions) do not need it.
  target_compile_options(${name} PRIVATE -O0 -g1)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector> <memory> <functional>)
  # The environment goes through `cmake -E env` as the test launcher: a list-valued
  # ENVIRONMENT property does not survive test discovery (its entries split apart).
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
    "KORVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "KORVA_TEST_OUT=${CMAKE_BINARY_DIR}/test-out"
    "FREETYPE_PROPERTIES=" "KORVA_BACKEND=headless")
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    string(REPLACE ";" "\\;" labels "${T_LABELS}") # several labels stay one value
    list(APPEND props LABELS "${labels}")
    # Each end-to-end test starts an X server of its own: several starting at once raced
    # for the same display and a test's application could not open it.
    if("e2e" IN_LIST T_LABELS)
      list(APPEND props RESOURCE_LOCK xserver)
    endif()
  endif()
  if(T_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
  endif()
endfunction()
