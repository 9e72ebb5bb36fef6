#!/usr/bin/env bash
# Times line queries through `v2_analog_db query` on synthetic int tracks written
# by the sample-data tool: 2000 segments over the whole track (the first
# computation after opening is cold, the others warm) and over 1 % of it, for
# 10^6, 10^7 and 10^8 events on one reader thread; then 20 tracks of 10^7
# events in one request with 1 and with 16 reader threads. Not run by the
# tests.
#
#   scripts/bench-lines.sh [BUILD_DIR]     (default: build)
#
# The simulation directories go under $V2_BENCH_DIR (default a new folder
# under $TMPDIR or /tmp, about 1.2 GB at most) and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sample=$build/tools/v2_sample_data
analog_db=$build/tools/v2_analog_db
for tool in "$sample" "$analog_db"; do
  [ -x "$tool" ] || { echo "bench-lines: $tool is not built" >&2; exit 1; }
done
if [ -n "${V2_BENCH_DIR:-}" ]; then
  work=$V2_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/v2-line-bench.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT
free=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free" -lt 2000000 ]; then
  echo "bench-lines: less than 2 GB free under $work" >&2
  exit 1
fi
echo "# $(nproc) cores; times in ms: computation 1 (cold), then the fastest warm one"

runtime() {  # the run time of a simulation directory
  "$analog_db" query tracks "$1" | awk 'NR == 1 { print $4 }'
}
times() {  # the cold and the fastest warm computation of a query
  "$analog_db" query --quiet --repeat 6 "$@" 2>&1 >/dev/null |
    awk '/^computation/ { t = $3; if (NR == 1) cold = t; else if (warm == "" || t < warm) warm = t }
         END { printf "cold %8.1f  warm %8.1f\n", cold, warm }'
}

for events in 1000000 10000000 100000000; do
  dir=$work/int$events
  seconds=$( { /usr/bin/time -f %e "$sample" --synthetic --events "$events" "$dir" >/dev/null; } 2>&1 )
  end=$(runtime "$dir")
  last=$((end - 1))
  from=$((end / 2))
  to=$((from + end / 100))
  echo "$events events (written in ${seconds} s, $(du -m "$dir" | cut -f1) MB):"
  echo "  whole range  $(times --threads 1 lines "$dir" attribute-average 0 "$last" 2000 'top track0')"
  echo "  1 % zoom     $(times --threads 1 lines "$dir" attribute-average "$from" "$to" 2000 'top track0')"
  rm -rf "$dir"
done

dir=$work/twenty
"$sample" --synthetic --threads 16 --tracks 20 --events 10000000 "$dir" >/dev/null
end=$(runtime "$dir")
tracks=()
for i in $(seq 0 19); do tracks+=("top track$i"); done
for threads in 1 16; do
  echo "20 tracks of 10^7 events, $threads reader thread(s): $(times --threads "$threads" lines "$dir" attribute-average 0 $((end - 1)) 2000 "${tracks[@]}")"
done
