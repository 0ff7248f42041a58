# Tests, fuzz harnesses and benchmarks set up and inspect guarded state from one thread, without
# the product's locks: clang's lock analysis is for the product code.
set(ORVANTA_NO_LOCK_ANALYSIS $<$<CXX_COMPILER_ID:Clang>:-Wno-thread-safety>)
# ORVANTA_TEST_ONLY=REGEX builds only the test sources that contain the regex, and no fuzz
# targets: the thread sanitizer's run of the test command wants only the Concurrency suites.
set(ORVANTA_TEST_ONLY "" CACHE STRING
    "Build only the test sources containing this regular expression, and no fuzz targets")

# Test code (test programs, their kits and simulated devices, fuzz harnesses) is compiled with
# light optimisation and line tables only: it is most of what the test command compiles, and at
# -O2 -g with the sanitizers a test file takes two to three times as long to build while running
# about as fast. The product's libraries keep the build type's flags; benchmarks too.
set(ORVANTA_TEST_CODE_FLAGS "-Og;-g1" CACHE STRING "Compiler flags of the test code")
function(orv_test_code target)
  if(NOT ORVANTA_FUZZ)
    target_compile_options(${target} PRIVATE ${ORVANTA_TEST_CODE_FLAGS})
  endif()
endfunction()

# A precompiled header is compiled with its own defines and time stamps; ccache caches the
# compilations that use one only when told that those may be ignored (its "sloppiness").
function(orv_pch_ccache target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# GoogleTest's headers and the standard ones every test file includes take a test file about as
# long to read as the rest of it takes to compile: each test program reads them once.
set(orv_test_pch_headers <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <atomic> <chrono>
    <cstdint> <cstring> <filesystem> <functional> <map> <memory> <mutex> <optional> <set>
    <string> <string_view> <thread> <vector>)
function(orv_test_pch target)
  target_precompile_headers(${target} PRIVATE ${orv_test_pch_headers} ${ARGN})
  orv_pch_ccache(${target})
endfunction()

# orv_test_only(OUT files...): the files that ORVANTA_TEST_ONLY keeps (all without it). A kept
# file's text decides, so the configuration is made again when a test file changes.
function(orv_test_only out)
  if(NOT ORVANTA_TEST_ONLY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(kept)
  foreach(f ${ARGN})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
    file(STRINGS ${f} hits REGEX "${ORVANTA_TEST_ONLY}")
    if(hits)
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# orv_module(NAME FOLDER [DEPS ...])
# Builds the static library orv_NAME from every .cpp of FOLDER (not its subfolders) except the
# *_test.cpp files, and one test executable orv_NAME_tests from those, registered with CTest.
# A folder with no sources yet gives an interface library, so dependants link all the same.
# Sources are globbed with CONFIGURE_DEPENDS so adding a file needs no edit here.
function(orv_module name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB all_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB test_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_test.cpp)
  file(GLOB main_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_main.cpp)
  set(lib_src ${all_src})
  if(test_src)
    list(REMOVE_ITEM lib_src ${test_src})
  endif()
  if(main_src)
    list(REMOVE_ITEM lib_src ${main_src})
  endif()
  if(lib_src)
    add_library(orv_${name} STATIC ${lib_src})
    target_link_libraries(orv_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(orv_${name} INTERFACE)
    target_link_libraries(orv_${name} INTERFACE ${ARG_DEPS})
  endif()
  # A folder may hold programs of its own (simulated devices): NAME_main.cpp builds program NAME.
  foreach(m ${main_src})
    get_filename_component(prog ${m} NAME_WE)
    string(REGEX REPLACE "_main$" "" prog ${prog})
    add_executable(${prog} ${m})
    target_link_libraries(${prog} PRIVATE orv_${name})
  endforeach()
  # A fuzz build is for the fuzz targets; the test programs run in the GCC builds.
  orv_test_only(test_src ${test_src})
  if(test_src AND BUILD_TESTING AND NOT ORVANTA_FUZZ)
    add_executable(orv_${name}_tests ${test_src})
    target_link_libraries(orv_${name}_tests PRIVATE orv_${name} orv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(orv_${name}_tests PRIVATE
      ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_compile_options(orv_${name}_tests PRIVATE ${ORVANTA_NO_LOCK_ANALYSIS})
    orv_test_code(orv_${name}_tests)
    orv_test_pch(orv_${name}_tests)
    gtest_discover_tests(orv_${name}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS gtest)
  endif()
endfunction()

# orv_fuzz(NAME SOURCE DEPS ...): a fuzz target. With ORVANTA_FUZZ (clang) it is a libFuzzer
# program; otherwise it links a small driver that feeds it every file of fuzz/corpus/NAME, and that
# run is an ordinary test, so the harness cannot rot.
function(orv_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_compile_options(fuzz_${name} PRIVATE ${ORVANTA_NO_LOCK_ANALYSIS})
  orv_test_code(fuzz_${name})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  if(ORVANTA_FUZZ)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE orv_fuzzdriver)
    if(BUILD_TESTING)
      add_test(NAME fuzz_corpus.${name}
        COMMAND fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
  endif()
endfunction()

# orv_bench(NAME SOURCE DEPS ...): a Google Benchmark program; never run as a test.
function(orv_bench name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${source})
  target_compile_options(bench_${name} PRIVATE ${ORVANTA_NO_LOCK_ANALYSIS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
