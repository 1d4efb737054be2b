#!/bin/sh
# How much time setup adds to an install, measured under Wine.
#   sh bench/install_overhead.sh [runs]
# Runs an engine that does nothing, directly, through the least a
# bootstrapper can do (a launcher that only starts run.exe beside it and
# waits) and through setup, in turns (one right after the other, so that
# other work on a shared machine weighs on all alike), and prints setup's
# excess over that floor and its own overhead in milliseconds, the ratio
# of the medians and the median of the pairs' ratios, and
# how long after setup ends its folder is gone, and when setup's whole tree
# (its copy and the copy's relay) has ended; with a console engine, with one
# that loads USER32 and with one that works for half a second. The peer,
# in the same turns: an NSIS 3 uninstaller (amd64-unicode, silent) that
# runs the same engine, deletes the same files and removes the same
# folders, as a package would ship one; from each start to the folder
# gone, setup's time and the peer's, and their ratio. Beside the
# medians, the lower quartiles, which load on a shared machine weighs on
# least. After each series, where setup's time goes: one more run of setup
# with its log on, whose lines' clock stamps each phase (its entry to the
# engine's start, the engine's end to the end of the list pass, and that to
# setup's end). Needs a build (tools/build.sh), and makensis once.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-15}
PREFIX_NAME=bench
. tests/wine/own_prefix.sh
mkdir -p "$C/b"
cp build/windows-x64/tests/helpers/launch.exe build/windows-x64/tests/helpers/engine.exe \
    build/windows-x64/tests/helpers/bare_launcher.exe "$C/b/"

# The peer's uninstaller, as NSIS makes one: an installer that writes it
# (made once on this machine with makensis and kept in the build tree, so
# that a Wine without makensis beside it runs it too), run once here. Run,
# the uninstaller copies itself to the temporary folder and starts that
# copy on the package's folder, which then runs the engine and deletes.
maker=build/bench-nsis/uninstaller-maker.exe
if [ ! -f "$maker" ] && command -v makensis >/dev/null; then
    mkdir -p build/bench-nsis
    cat > build/bench-nsis/uninstaller-maker.nsi <<EOF
Unicode true
Target amd64-unicode
SilentInstall silent
SilentUnInstall silent
RequestExecutionLevel user
OutFile "$PWD/$maker"
InstallDir "\$EXEDIR"
Section
  WriteUninstaller "\$EXEDIR\\uninst.exe"
SectionEnd
Section "Uninstall"
  ExecWait '"\$INSTDIR\\run.exe" --uninstall'
  Delete "\$INSTDIR\\run.exe"
  Delete "\$INSTDIR\\launcher.exe"
  Delete "\$INSTDIR\\uninst.exe"
  RMDir "\$INSTDIR"
  RMDir "\$INSTDIR\\.."
SectionEnd
EOF
    makensis -V1 build/bench-nsis/uninstaller-maker.nsi >/dev/null
fi
peer=""
if [ -f "$maker" ]; then
    cp "$maker" "$C/b/"
    wine 'C:\b\uninstaller-maker.exe' /S
    for i in 1 2 3 4 5 6 7 8 9 10; do [ -f "$C/b/uninst.exe" ] && break; sleep 0.2; done
    [ -f "$C/b/uninst.exe" ] && peer=1
fi
[ -n "$peer" ] || echo "no NSIS uninstaller: run this once where makensis is" >&2

# measure <request lines>: prints "<ms until the program ended> <ms until
# the watched path went> <ms until its tree ended>"
measure() {
    printf '%s\n' "$@" | sed 's/\\/\\x5c/g' > "$C/b/request.txt"
    wine "$C/b/launch.exe" 'C:\b\request.txt' | tr -d '\r' |
        awk -F'\t' '$1 == "time" { t = $2 " " $3 } $1 == "tree" { r = $2 } END { print t, (r ? r : -1) }'
}

median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# quartile <values>: the lower quartile (the value a quarter of the way up)
quartile() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 3) / 4)] }'; }

# phases <log>: milliseconds from setup's first line to the engine's start,
# from the engine's end to the lock's release after the list pass, and from
# there to setup's last line, of the first setup in the log
phases() {
    tr -d '\r' < "$1" | awk '
        { split($2, t, ":"); ms = (t[1] * 3600 + t[2] * 60 + t[3]) * 1000 }
        NR == 1 { first = ms; process = $3 }
        $3 != process { next }
        /\] engine started/ { started = ms }
        /\] engine exit code/ { ended = ms }
        /\] delete list lock released/ { passed = ms }
        /\] setup ends with exit code/ { last = ms }
        END { printf "entry to engine start %.0f, engine end to list pass end %.0f, to setup end %.0f", started - first, passed - ended, last - passed }'
}

