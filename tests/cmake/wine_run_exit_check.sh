#!/usr/bin/env bash
# tools/wine-run: a program that ends with a non-zero exit code leaves the code read as Windows
# would and Wine's own words for it after its standard error; a program's own standard error
# passes unchanged, without Wine's debug lines; a crash ends with its exception's code every time
# (a crash debugger would end it with 0 now and then) and Wine's line naming the fault; and Wine's
# processes run with the address space's randomisation off, which keeps
# Linux from placing a program's heap over Wine's fixed page of shared user data.
# Usage: wine_run_exit_check.sh SOURCE_DIR PROBE.exe, with KYV_WINEPREFIX naming a prefix of this
# test's own (the display lane's): its server is stopped after.
set -uo pipefail
wine_run=$1/tools/wine-run
probe=$2
[ -n "${KYV_WINEPREFIX:-}" ] || { echo "KYV_WINEPREFIX names no prefix" >&2; exit 2; }
# shellcheck source=tools/wine-env
. "$1/tools/wine-env"
cleanup() {
  "$KYV_WINESERVER" -k >/dev/null 2>&1
  "$KYV_WINESERVER" -w >/dev/null 2>&1
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The probe's exit code and everything it and wine-run wrote on standard error.
run_probe() {
  err=$("$wine_run" "$probe" "$@" 2>&1 >/dev/null)
  code=$?
}

# How the probe ends | the exit code | what standard error must hold (phrases split by "|").
while IFS='|' read -r args expected phrases; do
  # shellcheck disable=SC2086
  run_probe $args
  [ "$code" = "$expected" ] || fail "probe $args: exit code $code, not $expected: $err"
  IFS='|' read -ra wanted <<<"$phrases"
  for phrase in "${wanted[@]}"; do
    grep -qF -- "$phrase" <<<"$err" || fail "probe $args: no \"$phrase\" in: $err"
  done
done <<'CASES'
exit 0xC0000005|5|ended with exit code 5: Windows exit code 0xC0000005 (STATUS_ACCESS_VIOLATION), by ExitProcess
exit 0x100|1|ended with exit code 1: Windows exit code 0x00000100, by ExitProcess
terminate 0xC0000374|116|Windows exit code 0xC0000374 (STATUS_HEAP_CORRUPTION), by TerminateProcess of itself
fault|5|Windows exit code 0xC0000005 (STATUS_ACCESS_VIOLATION), an exception that no handler took|Unhandled page fault on write access to 0000000000000000
fault|5|Windows exit code 0xC0000005 (STATUS_ACCESS_VIOLATION), an exception that no handler took
fault|5|Windows exit code 0xC0000005 (STATUS_ACCESS_VIOLATION), an exception that no handler took
CASES

# The program's own words pass whole (the C runtime ends its lines with CR LF), and nothing else:
# no Wine debug line, no words of ours.
run_probe say "a few words"
[ "$code" = 0 ] && [ "$err" = $'a few words\r' ] || fail "probe say: exit code $code, standard error [$err]"

# A waiting probe's Wine process: its personality has ADDR_NO_RANDOMIZE (0x0040000).
out=$(mktemp "${TMPDIR:-/tmp}/kyv-wine-exit-check.XXXXXX")
"$wine_run" "$probe" wait >"$out" 2>/dev/null &
runner=$!
for _ in $(seq 1200); do
  grep -q waiting "$out" && break
  sleep 0.1  # polls for the probe's start; nothing is timed by it
done
# The Wine process is the wrapper's child: setarch and the Wine loader keep the process id.
pid=$(pgrep -P "$runner" -f -- "$(basename "$probe") wait")
if [ -z "$pid" ]; then
  fail "the waiting probe was not found"
else
  personality=$((0x$(cat "/proc/$pid/personality")))
  [ $((personality & 0x0040000)) -ne 0 ] ||
    fail "the probe runs with the address space randomised (personality $(printf '0x%x' "$personality"))"
  kill "$pid"
fi
wait "$runner"
rm -f "$out"

[ "$failures" -eq 0 ] && echo "wine-run names how each probe ended"
exit $((failures > 0))
