# Shared set-up of tools/test, tools/run and tools/bench: system packages,
# the third-party cache, and a configured build directory.
# shellcheck shell=bash
KYV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KYV_BUILD="${KYV_BUILD_DIR:-$KYV_ROOT/build}"
# How long a first tools/run takes from a fresh clone to the player's window (measured; the
# README gives the same figures).
KYV_FIRST_RUN_TIMES="about 15 minutes with 8 cores (6 when the third-party libraries are already built) and about 30 with 2"

# Seconds without a word after which a long step says again where it stands.
KYV_PROGRESS_SECONDS="${KYV_PROGRESS_SECONDS:-5}"

kyv_setup() {
  "$KYV_ROOT/tools/setup-system"
  # build-deps prints its prefix last on standard output and its steps on standard error; its
  # own text stays as it is (the script is the key of the third-party cache), the count is added.
  local out
  out=$(mktemp "${TMPDIR:-/tmp}/kyv-deps.XXXXXX")
  if ! "$KYV_ROOT/tools/build-deps" 2>&1 >"$out" | kyv_follow_deps; then
    rm -f "$out"
    echo "dependency bootstrap failed" >&2
    return 1
  fi
  KYV_PREFIX=$(tail -n 1 "$out")
  rm -f "$out"
  [ -f "$KYV_PREFIX/.complete" ] || { echo "dependency bootstrap failed" >&2; return 1; }
}

# Says where the third-party build stands, from tools/build-deps' steps on standard input: its
# own lines with the count of libraries added and, at least every KYV_PROGRESS_SECONDS while
# it works, the library it is at and that library's step, read from the build's log.
kyv_follow_deps() {
  local names=() line="" partial="" log="" built=0 start=$SECONDS rc
  # The libraries in the order the script builds them: cmake_build SRC NAME ...
  mapfile -t names < <(awk '/^cmake_build "/ { print $3 }' "$KYV_ROOT/tools/build-deps")
  while :; do
    if IFS= read -r -t "$KYV_PROGRESS_SECONDS" line; then
      line=$partial$line
      partial=""
      case $line in
        "building third-party libraries into "*)
          log=${line##*(log: }
          log=${log%)}
          printf 'Building %d%s\n' "${#names[@]}" "${line#building}" >&2 ;;
        "  built "*)
          built=$((built + 1))
          printf '%s (%d/%d, %d s)\n' "$line" "$built" "${#names[@]}" $((SECONDS - start)) >&2 ;;
        *) printf '%s\n' "$line" >&2 ;;
      esac
    else
      rc=$?
      [ "$rc" -gt 128 ] || break  # the end of the output; a time-out returns more than 128
      partial=$partial$line
      if [ -z "$log" ] || [ ! -f "$log" ]; then continue; fi
      # The log's last telling line: ninja's count, CMake's configure or install lines, or the
      # source packages being fetched and unpacked.
      tail -n 200 "$log" | awk -v name="${names[$built]:-}" -v seconds=$((SECONDS - start)) '
        /^\[[0-9]+\/[0-9]+\]/ { step = "building, step " substr($1, 2, length($1) - 2); next }
        /^-- (Install|Up-to-date)/ { step = "installing"; next }
        /^-- / { step = "configuring"; next }
        /^(Get:|Fetched|dpkg-source|Reading package|Need to get|Skipping)/ { step = "" }
        END {
          if (step == "" || name == "") print "  fetching and unpacking the source packages (" seconds " s)"
          else print "  " name ": " step " (" seconds " s)"
        }' >&2
    fi
  done
  [ -z "$partial" ] || printf '%s\n' "$partial" >&2
}

# The compiler cache lives outside the repository and ignores the checkout's folder, so a fresh
# clone anywhere on the machine (as CI makes) reuses what an earlier build compiled.
kyv_compiler_launcher() {
  command -v ccache >/dev/null 2>&1 || return 0
  local dir="${KYV_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kyv-ccache}"
  printf 'env;CCACHE_DIR=%s;CCACHE_BASEDIR=%s;CCACHE_NOHASHDIR=1;CCACHE_MAXSIZE=8G;ccache' "$dir" "$KYV_ROOT"
}

# The interpreter behind python3, named to CMake: its search for Python runs the interpreter
# several times, and through a version manager's shim each run costs seconds on a busy machine.
kyv_python() {
  python3 -c 'import sys; print(sys.executable)' 2>/dev/null || command -v python3
}

