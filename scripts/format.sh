#!/usr/bin/env bash
# Lays out the C++ files of the tree with the checked-in .clang-format.
#   scripts/format.sh check [TOP]   name every file the formatter would change;
#                                   exit 1 when there is one
#   scripts/format.sh fix [TOP]     rewrite those files in place (files already
#                                   formatted are left untouched, mtime included)
# The files: *.h, *.c, *.cc and *.cpp under src/, tools/, tests/, bench/,
# target/ (the code that runs in the simulated program or on the target) and
# samples/ (the sample projects, code users copy) of TOP
# (default: the checkout holding this script), skipping build trees (folders
# holding a CMakeCache.txt). The style is TOP/.clang-format. Tables laid out by
# hand are fenced with "// clang-format off" and "// clang-format on".
# The formatter is clang-format 14 (Debian: clang-format-14; other versions
# lay some lines out differently); $CLANG_FORMAT names another binary of
# that version. The files are shared among as many processes as there are
# cores ($FORMAT_JOBS to choose).
# Exit codes: 0 done, 1 unformatted files (check), 2 usage, missing tree,
# a tree without one C or C++ file of those folders (nothing to check), or
# missing formatter.
set -euo pipefail

usage() {
  echo "usage: scripts/format.sh check|fix [TOP]" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
mode=$1
case "$mode" in check | fix) ;; *) usage ;; esac
top=${2:-$(cd "$(dirname "$0")/.." && pwd)}
[ -f "$top/.clang-format" ] || { echo "format.sh: no .clang-format in $top" >&2; exit 2; }

formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null; then
  echo "format.sh: $formatter not found (Debian: clang-format-14; scripts/install-deps.sh)" >&2
  exit 2
fi
version=$("$formatter" --version)
case "$version" in
  *" version 14."*) ;;
  *) echo "format.sh: $formatter is not clang-format 14: $version" >&2; exit 2 ;;
esac
jobs=${FORMAT_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The files, relative to TOP, NUL-separated.
list_files() {
  local roots=() r
  for r in src tools tests bench target samples; do
    [ -d "$r" ] && roots+=("$r")
  done
  [ ${#roots[@]} -gt 0 ] || return 0
  find "${roots[@]}" -type d -exec test -e '{}/CMakeCache.txt' ';' -prune -o \
    -type f \( -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print0 | sort -z
}

cd "$top"
top=$(pwd)
style=--style=file:$top/.clang-format
# A check that reads nothing fails: a TOP with no file to lay out is not
# the checkout (a wrong TOP, or one made of build trees).
if [ "$(list_files | head -c 1 | wc -c)" -eq 0 ]; then
  echo "format.sh: nothing to check: $top has no C or C++ file under src/, tools/, tests/," \
    "bench/, target/ or samples/" >&2
  exit 2
fi
if [ "$mode" = fix ]; then
  list_files | xargs -0 -r -P "$jobs" -n 16 "$formatter" "$style" -i ||
    { echo "format.sh: $formatter failed" >&2; exit 2; }
  exit 0
fi

# Check: each batch of files goes through one formatter process, which
# reports the first line of each file that the formatter would change
# ("FILE:LINE:COL: error: code should be clang-formatted"); the batch
# prints those files' names at once (one short write, so that batches
# running side by side do not mix their lines). A formatter that fails for
# another reason (a file it cannot read, a broken style) stops the check.
unformatted=$(list_files | xargs -0 -r -P "$jobs" -n 16 sh -c '
  formatter=$1 style=$2; shift 2
  status=0
  out=$("$formatter" "$style" --dry-run --Werror --ferror-limit=1 "$@" 2>&1) || status=$?
  names=$(printf "%s\n" "$out" | sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p")
  if [ $status -ne 0 ] && [ -z "$names" ]; then
    printf "%s\n" "$out" >&2
    exit 255
  fi
  [ -z "$names" ] || printf "%s\n" "$names"' format-check "$formatter" "$style" | sort -u) ||
  { echo "format.sh: $formatter failed" >&2; exit 2; }
if [ -n "$unformatted" ]; then
  n=$(printf '%s\n' "$unformatted" | wc -l)
  echo "$n file(s) not laid out as .clang-format says (scripts/format.sh fix rewrites them):"
  printf '%s\n' "$unformatted" | sed 's/^/  /'
  exit 1
fi
echo "format: every C and C++ file of src/, tools/, tests/, bench/, target/ and samples/ is formatted"
