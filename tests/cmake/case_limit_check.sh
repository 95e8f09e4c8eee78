#!/usr/bin/env bash
# The limit of one case that every test program keeps (case_limit.cpp), through a probe built with
# a limit of 5 s: cases that together run past it and each stay within it all pass, and a case
# that runs past it ends the program with its name and exit code 3, the cases after it unrun.
# Usage: case_limit_check.sh WINE_RUN PROBE.exe
set -uo pipefail
wine_run=$1
probe=$2
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

out=$("$wine_run" "$probe" --gtest_filter='WithinTheirLimit.*' 2>&1)
code=$?
[ "$code" -eq 0 ] || fail "three cases of 2 s under a limit of 5 s each ended with $code"
grep -q '\[  PASSED  \] 3 tests' <<<"$out" || fail "three cases of 2 s did not all pass"
if grep -q 'LIMIT' <<<"$out"; then fail "a case within its limit was ended"; fi

out=$("$wine_run" "$probe" --gtest_filter='PastItsLimit.*' 2>&1)
code=$?
[ "$code" -eq 3 ] || fail "a case past its limit ended the program with $code, not 3"
grep -q '^\[  LIMIT   \] PastItsLimit.Hangs ran past its limit of 5 s' <<<"$out" ||
  fail "the case past its limit is not named"
if grep -q 'NeverStarts' <<<"$out"; then fail "a case after the one past its limit ran"; fi

[ "$failures" -eq 0 ] || { echo "$out" >&2; exit 1; }
echo "case limits kept"
