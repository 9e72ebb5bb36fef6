#!/usr/bin/env bash
# Tests of the format check (scripts/format.sh) on planted trees: a small
# formatted tree passes; each case plants one badly formatted line into a
# copy of it and expects the check to fail naming that file alone, or to
# pass where the line is out of its reach (a fenced table, a build tree, a
# file that is not C or C++, a folder outside src/, tools/, tests/, bench/,
# target/ and samples/).
# Then fix mode on a planted tree, and the refusals (exit code 2).
#
#   tests/format/planted.sh <project>/scripts/format.sh <project>/.clang-format
set -u
script=$1
style=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The sound tree: a header, a .cc, a .cpp, a fenced table, and files the
# check must leave alone.
sound=$work/sound
mkdir -p "$sound"/src/utl "$sound"/tools/t "$sound"/tests/t "$sound"/bench \
  "$sound"/target/r "$sound"/target/c "$sound"/samples/p/include "$sound"/samples/p/src "$sound"/src/out "$sound"/other
cp "$style" "$sound"/.clang-format
cat >"$sound"/src/utl/U.h <<'EOF'
#ifndef UTL_U_H
#define UTL_U_H

namespace utl {

// The rows of a table laid out by hand.
// clang-format off
const int kTable[] = {
    1,  20,   300,
    4,  50,   600,
};
// clang-format on

int twice(int value);

}  // namespace utl

#endif  // UTL_U_H
EOF
cat >"$sound"/src/utl/U.cc <<'EOF'
#include "utl/U.h"

namespace utl {

int twice(int value) { return 2 * value; }

}  // namespace utl
EOF
cat >"$sound"/tools/t/T.cc <<'EOF'
#include "utl/U.h"

int main() { return utl::twice(0); }
EOF
cat >"$sound"/tests/t/TTest.cpp <<'EOF'
#include "utl/U.h"

int check() { return utl::twice(2) == 4 ? 0 : 1; }
EOF
cp "$sound"/tools/t/T.cc "$sound"/bench/B.cc
# Code that runs in the simulated program (C++) or on the target (C).
cp "$sound"/src/utl/U.cc "$sound"/target/r/R.cc
cat >"$sound"/target/c/c.c <<'EOF2'
#include <stdio.h>

int say(const char* text) { return puts(text); }
EOF2
# A sample project: its models' headers and sources are code users copy.
cat >"$sound"/samples/p/include/model.h <<'EOF2'
#ifndef MODEL_H
#define MODEL_H

#include <string>
#include <vector>

int model(const std::vector<std::string>& names);

#endif  // MODEL_H
EOF2
cat >"$sound"/samples/p/src/model.cpp <<'EOF2'
#include "model.h"

int model(const std::vector<std::string>& names) { return int(names.size()); }
EOF2
# A build tree inside src/ (it holds a CMakeCache.txt), a text file and a
# folder outside the six: none of them is checked.
touch "$sound"/src/out/CMakeCache.txt
printf 'int   generated ;\n' >"$sound"/src/out/Generated.cc
printf 'int   not_cxx ;\n' >"$sound"/src/utl/notes.txt
printf 'int   elsewhere ;\n' >"$sound"/other/Other.cc

bad='int   badly_laid_out ( int  x ) {return x;}'

# Each case: a name, the file that gets the planted line, where the line
# goes ("end", or "table": inside the fenced rows), and the file the check
# must name ("" when the check must pass).
cases=(
  "sound|||"
  "header in src|src/utl/U.h|end|src/utl/U.h"
  ".cc in src|src/utl/U.cc|end|src/utl/U.cc"
  ".cc in tools|tools/t/T.cc|end|tools/t/T.cc"
  ".cpp in tests|tests/t/TTest.cpp|end|tests/t/TTest.cpp"
  ".cc in bench|bench/B.cc|end|bench/B.cc"
  ".c in target|target/c/c.c|end|target/c/c.c"
  "header in samples|samples/p/include/model.h|end|samples/p/include/model.h"
  ".cpp in samples|samples/p/src/model.cpp|end|samples/p/src/model.cpp"
  "include order in samples|samples/p/include/model.h|includes|samples/p/include/model.h"
  "inside a fenced table|src/utl/U.h|table|"
  "in a build tree|src/out/Generated.cc|end|"
  "in a text file|src/utl/notes.txt|end|"
  "outside the six folders|other/Other.cc|end|"
)

