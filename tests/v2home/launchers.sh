#!/usr/bin/env bash
# The launchers of v2home/bin, each run from a clean environment (nothing
# but PATH=/usr/bin:/bin and HOME):
#
#   tests/v2home/launchers.sh SOURCE_DIR BUILD_DIR
#
#  - every launcher answers a harmless command line with its status and its
#    words (a usage, a refusal without its master's address) within 30 s;
#  - those that start a program of the build (telva, analysis_viewer, the
#    report tools, the converter's launcher and invoke.exe's converter) find it in the build tree beside
#    a copy of the installation; with their own folder first on PATH and
#    the build's bin/ after it (never running themselves); and without it
#    anywhere say that it is missing, with status 1;
#  - a program variable naming no program, a V2_HOME without the script
#    library, the viewer without a display: one line saying what to set;
#  - a program found that is no ELF program (an empty file in a package's
#    libexec/, a text a variable names) is refused, never run;
#  - every launcher checks its program with the same lines, as the packager
#    does: a FIFO, a folder, a device, a file that is not executable or an
#    ELF file that is no program is refused at once, never waited on.
# Each failing check is one line "FAILED: ..."; the status is the number of
# them (0: all passed).
set -u
source=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/launchers.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0

# Runs a command from a clean environment (PATH given), its output and
# status kept in $output and $status; 124 when it did not end in 30 s.
clean() {
    local path=$1
    shift
    output=$(cd "$work" && timeout 30 env -i PATH="$path" HOME="$work" "$@" </dev/null 2>&1)
    status=$?
}

# check WHAT STATUS PATTERN: the last run ended with STATUS and its output
# matches the glob PATTERN.
check() {
    local what=$1 want=$2 pattern=$3
    if [ "$status" != "$want" ]; then
        echo "FAILED: $what: status $status, not $want: $output"
        failures=$((failures + 1))
    elif [[ "$output" != $pattern ]]; then
        echo "FAILED: $what: the output does not match \"$pattern\": $output"
        failures=$((failures + 1))
    else
        echo "ok $what"
    fi
}

bin=$source/v2home/bin
system=/usr/bin:/bin

# ---- Every launcher, as the installation holds it --------------------------------------------

# launcher, arguments (one word each, split at blanks), status, output pattern
while read -r launcher status pattern arguments; do
    [ -z "$launcher" ] && continue
    # shellcheck disable=SC2086
    clean "$system" "$bin/$launcher" $arguments
    check "$launcher $arguments" "$status" "$pattern"
done <<'EOF'
directory_monitor.main.exe 2 *MASTER_SERVER_PORT*
gdb.shell.exe 2 *MASTER_SERVER_PORT*
invoke.exe 2 *usage:*invoke.exe*
jyx_online_help.exe 1 Usage:*jyx_online_help.exe*
telva_build_tree_vp 2 *usage:*telva_build_tree_vp*
telva_invoke 2 *usage:*telva_invoke*
telva_link_assembly_input 2 *usage:*telva_link_assembly_input*
telva_model_builder 2 *MASTER_SERVER_PORT* -c ::esl::ui::dorvelin_client::start_gui_v2
telva_run 2 *usage:*telva_run*
wave_viewer.tcl 2 *MASTER_SERVER_PORT*
EOF
clean "$system" tclsh "$bin/vizeduded.tcl"
check "vizeduded.tcl" 2 "*MASTER_SERVER_PORT*"
# The debugger side without a program: gdb reads its (empty) input and ends;
# without gdb on PATH it says so.
clean "$system" "$bin/telva_gdb"
check "telva_gdb" 0 "*"
mkdir -p "$work/nogdb"
for tool in sh dirname readlink head cat env; do
    ln -s "$(command -v $tool)" "$work/nogdb/$tool"
done
clean "$work/nogdb" "$bin/telva_gdb"
check "telva_gdb without gdb" 1 "*telva_gdb: the debugger gdb is not found*"

# ---- The launchers that start a program of the build ------------------------------------------

# A copy of the installation's launchers with the build tree beside it
# (beside/v2home/bin, beside/build/{bin,tools}), and one alone (alone/v2home/bin).
for layout in beside alone; do
    mkdir -p "$work/$layout/v2home/bin"
    cp -p -- "$bin"/* "$work/$layout/v2home/bin/"
done
mkdir -p "$work/beside/build/bin" "$work/beside/build/tools" "$work/programs"
for program in bin/telva bin/telva_analysis bin/telva_dump_events bin/telva_summary_report \
               tools/v2_converter; do
    ln -s "$build/$program" "$work/beside/build/$program"
    ln -s "$build/$program" "$work/programs/${program#*/}"