kyv_configure() {
  local - cached="" launcher
  set -o pipefail  # CMake's failure, not the reader's, decides
  launcher=$(kyv_compiler_launcher)
  [ -f "$KYV_BUILD/CMakeCache.txt" ] && cached=$(grep -s '^KYV_DEPS_PREFIX:' "$KYV_BUILD/CMakeCache.txt" | cut -d= -f2-)
  if [ ! -f "$KYV_BUILD/build.ninja" ] || [ "$cached" != "$KYV_PREFIX" ]; then
    echo "Configuring the build in $KYV_BUILD (log: $KYV_BUILD/configure.log)" >&2
    mkdir -p "$KYV_BUILD"
    # CMake names each step as it starts it (the compiler, the libraries, each source folder):
    # all of it goes to the log, the step's name to the terminal.
    if ! cmake -S "$KYV_ROOT" -B "$KYV_BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KYV_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DKYV_DEPS_PREFIX="$KYV_PREFIX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
      -DPython3_EXECUTABLE="$(kyv_python)" 2>&1 | tee "$KYV_BUILD/configure.log" | kyv_follow configure; then
      cat "$KYV_BUILD/configure.log" >&2
      return 1
    fi
  fi
}

kyv_build() {  # kyv_build [targets...]
  if [ "$#" -gt 0 ]; then
    cmake --build "$KYV_BUILD" --target "$@"
  else
    cmake --build "$KYV_BUILD"
  fi
}

# Reads the output of a long step on standard input and says on standard error where it stands,
# at least every KYV_PROGRESS_SECONDS: in place on a terminal, as lines otherwise.
#   kyv_follow configure    CMake's output: its "-- " lines name the step (all of it is in the log)
#   kyv_follow build LABEL  ninja's output with NINJA_STATUS "[%f/%t %r] ": the steps done, of how
#                           many, how many run; anything else (a compiler's error, ninja's FAILED
#                           line) passes whole
kyv_follow() {
  local kind=$1 label=${2:-} tty=0 line="" partial="" doing done=0 total=0 running=0 started=""
  local start=$SECONDS said=$SECONDS last_step=$SECONDS shown="" text rc wait
  [ -t 2 ] && tty=1
  # What runs before the first line comes.
  if [ "$kind" = configure ]; then doing="identifying the compilers"; else doing="checking what to build"; fi
  _kyv_say() {  # TEXT [force]: in place on a terminal; else a line when forced or a while has passed
    if [ "$tty" -eq 1 ]; then
      printf '\r\033[K%s' "$1" >&2
      shown=1
    elif [ -n "${2:-}" ] || [ $((SECONDS - said)) -ge "$KYV_PROGRESS_SECONDS" ]; then
      printf '%s\n' "$1" >&2
    else
      return 0
    fi
    said=$SECONDS
  }
  _kyv_line() {  # TEXT: on a line of its own
    if [ -n "$shown" ]; then printf '\n' >&2; shown=""; fi
    printf '%s\n' "$1" >&2
    said=$SECONDS
  }
  while :; do
    # Lines not shown leave the clock running: the next word is due KYV_PROGRESS_SECONDS after
    # the last one.
    wait=$((KYV_PROGRESS_SECONDS - (SECONDS - said)))
    [ "$wait" -ge 1 ] || wait=1
    if IFS= read -r -t "$wait" line; then
      line=$partial$line
      partial=""
      if [ "$kind" = configure ]; then
        case $line in
          "-- Configuring done"* | "-- Generating done"* | "-- Build files have"*) doing="writing the build files" ;;
          "-- "*) doing=${line#-- } ;;
          *) continue ;;
        esac
        _kyv_say "  $doing ($((SECONDS - start)) s)"
      elif [[ $line =~ ^\[([0-9]+)/([0-9]+)( ([0-9]+))?\]\ (.*)$ ]]; then
        text=${BASH_REMATCH[5]}
        case $text in
          "Re-checking globbed directories"*) continue ;;
          "Re-running CMake"*) doing="re-running CMake"; _kyv_line "  $doing (a source folder changed)"; continue ;;
        esac
        done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]} running=${BASH_REMATCH[4]:-0} last_step=$SECONDS
        if [ "$started" != "$total" ]; then
          started=$total
          _kyv_line "Building $label ($total steps)"
        fi
        if [ "$done" -eq "$total" ]; then
          _kyv_say "  $done/$total ($((SECONDS - start)) s)" force
        else
          _kyv_say "  $done/$total ($((SECONDS - start)) s, $running running)"
        fi
      else
        case $line in
          "ninja: no work to do"*) ;;
          "-- "*) doing="re-running CMake: ${line#-- }" ;;
          *) _kyv_line "$line" ;;
        esac
      fi
    else
      rc=$?
      [ "$rc" -gt 128 ] || break  # the end of the output; a time-out returns more than 128
      partial=$partial$line
      if [ "$kind" = configure ] || [ -z "$started" ]; then
        _kyv_say "  $doing ($((SECONDS - start)) s)" force
      else
        _kyv_say "  $done/$total ($((SECONDS - start)) s, $running running; the last step ended $((SECONDS - last_step)) s ago)" force
      fi
    fi
  done
  if [ -n "$partial" ]; then _kyv_line "$partial"; fi
  if [ -n "$shown" ]; then printf '\n' >&2; fi
  return 0
}

