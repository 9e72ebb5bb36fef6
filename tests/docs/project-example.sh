#!/usr/bin/env bash
# The project written by hand of docs/projects.md, as a user pastes it:
#
#   tests/docs/project-example.sh SOURCE_DIR BUILD_DIR
#
# The section "## A project file written by hand" names each file in a line
# "`PATH`:" followed by a fenced block with the file's content; each is
# written as it stands under a scratch folder. Then, through the build's
# v2_project: `show` lists the include path and the link options expanded,
# the folders' files and the design where the
# page says; `build` builds it, printing of the types import at most the
# one line with the count of its notes and the file that keeps them
# (that file existing); the design's program under qemu-i386 prints the
# page's "ticks N". Each failing check is one line "FAILED: ..."; the
# status is the number of them.
set -u
source=$1
build=$2
page=$source/docs/projects.md
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/project-example.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
project=$scratch/counter

# The section's files: "`PATH`:" then a fenced block; their folders first.
mkdir -p "$project/include" "$project/src" "$project/designs"
written=$(awk -v out="$project" '
    /^## / { inside = ($0 == "## A project file written by hand"); next }
    !inside { next }
    /^```/ {
        if (fenced) { fenced = 0; close(path); print file; file = ""; next }
        if (file != "") { fenced = 1; path = out "/" file; printf "" > path }
        next
    }
    fenced { print > path; next }
    /^`[^`]+`:$/ { file = substr($0, 2, length($0) - 3); next }
    /[^[:space:]]/ { file = "" }
' "$page")
expected="counter.v2p include/counter.h src/counter.cpp designs/top.cpp"
if [ "$(echo $written)" != "$expected" ]; then
    fail "the page gives the files [$(echo $written)], not [$expected]"
    echo "$failures failed"
    exit "$failures"
fi
echo "ok the page's files: $expected"

tool=$build/tools/v2_project
show=$(cd "$scratch" && "$tool" show "$project/counter.v2p" 2>&1)
status=$?
[ "$status" = 0 ] || fail "v2_project show: status $status: $show"
for line in \
    "include path \$PRJDIR/include -> $project/include" \
    "link options -Wl,--whole-archive \$(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive -> -Wl,--whole-archive /" \
    "  \$PRJDIR/src/counter.cpp -> $project/src/counter.cpp" \
    "  \$PRJDIR/include/counter.h -> $project/include/counter.h" \
    "design \$PRJDIR/designs/top.cpp -> $project/designs/top.cpp" \
    "  executable $project/build/top"; do
    case $show in
        *"$line"*) echo "ok show: $line" ;;
        *) fail "v2_project show does not say \"$line\": $show" ;;
    esac
done

output=$(cd "$scratch" && "$tool" build "$project/counter.v2p" 2>&1)
status=$?
[ "$status" = 0 ] || fail "v2_project build: status $status: $output"
notes=$project/build/counter.tdb.notes
[ -f "$project/build/counter.tdb" ] || fail "the build wrote no types database"
[ -f "$notes" ] || fail "the build kept no report of the types import ($notes)"
# Of the import, nothing but the one line of its notes, when it has any.
if printf '%s\n' "$output" | grep -q -e '^Wrote ' -e 'keep a spelt-out name' -e '^skipped '; then
    fail "the build prints the types import's report: $output"
fi
said=$(printf '%s\n' "$output" | grep -c '^v2_types_db: ')
if grep -q -e '^skipped ' -e '^[1-9][0-9]* types keep a spelt-out name' "$notes" 2>/dev/null; then
    if [ "$said" != 1 ] ||
        ! printf '%s\n' "$output" | grep -q "^v2_types_db: [1-9][0-9]* notes\? from the types import .*: $notes\$"; then
        fail "the build does not say the count of the import's notes and where they are: $output"
    else
        echo "ok the build: $(printf '%s\n' "$output" | grep '^v2_types_db: ')"
    fi
elif [ "$said" != 0 ]; then
    fail "the build speaks of notes the import did not write: $output"
else
    echo "ok the build says nothing of the types import"
fi

run=$(qemu-i386 -L / "$project/build/top" 2>&1)
case $run in
    *"ticks 10"*) echo "ok the design's program: ticks 10" ;;
    *) fail "the design's program does not print \"ticks 10\": $run" ;;
esac

echo "$failures failed"
exit "$failures"
