# Shared set-up of tools/test, tools/run and tools/bench: system packages,
# the third-party cache, and a configured build directory.
# shellcheck shell=bash
KYV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KYV_BUILD="${KYV_BUILD_DIR:-$KYV_ROOT/build}"
# How long a first tools/run takes from a fresh clone to the player's window (measured; the
# README gives the same figures).
KYV_FIRST_RUN_TIMES="about 15 minutes with 8 cores (6 when the third-party libraries are already built) and about 30 with 2"

kyv_setup() {
  "$KYV_ROOT/tools/setup-system"
  # build-deps prints its prefix last on standard output and its steps on standard error; its
  # own text stays as it is (the script is the key of the third-party cache), the count is added.
  local out total
  total=$(grep -c '^cmake_build "' "$KYV_ROOT/tools/build-deps")
  out=$(mktemp "${TMPDIR:-/tmp}/kyv-deps.XXXXXX")
  if ! "$KYV_ROOT/tools/build-deps" 2>&1 >"$out" | awk -v total="$total" '
      /^building third-party libraries into/ {
        sub(/^building/, "Building " total); print; fflush(); next }
      /^  built / { printf "%s (%d/%d)\n", $0, ++n, total; fflush(); next }
      { print; fflush() }' >&2; then
    rm -f "$out"
    echo "dependency bootstrap failed" >&2
    return 1
  fi
  KYV_PREFIX=$(tail -n 1 "$out")
  rm -f "$out"
  [ -f "$KYV_PREFIX/.complete" ] || { echo "dependency bootstrap failed" >&2; return 1; }
}

# The compiler cache lives outside the repository and ignores the checkout's folder, so a fresh
# clone anywhere on the machine (as CI makes) reuses what an earlier build compiled.
kyv_compiler_launcher() {
  command -v ccache >/dev/null 2>&1 || return 0
  local dir="${KYV_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kyv-ccache}"
  printf 'env;CCACHE_DIR=%s;CCACHE_BASEDIR=%s;CCACHE_NOHASHDIR=1;CCACHE_MAXSIZE=8G;ccache' "$dir" "$KYV_ROOT"
}

kyv_configure() {
  local cached="" launcher
  launcher=$(kyv_compiler_launcher)
  [ -f "$KYV_BUILD/CMakeCache.txt" ] && cached=$(grep -s '^KYV_DEPS_PREFIX:' "$KYV_BUILD/CMakeCache.txt" | cut -d= -f2-)
  if [ ! -f "$KYV_BUILD/build.ninja" ] || [ "$cached" != "$KYV_PREFIX" ]; then
    echo "Configuring the build in $KYV_BUILD" >&2
    mkdir -p "$KYV_BUILD"
    if ! cmake -S "$KYV_ROOT" -B "$KYV_BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KYV_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DKYV_DEPS_PREFIX="$KYV_PREFIX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
      >"$KYV_BUILD/configure.log" 2>&1; then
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

# Builds the targets named with one line saying so and a progress count instead of the compile
# lines; says nothing when they are up to date. kyv_build_quietly LABEL TARGET...
kyv_build_quietly() {
  local label=$1 tty=0
  shift
  [ -t 2 ] && tty=1
  # ninja first checks the globbed source folders (and re-runs CMake when one changed); those
  # steps come on every run and are not building. The first other step names the count.
  # Each step's line is reduced to its count: in place on a terminal, every tenth otherwise.
  # Anything else (a compiler's error, ninja's FAILED line) passes through whole.
  cmake --build "$KYV_BUILD" --target "$@" | awk -v tty="$tty" -v label="$label" '
    /^\[[0-9]+\/[0-9]+\] (Re-checking globbed directories|Re-running CMake)/ { next }
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), c, "/")
      if (!started) { printf "Building %s (%d steps)\n", label, c[2]; started = 1 }
      if (tty) { printf "\r  %d/%d", c[1], c[2] }
      else if (c[1] == c[2] || c[1] % int(c[2] / 10 + 1) == 0) { printf "  %d/%d\n", c[1], c[2] }
      shown = 1; fflush(); next }
    /^ninja: no work to do/ { next }
    /^-- / { next }
    { if (shown && tty) printf "\n"; shown = 0; print; fflush() }
    END { if (shown && tty) printf "\n" }' >&2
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
  xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
    key=$1 run=$2; shift 2
    "$run" reg add "$key" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    rc=0; "$@" || rc=$?
    "$run" reg delete "$key" /v Managed /f >/dev/null 2>&1
    exit $rc' bash "$kyv_wine_key" "$KYV_BUILD/wine-run" "$@" || rc=$?
  KYV_WINEPREFIX="$KYV_BUILD/wineprefix" bash -c '. "$0/tools/wine-env"; "$KYV_WINESERVER" -k >/dev/null 2>&1' "$KYV_ROOT" || true
  return $rc
}

# The build's Wine prefix is made by the first program that runs in it; that takes a while once.
kyv_wine_note() {
  [ -f "$KYV_BUILD/wineprefix/.kyv-ready" ] || echo "Preparing the Wine prefix $KYV_BUILD/wineprefix (once)" >&2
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
    "$KYV_BUILD/wine-run" "$program" "Z:${sample//\//\\}" >/dev/null || { rm -f "$sample"; return 1; }
  fi
  printf '%s\n' "$sample"
}
