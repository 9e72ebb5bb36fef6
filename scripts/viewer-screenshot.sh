#!/usr/bin/env bash
# Runs the analysis viewer on the current display (normally xvfb-run's),
# waits until its window is drawn, saves a picture of the window into FILE
# and closes the viewer.
#   scripts/viewer-screenshot.sh FILE [simulation_directory ...]
# The program is TELVA_ANALYSIS_PROGRAM (see v2home/bin/analysis_viewer).
# So that the picture shows lines, a start-up file of its own runs the
# library's, then adds the instance "top cpu0", its load and its socket and
# shows their graphs, as the tables' Add does; once they are drawn the
# pointer rests over the power graph, whose legend then reads both runs'
# values there.
set -euo pipefail
shot=$1
shift
generic=$(mktemp -d "${TMPDIR:-/tmp}/v2-screenshot.XXXXXX")
mkdir "$generic/tcl"
cat > "$generic/tcl/run.tcl" <<'EOF'
source [file join $::env(V2_HOME) tcl run.tcl]
set doc [[lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0] \
             cget -docID]
set added {{top cpu0} {top cpu0 load} {top cpu0 isock}}
foreach {name value} [list AddedObjectsAccumulated $added DescriptorList $added \
                          ShowPower 1 ShowAttribute 1 ShowThroughputData 1] {
    set [::Document::getModelVariableName $doc $name] $value
}
after 1500 {
    set view [lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0]
    set g [$view graphOf DocumentTypeAnalysisPower]
    set x [expr {[$g extents leftmargin] + [$g extents plotwidth] * 2 / 5}]
    set y [expr {[$g extents topmargin] + 10}]
    event generate $g <Enter> -x $x -y $y
    event generate $g <Motion> -x $x -y $y
}
EOF
TELVA_GENERIC_DIR=$generic "$(dirname "$0")/../v2home/bin/analysis_viewer" "$@" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$generic"' EXIT
window=""
for _ in $(seq 1 200); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Analysis[0-9]+ :/ && !found {print $1; found = 1}' || true)
  [ -n "$window" ] && break
  if ! kill -0 $pid 2>/dev/null; then
    echo "the viewer ended before showing its window" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the viewer showed no window within 20 s" >&2
  exit 1
fi
# The deferred updates of a new window, then the first drawing.
sleep 2
import -window "$window" "$shot"
