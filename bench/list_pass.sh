#!/bin/sh
# What setup's pass over a long delete list costs, under Wine, against the
# least that could do the same work and a peer users would pick instead:
#   sh bench/list_pass.sh [runs] [sizes] [layouts]
# For each size (1,000 and 10,000 lines by default) and layout it makes that
# many files five folders deep, a hundred a folder ("spread", the default)
# or all in one folder ("flat", as fonts, icons and locales lie in real
# packages), and deletes them: with a plain
# DeleteFileW loop (the floor), through setup (the engine lists them), and
# with an NSIS 3 program (amd64-unicode, a Delete each), and through setup
# with its log on (SETUP_LOG, as deployments run it). Each figure is the
# run with the long list less the same run with a one-line list, so that
# process starts and setup's own work around the list drop out; the runs
# take turns, and the medians and their ratios to the floor are printed.
# Needs a build (tools/build.sh), and makensis once; SETUP_UNDER_TEST names
# another setup.exe to measure. Under Wine 10:
#   sh tools/wine10.sh run sh bench/list_pass.sh
set -eu
cd "$(dirname "$0")/.."
runs=${1:-3}
sizes=${2:-"1000 10000"}
layouts=${3:-spread}
PREFIX_NAME=listpass
. tests/wine/own_prefix.sh
B="$C/lp"
mkdir -p "$B"
helpers=build/windows-x64/tests/helpers
cp "$helpers/launch.exe" "$helpers/engine.exe" "$helpers/delete_loop.exe" "$B/"

# measure <request lines>: milliseconds until the program ended
measure() {
    printf '%s\n' "$@" | sed 's/\\/\\x5c/g' > "$B/request.txt"
    wine "$B/launch.exe" 'C:\lp\request.txt' | tr -d '\r' | awk -F'\t' '$1 == "time" { print $2 }'
}

median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# make_files <name> <count>: the files under C:\lp\<name>\, and their list
# in Windows paths, one a line, in C:\lp\<name>.txt
make_files() {
    rm -rf "${B:?}/$1"
    per=100
    [ "$layout" = flat ] && per=$2
    awk -v n="$2" -v per=$per 'BEGIN { for (i = 0; i < n; ++i) printf "data/d1/d2/d3/g%d/file%d.txt\n", int(i / per), i }' \
        > "$B/$1.paths"
    for g in $(awk -v n="$2" -v per=$per 'BEGIN { for (g = 0; g * per < n; ++g) print g }'); do
        mkdir -p "$B/$1/data/d1/d2/d3/g$g"
    done
    while read -r path; do : > "$B/$1/$path"; done < "$B/$1.paths"
    sed "s|^|C:\\\\lp\\\\$1\\\\|; s|/|\\\\|g; s|\$|\r|" "$B/$1.paths" > "$B/$1.txt"
}

# nsis_program <name> <size>: an NSIS program that deletes every path of its
# list, made once on this machine with makensis and kept in the build tree
# (the paths are the same under every Wine), so that a Wine without
# makensis beside it (the Wine 10 chroot) runs it too
nsis_program() {
    made="build/bench-nsis/$1-$2-$layout.exe"
    if [ ! -f "$made" ] && command -v makensis >/dev/null; then
        mkdir -p build/bench-nsis
        {
            echo 'Unicode true'
            echo 'Target amd64-unicode'
            echo 'SilentInstall silent'
            echo 'RequestExecutionLevel user'
            echo "OutFile \"$PWD/$made\""
            echo 'Section'
            sed 's/\r$//; s/^/Delete "/; s/$/"/' "$B/$1.txt"
            echo 'SectionEnd'
        } > "build/bench-nsis/$1-$2-$layout.nsi"
        makensis -V1 "build/bench-nsis/$1-$2-$layout.nsi" >/dev/null
    fi
    [ -f "$made" ] && cp "$made" "$B/$1.exe"
}

# one_pass <way> <name>: milliseconds for one way of deleting the files
one_pass() {
    case $1 in
    loop) measure "app=C:\\lp\\delete_loop.exe" "cmdline=delete_loop.exe C:\\lp\\$2.txt" ;;
    nsis) measure "app=C:\\lp\\$2.exe" "cmdline=$2.exe" ;;
    setup|setup_log)
        package="$B/pkg$2/Apps/Tool"
        rm -rf "$B/pkg$2" "$B/tmp$2"
        mkdir -p "$package" "$B/tmp$2"
        cp "${SETUP_UNDER_TEST:-build/dist/x64/setup.exe}" "$package/"
        cp "$B/engine.exe" "$package/run.exe"
        log=""
        [ "$1" = setup_log ] && log="env=SETUP_LOG=C:\\lp\\log$2.txt" && rm -f "$B/log$2.txt"
        measure "app=C:\\lp\\pkg$2\\Apps\\Tool\\setup.exe" "cmdline=setup.exe" \
            "env=TMP=C:\\lp\\tmp$2" "env=TEMP=C:\\lp\\tmp$2" "env=ENGINE_LIST_FROM=C:\\lp\\$2.txt" \
            ${log:+"$log"} ;;
    esac
}

for layout in $layouts; do
for size in $sizes; do
    make_files long "$size"
    make_files short 1
    ways="loop setup setup_log nsis"
    if ! nsis_program long "$size" || ! nsis_program short 1; then
        echo "no NSIS programs for $size lines: run this once where makensis is" >&2
        ways="loop setup setup_log"
    fi
    loop="" setup="" setup_log="" nsis=""
    i=0
    while [ $i -lt "$runs" ]; do
        i=$((i + 1))
        for way in $ways; do
            make_files long "$size"
            long=$(one_pass $way long)
            make_files short 1
            short=$(one_pass $way short)
            cost=$(echo "$long $short" | awk '{ printf "%.1f", $1 - $2 }')
            eval "$way=\"\$$way $cost\""
        done
    done
    l=$(median $loop) s=$(median $setup) g=$(median $setup_log) n=$(median $nsis)
    echo "$size lines, $layout, $runs runs each (the list pass alone, medians, milliseconds)"
    echo "  plain DeleteFileW loop: $l    (runs:$loop)"
    echo "  setup:                  $s    (runs:$setup)  ratio $(echo "$s $l" | awk '{ printf "%.2f", $1 / $2 }')"
    echo "  setup, its log on:      $g    (runs:$setup_log)  ratio $(echo "$g $l" | awk '{ printf "%.2f", $1 / $2 }'), $(echo "$g $s" | awk '{ printf "%.2f", $1 / $2 }') times setup without"
    [ -n "$nsis" ] &&
        echo "  NSIS program:           $n    (runs:$nsis)  ratio $(echo "$n $l" | awk '{ printf "%.2f", $1 / $2 }')"
done
done
