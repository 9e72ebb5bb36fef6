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
# the imports it has seen are kept in that directory too. The database
# records the program's path and time, so an import is known by those, the
# program's content and the tool's size and time: a program or a tool built
# again is imported again, and the import kept for the program's path
# before is dropped (one kept import per program).
set -u
cache=$(dirname "$0")
tool=$(cat "$cache/tool")
if [ $# -ne 3 ] || [ "$1" != import ] || [ ! -f "$2" ]; then
  exec "$tool" "$@"
fi
executable=$2 out=$3
case $executable in
/*) path=$executable ;;
*) path=$PWD/$executable ;;
esac
stamp=$(stat -L -c '%s %.9Y' "$tool" "$executable") && content=$(sha256sum <"$executable") ||
  exec "$tool" "$@"
key=$(printf '%s\n' "$path" "$stamp" "$content" | sha256sum | cut -c1-64)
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
  last=$cache/$(printf '%s' "$path" | sha256sum | cut -c1-64).last
  previous=$(cat "$last" 2>/dev/null)
  printf '%s\n' "$key" >"$scratch/last" && mv -f "$scratch/last" "$last"
  if [ -n "$previous" ] && [ "$previous" != "$key" ]; then
    rm -f "$cache/$previous.tdb" "$cache/$previous.out" "$cache/$previous.err"
  fi
fi
exit "$status"
