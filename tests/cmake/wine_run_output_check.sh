#!/usr/bin/env bash
# tools/wine-run: the output of a program ends when the program ends, also when that program was
# the first to need the desktop and so started Wine's desktop process, which lives on while any
# other program keeps the desktop. Program B starts the desktop, program A keeps it; B is ended,
# and B's output must close while A still runs.
# Usage: wine_run_output_check.sh SOURCE_DIR PROGRAM.exe, with KYV_WINEPREFIX naming a prefix
# of this test's own (the display lane's): its server is stopped before and after.
set -uo pipefail
root=$1
program=$2
[ -n "${KYV_WINEPREFIX:-}" ] || { echo "KYV_WINEPREFIX names no prefix" >&2; exit 2; }
# shellcheck source=tools/wine-env
. "$root/tools/wine-env"

work=$(mktemp -d "${TMPDIR:-/tmp}/kyv-wine-run-check.XXXXXX")
display_server=""
cleanup() {
  "$KYV_WINESERVER" -k >/dev/null 2>&1
  "$KYV_WINESERVER" -w >/dev/null 2>&1
  [ -n "$display_server" ] && kill "$display_server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Polls for a condition (not timing anything): true once it holds, false after about 120 s.
eventually() {
  for _ in $(seq 1200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The Windows processes of our prefix whose program (the first word of the command line, not the
# scripts that started them) matches $1, oldest first.
ours() {
  local pid
  for pid in $(pgrep -f -- "^[^ ]*$1" | sort -n); do
    # A process may end between the search and the read.
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}
desktop_running() { [ -n "$(ours 'explorer\.exe /desktop')" ]; }
desktop_gone() { ! desktop_running; }
players() { ours "$(basename "$program")" | wc -l; }
two_players() { [ "$(players)" -ge 2 ]; }
two_windows() { [ "$(xdotool search --onlyvisible --name . 2>/dev/null | wc -l)" -ge 2 ]; }
command -v xdotool >/dev/null || fail "xdotool is missing (tools/setup-system installs it)"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
display_server=$!
eventually test -s "$work/display" || fail "the virtual X display did not start"
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"

"$KYV_WINESERVER" -k >/dev/null 2>&1
"$KYV_WINESERVER" -w >/dev/null 2>&1
"$root/tools/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# The desktop closes a moment after its last program has gone.
eventually desktop_gone || fail "a desktop process of an earlier program did not end"

# B, read to its end through a pipe as CTest reads a test's output.
("$root/tools/wine-run" "$program" 2>&1 | cat >"$work/b.out"; date +%s >"$work/b.closed") &
eventually desktop_running || fail "B did not start the desktop"
eventually test "$(players)" -ge 1 || fail "B did not start"
b=$(ours "$(basename "$program")" | head -n 1)
"$root/tools/wine-run" "$program" >/dev/null 2>&1 &
eventually two_players || fail "A did not start"
eventually two_windows || fail "the two programs' windows did not show"

kill "$b"
# B has ended; its output must close while A keeps the desktop (and its process) alive.
eventually test -s "$work/b.closed" || fail "B's output stayed open after B had ended: $(ours 'explorer\.exe /desktop' |
  while read -r pid; do echo "desktop process $pid holds $(readlink "/proc/$pid/fd/2")"; done)"
[ "$(players)" -ge 1 ] || fail "A ended before B's output closed, so the check proves nothing"
desktop_running || fail "the desktop closed before B's output did, so the check proves nothing"
echo "B's output closed after B ended, while A kept the desktop"
