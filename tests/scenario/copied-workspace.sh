#!/usr/bin/env bash
# A copy of the sample workspace opened by the tool (tests/scenario/
# copied-workspace.tcl, its start-up script):
#
#   tests/scenario/copied-workspace.sh WORKSPACE OUT [read-only]
#
# copies WORKSPACE/router to OUT/copy/router (OUT/copy made anew) and runs
# v2home/bin/telva on the copy's project (TELVA_PROGRAM names the program,
# DISPLAY the display). With "read-only" the copy's runs/ lies on a disk
# that cannot be written: a read-only bind mount in a mount namespace of
# the tool's own (unshare), so that even root cannot write there; where no
# such namespace can be made the test is skipped (status 77). The status is
# the tool's.
set -u
workspace=$1
out=$2
mode=${3:-}
source=$(cd "$(dirname "$0")/../.." && pwd)
copy=$out/copy
rm -rf -- "$copy"
mkdir -p -- "$copy"
cp -a -- "$workspace/router" "$copy/router"
export V2_COPIED_WORKSPACE=$copy
export V2_TCL_STARTUP_FILE=$source/tests/scenario/copied-workspace.tcl
export TELVA_WORKSPACE_DIRECTORY=$out/telva-workspace
rm -rf -- "$TELVA_WORKSPACE_DIRECTORY"
telva=("$source/v2home/bin/telva" "$copy/router/router.v2p")
if [ "$mode" != read-only ]; then
    exec "${telva[@]}"
fi
runs=$copy/router/runs
# The mount's script is fixed; the paths reach it as its arguments.
mount_read_only='mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" &&
    ! touch "$1/.writable" 2>/dev/null && shift && exec "$@"'
if ! unshare -m --propagation private sh -c "$mount_read_only" sh "$runs" true 2>/dev/null; then
    echo "skipped: no read-only mount can be made here"
    exit 77
fi
exec unshare -m --propagation private sh -c "$mount_read_only" sh "$runs" "${telva[@]}"
