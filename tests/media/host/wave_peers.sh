#!/usr/bin/env bash
# Host-side test: ffmpeg makes WAVE files of several layouts, ffprobe and ffmpeg's raw output say
# what they hold, and the media tests (HostWave.*, run under Wine) must read the same from them.
# Usage: wave_peers.sh MEDIA_TESTS_EXE WINE_RUN WORK_FOLDER
set -euo pipefail
exe=$1
wine_run=$2
work=$3

for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup-system installs it)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
cases="$work/cases.txt"
: >"$cases"

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# name, lavfi source, extra output options, codec, raw muxer
make_case() {
  local name=$1 source=$2 options=$3 codec=$4 muxer=$5
  local wave="$work/$name.wav" raw="$work/$name.raw"
  # shellcheck disable=SC2086
  ffmpeg -v error -nostdin -f lavfi -i "$source" $options -c:a "$codec" -y "$wave"
  ffmpeg -v error -nostdin -i "$wave" -c:a copy -f "$muxer" -y "$raw"
  local rate channels bits tag
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of default=nw=1:nk=1 "$wave")
  channels=$(ffprobe -v error -select_streams a:0 -show_entries stream=channels -of default=nw=1:nk=1 "$wave")
  bits=$(ffprobe -v error -select_streams a:0 -show_entries stream=bits_per_sample -of default=nw=1:nk=1 "$wave")
  tag=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_tag -of default=nw=1:nk=1 "$wave")
  printf '%s|%s|%s|%s|%s|%s|%s\n' "$name" "$(winpath "$wave")" "$(winpath "$raw")" "$rate" "$channels" "$bits" \
    "$tag" >>"$cases"
}

# The worked example's layout (with ffmpeg's LIST chunk between "fmt " and "data").
make_case s16_stereo_44100 "sine=frequency=440:sample_rate=44100:duration=2.5" "-ac 2" pcm_s16le s16le
# An odd data size, so a pad byte follows; no LIST chunk.
make_case u8_mono_8000_odd "sine=sample_rate=8000" "-t 0.100125 -fflags +bitexact" pcm_u8 u8
# Extensible format blocks (40 bytes), with a "fact" chunk for the floats.
make_case s24_6ch_48000 "sine=sample_rate=48000:duration=1.5" "-ac 6" pcm_s24le s24le
make_case f32_stereo_48000 "sine=sample_rate=48000:duration=3.25" "-ac 2" pcm_f32le f32le

expected=$(wc -l <"$cases")
out=$(KYV_MEDIA_HOST_WAVE_CASES="$(winpath "$cases")" "$wine_run" "$exe" --gtest_filter='HostWave.*' 2>&1) || {
  printf '%s\n' "$out"
  exit 1
}
printf '%s\n' "$out"
grep -q "\[  PASSED  \] $expected tests" <<<"$out" || { echo "expected $expected passing HostWave cases" >&2; exit 1; }
