#!/bin/sh
# The fixture's old-ABI objects share no inline code with the rest of the
# program (CMakeLists.txt says why): none defines a weak or unique symbol,
# which the linker would merge with the new ABI's copy of the same name.
#
#   tests/debuggee/separate-abis.sh NM OBJECT...
nm=$1
shift
status=0
for object in "$@"; do
  if [ ! -f "$object" ]; then
    echo "FAIL: no object $object"
    status=1
    continue
  fi
  shared=$("$nm" --defined-only "$object" | awk '$2 == "W" || $2 == "V" || $2 == "u" { print $3 }')
  if [ -n "$shared" ]; then
    echo "FAIL: $object defines $(printf '%s\n' "$shared" | wc -l) symbol(s) the linker may merge:"
    printf '%s\n' "$shared" | head -5 | sed 's/^/  /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "separate_abis: $# old-ABI objects keep their inline code to themselves"
exit $status
