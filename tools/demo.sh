#!/bin/sh
# README's first command: installs what it needs, builds both programs into
# dist/ and shows them at work in a headless Wine prefix of its own.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
sh tools/build.sh
echo
echo "Built:"
ls -l dist/x64/setup.exe dist/x64/Kestrowind.exe

PREFIX_NAME=demo
. tests/wine/own_prefix.sh
mkdir -p "$C/bench"
cp build/windows-x64/tests/helpers/launch.exe "$C/bench/"
cp dist/x64/setup.exe dist/x64/Kestrowind.exe "$C/bench/"

# Starts a program with an exact command line through the test launcher,
# which presses OK on each box and reports it.
run() {
    title=$1 app=$2 cmdline=$3
    shift 3
    printf 'app=%s\ncmdline=%s\ntree=1\n' "$app" "$cmdline" | sed 's/\\/\\x5c/g' > "$C/bench/demo.txt"
    for setting in "$@"; do printf 'env=%s\n' "$setting" | sed 's/\\/\\x5c/g' >> "$C/bench/demo.txt"; done
    echo
    echo "$title"
    printf '  command line: %s\n' "$cmdline"
    wine "$C/bench/launch.exe" 'C:\bench\demo.txt' | tr -d '\r' | sed 's/\\x5c/\\/g; s/\\x0a/\\n/g' | while IFS="$(printf '\t')" read -r kind a b c d e; do
        case $kind in
        box) [ "$d" = icon ] && d=shown || d=none
             printf '  box: caption "%s", text "%s", buttons %s, icon %s\n' "$a" "$b" "$c" "$d" ;;
        exit) printf '  exit code %s\n' "$a" ;;
        time|tree) ;;
        *) printf '  %s %s\n' "$kind" "$a" ;;
        esac
    done
}

run "Kestrowind shows its command line" 'C:\bench\Kestrowind.exe' 'Kestrowind.exe Hello from Kestrowind'
run "setup = shows a message" 'C:\bench\setup.exe' 'setup.exe =Installing: 50% done'
run "setup % opens something through the shell (here: nothing there)" 'C:\bench\setup.exe' 'setup.exe %C:\no\such\file.txt'

# A sample package: setup.exe, the sample engine as run.exe, a readme.
P="$C/Packages/Sample"
mkdir -p "$P"
cp dist/x64/setup.exe "$P/"
cp dist/x64/sample/run.exe "$P/"
echo "Sample package" > "$P/readme.txt"
echo
echo "Sample package before the install:"
(cd "$C" && find Packages SampleApp 2>/dev/null | sort | sed 's/^/  /')
run "setup installs the sample package" 'C:\Packages\Sample\setup.exe' '"C:\Packages\Sample\setup.exe"'
echo
echo "Afterwards (the engine installed C:\\SampleApp\\hello.txt; setup removed the package):"
(cd "$C" && find Packages SampleApp 2>/dev/null | sort | sed 's/^/  /')
[ -e "$C/Packages" ] && echo "  (C:\\Packages is still there)" || echo "  (C:\\Packages is gone)"
