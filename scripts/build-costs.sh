#!/usr/bin/env bash
# Where a build's time went: the seconds of each step in the build folder's
# .ninja_log (the last build of each output), summed by kind (test units,
# library units, plain units, links, ...) and by target, largest first.
# The sums are the steps' own durations added up (compiler time, not the
# build's wall time): on a loaded machine compare their shares, not their
# seconds.
#   scripts/build-costs.sh [build-dir] [targets-shown]
set -euo pipefail
dir=${1:-build-asan}
shown=${2:-30}
log=$dir/.ninja_log
if [ ! -f "$log" ]; then
  echo "build-costs: no $log (build first)" >&2
  exit 1
fi
awk -F'\t' -v shown="$shown" '
  /^#/ { next }
  { start[$4] = $1; end[$4] = $2; hash[$4] = $5 }
  END {
    for (out in start) {
      # The outputs of one step share its command hash and times: count once.
      step = hash[out] " " start[out] " " end[out]
      if (step in counted) continue
      counted[step] = 1
      seconds = (end[out] - start[out]) / 1000
      target = out
      if (match(out, /CMakeFiles\/[^\/]+\.dir\//)) {
        target = substr(out, RSTART + 11, RLENGTH - 16)
      }
      if (out ~ /\.gch$/) kind = "precompiled headers"
      else if (out ~ /\.o$/ && target ~ /_unsanitized$/) kind = "plain copies (gdb module, v2_types_db)"
      else if (out ~ /\.o$/ && out ~ /^(.*\/)?tests\//) kind = "test units"
      else if (out ~ /\.o$/ && out ~ /^(.*\/)?bench\//) kind = "benchmark units"
      else if (out ~ /\.o$/ && out ~ /^(.*\/)?tools\//) kind = "tool units"
      else if (out ~ /\.o$/ && out ~ /^(.*\/)?src\//) kind = "library units"
      else if (out ~ /\.o$/) kind = "other units"
      else if (out ~ /\.a$/) kind = "archives"
      else if (out ~ /_cases\.txt$/) kind = "suite listings after a link"
      else if (out ~ /^(.*\/)?(target\/runtime|tests\/debuggee|tests\/tools|tests\/gdb)\//) kind = "32-bit and fixture programs, links"
      else kind = "links and other steps"
      by_kind[kind] += seconds; steps[kind]++
      by_target[target] += seconds; total += seconds
    }
    printf "%9.0f s  all steps\n", total
    for (k in by_kind) printf "%9.0f s %5.1f%%  %4d steps  %s\n", by_kind[k], 100 * by_kind[k] / total, steps[k], k | "sort -rn"
    close("sort -rn")
    print ""
    for (t in by_target) printf "%9.0f s %5.1f%%  %s\n", by_target[t], 100 * by_target[t] / total, t | "sort -rn | head -n " shown
  }' "$log"
