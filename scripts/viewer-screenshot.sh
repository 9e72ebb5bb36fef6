#!/usr/bin/env bash
# Runs the analysis viewer on the current display (normally xvfb-run's),
# waits until its window is drawn, saves a picture of the window into FILE
# and closes the viewer.
#   scripts/viewer-screenshot.sh FILE [simulation_directory ...]
# The program is TELVA_ANALYSIS_PROGRAM (see v2home/bin/analysis_viewer);
# scripts/window-screenshot.sh waits for its window and takes the picture.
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
trap 'rm -rf "$generic"' EXIT
# The deferred updates of a new window, then the first drawing.
V2_SCREENSHOT_SETTLE=2 "$(dirname "$0")/window-screenshot.sh" "$shot" \
  env TELVA_GENERIC_DIR="$generic" "$(dirname "$0")/../v2home/bin/analysis_viewer" "$@"
