#!/usr/bin/env bash
# Writes the sample workspace that `./run demo` opens and the end-to-end
# test drives:
#   scripts/demo-workspace.sh OUTDIR BUILD_DIR [SAMPLE_BUILD]
# BUILD_DIR is a build tree of this source (build/ or build-asan/) whose
# tools do the work; SAMPLE_BUILD, when given, is a copy of samples/router
# already built for i386 (tests/gdb/build-sample.sh, the gdb_sample
# fixture's), copied instead of building the project again.
#
# OUTDIR afterwards (the project file and the description name what lies
# in the project's folder through $PRJDIR: the workspace can be moved or
# copied whole):
#   .v2-demo-workspace             the mark of a workspace this script made
#   router/                        samples/router, built by v2_project build
#   router/router.v2p              its project file, whose Simulations list
#                                  names the two runs and VirtualPrototypes
#                                  the description
#   router/runs/one_initiator/     a run of each design made by v2_simulate
#   router/runs/two_initiators/    under qemu-i386 and gdb: stopped after
#                                  elaboration (the design and types
#                                  databases written), AccelerateAnalysis
#                                  on, each initiator's socket traced, run
#                                  for 1 us (the program ends before it, at
#                                  its starvation: its recording converted
#                                  whole), quit (the stored variables
#                                  saved); the converter leaves the wave and
#                                  analysis databases and the summary files
#   router/router.vp               a description packaging one_initiator
#                                  (v2_createvp generates
#                                  router/router_vp.exe from it)
#   logs/                          the commands and output of each step
# The model libraries are the installation's (v2home/libraries, the example
# library among them): the program lists them itself.
#
# Running it again rewrites the workspace: the project's sources are copied
# anew with their times, so that the project's build in OUTDIR, kept, is
# only brought up to date; the runs and the description are made again.
# OUTDIR must be missing, empty or a workspace this script made: nothing
# else is ever deleted. Exit status 0 when the workspace is complete; 1
# (with the failing step's output) otherwise; 2 for a wrong command line.
set -euo pipefail

