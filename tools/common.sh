# Shared set-up of tools/test, tools/run and tools/bench: system packages,
# the third-party cache, and a configured build directory.
# shellcheck shell=bash
KYV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KYV_BUILD="${KYV_BUILD_DIR:-$KYV_ROOT/build}"

kyv_setup() {
  "$KYV_ROOT/tools/setup-system"
  local out
  out=$("$KYV_ROOT/tools/build-deps")
  KYV_PREFIX=$(printf '%s\n' "$out" | tail -n 1)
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
    cmake -S "$KYV_ROOT" -B "$KYV_BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KYV_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DKYV_DEPS_PREFIX="$KYV_PREFIX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
  fi
}

kyv_build() {  # kyv_build [targets...]
  if [ "$#" -gt 0 ]; then
    cmake --build "$KYV_BUILD" --target "$@"
  else
    cmake --build "$KYV_BUILD"
  fi
}

# Runs a command inside a fresh virtual X display of 1920x1200 (a 1920x1088 frame is drawn whole);
# the build's Wine server is stopped before the display goes away so no Wine process outlives it.
kyv_with_display() {
  local rc=0
  xvfb-run -a -s "-screen 0 1920x1200x24" "$@" || rc=$?
  KYV_WINEPREFIX="$KYV_BUILD/wineprefix" bash -c '. "$0/tools/wine-env"; "$KYV_WINESERVER" -k >/dev/null 2>&1' "$KYV_ROOT" || true
  return $rc
}

# Writes the short Matroska sample of the moving test pattern into the build folder with the
# sample generator (devkit/samplegen), once: again only when the generator is newer than it.
# Prints the sample's path.
kyv_sample() {
  local folder="$KYV_BUILD/samples"
  local sample="$folder/sample.mkv"
  local program="$KYV_BUILD/devkit/samplegen/kyv_samplegen.exe"
  cmake --build "$KYV_BUILD" --target kyv_samplegen >&2
  if [ ! -f "$sample" ] || [ "$program" -nt "$sample" ]; then
    mkdir -p "$folder"
    # The file names itself in its title, so it is written in place; a failed run leaves none.
    "$KYV_BUILD/wine-run" "$program" "Z:${sample//\//\\}" >/dev/null || { rm -f "$sample"; return 1; }
  fi
  printf '%s\n' "$sample"
}
