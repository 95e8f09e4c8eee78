# Test-time discovery of a GoogleTest program's suites: one CTest test per suite, run in one
# process with --gtest_filter=<Suite>.*, instead of one Wine process start per case. Included by
# the file that kyv_test_executable registers in TEST_INCLUDE_FILES, before CTest reads its tests,
# and only when the program is newer than the list written last time.
#
# The program is asked for its cases (--gtest_list_tests), so a case or suite added to a source
# runs without anyone editing a list. A failing case is named in the suite's output, which
# GoogleTest ends with the list of the failed cases.
# Suites matching ISOLATE (a regular expression, empty for none) keep one process per case: their
# cases depend on a fresh process. Suites matching SLOW run one process per case too, and each
# case counts as much as a whole shard, so that CTest starts them early and side by side: cases
# that take ten seconds and more each would make one grouped process the run's long pole.
# Suites matching OWN_DISPLAY depend on keeping the activation and the keyboard focus, which any
# other program on a shared display can take: they run through LANE_RUNNER (tools/own-display) on
# an X display of their own, in the Wine prefix LANE_PREFIX, which they take in turn (a resource
# lock) once the test LANE_SETUP has prepared it.

# The expression CTest matches to report a suite as skipped: the output ends with GoogleTest's
# summary of a run in which no case passed, none failed and every one was skipped. CTest lets a
# skip expression win over the exit code, so it must never match the output of a failed run.
set(KYV_GTEST_ALL_SKIPPED
    "\\[  PASSED  \\] 0 tests\\.[\r\n]+\\[  SKIPPED \\] [0-9]+ tests?, listed below:([\r\n]+\\[  SKIPPED \\] [^\r\n]*)*[\r\n]*$")

# Appends one test to the script being written: its name, the filter, the number of cases it
# runs (for its time limit), whether it is disabled, its environment and its cost (CTest starts
# the costliest first while it has no times of an earlier run).
macro(_kyv_gtest_add name filter cases disabled environment cost)
  # A test may take the time limit of one case for each of its cases: on a busy machine a grouped
  # suite's cases may each take a good part of their own limit. A case that hangs ends the program
  # within its own limit (tests/cmake/case_limit.cpp, in every test program), named there.
  math(EXPR _timeout "${A_CASE_TIMEOUT} * ${cases}")
  set(_executor "${A_EXECUTOR}")
  set(_environment "${environment}")
  if(_lane)
    set(_executor "${A_LANE_RUNNER}")
    list(APPEND _environment "KYV_WINEPREFIX=${A_LANE_PREFIX}")
  endif()
  string(APPEND script
         "add_test([=[${name}]=] \"${_executor}\" \"${A_EXECUTABLE}\" \"--gtest_filter=${filter}\")\n"
         "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY \"${A_WORKING_DIR}\" "
         "TIMEOUT ${_timeout} COST ${cost} DISABLED ${disabled} "
         "SKIP_REGULAR_EXPRESSION \"\${KYV_GTEST_ALL_SKIPPED}\"")
  if(NOT "${_environment}" STREQUAL "")
    string(APPEND script " ENVIRONMENT \"${_environment}\"")
  endif()
  if(_lane)
    string(APPEND script " RESOURCE_LOCK kyv_own_display FIXTURES_REQUIRED ${A_LANE_SETUP}")
  endif()
  string(APPEND script ")\n")
endmacro()

function(kyv_gtest_suites_write)
  cmake_parse_arguments(A "" "EXECUTABLE;EXECUTOR;WORKING_DIR;PREFIX;CASE_TIMEOUT;SHARD_CASES;ISOLATE;SLOW;OWN_DISPLAY;LANE_RUNNER;LANE_PREFIX;LANE_SETUP;CTEST_FILE;DISCOVERY_TIMEOUT" "" ${ARGN})
  execute_process(COMMAND ${A_EXECUTOR} "${A_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${A_WORKING_DIR}"
                  TIMEOUT ${A_DISCOVERY_TIMEOUT}
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${A_EXECUTABLE} failed (${result}):\n${output}${errors}")
  endif()

  # Lines of "Suite." (a typed suite adds "  # TypeParam = ...") followed by its cases, each
  # indented by two spaces (a parameterised case adds "  # GetParam() = ..."). The comments
  # go first: they may hold any character. Names hold only letters, digits, '_' and '/', so
  # dropping every other character leaves them whole and nothing that would split a list.
  string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
  string(REGEX REPLACE "[^A-Za-z0-9_/. \n]" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")

  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  +([A-Za-z0-9_/]+)$")
      if(suite STREQUAL "")
        continue()
      endif()
      list(APPEND "cases_${suite}" "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
    else()
      # A line of the test runner itself ("Running main() from ...").
      set(suite "")
    endif()
  endforeach()
  if(NOT suites)
    message(FATAL_ERROR "${A_EXECUTABLE} listed no cases:\n${output}")
  endif()

  set(script "")
  foreach(suite IN LISTS suites)
    set(cases ${cases_${suite}})
    list(LENGTH cases count)
    if(count EQUAL 0)
      continue()
    endif()
    set(disabled FALSE)
    if(suite MATCHES "(^|/)DISABLED_")
      set(disabled TRUE)
    endif()
    set(_lane FALSE)
    if(NOT "${A_OWN_DISPLAY}" STREQUAL "" AND suite MATCHES "${A_OWN_DISPLAY}")
      set(_lane TRUE)
    endif()
    set(per_case "")
    if(NOT "${A_ISOLATE}" STREQUAL "" AND suite MATCHES "${A_ISOLATE}")
      set(per_case 1)
    endif()
    if(NOT "${A_SLOW}" STREQUAL "" AND suite MATCHES "${A_SLOW}")
      set(per_case ${A_SHARD_CASES})
    endif()
    if(per_case)
      foreach(case IN LISTS cases)
        set(case_disabled ${disabled})
        if(case MATCHES "^DISABLED_")
          set(case_disabled TRUE)
        endif()
        _kyv_gtest_add("${A_PREFIX}/${suite}.${case}" "${suite}.${case}" 1 ${case_disabled} "" ${per_case})
      endforeach()
    elseif(count GREATER A_SHARD_CASES)
      # A large suite runs as a few shards side by side, GoogleTest's own split of the cases
      # (every n-th case from the i-th), so no one process becomes the run's long pole.
      math(EXPR shards "(${count} + ${A_SHARD_CASES} - 1) / ${A_SHARD_CASES}")
      math(EXPR per_shard "(${count} + ${shards} - 1) / ${shards}")
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        _kyv_gtest_add("${A_PREFIX}/${suite}:shard${number}of${shards}" "${suite}.*" ${per_shard} ${disabled}
                       "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}" ${per_shard})
      endforeach()
    else()
      _kyv_gtest_add("${A_PREFIX}/${suite}" "${suite}.*" ${count} ${disabled} "" ${count})
    endif()
  endforeach()
  file(WRITE "${A_CTEST_FILE}" "${script}")
endfunction()