# Builds the targets named with one line saying so and its progress (kyv_follow) instead of the
# compile lines; says nothing when they are up to date. kyv_build_quietly LABEL TARGET...
kyv_build_quietly() {
  local - label=$1
  set -o pipefail  # ninja's failure, not the reader's, decides
  shift
  # ninja says a step when it ends; %r counts the steps running meanwhile.
  NINJA_STATUS="[%f/%t %r] " cmake --build "$KYV_BUILD" --target "$@" 2>&1 | kyv_follow build "$label"
}

# Wine's windows are "managed" by default: it hands them to the window manager and, when one is
# hidden or destroyed, waits up to 2 s for the manager to confirm. The virtual display has no
# window manager, so every closed window would cost those 2 s; there Wine is told to manage its
# windows itself. On a person's desktop the windows are handed to its manager as usual.
kyv_wine_key='HKCU\Software\Wine\X11 Driver'
kyv_wine_managed() {
  grep -q '^"Managed"="N"' "$KYV_BUILD/wineprefix/user.reg" 2>/dev/null || return 0
  "$KYV_BUILD/wine-run" reg delete "$kyv_wine_key" /v Managed /f >/dev/null 2>&1 || true
}

# Runs a command inside a fresh virtual X display of 1920x1200 (a 1920x1088 frame is drawn whole);
# the build's Wine server is stopped before the display goes away so no Wine process outlives it.
kyv_with_display() {
  local rc=0
  # A Wine server of the prefix started without this display (ctest -N or --show-only lists the
  # cases of a program built anew through Wine) lives on with a desktop of its own, 1024x768, which
  # every program started here would join: it goes first.
  kyv_stop_wine_server
  xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
    key=$1 run=$2; shift 2
    "$run" reg add "$key" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    rc=0; "$@" || rc=$?
    "$run" reg delete "$key" /v Managed /f >/dev/null 2>&1
    exit $rc' bash "$kyv_wine_key" "$KYV_BUILD/wine-run" "$@" || rc=$?
  kyv_stop_wine_server
  return $rc
}

kyv_stop_wine_server() {
  KYV_WINEPREFIX="$KYV_BUILD/wineprefix" bash -c '. "$0/tools/wine-env"; "$KYV_WINESERVER" -k >/dev/null 2>&1' "$KYV_ROOT" || true
}

# Runs every test of the build (or those the ctest arguments pick) once, on a virtual display, as
# many side by side as the processors this process may use: tools/test and tools/load-run.
# A test that fails only on a busy machine is a fault to find in the product or the test, not
# something a second attempt should hide. Run from the build folder.
kyv_ctest() {
  kyv_with_display ctest --output-on-failure -j "$(nproc)" "$@"
}

# The build's Wine prefix is made by the first program that runs in it; that takes a while once.
kyv_wine_note() {
  [ -f "$KYV_BUILD/wineprefix/.kyv-ready" ] || echo "Preparing the Wine prefix $KYV_BUILD/wineprefix (once)" >&2
}

# Runs a command that says nothing for a while (a Wine prefix made on the way), saying every
# KYV_PROGRESS_SECONDS that it still runs. kyv_waiting TEXT COMMAND...; the command's exit code.
kyv_waiting() {
  local text=$1 pid rc=0 start=$SECONDS said=$SECONDS
  shift
  "$@" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    if [ $((SECONDS - said)) -ge "$KYV_PROGRESS_SECONDS" ] && kill -0 "$pid" 2>/dev/null; then
      echo "  $text ($((SECONDS - start)) s)" >&2
      said=$SECONDS
    fi
  done
  wait "$pid" || rc=$?
  return $rc
}

# Writes the short Matroska sample of the moving test pattern into the build folder with the
# sample generator (devkit/samplegen), once: again only when the generator is newer than it.
# Prints the sample's path.
kyv_sample() {
  local folder="$KYV_BUILD/samples"
  local sample="$folder/sample.mkv"
  local program="$KYV_BUILD/devkit/samplegen/kyv_samplegen.exe"
  kyv_build_quietly "the sample generator" kyv_samplegen
  if [ ! -f "$sample" ] || [ "$program" -nt "$sample" ]; then
    kyv_wine_note
    echo "Writing the sample video $sample" >&2
    mkdir -p "$folder"
    # The file names itself in its title, so it is written in place; a failed run leaves none.
    local doing="writing the sample"
    [ -f "$KYV_BUILD/wineprefix/.kyv-ready" ] || doing="preparing the Wine prefix, then writing the sample"
    kyv_waiting "$doing" "$KYV_BUILD/wine-run" "$program" "Z:${sample//\//\\}" >/dev/null ||
      { rm -f "$sample"; return 1; }
  fi
  printf '%s\n' "$sample"
}
