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

"$tool" import "$program" "$work/direct.tdb" >"$work/direct.out" 2>"$work/direct.err" ||
  fail "the tool itself does not import $program: $(cat "$work/direct.err")"
# The first import runs the tool; the second, of a copy of the program
# under another name, is the kept one.
cp "$program" "$work/copy"
for run in first:"$program" second:"$work/copy"; do
  name=${run%%:*} executable=${run#*:}
  "$once" import "$executable" "$work/$name.tdb" >"$work/$name.out" 2>"$work/$name.err" ||
    fail "$name import failed: $(cat "$work/$name.err")"
  cmp -s "$work/direct.tdb" "$work/$name.tdb" || fail "$name import: another database"
  # The report names its own database; its figures are the first import's.
  report=$(head -n 1 "$work/$name.out")
  case $report in
  "Wrote $work/$name.tdb: "*" types "*) ;;
  *) fail "$name import reports: $report" ;;
  esac
  tail -n +2 "$work/direct.out" >"$work/direct.rest"
  tail -n +2 "$work/$name.out" | cmp -s "$work/direct.rest" - || fail "$name import: other output"
  cmp -s "$work/direct.err" "$work/$name.err" || fail "$name import: other messages"
  [ "$(kept)" -eq 1 ] || fail "after the $name import $(kept) databases are kept"
done
# A program built again is imported again.
printf 'x' >>"$work/copy"
"$once" import "$work/copy" "$work/changed.tdb" >/dev/null 2>&1
[ "$(kept)" -eq 2 ] || fail "a changed program is not imported again ($(kept) kept)"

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
"$tool" dump "$work/direct.tdb" >"$work/dump.direct" 2>&1
expected=$?
"$once" dump "$work/direct.tdb" >"$work/dump.once" 2>&1
status=$?
[ "$status" -eq "$expected" ] || fail "dump: status $status, not $expected"
cmp -s "$work/dump.direct" "$work/dump.once" || fail "dump: other output"

[ "$failures" -eq 0 ] && echo "types-db-once: all cases pass"
[ "$failures" -eq 0 ]
