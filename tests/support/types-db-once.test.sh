#!/bin/sh
# The live tests' types-database tool (types-db-once.sh) against the real
# tool: an import gives the same database and messages as the tool's own,
# the first time and from what it kept; a refused program gives the tool's
# refusal every time and nothing is kept of it; other commands are the
# tool's.
#   types-db-once.test.sh ONCE-SCRIPT TOOL PROGRAM REFUSED-PROGRAM
set -u
once_script=$1 tool=$2 program=$3 refused=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
kept() { ls "$work/once" | grep -c '\.tdb$'; }

mkdir "$work/once"
cp "$once_script" "$work/once/v2_types_db"
printf '%s' "$tool" >"$work/once/tool"
once=$work/once/v2_types_db

# The database records the program's path and time: each import is
# checked against the tool's own of the same file.
cp "$program" "$work/program"
cp "$program" "$work/copy"
same() { # NAME EXECUTABLE: the copy's import NAME is the tool's own
  "$tool" import "$2" "$work/$1.direct.tdb" >"$work/$1.direct.out" 2>"$work/$1.direct.err" ||
    fail "the tool itself does not import $2: $(cat "$work/$1.direct.err")"
  "$once" import "$2" "$work/$1.tdb" >"$work/$1.out" 2>"$work/$1.err" ||
    fail "$1 import failed: $(cat "$work/$1.err")"
  cmp -s "$work/$1.direct.tdb" "$work/$1.tdb" || fail "$1 import: another database"
  # The report names its own database; its figures are the first import's.
  report=$(head -n 1 "$work/$1.out")
  case $report in
  "Wrote $work/$1.tdb: "*" types "*) ;;
  *) fail "$1 import reports: $report" ;;
  esac
  tail -n +2 "$work/$1.direct.out" >"$work/$1.direct.rest"
  tail -n +2 "$work/$1.out" | cmp -s "$work/$1.direct.rest" - || fail "$1 import: other output"
  cmp -s "$work/$1.direct.err" "$work/$1.err" || fail "$1 import: other messages"
}
# The first import runs the tool, the second is the kept one; a copy of
# the program elsewhere is a program of its own.
for case in first:program:1 second:program:1 elsewhere:copy:2; do
  name=${case%%:*} file=${case#*:} count=${case##*:}
  file=${file%:*}
  same "$name" "$work/$file"
  [ "$(kept)" -eq "$count" ] || fail "after the $name import $(kept) databases are kept, not $count"
done
# A program built again is imported again, and only its new import is
# kept.
printf 'x' >>"$work/program"
same changed "$work/program"
[ "$(kept)" -eq 2 ] || fail "after a changed program $(kept) databases are kept, not 2"

# A refusal: the tool's status and message, each time, nothing kept.
"$tool" import "$refused" "$work/refused.tdb" >"$work/refused.out" 2>&1
expected=$?
[ "$expected" -ne 0 ] || fail "the tool does not refuse $refused"
for name in first second; do
  "$once" import "$refused" "$work/refused.tdb" >"$work/$name-refused.out" 2>&1
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name refusal: status $status, not $expected"
  cmp -s "$work/refused.out" "$work/$name-refused.out" ||
    fail "$name refusal: $(cat "$work/$name-refused.out")"
done
[ "$(kept)" -eq 2 ] || fail "a refusal is kept"

# Any other command: the tool's own.
"$tool" dump "$work/first.tdb" >"$work/dump.direct" 2>&1
expected=$?
"$once" dump "$work/first.tdb" >"$work/dump.once" 2>&1
status=$?
[ "$status" -eq "$expected" ] || fail "dump: status $status, not $expected"
cmp -s "$work/dump.direct" "$work/dump.once" || fail "dump: other output"

[ "$failures" -eq 0 ] && echo "types-db-once: all cases pass"
[ "$failures" -eq 0 ]