# series <label> <engine setting>: the engine started directly and through
# setup, $runs times each, and the medians.
series() {
    label=$1 setting=$2
    direct="" floor="" through="" gone="" tree="" ratios="" whole="" nsis=""
    i=0
    while [ $i -lt "$runs" ]; do
        i=$((i + 1))
        package="$C/b/$label$i/Apps/Tool"
        mkdir -p "$package"
        cp build/dist/x64/setup.exe "$package/"
        cp "$C/b/engine.exe" "$package/run.exe"
        cp "$C/b/bare_launcher.exe" "$package/launcher.exe"
        printf 'C:\\b\\%s%s\\Apps\\Tool\\%s\n' "$label" $i run.exe "$label" $i launcher.exe \
            > "$C/b/list$label$i.txt"
        set -- $(measure "app=C:\\b\\$label$i\\Apps\\Tool\\run.exe" "cmdline=run.exe --install " "env=$setting")
        direct="$direct $1"
        set -- $(measure "app=C:\\b\\$label$i\\Apps\\Tool\\launcher.exe" "cmdline=launcher.exe" "env=$setting")
        floor="$floor $1"
        # In a job that lets the copy leave, as outside any job: a job
        # that keeps it makes setup take itself out of its package instead.
        set -- $(measure "app=C:\\b\\$label$i\\Apps\\Tool\\setup.exe" "cmdline=setup.exe" \
            "watch=C:\\b\\$label$i\\Apps" "tree=1" "breakaway=1" \
            "env=ENGINE_LIST_FROM=C:\\b\\list$label$i.txt" "env=$setting")
        through="$through $1"
        tree="$tree $3"
        ratios="$ratios $(echo "$1 ${direct##* }" | awk '{ printf "%.2f", $1 / $2 }')"
        gone="$gone $(echo "$2 $1" | awk '{ printf "%.1f", $1 - $2 }')"
        whole="$whole $2"
        [ -e "$C/b/$label$i" ] && [ ! -e "$package" ] || echo "run $i: setup did not remove its folder" >&2
        [ -n "$peer" ] || continue
        package="$C/b/${label}n$i/Apps/Tool"
        mkdir -p "$package"
        cp "$C/b/uninst.exe" "$package/"
        cp "$C/b/engine.exe" "$package/run.exe"
        cp "$C/b/bare_launcher.exe" "$package/launcher.exe"
        set -- $(measure "app=C:\\b\\${label}n$i\\Apps\\Tool\\uninst.exe" "cmdline=uninst.exe /S" \
            "watch=C:\\b\\${label}n$i\\Apps" "tree=1" "breakaway=1" "env=$setting")
        nsis="$nsis $2"
        [ ! -e "$package" ] || echo "run $i: the NSIS uninstaller did not remove its folder" >&2
    done
    # One more run with the log on, for the phases; not counted above.
    package="$C/b/${label}log/Apps/Tool"
    mkdir -p "$package"
    cp build/dist/x64/setup.exe "$package/"
    cp "$C/b/engine.exe" "$package/run.exe"
    printf 'C:\\b\\%slog\\Apps\\Tool\\run.exe\n' "$label" > "$C/b/list${label}log.txt"
    rm -f "$C/b/$label.log"
    measure "app=C:\\b\\${label}log\\Apps\\Tool\\setup.exe" "cmdline=setup.exe" "tree=1" "breakaway=1" \
        "env=ENGINE_LIST_FROM=C:\\b\\list${label}log.txt" "env=$setting" \
        "env=SETUP_LOG=C:\\b\\$label.log" > /dev/null
    d=$(median $direct)
    f=$(median $floor)
    t=$(median $through)
    g=$(median $gone)
    r=$(median $tree)
    q=$(median $ratios)
    echo "$label engine, $runs pairs (medians, milliseconds)"
    echo "  engine started directly:        $d    (runs:$direct)"
    echo "  through a bare launcher (floor): $f    (runs:$floor)"
    echo "  engine started through setup:   $t    (runs:$through)"
    echo "  setup's excess over the floor:  $(echo "$t $f" | awk '{ printf "%.1f ms", $1 - $2 }')"
    echo "  lower quartiles: floor $(quartile $floor), setup $(quartile $through), excess $(echo "$(quartile $through) $(quartile $floor)" | awk '{ printf "%.1f ms", $1 - $2 }')"
    echo "  setup's phases (one run, log on): $(phases "$C/b/$label.log") ms"
    echo "  setup's own overhead:           $(echo "$t $d" | awk '{ printf "%.1f ms, ratio %.2f", $1 - $2, $1 / $2 }')"
    echo "  median of the pairs' ratios:    $q    (pairs:$ratios)"
    echo "  folder gone after setup ended:  $g    (lower quartile $(quartile $gone); runs:$gone)"
    echo "  setup, its copy and relay ended: $r    (runs:$tree)"
    [ -n "$peer" ] || return 0
    w=$(median $whole) n=$(median $nsis)
    echo "  start to folder gone, setup:    $w    (lower quartile $(quartile $whole); runs:$whole)"
    echo "  start to folder gone, NSIS 3 uninstaller (peer): $n    (lower quartile $(quartile $nsis); runs:$nsis)"
    echo "  setup against the peer:         $(echo "$w $n $(quartile $whole) $(quartile $nsis)" | awk '{ printf "%.2f of its time (lower quartiles %.2f)", $1 / $2, $3 / $4 }')"
}

# A console engine that loads nothing but KERNEL32, one that loads USER32 as
# every installer with a window does, and one that works for half a second,
# long enough for setup's copy to be ready when setup ends.
series plain ENGINE_NONE=1
series windowed ENGINE_LOAD_USER32=1
series working ENGINE_SLEEP_MS=500
