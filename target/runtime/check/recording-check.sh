#!/bin/sh
# runtime.recording: recording_check run under qemu with v2_recorder as its
# recorder; the binary script it leaves is dumped and its value records
# compared with what the program wrote (RecordingCheck.cc). Then a recorder
# that ends at once: one line on standard error, the run goes on.
#   recording-check.sh QEMU PROGRAM RECORDER TYPES_DB_TOOL SCRIPT_TOOL DIR
set -u
qemu=$1 program=$2 recorder=$3 types_tool=$4 script_tool=$5 dir=$6
rm -rf "$dir" && mkdir -p "$dir" || exit 1
fail() { echo "recording-check: $* does not hold"; exit 1; }

"$types_tool" import "$program" "$dir/types.db" > "$dir/import.log" 2>&1 ||
    fail "the types database is imported ($(tail -1 "$dir/import.log"))"
env -u V2_RUNNING_UNDER_GDB -u V2SimulationDesignDescription SYSTEMC_DISABLE_COPYRIGHT_MESSAGE=1 V2_RECORDER="$recorder" \
    V2_SIMULATION_DIRECTORY="$dir" V2_TYPES_DATABASE="$dir/types.db" \
    "$qemu" -L / "$program" > "$dir/out" 2> "$dir/err" || fail "the run ends normally"
grep -q "recording_check: done (recording 1)" "$dir/out" || fail "the run records to its end"
# The last event: the change to 9 at 40 ns, then the value taken again at
# 60 ns, when the trace starts again (picoseconds).
[ "$(grep 'last event' "$dir/out" | tr '\n' ';')" = \
  "recording_check: last event 40000 (recorded 1);recording_check: last event 60000 (recorded 1);" ] ||
    fail "the last event is the latest change ($(grep 'last event' "$dir/out" | tr '\n' ';'))"
[ ! -s "$dir/err" ] || fail "the run is quiet ($(head -3 "$dir/err"))"
"$script_tool" dump "$dir/JYX_TELVA_SIM_history.data" > "$dir/dump" 2>&1 ||
    fail "the binary script is complete ($(tail -1 "$dir/dump"))"
grep -E '^::v2::wave_db::(data|time_inc|delta_inc|unknown)' "$dir/dump" > "$dir/records"
cat > "$dir/expected" <<'END'
::v2::wave_db::data4 1 0
::v2::wave_db::data4 1 3
::v2::wave_db::data4 1 5
::v2::wave_db::data4 1 9
::v2::wave_db::data4 1 11
END
grep '^::v2::wave_db::data4 1 ' "$dir/records" > "$dir/values"
cmp -s "$dir/expected" "$dir/values" ||
    fail "the signal's values are the program's ($(tr '\n' ';' < "$dir/values"))"
# The FIFO's fill after each write (nobody reads it).
[ "$(grep '^::v2::wave_db::data4 2 ' "$dir/records" | tr '\n' ';')" = \
  "::v2::wave_db::data4 2 0;::v2::wave_db::data4 2 1;::v2::wave_db::data4 2 2;" ] ||
    fail "the FIFO's fill is the program's"

# A recorder gone at once.
env -u V2_RUNNING_UNDER_GDB -u V2SimulationDesignDescription SYSTEMC_DISABLE_COPYRIGHT_MESSAGE=1 V2_RECORDER=/bin/true \
    V2_SIMULATION_DIRECTORY="$dir/none" \
    "$qemu" -L / "$program" broken > "$dir/out2" 2> "$dir/err2" || fail "a broken pipe ends normally"
grep -q "recording_check: done (recording 0)" "$dir/out2" || fail "a broken pipe stops recording"
[ "$(cat "$dir/err2")" = "telva: the recorder is gone (Broken pipe); nothing more is recorded" ] ||
    fail "a broken pipe is one line ($(cat "$dir/err2"))"
echo "recording-check: ok"