done

# launcher, its program, arguments, status, output pattern
while read -r launcher program status pattern arguments; do
    [ -z "$launcher" ] && continue
    # shellcheck disable=SC2086
    {
        clean "$system" "$work/beside/v2home/bin/$launcher" $arguments
        check "$launcher beside the build" "$status" "$pattern"
        # Its own folder first on PATH, the program after it.
        clean "$work/alone/v2home/bin:$work/programs:$system" \
            "$work/alone/v2home/bin/$launcher" $arguments
        check "$launcher through PATH" "$status" "$pattern"
        # Called by its name through PATH, as the window starts the tools.
        clean "$work/alone/v2home/bin:$work/programs:$system" "$launcher" $arguments
        check "$launcher by its name" "$status" "$pattern"
        # Nowhere.
        clean "$work/alone/v2home/bin:$system" "$work/alone/v2home/bin/$launcher" $arguments
        check "$launcher without $program" 1 "*the program $program is not found*"
    }
done <<'EOF'
telva telva 0 Usage:*telva* -help
analysis_viewer telva_analysis 0 Usage:* -help
telva_dump_events telva_dump_events 0 Usage:*telva_dump_events* --help
telva_summary_report telva_summary_report 0 Usage:*telva_summary_report* --help
invoke.exe v2_converter 2 *v2_converter* -exename v2.wave_db.converter.main
v2_converter v2_converter 0 usage:*v2_converter* --help
EOF

# A program variable naming a launcher is refused, not run.
clean "$system" env TELVA_PROGRAM="$work/alone/v2home/bin/telva" "$work/alone/v2home/bin/telva" -help
check "TELVA_PROGRAM naming the launcher" 1 "*TELVA_PROGRAM names a launcher*"
# The converter's item names the converter's launcher, which refuses to run
# itself (or any launcher) as the program.
for item in linux64/bin/v2.wave_db.converter.main.exe bin/v2_converter; do
    clean "$system" env V2_CONVERTER_PROGRAM="$source/v2home/$item" "$work/alone/v2home/bin/v2_converter"
    check "V2_CONVERTER_PROGRAM naming $item" 1 "*V2_CONVERTER_PROGRAM names a launcher*"
done

# A program variable naming no program, a V2_HOME without the script
# library and the viewer without a display: one line that says what to set,
# status 1, nothing started.
# launcher | settings (words) | the line it says
while IFS='|' read -r launcher settings line; do
    [ -z "$launcher" ] && continue
    # shellcheck disable=SC2086
    clean "$system" env $settings "$bin/$launcher" "$work"
    check "$launcher with $settings" 1 "$line"
done <<EOF
telva|TELVA_PROGRAM=$work/missing|telva: TELVA_PROGRAM names no program: $work/missing (set it to the built program, build/bin/telva, or unset it)
analysis_viewer|TELVA_ANALYSIS_PROGRAM=$work/missing|analysis_viewer: TELVA_ANALYSIS_PROGRAM names no program: $work/missing (set it to the built program, build/bin/telva_analysis, or unset it)
telva|TELVA_PROGRAM=$build/bin/telva V2_HOME=$work|telva: V2_HOME names no installation: $work has no tcl/Basics/init.tcl (set V2_HOME to the v2home folder, or unset it)
analysis_viewer|TELVA_ANALYSIS_PROGRAM=$build/bin/telva_analysis V2_HOME=$work DISPLAY=:99|analysis_viewer: V2_HOME names no installation: $work has no tcl/Basics/init.tcl (set V2_HOME to the v2home folder, or unset it)
analysis_viewer|TELVA_ANALYSIS_PROGRAM=$build/bin/telva_analysis|analysis_viewer: no display: DISPLAY is not set (set DISPLAY, or run it under a virtual display: xvfb-run -a analysis_viewer ...)
analysis_viewer|TELVA_ANALYSIS_PROGRAM=$build/bin/telva_analysis DISPLAY=:9999|application-specific initialization failed: no display: the display ":9999" cannot be opened (set DISPLAY to a running X display, or run the program under a virtual one: xvfb-run -a ...)
EOF

