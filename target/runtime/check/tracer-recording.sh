#!/bin/sh
# runtime.tlm_tracer_recording: tracer_check run under qemu with v2_recorder
# as its recorder. The program itself checks that the traced tracer changes
# nothing; the binary script it leaves holds the traced tracer's
# transactions, and only its: each started and ended once, in the
# program's order, reads and writes of 8 bytes, each lasting what its
# target annotated.
#   tracer-recording.sh QEMU PROGRAM RECORDER TYPES_DB_TOOL SCRIPT_TOOL DIR
set -u
qemu=$1 program=$2 recorder=$3 types_tool=$4 script_tool=$5 dir=$6
rm -rf "$dir" && mkdir -p "$dir" || exit 1
fail() { echo "tracer-recording: $* does not hold"; exit 1; }

"$types_tool" import "$program" "$dir/types.db" > "$dir/import.log" 2>&1 ||
    fail "the types database is imported ($(tail -1 "$dir/import.log"))"
env -u V2_RUNNING_UNDER_GDB -u V2SimulationDesignDescription SYSTEMC_DISABLE_COPYRIGHT_MESSAGE=1 \
    V2_RECORDER="$recorder" V2_SIMULATION_DIRECTORY="$dir" V2_TYPES_DATABASE="$dir/types.db" \
    "$qemu" -L / "$program" > "$dir/out" 2> "$dir/err" || fail "the run ends normally ($(cat "$dir/out"))"
grep -q "^tracer_check: ok " "$dir/out" || fail "the traced run is the direct one ($(head -3 "$dir/out"))"
[ ! -s "$dir/err" ] || fail "the run is quiet ($(head -3 "$dir/err"))"
"$script_tool" dump "$dir/JYX_TELVA_SIM_history.data" > "$dir/dump" 2>&1 ||
    fail "the binary script is complete ($(tail -1 "$dir/dump"))"

[ "$(grep -c '^::v2::wave_db::initialize_transaction_track ' "$dir/dump")" = 1 ] &&
    grep -qF '::v2::wave_db::initialize_transaction_track 1 "{a Design} {x _socket_pairs_root_} {x traced_tracer=>}" "traced_tracer" "traced_tracer=>"' "$dir/dump" ||
    fail "one transaction track, the traced tracer's"
# start_transaction TRACK TIME READ LENGTH ID; end_transaction TRACK TIME ID:
# each end with the transaction's duration in picoseconds.
awk '$1 == "::v2::wave_db::start_transaction" { print "start", $4, $5, $6; at[$6] = $3 }
     $1 == "::v2::wave_db::end_transaction" { print "end", $4, $3 - at[$4] }' "$dir/dump" > "$dir/transactions"
# Six rounds of a blocking write (the 2 ns its target annotates), a
# non-blocking read and write (the 3 ns response, or 1 ns when the target
# completes at once); a blocking write refused (an address error) and a
# blocking read.
awk 'BEGIN { id = 0
             for (i = 0; i < 6; ++i) {
                 print "start 0 8", ++id; print "end", id, 2000
                 print "start 1 8", ++id; print "end", id, 3000
                 print "start 0 8", ++id; print "end", id, i % 2 ? 1000 : 3000 }
             print "start 0 8", ++id; print "end", id, 2000
             print "start 1 8", ++id; print "end", id, 2000 }' > "$dir/expected"
# The script's time never goes back: edges stamped later than the kernel's
# time wait for it.
awk '$1 ~ /_transaction$/ { if ($3 < last) bad = 1; last = $3 } END { exit bad }' "$dir/dump" ||
    fail "the transactions' times rise"
cmp -s "$dir/expected" "$dir/transactions" ||
    fail "the transactions are the program's ($(diff "$dir/expected" "$dir/transactions" | head -4 | tr '\n' ';'))"
echo "tracer-recording: ok $(grep -c '^start' "$dir/transactions") transactions"
