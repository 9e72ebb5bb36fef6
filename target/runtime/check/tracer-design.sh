#!/bin/sh
# The module sub-kinds of a design written by its run-time, as the design
# tool reads them: one line "NAME SUB-KIND" per module of the database.
#   tracer-design.sh DESIGN_TOOL DESCRIPTION
set -eu
tool=$1 description=$2
"$tool" write "$description" "$description.dgn" > /dev/null
"$tool" dump "$description.dgn" | awk '
  /^element / { module = ($3 == "module") }
  module && /^  basename / { name = $2 }
  module && /^  module-sub-kind / { print name, $2 }'