# What a launcher finds must be an ELF program: an empty file (the shell
# would run it as a script doing nothing: status 0, no output) or a text
# without "#!" (run as a script: it would make a file) is refused with one
# line and status 1, whether a package's libexec/ holds it or the program
# variable names it.
printf '' >"$work/empty"
printf 'touch %s\n' "$work/PWN" >"$work/text"
chmod +x "$work/empty" "$work/text"
mkdir -p "$work/package/linux64/bin" "$work/package/linux64/libexec"
# launcher, its program, its variable
while read -r launcher program variable; do
    [ -z "$launcher" ] && continue
    cp -p -- "$bin/$launcher" "$work/package/linux64/bin/"
    if [ "$launcher" != telva ]; then
        cp -p -- "$work/empty" "$work/package/linux64/libexec/$program"
        clean "$system" "$work/package/linux64/bin/$launcher" --help
        check "$launcher with an empty libexec/$program" 1 \
            "*: $work/package/linux64/libexec/$program is not a program: an empty file, not a program"
    fi
    clean "$system" env "$variable=$work/text" "$bin/$launcher" --help
    check "$launcher with $variable naming a text" 1 \
        "*: $work/text is not a program: not an ELF program"
done <<'EOF'
telva telva TELVA_PROGRAM
analysis_viewer telva_analysis TELVA_ANALYSIS_PROGRAM
telva_dump_events telva_dump_events TELVA_DUMP_EVENTS_PROGRAM
telva_summary_report telva_summary_report TELVA_SUMMARY_REPORT_PROGRAM
v2_converter v2_converter V2_CONVERTER_PROGRAM
EOF
if [ -e "$work/PWN" ]; then
    echo "FAILED: a launcher ran a text as a script"
    failures=$((failures + 1))
fi

# Every launcher checks its program as the packager does, with the same
# lines: what is no program is refused at once with one line naming it and
# status 1, never waited on (a FIFO's read would hold the launcher for
# good: status 124 here) nor run. The packaged simulation's launcher
# (telva_run) too.
reference=$(sed -n '/^# ---- The program check/,/^# ---- end of the program check/p' "$bin/telva")
[ -n "$reference" ] || { echo "FAILED: telva has no program check"; failures=$((failures + 1)); }
for launcher in analysis_viewer telva_dump_events telva_summary_report v2_converter \
    ../linux64/bin/invoke.exe; do
    if [ "$(sed -n '/^# ---- The program check/,/^# ---- end of the program check/p' \
        "$bin/$launcher")" != "$reference" ]; then
        echo "FAILED: $launcher's program check is not telva's"
        failures=$((failures + 1))
    fi
done
mkfifo "$work/fifo"
mkdir "$work/folder"
printf 'x' >"$work/plain"
# An ELF file that is no program: e_type 1 (relocatable), little endian.
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\001\000\003\000' >"$work/object"
chmod +x "$work/object"
# file | the packager's word for it
while IFS='|' read -r file why; do
    [ -z "$file" ] && continue
    while read -r launcher variable; do
        [ -z "$launcher" ] && continue
        clean "$system" env "$variable=$file" "$bin/$launcher" --help
        case $launcher:$why in
            # These say "names no program" of what is no regular,
            # executable file.
            telva:[!a]* | analysis_viewer:[!a]* | telva:a\ folder* | analysis_viewer:a\ folder*)
                check "$launcher with $variable naming $file" 1 "*$variable names no program: $file*" ;;
            *) check "$launcher with $variable naming $file" 1 "*: $file is not a program: $why" ;;
        esac
    done <<'LAUNCHERS'
telva TELVA_PROGRAM
analysis_viewer TELVA_ANALYSIS_PROGRAM
telva_dump_events TELVA_DUMP_EVENTS_PROGRAM
telva_summary_report TELVA_SUMMARY_REPORT_PROGRAM
v2_converter V2_CONVERTER_PROGRAM
LAUNCHERS
    clean "$system" "$bin/telva_run" -- "$file"
    check "telva_run with $file" 1 "telva_run: $file is not a program: $why"
done <<FILES
$work/fifo|not a regular file
$work/folder|a folder, not a program
/dev/null|not a regular file
$work/plain|not executable
$work/object|an ELF file, but not a program
FILES

echo "$failures failed"
exit "$failures"
