# The CTest tests that cmake/KyvGTestSuites.cmake writes from a GoogleTest program's listing, and
# the expression by which CTest reports a suite as skipped. Run as
#   cmake -DSCRIPT=<cmake/KyvGTestSuites.cmake> -DWORK=<scratch folder> -P gtest_suites_check.cmake
# The listing is printed by a shell script in the place of the program, with the CR LF line ends
# of a program under Wine.

include(${SCRIPT})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expect_eq what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

# A plain suite, a parameterised one whose values hold brackets, semicolons and quotes, a typed
# one, a suite of 70 cases, a disabled suite, a suite to isolate (with a disabled case), a slow
# one and one that needs a display of its own; the runner's own line comes first.
set(listing "Running main() from gtest_main.cc\r\nPlain.\r\n  One\r\n  Two\r\n")
string(APPEND listing "Values/Param.\r\n  Case/0  # GetParam() = [1; \"a\\\\\"]\r\n  Case/1  # GetParam() = 2\r\n")
string(APPEND listing "Typed/0.  # TypeParam = std::pair<int, char>\r\n  Works\r\n")
string(APPEND listing "Large.\r\n")
foreach(i RANGE 1 70)
  string(APPEND listing "  Case${i}\r\n")
endforeach()
string(APPEND listing "DISABLED_Later.\r\n  Case\r\nFresh.\r\n  A\r\n  DISABLED_B\r\nSlow.\r\n  X\r\n  Y\r\n")
string(APPEND listing "Focus.\r\n  Tab\r\n  ShiftTab\r\n")
file(WRITE ${WORK}/listing.txt "${listing}")
file(WRITE ${WORK}/program.sh "#!/bin/sh\ncat '${WORK}/listing.txt'\n")

kyv_gtest_suites_write(EXECUTABLE ${WORK}/program.sh EXECUTOR /bin/sh WORKING_DIR ${WORK} PREFIX folder
                       CASE_TIMEOUT 90 SHARD_CASES 32 ISOLATE "^Fresh$" SLOW "^Slow$"
                       OWN_DISPLAY "^Focus$" LANE_RUNNER /lane/runner LANE_PREFIX /lane/prefix
                       LANE_SETUP lane_setup CTEST_FILE ${WORK}/tests.cmake DISCOVERY_TIMEOUT 60)

# The written file read back through stand-ins of the two commands it calls; a test's values are
# kept under its name with ':' made '_' (a variable reference cannot hold a ':').
set(names "")
function(add_test name)
  set(names ${names} ${name} PARENT_SCOPE)
  string(REPLACE ":" "_" key "${name}")
  list(GET ARGN -1 filter)
  set(filter_${key} ${filter} PARENT_SCOPE)
  list(GET ARGN 0 command)
  set(command_${key} ${command} PARENT_SCOPE)
endfunction()
function(set_tests_properties name)
  string(REPLACE ":" "_" key "${name}")
  cmake_parse_arguments(P "" "PROPERTIES;WORKING_DIRECTORY;TIMEOUT;COST;DISABLED;SKIP_REGULAR_EXPRESSION;RESOURCE_LOCK;FIXTURES_REQUIRED" "ENVIRONMENT" ${ARGN})
  foreach(p TIMEOUT COST DISABLED ENVIRONMENT SKIP_REGULAR_EXPRESSION RESOURCE_LOCK FIXTURES_REQUIRED)
    set(${p}_${key} "${P_${p}}" PARENT_SCOPE)
  endforeach()
endfunction()
include(${WORK}/tests.cmake)

set(expected folder/Plain folder/Values/Param folder/Typed/0 folder/Large:shard1of3 folder/Large:shard2of3
    folder/Large:shard3of3 folder/DISABLED_Later folder/Fresh.A folder/Fresh.DISABLED_B folder/Slow.X folder/Slow.Y
    folder/Focus)
expect_eq("the tests are ${expected}, not ${names}" "${names}" "${expected}")

expect_eq("a suite runs with its filter" "${filter_folder/Plain}" "--gtest_filter=Plain.*")
expect_eq("a parameterised suite keeps its prefix" "${filter_folder/Values/Param}" "--gtest_filter=Values/Param.*")
expect_eq("a typed suite keeps its index" "${filter_folder/Typed/0}" "--gtest_filter=Typed/0.*")
expect_eq("an isolated case runs alone" "${filter_folder/Fresh.A}" "--gtest_filter=Fresh.A")
expect_eq("a slow case runs alone" "${filter_folder/Slow.Y}" "--gtest_filter=Slow.Y")

