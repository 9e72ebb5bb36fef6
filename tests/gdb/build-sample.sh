#!/bin/sh
# Builds a copy of the sample project samples/router into OUTDIR with the
# project tool, as its users do:
#   build-sample.sh OUTDIR SOURCE_DIR PROJECT_TOOL TYPES_DB_TOOL RUNTIME_LIBRARY
# (the run-time's headers are SOURCE_DIR/target/runtime)
# The executables land in OUTDIR/build (one_initiator, two_initiators).
set -eu
out=$1 source=$2 tool=$3 types=$4 runtime=$5
rm -rf "$out"
cp -R "$source/samples/router" "$out"
PATH=$source/v2home/bin:$PATH V2_TYPES_DB=$types V2_RUNTIME_LIBRARY=$runtime \
    V2_RUNTIME_INCLUDE=$source/target/runtime \
    "$tool" build "$out/router.v2p"
test -x "$out/build/one_initiator"
