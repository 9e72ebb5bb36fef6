#!/usr/bin/env bash
# The shell commands of README.md and docs/*.md, as a user pastes them after
# ./run demo, checked against the source tree and a build tree:
#
#   tests/docs/doc-commands.sh SOURCE_DIR BUILD_DIR
#
# A command is a line of a code block (indented by four spaces after a blank
# line, or fenced with ```) that starts, after a "$ " prompt and variable
# assignments, with ./run, build/, build-asan/, v2home/, scripts/, ctest,
# xvfb-run, echo, g++, qemu-i386, cp or mkdir; a line ending in "\" goes on
# in the next one, and "#" starts a comment. Every word of a command that
# names a path (also after "NAME=") is checked:
#  - build/PATH: a file or folder of the build. ./run demo makes build/, the
#    suite's build is build-asan/; both have the layout of one CMake tree,
#    so build/PATH is looked for as BUILD_DIR/PATH (after the page's
#    "ctest --test-dir build", a path under build/tests/ may be a test's
#    product: its folder there is looked for);
#  - build-asan/PATH: only the suite's own binaries and pictures
#    (build-asan/tests/, build-asan/artifacts/, "ctest --test-dir
#    build-asan"): a tool or program there is made by ./run tests alone, so
#    a page must name build/ for it; the rest as build/PATH;
#  - a path of the source tree (README.md, samples/, scripts/, v2home/,
#    tools/, target/, tests/, src/, docs/, cmake/, bench/) exists, up to its
#    first build/ folder (which the pages' own commands make);
#  - "-I DIR" names a folder of the source tree; "./run VERB" a verb of ./run.
# A command of the build or of v2home/bin/ whose last word is --help or
# -help is run (the launchers on BUILD_DIR's programs) and must end with
# status 0. Placeholders (FILE, /tmp/..., .../) are left alone.
# Each failing check is one line "FAILED: PAGE:LINE: ..."; the status is the
# number of them (0: all passed). A check that reads nothing fails: a
# SOURCE_DIR without README.md and docs/*.md, a BUILD_DIR that is no
# folder, or pages that hold no command (status 1, one line saying so).
set -u
source=$1
build=$2
failures=0
checked=0
if [ ! -f "$source/README.md" ] || ! compgen -G "$source/docs/*.md" >/dev/null; then
    echo "FAILED: nothing to read: $source has no README.md and docs/*.md"
    exit 1
fi
if [ ! -d "$build" ]; then
    echo "FAILED: nothing to check the pages against: the build $build is no folder"
    exit 1
fi

fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# The commands of a page, one per line: "LINE<TAB>COMMAND" (LINE: where it
# starts).
commands() {
    awk '
        function flush() {
            if (command != "") print start "\t" command
            command = ""
        }
        /^```/ { fenced = !fenced; flush(); blank = 0; next }
        {
            code = fenced || (/^    / && (blank || inblock))
            if (!code) { inblock = 0; flush(); blank = ($0 ~ /^[[:space:]]*$/); next }
            inblock = !fenced
            line = $0
            sub(/^[[:space:]]+/, "", line)
            sub(/^\$ /, "", line)
            if (command == "") {
                first = line
                while (first ~ /^[A-Za-z_][A-Za-z0-9_]*=[^ ]* /) sub(/^[^ ]+ /, "", first)
                if (first !~ /^(\.\/run|build\/|build-asan\/|v2home\/|scripts\/|ctest |xvfb-run |echo |g\+\+ |qemu-i386 |cp |mkdir )/) {
                    blank = 0
                    next
                }
                start = NR
            }
            # A comment: "#" at the start of a word, outside quotes (the
            # pages quote no "#").
            if (line !~ /^printf/) sub(/(^| )#.*$/, "", line)
            continued = sub(/\\[[:space:]]*$/, "", line)
            command = command (command == "" ? "" : " ") line
            if (!continued) flush()
            blank = 0
        }
        END { flush() }
    ' "$1"
}

# The verbs of ./run (the words of its case labels).
run_verbs=$(sed -n 's/^  \([a-z|]*\))$/\1/p' "$source/run" | tr '|\n' '  ')

check_word() {   # WHERE WORD COMMAND
    local where=$1 word=$2 command=$3 path
    case $word in
        build/tests/*)
            path=${word#build/}
            # After a page's "ctest --test-dir build", its tests' products
            # too: their folder is the build's.
            if [ "$ran_tests" = 1 ]; then
                path=tests/$(echo "${path#tests/}" | cut -d/ -f1)
            fi
            [ -e "$build/$path" ] || fail "$where: $word is not made by the build ($build/$path)"
            ;;
        build/*)
            path=${word#build/}
            [ -e "$build/$path" ] || fail "$where: $word is not made by the build ($build/$path)"
            ;;
        build-asan/*)
            path=${word#build-asan/}
            case $path in
                tests/* | artifacts/*) ;;
                *) fail "$where: $word is made by ./run tests only: name build/$path" ;;
            esac
            case $path in
                artifacts/*) ;;
                *) [ -e "$build/$path" ] || fail "$where: $word is not made by the build ($build/$path)" ;;
            esac
            ;;
        README.md | samples/* | scripts/* | v2home/* | tools/* | target/* | tests/* | src/* | \
            docs/* | cmake/* | bench/*)
            # Up to the first build/ folder: the pages' commands make it.
            path=${word%%/build/*}
            path=${path%/build}
            [ -e "$source/$path" ] || fail "$where: $word is not in the source tree"
            ;;
        *) return ;;
    esac
    checked=$((checked + 1))
}

for page in "$source/README.md" "$source"/docs/*.md; do
    name=${page#"$source"/}
    ran_tests=0
    while IFS=$'\t' read -r line command; do
        where="$name:$line"
        read -r -a words <<<"$command"
        previous=""
        for word in "${words[@]}"; do
            # Quotes and the shell's separators around a word.
            word=${word#[\'\"]}
            word=${word%[\'\";&|]}
            word=${word%[\'\"]}
            if [ "$previous" = "-I" ]; then
                [ -d "$source/$word" ] || fail "$where: -I $word is no folder of the source tree"
                checked=$((checked + 1))
            fi
            if [ "$previous" = "--test-dir" ]; then
                case $word in
                    build | build-asan) ;;
                    *) fail "$where: --test-dir $word is no build of ./run" ;;
                esac
            fi
            if [ "$previous" = "./run" ] && [ "${words[0]}" = "./run" ]; then
                case " $run_verbs " in
                    *" $word "*) ;;
                    *) fail "$where: ./run $word: ./run has no such verb" ;;
                esac
            fi
            case $word in
                *=*/*) check_word "$where" "${word##*=}" "$command" ;;
                *) check_word "$where" "$word" "$command" ;;
            esac
            previous=$word
        done
        case $command in
            "ctest --test-dir build "*) ran_tests=1 ;;
        esac
        # A usage asked for is run.
        last=${words[${#words[@]}-1]}
        if [ "$last" = "--help" ] || [ "$last" = "-help" ]; then
            program=${words[0]}
            case $program in
                build/*) program=$build/${program#build/} ;;
                v2home/*) program=$source/$program ;;
                *) continue ;;
            esac
            output=$(cd "$source" && TELVA_PROGRAM=$build/bin/telva \
                TELVA_ANALYSIS_PROGRAM=$build/bin/telva_analysis \
                timeout 60 "$program" "${words[@]:1}" </dev/null 2>&1)
            status=$?
            if [ "$status" = 0 ]; then
                echo "ok $where: $command"
            else
                fail "$where: $command: status $status: $output"
            fi
            checked=$((checked + 1))
        fi
    done < <(commands "$page")
done

if [ "$checked" -eq 0 ]; then
    fail "the pages of $source hold no command to check"
fi
echo "$checked checked, $failures failed"
exit "$failures"