plant() { # <tree> <file> <end|table|includes>
  local file=$1/$2
  if [ "$3" = includes ]; then
    # The includes out of order, every line otherwise as the style wants.
    sed -i 's/^#include <string>$/#include <zzz_swap>/; s/^#include <vector>$/#include <string>/; s/^#include <zzz_swap>$/#include <vector>/' "$file"
    grep -A1 '^#include <vector>$' "$file" | grep -q '^#include <string>$' ||
      fail "the include order was not planted"
  elif [ "$3" = table ]; then
    sed -i "s/^    4,  50,   600,\$/&\n    7,80,  900 ,/" "$file"
    grep -q '^    7,80,  900 ,$' "$file" || fail "the table row was not planted"
  else
    printf '%s\n' "$bad" >>"$file"
  fi
}

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name file where expected <<<"$c"
  tree=$work/case$((n++))
  cp -r "$sound" "$tree"
  [ -z "$file" ] || plant "$tree" "$file" "$where"
  out=$("$script" check "$tree" 2>&1)
  status=$?
  if [ -z "$expected" ]; then
    [ $status -eq 0 ] || fail "$name: the check failed ($status): $out"
  else
    named=$(printf '%s\n' "$out" | sed -n 's/^  //p')
    [ $status -eq 1 ] || fail "$name: the check answered $status, not 1: $out"
    [ "$named" = "$expected" ] || fail "$name: the check named '$named', not '$expected'"
    printf '%s\n' "$out" | head -1 | grep -q '^1 file(s) not laid out' ||
      fail "$name: no count in: $out"
  fi
done

# Fix mode rewrites the planted file, leaves the formatted ones and the
# fenced table as they were, and the check passes afterwards.
tree=$work/fixed
cp -r "$sound" "$tree"
plant "$tree" src/utl/U.cc end
plant "$tree" tests/t/TTest.cpp end
touch -d '2001-01-01' "$tree"/src/utl/U.h "$tree"/tools/t/T.cc
"$script" fix "$tree" >/dev/null 2>&1 || fail "fix failed"
"$script" check "$tree" >/dev/null 2>&1 || fail "the check fails after fix"
grep -q '^int badly_laid_out(int x) { return x; }$' "$tree"/src/utl/U.cc ||
  fail "fix did not lay out the planted line: $(tail -1 "$tree"/src/utl/U.cc)"
cmp -s "$sound"/src/utl/U.h "$tree"/src/utl/U.h || fail "fix changed the fenced table"
[ "$(stat -c %Y "$tree"/tools/t/T.cc)" = "$(stat -c %Y "$sound"/tools/t/T.cc)" ] &&
  fail "the mtime was not planted"
[ "$(date -r "$tree"/tools/t/T.cc +%Y)" = 2001 ] || fail "fix rewrote a formatted file"
cmp -s "$sound"/src/out/Generated.cc "$tree"/src/out/Generated.cc || fail "fix entered a build tree"

# Refusals: exit code 2 and a message.
refused() { # <name> <command...>
  local name=$1 out status
  shift
  out=$("$@" 2>&1)
  status=$?
  [ $status -eq 2 ] || fail "$name: answered $status, not 2: $out"
  [ -n "$out" ] || fail "$name: no message"
}
refused "no mode" "$script"
refused "an unknown mode" "$script" tidy "$sound"
refused "too many words" "$script" check "$sound" more
refused "a tree without .clang-format" "$script" check "$sound"/src
refused "a missing formatter" env CLANG_FORMAT="$work"/none "$script" check "$sound"
refused "a formatter of another version" env CLANG_FORMAT=echo "$script" check "$sound"
printf 'BasedOnStyle: NoSuchStyle\n' >"$work"/broken.clang-format
cp -r "$sound" "$work"/broken
cp "$work"/broken.clang-format "$work"/broken/.clang-format
refused "a broken style (check)" "$script" check "$work"/broken
refused "a broken style (fix)" "$script" fix "$work"/broken
# A tree with nothing to read is refused, not passed having checked no
# file: a TOP with only its style, one whose files all lie in a build tree.
mkdir -p "$work"/empty "$work"/built/src/out
cp "$style" "$work"/empty/.clang-format
cp "$style" "$work"/built/.clang-format
touch "$work"/built/src/out/CMakeCache.txt "$work"/built/src/out/Generated.cc
refused "a tree without a file to check" "$script" check "$work"/empty
refused "a tree whose files lie in a build tree" "$script" check "$work"/built
# A relative TOP is the folder of that name in the current directory: the
# planted line is found there.
cp -r "$sound" "$work"/relative
plant "$work"/relative src/utl/U.cc end
out=$(cd "$work" && "$script" check relative 2>&1)
status=$?
[ $status -eq 1 ] || fail "a relative TOP: the check answered $status, not 1: $out"
case $out in
  *"  src/utl/U.cc"*) ;;
  *) fail "a relative TOP: the check does not name src/utl/U.cc: $out" ;;
esac

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "format.planted: ${#cases[@]} planted trees, fix mode and the refusals as expected"