usage() {
  echo "usage: scripts/demo-workspace.sh OUTDIR BUILD_DIR [SAMPLE_BUILD]" >&2
  exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
source=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p -- "$1"
out=$(cd -- "$1" && pwd)
build=$(cd -- "$2" && pwd)
sample=""
if [ $# -eq 3 ]; then
  sample=$(cd -- "$3" && pwd)
  if [ ! -f "$sample/router.v2p" ] || [ ! -x "$sample/build/one_initiator" ] ||
     [ ! -x "$sample/build/two_initiators" ]; then
    echo "demo-workspace: $sample is not a built copy of samples/router" >&2
    exit 1
  fi
fi
mark=$out/.v2-demo-workspace
if [ ! -e "$mark" ] && [ -n "$(ls -A -- "$out")" ]; then
  echo "demo-workspace: $out is not empty and is no demo workspace; nothing written" >&2
  exit 1
fi
for tool in tools/v2_project tools/v2_types_db tools/v2_simulate tools/v2_analog_db \
            target/runtime/libv2_runtime.a; do
  if [ ! -e "$build/$tool" ]; then
    echo "demo-workspace: $build/$tool is missing (build it first)" >&2
    exit 1
  fi
done
touch -- "$mark"
logs=$out/logs
rm -rf -- "$logs"
mkdir -p -- "$logs"

# Runs a step with its output in logs/NAME.log; on failure shows the end of
# it and stops.
step() {
  local name=$1
  shift
  if ! "$@" >"$logs/$name.log" 2>&1; then
    echo "demo-workspace: $name failed ($logs/$name.log):" >&2
    tail -n 30 -- "$logs/$name.log" >&2
    exit 1
  fi
}

# ---- The project, built ------------------------------------------------------------------

project=$out/router
# The previous build and runs wait beside the project while it is copied
# anew: make then rebuilds only what changed (the sources' times are kept),
# and the runs' types databases serve again while their programs are
# unchanged.
kept_build=$out/router.build.kept
kept_runs=$out/router.runs.kept
rm -rf -- "$kept_build" "$kept_runs"
if [ -d "$project/runs" ]; then
  mv -- "$project/runs" "$kept_runs"
fi
if [ -n "$sample" ]; then
  rm -rf -- "$project"
  cp -a -- "$sample" "$project"
else
  if [ -d "$project/build" ]; then
    mv -- "$project/build" "$kept_build"
  fi
  rm -rf -- "$project"
  cp -a -- "$source/samples/router" "$project"
  if [ -d "$kept_build" ]; then
    mv -- "$kept_build" "$project/build"
  fi
  step build env PATH="$source/v2home/bin:$PATH" V2_HOME="$source/v2home" \
    V2_TYPES_DB="$build/tools/v2_types_db" V2_RUNTIME_LIBRARY="$build/target/runtime/libv2_runtime.a" \
    V2_RUNTIME_INCLUDE="$source/target/runtime" \
    "$build/tools/v2_project" build "$project/router.v2p"
fi
if [ -d "$kept_runs" ]; then
  rm -rf -- "$project/runs"
  mv -- "$kept_runs" "$project/runs"
fi

# ---- The runs ----------------------------------------------------------------------------

# Each run as a user makes one from the project: the design's top recorded
# (so that the projects tree files it under its design), AccelerateAnalysis
# on, the initiators' sockets traced, run for 1 us (the program ends at its
# starvation before that), then quit, which saves the run's variables into
# its directory.
declare -A traced=([one_initiator]="cpu.socket" [two_initiators]="cpu0.socket cpu1.socket")
mkdir -p -- "$project/runs"
for design in one_initiator two_initiators; do
  run=$project/runs/$design
  executable=$project/build/$design
  # The program's types database, which the debugger side would import at
  # the elaboration stop, is made here, outside the run's time limits, and
  # kept from the last run while the program is unchanged.
  types=$run/$design.db
  kept_types=$project/runs/.$design.db.kept
  rm -f -- "$kept_types"
  if [ -f "$types" ] && [ "$types" -nt "$executable" ]; then
    mv -- "$types" "$kept_types"
  fi
  rm -rf -- "$run"
  mkdir -p -- "$run"
  if [ -f "$kept_types" ]; then
    mv -- "$kept_types" "$types"
  else
    step "$design.types" "$build/tools/v2_types_db" import "$executable" "$types.new"
    mv -- "$types.new" "$types"
  fi
  commands=$logs/$design.commands
  {
    printf 'set SimulatingProjectName router\n'
    printf 'set SimulatingScMain {$PRJDIR/designs/%s.cpp}\n' "$design"
    printf 'set AccelerateAnalysis 1\n'
    for socket in ${traced[$design]}; do printf 'trace %s\n' "$socket"; done
    printf 'run-for 1 us\nquit\n'
  } >"$commands"
  step "$design" env V2_HOME="$source/v2home" V2_SIMULATE_DIRECTORY="$run" \
    "$build/tools/v2_simulate" run "$executable" "$commands"
  # The recording reached the analysis database: a socket track with items.
  step "$design.tracks" "$build/tools/v2_analog_db" query tracks "$run"
  if ! grep -q $'\tsocket\t[1-9][0-9]* items' "$logs/$design.tracks.log"; then
    echo "demo-workspace: the run of $design recorded no transaction ($logs/$design.tracks.log)" >&2
    exit 1
  fi
  for file in JYX_TELVA_SIM_SimulatingScMain JYX_TELVA_SIM_summary.tcl; do
    if [ ! -s "$run/$file" ]; then
      echo "demo-workspace: the run of $design left no $file" >&2
      exit 1
    fi
  done
done

# ---- The description and the project's lists -----------------------------------------------

# Written by Tcl, so that every path is one list element whatever it holds.
step lists tclsh8.6 "$source/scripts/demo-workspace.tcl" "$project"

echo "$project/router.v2p"
