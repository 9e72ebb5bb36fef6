#!/bin/sh
# The types-database tool as the live tests hand it to the debugger side
# (V2_TYPES_DB): `import EXECUTABLE OUT` of an executable that this build's
# tool has imported before gives a copy of that import's database and
# repeats its messages; every other command, and every import that fails,
# is the tool's own run. The live tests start the same few programs
# (the sample, the SystemC fixture) dozens of times, and each elaboration
# stop imports the program's types again: under the sanitizers that is half
# a minute of a core each time.
# The build keeps a copy of this script in a directory of its own
# (tests/CMakeLists.txt), beside a file `tool` that names the real tool;
# the imports it has seen are kept in that directory too. An import is
# known by the executable's content and the tool's size and time: a program
# or a tool built again is imported again.
set -u
cache=$(dirname "$0")
tool=$(cat "$cache/tool")
if [ $# -ne 3 ] || [ "$1" != import ] || [ ! -f "$2" ]; then
  exec "$tool" "$@"
fi
executable=$2 out=$3
stamp=$(stat -L -c '%s %Y' "$tool") && content=$(sha256sum <"$executable") ||
  exec "$tool" "$@"
key=$(printf '%s %s\n' "$stamp" "$content" | sha256sum | cut -c1-64)
kept=$cache/$key
# The tool's report begins "Wrote OUT: "; a copy names its own OUT there.
if [ -f "$kept.tdb" ] && cp "$kept.tdb" "$out"; then
  printf 'Wrote %s' "$out"
  cat "$kept.out"
  cat "$kept.err" >&2
  exit 0
fi
scratch=$(mktemp -d "$cache/import.XXXXXX") || exec "$tool" "$@"
trap 'rm -rf "$scratch"' EXIT
"$tool" import "$executable" "$out" >"$scratch/out" 2>"$scratch/err"
status=$?
cat "$scratch/out"
cat "$scratch/err" >&2
# The database last: its presence says the messages are there too. Tests
# running side by side may both import a program: either copy will do.
report=$(cat "$scratch/out")
if [ "$status" -eq 0 ] && [ "${report#"Wrote $out"}" != "$report" ] && [ -f "$out" ] &&
  cp "$out" "$scratch/tdb"; then
  printf '%s\n' "${report#"Wrote $out"}" >"$scratch/out"
  mv -f "$scratch/out" "$kept.out"
  mv -f "$scratch/err" "$kept.err"
  mv -f "$scratch/tdb" "$kept.tdb"
fi
exit "$status"