# Limits: one case's for each case (a shard's share of 70 cases is 24).
expect_eq("a two-case suite's limit" "${TIMEOUT_folder/Plain}" 180)
expect_eq("a one-case suite's limit" "${TIMEOUT_folder/Typed/0}" 90)
expect_eq("a shard's limit" "${TIMEOUT_folder/Large_shard2of3}" 2160)
expect_eq("an isolated case's limit" "${TIMEOUT_folder/Fresh.A}" 90)
expect_eq("a slow case costs as much as a shard" "${COST_folder/Slow.X}" 32)
expect_eq("a suite costs its cases" "${COST_folder/Plain}" 2)

expect_eq("a disabled suite" "${DISABLED_folder/DISABLED_Later}" TRUE)
expect_eq("a disabled case of an isolated suite" "${DISABLED_folder/Fresh.DISABLED_B}" TRUE)
expect_eq("an enabled suite" "${DISABLED_folder/Plain}" FALSE)

# The shards are GoogleTest's own: all three share the suite's filter and the count, each its index.
foreach(index 0 1 2)
  math(EXPR number "${index} + 1")
  set(shard folder/Large_shard${number}of3)
  expect_eq("${shard} filters the suite" "${filter_${shard}}" "--gtest_filter=Large.*")
  expect_eq("${shard} environment" "${ENVIRONMENT_${shard}}" "GTEST_TOTAL_SHARDS=3;GTEST_SHARD_INDEX=${index}")
endforeach()
expect_eq("an unsharded suite has no shard environment" "${ENVIRONMENT_folder/Plain}" "")

# A suite that needs a display of its own runs through the lane's runner in the lane's prefix,
# one at a time once the lane is prepared; the others run through the executor, with no lock.
expect_eq("a display of its own: the runner" "${command_folder/Focus}" "/lane/runner")
expect_eq("a display of its own: the prefix" "${ENVIRONMENT_folder/Focus}" "KYV_WINEPREFIX=/lane/prefix")
expect_eq("a display of its own: one at a time" "${RESOURCE_LOCK_folder/Focus}" "kyv_own_display")
expect_eq("a display of its own: the lane prepared" "${FIXTURES_REQUIRED_folder/Focus}" "lane_setup")
expect_eq("a shared display: the executor" "${command_folder/Plain}" "/bin/sh")
expect_eq("a shared display: no lock" "${RESOURCE_LOCK_folder/Plain}" "")

# The skip expression is the one the discovery script defines; it matches the end of a run whose
# every case was skipped, and never a run with a failure or a pass, or one that stopped.
expect_eq("the skip expression" "${SKIP_REGULAR_EXPRESSION_folder/Plain}" "${KYV_GTEST_ALL_SKIPPED}")
set(summary "[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n")
set(all_skipped "${summary}[  PASSED  ] 0 tests.\r\n[  SKIPPED ] 2 tests, listed below:\r\n[  SKIPPED ] A.B\r\n[  SKIPPED ] A.C\r\n")
set(one_skipped "${summary}[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n")
string(CONCAT skipped_and_failed "${summary}[  PASSED  ] 0 tests.\r\n[  SKIPPED ] 1 test, listed below:\r\n"
       "[  SKIPPED ] A.B\r\n[  FAILED  ] 1 test, listed below:\r\n[  FAILED  ] A.C\r\n\r\n 1 FAILED TEST\r\n")
set(passed_and_skipped "${summary}[  PASSED  ] 1 test.\r\n[  SKIPPED ] 1 test, listed below:\r\n[  SKIPPED ] A.B\r\n")
set(stopped "[ RUN      ] A.B\r\n[  SKIPPED ] A.B (0 ms)\r\n[ RUN      ] A.C\r\n")
foreach(output all_skipped one_skipped skipped_and_failed passed_and_skipped stopped)
  set(skipped FALSE)
  if("${${output}}" MATCHES "${KYV_GTEST_ALL_SKIPPED}")
    set(skipped TRUE)
  endif()
  set(expected FALSE)
  if(output MATCHES "^(all|one)_skipped$")
    set(expected TRUE)
  endif()
  expect_eq("the output ${output} taken as skipped" ${skipped} ${expected})
endforeach()
