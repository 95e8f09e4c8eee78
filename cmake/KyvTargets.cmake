# Helpers that make one static library per folder, one GoogleTest executable
# per tests/ folder and one benchmark executable per bench/ folder. Sources are
# globbed so that adding a file needs no edit here.

set(KYV_WARNINGS -Wall -Wextra)

function(kyv_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.hpp ${dir}/*.rc)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# Test programs' own sources: their assertion macros make most of the build's compile time, and
# optimising them or giving them debug information buys little. The code under test keeps the
# build type's flags.
function(kyv_test_code_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-O1 -g0>)
endfunction()

function(kyv_common_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KYV_WARNINGS}>)
  target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# kyv_library(<folder> [TARGET name] [ONLY regex] [EXCEPT regex] [LINK libs...])
# A folder may hold two libraries: ONLY keeps the sources whose path matches,
# EXCEPT drops them, and TARGET names the second library (default kyv_<folder>).
function(kyv_library folder)
  cmake_parse_arguments(A "" "TARGET;ONLY;EXCEPT" "LINK" ${ARGN})
  kyv_sources(src ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER src EXCLUDE REGEX "/CMakeLists.txt$")
  if(A_ONLY)
    list(FILTER src INCLUDE REGEX "${A_ONLY}")
  endif()
  if(A_EXCEPT)
    list(FILTER src EXCLUDE REGEX "${A_EXCEPT}")
  endif()
  set(target kyv_${folder})
  if(A_TARGET)
    set(target ${A_TARGET})
  endif()
  set(_compiled ${src})
  list(FILTER _compiled INCLUDE REGEX "\\.(c|cpp|rc)$")
  if(NOT _compiled)
    # A folder whose first sources are still to come is an empty library.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "namespace { [[maybe_unused]] int kyv_empty_unit; }\n")
    list(APPEND src ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
  endif()
  add_library(${target} STATIC ${src})
  kyv_common_options(${target})
  if(A_LINK)
    target_link_libraries(${target} PUBLIC ${A_LINK})
  endif()
endfunction()

# kyv_test_executable(<folder> LINK libs... [EXCLUDE regex] [TIMEOUT seconds, 300 unless given]
#                     [ISOLATE regex] [SLOW regex] [OWN_DISPLAY regex]): every source under
# tests/<folder> except tests/<folder>/tools/, which holds the programs of
# kyv_test_tool, and those matching EXCLUDE (for example helpers built as a
# library of their own). TIMEOUT is the limit of one case, which the program
# itself keeps (tests/cmake/case_limit.cpp); a test's limit is the sum of its
# cases'. Each GoogleTest suite
# is one CTest test <folder>/<Suite>, a large one a few shards
# <folder>/<Suite>:shard<i>of<n> (see cmake/KyvGTestSuites.cmake); the suites
# matching ISOLATE (cases that need a fresh process) or SLOW (cases of ten
# seconds and more) run one process per case, <folder>/<Suite>.<Case>. The suites
# matching OWN_DISPLAY (cases that must keep the activation and the focus) run on
# a display and in a Wine prefix of their own, one at a time (tools/own-display).
function(kyv_test_executable folder)
  cmake_parse_arguments(A "" "EXCLUDE;TIMEOUT;ISOLATE;SLOW;OWN_DISPLAY" "LINK" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  kyv_sources(src ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER src EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/tools/")
  if(A_EXCLUDE)
    list(FILTER src EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT src)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${src} ${KYV_CASE_LIMIT_SOURCE})
  set_source_files_properties(${KYV_CASE_LIMIT_SOURCE} PROPERTIES COMPILE_DEFINITIONS
                              KYV_CASE_LIMIT_SECONDS=${A_TIMEOUT})
  kyv_common_options(${target})
  kyv_test_code_options(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${A_LINK} GTest::gmock GTest::gtest_main)
  # Discovery at test time: a fresh Wine prefix takes seconds to start, which
  # would make discovery at build time fail or crawl. The list is written again
  # whenever the program or the discovery script is newer than it.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(discovery ${KYV_GTEST_SUITES_SCRIPT})
  file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${discovery}]==])
if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${suites_file}]==] OR
     NOT [==[${suites_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${suites_file}]==] IS_NEWER_THAN [==[${discovery}]==] OR
     NOT [==[${suites_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    kyv_gtest_suites_write(
      EXECUTABLE [==[$<TARGET_FILE:${target}>]==]
      EXECUTOR [==[${KYV_WINE_RUN}]==]
      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      PREFIX [==[${folder}]==]
      CASE_TIMEOUT ${A_TIMEOUT}
      SHARD_CASES ${KYV_GTEST_SHARD_CASES}
      ISOLATE [==[${A_ISOLATE}]==]
      SLOW [==[${A_SLOW}]==]
      OWN_DISPLAY [==[${A_OWN_DISPLAY}]==]
      LANE_RUNNER [==[${KYV_OWN_DISPLAY_RUNNER}]==]
      LANE_PREFIX [==[${KYV_OWN_DISPLAY_PREFIX}]==]
      LANE_SETUP ${KYV_OWN_DISPLAY_SETUP}
      CTEST_FILE [==[${suites_file}]==]
      DISCOVERY_TIMEOUT 300)
  endif()
  include([==[${suites_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The discovery of a test program's suites, the number of cases above which a suite is split
# into shards, and the watch of one case's limit that every test program holds.
set(KYV_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KyvGTestSuites.cmake)
set(KYV_CASE_LIMIT_SOURCE ${CMAKE_SOURCE_DIR}/tests/cmake/case_limit.cpp)
set(KYV_GTEST_SHARD_CASES 32)
# The lane of the suites that need a display of their own: the runner, its Wine prefix and the
# CTest fixture that prepares the prefix (tests/CMakeLists.txt).
set(KYV_OWN_DISPLAY_RUNNER ${CMAKE_SOURCE_DIR}/tools/own-display)
set(KYV_OWN_DISPLAY_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-display)
set(KYV_OWN_DISPLAY_SETUP kyv_own_display_prefix)

# kyv_test_tool(<name> LINK libs...): a console program from tests/<folder>/tools/<name>.cpp
# that host-side tests run under Wine next to the peers.
function(kyv_test_tool name)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/tools/${name}.cpp)
  kyv_common_options(${name})
  kyv_test_code_options(${name})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  target_link_options(${name} PRIVATE -municode)
endfunction()

function(kyv_bench_executable folder)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  kyv_sources(src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT src)
    return()
  endif()
  set(target ${folder}_bench)
  add_executable(${target} ${src})
  kyv_common_options(${target})
  target_link_libraries(${target} PRIVATE ${A_LINK} benchmark::benchmark_main benchmark::benchmark shlwapi)
  set_property(GLOBAL APPEND PROPERTY KYV_BENCHMARKS ${target})
endfunction()

# Every Windows program of the build runs under Wine through a wrapper that
# uses this build's own Wine prefix.
set(KYV_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
file(WRITE ${KYV_WINE_RUN}
"#!/usr/bin/env bash\nexport KYV_WINEPREFIX=\"${CMAKE_BINARY_DIR}/wineprefix\"\nexec \"${CMAKE_SOURCE_DIR}/tools/wine-run\" \"$@\"\n")
file(CHMOD ${KYV_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KYV_WINE_RUN})
